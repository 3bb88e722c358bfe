#include "app/DataFileReader.h"

#include "app/DataViewOpener.h"
#include "core/CurrentFiles.h"
#include "core/ChannelTitles.h"
#include "core/CurrentLogger.h"
#include "core/DataFileTags.h"
#include "core/EditionNames.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <vector>

const QString DataFileMismatchText = QStringLiteral("Data-file settings do not match PC settings");
const QString DataFileMismatchCaption = QStringLiteral("Data-file/PC settings mismatch");

namespace {

// Two-digit years of the data lines lie in 1992..2091, as the conversion writes them
// (ParseDateTimeText's century).
constexpr int DataFileYearPivot = 92;

// The layout describes nine channels (captions, colours, channel tags); a "##" line or a
// header-less first line asking for more adds no column. It also bounds what one row costs.
constexpr int MaxDataFileChannels = 9;

// The shortest row a file can hold ("1\t1.1 1:1" and a line end): "#D" reserves no more rows
// than the file could carry.
constexpr qint64 MinimumRowBytes = 10;

struct KindExtension {
    int Kind;
    const char16_t* Ext;
};

constexpr KindExtension kindExtensions[] = {
    {1, u"DAT"},  {2, u"TSD"},  {3, u"ROC"},  {4, u"DAB"},  {5, u"TNR"},  {6, u"MNR"},
    {7, u"MHN"},  {8, u"ACC"},  {9, u"MAG"},  {10, u"BPD"}, {11, u"BCD"}, {12, u"A90"},
    {13, u"BMD"}, {14, u"BAD"}, {15, u"HAT"}, {16, u"HAS"}, {17, u"BTD"}, {18, u"SFS"},
    {50, u"ONL"}, {51, u"ONB"}, {52, u"VOH"}, {53, u"BPI"},
};

[[noreturn]] void fail(const QString& what, const QString& line) {
    throw AppError(QStringLiteral("%1 in the line \"%2\"").arg(what, line));
}

// Optional sign, then decimal digits only.
std::optional<int64_t> parseInt64(QStringView s) {
    if (s.isEmpty() || s.size() > 20)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(s.size()));
    for (const QChar c : s) {
        if (c.unicode() > 127)
            return std::nullopt;
        bytes += static_cast<char>(c.unicode());
    }
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    if (*first == '+')
        ++first;
    if (first == last || !(*first == '-' || (*first >= '0' && *first <= '9')))
        return std::nullopt;
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return v;
}

// Decimal text with Decimal as its separator; no exponent letters other than "E"/"e".
std::optional<double> parseDouble(QStringView s, QChar decimal) {
    if (s.isEmpty() || s.size() > 64)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(s.size()));
    for (const QChar c : s) {
        if (c == decimal)
            bytes += '.';
        else if (c.unicode() > 127)
            return std::nullopt;
        else
            bytes += static_cast<char>(c.unicode());
    }
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    if (*first == '+')
        ++first;
    if (first == last || !(*first == '-' || *first == '.' || (*first >= '0' && *first <= '9')))
        return std::nullopt;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return v;
}

int digitOf(QChar c) {
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// The text from two characters after the first ":" (the header's ": " or ":\t").
QString afterColon(const QString& line) {
    const qsizetype at = line.indexOf(u':');
    return at < 0 ? QString() : line.mid(at + 2);
}

// The text after the n-th TAB; empty when the line has fewer.
QString afterTab(const QString& line, int n) {
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = line.indexOf(u'\t', at + 1);
        if (at < 0)
            return {};
    }
    return line.mid(at + 1);
}

QChar lastChar(const QString& line) {
    return line.isEmpty() ? QChar() : line.back();
}

// The shared format settings that parse the data lines of a layout.
void syncSettings(TDataFileFormat& f) {
    FormatSettings s;
    s.DateSeparator = f.DateSeparator;
    s.TimeSeparator = f.TimeSeparator;
    s.DecimalSeparator = f.DecimalSeparator;
    s.ShortDateFormat = f.DateOrder;
    s.LongTimeFormat = QStringLiteral("hh%1nn%1ss").arg(f.TimeSeparator);
    s.TwoDigitYearPivot = DataFileYearPivot;
    f.Settings = s;
}

uint16_t modelChannels(int model) {
    return IsValidLoggerType(model) ? LoggerTypeTable[model].Channels : 0;
}

// The model whose ID prefix is Prefix (any case); "V" is model 23's short prefix.
std::optional<int> modelWithPrefix(const QString& prefix) {
    if (prefix.isEmpty())
        return std::nullopt;
    if (prefix == u"V")
        return static_cast<int>(KvoHeartNr);
    for (int m = 0; m < LoggerTypeCount; ++m) {
        if (LoggerTypeTable[m].IdPrefix.compare(prefix, Qt::CaseInsensitive) == 0)
            return m;
    }
    return std::nullopt;
}

// A caption line: after ": " the caption, TAB, the short caption, TAB, then the decimals digit
// and, as the third character, "2" for an inverted channel.
void readCaption(const QString& line, TChT& entry) {
    const QString text = afterColon(line);
    const QStringList parts = text.split(u'\t');
    const QString rest = afterTab(text, 2);
    const int decimals = rest.isEmpty() ? -1 : digitOf(rest[0]);
    if (parts.size() < 3 || decimals < 0)
        fail(QStringLiteral("No channel decimals"), line);
    entry.Caption = parts[0];
    entry.ShortCaption = parts[1];
    entry.Decimals = static_cast<uint8_t>(decimals);
    entry.Inverted = rest.size() >= 3 && rest[2] == u'2';
}

// The tags the reader looks for, from the table the writers use. Those it wants followed by a
// TAB carry one ("#1\t" is not "#10"); "#7" and "#8" must be a line's first field.
struct TReaderTags {
    static QString tabbed(QStringView Tag) { return Tag.toString() + u'\t'; }
    static QString bare(QStringView Tag) { return Tag.toString(); }

