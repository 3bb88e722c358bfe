#pragma once
// The units dialog of the temperature and depth recorders: the temperature frames and the
// pressure frame, hidden for the temperature-only variants.
#include "conversion/ui/UTForm.h"

class TUnitsPFrame;

class TUTDForm : public TUTForm {
    Q_OBJECT
public:
    explicit TUTDForm(QWidget* mainForm = nullptr);
    void ReadSettings(const TUnitDialogState& State) override;
    void WriteSettings(TUnitDialogState& State) const override;

    TUnitsPFrame* UnitsPFrame = nullptr;
};
