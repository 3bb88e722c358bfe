#include "core/UnitSettings.h"

// Start values: temperature 3 decimals, pressure 2, salinity or conductivity 0.
TUnitSetting TempUnitSetting{0, 3};
TUnitSetting TiUnitSetting;
TUnitSetting PressUnitSetting{0, 2};
TUnitSetting LightUnitSetting;
TUnitSetting AngleUnitSetting;
TUnitSetting SalUnitSetting{0, 0};
TUnitSetting PuUnitSetting{2, 2};
int AngleDecimals = 0;