    QString Recorder = tabbed(DataFileTags::Recorder.Tag);
    QString FileType = tabbed(DataFileTags::FileType.Tag);
    QString Channels = tabbed(DataFileTags::Channels.Tag);
    QString FieldSeparation = tabbed(DataFileTags::FieldSeparation.Tag);
    QString DecimalPoint = tabbed(DataFileTags::DecimalPoint.Tag);
    QString DateDef = bare(DataFileTags::DateDef.Tag);
    QString TimeDef = bare(DataFileTags::TimeDef.Tag);
    QString Reconversion = bare(DataFileTags::Reconversion.Tag);
    QString NoTemperatureCorrection = bare(DataFileTags::NoTemperatureCorrection.Tag);
    QString PressureOffset = bare(DataFileTags::PressureOffset.Tag);
    QString ConductivityOffset = bare(DataFileTags::ConductivityOffset.Tag);
    QString LineColour = bare(DataFileTags::LineColour.Tag);
    QString RateOfChange = tabbed(DataFileTags::RateOfChange.Tag);
    QString TemperatureOffset = bare(DataFileTags::TemperatureOffset.Tag);
    QString LinearCorrection = bare(DataFileTags::ConductivityLinearCorrection.Tag);
    QString PressureLinearCorrection = bare(DataFileTags::PressureLinearCorrection.Tag);
    QString PressureLinearEstimation = bare(DataFileTags::PressureLinearEstimation.Tag);
    QString TimeLinearCorrection = bare(DataFileTags::TimeLinearCorrection.Tag);
    QString TrendType = tabbed(DataFileTags::TrendType.Tag);
    QString ConductivityLoad = bare(DataFileTags::ConductivityLoad.Tag);
    QString Data = bare(DataFileTags::Data.Tag);
    QString ChartSetup = bare(DataFileTags::ChartSetup);
    // Channel 1's tag "#9" with its TAB, the others bare.
    std::array<QString, 9> ChannelLines = [] {
        std::array<QString, 9> c;
        for (std::size_t k = 0; k < c.size(); ++k)
            c[k] = k == 0 ? tabbed(DataFileTags::ChannelTags[k]) : bare(DataFileTags::ChannelTags[k]);
        return c;
    }();

    // In the order they are tested: the first one a line holds decides.
    QStringList inOrder() const {
        const auto& c = ChannelLines;
        return {Recorder,
                FileType,
                Channels,
                FieldSeparation,
                DecimalPoint,
                DateDef,
                TimeDef,
                c[0],
                c[1],
                Reconversion,
                NoTemperatureCorrection,
                PressureOffset,
                c[2],
                ConductivityOffset,
                c[3],
                LineColour,
                RateOfChange,
                TemperatureOffset,
                c[4],
                c[5],
                c[6],
                c[7],
                LinearCorrection,
                PressureLinearCorrection,
                PressureLinearEstimation,
                TimeLinearCorrection,
                TrendType,
                ConductivityLoad,
                c[8],
                Data,
                ChartSetup};
    }
};

const TReaderTags& readerTags() {
    static const TReaderTags tags;
    return tags;
}

// Line trimmed of blanks and line ends, but not of the TABs that end it.
QString keepTrailingTabs(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] != u'\t' && line[end - 1].isSpace())
        --end;
    qsizetype start = 0;
    while (start < end && line[start] != u'\t' && line[start].isSpace())
        ++start;
    return line.mid(start, end - start);
}

int captionEntry(const QString& tag) {
    const auto& lines = readerTags().ChannelLines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (tag == lines[k])
            return static_cast<int>(k);
    }
    return -1;
}

const QStringList& headerTags() {
    static const QStringList tags = readerTags().inOrder();
    return tags;
}

QString matchTag(const QString& line, const QStringList& fields) {
    const TReaderTags& t = readerTags();
    for (const QString& tag : headerTags()) {
        // "#7" and "#8" stand alone as the first field; the others may stand anywhere.
        const bool matches = (tag == t.DateDef || tag == t.TimeDef) ? fields[0] == tag : line.contains(tag);
        if (matches)
            return tag;
    }
    return {};
}

