#pragma once
// The line steps the tilt, compass, 3-axis and inner-temperature converters share: whether a
// measurement is written, its .DAB/.DAT/companion lines built in the record's reused buffer,
// the temperature and pressure out-of-range lines and the BPD row.
//
//     if (OpenRecordLine(State, Rec, Ctx)) {        // inside the convert window: counted
//         ComposeDateTimeText(State.Time);
//         StartRecordLine(State, Rec);               // number, separator, date-time
//         AppendRecordRaw(State, Rec, t1.Raw);
//         AppendRecordMissing(State, Rec);
//         WriteRecordLine(Ctx.Dab, Rec.Line);
//     }
#include "conversion/RecordFormats.h"

#include <QStringView>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>

// The measurement is inside the convert window; counts it as saved when it is, and notes the
// first one the connection time left out. Every converter asks this one test, after the
// out-of-range tests of the measurement: their counts are kept only when it is written.
bool OpenRecordLine(TConversionState& State, TPassRecord& Rec, const TRecordContext& Ctx);
// The decimal separator of the data lines (the data-file format's before the first stamp).
QChar RecordDecimalSeparator(const TConversionState& State);

void StartRecordLine(const TConversionState& State, TPassRecord& Rec);
void AppendRecordRaw(const TConversionState& State, TPassRecord& Rec, int64_t Raw);
void AppendRecordText(const TConversionState& State, TPassRecord& Rec, QStringView Text);
void AppendRecordMissing(const TConversionState& State, TPassRecord& Rec, int Count = 1);
// The value with Decimals and the data lines' decimal separator.
void AppendRecordValue(const TConversionState& State, TPassRecord& Rec, int Decimals, Extended Value);
void WriteRecordLine(TextWriter* File, const std::string& Line);

// The lines of one measurement in the record's line buffer: the number, separator and
// date-time written once, each file's columns after them; Write sends the line and cuts it
// back to that start for the next file.
//
//     ComposeDateTimeText(State.Time);
//     TMeasurementLine line(State, Rec);
//     line.Raw(t1.Raw);
//     line.Write(Ctx.Dab);
//     line.Value(TempUnitSetting.Decimals, t1.Value);
//     line.Write(Ctx.Dat);
class TMeasurementLine {
public:
    TMeasurementLine(const TConversionState& State, TPassRecord& Rec);
    // With the separators given (the other sensors' lines take the pass's data-file format).
    TMeasurementLine(TPassRecord& Rec, QStringView DateTime, QChar FieldSeparator, QChar DecimalSeparator);
    void Raw(int64_t V);
    void Text(QStringView T);
    // A column already encoded.
    void Chars(const char* P, std::size_t N);
    void Missing(int Count = 1);
    void Value(int Decimals, Extended V);
    void Write(TextWriter* File);

private:
    // Hand-tuned: columns written in place into a buffer that keeps its size, not appended one
    // by one; appending costs 12 % more instructions on formats 8 and 10, 13 % on 16, 21 % on 9.
    char* room(std::size_t N) {
        if (line_.size() < used_ + N)
            grow(N);
        return line_.data() + used_;
    }
    void grow(std::size_t N);

    std::string& line_; // its size is the buffer's; used_ bytes hold the line
    std::size_t start_ = 0; // the number and date-time end here
    std::size_t used_ = 0;
    char separator_ = '\t'; // encoded once
    QChar decimal_;
};

// Out-of-range lines of a temperature and a pressure sample (the pressure line names the
// temperature-corrected code); nothing when both codes are 0.
void WriteTempOor(const TPassRecord& Rec, const TRecordContext& Ctx, const TPassSample& S);
void WritePressOor(const TPassRecord& Rec, const TRecordContext& Ctx, const TPassSample& S);
// A row of Set (when there is one) at the current measurement.
void AddRecordRow(TData* Set, const TConversionState& State, const TPassRecord& Rec,
                  std::initializer_list<std::optional<double>> Values);
// BPD row: the corrected pressure code and its correction of Rec.Pressure.
void AddBpdRow(const TConversionState& State, const TPassRecord& Rec, const TRecordContext& Ctx);

// Round half to even into an Integer field: beyond its range the nearest end, NaN 0. Inline:
// a 3-axis record rounds some thirty values.
inline int32_t RoundToInt32(Extended V) {
    if (std::isnan(V))
        return 0;
    if (V >= static_cast<Extended>(INT32_MAX))
        return INT32_MAX;
    if (V <= static_cast<Extended>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(RoundHalfEven(V));
}

inline int64_t RoundToInt64(Extended V) {
    constexpr Extended limit = 4611686018427387904.0L; // 2^62, far beyond any heading or count
    if (std::isnan(V))
        return 0;
    if (V >= limit)
        return static_cast<int64_t>(limit);
    if (V <= -limit)
        return -static_cast<int64_t>(limit);
    return RoundHalfEven(V);
}

// The 12-bit pair of the group in the reader's cells: X = b0 + (b2 and 15) * 256,
// Y = b1 + (b2 shr 4) * 256.
void RecordGroupPair(const TConversionState& State, uint16_t& X, uint16_t& Y);
// Reads a further three-byte group of the record (listed with the record). False at the end
// of the raw data, or without a reader.
bool ReadRecordGroup3(TRecordContext& Ctx);
// Out-of-range lines of an angle or axis channel under Name; nothing when both codes are 0.
void WriteAxisOor(const TPassRecord& Rec, const TRecordContext& Ctx, const QString& Name,
                  const TAxisSample& S);

// HeadingSectorText's text of a heading (Mode: 0 four, 1 eight, other sixteen sectors), as a
// shared text for the headings 0..360, and its number.
const QString& SectorTextOf(uint8_t Mode, int64_t Heading);
// The converting recorder's definition of the current interval (interval 1 outside 1..7).
const TIntervalChannel& CurrentIntervalChannel(const TConversionState& State, const TRecordContext& Ctx);
// The number SectorTextOf's text reads as (0 for a text that is no number).
int64_t SectorNumberOf(uint8_t Mode, int64_t Heading);
