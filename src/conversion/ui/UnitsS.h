#pragma once
// Unit and decimals of the salinity or conductivity (SalUnitSetting).
#include "conversion/ui/UnitsFrame.h"

class TUnitsSFrame : public TUnitsRadioFrame {
    Q_OBJECT
public:
    explicit TUnitsSFrame(QWidget* parent = nullptr);
};
