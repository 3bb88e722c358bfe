/*
 * Builds the text lines, data rows and out-of-range entries of one measurement for the record
 * converters. OpenRecordLine decides first whether the measurement is written at all and settles
 * its out-of-range counts. The line is then composed in Rec.Line, either by StartRecordLine and
 * the Append functions or by TMeasurementLine, which writes columns in place and reuses the number
 * and date-time for several files. The separators follow State.Time once its clock runs. The
 * sector functions near the end answer from tables filled on first use.
 */
#include "conversion/RecordLines.h"

#include "conversion/Data.h"
#include "conversion/DataFileHeaders.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OorLines.h"
#include "conversion/UnitConversions.h"
#include "core/Formatting.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <span>

bool OpenRecordLine(TConversionState& State, TPassRecord& Rec, const TRecordContext& Ctx) {
    if (Ctx.Window) {
        const TWindowPlace place = ConvertWindowPlace(*Ctx.Window, Rec.MeasurementNumber, State.Time);
        // FirstAfterConnection 0 means none noted yet, so just the first measurement at or after
        // the connection sets the number and its time; later ones leave both alone.
        if (place == TWindowPlace::AtOrAfterConnection && Rec.FirstAfterConnection == 0) {
            Rec.FirstAfterConnection = Rec.MeasurementNumber;
            Rec.FirstAfterConnectionTime = MeasurementDateTime(State.Time);
        }
        if (place != TWindowPlace::Written) {
            if (Ctx.OorTally)
                Ctx.OorTally->Settle(false);
            return false;
        }
    }
    if (Ctx.OorTally)
        Ctx.OorTally->Settle(true);
    ++Rec.SavedMeasurements;
    return true;
}

QChar RecordDecimalSeparator(const TConversionState& State) {
    return State.Time.ClockRunning ? State.Time.Format.DecimalSeparator : DataFileFormat().DecimalSeparator;
}

namespace {
QChar fieldSeparator(const TConversionState& State) {
    return State.Time.ClockRunning ? State.Time.Format.FieldSeparator : DataFileFormat().FieldSeparator;
}
} // namespace

// Takes State.Time.DateTimeText as it stands, so the caller must run ComposeDateTimeText first, or
// the line carries the text of an earlier measurement.
void StartRecordLine(const TConversionState& State, TPassRecord& Rec) {
    StartDataLine(Rec.Line, Rec.MeasurementNumber, fieldSeparator(State), State.Time.DateTimeText);
}

void AppendRecordRaw(const TConversionState& State, TPassRecord& Rec, int64_t Raw) {
    AppendRawValue(Rec.Line, fieldSeparator(State), Raw);
}

void AppendRecordText(const TConversionState& State, TPassRecord& Rec, QStringView Text) {
    AppendDataValue(Rec.Line, fieldSeparator(State), Text);
}

void AppendRecordMissing(const TConversionState& State, TPassRecord& Rec, int Count) {
    for (int i = 0; i < Count; ++i)
        AppendDataValue(Rec.Line, fieldSeparator(State), MissingValueText);
}

void AppendRecordValue(const TConversionState& State, TPassRecord& Rec, int Decimals, Extended Value) {
    AppendValueFixed(Rec.Line, fieldSeparator(State), Decimals, Value, RecordDecimalSeparator(State));
}

void WriteRecordLine(TextWriter* File, const std::string& Line) {
    if (File)
        File->writeEncodedLine(Line);
}

TMeasurementLine::TMeasurementLine(const TConversionState& State, TPassRecord& Rec)
    : TMeasurementLine(Rec, State.Time.DateTimeText, fieldSeparator(State), RecordDecimalSeparator(State)) {}

