#pragma once
// Line-building steps the converters of the other sensors share (CondRecords, FumaroRecords,
// HeartRecords, LightRecords): the convert-window test, the .DAB/.DAT/.BCD line pieces in the
// data-file format of the pass, and the rows of the data sets. Internal to those modules.
#include "conversion/Data.h"
#include "conversion/MeasurementTime.h"
#include "conversion/RecordFormats.h"
#include "conversion/UnitConversions.h"
#include "core/Formatting.h"
#include "platform/Cp1252.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"

#include <QString>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

namespace sensorlines {

inline const TDataFileFormat& format(const TConversionState& State) {
    return State.Time.Format;
}

// Whether the measurement is written (inside the convert window); counts it when it is.
inline bool openLine(TConversionState& State, TPassRecord& Rec, const TRecordContext& Ctx) {
    if (Ctx.Window && !InConvertWindow(*Ctx.Window, Rec.MeasurementNumber, State.Time))
        return false;
    ++Rec.SavedMeasurements;
    return true;
}

// Number and date-time; returns the length, so the .DAT line can restart from there.
inline std::size_t startLine(const TConversionState& State, TPassRecord& Rec) {
    StartDataLine(Rec.Line, Rec.MeasurementNumber, format(State).FieldSeparator, State.Time.DateTimeText);
    return Rec.Line.size();
}

inline void appendRaw(const TConversionState& State, TPassRecord& Rec, int64_t Raw) {
    AppendRawValue(Rec.Line, format(State).FieldSeparator, Raw);
}

// Raw values as AppendRawValue writes each (the separator, the decimal digits), added to the
// line in one piece: a line's appends cost more than its digits.
inline void appendRaws(const TConversionState& State, TPassRecord& Rec, std::initializer_list<int64_t> Raws) {
    constexpr std::size_t perRaw = 21; // a separator and an int64's digits and sign
    char buf[8 * perRaw];
    const char16_t sep = format(State).FieldSeparator.unicode();
    const char sepByte = static_cast<char>(sep < 0x80 ? sep : Cp1252::fromUnicodeChar(sep));
    char* p = buf;
    for (const int64_t raw : Raws) {
        if (p + perRaw > buf + sizeof buf) {
            Rec.Line.append(buf, static_cast<std::size_t>(p - buf));
            p = buf;
        }
        *p++ = sepByte;
        if (raw >= 0 && raw < 10000) {
            // A code: at most four digits, two at a time.
            const auto v = static_cast<unsigned>(raw);
            const int digits = v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
            char* end = p + digits;
            char* q = end;
            unsigned rest = v;
            while (rest >= 10) {
                q -= 2;
                std::memcpy(q, DecimalDigitPairs.data() + 2 * (rest % 100), 2);
                rest /= 100;
            }
            if (q > p)
                *--q = static_cast<char>('0' + rest);
            p = end;
        } else {
            p = std::to_chars(p, p + perRaw - 1, raw).ptr;
        }
    }
    Rec.Line.append(buf, static_cast<std::size_t>(p - buf));
}

// Values as AppendValueFixed writes each, added to the line in one piece; Values holds
// (decimals, value) pairs.
inline void appendValues(const TConversionState& State, TPassRecord& Rec,
                         std::initializer_list<std::pair<int, Extended>> Values) {
    constexpr std::size_t perValue = MaxValueChars + 1;
    char buf[4 * perValue];
    const TDataFileFormat& f = format(State);
    const char sepByte = static_cast<char>(Cp1252::fromUnicodeChar(f.FieldSeparator.unicode()));
    char* p = buf;
    for (const auto& [decimals, value] : Values) {
        if (p + perValue > buf + sizeof buf) {
            Rec.Line.append(buf, static_cast<std::size_t>(p - buf));
            p = buf;
        }
        *p++ = sepByte;
        p += FormatValueChars(decimals, value, f.DecimalSeparator, p);
    }
    Rec.Line.append(buf, static_cast<std::size_t>(p - buf));
}

inline void appendValue(const TConversionState& State, TPassRecord& Rec, int Decimals, Extended Value) {
    AppendValueFixed(Rec.Line, format(State).FieldSeparator, Decimals, Value, format(State).DecimalSeparator);
}

inline void appendText(const TConversionState& State, TPassRecord& Rec, const QString& Text) {
    AppendDataValue(Rec.Line, format(State).FieldSeparator, Text);
}

inline void appendMissing(const TConversionState& State, TPassRecord& Rec) {
    appendText(State, Rec, MissingValueText);
}

inline void writeLine(TextWriter* File, const std::string& Line) {
    if (File)
        File->writeEncodedLine(Line);
}

inline void addRow(TData* Set, const TConversionState& State, const TPassRecord& Rec,
                   std::initializer_list<std::optional<double>> Values) {
    if (Set)
        Set->AddRow(static_cast<uint32_t>(Rec.MeasurementNumber), std::span(Values.begin(), Values.size()),
                    MeasurementDateTime(State.Time));
}

inline void tempOorLine(const TPassRecord& Rec, const TRecordContext& Ctx, const TPassSample& S) {
    if (Ctx.OorLines && (S.DvCode || S.UvCode))
        Ctx.OorLines->WriteTempOorLine(Rec.MeasurementNumber, S.DvCode, S.UvCode, S.DvText, S.UvValue, S.Raw,
                                       S.Value);
}

// The 12-bit pair of a three-byte group: X = b0 + (b2 and 15) * 256, Y = b1 + (b2 shr 4) * 256.
inline uint16_t pairX(const std::array<uint16_t, 10>& B) {
    return static_cast<uint16_t>((B[0] & 255) + (B[2] & 15) * 256);
}
inline uint16_t pairY(const std::array<uint16_t, 10>& B) {
    return static_cast<uint16_t>((B[1] & 255) + ((B[2] >> 4) & 15) * 256);
}

} // namespace sensorlines