void applyTag(const QString& tag, const QString& line, const QStringList& f, TData& data,
              TDataFileReading& r) {
    const TReaderTags& t = readerTags();
    TDataFileFormat& fmt = r.Format;
    const QChar last = lastChar(line);
    const int caption = captionEntry(tag);
    if (caption >= 0) {
        readCaption(line, r.Channels[static_cast<std::size_t>(caption)]);
        if (caption == 1) {
            if (r.Channels[1].ShortCaption.startsWith(u'S', Qt::CaseInsensitive))
                r.Channels[1].ColorIndex = 3;
            if (r.Channels[0].ShortCaption.startsWith(u'P'))
                r.Channels[0].ColorIndex = 2;
        }
        return;
    }
    QString& notes = r.Notes.Notes;
    if (tag == t.Recorder) {
        QString letters;
        for (const QChar c : f.back().toUpper()) {
            if (c.isLetter())
                letters += c;
        }
        if (const auto m = modelWithPrefix(letters))
            r.Model = *m;
    } else if (tag == t.FileType) {
        fmt.Joined = last == u'1';
    } else if (tag == t.Channels) {
        const int n = digitOf(last);
        if (n < 0)
            fail(QStringLiteral("No channel count"), line);
        fmt.ChannelCount = static_cast<uint16_t>(n);
    } else if (tag == t.FieldSeparation) {
        fmt.FieldSeparator = last == u'1' ? QChar(u' ') : QChar(u'\t');
    } else if (tag == t.DecimalPoint) {
        fmt.DecimalSeparator = last == u'1' ? QChar(u'.') : (last == u'0' ? QChar(u',') : last);
    } else if (tag == t.DateDef) {
        if (f.size() == 4) {
            const QString& order = f[2];
            fmt.DateOrder = order == u"1"   ? QStringLiteral("mm.dd.yy")
                            : order == u"0" ? QStringLiteral("dd.mm.yy")
                                            : order;
            const QString& sep = f[3];
            if (sep == u"1")
                fmt.DateSeparator = u'/';
            else if (sep == u"2")
                fmt.DateSeparator = u'-';
            else if (sep == u"0")
                fmt.DateSeparator = u'.';
            else if (sep.size() == 1)
                fmt.DateSeparator = sep[0];
        } else if (f.size() == 3 && f[2].size() == 1) {
            fmt.DateSeparator = f[2][0];
        }
    } else if (tag == t.TimeDef) {
        if (f.size() == 3) {
            const QString& sep = f[2];
            if (sep == u"1")
                fmt.TimeSeparator = u'.';
            else if (sep == u"0")
                fmt.TimeSeparator = u':';
            else if (sep.size() == 1)
                fmt.TimeSeparator = sep[0];
        }
    } else if (tag == t.Reconversion) {
        if (last == u'1')
            notes += QStringLiteral("-Reconverted");
    } else if (tag == t.NoTemperatureCorrection) {
        if (last == u'1')
            notes += QStringLiteral("- No Pressure Temp. Cor.");
    } else if (tag == t.PressureOffset) {
        // The flag is the third field; the writer puts the offset value after it, so the
        // line's last character is a digit of the value.
        if (afterTab(line, 2).startsWith(u'1'))
            notes += QStringLiteral("- Pressure Offset Cor.");
    } else if (tag == t.ConductivityOffset) {
        if (afterTab(line, 2).startsWith(u'1'))
            notes += QStringLiteral("- Salinity offset corr:") + afterTab(line, 3);
    } else if (tag == t.LineColour) {
        const QString digits = afterColon(line);
        for (std::size_t e = 0; e < 4; ++e) {
            const qsizetype at = static_cast<qsizetype>(2 * e);
            if (at >= digits.size())
                break;
            const int d = digitOf(digits[at]);
            if (d < 0)
                fail(QStringLiteral("No colour index"), line);
            r.Channels[e].ColorIndex = static_cast<uint8_t>(d);
        }
    } else if (tag == t.RateOfChange) {
        r.Notes.SecondLine = afterColon(line);
    } else if (tag == t.TemperatureOffset) {
        if (afterTab(line, 2).startsWith(u'1'))
            notes += QStringLiteral("- Temperature Offset Cor.");
    } else if (tag == t.LinearCorrection) {
        notes += QStringLiteral("- Linear Salinity adj.");
    } else if (tag == t.PressureLinearCorrection) {
        notes += QStringLiteral("- Linear Press. adj.");
    } else if (tag == t.PressureLinearEstimation) {
        notes += QStringLiteral("- OCR Lin. Press. Calc.");
    } else if (tag == t.TimeLinearCorrection) {
        notes += QStringLiteral("- Time linear adj.");
    } else if (tag == t.TrendType) {
        const auto v = parseInt64(afterColon(line).trimmed());
        if (!v || *v < 0 || *v > 255)
            fail(QStringLiteral("No trend type"), line);
        r.Notes.Tag30 = static_cast<uint8_t>(*v);
    } else if (tag == t.ConductivityLoad) {
        if (afterTab(line, 2).startsWith(u'1')) {
            const QString third = afterTab(line, 3);
            notes += QStringLiteral("- Salinity load corr:") + third.section(u'\t', 0, 0) + u';' +
                     afterTab(line, 4);
        }
    } else if (tag == t.Data) {
        data.AddHeaderLine(line);
        if (f.size() > 2) {
            const auto v = parseInt64(f[2].trimmed());
            if (!v)
                fail(QStringLiteral("No row count"), line);
            int64_t rows = std::max<int64_t>(*v, 0);
            if (r.FileSize >= 0)
                rows = std::min<int64_t>(rows, r.FileSize / MinimumRowBytes + 1);
            rows = std::min<int64_t>(rows, std::numeric_limits<int>::max());
            data.SetCapacity(static_cast<int>(rows));
        }
    } else if (tag == t.ChartSetup) {
        data.AddHeaderLine(line);
        if (f.size() > 1 && f[1] == u"Series" && data.ChannelCount() < MaxDataFileChannels)
            data.SetSeries(0, {}, 0, 0, {}, f.size() > 7 ? f[7] : QString());
    }
}

QString withoutExtension(const QString& name) {
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > slash ? name.left(dot) : name;
}

// Text files hold no control bytes but TAB, LF, FF, CR (and a closing ^Z); anything else in
// the first bytes means the file is not text, so not a data file this program writes or reads.
bool startsLikeText(const QString& fileName) {
    QFile f;
    if (QString reason; !OpenForReading(f, fileName, reason))
        return true; // the reading proper reports the error
    const QByteArray head = f.read(64 * 1024);
    return std::none_of(head.begin(), head.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != 0x1A) || b == 0x7F;
    });
}

// Whether the file's last byte ends a line: the program ends every row it writes with one.
bool endsWithLineEnd(const QString& fileName) {
    QFile f;
    if (QString reason; !OpenForReading(f, fileName, reason) || f.size() == 0)
        return true;
    char last = 0;
    return !f.seek(f.size() - 1) || !f.getChar(&last) || last == '\n' || last == '\r';
}

qsizetype fieldCount(const QString& line, QChar separator) {
    return line.trimmed().split(separator, Qt::SkipEmptyParts).size();
}

// The model a header-less file's name points to: the only model whose ID prefix the name
// holds (for the current model 23 also "V"); the current model otherwise.
int guessModel(const QString& fileName, int current) {
    const QString name = withoutExtension(QFileInfo(fileName).fileName()).toUpper();
    int found = -1;
    int count = 0;
    for (int m = 0; m < LoggerTypeCount; ++m) {
        const QString prefix = LoggerTypeTable[m].IdPrefix.toUpper();
        const bool candidate = (!prefix.isEmpty() && name.contains(prefix)) ||
                               (m == KvoHeartNr && current == KvoHeartNr && name.contains(u'V'));
        if (candidate) {
            found = m;
            ++count;
        }
    }
    return count == 1 ? found : current;
}

