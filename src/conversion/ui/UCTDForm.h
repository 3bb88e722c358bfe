#pragma once
// The units dialog of the conductivity recorders: + salinity or conductivity.
#include "conversion/ui/UTDForm.h"

class TUnitsSFrame;

class TUCTDForm : public TUTDForm {
    Q_OBJECT
public:
    explicit TUCTDForm(QWidget* mainForm = nullptr);
    void ReadSettings(const TUnitDialogState& State) override;
    void WriteSettings(TUnitDialogState& State) const override;

    TUnitsSFrame* UnitsSFrame = nullptr;
};
