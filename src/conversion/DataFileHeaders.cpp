/*
 * Writes the header lines that stand in front of the rows of converted, raw and companion data
 * files, and builds the rows' text. A header writer first checks the open file and the current
 * logger, writes the common opening through THeaderLines, then the channel, colour, option and
 * trend lines, and reports the file's error state. The two converted headers also fill
 * TDataFileCaptions. CurrentLogger, CurrentRecorder(), PassSettings() and the unit settings are
 * read as they stand at that moment, so they must be set before the call. A row begins with
 * StartDataLine and grows by the Append functions.
 */
#include "conversion/DataFileHeaders.h"

#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "core/CurrentLogger.h"
#include "core/DataFileTags.h"
#include "core/LoggerType.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

bool isOneOf(int model, std::initializer_list<int> models) {
    for (int m : models)
        if (m == model)
            return true;
    return false;
}

// The current time as every header writes it.
QString nowText() {
    // Takes the system's format settings, not the TDataFileFormatSettings a writer is given, so
    // the text of this line does not follow the date and time layout announced for the rows.
    return FormatDateTime(u"ddddd tt", Now(), FormatSettings::System());
}

// What the writers ask of the current recorder, read once per header.
struct TRecorderFacts {
    // Index into LoggerTypeTable and LoggerHasPressure, and the number the model cases in the
    // writers compare with.
    int Model = 0;
    uint8_t Firmware = 0;
    int ModelChannels = 0; // the model's channel count from the recorder-type table
    bool TVariant = false; // the model's temperature-only (or other) variant is connected
    uint8_t Variant = 0;   // EffectiveVariantIndex
    bool Pressure = false; // LoggerHasPressure
    bool ThreeAxis = false;

    // The variants with a single channel. As EffectiveVariantIndex turns 0 into 1 for a connected
    // variant, this means variant 1 or 2.
    bool tVariantBelow3() const { return TVariant && Variant < 3; }
    // Variant 2 puts pressure in channel 1, where the other variants have temperature. The
    // temperature offset is therefore left out for it and the temperature reference line is added.
    bool pressureOnly() const { return TVariant && Variant == 2; }
};

// Dereferences CurrentLogger without a test, so call it only after canWrite has returned true. The
// result is a snapshot: one header is written from one set of facts, and a later change of the
// logger does not reach it.
TRecorderFacts recorderFacts() {
    TRecorderFacts f;
    const TLoggerType model = CurrentLogger->GetLoggerType();
    f.Model = model;
    f.Firmware = CurrentLogger->Firmware;
    f.ModelChannels = LoggerTypeTable[model].Channels;
    f.TVariant = CurrentLogger->IsTVariant();
    f.Variant = EffectiveVariantIndex();
    f.Pressure = LoggerHasPressure[model];
    f.ThreeAxis = CurrentLogger->Has3DTilt();
    return f;
}

// QString::number ignores the locale, so the header gets plain digits without group separators.
QString number(int64_t value) {
    return QString::number(value);
}

// One header being written: the lines go straight to the file, which buffers them.
class THeaderLines {
public:
    // Keeps a reference, so the TextWriter must outlive this object; the writers create it on the
    // stack for one header.
    explicit THeaderLines(TextWriter& file) : file_(file) {}

    void line(const QString& text) { file_.writeLine(text); }

    // Writes tag, caption, short caption, decimals and inversion, separated by tabs. k counts from
    // 1. Inversion is 2 for the depth captions and 1 for the others, so "Depth(m)" with one
    // decimal ends in "1", tab, "2".
    void channel(int k, QStringView caption, QStringView shortCaption, int decimals, int inversion) {
        QString s = DataFileTags::ChannelLinePrefix(k) + u'\t';
        s += caption;
        s += u'\t';
        s += shortCaption;
        s += u'\t';
        s += number(decimals);
        s += u'\t';
        s += number(inversion);
        file_.writeLine(s);
    }

    // The colour numbers must arrive already separated by tabs; they are written behind the tag
    // unchanged.
    void lineColours(QStringView colours) {
        QString s = DataFileTags::LineColour.opening();
        s += colours;
        file_.writeLine(s);
    }

    void trendType(int type) { file_.writeLine(DataFileTags::TrendType.opening() + number(type)); }

    // "#0"/"#B" and the lines "#1".."#8". Columns is the count with date and time in one field.
    void opening(bool converted, int columns, int channels, const TDataFileFormatSettings& fmt) {
        // Decided by DateTimeInTwoColumns, the same rule that tells whether a row's date and time
        // are joined, so the file type and the column count below agree with the rows.
        const bool twoColumns = DateTimeInTwoColumns(fmt);
        line((converted ? DataFileTags::DateTime.opening() : DataFileTags::RawDateTime.opening()) +
             nowText());
        // Reads CurrentLogger, which is why even headers that need no other recorder facts go
        // through canWrite first.
        line(DataFileTags::Recorder.opening() + CurrentRecorder().MidSequenceText + CurrentLogger->RecorderName);
        line(twoColumns ? DataFileTags::FileType.line(u"0") : DataFileTags::FileType.line(u"1"));
        // The callers count date and time as one field. A file with number, time and one value
        // passes 3 and gets 3 when the two are joined, 4 when they stand in separate columns.
        line(DataFileTags::Columns.opening() + number(columns + (twoColumns ? 1 : 0)));
        line(DataFileTags::Channels.opening() + number(channels));
        line(DataFileTags::FieldSeparation.opening() + number(fmt.FS));
        line(DataFileTags::DecimalPoint.opening() + number(fmt.DP));
        line(DataFileTags::DateDef.opening() + number(fmt.DF) + u'\t' + number(fmt.DS));
        line(DataFileTags::TimeDef.opening() + number(fmt.TS));
    }

    // The single lines are not checked as they are written; a writer asks once, after its last
    // line, and returns this as its result.
    bool ok() const { return file_.errorText().isEmpty(); }

private:
    TextWriter& file_;
};

// Both conditions are needed: the opening lines and recorderFacts use CurrentLogger directly.
bool canWrite(const TextWriter& file) {
    return file.isOpen() && CurrentLogger != nullptr;
}

// --- Shared channel texts --------------------------------------------------------------------

struct TChannelText {
    QString Caption;
    QString Short;
    int Inversion = 1;
};

// Pressure or depth by pressure unit; nothing for a unit beyond the four known.
bool pressureText(uint8_t unit, TChannelText& t) {
    // Units 1 and 2 are depths and get inversion 2, units 0 and 3 are pressures and get 1.
    switch (unit) {
    case 0:
        t = {QStringLiteral("Pressure(Bar)"), QStringLiteral("Press(Bar)"), 1};
        return true;
    case 1:
        t = {QStringLiteral("Depth(m)"), QStringLiteral("Depth(m)"), 2};
        return true;
    case 2:
        t = {QStringLiteral("Depth(fthm)"), QStringLiteral("Depth(fthm)"), 2};
        return true;
    case 3:
        t = {QStringLiteral("Pressure(psi)"), QStringLiteral("Press(psi)"), 1};
        return true;
    // t stays as it was. WriteDatHeader then writes no channel line and leaves the kept caption
    // alone, but still stores the caption of the raw values.
    default:
        return false;
    }
}

