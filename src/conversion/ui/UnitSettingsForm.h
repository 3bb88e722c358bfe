#pragma once
// The units dialog of the recorder with every kind of channel: temperature, pasteurisation,
// pressure, inner temperature, light, compass and tilt, each shown by what the recorder has.
#include "conversion/ui/UTForm.h"

class TUnitsLFrame;
class TUnitsPFrame;
class TUnitsPRFrame;

class TUnitSettingsForm : public TUTForm {
    Q_OBJECT
public:
    explicit TUnitSettingsForm(QWidget* mainForm = nullptr);
    void ReadSettings(const TUnitDialogState& State) override;
    void WriteSettings(TUnitDialogState& State) const override;

    TUnitsPFrame* UnitsPFrame = nullptr;
    TUnitsLFrame* UnitsLFrame = nullptr;
    TUnitsPRFrame* UnitsPRFrame = nullptr;
};
