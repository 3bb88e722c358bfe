/*
 * Estimates battery use from standing drain and measuring, and keeps the figures in one
 * module-wide state that the label functions format. CalcSleepUsage should run before
 * CalcBatteryLeft, which reads the sleep weeks and shares it leaves there; after a reset these are
 * 0 and only the measuring use counts. The dialog is a replaceable callback, so this code needs no
 * knowledge of its window.
 */
#include "operations/BatteryLife.h"

#include "core/CurrentLogger.h"
#include "core/EstimateRecords.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "recorder/Recorder.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <algorithm>
#include <cstdint>

bool BatteryLifeEditing = false;

namespace {

TBatteryLifeState state;
TBatteryLifeDialog dialog;

// A byte that cannot be read counts as 0, which is out of range for day and month and so leads to
// a missing date.
uint8_t ridReg(int reg) {
    return ImageByte(CurrentRecorder().RidImage, reg).value_or(0);
}

// Returns 0 without a recorder, which both calculations take as their reason to give up.
Extended capacity() {
    if (!CurrentLogger)
        return 0;
    return static_cast<Extended>(LoggerTypeTable[CurrentLogger->GetLoggerType()].BatteryCapacity);
}

// Needs a current recorder: call it only after capacity() has returned more than 0.
Extended standbyDrain() {
    const TRec& row = LoggerTypeTable[CurrentLogger->GetLoggerType()];
    return static_cast<Extended>(row.StandbyDrainA) + static_cast<Extended>(row.StandbyDrainB);
}

// What a label shows before its figure is calculated.
const QString Unset = QStringLiteral("-");

} // namespace

TBatteryLifeState& BatteryLifeState() {
    return state;
}

void ResetBatteryLife() {
    state = TBatteryLifeState{};
    BatteryLifeEditing = false;
}

bool CalcSleepUsage(TDateTime Now) {
    const Extended cap = capacity();
    if (cap <= 0)
        return false;
    const bool yearOk = ridReg(14) <= 99;
    const bool monthOk = ridReg(13) >= 1 && ridReg(13) <= 12;
    const bool dayOk = ridReg(12) >= 1 && ridReg(12) <= 31;
    const int year = yearOk ? 2000 + ridReg(14) : 2000;
    const int month = monthOk ? ridReg(13) : 1;
    int day = dayOk ? ridReg(12) : 1;
    TDateTime calibrated = 0;
    // 31 in a shorter month: the month's last day.
    while (!TryEncodeDate(year, month, day, calibrated) && day > 28)
        --day;
    state.Capacity = cap;
    state.CalibrationDay = day;
    state.CalibrationMonth = month;
    state.CalibrationYear = year;
    // Registers that hold no date, or a date still to come, give no time asleep to count: the
    // labels then say the date is unknown instead of a figure from a made-up date.
    state.Calibration = !(yearOk && monthOk && dayOk) ? TCalibrationDate::Missing
                        : calibrated > Now            ? TCalibrationDate::Future
                                                      : TCalibrationDate::Known;
    state.SleepDays = state.Calibration == TCalibrationDate::Known
                          ? static_cast<int>(RoundHalfEven(static_cast<Extended>(Now - calibrated)))
                          : 0;
    state.SleepWeeks = static_cast<Extended>(state.SleepDays) / 7;
    // The drain is per hour, hence 24 here and 168 (7 x 24) for a week. A drain of 0.5 over 70
    // days uses 840, or 84 a week; with a capacity of 8400 that is 10 percent.
    state.SleepUse = standbyDrain() * state.SleepDays * 24;
    state.SleepUsePerWeek = standbyDrain() * 168;
    // Not limited to 100: SleepUsedText relies on the excess to add its notice.
    state.SleepUsedPercent = static_cast<int>(RoundHalfEven(state.SleepUse / cap * 100));
    state.SleepCalculated = true;
    return true;
}