// The pasteurisation header labels bar in lower case; depth units as the other headers do.
TChannelText puPressureText(uint8_t unit) {
    switch (unit) {
    case 0:
        return {QStringLiteral("Pressure(bar)"), QStringLiteral("Press(bar)"), 1};
    case 1:
        return {QStringLiteral("Depth(m)"), QStringLiteral("Depth(m)"), 2};
    case 2:
        return {QStringLiteral("Depth(fthm)"), QStringLiteral("Depth(fthm)"), 2};
    // Unlike pressureText this gives a text for every unit: 3 and anything above it read as psi,
    // so the pasteurisation header has its pressure line whatever the setting holds.
    default:
        return {QStringLiteral("Pressure(psi)"), QStringLiteral("Press(psi)"), 1};
    }
}

TChannelText temperatureText() {
    // Only 0 means Celsius; any other unit value is labelled Fahrenheit.
    if (TempUnitSetting.Unit == 0)
        return {QStringLiteral("Temperature(°C)"), QStringLiteral("Temp(°C)"), 1};
    return {QStringLiteral("Temperature(°F)"), QStringLiteral("Temp(°F)"), 1};
}

// Compass unit name; a unit beyond the three reads as sixteen sectors, as the heading does.
QString compassUnitName() {
    switch (AngleUnitSetting.Unit) {
    case 0:
        return QStringLiteral("Comp.4p");
    case 1:
        return QStringLiteral("Comp.8p");
    default:
        return QStringLiteral("Comp16p");
    }
}

// k is the channel number of the header line, from 1, while the arrays count from 0: channel 3
// goes to entry 2. A k of 0 would wrap to a huge index, so it must be at least 1 and within the
// arrays.
void keep(TDataFileCaptions& c, int k, const QString& caption, const QString& binCaption) {
    c.ChannelCaptions[std::size_t(k - 1)] = caption;
    c.BinChannelCaptions[std::size_t(k - 1)] = binCaption;
}
// Leaves ChannelCaptions untouched, for cases where the caption of the converted values is stored
// separately or not at all.
void keepBin(TDataFileCaptions& c, int k, const QString& binCaption) {
    c.BinChannelCaptions[std::size_t(k - 1)] = binCaption;
}

// A channel line whose caption is also the one kept for the data file, inversion 1.
void keptChannel(THeaderLines& h, TDataFileCaptions& c, int k, const QString& caption,
                 QStringView shortCaption, int decimals, const QString& binCaption) {
    // Writes and stores in one step, so the header line and the kept caption cannot drift apart.
    // Channels whose two captions differ call channel and keep themselves.
    h.channel(k, caption, shortCaption, decimals, 1);
    keep(c, k, caption, binCaption);
}

// Salinity or conductivity by the unit setting; the short caption depends on the channel.
void salinityChannel(THeaderLines& h, TDataFileCaptions& c, int k, QStringView salinityShort,
                     QStringView conductivityShort) {
    // Unit 0 shows salinity, any other conductivity. The decimals come from the same setting, and
    // the caption of the raw values is conductivity in both cases.
    if (SalUnitSetting.Unit == 0)
        keptChannel(h, c, k, QStringLiteral("Salinity(psu)"), salinityShort, SalUnitSetting.Decimals,
                    QStringLiteral("Conductivity-bin"));
    else
        keptChannel(h, c, k, QStringLiteral("Conductivity(mS/cm)"), conductivityShort,
                    SalUnitSetting.Decimals, QStringLiteral("Conductivity-bin"));
}

// The compass heading in its sector unit; the data file keeps the unit name without "(°)".
void compassChannel(THeaderLines& h, TDataFileCaptions& c, int k, int decimals, const QString& binCaption) {
    // The degree suffix is added only for the header line; n itself is what keep stores, for
    // example "Comp.8p" for unit 1.
    const QString n = compassUnitName();
    h.channel(k, n + QStringLiteral("(°)"), n + QStringLiteral("(°)"), decimals, 1);
    keep(c, k, n, binCaption);
}

QString temperatureReferenceLine() {
    // The flag is 1 when TempCorPonly is set and 0 otherwise; the fixed pressure temperature
    // follows in both cases.
    return (PassSettings().TempCorPonly ? DataFileTags::TemperatureReference.line(u"1\t")
                                        : DataFileTags::TemperatureReference.line(u"0\t")) +
           HeaderFixed53(PassSettings().FixedPressureTemperature);
}

QString pressureOffsetLine() {
    // The sign is reversed: a stored offset of 0.25 appears as -0.25. The temperature and
    // conductivity offset lines do the same, so a reader of these lines must turn the sign back to
    // get the setting.
    return DataFileTags::PressureOffset.line(u"1\t") + HeaderFixed53(-PassSettings().PressOffset.Value);
}

QString temperatureOffsetLine() {
    return DataFileTags::TemperatureOffset.line(u"1\t") + HeaderFixed53(-PassSettings().TempOffset.Value);
}

QString reconversionLine(bool reconversion) {
    // The line is written for a first conversion too, with 0, so its absence does not stand for
    // "no reconversion".
    return reconversion ? DataFileTags::Reconversion.line(u"1") : DataFileTags::Reconversion.line(u"0");
}

// Columns of a converted row with date and time as one field: measurement number, time, then the
// values. Models 19 and 20 have channels up to 9, hence 11; model 18 goes up to 7, hence 9; model
// 17 up to 5, hence 7. Keep these numbers in step with the channel lines in WriteDatHeader.
int datColumns(const TRecorderFacts& r) {
    switch (r.Model) {
    case 0:
    case 35:
        return 3;
    case 6:
    case 25:
        return r.TVariant ? 4 : 5;
    case 8:
    case 11:
    case 12:
    case 14:
        return 6;
    case 10:
        return 5;
    // Listed apart from the default because its count does not change with the variant, while the
    // default drops to 3 columns when one is connected.
    case 13:
        return r.ModelChannels + 2;
    case 17:
        return 7;
    case 18:
        return 9;
    case 19:
    case 20:
        return 11;
    case 23:
    case 26:
    case 29:
        return 5;
    default:
        return r.TVariant ? 3 : r.ModelChannels + 2;
    }
}

