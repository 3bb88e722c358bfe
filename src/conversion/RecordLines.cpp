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

const QString& SectorTextOf(uint8_t Mode, int64_t Heading) {
    static const std::array<std::array<QString, 362>, 3> texts = [] {
        std::array<std::array<QString, 362>, 3> t;
        for (uint8_t m = 0; m < 3; ++m)
            for (int64_t h = 0; h <= 361; ++h)
                HeadingSectorText(m, t[m][static_cast<std::size_t>(h)], h); // 361: outside, "0"
        return t;
    }();
    const std::size_t m = Mode < 2 ? Mode : 2;
    const std::size_t h = Heading >= 0 && Heading <= 360 ? static_cast<std::size_t>(Heading) : 361;
    return texts[m][h];
}

namespace {
constexpr std::size_t BuilderColumns = 16;
constexpr std::size_t BuilderColumnBytes = 1 + MaxValueChars; // a separator and a value or raw number

char separatorByteOf(QChar C) {
    const char16_t u = C.unicode();
    return static_cast<char>(u < 0x80 ? u : Cp1252::fromUnicodeChar(u));
}
} // namespace

TRecordLineBuilder::TRecordLineBuilder(const TConversionState& State, TPassRecord& Rec)
    : TRecordLineBuilder(Rec, State.Time.DateTimeText, fieldSeparator(State), RecordDecimalSeparator(State)) {}

TRecordLineBuilder::TRecordLineBuilder(TPassRecord& Rec, QStringView DateTime, QChar FieldSeparator,
                                       QChar DecimalSeparator)
    : separator_(separatorByteOf(FieldSeparator)), decimalSeparator_(DecimalSeparator) {
    const std::size_t size = 24 + static_cast<std::size_t>(DateTime.size()) + BuilderColumns * BuilderColumnBytes;
    if (Rec.Line.size() < size)
        Rec.Line.resize(size);
    base_ = Rec.Line.data();
    char* p = std::to_chars(base_, base_ + 24, Rec.MeasurementNumber).ptr;
    *p++ = separator_;
    p += Cp1252::encodeTo(DateTime, p);
    head_ = p_ = p;
}

void TRecordLineBuilder::Raw(int64_t V) {
    *p_++ = separator_;
    uint64_t u = static_cast<uint64_t>(V);
    if (V < 0) {
        *p_++ = '-';
        u = 0 - u;
    }
    if (u >= 100'000'000) {
        p_ = std::to_chars(p_, p_ + 24, u).ptr;
        return;
    }
    // Most columns are counts of a few digits: written from the back, two at a time.
    auto v = static_cast<uint32_t>(u);
    const int n = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : v < 1000000 ? 6 : v < 10000000 ? 7 : 8;
    char* q = p_ + n;
    while (v >= 100) {
        q -= 2;
        std::memcpy(q, DecimalDigitPairs.data() + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10)
        std::memcpy(q - 2, DecimalDigitPairs.data() + 2 * v, 2);
    else
        q[-1] = static_cast<char>('0' + v);
    p_ += n;
}

void TRecordLineBuilder::Value(int Decimals, Extended V) {
    *p_++ = separator_;
    p_ += FormatValueChars(Decimals, V, decimalSeparator_, p_);
}

void TRecordLineBuilder::Text(QStringView T) {
    *p_++ = separator_;
    p_ += Cp1252::encodeTo(T.left(MaxValueChars), p_);
}

void TRecordLineBuilder::Missing(int Count) {
    for (int i = 0; i < Count; ++i)
        Text(MissingValueText);
}

void TRecordLineBuilder::Write(TextWriter* File) {
    if (File)
        File->writeEncodedLine(std::string_view(base_, static_cast<std::size_t>(p_ - base_)));
    p_ = head_;
}