TMeasurementLine::TMeasurementLine(TPassRecord& Rec, QStringView DateTime, QChar FieldSeparator,
                                   QChar DecimalSeparator)
    : line_(Rec.Line), decimal_(DecimalSeparator) {
    const char16_t u = FieldSeparator.unicode();
    // An ASCII separator such as ';' (0x3B) is the same byte in the code page; only characters
    // from 0x80 up need the lookup.
    separator_ = static_cast<char>(u < 0x80 ? u : Cp1252::fromUnicodeChar(u));
    // What StartDataLine writes: the number, the separator and the date-time (a byte a character).
    char* const begin = room(24 + 1 + static_cast<std::size_t>(DateTime.size()));
    // A 64-bit integer takes at most 20 characters, so 24 bytes are enough and the to_chars result
    // needs no error check.
    char* p = std::to_chars(begin, begin + 24, Rec.MeasurementNumber).ptr;
    *p++ = separator_;
    p += Cp1252::encodeTo(DateTime, p);
    // Offsets are kept, not pointers, because a later grow may move the buffer.
    used_ = start_ = static_cast<std::size_t>(p - line_.data());
}

// Grows to at least twice the size plus 256, so a reused buffer soon stops growing: an empty one
// asked for 44 bytes becomes 256, and the next growth gives 768 or more. Pointers from an earlier
// room call are invalid afterwards.
void TMeasurementLine::grow(std::size_t N) {
    line_.resize(std::max<std::size_t>(used_ + N, 2 * line_.size() + 256));
}

void TMeasurementLine::Raw(int64_t V) {
    char* p = room(1 + 21);
    *p++ = separator_;
    used_ = static_cast<std::size_t>(std::to_chars(p, p + 21, V).ptr - line_.data());
}

void TMeasurementLine::Text(QStringView T) {
    char* p = room(1 + static_cast<std::size_t>(T.size()));
    *p++ = separator_;
    used_ += 1 + static_cast<std::size_t>(Cp1252::encodeTo(T, p));
}

// P must not point into the record's own line buffer, since room may move that buffer before the
// copy.
void TMeasurementLine::Chars(const char* P, std::size_t N) {
    char* p = room(1 + N);
    *p++ = separator_;
    std::memcpy(p, P, N);
    used_ += 1 + N;
}

void TMeasurementLine::Missing(int Count) {
    for (int i = 0; i < Count; ++i)
        Text(MissingValueText);
}

void TMeasurementLine::Value(int Decimals, Extended V) {
    char* p = room(1 + MaxValueChars);
    *p++ = separator_;
    used_ += 1 + static_cast<std::size_t>(FormatValueChars(Decimals, V, decimal_, p));
}

// The string's size is the buffer's, so only the first used_ bytes are sent; what follows may be
// left from a longer line. The cut back to start_ happens for a null File too, so columns composed
// for a file that is not written do not run into the next file's line.
void TMeasurementLine::Write(TextWriter* File) {
    if (File)
        File->writeEncodedLine(std::string_view(line_.data(), used_));
    used_ = start_;
}

void WriteTempOor(const TPassRecord& Rec, const TRecordContext& Ctx, const TPassSample& S) {
    if (Ctx.OorLines && (S.DvCode || S.UvCode))
        Ctx.OorLines->WriteTempOorLine(Rec.MeasurementNumber, S.DvCode, S.UvCode, S.DvText, S.UvValue, S.Raw,
                                       S.Value);
}

void WritePressOor(const TPassRecord& Rec, const TRecordContext& Ctx, const TPassSample& S) {
    if (Ctx.OorLines && (S.DvCode || S.UvCode))
        Ctx.OorLines->WritePressOorLine(Rec.MeasurementNumber, S.DvCode, S.UvCode, S.DvText, S.UvValue,
                                        static_cast<uint16_t>(Rec.Pressure.CorrectedCode), S.Value);
}

void AddRecordRow(TData* Set, const TConversionState& State, const TPassRecord& Rec,
                  std::initializer_list<std::optional<double>> Values) {
    if (Set)
        Set->AddRow(static_cast<uint32_t>(Rec.MeasurementNumber), std::span(Values.begin(), Values.size()),
                    MeasurementDateTime(State.Time));
}