int datChannels(const TRecorderFacts& r) {
    // The variant is looked at before the model, so a connected variant overrides the counts
    // below: one channel for variants 1 and 2, two from 3 upwards.
    if (r.TVariant)
        return r.Variant < 3 ? 1 : 2;
    // A fixed count in place of the one in the recorder-type table. It fits the 5 columns of
    // datColumns: number, time, temperature, heart rate and QI.
    if (isOneOf(r.Model, {23, 26, 29}))
        return 3;
    return r.ModelChannels;
}

QString datLineColours(const TRecorderFacts& r) {
    // Must come before the pressure-only test: model 25 with variant 2 gets 1, 3, 3, 4 here and
    // not 2, 2, 3, 4. The second number is 3 because salinity or conductivity stands in channel 2
    // for these variants, and in channel 3 for the full model.
    if (isOneOf(r.Model, {6, 25}) && r.TVariant)
        return QStringLiteral("1\t3\t3\t4");
    // Pressure has moved from channel 2 to channel 1, and the first number becomes 2, the one that
    // stands second for the full model.
    if (r.pressureOnly())
        return QStringLiteral("2\t2\t3\t4");
    if (isOneOf(r.Model, {1, 30, 31}))
        return QStringLiteral("1\t2\t6\t6");
    if (r.Model == 35)
        return QStringLiteral("2\t2\t2\t2");
    return QStringLiteral("1\t2\t3\t4");
}

// 3 (model 17), 5 (18), 6 (19, 20) for the 3-axis models; Other for the rest.
int trendTypeOf(const TRecorderFacts& r, int other) {
    // The model number alone is not enough: without the 3-axis tilt even model 17 takes the
    // caller's value. A 3-axis recorder that is neither 17 nor 18 gets 6.
    if (r.ThreeAxis) {
        if (r.Model == 17)
            return 3;
        if (r.Model == 18)
            return 5;
        return 6;
    }
    return other;
}

// The interval is a parameter because WriteEcgHeader uses a different one for firmware 1; the
// burst length is the same for every caller.
void heartBurstLines(THeaderLines& h, int msInterval) {
    h.line(DataFileTags::HeartBurst.opening() + number(HeartBurstLength));
    h.line(DataFileTags::MsInterval.opening() + number(msInterval));
}

// Channel of a companion file: caption and short caption, decimals.
struct TCompanionChannel {
    // Points to string literals, which live as long as the program, so the lists can be passed
    // without copying the texts. QStringView finds the length from the terminating zero.
    const char16_t* Caption;
    const char16_t* Short;
    int Decimals;
};

// Shared body of the companion headers. Columns and announcedChannels are written as given and not
// derived from the list, so adding a channel to a list means adjusting these numbers by hand.
bool writeCompanion(TextWriter& file, int columns, int announcedChannels,
                    std::initializer_list<TCompanionChannel> channels, QStringView colours, int trendType,
                    const TDataFileFormatSettings& fmt) {
    if (!canWrite(file))
        return false;
    THeaderLines h(file);
    h.opening(false, columns, announcedChannels, fmt);
    int k = 0;
    bool coloursWritten = false;
    for (const TCompanionChannel& c : channels) {
        ++k;
        h.channel(k, QStringView(c.Caption), QStringView(c.Short), c.Decimals, 1);
        // The colour line belongs right behind channel 4. With the eight channels of
        // WriteDab8Header it stands between 4 and 5.
        if (k == 4) {
            h.lineColours(colours);
            coloursWritten = true;
        }
    }
    // For a list of fewer than four channels the colours follow the last one, as in the
    // three-channel header of WriteTrend2Header.
    if (!coloursWritten)
        h.lineColours(colours);
    h.trendType(trendType);
    return h.ok();
}

// Model numbers as a set, one bit a model.
constexpr uint64_t modelSet(std::initializer_list<int> models) {
    // Model n sets bit n: {6, 25} gives 0x2000040. Numbers must lie between 0 and 63, as a shift
    // by 64 or more is undefined; in the constexpr table below such a number would stop the build.
    uint64_t set = 0;
    for (int m : models)
        set |= uint64_t{1} << m;
    return set;
}

constexpr uint64_t kAllModels = ~uint64_t{0};

// A binary-file channel after the first: shown for the models in Models, when the variant agrees.
struct TDabChannel {
    // PressureNotTVariant needs a pressure sensor as well as the full model. That lets one table
    // line with kAllModels serve every recorder with pressure.
    enum TWhen { Always, TVariant, NotTVariant, PressureNotTVariant };
    // Channel number written in the header line, from 1. WriteDabHeader also uses it to place the
    // colour line.
    int K;
    uint64_t Models;
    TWhen When;
    const char16_t* Caption;
    const char16_t* Short;

    bool appliesTo(const TRecorderFacts& r) const {
        // The range test must come first, because shifting by a negative number or by more than 63
        // is undefined. The shift binds tighter than the "&", so the expression brings the model's
        // bit down to bit 0 and tests it.
        if (r.Model < 0 || r.Model > 63 || !(Models >> r.Model & 1))
            return false;
        switch (When) {
        case TVariant:
            return r.TVariant;
        case NotTVariant:
            return !r.TVariant;
        case PressureNotTVariant:
            return r.Pressure && !r.TVariant;
        default:
            return true;
        }
    }
};

// In the order of the header; each line independent of the others.
constexpr TDabChannel kDabChannels[] = {
    {2, kAllModels, TDabChannel::PressureNotTVariant, u"Pressure", u"Press"},
    {2, modelSet({6, 25}), TDabChannel::TVariant, u"Conductivity", u"Conduct"},
    {2, modelSet({8}), TDabChannel::Always, u"X-tilt", u"X-tilt"},
    {2, modelSet({22}), TDabChannel::Always, u"Light", u"Light"},
    {2, modelSet({23, 26, 29}), TDabChannel::Always, u"HeartRate", u"HR"},
    {3, modelSet({6, 25}), TDabChannel::NotTVariant, u"Conductivity", u"Conduct"},
    {3, modelSet({10}), TDabChannel::Always, u"Conductivity", u"Conduct"},
    {3, modelSet({8}), TDabChannel::Always, u"Y-tilt", u"Y-tilt"},
    {3, modelSet({11, 14}), TDabChannel::Always, u"Pitch-bin", u"Pitch"},
    {3, modelSet({12}), TDabChannel::Always, u"Comp.X-bin", u"Comp.X"},
    {3, modelSet({13}), TDabChannel::Always, u"Sonic-bin", u"Sonic"},
    {3, modelSet({21}), TDabChannel::Always, u"Yelka-bin", u"Yelka"},
    {3, modelSet({17, 18, 19, 20}), TDabChannel::Always, u"X-tilt-bin", u"X-tilt-bin"},
    {3, modelSet({1, 30, 31}), TDabChannel::Always, u"Ti-bin", u"Ti"},
    {4, modelSet({8}), TDabChannel::Always, u"Z-tilt-bin", u"Z-tilt"},
    {4, modelSet({11, 14}), TDabChannel::Always, u"Roll-bin", u"Roll"},
    {4, modelSet({12}), TDabChannel::Always, u"Comp.Y-bin", u"Comp.Y"},
    {4, modelSet({17, 18, 19, 20}), TDabChannel::Always, u"Y-tilt-bin", u"Y-tilt-bin"},
    {4, modelSet({25}), TDabChannel::Always, u"Ti-bin", u"Ti-bin"},
    {5, modelSet({17, 18, 19, 20}), TDabChannel::Always, u"Z-tilt-bin", u"Z-tilt-bin"},
    {5, modelSet({25}), TDabChannel::Always, u"Cr-bin", u"Cr-bin"},
    {6, modelSet({18, 19, 20}), TDabChannel::Always, u"Comp.U-bin", u"Comp.U"},
    {7, modelSet({18, 19, 20}), TDabChannel::Always, u"Comp.V-bin", u"Comp.V"},
    {8, modelSet({19, 20}), TDabChannel::Always, u"Comp.W-bin", u"Comp.W"},
};

} // namespace

