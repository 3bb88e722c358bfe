/*
 * Extends the base units dialog with a compass frame, filled from CompassView and read back into
 * Compass.Setting.
 */
#include "conversion/ui/PRForm.h"

#include "conversion/ui/UnitsPR.h"

#include <QVBoxLayout>

TPRForm::TPRForm(QWidget* mainForm) : TUTDForm(mainForm) {
    setObjectName(QStringLiteral("PRForm"));
    UnitsPRFrame = new TUnitsPRFrame(this);
    Frames()->addWidget(UnitsPRFrame);
}

void TPRForm::ReadSettings(const TUnitDialogState& State) {
    TUTDForm::ReadSettings(State);
    UnitsPRFrame->Apply(State.CompassView);
    // Visibility comes from the state on each read, so a reused form can show or hide the frame.
    UnitsPRFrame->setVisible(State.Compass.Visible);
}

void TPRForm::WriteSettings(TUnitDialogState& State) const {
    TUTDForm::WriteSettings(State);
    UnitsPRFrame->ReadSetting(State.Compass.Setting);
}