// One sound recording's samples as the conversion writes them: the sample count, the total
// (either decimal separator), a text line, then the samples. Throws AppError naming the line
// and what is wrong with it; Data gets one row a sample, numbered from 1.
void readSoundSamples(TextReader& F, TData& Data) {
    const auto failAt = [](qint64 lineNr, const QString& what) {
        throw AppError(QStringLiteral("line %1: %2").arg(lineNr).arg(what));
    };
    const auto readOrEnd = [&F](QString& line, qint64 lineNr, const char* missing) {
        if (F.readLine(line))
            return;
        if (!F.errorText().isEmpty())
            throw AppError(F.errorText());
        throw AppError(QStringLiteral("the file ends before line %1 (%2)").arg(lineNr).arg(QLatin1String(missing)));
    };
    QString line;
    readOrEnd(line, 1, "the sample count");
    const std::optional<int64_t> count = parseInt64(QStringView(line).trimmed());
    if (!count || *count < 0)
        failAt(1, QStringLiteral("\"%1\" is no sample count").arg(line));
    readOrEnd(line, 2, "the total");
    const QString total = line.trimmed();
    Extended totalValue = 0;
    if (!TryStrToFloat(total, totalValue, total.contains(u',') ? u',' : u'.') || !std::isfinite(totalValue))
        failAt(2, QStringLiteral("\"%1\" is no number").arg(line));
    readOrEnd(line, 3, "the text line");

    int64_t samples = 0;
    qint64 lineNr = 3;
    std::optional<double> value[1];
    while (F.readLine(line)) {
        ++lineNr;
        const QStringView t = QStringView(line).trimmed();
        std::optional<double> v = parseDouble(t, u'.');
        if (!v)
            v = parseDouble(t, u',');
        if (!v || !std::isfinite(*v))
            failAt(lineNr, QStringLiteral("\"%1\" is no sample").arg(line));
        ++samples;
        // Past the count the file is refused anyway: only counted.
        if (samples <= *count) {
            value[0] = v;
            Data.AddRow(static_cast<uint32_t>(samples), value, static_cast<TDateTime>(samples - 1) / 86400.0);
        }
    }
    if (!F.errorText().isEmpty())
        throw AppError(F.errorText());
    if (samples != *count)
        throw AppError(QStringLiteral("%1 samples announced, %2 found").arg(*count).arg(samples));
}

} // namespace

// --- View kinds --------------------------------------------------------------------------------

int ViewKindFromExtension(const QString& Ext) {
    for (const auto& k : kindExtensions) {
        if (Ext.size() >= 1 && Ext[0] == u'.' && QStringView(Ext).mid(1) == QStringView(k.Ext))
            return k.Kind;
    }
    return ViewKindDat;
}

QString ExtensionFromViewKind(int Kind) {
    for (const auto& k : kindExtensions) {
        if (k.Kind == Kind)
            return QString::fromUtf16(k.Ext);
    }
    return QStringLiteral("DAT");
}

// --- Channel captions and the layout from the settings -------------------------------------------

std::array<TChT, 9> DefaultChannelCaptions() {
    const auto e = [](const char16_t* caption, const char16_t* shortCaption, uint8_t decimals,
                      uint8_t colour) {
        return TChT{QString::fromUtf16(caption), QString::fromUtf16(shortCaption), decimals, false, colour};
    };
    return {
        e(u"Temperature(\u00B0C)", u"Temp.(\u00B0C)", 3, 1),
        e(u"Pressure(bar)", u"Press(bar)", 2, 2),
        e(u"Salinity()", u"Salt()", 2, 3),
        e(u"Tilt angle(\u00B0)", u"Tilt(\u00B0)", 1, 4),
        e(u"Tilt angle(\u00B0)", u"Tilt-Z(\u00B0)", 1, 5),
        e(u"Compass(\u00B0)", u"Heading(\u00B0)", 1, 6),
        e(u"Compass(\u00B0)", u"4point(\u00B0)", 1, 7),
        e(u"Compass(\u00B0)", u"Dip Angle(\u00B0)", 1, 8),
        e(u"Mag.vec(nT)", u"Mag.vec(nT)", 1, 9),
    };
}

void SetDefaultChannelCaptions() {
    ChannelTitles = DefaultChannelCaptions();
}

namespace {

// Step 1 of the header reader and the base of ApplyDataFileFormat: the settings' layout with
// the model's channel count. DateOrderText is the order text of the header reader ("." between
// the fields) unless the settings' own separator is wanted.
TDataFileFormat formatFromSettings(const TDataFileFormatSettings& s, int model, bool withSeparator) {
    TDataFileFormat f;
    f.DecimalSeparator = s.DP == 1 ? u'.' : u',';
    f.DateSeparator = s.DS == 1 ? u'/' : (s.DS == 2 ? u'-' : u'.');
    f.TimeSeparator = s.TS == 1 ? u'.' : u':';
    f.FieldSeparator = s.FS == 1 ? u' ' : u'\t';
    const QChar sep = withSeparator ? f.DateSeparator : QChar(u'.');
    f.DateOrder = s.DF == 1 ? QStringLiteral("mm%1dd%1yy").arg(sep) : QStringLiteral("dd%1mm%1yy").arg(sep);
    f.ChannelCount = modelChannels(model);
    f.Joined = s.DTT == 0;
    syncSettings(f);
    return f;
}

} // namespace

void ApplyDataFileFormat(TDataFileReading& Reading) {
    Reading.Format = formatFromSettings(Reading.Settings, Reading.Model, true);
    Reading.Notes.Notes.clear();
}

void ApplyDataFileFormat() {
    ApplyDateTimeFormat();
    TDataFileFormat f = CopyDataFileFormat();
    f.ChannelCount = modelChannels(CurrentLogger ? static_cast<int>(CurrentLogger->GetLoggerType()) : 0);
    SetDataFileFormat(f);
}

// --- Detecting the layout of a line -------------------------------------------------------------