// Turns the stored index into the one the headers use. A connected variant whose index is 0 counts
// as variant 1, so TVariant together with 0 does not occur in TRecorderFacts. Without a current
// logger the answer is 0.
uint8_t EffectiveVariantIndex() {
    if (!CurrentLogger)
        return 0;
    if (CurrentLogger->IsTVariant() && CurrentRecorder().VariantIndex == 0)
        return 1;
    return CurrentRecorder().VariantIndex;
}

// --- Number forms -----------------------------------------------------------------------------

QString HeaderFixed53(Extended Value) {
    // The decimal point is fixed here and follows neither the system nor the file's own decimal
    // setting, which applies to the rows and not to the numbers in the header.
    return FloatToStrFixed(5, 3, Value, u'.');
}

QString HeaderInteger5(int64_t Value) {
    return IntToStrW5(Value);
}

// Two significant digits and an exponent of at least four digits, rounded by hand from the printed
// text: 365 gives "3.7E+0002", 0 gives "0.0E+0000".
QString HeaderScientific5(Extended Value) {
    // Caught first because the digit extraction below relies on a printed number. NaN is tested
    // before the sign, since comparing it with 0 is false either way and it would come out as INF.
    if (!std::isfinite(Value))
        return std::isnan(Value) ? QStringLiteral("NAN")
                                 : (Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    // A negative zero has its sign bit set but is written without a minus.
    const bool negative = std::signbit(Value) && Value != 0;
    const Extended magnitude = std::fabs(Value);
    int exponent = 0;
    int digits = 0; // the two mantissa digits as a number 10..99
    if (magnitude != 0) {
        // 21 significant digits: exact for every value a header writes (whole days), and
        // enough that the half-way test below is not disturbed for any other.
        char buf[64];
        // Gives one digit, a separator, twenty digits and the exponent, such as
        // 3.65000000000000000000e+02. The code below skips position 1, so it does not matter
        // whether the C locale prints a point or a comma there.
        std::snprintf(buf, sizeof buf, "%.20Le", magnitude);
        const std::string text(buf);
        const auto e = text.find('e');
        // from_chars accepts a leading minus but not a plus, so a plus has to be stepped over;
        // otherwise the exponent would stay 0.
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                        exponent);
        // The first two digits become one number. For 365 that is 36, and the third digit, 5, then
        // raises it to 37. As this works on the magnitude, halves round away from zero for either
        // sign.
        digits = (text[0] - '0') * 10 + (text[2] - '0');
        if (text[3] >= '5')
            ++digits;
        // The carry out of two digits: 99.6 prints as 9.96e+01, rounds from 99 to 100, and becomes
        // 10 with exponent 2, so "1.0E+0002" is written.
        if (digits == 100) {
            digits = 10;
            ++exponent;
        }
    }
    char out[32];
    std::snprintf(out, sizeof out, "%s%d.%dE%c%04d", negative ? "-" : "", digits / 10, digits % 10,
                  exponent < 0 ? '-' : '+', std::abs(exponent));
    return QString::fromLatin1(out);
}

// --- Header writers ---------------------------------------------------------------------------

