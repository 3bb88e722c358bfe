#pragma once
// Unit and decimals of the temperature (TempUnitSetting).
#include "conversion/ui/UnitsFrame.h"

class TUnitsTFrame : public TUnitsRadioFrame {
    Q_OBJECT
public:
    explicit TUnitsTFrame(QWidget* parent = nullptr);
};
