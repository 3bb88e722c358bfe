#pragma once
// Line-building steps the converters of the other sensors share (CondRecords, FumaroRecords,
// HeartRecords, LightRecords): the convert-window test, the .DAB/.DAT/.BCD line pieces in the
// data-file format of the pass, and the rows of the data sets. Internal to those modules.
#include "conversion/Data.h"
#include "conversion/MeasurementTime.h"
#include "conversion/RecordFormats.h"
#include "conversion/RecordLines.h"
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
    return OpenRecordLine(State, Rec, Ctx);
}

// Number and date-time; returns the length, so the .DAT line can restart from there.
inline std::size_t startLine(const TConversionState& State, TPassRecord& Rec) {
    StartDataLine(Rec.Line, Rec.MeasurementNumber, format(State).FieldSeparator, State.Time.DateTimeText);
    return Rec.Line.size();
}

inline void appendRaw(const TConversionState& State, TPassRecord& Rec, int64_t Raw) {
    AppendRawValue(Rec.Line, format(State).FieldSeparator, Raw);
}

inline void appendRaws(const TConversionState& State, TPassRecord& Rec, std::initializer_list<int64_t> Raws) {
    for (const int64_t raw : Raws)
        appendRaw(State, Rec, raw);
}

inline void appendValue(const TConversionState& State, TPassRecord& Rec, int Decimals, Extended Value) {
    AppendValueFixed(Rec.Line, format(State).FieldSeparator, Decimals, Value, format(State).DecimalSeparator);
}

// Values holds (decimals, value) pairs.
inline void appendValues(const TConversionState& State, TPassRecord& Rec,
                         std::initializer_list<std::pair<int, Extended>> Values) {
    for (const auto& [decimals, value] : Values)
        appendValue(State, Rec, decimals, value);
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