bool WriteDatHeader(TextWriter& File, TDataFileCaptions& Captions, bool Reconversion, bool TempOffsetOn,
                    bool PressOffsetOn, bool SalOffsetOn, const TDataFileFormatSettings& Formats) {
    // Nothing is written and Captions stays unchanged when this fails.
    if (!canWrite(File))
        return false;
    const TRecorderFacts r = recorderFacts();
    const int m = r.Model;
    THeaderLines h(File);

    const int channels = datChannels(r);
    h.opening(true, datColumns(r), channels, Formats);
    // The count that also stands in the opening lines, so whoever reads Captions sees the channels
    // the header announced.
    Captions.DatChannelCount = channels;

    // Channel 1.
    if (r.pressureOnly()) {
        // Channel 1 holds pressure here, so its caption goes to entry 0. Caption and raw caption
        // are stored apart because an unknown pressure unit gives no caption to keep.
        TChannelText t;
        if (pressureText(PressUnitSetting.Unit, t)) {
            h.channel(1, t.Caption, t.Short, PressUnitSetting.Decimals, t.Inversion);
            Captions.ChannelCaptions[0] = t.Caption;
        }
        keepBin(Captions, 1, QStringLiteral("Press-bin"));
    } else if (m == 35) {
        h.channel(1, u"Load(kg)", u"Load(kg)", 0, 1);
        keepBin(Captions, 1, QStringLiteral("Temp-bin"));
    } else {
        const TChannelText t = temperatureText();
        keptChannel(h, Captions, 1, t.Caption, t.Short, TempUnitSetting.Decimals, QStringLiteral("Temp-bin"));
    }

    // Channel 2.
    if (r.Pressure && !r.TVariant) {
        // Pressure has the first claim on channel 2. The branches after it are reached only by
        // models without a pressure sensor or with a variant connected, so at most one channel 2
        // line is written.
        TChannelText t;
        if (pressureText(PressUnitSetting.Unit, t)) {
            h.channel(2, t.Caption, t.Short, PressUnitSetting.Decimals, t.Inversion);
            Captions.ChannelCaptions[1] = t.Caption;
        }
        keepBin(Captions, 2, QStringLiteral("Press-bin"));
    } else if (isOneOf(m, {6, 25}) && r.TVariant) {
        salinityChannel(h, Captions, 2, u"Salt(psu)", u"Con.(mS/cm)");
    } else if (m == 8) {
        keptChannel(h, Captions, 2, QStringLiteral("X-tilt(°)"), u"X-tilt", AngleDecimals,
                    QStringLiteral("X-tilt-bin"));
    } else if (m == 22) {
        if (LightUnitSetting.Unit == 0) {
            keptChannel(h, Captions, 2, QStringLiteral("Light(Lux)"), u"Light(lx)", LightUnitSetting.Decimals,
                        QStringLiteral("Light-bin"));
        } else {
            keptChannel(h, Captions, 2, QStringLiteral("Light(FootCandle)"), u"Light(lm/sqft)",
                        LightUnitSetting.Decimals, QStringLiteral("Light-bin"));
        }
    } else if (isOneOf(m, {23, 26, 29})) {
        h.channel(2, u"Heart rate(bpm)", u"HR(bpm)", 0, 1);
        keep(Captions, 2, QStringLiteral("HR(bmp)"), QStringLiteral("HR-bin"));
    }

    h.line(reconversionLine(Reconversion));
    // Announced only for a reconversion of a recorder with pressure; the setting alone does not
    // bring the line into a first conversion's header.
    if (Reconversion && PassSettings().PressTempCorrectionOff && r.Pressure)
        h.line(DataFileTags::NoTemperatureCorrection.line(u"1"));
    // Variants 1, 3 and 4 get no pressure offset line. The full model and variant 2, whose channel
    // 1 is pressure, do.
    if (PressOffsetOn && r.Pressure && !(r.TVariant && isOneOf(r.Variant, {1, 3, 4})))
        h.line(pressureOffsetLine());

    // Channel 3.
    const int cd = AngleUnitSetting.Decimals;
    if (m == 8) {
        keptChannel(h, Captions, 3, QStringLiteral("Y-tilt(°)"), u"Y-tilt(°)", cd,
                    QStringLiteral("Y-tilt bin"));
    } else if ((isOneOf(m, {6, 25}) && !r.TVariant) || m == 10) {
        // Counterpart of the channel 2 branch: models 6 and 25 have salinity or conductivity here
        // when complete and in channel 2 as a variant, so the two conditions must stay opposites
        // or the channel would appear twice or not at all.
        salinityChannel(h, Captions, 3, u"Salinity(psu)", u"Conduc(mS/cm)");
    } else if (isOneOf(m, {11, 14})) {
        keptChannel(h, Captions, 3, QStringLiteral("Pitch(°)"), u"Pitch(°)", cd, QStringLiteral("Pitch-bin"));
    } else if (m == 12) {
        keptChannel(h, Captions, 3, QStringLiteral("Comp.Head(°)"), u"Comp.H(°)", cd,
                    QStringLiteral("Comp.X-bin"));
    } else if (m == 13) {
        // The caption kept for the data file carries "()" behind the name while the header line
        // does not, so keptChannel, which uses one text for both, does not fit. The same holds for
        // model 21.
        h.channel(3, u"Sonic", u"Sonic", 0, 1);
        keep(Captions, 3, QStringLiteral("Sonic()"), QStringLiteral("Sonic-bin"));
    } else if (m == 21) {
        h.channel(3, u"Yelka", u"Yelka", 0, 1);
        keep(Captions, 3, QStringLiteral("Yelka()"), QStringLiteral("Yelka-bin"));
    } else if (m >= 17 && m <= 20) {
        keptChannel(h, Captions, 3, QStringLiteral("Tilt-X(°)"), u"Tilt-X(°)", cd,
                    QStringLiteral("TiltX-bin"));
    } else if (isOneOf(m, {1, 30, 31})) {
        // The unit follows the main temperature setting, while the decimals come from the separate
        // TiUnitSetting.
        if (TempUnitSetting.Unit == 0) {
            keptChannel(h, Captions, 3, QStringLiteral("Temp.In(°C)"), u"Ti(°C)", TiUnitSetting.Decimals,
                        QStringLiteral("Ti-bin"));
        } else {
            keptChannel(h, Captions, 3, QStringLiteral("Temp.In(°F)"), u"Ti(°F)", TiUnitSetting.Decimals,
                        QStringLiteral("Ti-bin"));
        }
    } else if (isOneOf(m, {23, 26, 29})) {
        keptChannel(h, Captions, 3, QStringLiteral("QI"), u"QI", 0, QStringLiteral("QI"));
    }

    // With pressure only, no temperature is recorded beside it, so the header names the fixed
    // temperature instead.
    if (r.pressureOnly())
        h.line(temperatureReferenceLine());
    if (r.Pressure && PassSettings().FixedTrefOn)
        h.line(DataFileTags::FixedTemperatureReference.line(u"1\t") +
               HeaderFixed53(PassSettings().FixedTref));
    // These variants have salinity or conductivity in channel 2 and no pressure channel, so the
    // reference pressure is given in the header.
    if (isOneOf(m, {6, 25}) && r.TVariant)
        h.line(DataFileTags::PressureReference.opening() + HeaderFixed53(PassSettings().CtReferencePressure));
    // Needs the caller's flag and a model with conductivity. The value has its sign reversed, like
    // the other two offsets.
    if (SalOffsetOn && isOneOf(m, {6, 10, 25}))
        h.line(DataFileTags::ConductivityOffset.line(u"1\t") +
               HeaderFixed53(-PassSettings().SalOffset.Value));

    // Channel 4.
    if (m == 8) {
        keptChannel(h, Captions, 4, QStringLiteral("Z-tilt(°)"), u"Z-tilt(°)", AngleDecimals,
                    QStringLiteral("Z-tilt-bin"));
    } else if (isOneOf(m, {11, 14})) {
        keptChannel(h, Captions, 4, QStringLiteral("Roll(°)"), u"Roll(°)", cd, QStringLiteral("Roll-bin"));
    } else if (m == 12) {
        compassChannel(h, Captions, 4, cd, QStringLiteral("Comp.Y-bin"));
    } else if (m >= 17 && m <= 20) {
        keptChannel(h, Captions, 4, QStringLiteral("Tilt-Y(°)"), u"Tilt-Y(°)", cd,
                    QStringLiteral("TiltY-bin"));
    }

    // Written for every model, even one with fewer than four channels. Channels 5 and up follow
    // behind it, the same place it has in the raw and companion headers.
    h.lineColours(datLineColours(r));

    if (TempOffsetOn && !r.pressureOnly())
        h.line(temperatureOffsetLine());
    if (m >= 17 && m <= 20) {
        keptChannel(h, Captions, 5, QStringLiteral("Tilt-Z(°)"), u"Tilt-Z(°)", cd,
                    QStringLiteral("TiltZ-bin"));
    }
    // The heading appears twice for these models: in degrees in channel 6 and as a compass sector
    // in channel 7, both without decimals.
    if (m >= 18 && m <= 20) {
        keptChannel(h, Captions, 6, QStringLiteral("Comp.Head(°)"), u"Comp.H(°)", 0,
                    QStringLiteral("Comp.U-bin"));
        compassChannel(h, Captions, 7, 0, QStringLiteral("Comp.V-bin"));
    }
    if (m == 19 || m == 20) {
        keptChannel(h, Captions, 8, QStringLiteral("Inclination(°)"), u"Inc.(°)", 0,
                    QStringLiteral("Comp.W-bin"));
    }
    if (PassSettings().ConductivityDrift.On && isOneOf(m, {6, 10, 25}))
        h.line(DataFileTags::ConductivityLinearCorrection.line(u"Nst\t") +
               HeaderScientific5(PassSettings().ConductivityDrift.SpanDays));
    if (PassSettings().PressureDrift.On && r.Pressure)
        h.line(DataFileTags::PressureLinearCorrection.opening() +
               HeaderInteger5(PassSettings().PressureDrift.Drift) + u'\t' +
               HeaderInteger5(PassSettings().PressureDrift.SpanDays));
    if (PassSettings().PressLinearEstimation.On && r.Pressure)
        h.line(DataFileTags::PressureLinearEstimation.line(u"1"));
    // An adjustment the pass does not apply (no minutes, or a step that rounds to nothing) is
    // not announced.
    if (TimeLinearStepSeconds() != 0)
        h.line(DataFileTags::TimeLinearCorrection.line(u"Nst\t") +
               HeaderInteger5(PassSettings().TimeLinearAdjust.SpanDays));
    // The value 1 is for recorders without 3-axis tilt; WriteDabHeader passes a different one for
    // model 25.
    h.trendType(trendTypeOf(r, 1));
    if (PassSettings().ConductivityLoadCorrection.On)
        h.line(DataFileTags::ConductivityLoad.line(u"1\t") +
               HeaderFixed53(PassSettings().ConductivityLoadCorrection.Measured) + u'\t' +
               HeaderFixed53(PassSettings().ConductivityLoadCorrection.Real));
    // Channel 9 stands behind the trend type and the load correction, not next to channel 8, so
    // the channel lines of this header are not one unbroken block.
    if (m == 19 || m == 20) {
        keptChannel(h, Captions, 9, QStringLiteral("Mag.vec(nT)"), u"F(nT)", 1, QStringLiteral("F(nT)"));
    }
    // At most one of the two lines is written; the limit correction wins when both settings are
    // on.
    if (PassSettings().TocrMode.LimitCorrection)
        h.line(DataFileTags::LimitTempCorrection.line(u"1"));
    else if (PassSettings().TocrMode.NoCorrection)
        h.line(DataFileTags::NoTempCorrection.line(u"1"));
    if (isOneOf(m, {23, 26, 29}))
        heartBurstLines(h, HeartMsInterval);
    return h.ok();
}

