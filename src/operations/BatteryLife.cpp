#include "operations/BatteryLife.h"

#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"

#include <algorithm>

bool BatteryLifeEditing = false;

namespace {

TBatteryLifeState state;
TBatteryLifeDialog dialog;

uint8_t ridReg(int reg) {
    return ImageByte(RidImage, reg).value_or(0);
}

Extended capacity() {
    if (!CurrentLogger)
        return 0;
    return static_cast<Extended>(LoggerTypeTable[CurrentLogger->GetLoggerType()].BatteryCapacity);
}

Extended standbyDrain() {
    const TRec& row = LoggerTypeTable[CurrentLogger->GetLoggerType()];
    return static_cast<Extended>(row.StandbyDrainA) + static_cast<Extended>(row.StandbyDrainB);
}

const QString Unset = QStringLiteral("xxx");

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
    const int year = ridReg(14) > 99 ? 2000 : 2000 + ridReg(14);
    const int month = ridReg(13) >= 1 && ridReg(13) <= 12 ? ridReg(13) : 1;
    int day = ridReg(12) >= 1 && ridReg(12) <= 31 ? ridReg(12) : 1;
    TDateTime calibrated = 0;
    // 31 in a shorter month: the month's last day.
    while (!TryEncodeDate(year, month, day, calibrated) && day > 28)
        --day;
    state.Capacity = cap;
    state.SleepDays =
        Now > calibrated ? static_cast<int>(RoundHalfEven(static_cast<Extended>(Now - calibrated))) : 0;
    state.SleepWeeks = static_cast<Extended>(state.SleepDays) / 7;
    state.SleepUse = standbyDrain() * state.SleepDays * 24;
    state.SleepUsePerWeek = standbyDrain() * 168;
    state.SleepUsedPercent = static_cast<int>(RoundHalfEven(state.SleepUse / cap * 100));
    state.SleepCalculated = true;
    return true;
}

bool CalcBatteryLeft(int Weeks) {
    const Extended cap = capacity();
    if (cap <= 0)
        return false;
    state.Capacity = cap;
    state.WeeklyFraction = static_cast<Extended>(NmsWeeklyUsage) / cap;
    const Extended w = Weeks;
    int64_t used = 0;
    if (w > state.SleepWeeks) {
        used = RoundHalfEven(w * state.WeeklyFraction * 100);
    } else {
        // The measuring weeks lie inside the time since calibration: their sleep share is
        // replaced by the measurement use.
        used = RoundHalfEven(w * state.WeeklyFraction * 100 + state.SleepUsedPercent -
                             w * (state.SleepUsePerWeek / cap) * 100);
    }
    used = std::clamp<int64_t>(used, 0, 100);
    state.UsedPercent = static_cast<uint16_t>(used);
    state.LeftPercent = static_cast<uint16_t>(100 - used);
    state.CalculatedValue = static_cast<uint16_t>(RoundHalfEven(Extended(65535) * state.LeftPercent / 100));
    state.BatteryCalculated = true;
    return true;
}

QString SleepWeeksText() {
    return state.SleepCalculated ? QString::number(RoundHalfEven(state.SleepWeeks)) : Unset;
}
QString SleepUsedText() {
    return state.SleepCalculated ? QString::number(state.SleepUsedPercent) : Unset;
}
QString NmsPerWeekText() {
    if (!state.BatteryCalculated)
        return Unset;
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
    return static_cast<uint16_t>(RoundHalfEven(static_cast<Extended>(p) * 655.35L));
}

bool BatteryLifeOkAllowed(bool CalculateChosen, int Weeks) {
    return !CalculateChosen || (state.BatteryCalculated && Weeks != 0);
}

void SetBatteryLifeDialog(TBatteryLifeDialog Dialog) {
    dialog = std::move(Dialog);
}
void ResetBatteryLifeDialog() {
    dialog = nullptr;
}
bool ShowBatteryLifeForm(uint16_t& Value) {
    return dialog ? dialog(Value) : false;
}
