/*
 * Edits the temperature switch and the axis offsets of a 3D reconversion. ShowState fills the
 * controls, clears Confirmed and keeps the state in base_, so it must come before each opening;
 * State() reads the controls back over that copy.
 */
#include "conversion/ui/Def3DRec.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TD3DRForm::TD3DRForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("D3DRForm"));
    setWindowTitle(QStringLiteral("3D Reconvert Definition"));
    auto* layout = new QVBoxLayout(this);
    TempOff = new QCheckBox(QStringLiteral("Disable temperature correction in angle calculation"), this);
    TempOff->setObjectName(QStringLiteral("TempOff"));
    layout->addWidget(TempOff);
    Offsets = new TAxisOffsetBox(QStringLiteral("Offset adjustment (m°)"), this);
    layout->addWidget(Offsets);
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        done(mrOk);
    });
}

void TD3DRForm::ShowState(const T3DReconvertState& State) {
    base_ = State;
    Confirmed = false;
    TempOff->setVisible(State.TempBoxVisible);
    // Set even if the box is hidden, so that State() returns the given value and not one left from
    // an earlier opening.
    TempOff->setChecked(State.TempOff);
    Offsets->ShowState(State.Offsets);
    adjustSize();
}

T3DReconvertState TD3DRForm::State() const {
    T3DReconvertState s = base_;
    s.TempOff = TempOff->isChecked();
    s.Offsets = Offsets->State();
    return s;
}

void TD3DRForm::showEvent(QShowEvent* Event) {
    // The base class handles the event first; OnShown follows from the event loop.
    TMasterForm::showEvent(Event);
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}