// Header for files with computed pasteurisation and CO2 values. The full model has temperature,
// pressure, PU and CO2; a variant has temperature and PU only, so PU moves from channel 3 to
// channel 2.
bool WritePuDatHeader(TextWriter& File, TDataFileCaptions& Captions, bool Reconversion, bool TempOffsetOn,
                      bool PressOffsetOn, const TDataFileFormatSettings& Formats) {
    if (!canWrite(File))
        return false;
    const TRecorderFacts r = recorderFacts();
    // The pressure-only variant records no temperature, so it has neither PU nor CO2.
    if (r.pressureOnly())
        return WriteDatHeader(File, Captions, Reconversion, TempOffsetOn, PressOffsetOn, false, Formats);

    const bool t = r.TVariant;
    THeaderLines h(File);
    // Number and time plus the channels: 2 + 4 = 6 for the full model, 2 + 2 = 4 for a variant.
    h.opening(true, t ? 4 : 6, t ? 2 : 4, Formats);

    const TChannelText temp = temperatureText();
    keptChannel(h, Captions, 1, temp.Caption, temp.Short, TempUnitSetting.Decimals,
                QStringLiteral("Temp-bin"));
    // Only temperature and pressure have raw values and statistics; PU and CO2 are computed.
    Captions.DatChannelCount = t ? 1 : 2;

    // The Unit field serves as the number of decimals of the PU channel, while the Decimals field
    // of the same setting is used for CO2. Swapping them would change both channel lines.
    const int puDecimals = PuUnitSetting.Unit;
    if (t) {
        h.channel(2, u"Pasteurisation(PU)", u"Pasteur(PU)", puDecimals, 1);
    } else {
        const TChannelText p = puPressureText(PressUnitSetting.Unit);
        h.channel(2, p.Caption, p.Short, PressUnitSetting.Decimals, p.Inversion);
        // Stores entry 2 for the full model only. A variant stores nothing for its PU channel,
        // matching the channel count of 1 above.
        keep(Captions, 2, p.Caption, QStringLiteral("Press-bin"));
    }

    h.line(reconversionLine(Reconversion));
    if (Reconversion && PassSettings().PressTempCorrectionOff)
        h.line(DataFileTags::NoTemperatureCorrection.line(u"1"));
    // A variant has no pressure channel in this header, so the offset is left out even when it is
    // switched on.
    if (PressOffsetOn && !t)
        h.line(pressureOffsetLine());
    // Channel 2 is taken by pressure in the full model, so PU comes third. A variant has already
    // written PU and gives the temperature reference at this place.
    if (!t)
        h.channel(3, u"Pasteurisation(PU)", u"Pasteur(PU)", puDecimals, 1);
    else
        h.line(temperatureReferenceLine());
    if (!t)
        h.channel(4, u"Co2(g/l)", u"Co2(g/l)", PuUnitSetting.Decimals, 1);
    h.lineColours(u"1\t2\t3\t4");
    if (TempOffsetOn)
        h.line(temperatureOffsetLine());
    return h.ok();
}

