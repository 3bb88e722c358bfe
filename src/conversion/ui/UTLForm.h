#pragma once
// The units dialog of the light recorder: + light.
#include "conversion/ui/UTForm.h"

class TUnitsLFrame;

class TUTLForm : public TUTForm {
    Q_OBJECT
public:
    explicit TUTLForm(QWidget* mainForm = nullptr);
    void ReadSettings(const TUnitDialogState& State) override;
    void WriteSettings(TUnitDialogState& State) const override;

    TUnitsLFrame* UnitsLFrame = nullptr;
};
