#pragma once
// The "Settings" window's three pages as values: what each reads, and what each writes on OK
// when it was changed.
#include <QString>

class Registry;

struct TUpdatePage {
    int Check = 2; // 0 manually, 1 every Days days, 2 at every start
    int Days = 30;
    int Last = 0;
};
TUpdatePage ReadUpdatePage(const Registry& Settings);
// "Last check was N days ago", or "Never checked for update" when Last is 0.
QString UpdateLastText(int Last, int Today);
// "Every time " + the program's name without extension + " is run".
QString UpdateAlwaysText(const QString& ProgramFile);
void ApplyUpdateSettings(Registry& Settings, const TUpdatePage& Page);

// "Connection Wizard"/"Startup": 1 unchecked, 2 checked, anything else grayed (-1 here).
int ReadStartupPage(const Registry& Settings);
// 1 when unchecked (0), 2 when checked (1), nothing when grayed (-1).
void ApplyStartupSettings(Registry& Settings, int State);

// The conversion page: hidden for the pressure-only variant of the temperature-only recorder.
bool ConversionPageVisible();
void ApplyConversionSettings(bool ZeroPressure);

inline const QString SettingsPagesError = QStringLiteral("Incorrect number of settings pages");