// Header of the raw file: channel values are unconverted codes, so the channels have 0 decimals
// and no unit in their captions, and no Captions are filled. Channel 1 is written directly; the
// others come from kDabChannels.
bool WriteDabHeader(TextWriter& File, const TDataFileFormatSettings& Formats) {
    if (!canWrite(File))
        return false;
    const TRecorderFacts r = recorderFacts();
    const int m = r.Model;
    THeaderLines h(File);

    int columns = 0;
    switch (m) {
    case 0:
    case 35:
        columns = 3;
        break;
    case 6:
        columns = r.TVariant ? 4 : 5;
        break;
    case 8:
    case 11:
    case 12:
    case 14:
        columns = 6;
        break;
    case 10:
        columns = 5;
        break;
    case 13:
        columns = r.ModelChannels + 2;
        break;
    case 19:
    case 20:
        // One less than the default because one channel of the table's count is not in this file.
        // The channel count below is ModelChannels - 1 to match: with number and time that gives
        // ModelChannels + 1.
        columns = r.ModelChannels + 1;
        break;
    case 25:
        columns = r.TVariant ? 6 : 7;
        break;
    default:
        columns = r.TVariant ? 3 : r.ModelChannels + 2;
        break;
    }

    int channels = r.ModelChannels;
    // Comes first on purpose: variants 1 and 2 announce one channel whatever the model, so the
    // counts of 2 for model 6 and 4 for model 25 apply only from variant 3 upwards.
    if (r.tVariantBelow3())
        channels = 1;
    else if (m == 6 && r.TVariant)
        channels = 2;
    else if (m == 25 && r.TVariant)
        channels = 4;
    else if (m == 25)
        channels = 5;
    else if (m == 19 || m == 20)
        channels = r.ModelChannels - 1;

    h.opening(false, columns, channels, Formats);

    // Model 0 is excepted and keeps the temperature line even with variant 2.
    if (r.pressureOnly() && m != 0)
        h.channel(1, u"Pressure", u"Press", 0, 1);
    else
        h.channel(1, u"Temperature", u"Temp", 0, 1);

    // The colour line stands between channels 4 and 5.
    bool coloursWritten = false;
    for (const TDabChannel& c : kDabChannels) {
        // Relies on kDabChannels being sorted by K and holding an entry with 5. The first such
        // entry triggers the line whether or not it applies to this model, so every raw header
        // gets its colours. Removing the entries for channel 5 would remove the colour line too.
        if (c.K == 5 && !coloursWritten) {
            h.lineColours(datLineColours(r));
            coloursWritten = true;
        }
        if (c.appliesTo(r))
            h.channel(c.K, QStringView(c.Caption), QStringView(c.Short), 0, 1);
    }
    h.trendType(trendTypeOf(r, m == 25 ? 11 : 1));
    if (isOneOf(m, {23, 26, 29}))
        heartBurstLines(h, HeartMsInterval);
    return h.ok();
}

bool WriteDab8Header(TextWriter& File, TDab8Kind Kind, const TDataFileFormatSettings& Formats) {
    // Ten columns are number, time and the eight channels listed.
    if (Kind == TDab8Kind::Tilt)
        return writeCompanion(File, 10, 8,
                              {{u"gn", u"gn", 0},
                               {u"gr", u"gr", 0},
                               {u"Xn", u"Xn", 0},
                               {u"Yn", u"Yn", 0},
                               {u"Zn", u"Zn", 0},
                               {u"Xr", u"Xr", 0},
                               {u"Yr", u"Yr", 0},
                               {u"Zr", u"Zr", 0}},
                              u"1\t2\t3\t4", 7, Formats);
    // Taken for every kind other than Tilt; a further kind added to the enumeration would end up
    // here.
    return writeCompanion(File, 10, 8,
                          {{u"Fn", u"Fn", 0},
                           {u"Fr", u"Fr", 0},
                           {u"Un", u"Un", 0},
                           {u"Vn", u"Vn", 0},
                           {u"Wn", u"Wn", 0},
                           {u"Ur", u"Ur", 0},
                           {u"Vr", u"Vr", 0},
                           {u"Wr", u"Wr", 0}},
                          u"1\t2\t3\t4", 7, Formats);
}

bool WriteTrend2Header(TextWriter& File, const TDataFileFormatSettings& Formats) {
    // Number, time and three channels make five columns. With only three channels the colour line
    // comes from the step after the loop in writeCompanion.
    return writeCompanion(File, 5, 3, {{u"Hn", u"Hn", 0}, {u"Uhn", u"Uhn", 0}, {u"Vhn", u"Vhn", 2}},
                          u"1\t2\t3\t4", 2, Formats);
}

bool WriteTrend8Header(TextWriter& File, TTrend8Kind Kind, const TDataFileFormatSettings& Formats) {
    if (Kind == TTrend8Kind::Acceleration)
        return writeCompanion(File, 6, 4,
                              {{u"Acc. vector (m/s^2)", u"G", 2},
                               {u"Axes X,Y,Z (m/s^2)", u"Xacc", 2},
                               {u"Axes X,Y,Z (m/s^2)", u"Yacc", 2},
                               {u"Axes X,Y,Z (m/s^2)", u"Zacc", 2}},
                              u"9\t3\t4\t5", 8, Formats);
    // Every kind except Acceleration gets this list. Both lists have four channels, so the colour
    // line stands directly before the trend type.
    return writeCompanion(File, 6, 4,
                          {{u"Mag. vector(nT)", u"F", 2},
                           {u"Axes U,V,W (nT)", u"U", 2},
                           {u"Axes U,V,W (nT)", u"V", 2},
                           {u"Axes U,V,W (nT)", u"W", 2}},
                          u"9\t3\t4\t5", 9, Formats);
}

bool WriteBmdHeader(TextWriter& File, const TDataFileFormatSettings& Formats) {
    // Eight columns: number, time and the six channels listed. WriteBadHeader is laid out the same
    // way with its own captions and trend type.
    return writeCompanion(File, 8, 8,
                          {{u"UVWuncor", u"Ur", 0},
                           {u"UVWuncor", u"Vr", 0},
                           {u"UVWuncor", u"Wr", 0},
                           {u"UVWrcor-UVWr", u"Ud", 0},
                           {u"UVWrcor-UVWr", u"Vd", 0},
                           {u"UVWrcor-UVWr", u"Wd", 0}},
                          u"1\t2\t3\t4", 22, Formats);
}

bool WriteBadHeader(TextWriter& File, const TDataFileFormatSettings& Formats) {
    return writeCompanion(File, 8, 8,
                          {{u"XYZ", u"Xr", 0},
                           {u"XYZ", u"Yr", 0},
                           {u"XYZ", u"Zr", 0},
                           {u"Diff-XYZ", u"Xd", 0},
                           {u"Diff-XYZ", u"Yd", 0},
                           {u"Diff-XYZ", u"Zd", 0}},
                          u"1\t2\t3\t4", 23, Formats);
}

namespace {

// Raw code and its correction: two channels, no colour line.
bool writeBinCorrection(TextWriter& file, QStringView caption1, QStringView short1, QStringView caption2,
                        QStringView short2, int trendType, const TDataFileFormatSettings& fmt) {
    // Kept apart from writeCompanion because that function always writes a colour line, which
    // these headers do not have.
    if (!canWrite(file))
        return false;
    THeaderLines h(file);
    h.opening(false, 4, 2, fmt);
    h.channel(1, caption1, short1, 0, 1);
    h.channel(2, caption2, short2, 0, 1);
    h.trendType(trendType);
    return h.ok();
}

} // namespace

bool WriteBtdHeader(TextWriter& File, const TDataFileFormatSettings& Formats) {
    return writeBinCorrection(File, u"Tcorbin", u"Tcbin", u"Tcorbin-Tbin", u"Tdiff", 24, Formats);
}

