#pragma once
// The units dialog of the 3D recorder: + the angle decimals.
#include "conversion/ui/UTForm.h"

class TUnitsAFrame;

class TU3DForm : public TUTForm {
    Q_OBJECT
public:
    explicit TU3DForm(QWidget* mainForm = nullptr);
    void ReadSettings(const TUnitDialogState& State) override;
    void WriteSettings(TUnitDialogState& State) const override;

    TUnitsAFrame* UnitsAFrame = nullptr;
};
