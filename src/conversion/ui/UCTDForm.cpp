/*
 * Adds the frame for State.Sal below the pressure frame of TUTDForm; each override calls its base
 * first, so one call covers the whole chain of frames.
 */
#include "conversion/ui/UCTDForm.h"

#include "conversion/ui/UnitsS.h"

#include <QVBoxLayout>

TUCTDForm::TUCTDForm(QWidget* mainForm) : TUTDForm(mainForm) {
    setObjectName(QStringLiteral("UCTDForm"));
    UnitsSFrame = new TUnitsSFrame(this);
    Frames()->addWidget(UnitsSFrame);
}

void TUCTDForm::ReadSettings(const TUnitDialogState& State) {
    TUTDForm::ReadSettings(State);
    UnitsSFrame->ShowSetting(State.Sal.Setting);
}

void TUCTDForm::WriteSettings(TUnitDialogState& State) const {
    TUTDForm::WriteSettings(State);
    UnitsSFrame->ReadSetting(State.Sal.Setting);
}
