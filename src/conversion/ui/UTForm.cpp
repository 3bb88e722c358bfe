/*
 * Builds the common unit dialog and moves a TUnitDialogState into its frames and back.
 * TUnitDialogWindow::Execute calls ReadSettings, shows the form modally and calls WriteSettings
 * only after mrOk. The form is reused, so ReadSettings has to set everything that may differ
 * between calls, visibility included.
 */
#include "conversion/ui/UTForm.h"

#include "conversion/ui/ReconvertBlocks.h"
#include "conversion/ui/UnitsPu.h"
#include "conversion/ui/UnitsT.h"
#include "conversion/ui/UnitsTi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TUTForm::TUTForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("UTForm"));
    setWindowTitle(QStringLiteral("Temperature Units"));
    auto* layout = new QVBoxLayout(this);
    frames_ = new QVBoxLayout;
    UnitsTFrame = new TUnitsTFrame(this);
    UnitsPuFrame = new TUnitsPuFrame(this);
    UnitsTiFrame = new TUnitsTiFrame(this);
    frames_->addWidget(UnitsTFrame);
    frames_->addWidget(UnitsPuFrame);
    frames_->addWidget(UnitsTiFrame);
    // Descendants' constructors run after this one and add to frames_, so their frames still land
    // above the stretch and the buttons.
    layout->addLayout(frames_);
    layout->addStretch(1);

    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TUTForm::ReadSettings(const TUnitDialogState& State) {
    setWindowTitle(State.Caption);
    UnitsTFrame->ShowSetting(State.Temp.Setting);
    UnitsPuFrame->ShowSetting(State.Pu.Setting);
    UnitsPuFrame->setVisible(State.Pu.Visible);
    UnitsTiFrame->ShowSetting(State.Ti.Setting);
    UnitsTiFrame->setVisible(State.Ti.Visible);
}

void TUTForm::WriteSettings(TUnitDialogState& State) const {
    UnitsTFrame->ReadSetting(State.Temp.Setting);
    UnitsPuFrame->ReadSetting(State.Pu.Setting);
    UnitsTiFrame->ReadSetting(State.Ti.Setting);
}

void TUTForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // The set of visible frames can change between showings, so the size is fitted each time.
    adjustSize();
    // The zero timer runs OnShown from the event loop, after this show event has returned; with
    // this as context, the call is dropped if the form is destroyed first.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}
