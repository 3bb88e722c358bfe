#pragma once
// Unit and decimals of the light (LightUnitSetting).
#include "conversion/ui/UnitsFrame.h"

class TUnitsLFrame : public TUnitsRadioFrame {
    Q_OBJECT
public:
    explicit TUnitsLFrame(QWidget* parent = nullptr);
};
