/*
 * Turns the rows of a .DAT into rates in a .ROC of the same row layout. CurrentRocFacts gathers
 * the recorder and the settings into one TRocFacts, and the later steps work from that copy.
 * ConvertDatToRoc reads line by line: header lines are collected, WriteRocHeader runs once they
 * have been read, and then each data row is parsed, compared with the TChannelState of its
 * channels and written. RocChannels ties header and rows together, as it gives both the announced
 * channel count and, held to nine, the number of values taken from a row.
 */
#include "conversion/RateOfChangeData.h"

#include "conversion/ConversionSettings.h"
#include "conversion/DataFileHeaders.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/MeasurementTime.h"
#include "core/CurrentLogger.h"
#include "core/DataFileTags.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "core/VornMessage.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace {

constexpr int DataFileYearPivot = 92;
// Size of the value and state arrays in ConvertDatToRoc, so the channel count must be held to it
// before it is used as an index limit. rocChannel has titles for the same range.
constexpr int MaxRocChannels = 9;
// A repeated time: the change spreads over this many time units, so its rate is near 0.
constexpr double RepeatedTimeSpan = 100000000.0;
const QString Terminating = QStringLiteral("Terminating DAT->ROC conversion!");

bool isOneOf(int model, std::initializer_list<int> models) {
    for (int m : models)
        if (m == model)
            return true;
    return false;
}

// Unit 3 falls to the default and adds nothing to the titles: the change is then per row, not per
// time.
QString timeText(int unit) {
    switch (unit) {
    case 0:
        return QStringLiteral("/hour");
    case 1:
        return QStringLiteral("/min");
    case 2:
        return QStringLiteral("/sec");
    default:
        return {};
    }
}

// A TDateTime difference is in days, so the factor is the number of units in a day. Half an hour
// is 1/48 day; times 24 that is 0.5 hour, and a change of 2 in it gives 4/hour.
double timeFactor(int unit) {
    switch (unit) {
    case 0:
        return 24;
    case 1:
        return 1440;
    case 2:
        return 86400;
    default:
        return 1;
    }
}

// What a channel line of the header carries: long title, short title and axis number. Depth in
// metres or fathoms goes on axis 2, the other channels on axis 1.
struct TRocChannel {
    QString Title;
    QString Short;
    int Axis = 1;
};

// One channel's title: Base + ("m" with the prefix) + Unit + the time text + ")".
TRocChannel rated(const TRocFacts& f, const QString& base, const QString& shortBase, const QString& unit,
                  int axis = 1) {
    // The base brings the opening bracket and this part closes it: "Temp(" with the prefix, "°C"
    // and unit 1 becomes "Temp(m°C/min)".
    const QString rest =
        (f.Settings.m ? QStringLiteral("m") : QString()) + unit + timeText(f.Settings.Unit) + u')';
    return {base + rest, shortBase + rest, axis};
}

TRocChannel pressureChannel(const TRocFacts& f) {
    switch (f.PressUnit) {
    case 1:
        return rated(f, QStringLiteral("Depth("), QStringLiteral("Depth("), QStringLiteral("m"), 2);
    case 2:
        return rated(f, QStringLiteral("Depth("), QStringLiteral("Depth("), QStringLiteral("fthm"), 2);
    case 3:
        return rated(f, QStringLiteral("Press("), QStringLiteral("Press("), QStringLiteral("psi"));
    default:
        return rated(f, QStringLiteral("Press("), QStringLiteral("Press("), QStringLiteral("bar"));
    }
}

TRocChannel temperatureChannel(const TRocFacts& f) {
    return rated(f, QStringLiteral("Temp("), QStringLiteral("Temp("),
                 f.TempUnit == 0 ? QStringLiteral("°C") : QStringLiteral("°F"));
}

// Conductivity in mS/cm, with the prefix in µS/cm written "uS/cm".
TRocChannel conductivityChannel(const TRocFacts& f) {
    // Built without rated, whose prefix would turn "mS/cm" into "mmS/cm". A change in mS/cm times
    // 1000 is one in uS/cm, so the unit matches the multiplier in ConvertDatToRoc.
    const QString unit =
        (f.Settings.m ? QStringLiteral("uS/cm") : QStringLiteral("mS/cm")) + timeText(f.Settings.Unit) + u')';
    return {QStringLiteral("Conduc(") + unit, QStringLiteral("Con.(") + unit, 1};
}