bool DetectDataLineFormat(const QString& Line, TDataFileFormat& F) {
    bool same = true;
    const auto set = [&same](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            same = false;
        }
    };

    // 1. Field separator, and date and time in one field when a blank follows the first TAB soon.
    const qsizetype tab = Line.indexOf(u'\t');
    if (tab < 0) {
        set(F.FieldSeparator, QChar(u' '));
        set(F.Joined, false);
    } else {
        set(F.FieldSeparator, QChar(u'\t'));
        set(F.Joined, Line.mid(tab, 17).contains(u' '));
    }
    // 2. Date separator from characters 3 to 10.
    const QString head = Line.mid(2, 8);
    set(F.DateSeparator,
        head.contains(u'/') ? QChar(u'/') : (head.contains(u'-') ? QChar(u'-') : QChar(u'.')));
    // 3. Time separator.
    set(F.TimeSeparator, Line.contains(u':') ? QChar(u':') : QChar(u'.'));
    // 4. Date order from the digits around the first date separator.
    const qsizetype ds = Line.indexOf(F.DateSeparator);
    if (ds >= 3) {
        bool okA = false, okB = false;
        const int a = Line.mid(ds - 2, 2).toInt(&okA);
        const int b = Line.mid(ds + 1, 2).toInt(&okB);
        if (okA && okB) {
            const auto order = F.Settings.Order();
            if (a > 12 && b < 13) {
                if (order == FormatSettings::DateOrder::MDY)
                    same = false;
                F.DateOrder = QStringLiteral("dd.mm.yy");
            } else if (a <= 12 && b >= 13) {
                if (order == FormatSettings::DateOrder::DMY)
                    same = false;
                F.DateOrder = QStringLiteral("mm.dd.yy");
            }
        }
    }
    // 5. Channel count from the field separators.
    const int separators = static_cast<int>(Line.count(F.FieldSeparator));
    const int fixed = F.Joined ? 1 : 2;
    if (separators != F.ChannelCount + fixed) {
        F.ChannelCount = static_cast<uint16_t>(std::clamp(separators - fixed, 0, 0xFFFF));
        same = false;
    }
    // 6. Decimal separator, unless the line holds a missing value.
    if (!Line.contains(u'_')) {
        if (Line.contains(u','))
            set(F.DecimalSeparator, QChar(u','));
        else
            set(F.DecimalSeparator, QChar(u'.'));
    }
    syncSettings(F);
    return same;
}

// --- The header ---------------------------------------------------------------------------------

void ReadDataFileHeader(TextReader& F, QString& Line, TData& Data, TDataFileReading& R) {
    R.Format = formatFromSettings(R.Settings, R.Model, false);
    R.Notes = TDataFileNotes{};
    R.Channels = DefaultChannelCaptions();

    QString raw = Line;
    Line = Line.trimmed();
    while (IsDataFileHeaderLine(Line)) {
        const QStringList fields = Line.split(u'\t');
        const QString tag = matchTag(Line, fields);
        if (tag == readerTags().ChartSetup) {
            // A chart set-up line keeps its empty last fields: they count (a pasteurisation line
            // without extra text ends in a TAB, and with one field fewer would be no such line).
            const QString whole = keepTrailingTabs(raw);
            applyTag(tag, whole, whole.split(u'\t'), Data, R);
        } else if (!tag.isEmpty()) {
            applyTag(tag, Line, fields, Data, R);
        }
        if (!F.readLine(raw)) {
            if (!F.errorText().isEmpty())
                throw AppError(F.errorText());
            Line.clear();
            break;
        }
        Line = raw.trimmed();
    }

    // The decimal separator the data really use: the first line's last field tells.
    const qsizetype lastSeparator = Line.lastIndexOf(R.Format.FieldSeparator);
    if (lastSeparator >= 0) {
        const QString value = Line.mid(lastSeparator + 1);
        if (value.contains(u'.'))
            R.Format.DecimalSeparator = u'.';
        else if (value.contains(u','))
            R.Format.DecimalSeparator = u',';
    }
    syncSettings(R.Format);
}

// --- Data lines -----------------------------------------------------------------------------------

void ReadDataLine(const QString& Line, TData& Data, const TDataFileFormat& Format) {
    if (Line.trimmed().isEmpty())
        return;
    const QStringList raw = Line.split(Format.FieldSeparator);
    const auto field = [&raw](qsizetype i) { return i < raw.size() ? raw[i].trimmed() : QString(); };
    const auto unquote = [](QString s) {
        if (s.contains(u'"'))
            s = s.size() < 3 ? QStringLiteral("_") : s.mid(1, s.size() - 2);
        return s;
    };

    // Measurement number: missing (0) when empty, marked missing, negative or no integer.
    uint32_t measNr = 0;
    const QString number = field(0);
    if (!number.contains(u'_')) {
        const auto v = parseInt64(number);
        if (v && *v >= 0 && *v <= std::numeric_limits<uint32_t>::max())
            measNr = static_cast<uint32_t>(*v);
    }

    const qsizetype firstValue = Format.Joined ? 2 : 3;
    const QString stamp = Format.Joined ? unquote(field(1)) : field(1) + u' ' + field(2);
    TDateTime time = 0;
    const bool pivotOk = Format.Settings.TwoDigitYearPivot == DataFileYearPivot;
    FormatSettings own;
    if (!pivotOk) {
        own = Format.Settings;
        own.TwoDigitYearPivot = DataFileYearPivot;
    }
    if (!TryStrToDateTime(stamp, time, pivotOk ? Format.Settings : own))
        fail(QStringLiteral("No date and time"), Line);

    const int channels = Data.ChannelCount();
    std::array<std::optional<double>, MaxDataFileChannels> fixedValues{};
    std::vector<std::optional<double>> manyValues;
    std::span<std::optional<double>> values;
    if (channels <= MaxDataFileChannels) {
        values = std::span(fixedValues).first(static_cast<std::size_t>(channels));
    } else {
        manyValues.resize(static_cast<std::size_t>(channels));
        values = manyValues;
    }
    for (int c = 0; c < channels; ++c) {
        const qsizetype i = firstValue + c;
        if (i >= raw.size())
            break;
        const QString text = unquote(raw[i].trimmed());
        if (text.isEmpty() || text.contains(u'_'))
            continue;
        if (!text.contains(Format.DecimalSeparator)) {
            const auto v = parseInt64(text);
            if (!v)
                fail(QStringLiteral("No integer value"), Line);
            values[static_cast<std::size_t>(c)] = static_cast<double>(*v);
        } else {
            const auto v = parseDouble(text, Format.DecimalSeparator);
            if (!v)
                fail(QStringLiteral("No number value"), Line);
            values[static_cast<std::size_t>(c)] = *v;
        }
    }
    Data.AddRow(measNr, values, time);
}

// --- Data lines in the file's own layout -----------------------------------------------------------

