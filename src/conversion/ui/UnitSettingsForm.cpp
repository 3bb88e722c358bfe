/*
 * Combines the TUTForm frames with pressure, light and compass frames in one dialog. ReadSettings
 * fills each added frame and then shows or hides it by its Visible flag; WriteSettings reads them
 * all, hidden ones too.
 */
#include "conversion/ui/UnitSettingsForm.h"

#include "conversion/ui/UnitsL.h"
#include "conversion/ui/UnitsP.h"
#include "conversion/ui/UnitsPR.h"

#include <QVBoxLayout>

TUnitSettingsForm::TUnitSettingsForm(QWidget* mainForm) : TUTForm(mainForm) {
    setObjectName(QStringLiteral("UnitSettingsForm"));
    UnitsPFrame = new TUnitsPFrame(this);
    UnitsLFrame = new TUnitsLFrame(this);
    UnitsPRFrame = new TUnitsPRFrame(this);
    // Pressure goes between the pasteurisation and inner-temperature frames.
    Frames()->insertWidget(2, UnitsPFrame);
    // The stack is now temperature, pasteurisation, pressure, inner temperature, light, compass.
    Frames()->addWidget(UnitsLFrame);
    Frames()->addWidget(UnitsPRFrame);
}

void TUnitSettingsForm::ReadSettings(const TUnitDialogState& State) {
    TUTForm::ReadSettings(State);
    UnitsPFrame->ShowSetting(State.Press.Setting);
    UnitsPFrame->setVisible(State.Press.Visible);
    UnitsLFrame->ShowSetting(State.Light.Setting);
    UnitsLFrame->setVisible(State.Light.Visible);
    // The compass frame takes a prepared view, not a setting, as its texts and visible parts vary
    // too.
    UnitsPRFrame->Apply(State.CompassView);
    UnitsPRFrame->setVisible(State.Compass.Visible);
}

void TUnitSettingsForm::WriteSettings(TUnitDialogState& State) const {
    TUTForm::WriteSettings(State);
    UnitsPFrame->ReadSetting(State.Press.Setting);
    UnitsLFrame->ReadSetting(State.Light.Setting);
    UnitsPRFrame->ReadSetting(State.Compass.Setting);
}
