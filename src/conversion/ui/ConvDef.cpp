/*
 * Shows the view options of a TViewDataState as check boxes and reads them back. ShowState must
 * run before each opening, as it clears Confirmed and keeps the given state in base_. OK sets
 * Confirmed, and State() gives base_ with the six boxes written over it.
 */
#include "conversion/ui/ConvDef.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TConvDefForm::TConvDefForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("ConvDefForm"));
    setWindowTitle(QStringLiteral("View Data Definition"));
    auto* layout = new QVBoxLayout(this);
    auto box = [this, layout](const QString& caption, const char* name) {
        auto* b = new QCheckBox(caption, this);
        b->setObjectName(QLatin1String(name));
        layout->addWidget(b);
        return b;
    };
    VDT = box(QStringLiteral("View Data Trend  (*.DAT) after Conversion"), "VDT");
    VDAT = box(QStringLiteral("View Data Trend  (*.DAT) after ReConversion"), "VDAT");
    VTSD = box(QStringLiteral("View Time Synchrone Data  (*.TSD) after ReConversion"), "VTSD");
    VROC = box(QStringLiteral("View Rate Of Change data  (*.ROC) after ReConversion"), "VROC");
    VDAS = box(QStringLiteral("View Data Trend  (*.DAT) after Measurement Sequence Selection"), "VDAS");
    OnlBin = box(QStringLiteral("View Online data as BIN"), "OnlBin");

    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        done(mrOk);
    });
}

void TConvDefForm::ShowState(const TViewDataState& State) {
    base_ = State;
    Confirmed = false;
    VDT->setChecked(State.View.AfterRetrieval);
    VDAT->setChecked(State.View.AfterReconversionDat);
    VTSD->setChecked(State.View.AfterReconversionTsd);
    VROC->setChecked(State.View.AfterReconversionRoc);
    VDAS->setChecked(State.View.AfterSequenceSelection);
    // A hidden OnlBin is still set from the state, so State() hands its value back unchanged.
    OnlBin->setVisible(State.OnlBinVisible);
    OnlBin->setEnabled(State.OnlBinVisible);
    OnlBin->setChecked(State.OnlBin);
}

TViewDataState TConvDefForm::State() const {
    TViewDataState s = base_;
    s.View.AfterRetrieval = VDT->isChecked();
    s.View.AfterReconversionDat = VDAT->isChecked();
    s.View.AfterReconversionTsd = VTSD->isChecked();
    s.View.AfterReconversionRoc = VROC->isChecked();
    s.View.AfterSequenceSelection = VDAS->isChecked();
    s.OnlBin = OnlBin->isChecked();
    return s;
}

void TConvDefForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // Sized here, when ShowState has already settled whether OnlBin takes up a line.
    adjustSize();
    // The zero timer defers OnShown to the event loop, after this show event has been handled.
    // With the form as context, the call is dropped if the form is destroyed first.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}