namespace {

bool isDigit16(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A printable ASCII character that is no digit and no quote: it cannot be mistaken for part of
// a number, and unquoting leaves it alone.
bool plainMark(QChar c) {
    const char16_t u = c.unicode();
    return u > u' ' && u < 127 && !isDigit16(u) && u != u'"';
}

// 1..MaxDigits digits from p (not more), as Count digits of Value; p moves past them.
bool readDigits(const char16_t*& p, const char16_t* end, int maxDigits, int& value, int& count) {
    int v = 0;
    int n = 0;
    while (p < end && isDigit16(*p)) {
        if (++n > maxDigits)
            return false;
        v = v * 10 + (*p - u'0');
        ++p;
    }
    value = v;
    count = n;
    return n > 0;
}

bool readDigits(const char16_t*& p, const char16_t* end, int maxDigits, int& value) {
    int count = 0;
    return readDigits(p, end, maxDigits, value, count);
}

bool skip(const char16_t*& p, const char16_t* end, QChar c) {
    if (p >= end || *p != c.unicode())
        return false;
    ++p;
    return true;
}

// The marker TryStrToTime strips from the end of a time: none of it may end in a digit, or a
// time of digits alone could lose its last digit to it.
bool markerSafe(const QString& marker) {
    return marker.isEmpty() || !isDigit16(marker.back().unicode());
}

} // namespace

TDataLineReader::TDataLineReader(TData& Data, const TDataFileFormat& Format) : data_(Data), format_(Format) {
    const FormatSettings& fs = Format.Settings;
    const QChar field = Format.FieldSeparator;
    const QChar decimal = Format.DecimalSeparator;
    // Only separators that the general parse splits in the same places: a TAB or a blank
    // between the fields (a blank only when date and time are fields of their own), date and
    // time separators that are no blank, no field separator and no digit, and a decimal
    // separator that is no sign and no missing mark.
    enabled_ = (field == u'\t' || (field == u' ' && !Format.Joined)) && plainMark(fs.DateSeparator) &&
               plainMark(fs.TimeSeparator) && !isDigit16(fs.DecimalSeparator.unicode()) && plainMark(decimal) &&
               decimal != u'-' && decimal != u'+' && decimal != u'_' && markerSafe(fs.TimeAMString) &&
               markerSafe(fs.TimePMString);
    order_ = fs.Order();
}

void TDataLineReader::Read(const QString& Line) {
    if (enabled_ && readDirect(Line)) {
        ++direct_;
        return;
    }
    ReadDataLine(Line, data_, format_);
}

// The row of a line that consists of: the measurement number (digits), the field separator,
// the date (three fields of digits with the date separator), a blank (joined) or the field
// separator, the time (three fields of one or two digits with the time separator), and per
// channel the field separator and a value: empty or holding "_" (missing), or digits with an
// optional "-" and decimal separator. False, with nothing added, for anything else; the
// general parse then reads the line (or rejects it).
bool TDataLineReader::readDirect(QStringView Line) {
    const char16_t* p = Line.utf16();
    const char16_t* const end = p + Line.size();
    const QChar fieldSeparator = format_.FieldSeparator;
    const FormatSettings& fs = format_.Settings;

    // Measurement number: a negative or too large one is the general parse's (it reads 0).
    uint32_t measNr = 0;
    {
        const char16_t* q = p;
        uint64_t v = 0;
        while (q < end && isDigit16(*q) && q - p < 11) {
            v = v * 10 + static_cast<uint64_t>(*q - u'0');
            ++q;
        }
        if (q == p || v > std::numeric_limits<uint32_t>::max())
            return false;
        measNr = static_cast<uint32_t>(v);
        p = q;
    }
    if (!skip(p, end, fieldSeparator))
        return false;

    // Date as TryStrToDate reads it: up to four digits a field, day and month up to two, a
    // year of one or two digits by the pivot of the data files.
    std::array<int, 3> d{};
    std::array<int, 3> digits{};
    if (!readDigits(p, end, 4, d[0], digits[0]) || !skip(p, end, fs.DateSeparator) ||
        !readDigits(p, end, 4, d[1], digits[1]) || !skip(p, end, fs.DateSeparator) ||
        !readDigits(p, end, 4, d[2], digits[2]))
        return false;
    std::size_t yi = 2, mi = 1, di = 0;
    if (order_ == FormatSettings::DateOrder::YMD) {
        yi = 0;
        di = 2;
    } else if (order_ == FormatSettings::DateOrder::MDY) {
        mi = 0;
        di = 1;
    }
    if (digits[mi] > 2 || digits[di] > 2)
        return false;
    const int year = digits[yi] > 2 ? d[yi] : (d[yi] < DataFileYearPivot ? 2000 + d[yi] : 1900 + d[yi]);
    if (year != year_ || d[mi] != month_ || d[di] != day_) {
        TDateTime date = 0;
        // Days before 1899-12-30 combine with the time otherwise: the general parse's.
        if (!TryEncodeDate(year, d[mi], d[di], date) || date < 0)
            return false;
        year_ = year;
        month_ = d[mi];
        day_ = d[di];
        date_ = date;
    }
    if (!skip(p, end, format_.Joined ? QChar(u' ') : fieldSeparator))
        return false;

    // Time: hours, minutes and seconds; no fraction, no AM/PM.
    int h = 0, n = 0, sec = 0;
    if (!readDigits(p, end, 2, h) || !skip(p, end, fs.TimeSeparator) || !readDigits(p, end, 2, n) ||
        !skip(p, end, fs.TimeSeparator) || !readDigits(p, end, 2, sec))
        return false;
    if (p < end && *p != fieldSeparator.unicode())
        return false;
    TDateTime time = 0;
    if (!TryEncodeTime(h, n, sec, 0, time))
        return false;

    // Values by position; a line with fewer fields leaves the rest missing, fields beyond the
    // channels are not looked at.
    const std::size_t channels = static_cast<std::size_t>(data_.ChannelCount());
    if (values_.size() != channels)
        values_.resize(channels);
    const char16_t decimal = format_.DecimalSeparator.unicode();
    const char16_t separator = fieldSeparator.unicode();
    for (std::size_t c = 0; c < channels; ++c) {
        auto& value = values_[c];
        value.reset();
        if (p >= end) {
            continue;
        }
        ++p; // the field separator
        const char16_t* const first = p;
        bool missing = false;
        bool hasDecimal = false;
        while (p < end && *p != separator) {
            const char16_t ch = *p;
            if (ch == u'_')
                missing = true;
            else if (ch == decimal)
                hasDecimal = true;
            else if (!isDigit16(ch) && ch != u'-')
                return false;
            ++p;
        }
        const auto size = static_cast<std::size_t>(p - first);
        if (size == 0 || missing)
            continue;
        // The bytes parseInt64 and parseDouble hand to from_chars.
        char bytes[64];
        if (size > (hasDecimal ? 64u : 20u))
            return false;
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = first[i] == decimal ? '.' : static_cast<char>(first[i]);
        const char* b = bytes;
        const char* const e = bytes + size;
        if (!hasDecimal) {
            int64_t v = 0;
            const auto [ptr, ec] = std::from_chars(b, e, v);
            if (ec != std::errc() || ptr != e)
                return false;
            value = static_cast<double>(v);
        } else {
            double v = 0;
            const auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::general);
            if (ec != std::errc() || ptr != e)
                return false;
            value = v;
        }
    }
    data_.AddRow(measNr, values_, date_ + time);
    return true;
}

