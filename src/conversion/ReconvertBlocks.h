#pragma once
// Blocks the channel reconvert definitions share: the linear adjustment over time of a drift
// setting and the numeric edit. Offsets, linear estimation and units use their own frames.
#include "conversion/ConversionSettings.h"

#include <QString>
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