// Any unit other than 0 shows the channel as conductivity. The channel number k only chooses the
// long title: "Salini(" for channel 3, "Salt(" otherwise.
TRocChannel salinityChannel(const TRocFacts& f, int k) {
    if (f.SalUnit != 0)
        return conductivityChannel(f);
    if (k == 3)
        return rated(f, QStringLiteral("Salini("), QStringLiteral("Salt("), QStringLiteral("psu"));
    return rated(f, QStringLiteral("Salt("), QStringLiteral("Salt("), QStringLiteral("psu"));
}

TRocChannel angle(const TRocFacts& f, const char* title, const char* shortTitle) {
    return rated(f, QString::fromLatin1(title), QString::fromLatin1(shortTitle), QStringLiteral("°"));
}

QString sectorName(const TRocFacts& f) {
    return f.CompassUnit == 0 ? QStringLiteral("Comp.4p")
                              : (f.CompassUnit == 1 ? QStringLiteral("Comp.8p") : QStringLiteral("Comp16p"));
}

// The channel k (1..9) of the model as the .DAT lays it out; nothing where it has none.
std::optional<TRocChannel> rocChannel(const TRocFacts& f, int k) {
    const int m = f.Model;
    // In this variant the single channel is the pressure, so it takes the place of the temperature
    // as channel 1; RocChannels gives 1 for it.
    const bool pressureOnly = f.TVariant && f.Variant == 2;
    switch (k) {
    case 1:
        return pressureOnly ? pressureChannel(f) : temperatureChannel(f);
    case 2:
        // Tested before the models: a recorder with pressure that is no T variant has it as
        // channel 2, whatever the cases below would give.
        if (f.Pressure && !f.TVariant)
            return pressureChannel(f);
        if (isOneOf(m, {6, 25}) && f.TVariant)
            return salinityChannel(f, 2);
        if (m == 8)
            return angle(f, "X-tilt(", "X(");
        if (m == 22)
            return rated(f, QStringLiteral("Light("), QStringLiteral("Light("),
                         f.LightUnit == 0 ? QStringLiteral("Lux") : QStringLiteral("lm/sqft"));
        return std::nullopt;
    case 3:
        if (m == 8)
            return angle(f, "Y-tilt(", "Y(");
        if ((isOneOf(m, {6, 25}) && !f.TVariant) || m == 10)
            return salinityChannel(f, 3);
        if (isOneOf(m, {11, 14}))
            return angle(f, "Pitch(", "Pitch(");
        if (m == 12)
            return angle(f, "Comp.head(", "Comp.H(");
        if (m >= 17 && m <= 20)
            return angle(f, "X-tilt(", "X-tilt(");
        if (isOneOf(m, {1, 30, 31}))
            return temperatureChannel(f);
        return std::nullopt;
    case 4:
        if (m == 8)
            return angle(f, "Z-tilt(", "Z(");
        if (isOneOf(m, {11, 14}))
            return angle(f, "Roll(", "Roll(");
        if (m == 12)
            return rated(f, sectorName(f) + u'(', sectorName(f) + u'(', QStringLiteral("°"));
        if (m >= 17 && m <= 20)
            return angle(f, "Y-tilt(", "Y(");
        return std::nullopt;
    case 5:
        if (m >= 17 && m <= 20)
            return angle(f, "Z-tilt(", "Z(");
        return std::nullopt;
    case 6:
        if (m >= 18 && m <= 20)
            return angle(f, "Heading(", "Head(");
        return std::nullopt;
    case 7:
        if (m >= 18 && m <= 20)
            return rated(f, sectorName(f) + u'(', sectorName(f) + u'(', QStringLiteral("°"));
        return std::nullopt;
    case 8:
        if (m == 19 || m == 20)
            return angle(f, "Dip Angel(", "Dip(");
        return std::nullopt;
    case 9:
        if (m == 19 || m == 20)
            return TRocChannel{QStringLiteral("Mag.vec(nT)"), QStringLiteral("F(nT)"), 1};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Whether channel c (0-based) is a heading whose change wraps at +-180 degrees.
bool isHeading(int model, int c) {
    if (model == 12)
        return c >= 2;
    // The magnetic vector (channel 9) is no angle.
    if (model >= 18 && model <= 20)
        return c >= 5 && c <= 7;
    return false;
}

// The .DAT's line with this tag, its values after the label (a leading "Nst" dropped).
QString datValues(const QStringList& datLines, const TDataFileTag& tag) {
    // The tab is part of the comparison, so that a short tag does not match a longer one that
    // begins with the same characters.
    const QString opening = tag.Tag.toString() + u'\t';
    for (const QString& line : datLines) {
        if (!line.startsWith(opening))
            continue;
        QStringList f = line.split(u'\t');
        // Drops the tag and the label, leaving the values.
        f = f.mid(2);
        // WriteRocHeader puts its own "Nst" before the values; without this step it would stand
        // there twice.
        if (!f.isEmpty() && f.first() == QLatin1String("Nst"))
            f.removeFirst();
        return f.join(u'\t');
    }
    return {};
}

void conversionError(const QString& text) {
    VornMessageBox(text + u'\r' + Terminating, QStringLiteral("Conversion Error"), MB_OK | MB_ICONERROR);
}

// What a channel remembers from row to row. LastValid and LastValidTime mean something only once
// HasValid is set, and it then stays set. Empty tells that the channel had a gap in the row
// before, so that the time since LastValidTime counts instead of the row distance.
struct TChannelState {
    double LastValid = 0;
    TDateTime LastValidTime = 0;
    bool HasValid = false;
    bool Empty = false;
};

} // namespace

TRocFacts CurrentRocFacts() {
    TRocFacts f;
    // Without a current recorder the recorder's fields keep their defaults: model 0 with 0
    // channels, which gives a .ROC without rate columns. The settings below are filled in either
    // way.
    if (CurrentLogger) {
        const TLoggerType model = CurrentLogger->GetLoggerType();
        f.Model = model;
        f.ModelChannels = LoggerTypeTable[model].Channels;
        f.TVariant = CurrentLogger->IsTVariant();
        f.Variant = EffectiveVariantIndex();
        f.Pressure = LoggerHasPressure[model];
        f.ThreeAxis = CurrentLogger->Has3DTilt();
        f.RecorderName = CurrentLogger->RecorderName;
    }
    f.Settings = PassSettings().RocSettings;
    f.Formats = DataFileFormatSettings();
    f.TempUnit = TempUnitSetting.Unit;
    f.PressUnit = PressUnitSetting.Unit;
    f.SalUnit = SalUnitSetting.Unit;
    f.LightUnit = LightUnitSetting.Unit;
    f.CompassUnit = AngleUnitSetting.Unit;
    f.ConductivityDriftOn = PassSettings().ConductivityDrift.On;
    f.PressureDriftOn = PassSettings().PressureDrift.On;
    f.PressLinearEstimationOn = PassSettings().PressLinearEstimation.On;
    f.TimeAdjustOn = TimeLinearStepSeconds() != 0;
    f.LimitCorrection = PassSettings().TocrMode.LimitCorrection;
    f.NoCorrection = PassSettings().TocrMode.NoCorrection;
    return f;
}

int RocColumns(const TRocFacts& F, bool Separate) {
    const int s = Separate ? 1 : 0;
    switch (F.Model) {
    case 0:
        return 3 + s;
    case 6:
    case 25:
        return (F.TVariant ? 4 : 5) + s;
    case 8:
    case 11:
    case 12:
    case 14:
        return 6 + s;
    case 10:
        return 5 + s;
    case 17:
        return 7 + s;
    case 18:
        return 9 + s;
    case 19:
    case 20:
        return 10 + s;
    default:
        // The 2 stands for the row number and the joined date and time; s adds one when the time
        // has its own column. A model with 3 channels thus gives 5 or 6.
        return F.TVariant ? 3 + s : F.ModelChannels + 2 + s;
    }
}

// The T variants are tested before the model, and a T variant 0 falls through to the model's
// count. ConvertDatToRoc demands this many values (at most nine) in each row, so a count above the
// .DAT's value columns ends the conversion at its first data row.
int RocChannels(const TRocFacts& F) {
    if (F.TVariant && (F.Variant == 1 || F.Variant == 2))
        return 1;
    if (F.TVariant && F.Variant >= 3)
        return F.Model == 6 ? 2 : 4;
    if (F.Model == 13 || F.Model == 21)
        return 2;
    return F.ModelChannels;
}

void WriteRocHeader(TextWriter& File, const TRocFacts& F, const QStringList& DatLines) {
    const TDataFileFormatSettings& fmt = F.Formats;
    const bool separate = MakeDataFileFormat(fmt).Joined == false;
    const auto number = [](int64_t v) { return QString::number(v); };
    File.writeLine(DataFileTags::DateTime.opening() +
                   FormatDateTime(u"ddddd tt", Now(), FormatSettings::System()));
    File.writeLine(DataFileTags::Recorder.opening() + F.RecorderName);
    File.writeLine(separate ? DataFileTags::FileType.line(u"0") : DataFileTags::FileType.line(u"1"));
    File.writeLine(DataFileTags::Columns.opening() + number(RocColumns(F, separate)));
    const int channels = RocChannels(F);
    File.writeLine(DataFileTags::Channels.opening() + number(channels));
    File.writeLine(DataFileTags::FieldSeparation.opening() + number(fmt.FS));
    File.writeLine(DataFileTags::DecimalPoint.opening() + number(fmt.DP));
    File.writeLine(DataFileTags::DateDef.opening() + number(fmt.DF) + u'\t' + number(fmt.DS));
    File.writeLine(DataFileTags::TimeDef.opening() + number(fmt.TS));

    // With the prefix the rates are multiplied by 1000 and written as whole numbers, so the header
    // announces 0 decimals.
    const int decimals = F.Settings.m ? 0 : F.Settings.TU;
    for (int k = 1; k <= std::min(channels, MaxRocChannels); ++k) {
        const std::optional<TRocChannel> c = rocChannel(F, k);
        // A channel without a title gets no line, and the later ones keep their own numbers.
        if (!c)
            continue;
        File.writeLine(DataFileTags::ChannelLinePrefix(k) + u'\t' + c->Title + u'\t' + c->Short + u'\t' +
                       number(decimals) + u'\t' + number(c->Axis));
    }

    QString colours = QStringLiteral("1\t2\t3\t4");
    if (isOneOf(F.Model, {6, 25}) && F.TVariant && F.Variant >= 3)
        colours = QStringLiteral("1\t3\t3\t4");
    else if (F.TVariant && F.Variant == 2)
        colours = QStringLiteral("2\t2\t3\t4");
    File.writeLine(DataFileTags::LineColour.opening() + colours);
    File.writeLine((F.Settings.m
                        ? DataFileTags::RateOfChange.line(u"Rate Of Change:(Change in mUnit Value)")
                        : DataFileTags::RateOfChange.line(u"Rate Of Change:(Change in Unit Value)")) +
                   timeText(F.Settings.Unit));

    // The correction lines need both the setting and a recorder with the channel concerned. Their
    // values are copied from the .DAT's header, so they describe the correction noted there; if
    // the .DAT lacks the line, only "Nst" is written. The salinity line takes its values from the
    // conductivity line.
    if (F.ConductivityDriftOn && isOneOf(F.Model, {6, 10, 25}))
        File.writeLine(DataFileTags::SalinityLinearCorrection.line(u"Nst\t") +
                       datValues(DatLines, DataFileTags::ConductivityLinearCorrection));
    if (F.PressureDriftOn && F.Pressure)
        File.writeLine(DataFileTags::PressureLinearCorrection.line(u"Nst\t") +
                       datValues(DatLines, DataFileTags::PressureLinearCorrection));
    if (F.PressLinearEstimationOn && F.Pressure)
        File.writeLine(DataFileTags::PressureLinearCalcOcr.line(u"1"));
    if (F.TimeAdjustOn)
        File.writeLine(DataFileTags::TimeLinearCorrection.line(u"Nst\t") +
                       datValues(DatLines, DataFileTags::TimeLinearCorrection));
    // 1 without three axes; with them 3 for model 17, 5 for model 18 and 6 for the others.
    int trend = 1;
    if (F.ThreeAxis)
        trend = F.Model == 17 ? 3 : (F.Model == 18 ? 5 : 6);
    File.writeLine(DataFileTags::TrendType.opening() + number(trend));
    // When both modes are set, the limit correction wins and only its line is written.
    if (F.LimitCorrection)
        File.writeLine(DataFileTags::LimitTempCorrection.line(u"1"));
    else if (F.NoCorrection)
        File.writeLine(DataFileTags::NoTempCorrection.line(u"1"));
}

bool ConvertDatToRoc(const QString& FileName, const TProgressHook& Hook) {
    return ConvertDatToRoc(FileName, CurrentRocFacts(), Hook);
}

bool ConvertDatToRoc(const QString& FileName, const TRocFacts& Facts, const TProgressHook& Hook) {
    const QString dat = WithExtension(FileName, QStringLiteral(".DAT"));
    const QString roc = WithExtension(FileName, QStringLiteral(".ROC"));
    const QFileInfo info(dat);
    if (!info.isFile()) {
        VornMessageBox(dat + QStringLiteral(" Not found") + u'\r' + Terminating,
                       QStringLiteral("File Not Found"), MB_OK | MB_ICONERROR);
        return false;
    }
    const TDataFileFormat format = MakeDataFileFormat(Facts.Formats);
    // A copy, because the pivot for two-digit years is needed only for reading the row times.
    FormatSettings dateTimeFormat = format.Settings;
    dateTimeFormat.TwoDigitYearPivot = DataFileYearPivot;
    const QChar sep = format.FieldSeparator;
    const int channels = std::min(RocChannels(Facts), MaxRocChannels);
    // Index of the first value in a row: after the number and the joined date and time, or after
    // number, date and time in columns of their own.
    const int firstValue = format.Joined ? 2 : 3;
    // Unit 3 gives the plain change from row to row; spanOf then returns 1 whatever the times are.
    const bool perRow = Facts.Settings.Unit == 3;
    const double factor = timeFactor(Facts.Settings.Unit);
    const double multiplier = Facts.Settings.m ? 1000 : 1;
    const int decimals = Facts.Settings.m ? 0 : std::clamp(Facts.Settings.TU, 0, 4);

    TextReader in;
    if (!in.open(dat)) {
        conversionError(in.errorText());
        return false;
    }
    TextWriter out;
    // Opened only after the .DAT could be opened. The early returns below leave without calling
    // close, so an incomplete .ROC does not replace an existing one.
    if (!out.open(roc, TextWriter::Mode::Atomic)) {
        conversionError(out.errorText());
        return false;
    }

    TProgressTicker ticker(Hook, info.size());
    QStringList datHeader;
    QString line;
    qint64 lineNr = 0;
    bool inHeader = true;
    bool headerWritten = false;
    bool first = true;
    TDateTime previousTime = 0;
    std::array<TChannelState, MaxRocChannels> state{};
    std::array<std::optional<double>, MaxRocChannels> values{};
    // Takes line and its number by reference, so it reports the row being read at the moment of
    // the call; the text is cut to 60 characters to keep the box small.
    const auto notARow = [&] {
        conversionError(dat + QStringLiteral(" line ") + QString::number(lineNr) + QStringLiteral(": \"") +
                        line.left(60) + QStringLiteral("\" is not a data row"));
    };
    const auto spanOf = [&](TDateTime from, TDateTime to) {
        if (perRow)
            return 1.0;
        const double span = (to - from) * factor;
        // Two rows with the same time would otherwise divide by zero.
        return span == 0 ? RepeatedTimeSpan : span;
    };

    bool more = true;
    // Makes one more pass after the last line, so that a .DAT holding header lines only, or
    // nothing, still gets its .ROC header before the loop ends.
    while (more) {
        more = in.readLine(line);
        if (more) {
            ++lineNr;
            // False means the hook has cancelled; that ends the run without a box.
            if (!ticker.Line(line.size()))
                return false;
            if (inHeader && IsDataFileHeaderLine(line)) {
                datHeader.append(line);
                continue;
            }
        }
        // The header needs the .DAT's "#26", "#27", "#29": written once the .DAT's header is read.
        if (!headerWritten) {
            WriteRocHeader(out, Facts, datHeader);
            headerWritten = true;
        }
        if (!more)
            break;
        // Set before the test for blank lines, so a blank line ends the header too. From here on a
        // line that looks like a header line is treated as a data row.
        inHeader = false;
        if (line.trimmed().isEmpty())
            continue;

        const QStringList f = line.split(sep);
        // Further fields are allowed and ignored; too few would make the indexing below run past
        // the list.
        if (f.size() < firstValue + channels) {
            notARow();
            return false;
        }
        const QString stamp = format.Joined ? f[1] : f[1] + u' ' + f[2];
        TDateTime time = 0;
        if (!TryStrToDateTime(stamp.trimmed(), time, dateTimeFormat)) {
            notARow();
            return false;
        }
        for (int c = 0; c < channels; ++c) {
            const QString& text = f[firstValue + c];
            // An underscore marks a gap in the .DAT. It has to be tested before the number is
            // read, or the gap would be rejected as a bad row.
            if (text.contains(u'_')) {
                values[std::size_t(c)].reset();
                continue;
            }
            Extended v = 0;
            // Infinities and NaN are refused as well, since one of them kept as LastValid would
            // spoil the following rate.
            if (!TryStrToFloat(text, v, format.DecimalSeparator) || !std::isfinite(v)) {
                notARow();
                return false;
            }
            values[std::size_t(c)] = static_cast<double>(v);
        }
        // The first row is compared with itself: its rates are 0.
        const double rowSpan = first ? RepeatedTimeSpan : spanOf(previousTime, time);

        // Number and time are copied as text, so they look in the .ROC just as they do in the
        // .DAT.
        QString outLine = f[0];
        for (int i = 1; i < firstValue; ++i) {
            outLine += sep;
            outLine += f[i];
        }
        for (int c = 0; c < channels; ++c) {
            TChannelState& s = state[std::size_t(c)];
            outLine += sep;
            const std::optional<double>& v = values[std::size_t(c)];
            if (!v) {
                outLine += QStringLiteral("____");
                // LastValid stays untouched, so the next valid value is compared with the one
                // before the gap.
                s.Empty = true;
                continue;
            }
            double d = 0;
            double span = rowSpan;
            if (!s.HasValid) {
                d = 0; // first valid value of the channel: nothing to compare with
            } else if (!s.Empty) {
                // The row before held a valid value of this channel, so LastValid belongs to
                // previousTime and rowSpan fits.
                d = *v - s.LastValid;
            } else {
                d = *v - s.LastValid;
                // The change spreads over the whole gap: 20.0 at 10:00, a gap at 10:01 and 20.6 at
                // 10:02 give 0.6 over 2 minutes, or 0.3/min. With unit 3 the span stays 1 and the
                // result is 0.6.
                span = spanOf(s.LastValidTime, time);
            }
            s.Empty = false;
            if (isHeading(Facts.Model, c)) {
                // Takes the shorter way round: from 350 to 10 the difference is -340 and becomes
                // 20, from 10 to 350 it is 340 and becomes -20. One turn is enough for angles
                // within 0..360. A difference of exactly 180 stays as it is.
                if (d > 180)
                    d -= 360;
                else if (d < -180)
                    d += 360;
            }
            // A change of 0.6 in 2 minutes with the prefix is 0.6 * 1000 / 2 = 300, written
            // without decimals. The trimming removes the blanks of the fixed width.
            outLine +=
                FloatToStrFixed(10, decimals, d * multiplier / span, format.DecimalSeparator).trimmed();
            // Stored only after the rate is formed; the unscaled value is kept, so the multiplier
            // does not enter the next difference.
            s.LastValid = *v;
            s.LastValidTime = time;
            s.HasValid = true;
        }
        out.writeLine(outLine);
        // Moves on with each data row, even one where every channel has a gap; the time across a
        // gap comes from the channel's LastValidTime.
        previousTime = time;
        first = false;
    }
    // The loop also ends when reading fails, and only the error text tells that from the end of
    // the file. The check must come before out.close, or a .ROC cut short would replace the old
    // one.
    if (!in.errorText().isEmpty()) {
        conversionError(in.errorText());
        return false;
    }
    if (!ticker.Finish())
        return false;
    in.close();
    // Completes the .ROC, so a failure that shows up only now still has to be reported and
    // returned as false.
    if (!out.close()) {
        conversionError(out.errorText());
        return false;
    }
    return true;
}