// --- The conversion report's pasteurisation results ---------------------------------------------

bool ReadCitPasteurisationData(const QString& FileName, TPasteurisationResults& Pu) {
    const QString cit = TQvFile::FindExisting(withoutExtension(FileName) + QStringLiteral(".CIT"));
    TextReader f;
    if (cit.isEmpty() || !QFileInfo(cit).isFile() || !f.open(cit)) {
        Pu.PuFound = false;
        return false;
    }
    Pu.PuFound = false;
    Pu.Co2Found = false;
    // The 7 characters two after the line's first ":", trimmed.
    const auto value = [](const QString& line) {
        const qsizetype at = line.indexOf(u':');
        return at < 0 ? QString() : line.mid(at + 2, 7).trimmed();
    };
    QString line;
    while (f.readLine(line)) {
        if (line.contains(u"#Pasteurisation data")) {
            QString total, time, reference;
            if (f.readLine(line) && f.readLine(total) && f.readLine(time) && f.readLine(reference)) {
                Pu.PuValueText = value(total);
                Pu.PuTimeAboveLimitText = value(time);
                Pu.PuReferenceText = value(reference);
                Pu.PuFound = true;
            }
        } else if (line.contains(u"#Co2 data")) {
            QString co2;
            if (f.readLine(line) && f.readLine(co2)) {
                Pu.Co2MaxText = value(co2);
                Pu.Co2Found = true;
            }
        }
    }
    return true;
}

bool ReadCitPasteurisationData(const QString& FileName) {
    return ReadCitPasteurisationData(FileName, ConversionResults().Pasteurisation);
}

// --- Opening -------------------------------------------------------------------------------------

