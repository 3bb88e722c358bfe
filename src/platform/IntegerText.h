#pragma once
// Integer text as the settings files and the chart set-up lines hold it: blanks around, an
// optional sign, then decimal digits, or "$" or "0x" (any case) and hexadecimal digits. One
// grammar for every reader; each reader then applies its own range.
#include <QStringView>

#include <cstdint>
#include <optional>

struct TIntegerText {
    bool Negative = false;
    bool Hexadecimal = false;
    uint64_t Magnitude = 0; // the digits' value, without the sign
};

// Nothing for any other text, and for digits beyond 64 bits.
std::optional<TIntegerText> ParseIntegerText(QStringView Text);
