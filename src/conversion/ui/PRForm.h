#pragma once
// The units dialog of the pitch-and-roll, compass and three-axis tilt recorders: + compass and tilt.
#include "conversion/ui/UTDForm.h"

class TUnitsPRFrame;

class TPRForm : public TUTDForm {
    Q_OBJECT
public:
    explicit TPRForm(QWidget* mainForm = nullptr);
    void ReadSettings(const TUnitDialogState& State) override;
    void WriteSettings(TUnitDialogState& State) const override;

    TUnitsPRFrame* UnitsPRFrame = nullptr;
};
