/*
 * Extends the TUTForm stack and its two settings methods with State.Press.
 */
#include "conversion/ui/UTDForm.h"

#include "conversion/ui/UnitsP.h"

#include <QVBoxLayout>

TUTDForm::TUTDForm(QWidget* mainForm) : TUTForm(mainForm) {
    setObjectName(QStringLiteral("UTDForm"));
    UnitsPFrame = new TUnitsPFrame(this);
    Frames()->addWidget(UnitsPFrame);
}

void TUTDForm::ReadSettings(const TUnitDialogState& State) {
    TUTForm::ReadSettings(State);
    UnitsPFrame->ShowSetting(State.Press.Setting);
    // A hidden frame is filled all the same, because WriteSettings reads it back whether or not it
    // is visible.
    UnitsPFrame->setVisible(State.Press.Visible);
}

void TUTDForm::WriteSettings(TUnitDialogState& State) const {
    TUTForm::WriteSettings(State);
    UnitsPFrame->ReadSetting(State.Press.Setting);
}
