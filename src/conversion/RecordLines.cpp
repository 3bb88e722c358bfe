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
#include <vector>

bool OpenRecordLine(TConversionState& State, TPassRecord& Rec, const TRecordContext& Ctx) {
    if (Ctx.Window && !InConvertWindow(*Ctx.Window, Rec.MeasurementNumber, State.Time))
        return false;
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

// A measurement writes several lines (data, raw, companions) that start alike: the number,
// separator and date-time are encoded once and copied for the others. The bytes follow from
// the three alone, so a prefix kept from another pass is as good.
namespace {
struct TLinePrefix {
    static constexpr qsizetype MaxDateTime = 64;
    int64_t Number = -1;
    char16_t Separator = 0;
    qsizetype DateTimeSize = -1;
    std::array<char16_t, MaxDateTime> DateTime{};
    std::string Bytes;
};
} // namespace

void StartRecordLine(const TConversionState& State, TPassRecord& Rec) {
    thread_local TLinePrefix prefix;
    const QChar separator = fieldSeparator(State);
    const QString& dateTime = State.Time.DateTimeText;
    const qsizetype n = dateTime.size();
    if (Rec.MeasurementNumber == prefix.Number && separator.unicode() == prefix.Separator &&
        n == prefix.DateTimeSize &&
        std::equal(dateTime.utf16(), dateTime.utf16() + n, prefix.DateTime.begin())) {
        Rec.Line.assign(prefix.Bytes);
        return;
    }
    StartDataLine(Rec.Line, Rec.MeasurementNumber, separator, dateTime);
    if (n > TLinePrefix::MaxDateTime)
        return;
    prefix.Number = Rec.MeasurementNumber;
    prefix.Separator = separator.unicode();
    prefix.DateTimeSize = n;
    std::copy_n(dateTime.utf16(), n, prefix.DateTime.begin());
    prefix.Bytes.assign(Rec.Line);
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

namespace {
char separatorByte(QChar C) {
    const char16_t u = C.unicode();
    return static_cast<char>(u < 0x80 ? u : Cp1252::fromUnicodeChar(u));
}
} // namespace

TMeasurementLine::TMeasurementLine(const TConversionState& State, TPassRecord& Rec)
    : TMeasurementLine(Rec, State.Time.DateTimeText, fieldSeparator(State), RecordDecimalSeparator(State)) {}

TMeasurementLine::TMeasurementLine(TPassRecord& Rec, QStringView DateTime, QChar FieldSeparator,
                                   QChar DecimalSeparator)
    : line_(Rec.Line), decimal_(DecimalSeparator) {
    separator_ = separatorByte(FieldSeparator);
    // What StartDataLine writes: the number, the separator and the date-time (a byte a character).
    char* const begin = room(24 + 1 + static_cast<std::size_t>(DateTime.size()));
    char* p = std::to_chars(begin, begin + 24, Rec.MeasurementNumber).ptr;
    *p++ = separator_;
    p += Cp1252::encodeTo(DateTime, p);
    used_ = start_ = static_cast<std::size_t>(p - line_.data());
}

void TMeasurementLine::grow(std::size_t N) {
    line_.resize(std::max<std::size_t>(used_ + N, 2 * line_.size() + 256));
}

void TMeasurementLine::Raw(int64_t V) {
    char* p = room(1 + 21);
    *p++ = separator_;
    uint64_t u = static_cast<uint64_t>(V);
    if (V < 0) {
        *p++ = '-';
        u = 0 - u;
    }
    if (u >= 100'000'000) {
        used_ = static_cast<std::size_t>(std::to_chars(p, p + 20, u).ptr - line_.data());
        return;
    }
    // Most columns are counts of a few digits: written from the back, two at a time.
    auto v = static_cast<uint32_t>(u);
    const int n = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : v < 1000000 ? 6 : v < 10000000 ? 7 : 8;
    WriteDigitsBefore(p + n, v);
    used_ = static_cast<std::size_t>(p + n - line_.data());
}

void TMeasurementLine::Text(QStringView T) {
    char* p = room(1 + static_cast<std::size_t>(T.size()));
    *p++ = separator_;
    used_ += 1 + static_cast<std::size_t>(Cp1252::encodeTo(T, p));
}

void TMeasurementLine::Chars(const char* P, std::size_t N) {
    char* p = room(1 + N);
    *p++ = separator_;
    std::memcpy(p, P, N);
    used_ += 1 + N;
}

void TMeasurementLine::Missing(int Count) {
    static const std::string missing = Cp1252::fromUnicode(MissingValueText).toStdString();
    for (int i = 0; i < Count; ++i)
        Chars(missing.data(), missing.size());
}

void TMeasurementLine::Value(int Decimals, Extended V) {
    char* p = room(1 + MaxValueChars);
    *p++ = separator_;
    used_ += 1 + static_cast<std::size_t>(FormatValueChars(Decimals, V, decimal_, p));
}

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
constexpr int64_t FirstSharedInteger = -360;
constexpr int64_t LastSharedInteger = 1000;
} // namespace

namespace {
const std::vector<QString>& sharedIntegerTexts() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        for (int64_t i = FirstSharedInteger; i <= LastSharedInteger; ++i)
            t.push_back(QString::number(i));
        return t;
    }();
    return texts;
}
} // namespace

QString IntegerText(int64_t V) {
    if (V < FirstSharedInteger || V > LastSharedInteger)
        return QString::number(V);
    return sharedIntegerTexts()[static_cast<std::size_t>(V - FirstSharedInteger)];
}

void SetIntegerText(QString& To, int64_t V) {
    if (V < FirstSharedInteger || V > LastSharedInteger)
        To = QString::number(V);
    else
        CopyText(To, sharedIntegerTexts()[static_cast<std::size_t>(V - FirstSharedInteger)]);
}

void CopyText(QString& To, QStringView From) {
    const qsizetype n = From.size();
    if (To.size() != n || !To.isDetached())
        To.resize(n); // a shared or missing buffer is made the text's own here, once
    std::copy_n(From.data(), n, To.data());
}

namespace {
constexpr std::size_t SectorModes = 3;
constexpr std::size_t SectorHeadings = 362; // 0..360, and 361 for any other heading ("0")

std::size_t sectorMode(uint8_t Mode) {
    return Mode < 2 ? Mode : 2;
}
std::size_t sectorHeading(int64_t Heading) {
    return Heading >= 0 && Heading <= 360 ? static_cast<std::size_t>(Heading) : SectorHeadings - 1;
}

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
