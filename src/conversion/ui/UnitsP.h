#pragma once
// Unit and decimals of the pressure or depth (PressUnitSetting).
#include "conversion/ui/UnitsFrame.h"

class TUnitsPFrame : public TUnitsRadioFrame {
    Q_OBJECT
public:
    explicit TUnitsPFrame(QWidget* parent = nullptr);
};