void AddBpdRow(const TConversionState& State, const TPassRecord& Rec, const TRecordContext& Ctx) {
    AddRecordRow(
        Ctx.BpdSet, State, Rec,
        {static_cast<double>(Rec.Pressure.CorrectedCode), static_cast<double>(Rec.Pressure.CodeCorrection)});
}

// The third byte holds the high four bits of both values: the bytes 0x34, 0x78, 0xA2 give X = 52 +
// 2 * 256 = 564 and Y = 120 + 10 * 256 = 2680. Neither can exceed 4095.
void RecordGroupPair(const TConversionState& State, uint16_t& X, uint16_t& Y) {
    const auto& b = State.RawReader.RawBytes;
    X = static_cast<uint16_t>((b[0] & 0xFF) + (b[2] & 0x0F) * 256);
    Y = static_cast<uint16_t>((b[1] & 0xFF) + ((b[2] >> 4) & 0x0F) * 256);
}

bool ReadRecordGroup3(TRecordContext& Ctx) {
    return Ctx.Reader && Ctx.Reader->ReadRawGroup3(true);
}

void WriteAxisOor(const TPassRecord& Rec, const TRecordContext& Ctx, const QString& Name,
                  const TAxisSample& S) {
    if (Ctx.OorLines && (S.DvCode || S.UvCode))
        Ctx.OorLines->WriteNamedOorLine(Rec.MeasurementNumber, S.DvCode, S.UvCode, Name, S.UvValue, S.Raw,
                                        S.DvText, S.Text);
}

namespace {
constexpr std::size_t SectorModes = 3;
constexpr std::size_t SectorHeadings = 362; // 0..360, and 361 for any other heading ("0")

std::size_t sectorMode(uint8_t Mode) {
    return Mode < 2 ? Mode : 2;
}
// Headings such as -1 or 400 share the last slot, index 361, so the result is a valid table index
// for any input.
std::size_t sectorHeading(int64_t Heading) {
    return Heading >= 0 && Heading <= 360 ? static_cast<std::size_t>(Heading) : SectorHeadings - 1;
}

// Filled once, on the first call, with 3 * 362 = 1086 texts. The table is a local static, so it
// lives until the program ends and SectorTextOf can hand out references into it.
const std::array<std::array<QString, SectorHeadings>, SectorModes>& sectorTexts() {
    static const std::array<std::array<QString, SectorHeadings>, SectorModes> texts = [] {
        std::array<std::array<QString, SectorHeadings>, SectorModes> t;
        for (uint8_t m = 0; m < SectorModes; ++m)
            for (int64_t h = 0; h < int64_t(SectorHeadings); ++h)
                HeadingSectorText(m, t[m][static_cast<std::size_t>(h)], h); // 361: outside, "0"
        return t;
    }();
    return texts;
}
} // namespace

const QString& SectorTextOf(uint8_t Mode, int64_t Heading) {
    return sectorTexts()[sectorMode(Mode)][sectorHeading(Heading)];
}

// Parsed from the same table SectorTextOf answers from, so text and number cannot disagree;
// toLongLong gives 0 where the text is no number.
int64_t SectorNumberOf(uint8_t Mode, int64_t Heading) {
    static const std::array<std::array<int64_t, SectorHeadings>, SectorModes> numbers = [] {
        std::array<std::array<int64_t, SectorHeadings>, SectorModes> n{};
        for (std::size_t m = 0; m < SectorModes; ++m)
            for (std::size_t h = 0; h < SectorHeadings; ++h)
                n[m][h] = sectorTexts()[m][h].toLongLong();
        return n;
    }();
    return numbers[sectorMode(Mode)][sectorHeading(Heading)];
}

// The interval number is the array index itself, so element 0 is never returned: 0 and 8 both lead
// to element 1. Ctx.Recorder must be set, as it is used without a test.
const TIntervalChannel& CurrentIntervalChannel(const TConversionState& State, const TRecordContext& Ctx) {
    uint8_t i = State.Time.CurrentInterval;
    if (i < 1 || i > 7)
        i = 1;
    return Ctx.Recorder->IntervalChannels[i];
}