bool WriteBcdHeader(TextWriter& File, const TDataFileFormatSettings& Formats) {
    return writeBinCorrection(File, u"Ccorbin", u"Ccor", u"Ccorbin-Cbin", u"Cdiff", 21, Formats);
}

bool WriteEcgHeader(TextWriter& File, const TDataFileFormatSettings& Formats) {
    if (!canWrite(File))
        return false;
    THeaderLines h(File);
    h.opening(false, 3, 1, Formats);
    h.channel(1, u"Bin ECG", u"Bin ECG", 0, 1);
    h.lineColours(u"1\t2\t3\t4");
    h.trendType(1);
    // Firmware 1 has its own sample interval. Reading the logger here is covered by the canWrite
    // test above.
    heartBurstLines(h, CurrentLogger->Firmware == 1 ? HeartMsIntervalFirmware1 : HeartMsInterval);
    return h.ok();
}

QString OorDvSourceName(uint8_t Source) {
    static const std::array<QString, 4> dvSources{QStringLiteral("Full Scale (1-4094)"),
                                                  QStringLiteral("RBD values"), QStringLiteral("RID values"),
                                                  QStringLiteral("User definition")};
    // A source beyond the four names gives an empty text, so the report line then ends after its
    // label.
    return Source < dvSources.size() ? dvSources[Source] : QString();
}

// UnitValues changes the wording only for the limit mode, where the limits are either those of the
// converted values (UV) or of the raw ones (DV). A mode that is neither of the two constants reads
// as "No correction".
QString OorCorrectionName(uint8_t Mode, bool UnitValues) {
    if (Mode == OorLastValue)
        return QStringLiteral("Last value before");
    if (Mode == OorLimitValue)
        return UnitValues ? QStringLiteral("Max/Min UV-limits") : QStringLiteral("Max/Min DV-limits");
    return QStringLiteral("No correction");
}

bool WriteOorReportHeader(TextWriter& File, const QString& FileName, uint8_t PassDvSource,
                          TOorReportKind Kind) {
    // Only the file is tested: the report names no recorder, so it can be written without a
    // current logger.
    if (!File.isOpen())
        return false;
    File.writeLine(QStringLiteral("\tFilename               : ") + FileName);
    File.writeLine(QStringLiteral("\tTime of Conversion     : ") + nowText());
    File.writeLine(QStringLiteral("\tDV OOR detection method: ") + OorDvSourceName(PassDvSource));
    File.writeLine(QStringLiteral("\tDV correction method   : ") +
                   OorCorrectionName(PassSettings().OorDvCorrection, false));
    File.writeLine(QStringLiteral("\tUV correction method   : ") +
                   OorCorrectionName(PassSettings().OorUvCorrection, true));
    File.writeLine();
    File.writeLine(u"     \t              Measurement");
    // The Type heading starts two characters further left for Gps; the wider gap behind Value
    // makes up for it, so OOR and the correction stand at the same position in both forms.
    File.writeLine(Kind == TOorReportKind::Gps
                       ? u"\tMeas.Nr. Time&Date       Type    Value    OOR   CORR.-Value"
                       : u"\tMeas.Nr. Time&Date         Type    Value  OOR   CORR.-Value");
    File.writeLine(u"\t------------------------------------------------------------");
    return File.errorText().isEmpty();
}

// --- Data lines -------------------------------------------------------------------------------

QChar DataFieldSeparator(const TDataFileFormatSettings& Formats) {
    // The format is built anew on each call. The row functions take the separator as a parameter,
    // so it can be fetched once for a whole file.
    return MakeDataFileFormat(Formats).FieldSeparator;
}

bool DateTimeInTwoColumns(const TDataFileFormatSettings& Formats) {
    // Same rule as the data-file format: a blank separator would split a joined field anyway.
    return !MakeDataFileFormat(Formats).Joined;
}

// Starts a row and discards what Line held. The values that follow bring their own separator in
// front, so a row never ends in one. Only one separator is added here: a date and time meant for
// two columns must already have theirs inside DateTimeText.
void StartDataLine(QString& Line, int64_t MeasurementNumber, QChar Separator, QStringView DateTimeText) {
    // Not clear(), which would give up the string's buffer; a Line reused from row to row keeps
    // its memory.
    Line.truncate(0);
    // Large enough for any 64-bit number, which needs at most 20 characters with its sign, so the
    // result of to_chars needs no error check.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, MeasurementNumber);
    Line.append(QLatin1StringView(buf, res.ptr - buf));
    Line.append(Separator);
    Line.append(DateTimeText);
}

void AppendDataValue(QString& Line, QChar Separator, QStringView Value) {
    Line.append(Separator);
    Line.append(Value);
}

void AppendRawValue(QString& Line, QChar Separator, int64_t Raw) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, Raw);
    Line.append(Separator);
    Line.append(QLatin1StringView(buf, res.ptr - buf));
}

namespace {

void appendEncoded(std::string& line, QStringView text) {
    // Makes room for one byte per UTF-16 unit, the most a single-byte code page needs, lets
    // encodeTo write straight into the string, and then cuts it to the length really written. The
    // pointer must be taken after the first resize, which may move the buffer.
    const std::size_t at = line.size();
    line.resize(at + static_cast<std::size_t>(text.size()));
    line.resize(at + static_cast<std::size_t>(Cp1252::encodeTo(text, line.data() + at)));
}

char separatorByte(QChar c) {
    // The row is a byte string, so the separator has to go through the same code page as the text
    // around it.
    return static_cast<char>(Cp1252::fromUnicodeChar(c.unicode()));
}

void appendDecimal(std::string& line, int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    line.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

} // namespace

// Same row layout as the QString form, but Line holds Windows-1252 bytes that are ready for the
// file. Do not treat it as UTF-8: a degree sign is one byte here.
void StartDataLine(std::string& Line, int64_t MeasurementNumber, QChar Separator, QStringView DateTimeText) {
    Line.clear(); // keeps its capacity
    appendDecimal(Line, MeasurementNumber);
    Line.push_back(separatorByte(Separator));
    appendEncoded(Line, DateTimeText);
}

void AppendDataValue(std::string& Line, QChar Separator, QStringView Value) {
    Line.push_back(separatorByte(Separator));
    appendEncoded(Line, Value);
}

void AppendRawValue(std::string& Line, QChar Separator, int64_t Raw) {
    char buf[24];
    // The separator shares the buffer with the digits, so one append adds both. At most 1 + 20
    // characters are used of the 24.
    buf[0] = separatorByte(Separator);
    const auto res = std::to_chars(buf + 1, buf + sizeof buf, Raw);
    Line.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

// Adds no separator, so the text continues the current field unless it brings separators of its
// own.
void AppendDataText(std::string& Line, QStringView Text) {
    appendEncoded(Line, Text);
}
