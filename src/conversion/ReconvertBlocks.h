#pragma once
// Blocks the channel reconvert definitions share: the linear adjustment over time of a drift
// setting and the numeric edit. Offsets, linear estimation and units use their own frames.
#include "conversion/ConversionSettings.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// The window of a definition dialog: shows State, runs modally and, closed with OK, leaves
// what the user set in State. Tests register scripted ones.
template <typename State> class IDefinitionDialog {
public:
    virtual ~IDefinitionDialog() = default;
    virtual bool Execute(State& S) = 0;
};

// The one registered window of a kind of definition dialog.
template <typename Dialog> std::shared_ptr<Dialog>& DefinitionDialogSlot() {
    static std::shared_ptr<Dialog> dialog;
    return dialog;
}

// An Edit routine: runs the registered window over the loaded state and, on OK, stores it.
// True only then; without a window nothing happens.
template <typename Dialog, typename State, typename Store>
bool RunDefinitionDialog(State S, Store StoreState) {
    const std::shared_ptr<Dialog> dialog = DefinitionDialogSlot<Dialog>();
    if (!dialog || !dialog->Execute(S))
        return false;
    StoreState(S);
    return true;
}

// "Linear adjustment value": LdRbt / LadRbt, the sign (LMSub "Negative slope correction"),
// LAV and LAT ("Time span (days)", 1..9999).
struct TLinearAdjustState {
    bool On = false;
    bool Negative = false;
    int32_t Value = 0; // LAV, the magnitude
    int32_t Span = 1;  // LAT
};
inline constexpr int32_t LinearSpanMin = 1;
inline constexpr int32_t LinearSpanMax = 9999;

// The controls for a drift; ValueMax is LAV's upper bound (pressure 999999, else 99999).
TLinearAdjustState ShowLinearAdjust(const TDriftSetting& Drift, int32_t ValueMax);
// On OK: Value signed by the sign, Rate = Value / (Span x 86400) / 1000 per second; off keeps
// the rest for the next time it is switched on.
void StoreLinearAdjust(const TLinearAdjustState& State, TDriftSetting& Drift);

// The numeric edit. While typing, "", "-" and a number ending in "." stay as typed; any other
// text is replaced by the number its start reads as, capped at NumberEditMax.
inline constexpr double NumberEditMax = 99999999;
QString FilterNumberText(const QString& Text);
// The whole text as a number; nothing for "", "-", "9." or any other text.
std::optional<double> ReadNumberText(const QString& Text);
// "\"" + text + "\" is not a number".
QString NotANumberMessage(const QString& Text);

// ===== Angle entries of the 3D, pitch-and-roll, compass and tilt dialogs ======================

// XOV / YOV / ZOV "Offset adjustment (m°)" with "Add" / "Subtract".
inline constexpr int32_t AxisOffsetMax = 999999;
struct TAxisOffsetEntry {
    int32_t Thousandths = 0; // the field; whole degrees in the compass dialog
    bool Subtract = false;
};
// |offset| in whole thousandths (a stored whole thousandth shows as itself), "Subtract" for a
// negative offset; back as Thousandths / 1000, negated for "Subtract".
TAxisOffsetEntry ShowAxisOffset(Extended Offset);
Extended ReadAxisOffset(const TAxisOffsetEntry& Entry);

// The offset group: Aadj "No angle offset adjustment", the AtRetrieve box and one entry per axis.
struct TAxisOffsetState {
    bool NoAdjust = true;
    bool AtRetrieve = false;
    std::array<TAxisOffsetEntry, 3> Axes{};
};
TAxisOffsetState ShowAxisOffsets(bool On, bool AtRetrieve, const std::array<Extended, 3>& Offsets);
// On OK: Aadj checked switches off (offsets kept for the next time), else On, AtRetrieve and
// the first AxisCount offsets.
void StoreAxisOffsets(const TAxisOffsetState& State, size_t AxisCount, bool& On, bool& AtRetrieve,
                      std::array<Extended, 3>& Offsets);

// The range group: NewOr "No New Range", its AtRetrieve box and a minimum and maximum spin per
// axis (1..Limit), with the three sources its buttons fill from.
struct TAxisRangeValues {
    std::array<int32_t, 3> Min{};
    std::array<int32_t, 3> Max{};
};
struct TAxisRangeState {
    bool NoNewRange = true;
    bool AtRetrieve = false;
    std::array<int32_t, 3> Limit{4095, 4095, 4095}; // each axis's spin maximum
    TAxisRangeValues Values;                        // the spins
    TAxisRangeValues Statistics;  // "Use Last Conversion Statistic values"
    TAxisRangeValues Calibration; // "Calibration values from recorder "
    TAxisRangeValues LastDefined; // "Last defined values"
};
// Values held to 1..Limit, as the spins hold them.
TAxisRangeValues HoldAxisRange(const TAxisRangeValues& Values, const std::array<int32_t, 3>& Limit);
// The spins show the user range when it is on, else the calibration values; everything held
// to 1..Limit, as the spins would.
TAxisRangeState ShowAxisRange(bool On, bool AtRetrieve, const TAxisRangeValues& User,
                              const TAxisRangeValues& Calibration, const TAxisRangeValues& Statistics,
                              std::array<int32_t, 3> Limit);
// One of the buttons: the spins take Source, held to 1..Limit.
void FillAxisRange(TAxisRangeState& State, const TAxisRangeValues& Source);
// On OK: NewOr checked switches off; else On, AtRetrieve, the first AxisCount minima and
// maxima and their centres ((min + max) div 2) and spans (|max - min|).
void StoreAxisRange(const TAxisRangeState& State, size_t AxisCount, bool& On, bool& AtRetrieve,
                    TAxisUserSettings& Axes);

// What the angle dialogs take from the recorder when they open: model, firmware and the
// calibration ranges of its ID memory (two-axis X, Y; three-axis U, V, W; Z).
struct TAngleContext {
    int32_t Model = 0;
    int32_t Firmware = 1;
    bool ThreeAxisTilt = false; // models 17..20
    TAxisRangeValues TwoAxis;
    TAxisRangeValues ThreeAxis;
    int32_t ZMin = 0;
    int32_t ZMax = 0;
};
TAngleContext CurrentAngleContext();
