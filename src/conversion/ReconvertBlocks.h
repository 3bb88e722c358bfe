#pragma once
// Blocks the channel reconvert definitions share: the linear adjustment over time of a drift
// setting and the numeric edit. Offsets, linear estimation and units use their own frames.
#include "conversion/ConversionSettings.h"

#include <QString>
#include <cstdint>
#include <optional>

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