bool CalcBatteryLeft(int Weeks) {
    const Extended cap = capacity();
    if (cap <= 0)
        return false;
    state.Capacity = cap;
    state.WeeklyFraction = static_cast<Extended>(EstimateResultsBase().NmsWeeklyUsage) / cap;
    const Extended w = Weeks;
    int64_t used = 0;
    // With more measuring weeks than weeks since calibration, the sleep share is dropped entirely.
    // A missing or future date gives 0 sleep weeks, so any positive number of weeks comes here.
    if (w > state.SleepWeeks) {
        used = RoundHalfEven(w * state.WeeklyFraction * 100);
    } else {
        // The measuring weeks lie inside the time since calibration: their sleep share is
        // replaced by the measurement use.
        used = RoundHalfEven(w * state.WeeklyFraction * 100 + state.SleepUsedPercent -
                             w * (state.SleepUsePerWeek / cap) * 100);
    }
    // Must come before the casts: a negative or oversized figure would wrap in 16 bits.
    used = std::clamp<int64_t>(used, 0, 100);
    state.UsedPercent = static_cast<uint16_t>(used);
    state.LeftPercent = static_cast<uint16_t>(100 - used);
    // Taken from the rounded percentage, so the value moves in whole percent steps: 74 left gives
    // 48495.9, stored as 48496.
    state.CalculatedValue = static_cast<uint16_t>(RoundHalfEven(Extended(65535) * state.LeftPercent / 100));
    state.BatteryCalculated = true;
    return true;
}

QString CalibrationDateText() {
    return QStringLiteral("%1.%2.%3")
        .arg(state.CalibrationDay, 2, 10, QChar(u'0'))
        .arg(state.CalibrationMonth, 2, 10, QChar(u'0'))
        .arg(state.CalibrationYear);
}

QString SleepWeeksText() {
    if (!state.SleepCalculated)
        return Unset;
    switch (state.Calibration) {
    case TCalibrationDate::Missing:
        return QStringLiteral("unknown: the recorder holds no calibration date");
    case TCalibrationDate::Future:
        return QStringLiteral("unknown: the calibration date ") + CalibrationDateText() +
               QStringLiteral(" is after today");
    case TCalibrationDate::Known:
        break;
    }
    // Only a known date gets this far; the other cases have returned their text.
    return QString::number(RoundHalfEven(state.SleepWeeks));
}
QString SleepUsedText() {
    if (!state.SleepCalculated)
        return Unset;
    if (state.Calibration != TCalibrationDate::Known)
        return QStringLiteral("unknown");
    const QString figure = QString::number(state.SleepUsedPercent);
    if (state.SleepUsedPercent <= 100)
        return figure;
    // No battery sleeps that long: the figure is kept, but not as a share one could believe.
    return figure + QStringLiteral(" (more than a full battery: the calibration date ") +
           CalibrationDateText() + QStringLiteral(" is too long ago to count from)");
}
QString NmsPerWeekText() {
    if (!state.BatteryCalculated)
        return QStringLiteral("- (press Calculate NMS)");
    // Width 5 pads on the left: a fraction of 0.045 shows as " 4.50".
    return QStringLiteral("%1").arg(static_cast<double>(state.WeeklyFraction * 100), 5, 'f', 2);
}
QString WeeksUsageText() {
    return state.BatteryCalculated ? QString::number(state.UsedPercent) : Unset;
}
QString BatteryLeftText() {
    return state.BatteryCalculated ? QString::number(state.LeftPercent) : Unset;
}

uint16_t DirectBatteryValue(int Percent) {
    const int p = std::clamp(Percent, 0, 100);
    // 25 gives 16383.75 and so 16384; 100 gives exactly the full 65535.
    return static_cast<uint16_t>(RoundHalfEven(static_cast<Extended>(p) * 655.35L));
}

uint16_t BatteryValuePercent(uint16_t Value) {
    // Undoes DirectBatteryValue: 16384 comes to just over 25 and rounds back to 25.
    return static_cast<uint16_t>(RoundHalfEven(static_cast<Extended>(Value) * 100 / 65535));
}

bool BatteryLifeOkAllowed(bool CalculateChosen, int Weeks) {
    // BatteryCalculated outlives a single use of the dialog, so an earlier calculation still
    // counts until ResetBatteryLife.
    return !CalculateChosen || (state.BatteryCalculated && Weeks != 0);
}

void SetBatteryLifeDialog(TBatteryLifeDialog Dialog) {
    dialog = std::move(Dialog);
}
void ResetBatteryLifeDialog() {
    dialog = nullptr;
}
bool ShowBatteryLifeForm(uint16_t& Value) {
    // Tested first because calling an empty std::function throws.
    return dialog ? dialog(Value) : false;
}
