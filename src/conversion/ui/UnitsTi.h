#pragma once
// Unit and decimals of the inner temperature (TiUnitSetting).
#include "conversion/ui/UnitsFrame.h"

class TUnitsTiFrame : public TUnitsRadioFrame {
    Q_OBJECT
public:
    explicit TUnitsTiFrame(QWidget* parent = nullptr);
};
