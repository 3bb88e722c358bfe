#pragma once
// The unit and decimals chosen for each measured quantity: program-wide settings the
// conversion, the unit dialogs and the online files read.
#include <cstdint>

// One unit choice: the unit's index in the unit-name tables and the decimals written.
struct TUnitSetting {
    uint8_t Unit = 0;
    int Decimals = 0;
};

extern TUnitSetting TempUnitSetting;  // 0 °C, 1 °F
extern TUnitSetting TiUnitSetting;    // inner temperature, same units
extern TUnitSetting PressUnitSetting; // 0 Bar, 1 m, 2 fthm, 3 psi
extern TUnitSetting LightUnitSetting; // 0 Lux, 1 FootCandle
extern TUnitSetting AngleUnitSetting; // 0 "Comp.4p", 1 "Comp.8p", 2 "Comp16p"
extern TUnitSetting SalUnitSetting;   // 0 salinity in psu, else conductivity in mS/cm
// Pasteurisation: Unit holds the PU decimals, Decimals the CO2 decimals (units are fixed).
extern TUnitSetting PuUnitSetting;
extern int AngleDecimals;