TDataFileLoad LoadDataFile(const TDataFileRequest& Request) {
    TDataFileLoad out;
    const int kind = Request.Kind == ViewKindAny ? ViewKindDat : Request.Kind;
    const QString ext = ExtensionFromViewKind(kind);
    const QString base = withoutExtension(Request.FileName);
    const QString file = base + u'.' + ext;
    const QString titleBase = base + ext;
    out.DataFileName = file;
    out.ShowPoints = ext == u"HAT";

    // Named as documented; found in whatever case the extension has on disk.
    const QString real = TQvFile::FindExisting(file);
    // A link, a FIFO or a folder at the name is named as what it is: it is not read (a link is
    // not followed, a FIFO not waited on), and neither "does not exist" nor the settings are why.
    if (const QString at = real.isEmpty() ? file : real; !NothingAt(at)) {
        if (const QString why = WhyNotReadable(at); !why.isEmpty()) {
            out.ErrorText = at + QStringLiteral(": ") + why;
            return out;
        }
    }
    const bool exists = !real.isEmpty() && QFileInfo(real).isFile();
    if (exists)
        out.DataFileName = real;

    // (A sound sample file says which line it misses.)
    if (exists && kind != ViewKindSfs && QFileInfo(real).size() == 0) {
        out.ErrorText = EmptyDataFileText(real);
        return out;
    }
    // (A sound sample file says at which line it stops being one.)
    if (exists && kind != ViewKindSfs && !startsLikeText(real)) {
        out.ErrorText = NotADataFileText(real);
        return out;
    }
    if (kind == ViewKindDab && exists) {
        TextReader f;
        QString first;
        if (!f.open(real) || (!f.readLine(first) && !f.errorText().isEmpty())) {
            out.ErrorText = QStringLiteral("Error reading ") + file;
            return out;
        }
        if (!first.contains(DataFileTags::RawDateTime.Tag)) {
            out.ErrorText =
                QStringLiteral("The ") + file + QStringLiteral(" is an old type. Please Reconvert.");
            return out;
        }
    }
    if (!exists) {
        out.ErrorText = file + QStringLiteral(" does not exist.");
        return out;
    }

    TDataFileReading& r = out.Reading;
    r.Model = Request.Model;
    r.FileSize = QFileInfo(real).size();
    r.Channels = DefaultChannelCaptions();
    r.Settings = Request.Settings;

    if (kind == ViewKindSfs) {
        try {
            TextReader f;
            if (!f.open(real))
                throw AppError(f.errorText());
            auto data = std::make_shared<TData>();
            data->FileName = real;
            TChannelLayout layout;
            layout.Title1 = titleBase;
            layout.LoggerType = r.Model;
            layout.SequenceNr = Request.SequenceNr;
            layout.SerialNr = Request.SerialNr;
            layout.Channels = r.Channels;
            layout.Channels[0] = TChT{QStringLiteral("Sound sample"), QStringLiteral("Sample"), 0, false, 1};
            layout.ChannelCount = 1;
            layout.FileKind = kind;
            data->InitChannelLayout(layout);
            readSoundSamples(f, *data);
            out.Data = std::move(data);
        } catch (const AppError& e) {
            out.Data.reset();
            out.ErrorText = QStringLiteral("Error in reading ") + file + u'\n' + e.text();
        } catch (const std::bad_alloc&) {
            out.Data.reset();
            out.ErrorText = QStringLiteral("Error in reading ") + file;
        }
        return out;
    }

    bool header = false;
    try {
        TextReader f;
        if (!f.open(real))
            throw AppError(f.errorText());
        QString line;
        if (!f.readLine(line) && !f.errorText().isEmpty())
            throw AppError(f.errorText());
        header = IsDataFileHeaderLine(line.trimmed());
        auto data = std::make_shared<TData>();
        data->FileName = real;

        if (header) {
            ReadDataFileHeader(f, line, *data, r);
        } else {
            ApplyDataFileFormat(r);
            r.Model = guessModel(real, Request.Model);
            out.FormatMismatch = !DetectDataLineFormat(line, r.Format);
        }

        if (data->HeaderLineCount() == 0) {
            const TPasteurisationResults& pu = Request.Pasteurisation;
            TChannelLayout layout;
            layout.Title1 = titleBase + r.Notes.Notes;
            layout.Title2 = r.Notes.SecondLine;
            layout.LoggerType = r.Model;
            layout.SequenceNr = Request.SequenceNr;
            layout.SerialNr = Request.SerialNr;
            layout.TrendType = r.Notes.Tag30;
            layout.Channels = r.Channels;
            layout.ChannelCount = std::min<int>(r.Format.ChannelCount, MaxDataFileChannels);
            layout.FileKind = kind;
            layout.Multi3D = (r.Model >= KvoTiltNr && r.Model <= KvoOrsoltNr) ||
                             (r.Model == MoorlinCTDnr && kind != ViewKindBcd);
            layout.HasPu = pu.PuFound;
            layout.HasCo2 = pu.Co2Found;
            layout.RefTemp = pu.PuReferenceText;
            layout.PuResult = pu.PuValueText;
            layout.PuTime = pu.PuTimeAboveLimitText;
            layout.Co2Text = pu.Co2MaxText;
            data->InitChannelLayout(layout);
        }

        // A last line without its line end is a row cut short when the program wrote the file
        // (every row it writes ends in one) or when it has fewer fields than the row before:
        // it is left out and the reading says so.
        const bool unterminated = !endsWithLineEnd(real);
        TDataLineReader lines(*data, r.Format);
        QString previous;
        QString next;
        for (;;) {
            if (!f.readLine(next)) {
                if (!f.errorText().isEmpty())
                    throw AppError(f.errorText());
                const bool cut =
                    unterminated && !line.trimmed().isEmpty() &&
                    (header || (!previous.isEmpty() && fieldCount(line, r.Format.FieldSeparator) <
                                                           fieldCount(previous, r.Format.FieldSeparator)));
                if (cut)
                    out.TruncatedText = TruncatedDataFileText(real, data->RowCount());
                else
                    lines.Read(line);
                break;
            }
            lines.Read(line);
            if (!line.trimmed().isEmpty())
                previous = line;
            line = std::move(next);
        }
        out.Data = std::move(data);
    } catch (const std::exception&) {
        // AppError for the file's content or a read error, bad_alloc for a table beyond memory:
        // either way no table is kept.
        out.Data.reset();
        out.TruncatedText.clear();
        out.ErrorText = header ? QStringLiteral("Error in reading ") + file
                               : QStringLiteral("Check the settings against the CIT file");
        out.ShowConversionReport = kind == ViewKindDat;
    }
    return out;
}

QString NotADataFileText(const QString& FileName) {
    return FileName +
           QStringLiteral(" is not a data file of this program: it holds binary bytes, not lines of text");
}

QString EmptyDataFileText(const QString& FileName) {
    return FileName + QStringLiteral(" is empty: it holds no data.");
}

QString TruncatedDataFileText(const QString& FileName, int Rows) {
    return FileName + QStringLiteral(" is truncated: it ends in the middle of a row. ") +
           (Rows == 1 ? QStringLiteral("1 row was read.")
                      : QString::number(Rows) + QStringLiteral(" rows were read."));
}

void OpenDataChart(const QString& FileName, int Kind) {
    const int model = CurrentLogger ? static_cast<int>(CurrentLogger->GetLoggerType()) : 0;
    if (model == KvoBrivoNr && EditionIndex == 2)
        ReadCitPasteurisationData(FileName);

    TDataFileRequest request;
    request.FileName = FileName;
    request.Kind = Kind;
    request.Model = model;
    if (CurrentLogger) {
        request.SequenceNr = CurrentLogger->SequenceNumber;
        request.SerialNr = static_cast<uint16_t>(CurrentLogger->SerialNumber);
    }
    request.Settings = DataFileFormatSettings();
    request.Pasteurisation = ConversionResults().Pasteurisation;

    ShowLoading();
    const TDataFileLoad load = LoadDataFile(request);
    CloseWait();

    constexpr int errorBox = MB_ICONERROR;
    if (load.FormatMismatch) {
        VornMessageBox(DataFileMismatchText, DataFileMismatchCaption, MB_ICONINFORMATION);
        ShellWindow().ViewTextFile(load.DataFileName, false);
    }
    if (!load.Data) {
        if (!load.ErrorText.isEmpty())
            VornMessageBox(load.ErrorText, QString(), errorBox);
        if (load.ShowConversionReport) {
            const QString mid = CurrentFiles().MidFileName();
            if (!mid.isEmpty())
                ShellWindow().ViewTextFile(withoutExtension(mid) + QStringLiteral(".CIT"), false);
        }
        return;
    }
    if (!load.TruncatedText.isEmpty())
        VornMessageBox(load.TruncatedText, QString(), MB_ICONWARNING);
    try {
        OpenDataView(load.Data, load.ShowPoints);
    } catch (const AppError&) {
        // The view could not apply the file's chart lines: no window, and the table goes.
        VornMessageBox(QStringLiteral("Error in reading ") + load.DataFileName, QString(), errorBox);
    }
}

void ViewDataFile(const QString& FileName, int Kind) {
    OpenDataChart(FileName, Kind);
}
