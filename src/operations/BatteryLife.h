#pragma once
// "Set Battery Life": the battery value a recorder keeps in ID registers 16-17 (65535 full),
// typed as a percentage or calculated from a sequence's weekly use over a number of measuring
// weeks plus the standing drain since the calibration date. The calculations are pure over the
// kept working values (which survive between uses of the dialog); figures are Extended and
// round half to even. The dialog itself (ui/BatteryLifeForm) registers as the battery-life
// dialog; the change-battery wizard asks for it through ShowBatteryLifeForm.
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <cstdint>
#include <functional>

// Set while the dialog is in use; the wizard runner clears it at its end.
extern bool BatteryLifeEditing;

// What the calibration registers tell: a date, no date (a register out of its range), or a
// date after today.
enum class TCalibrationDate { Known, Missing, Future };

// The module's working values. SleepCalculated / BatteryCalculated stand for the labels that
// show no figure yet (false) or one (true).
struct TBatteryLifeState {
    Extended SleepWeeks = 0;
    Extended SleepUse = 0;        // battery units since the calibration date
    Extended SleepUsePerWeek = 0; // battery units a week
    int SleepUsedPercent = 0;
    Extended WeeklyFraction = 0; // a week's measurement use of the capacity
    uint16_t UsedPercent = 0;
    uint16_t LeftPercent = 0;
    uint16_t CalculatedValue = 0; // the battery value of the calculation, 0..65535
    Extended Capacity = 0;
    int SleepDays = 0;
    TCalibrationDate Calibration = TCalibrationDate::Missing;
    int CalibrationDay = 1, CalibrationMonth = 1, CalibrationYear = 2000; // as counted from
    bool SleepCalculated = false;
    bool BatteryCalculated = false;
};
TBatteryLifeState& BatteryLifeState();
void ResetBatteryLife();

// The standing drain from the calibration date in RidImage 12-14 (day, month, year - 2000) to
// Now. A register out of its range (no date) or a date after Now counts no days asleep, and the
// texts say the date is unknown. False, nothing changed, for a model without a battery capacity.
bool CalcSleepUsage(TDateTime Now);
// The battery left after Weeks of measuring at NmsWeeklyUsage; false, nothing changed, without
// a capacity.
bool CalcBatteryLeft(int Weeks);
// The label texts of the calculation ("-" until calculated). The sleep texts say "unknown"
// for a missing or future calibration date, and a sleep share above 100 % carries a notice
// that it is more than a full battery.
QString SleepWeeksText();
QString SleepUsedText();
QString NmsPerWeekText(); // width 5, 2 decimals; before a sequence is calculated, how to get one
QString WeeksUsageText();
QString BatteryLeftText();

// A typed percentage as the battery value: Percent x 655.35 (Extended), half to even.
uint16_t DirectBatteryValue(int Percent);
// A battery value as a percentage: Value / 655.35 (Extended), half to even.
uint16_t BatteryValuePercent(uint16_t Value);
// OK is taken unless the calculation is chosen and none was made or Weeks is 0.
bool BatteryLifeOkAllowed(bool CalculateChosen, int Weeks);

// The dialog: true when the user confirmed, the new value in Value. Without a registered dialog
// false and Value unchanged.
using TBatteryLifeDialog = std::function<bool(uint16_t& Value)>;
void SetBatteryLifeDialog(TBatteryLifeDialog Dialog);
void ResetBatteryLifeDialog();
bool ShowBatteryLifeForm(uint16_t& Value);
