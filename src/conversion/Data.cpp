#include "conversion/Data.h"

#include "core/ChannelTitles.h"
#include "core/CurrentLogger.h"
#include "core/DataFileTags.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/IntegerText.h"
#include "platform/TextFile.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QBuffer>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// The resource lives in the logic library; a static library's resource initialiser is only
// linked when something calls it.
static void initRecorderFilesSetupResource() {
    Q_INIT_RESOURCE(RecorderFilesSetup);
}

const QString MissingValueText = QStringLiteral("____");

const std::array<QString, 5> ConversionDataKinds = {QStringLiteral("BPD"), QStringLiteral("VOH"),
                                                    QStringLiteral("BPI"), QStringLiteral("DAT"),
                                                    QStringLiteral("DAB")};

const std::array<QString, 2> TempUnitNames = {QStringLiteral("\u00B0C"), QStringLiteral("\u00B0F")};
const std::array<QString, 4> PressureCaptions = {QStringLiteral("Pressure"), QStringLiteral("Depth"),
                                                 QStringLiteral("Depth"), QStringLiteral("Pressure")};
const std::array<QString, 4> PressureShortCaptions = {QStringLiteral("Press"), QStringLiteral("Depth"),
                                                      QStringLiteral("Depth"), QStringLiteral("Press")};
const std::array<QString, 4> PressureUnitNames = {QStringLiteral("Bar"), QStringLiteral("m"),
                                                  QStringLiteral("fthm"), QStringLiteral("psi")};
const std::array<QString, 2> LightUnitShortNames = {QStringLiteral("lx"), QStringLiteral("lm/sqft")};
const std::array<QString, 2> LightUnitNames = {QStringLiteral("Lux"), QStringLiteral("FootCandle")};

const std::array<TColor, 10> ChannelColors = {0x0000FF, 0x0000FF, 0xFF0000, 0x008000, 0x404080,
                                              0xFF0080, 0x4080FF, 0xFF80FF, 0x008080, 0x000000};

TColor ChannelColor(int Index) {
    if (Index < 0 || Index >= static_cast<int>(ChannelColors.size()))
        return ChannelColors[0];
    return ChannelColors[static_cast<std::size_t>(Index)];
}

namespace {

struct NamedColor {
    const char16_t* Name;
    TColor Color;
};

// Written names first: ColorToString takes the first entry of a value.
constexpr NamedColor namedColors[] = {
    {u"clBlack", 0x000000},      {u"clMaroon", 0x000080},  {u"clGreen", 0x008000}, {u"clOlive", 0x008080},
    {u"clNavy", 0x800000},       {u"clPurple", 0x800080},  {u"clTeal", 0x808000},  {u"clGray", 0x808080},
    {u"clSilver", 0xC0C0C0},     {u"clRed", 0x0000FF},     {u"clLime", 0x00FF00},  {u"clYellow", 0x00FFFF},
    {u"clBlue", 0xFF0000},       {u"clFuchsia", 0xFF00FF}, {u"clAqua", 0xFFFF00},  {u"clWhite", 0xFFFFFF},
    {u"clMoneyGreen", 0xC0DCC0}, {u"clSkyBlue", 0xF0CAA6}, {u"clCream", 0xF0FBFF}, {u"clMedGray", 0xA4A0A0},
    {u"clLtGray", 0xC0C0C0},     {u"clDkGray", 0x808080},
};

// 64 bits; hexadecimal as a magnitude ("$FF00000F" is positive, a colour's bits).
std::optional<int64_t> parseInteger(QStringView text) {
    const std::optional<TIntegerText> t = ParseIntegerText(text);
    if (!t || t->Magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    const auto value = static_cast<int64_t>(t->Magnitude);
    return t->Negative ? -value : value;
}

std::optional<int> toInt(QStringView text) {
    const auto v = parseInteger(text);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

[[noreturn]] void throwConversion(const QString& field, const QString& kind, const QString& line) {
    throw AppError(QStringLiteral("'%1' is not a valid %2 value in the chart set-up line \"%3\"")
                       .arg(field, kind, line));
}

int strictInt(const QString& field, const QString& line) {
    const auto v = toInt(field);
    if (!v)
        throwConversion(field, QStringLiteral("integer"), line);
    return *v;
}

bool strictBool(const QString& field, const QString& line) {
    const QString t = field.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    const auto v = parseInteger(t);
    if (!v)
        throwConversion(field, QStringLiteral("Boolean"), line);
    return *v != 0;
}

TColor strictColor(const QString& field, const QString& line) {
    const auto c = StringToColor(field);
    if (!c)
        throwConversion(field, QStringLiteral("colour"), line);
    return *c;
}

// The name with its extension (from the last "." of the last path part) replaced by Ext.
QString changeFileExt(const QString& name, const QString& ext) {
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > slash ? name.left(dot) : name;
    return stem + ext;
}

QString fileNamePart(const QString& name) {
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(slash + 1);
}

template <std::size_t N> const QString& unitName(const std::array<QString, N>& table, int unit) {
    if (unit < 0 || unit >= static_cast<int>(N))
        return table[0];
    return table[static_cast<std::size_t>(unit)];
}

// Text appended as the Windows-1252 bytes it is written as.
void appendEncoded(std::string& out, QStringView text) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(text.size()));
    out.resize(at + static_cast<std::size_t>(Cp1252::encodeTo(text, out.data() + at)));
}

// What AppendFloatFixed(out, 0, d, value, ".") writes, into Text (40 bytes), for a double with
// at most 4 decimals below 10^12: value * 10^d is then exact in Extended (53 + 10 significant
// bits), so its half is rounded away from zero on the exact value, as the formatter does.
// Returns the length; -1 for any other value.
int fixedDoubleChars(int d, double value, char* Text) {
    if constexpr (std::numeric_limits<Extended>::digits < 64)
        return -1;
    if (d < 0 || d > 4 || !(std::fabs(value) < 1e12))
        return -1;
    static constexpr std::array<Extended, 5> scale{1, 10, 100, 1000, 10000};
    const Extended m = std::fabs(static_cast<Extended>(value)) * scale[static_cast<std::size_t>(d)];
    int64_t q = RoundHalfEven(m);
    if (static_cast<Extended>(q) - m == -0.5L) // a half went down to the even neighbour
        ++q;
    char digits[32];
    std::memset(digits, '0', 8);
    char* const start = digits + 8;
    const int n = static_cast<int>(std::to_chars(start, digits + sizeof digits, q).ptr - start);
    const char* first = n >= d + 1 ? start : start - (d + 1 - n);
    const int total = static_cast<int>(start + n - first);
    char* p = Text;
    if (std::signbit(value) && q != 0)
        *p++ = '-';
    std::memcpy(p, first, static_cast<std::size_t>(total - d));
    p += total - d;
    if (d > 0) {
        *p++ = '.';
        std::memcpy(p, first + total - d, static_cast<std::size_t>(d));
        p += d;
    }
    return static_cast<int>(p - Text);
}

// The most bytes putValue writes.
constexpr std::size_t MaxPutValueBytes = 40;
// A streamed row is built in a fixed buffer when it has at most this many channels and a
// date-time of at most this many bytes.
constexpr std::size_t MaxFastChannels = 16;
constexpr std::size_t MaxFastStampBytes = 128;

// The value's text at p, as appendValue writes it, when the separator is "." or "," and the
// value is one fixedDoubleChars takes; null, with nothing written, for any other.
char* putValue(char* p, int decimals, double value, QChar separator) {
    if (separator != u'.' && separator != u',')
        return nullptr;
    const int d = std::clamp(decimals, 0, 5);
    // A whole number (a code, a correction in codes) is exact at any scale: its digits and
    // d zeros, as fixedDoubleChars writes them.
    if (d <= 4 && std::fabs(value) < 1e12 && value == std::trunc(value)) {
        if (value < 0)
            *p++ = '-';
        p = std::to_chars(p, p + 24, static_cast<int64_t>(std::fabs(value))).ptr;
        if (d > 0) {
            *p++ = static_cast<char>(separator.unicode());
            std::memset(p, '0', static_cast<std::size_t>(d));
            p += d;
        }
        return p;
    }
    const int n = fixedDoubleChars(d, value, p);
    if (n < 0)
        return nullptr;
    if (separator == u',' && d > 0)
        p[n - d - 1] = ',';
    return p + n;
}

void appendValue(std::string& out, int decimals, double value, QChar separator) {
    char text[MaxPutValueBytes];
    if (const char* end = putValue(text, decimals, value, separator)) {
        out.append(text, static_cast<std::size_t>(end - text));
        return;
    }
    const int d = std::clamp(decimals, 0, 5);
    QString formatted;
    if (separator == u'.' || separator == u',') {
        AppendFloatFixed(formatted, 0, d, value, separator);
    } else {
        AppendFloatFixed(formatted, 0, d, value, u'.');
        const qsizetype dot = formatted.indexOf(u'.');
        if (dot >= 0)
            formatted[dot] = separator;
    }
    appendEncoded(out, formatted);
}

// What FormatDateTime(u"ddddd tt", t, Settings) gives, as bytes, for the rows of a table one
// after the other. That text is the short date part, a blank and the long time part, each
// expanded on its own; so the date part, when its format names no time field, is formatted once
// per day, and a long time format of plain fields (hours, minutes, seconds, milliseconds,
// literals) is written from the decoded fields. Any other format goes through FormatDateTime
// as before.
class TRowStamp {
public:
    explicit TRowStamp(const FormatSettings& Settings) : fs_(Settings) {
        dateCached_ = dateNamesNoTime(fs_.ShortDateFormat);
        compiled_ = compileTime(fs_.LongTimeFormat);
        for (const TToken& k : tokens_)
            timeBound_ += k.Kind == TToken::Literal ? k.Text.size() : 3;
        // The usual "hh:nn:ss": two digits each and a one-byte separator, written at once.
        const auto field = [&](std::size_t i, int kind) {
            return tokens_[i].Kind == kind && tokens_[i].Width == 2;
        };
        const auto separator = [&](std::size_t i) {
            return tokens_[i].Kind == TToken::Literal && tokens_[i].Text.size() == 1;
        };
        twoDigitTime_ = compiled_ && tokens_.size() == 5 && field(0, TToken::Hour) && separator(1) &&
                        field(2, TToken::Minute) && separator(3) && field(4, TToken::Second);
    }

    void append(std::string& out, TDateTime t) {
        if (!fast()) {
            appendEncoded(out, FormatDateTime(u"ddddd tt", t, fs_));
            return;
        }
        const TFields f = fields(t);
        // Written in place: the fields are below 1000, so the text has a known bound.
        const std::size_t at = out.size();
        out.resize(at + bound());
        char* const end = put(out.data() + at, f);
        out.resize(static_cast<std::size_t>(end - out.data()));
    }

    // The text is built from cached date bytes and the time fields (else append formats it).
    bool fast() const { return dateCached_ && compiled_; }

    struct TFields {
        int h = 0, n = 0, s = 0, ms = 0;
    };

    // The time fields of t, the date text brought to t's day. Only when fast().
    TFields fields(TDateTime t) {
        TFields f;
        // A row on the day of the row before only needs its time fields, split from the
        // rounded milliseconds as DecodeDateTime splits them. Days from 1899-12-31 to
        // 9999-12-31 only: DecodeDateTime takes those as they are.
        int64_t total = -1;
        if (t >= 1 && t < 2958466)
            total = static_cast<int64_t>(std::round(t * static_cast<double>(MsPerDay)));
        if (total >= 0 && haveDate_ && total / MsPerDay == day_) {
            const int64_t msOfDay = total % MsPerDay;
            f.h = static_cast<int>(msOfDay / 3600000);
            f.n = static_cast<int>(msOfDay / 60000 % 60);
            f.s = static_cast<int>(msOfDay / 1000 % 60);
            f.ms = static_cast<int>(msOfDay % 1000);
        } else {
            int y = 0, mo = 0, d = 0;
            DecodeDateTime(t, y, mo, d, f.h, f.n, f.s, f.ms);
            if (!haveDate_ || y != y_ || mo != mo_ || d != d_) {
                date_.clear();
                appendEncoded(date_, FormatDateTime(u"ddddd", t, fs_));
                haveDate_ = true;
                y_ = y;
                mo_ = mo;
                d_ = d;
            }
            day_ = total >= 0 && total / MsPerDay <= LastDay ? total / MsPerDay : -1;
        }
        return f;
    }

    // The most bytes put writes for the fields fields() gave last.
    std::size_t bound() const { return date_.size() + 1 + timeBound_; }

    // The text of the fields fields() gave last at p (room for bound() bytes); returns its end.
    char* put(char* p, const TFields& f) const {
        std::memcpy(p, date_.data(), date_.size());
        p += date_.size();
        *p++ = ' ';
        if (twoDigitTime_ && unsigned(f.h) < 100 && unsigned(f.n) < 100 && unsigned(f.s) < 100) {
            p[0] = static_cast<char>('0' + f.h / 10);
            p[1] = static_cast<char>('0' + f.h % 10);
            p[2] = tokens_[1].Text[0];
            p[3] = static_cast<char>('0' + f.n / 10);
            p[4] = static_cast<char>('0' + f.n % 10);
            p[5] = tokens_[3].Text[0];
            p[6] = static_cast<char>('0' + f.s / 10);
            p[7] = static_cast<char>('0' + f.s % 10);
            return p + 8;
        }
        for (const TToken& k : tokens_) {
            switch (k.Kind) {
            case TToken::Literal:
                if (k.Text.size() == 1) { // a separator: no call for one byte
                    *p++ = k.Text[0];
                    break;
                }
                std::memcpy(p, k.Text.data(), k.Text.size());
                p += k.Text.size();
                break;
            case TToken::Hour:
                p = putPadded(p, f.h, k.Width);
                break;
            case TToken::Minute:
                p = putPadded(p, f.n, k.Width);
                break;
            case TToken::Second:
                p = putPadded(p, f.s, k.Width);
                break;
            case TToken::Msec:
                p = putPadded(p, f.ms, k.Width);
                break;
            }
        }
        return p;
    }

private:
    struct TToken {
        enum { Literal, Hour, Minute, Second, Msec } Kind = Literal;
        int Width = 0;
        std::string Text; // a literal's bytes
    };

    // Value (0 to 999) with at least Width (at most 3) digits, zeros in front.
    static char* putPadded(char* p, int value, int width) {
        const int len = value >= 100 ? 3 : value >= 10 ? 2 : 1;
        for (int i = len; i < width; ++i)
            *p++ = '0';
        if (len == 3)
            *p++ = static_cast<char>('0' + value / 100);
        if (len >= 2)
            *p++ = static_cast<char>('0' + value / 10 % 10);
        *p++ = static_cast<char>('0' + value % 10);
        return p;
    }

    static int run(QStringView p, qsizetype i, char16_t lower) {
        int n = 0;
        while (i + n < p.size() && p[i + n].toLower() == QChar(lower))
            ++n;
        return n;
    }

    // Steps over a quoted piece from its opening quote at i; its text into Text when given.
    static qsizetype skipQuoted(QStringView p, qsizetype i, std::string* Text) {
        qsizetype j = i + 1;
        while (j < p.size() && p[j] != p[i])
            ++j;
        if (Text)
            appendEncoded(*Text, p.mid(i + 1, j - i - 1));
        return j < p.size() ? j + 1 : j;
    }

    // The date format reads no time field (hours, minutes, seconds, ms, am/pm): its text is
    // the same all day.
    static bool dateNamesNoTime(QStringView p) {
        for (qsizetype i = 0; i < p.size();) {
            const QChar c = p[i];
            if (c == u'\'' || c == u'"') {
                i = skipQuoted(p, i, nullptr);
                continue;
            }
            const char16_t t = c.toLower().unicode();
            if (t == u'h' || t == u'n' || t == u's' || t == u'z' || t == u'a')
                return false;
            ++i;
        }
        return true;
    }

    // The long time format as the formatter reads it, when it holds nothing but plain time
    // fields and literals (no am/pm, no date field).
    bool compileTime(QStringView p) {
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p[i].toLower() == QChar(u'a'))
                return false; // an am/pm marker (or a quoted "a": not worth telling apart)
            if (p[i].isSurrogate())
                return false; // a pair is one character of the line: encoded with its line
        }
        char16_t last = 0;
        for (qsizetype i = 0; i < p.size();) {
            const QChar c = p[i];
            if (c == u'\'' || c == u'"') {
                TToken k;
                i = skipQuoted(p, i, &k.Text);
                tokens_.push_back(k);
                continue;
            }
            if (c == u'/' || c == u':') {
                TToken k;
                const QChar separator = c == u'/' ? fs_.DateSeparator : fs_.TimeSeparator;
                appendEncoded(k.Text, QStringView(&separator, 1));
                tokens_.push_back(k);
                ++i;
                continue;
            }
            const char16_t token = c.toLower().unicode();
            const bool letter = token >= u'a' && token <= u'z';
            const char16_t effective = token == u'm' && last == u'h' ? u'n' : token;
            int n = 1;
            TToken k;
            switch (effective) {
            case u'n':
                n = run(p, i, token);
                k = {TToken::Minute, std::min(n, 2), {}};
                break;
            case u'h':
                n = run(p, i, u'h');
                k = {TToken::Hour, std::min(n, 2), {}};
                break;
            case u's':
                n = run(p, i, u's');
                k = {TToken::Second, std::min(n, 2), {}};
                break;
            case u'z':
                n = run(p, i, u'z');
                k = {TToken::Msec, std::min(n, 3), {}};
                break;
            case u'd':
            case u'm':
            case u'y':
            case u't':
                return false;
            default:
                appendEncoded(k.Text, QStringView(&c, 1));
                break;
            }
            tokens_.push_back(k);
            if (letter)
                last = token;
            i += n;
        }
        return true;
    }

    const FormatSettings& fs_;
    bool dateCached_ = false;
    bool compiled_ = false;
    bool twoDigitTime_ = false;
    std::vector<TToken> tokens_;
    static constexpr int64_t MsPerDay = 86400000;
    static constexpr int64_t LastDay = 2958465; // 9999-12-31

    std::size_t timeBound_ = 0; // the most bytes the time part can take
    bool haveDate_ = false;
    int y_ = 0, mo_ = 0, d_ = 0;
    int64_t day_ = -1; // the day number of date_, -1 when the next row must decode its date
    std::string date_;
};

int histogramKind(int fileKind, int model) {
    if (fileKind != 1)
        return 0;
    switch (model) {
    case 11:
    case 14:
        return 3;
    case 12:
        return 1;
    case 17:
        return 4;
    case 18:
    case 19:
    case 20:
        return 2;
    case 23:
    case 26:
    case 29:
        return 5;
    default:
        return 0;
    }
}

} // namespace

QString ColorToString(TColor Color) {
    for (const NamedColor& c : namedColors) {
        if (c.Color == Color)
            return QString::fromUtf16(c.Name);
    }
    return QStringLiteral("$%1").arg(static_cast<uint32_t>(Color), 8, 16, QChar(u'0')).toUpper();
}

std::optional<TColor> StringToColor(const QString& Text) {
    const QString t = Text.trimmed();
    for (const NamedColor& c : namedColors) {
        if (t.compare(QString::fromUtf16(c.Name), Qt::CaseInsensitive) == 0)
            return c.Color;
    }
    const auto v = parseInteger(t);
    // Colour values are 32 bits; "$FF00000F" and the like are the negative system colours.
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<TColor>(static_cast<uint32_t>(*v));
}

const IniFile& RecorderFilesSetup() {
    static const IniFile ini = [] {
        initRecorderFilesSetupResource();
        QFile f(QStringLiteral(":/conversion/RecorderFilesSetup.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return IniFile();
        return IniFile::fromText(Cp1252::toUnicode(f.readAll()));
    }();
    return ini;
}

QString RecorderFilesSection(const TCurrentLogger& Logger) {
    const TLoggerType model = Logger.GetLoggerType();
    const QString display = LoggerTypeTable[model].DisplayName;
    if (display == u"Kvo Brivo PU")
        return QStringLiteral("Kvo Brivo");
    if (Logger.IsTVariant() && !LoggerTVariantNames[model].isEmpty())
        return LoggerTVariantNames[model];
    return display;
}

QString ExpandUnitPlaceholders(const QString& Template) {
    const auto dec = [](int d) { return QString::number(d); };
    const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("%Tu"), unitName(TempUnitNames, TempUnitSetting.Unit)},
        {QStringLiteral("%Td"), dec(TempUnitSetting.Decimals)},
        {QStringLiteral("%Pc"), unitName(PressureCaptions, PressUnitSetting.Unit)},
        {QStringLiteral("%Ps"), unitName(PressureShortCaptions, PressUnitSetting.Unit)},
        {QStringLiteral("%Pu"), unitName(PressureUnitNames, PressUnitSetting.Unit)},
        {QStringLiteral("%Pd"), dec(PressUnitSetting.Decimals)},
        {QStringLiteral("%Tiu"), unitName(TempUnitNames, TiUnitSetting.Unit)},
        {QStringLiteral("%Tid"), dec(TiUnitSetting.Decimals)},
        {QStringLiteral("%LuS"), unitName(LightUnitShortNames, LightUnitSetting.Unit)},
        {QStringLiteral("%LuL"), unitName(LightUnitNames, LightUnitSetting.Unit)},
        {QStringLiteral("%Ld"), dec(LightUnitSetting.Decimals)},
        {QStringLiteral("%Ad"), dec(AngleUnitSetting.Decimals)},
    };
    QString text = Template;
    for (const auto& [placeholder, value] : replacements)
        text.replace(placeholder, value, Qt::CaseInsensitive);
    return text;
}

// --- TData ----------------------------------------------------------------------------------

// The rows of a table that streams them, each formatted as writeTo formats it. A helper
// thread formats and writes them: the pass only copies a row's numbers into a block, so a
// conversion's data sets do not slow the pass down that makes their rows. Blocks go to the
// helper in order; at most a few wait, so the memory stays small whatever the table's size.
struct TData::TRowStream {
    TRowStream(const QString& Path_, const QString& Separator_, const FormatSettings& Settings_)
        : Path(Path_), Separator(Separator_), Settings(Settings_), Stamp(Settings) {
        appendEncoded(SeparatorBytes, Separator);
        appendEncoded(MissingBytes, MissingValueText);
    }
    ~TRowStream() {
        Finish();
        // A table dropped unsaved still leaves its rows in their file, from its start (unless
        // the file is gone: nothing is made anew).
        if (!Placed && !Saved && QFile::exists(Path)) {
            PredictedHeader.store(-1, std::memory_order_relaxed);
            Place();
            Rows.close();
        }
    }

    static constexpr std::size_t BlockRows = 4096;
    static constexpr std::size_t MaxWaitingBlocks = 32;

    // Rows of one layout: Values holds Decimals.size() values a row, NaN where one is missing.
    struct TBlock {
        std::vector<int> Decimals;
        std::size_t Rows = 0;
        std::vector<uint32_t> MeasNrs = std::vector<uint32_t>(BlockRows);
        std::vector<TDateTime> Times = std::vector<TDateTime>(BlockRows);
        std::vector<double> Values; // BlockRows rows
    };

    // Starts the helper; without one (no thread to be had) rows are written as they come.
    void Start() {
        try {
            Worker = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }

    void Add(const std::vector<int>& Decimals, uint32_t MeasNr, std::span<const std::optional<double>> Values,
             TDateTime Time) {
        if (!Worker.joinable()) {
            WriteRow(Decimals, MeasNr, Values, Time);
            return;
        }
        if (Filling && !sameLayout(Filling->Decimals, Decimals))
            Hand();
        if (!Filling)
            Filling = NewBlock(Decimals);
        TBlock& b = *Filling;
        const std::size_t row = b.Rows++;
        b.MeasNrs[row] = MeasNr;
        b.Times[row] = Time;
        const std::size_t n = Decimals.size();
        double* v = b.Values.data() + row * n;
        for (std::size_t c = 0; c < n; ++c)
            v[c] = c < Values.size() && Values[c] ? *Values[c] : std::numeric_limits<double>::quiet_NaN();
        if (b.Rows == BlockRows)
            Hand();
    }

    // Every row written (Rows is the helper's until then); the helper has stopped.
    void Finish() {
        if (!Worker.joinable())
            return;
        Hand();
        {
            std::lock_guard lock(Mutex);
            Done = true;
        }
        Changed.notify_all();
        Worker.join();
    }

    // A row's line and its CR LF: held in Head until the rows are laid out in the file, then
    // written there.
    void Put(std::string_view Line_) {
        if (Placed) {
            Rows.writeEncodedLine(Line_);
            return;
        }
        Head.append(Line_);
        Head.append("\r\n", 2);
        if (Head.size() >= HeadBytes)
            Place();
    }

    // The rows from here on go to the file, from byte PredictedHeader on where the header's size
    // is predicted (a hole until the header is written there), else from its start.
    void Place() {
        Placed = true;
        const qint64 header = PredictedHeader.load(std::memory_order_acquire);
        if (header > 0 && File.resize(header))
            Offset = header;
        File.close();
        // A rows file that went away is not made anew: the table is then incomplete.
        if (!QFile::exists(Path)) {
            Error = QStringLiteral("Cannot write \"%1\": the file is gone").arg(Path);
            return;
        }
        if (!Rows.open(Path, TextWriter::Mode::Append)) {
            Error = Rows.errorText();
            return;
        }
        Rows.writeEncoded(Head);
        std::string().swap(Head);
    }

    QString Path;
    QString Separator;
    FormatSettings Settings;
    TRowStamp Stamp; // reads Settings
    std::string SeparatorBytes, MissingBytes, Line;
    QFile File;      // the rows file, created by StreamRowsTo, open until the rows are placed
    TextWriter Rows; // appends to the rows file once they are
    TDateTime First = 0, Last = 0;
    QString Error; // the helper's, when a row could not be formatted; read after Finish
    // The header's size for the row count the table expects (ExpectRows), -1 while unknown.
    std::atomic<qint64> PredictedHeader{-1};
    // The helper's until Finish: whether the rows are in File (else all of them in Head), and
    // the byte of File the first row starts at.
    static constexpr std::size_t HeadBytes = 256 * 1024;
    bool Placed = false;
    qint64 Offset = 0;
    std::string Head;
    bool Saved = false; // SaveToFile has taken the rows

private:
    std::unique_ptr<TBlock> NewBlock(const std::vector<int>& Decimals) {
        std::unique_ptr<TBlock> b;
        {
            std::lock_guard lock(Mutex);
            if (!Spare.empty()) {
                b = std::move(Spare.back());
                Spare.pop_back();
            }
        }
        if (!b)
            b = std::make_unique<TBlock>();
        b->Decimals = Decimals;
        b->Rows = 0;
        b->Values.resize(BlockRows * Decimals.size());
        return b;
    }

    // A few channels, compared on each row: no call for it.
    static bool sameLayout(const std::vector<int>& A, const std::vector<int>& B) {
        if (A.size() != B.size())
            return false;
        for (std::size_t c = 0; c < A.size(); ++c)
            if (A[c] != B[c])
                return false;
        return true;
    }

    // The block being filled to the helper, once fewer than MaxWaitingBlocks wait.
    void Hand() {
        if (!Filling)
            return;
        {
            std::unique_lock lock(Mutex);
            Changed.wait(lock, [this] { return Waiting.size() < MaxWaitingBlocks; });
            Waiting.push_back(std::move(Filling));
        }
        Changed.notify_all();
    }

    void Run() {
        for (;;) {
            std::unique_ptr<TBlock> b;
            {
                std::unique_lock lock(Mutex);
                Changed.wait(lock, [this] { return Done || !Waiting.empty(); });
                if (Waiting.empty())
                    return;
                b = std::move(Waiting.front());
                Waiting.pop_front();
            }
            Changed.notify_all();
            const std::size_t n = b->Decimals.size();
            std::array<std::optional<double>, 16> few;
            std::vector<std::optional<double>> many;
            const std::span<std::optional<double>> values =
                n <= few.size() ? std::span(few.data(), n) : (many.resize(n), std::span(many));
            // A row that cannot be formatted (no memory) fails the table; the blocks after it
            // are still taken, so that the pass never waits for a helper that gave up.
            try {
                for (std::size_t r = 0; r < b->Rows && Error.isEmpty(); ++r) {
                    for (std::size_t c = 0; c < n; ++c)
                        values[c] = b->Values[r * n + c];
                    WriteRow(b->Decimals, b->MeasNrs[r], values, b->Times[r]);
                }
            } catch (const std::exception& e) {
                Error = QStringLiteral("Cannot write \"%1\": %2").arg(Path, QString::fromLocal8Bit(e.what()));
            }
            b->Rows = 0;
            std::lock_guard lock(Mutex);
            Spare.push_back(std::move(b));
        }
    }

    void WriteRow(const std::vector<int>& Decimals, uint32_t MeasNr, std::span<const std::optional<double>> Values,
                  TDateTime Time);

    std::unique_ptr<TBlock> Filling;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<std::unique_ptr<TBlock>> Waiting;
    std::vector<std::unique_ptr<TBlock>> Spare;
    bool Done = false;
    std::thread Worker;
};

void TData::TRowStream::WriteRow(const std::vector<int>& Decimals, uint32_t MeasNr,
                                 std::span<const std::optional<double>> Values, TDateTime Time) {
    const std::size_t channels = Decimals.size();
    if (SeparatorBytes.size() == 1 && Stamp.fast() && channels <= MaxFastChannels) {
        // The usual row, built in one fixed buffer and handed to the writer in one piece.
        const TRowStamp::TFields f = Stamp.fields(Time);
        if (Stamp.bound() <= MaxFastStampBytes) {
            const char separator = SeparatorBytes[0];
            char row[24 + MaxFastStampBytes + MaxFastChannels * (1 + MaxPutValueBytes)];
            char* p = std::to_chars(row, row + 16, MeasNr).ptr;
            *p++ = separator;
            p = Stamp.put(p, f);
            bool done = true;
            for (std::size_t c = 0; c < channels && done; ++c) {
                *p++ = separator;
                if (c < Values.size() && Values[c] && std::isfinite(*Values[c])) {
                    p = putValue(p, Decimals[c], *Values[c], Settings.DecimalSeparator);
                    done = p != nullptr;
                } else {
                    std::memcpy(p, MissingBytes.data(), MissingBytes.size());
                    p += MissingBytes.size();
                }
            }
            if (done) {
                Put(std::string_view(row, static_cast<std::size_t>(p - row)));
                return;
            }
        }
    }
    std::string& line = Line;
    line.clear(); // keeps the buffer for the next row
    char number[16];
    line.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, MeasNr).ptr - number));
    line += SeparatorBytes;
    Stamp.append(line, Time);
    for (std::size_t c = 0; c < channels; ++c) {
        line += SeparatorBytes;
        if (c < Values.size() && Values[c] && std::isfinite(*Values[c]))
            appendValue(line, Decimals[c], *Values[c], Settings.DecimalSeparator);
        else
            line += MissingBytes;
    }
    Put(line);
}

TData::TData() = default;
TData::~TData() = default;

bool TData::StreamRowsTo(const QString& RowsPath, const QString& Separator, const FormatSettings& Settings) {
    error_.clear();
    auto stream = std::make_unique<TRowStream>(RowsPath, Separator, Settings);
    QString reason;
    if (!OpenForWritingInPlace(stream->File, RowsPath, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                               reason, true)) {
        error_ = QStringLiteral("Cannot open \"%1\" for writing: %2").arg(RowsPath, reason);
        return false;
    }
    stream->Start();
    stream_ = std::move(stream);
    return true;
}

void TData::streamRow(uint32_t MeasNr, std::span<const std::optional<double>> Values, TDateTime Time) {
    TRowStream& s = *stream_;
    if (rowCount_ == 0)
        s.First = Time;
    s.Last = Time;
    ++rowCount_;
    s.Add(decimals_, MeasNr, Values, Time);
}

void TData::SetChannelCount(int N) {
    const auto n = static_cast<std::size_t>(std::max(N, 0));
    const std::size_t old = values_.size();
    values_.resize(n);
    missingRows_.resize(n);
    decimals_.resize(n, 0);
    for (std::size_t c = old; c < n; ++c) {
        values_[c].reserve(static_cast<std::size_t>(capacity_));
        values_[c].assign(static_cast<std::size_t>(rowCount_), 0.0);
    }
    // A list only grows: one that already holds more than 1024 rows keeps them.
    for (auto& rows : missingRows_)
        rows.reserve(std::max<std::size_t>(rows.capacity(), 1024));
}

namespace {

// A long table is written once from its first row to its last. On Linux its array asks for
// huge pages: filling it then takes one page fault per 2 MB instead of one per 4 KB, which is
// most of what storing a row costs. Advice only: nothing changes where it is not followed.
template <class T> void adviseHugePages([[maybe_unused]] const std::vector<T>& v) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t end = begin + v.capacity() * sizeof(T);
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = end & ~(huge - 1);
    if (v.data() && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

template <class T> void reserveRows(std::vector<T>& v, std::size_t rows) {
    if (rows <= v.capacity())
        return;
    v.reserve(rows);
    adviseHugePages(v);
}

} // namespace

void TData::SetCapacity(int N) {
    capacity_ = std::max(N <= 0 ? 1024 : N, rowCount_);
    const auto cap = static_cast<std::size_t>(capacity_);
    reserveRows(measNrs_, cap);
    reserveRows(times_, cap);
    for (auto& v : values_)
        reserveRows(v, cap);
}

void TData::addMissing(std::size_t channel, uint32_t row) {
    auto& rows = missingRows_[channel];
    if (rows.size() == rows.capacity())
        rows.reserve(std::max<std::size_t>(2 * rows.size(), 1024));
    rows.push_back(row);
}

void TData::AddRow(uint32_t MeasNr, std::span<const std::optional<double>> Values, TDateTime Time) {
    if (stream_) {
        streamRow(MeasNr, Values, Time);
        return;
    }
    if (capacity_ < rowCount_ + 1)
        SetCapacity(rowCount_ == 0 ? 1024 : 2 * rowCount_);
    const auto row = static_cast<uint32_t>(rowCount_);
    measNrs_.push_back(MeasNr);
    times_.push_back(Time);
    for (std::size_t c = 0; c < values_.size(); ++c) {
        const bool has = c < Values.size() && Values[c] && std::isfinite(*Values[c]);
        values_[c].push_back(has ? *Values[c] : 0.0);
        if (!has)
            addMissing(c, row);
    }
    ++rowCount_;
}

void TData::AddHeaderLine(const QString& Text) {
    header_.append(Text);
}

void TData::AddAxisLine(int Id, const QString& Caption, TColor Color, bool Inverted) {
    header_.append(QStringLiteral("##\tAxis\t%1\t%2\t%3\t%4")
                       .arg(QString::number(Id), Caption, ColorToString(Color),
                            Inverted ? QStringLiteral("True") : QStringLiteral("False")));
}

void TData::AddSeriesLine(int Id, const QString& Caption, TColor Color, int AxisId,
                          const QString& ColumnCaption, int Decimals) {
    header_.append(QStringLiteral("##\tSeries\t%1\t%2\t%3\t%4\t%5\t%6")
                       .arg(QString::number(Id), Caption, ColorToString(Color), QString::number(AxisId),
                            ColumnCaption, QString::number(Decimals)));
}

void TData::AddChartLine(const QString& Line1, const QString& Line2) {
    header_.append(QStringLiteral("##\tChart\t") + Line1 + u'\t' + Line2);
}

void TData::AddRecorderLine(int SequenceNr, int LoggerType, uint16_t SerialNr) {
    const QString name = IsValidLoggerType(LoggerType) ? LoggerTypeTable[LoggerType].DisplayName : QString();
    header_.append(QStringLiteral("##\tRecorder\t%1\t%2\t%3")
                       .arg(QString::number(SequenceNr), name, QString::number(SerialNr)));
}

void TData::AddHistogramSettingLine(int Kind) {
    header_.append(QStringLiteral("##\tHistogram Setting\t") + QString::number(Kind));
}

void TData::AddPUSettingsLine(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                              const QString& Extra) {
    header_.append(QStringLiteral("##\tPU Settings\t%1\t%2\t%3\t%4").arg(RefTemp, PuResult, PuTime, Extra));
}

void TData::ApplyChartSetup(IChartSetup& Target) const {
    // A copy: Target may be this table, whose SetSeries must not disturb the walk.
    const QStringList lines = header_;
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 2 || f[0] != DataFileTags::ChartSetup)
            continue;
        const QString& name = f[1];
        const auto n = f.size();
        if (name == u"Axis" && n == 6) {
            Target.SetAxis(strictInt(f[2], line), f[3], strictColor(f[4], line), strictBool(f[5], line));
        } else if (name == u"Series" && n == 8) {
            Target.SetSeries(strictInt(f[2], line), f[3], strictColor(f[4], line), strictInt(f[5], line),
                             f[6], f[7]);
        } else if (name == u"Chart" && (n == 3 || n == 4)) {
            Target.SetTitle(f[2], n == 4 ? f[3] : QString());
        } else if (name == u"Recorder" && n == 5) {
            for (int m = 0; m < LoggerTypeCount; ++m) {
                if (LoggerTypeTable[m].DisplayName == f[3]) {
                    Target.SetRecorder(strictInt(f[2], line), m, strictInt(f[4], line));
                    break;
                }
            }
        } else if (name == u"Histogram Setting" && n == 3) {
            Target.SetHistogramSetting(strictInt(f[2], line));
        } else if (name == u"PU Settings" && n == 6) {
            Target.SetPuSettings(f[2], f[3], f[4], f[5]);
        }
    }
}

uint32_t TData::GetMeasNr(int Row) const {
    if (Row < 0 || Row >= rowCount_)
        return 0;
    return measNrs_[static_cast<std::size_t>(Row)];
}

const std::vector<double>& TData::GetChannelValues(int Channel) const {
    static const std::vector<double> none;
    if (Channel < 0 || Channel >= ChannelCount())
        return none;
    return values_[static_cast<std::size_t>(Channel)];
}

int TData::GetMissingCount(int Channel) const {
    if (Channel < 0 || Channel >= ChannelCount())
        return 0;
    return static_cast<int>(missingRows_[static_cast<std::size_t>(Channel)].size());
}

uint32_t TData::GetMissingRow(int Channel, int K) const {
    if (K < 0 || K >= GetMissingCount(Channel))
        return 0;
    return missingRows_[static_cast<std::size_t>(Channel)][static_cast<std::size_t>(K)];
}

int TData::GetDecimals(int Channel) const {
    if (Channel < 0 || Channel >= ChannelCount())
        return 0;
    return decimals_[static_cast<std::size_t>(Channel)];
}

void TData::writeHeader(TextWriter& W, const QString& Separator, const FormatSettings& Settings, TDateTime First,
                        TDateTime Last, int64_t Rows) const {
    const auto stamp = [&Settings](TDateTime t) { return FormatDateTime(u"ddddd tt", t, Settings); };
    const bool tab = Separator == u"\t";
    W.writeLine(DataFileTags::Created.opening() + stamp(Now()));
    W.writeLine(tab ? DataFileTags::FieldSeparation.line(u"0") : DataFileTags::FieldSeparation.line(u"1"));
    W.writeLine(tab ? DataFileTags::DateAndTime.line(u"1") : DataFileTags::DateAndTime.line(u"0"));
    W.writeLine(DataFileTags::DecimalPoint.opening() + Settings.DecimalSeparator);
    W.writeLine(DataFileTags::DateDef.opening() + Settings.ShortDateFormat + u'\t' + Settings.DateSeparator);
    W.writeLine(DataFileTags::TimeDef.opening() + Settings.TimeSeparator);
    for (const QString& line : header_)
        W.writeLine(line);
    if (Rows >= 1)
        W.writeLine(
            DataFileTags::Data.line(u"%1\t%2\t%3").arg(QString::number(Rows), stamp(First), stamp(Last)));
    else
        W.writeLine(DataFileTags::Data.line(u"0"));
}

QByteArray TData::streamHeader(int64_t Rows, TDateTime Last) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TextWriter w;
    w.open(&buffer);
    writeHeader(w, stream_->Separator, stream_->Settings, stream_->First, Last, Rows);
    w.close();
    return buffer.data();
}

void TData::ExpectRows(int64_t Rows) {
    if (!stream_ || rowCount_ < 1 || Rows < rowCount_ || Rows > std::numeric_limits<int>::max())
        return;
    // The last row's time is taken to be as long as the first's, as it is in the usual formats.
    stream_->PredictedHeader.store(streamHeader(Rows, stream_->First).size(), std::memory_order_release);
}

bool TData::writeTo(TextWriter& W, const QString& Separator, const FormatSettings& Settings) const {
    writeHeader(W, Separator, Settings, rowCount_ >= 1 ? times_.front() : 0, rowCount_ >= 1 ? times_.back() : 0,
                rowCount_);

    // The rows are built as the bytes they are written as, in one buffer.
    std::vector<std::size_t> cursor(values_.size(), 0);
    TRowStamp rowStamp(Settings);
    std::string separator, missingText, line;
    appendEncoded(separator, Separator);
    appendEncoded(missingText, MissingValueText);
    for (std::size_t r = 0; r < static_cast<std::size_t>(rowCount_); ++r) {
        line.clear(); // keeps the buffer for the next row
        char number[16];
        line.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, measNrs_[r]).ptr - number));
        line += separator;
        rowStamp.append(line, times_[r]);
        for (std::size_t c = 0; c < values_.size(); ++c) {
            line += separator;
            const auto& missing = missingRows_[c];
            if (cursor[c] < missing.size() && missing[cursor[c]] == r) {
                ++cursor[c];
                line += missingText;
            } else {
                appendValue(line, decimals_[c], values_[c][r], Settings.DecimalSeparator);
            }
        }
        W.writeEncodedLine(line);
        if (!W.errorText().isEmpty())
            return false;
    }
    return W.errorText().isEmpty();
}

bool TData::SaveToFile(const QString& Separator, const FormatSettings& Settings, const QString& TargetPath) {
    error_.clear();
    const QString path = TargetPath.isEmpty() ? FileName : TargetPath;
    if (path.isEmpty()) {
        error_ = QStringLiteral("The data table has no file name");
        return false;
    }
    // The streamed rows are all in their file before it is copied.
    if (stream_)
        stream_->Finish();
    if (stream_ && stream_->Rows.isOpen() && !stream_->Rows.close()) {
        error_ = stream_->Rows.errorText();
        return false;
    }
    if (stream_ && !stream_->Rows.errorText().isEmpty()) {
        error_ = stream_->Rows.errorText();
        return false;
    }
    if (stream_ && !stream_->Error.isEmpty()) {
        error_ = stream_->Error;
        return false;
    }
    if (stream_)
        return saveStream(path, TargetPath.isEmpty());
    TextWriter w;
    if (!w.open(path, TargetPath.isEmpty() ? TextWriter::Mode::Atomic : TextWriter::Mode::Truncate)) {
        error_ = w.errorText();
        return false;
    }
    const bool written = writeTo(w, Separator, Settings);
    // close() commits an atomic file only when every write succeeded.
    if (!w.close() || !written) {
        error_ = w.errorText();
        if (error_.isEmpty())
            error_ = QStringLiteral("Cannot write \"%1\"").arg(path);
        return false;
    }
    return true;
}

namespace {

// The bytes of the file at Path from byte From on, after what W holds (a guess of the header's
// size that missed: rare, so through memory).
bool copyFrom(TextWriter& W, const QString& Path, qint64 From, QString& Error) {
    QFile in;
    if (QString reason; !OpenForReading(in, Path, reason)) {
        Error = QStringLiteral("Cannot read \"%1\": %2").arg(Path, reason);
        return false;
    }
    if (!in.seek(From)) {
        Error = QStringLiteral("Cannot read \"%1\": %2").arg(Path, in.errorString());
        return false;
    }
    std::vector<char> chunk(std::size_t{1} << 20);
    for (;;) {
        const qint64 n = in.read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (n < 0) {
            Error = QStringLiteral("Cannot read \"%1\": %2").arg(Path, in.errorString());
            return false;
        }
        if (n == 0)
            return W.errorText().isEmpty();
        W.writeEncoded(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
}

} // namespace

bool TData::saveStream(const QString& Path, bool Atomic) {
    TRowStream& st = *stream_;
    st.Saved = true;
    const QByteArray header = streamHeader(rowCount_, st.Last);
    bool headerInFile = false;
    if (st.Placed && st.Offset == header.size()) {
        // The rows already stand behind the header's room: the header goes there, and the rows
        // file becomes the table's file (a rename, atomic as a saved file's commit).
        QFile rows;
        QString reason;
        if (!OpenForWritingInPlace(rows, st.Path, QIODevice::ReadWrite | QIODevice::Unbuffered, reason)) {
            error_ = QStringLiteral("Cannot write \"%1\": %2").arg(st.Path, reason);
            return false;
        }
        if (rows.write(header) != header.size() || !rows.flush() || rows.error() != QFileDevice::NoError) {
            error_ = QStringLiteral("Cannot write \"%1\": %2").arg(st.Path, rows.errorString());
            return false;
        }
        // The file it replaces passes its mode on, set through the open file: set by name, it
        // would land on whatever a link put there leads to.
        if (QFile::exists(Path))
            rows.setPermissions(QFile::permissions(Path));
        rows.close();
        if (QString ignored; RenameFile(st.Path, Path, ignored))
            return true;
        // Where it cannot be renamed over the target the whole file is copied; the copy's writer
        // names anything but a regular file at the target.
        headerInFile = true;
    }
    if (st.File.isOpen())
        st.File.close();
    TextWriter w;
    if (!w.open(Path, Atomic ? TextWriter::Mode::Atomic : TextWriter::Mode::Truncate)) {
        error_ = w.errorText();
        return false;
    }
    bool written = true;
    QString readError;
    if (headerInFile) {
        written = w.writeFileContents(st.Path);
    } else {
        w.writeEncoded(std::string_view(header.constData(), static_cast<std::size_t>(header.size())));
        if (!st.Placed)
            w.writeEncoded(st.Head);
        else if (st.Offset == 0)
            written = w.writeFileContents(st.Path);
        else
            written = copyFrom(w, st.Path, st.Offset, readError);
    }
    // close() commits an atomic file only when every write succeeded.
    if (!w.close() || !written || !w.errorText().isEmpty()) {
        error_ = readError.isEmpty() ? w.errorText() : readError;
        if (error_.isEmpty())
            error_ = QStringLiteral("Cannot write \"%1\"").arg(Path);
        return false;
    }
    return true;
}

void TData::InitFromRecorderIni(const TCurrentLogger& Logger, const QString& Kind,
                                const QString& SourceFileName) {
    QString text = RecorderFilesSetup().ReadString(RecorderFilesSection(Logger), Kind, {});
    if (text.contains(u"<New>"))
        text.clear();
    if (!text.isEmpty()) {
        for (const QString& piece : SplitAtChar(ExpandUnitPlaceholders(text), u'\\'))
            AddHeaderLine(piece);
    }
    ApplyChartSetup(*this);
    SetCapacity(1024);
    AddRecorderLine(Logger.SequenceNumber, Logger.GetLoggerType(),
                    static_cast<uint16_t>(Logger.SerialNumber));
    FileName = changeFileExt(SourceFileName, u'.' + Kind);
    AddChartLine(changeFileExt(fileNamePart(SourceFileName), Kind), QString());
}

void TData::InitChannelLayout(const TChannelLayout& L) {
    std::array<TChT, 9> ch = L.Channels;
    int count = std::max(L.ChannelCount, 0);
    SetChannelCount(count);
    SetCapacity(1024);
    AddChartLine(L.Title1, L.Title2);
    AddRecorderLine(L.SequenceNr, L.LoggerType, L.SerialNr);
    if (L.HasPu)
        AddPUSettingsLine(L.RefTemp, L.PuResult, L.PuTime,
                          L.HasCo2 ? QStringLiteral("Maximum Co2 (g/l): ") + L.Co2Text : QString());
    AddHistogramSettingLine(histogramKind(L.FileKind, L.LoggerType));

    std::array<int, 9> axis{};
    const auto assign = [&axis](std::initializer_list<int> axes) {
        std::size_t i = 0;
        for (const int a : axes) {
            if (i < axis.size())
                axis[i++] = a;
        }
    };
    const auto fromChannel = [&](int id, int j) {
        const TChT& c = ch[static_cast<std::size_t>(j)];
        AddAxisLine(id, c.Caption, ChannelColor(c.ColorIndex), c.Inverted);
    };
    const auto styledBy = [&](int id, const QString& caption, int j) {
        const TChT& c = ch[static_cast<std::size_t>(j)];
        AddAxisLine(id, caption, ChannelColor(c.ColorIndex), c.Inverted);
    };
    const auto shortCaptions = [&ch](int upTo) {
        for (int j = 0; j <= upTo; ++j)
            ch[static_cast<std::size_t>(j)].Caption = ch[static_cast<std::size_t>(j)].ShortCaption;
    };
    const QString angle = QStringLiteral("Angle (\u00B0)");

    if (L.Multi3D) {
        switch (L.TrendType) {
        case 1:
        case 20:
            if (count >= 1 && count <= 3) {
                assign({0, 1, 2});
                for (int k = 0; k < count; ++k)
                    fromChannel(k, k);
            } else if (count == 4) {
                assign({0, 1, 2, 2});
                fromChannel(0, 0);
                fromChannel(1, 1);
                styledBy(2, QStringLiteral("Heading (\u00B0)"), 2);
            } else {
                AddAxisLine(0, QString(), ChannelColors[1], false);
            }
            break;
        case 2:
            assign({0, 1, 1});
            fromChannel(0, 0);
            styledBy(1, ch[1].Caption.mid(2), 1);
            break;
        case 3:
            assign({0, 1, 2, 2, 2});
            fromChannel(0, 0);
            fromChannel(1, 1);
            styledBy(2, angle, 2);
            break;
        case 4:
            assign({0, 1, 2, 2, 2, 3});
            fromChannel(0, 0);
            fromChannel(1, 1);
            styledBy(2, QStringLiteral("Unity Scaled Values"), 2);
            styledBy(3, QStringLiteral("Relative values"), 5);
            break;
        case 5:
            assign({0, 1, 2, 2, 2, 3, 3});
            fromChannel(0, 0);
            fromChannel(1, 1);
            styledBy(2, angle, 2);
            styledBy(3, QStringLiteral("Compass"), 5);
            break;
        case 6:
        case 7:
            assign({0, 1, 2, 2, 2});
            if (count > 5) {
                axis[5] = 3;
                axis[6] = 3;
            }
            if (count > 7)
                axis[7] = 3;
            if (count == 9)
                axis[8] = 4;
            fromChannel(0, 0);
            fromChannel(1, 1);
            if (L.TrendType == 6) {
                styledBy(2, angle, 2);
                if (count > 5)
                    styledBy(3, QStringLiteral("Compass"), 5);
            } else {
                styledBy(2, QStringLiteral("Unity Scaled values"), 2);
                if (count > 5)
                    styledBy(3, QStringLiteral("Relative values"), 5);
            }
            if (count == 9)
                styledBy(4, QStringLiteral("Mag.vec(nT)"), 8);
            break;
        case 8:
        case 9:
            assign({0, 1, 1, 1});
            fromChannel(0, 0);
            fromChannel(1, 1);
            shortCaptions(3);
            break;
        case 11:
            assign({0, 1, 2, 3, 4});
            fromChannel(0, 0);
            fromChannel(1, 1);
            styledBy(2, QStringLiteral("Cond"), 2);
            fromChannel(3, 3);
            fromChannel(4, 4);
            break;
        case 22:
        case 23:
            count = 6;
            SetChannelCount(count);
            assign({0, 0, 0, 1, 1, 1});
            fromChannel(0, 0);
            fromChannel(1, 3);
            shortCaptions(5);
            break;
        case 90: {
            assign({0, 0, 0, 1, 1, 1, 2, 2});
            AddAxisLine(0, ch[0].Caption, ChannelColors[3], false);
            AddAxisLine(1, ch[3].Caption, ChannelColors[1], false);
            AddAxisLine(2, ch[6].Caption, ChannelColors[7], false);
            shortCaptions(7);
            constexpr std::array<uint8_t, 8> colours{3, 4, 5, 1, 2, 6, 7, 8};
            for (std::size_t j = 0; j < colours.size(); ++j)
                ch[j].ColorIndex = colours[j];
            break;
        }
        default:
            break;
        }
    } else {
        switch (count) {
        case 1:
            fromChannel(0, 0);
            break;
        case 2:
            if (L.TrendType == 20) {
                ch[0].ColorIndex = 2;
                ch[1].ColorIndex = 9;
            } else if (L.TrendType == 21) {
                ch[0].ColorIndex = 3;
                ch[1].ColorIndex = 9;
            }
            assign({0, 1});
            fromChannel(0, 0);
            fromChannel(1, 1);
            break;
        case 3:
            assign({0, 1, 2});
            for (int k = 0; k < 3; ++k)
                fromChannel(k, k);
            break;
        case 4:
            if (L.LoggerType == 8) {
                assign({0, 1, 1, 1});
                fromChannel(0, 0);
                fromChannel(1, 1);
            } else if (L.LoggerType == 11 || L.LoggerType == 12 || L.LoggerType == 14) {
                assign({0, 1, 2, 2});
                for (int k = 0; k < 3; ++k)
                    fromChannel(k, k);
            } else {
                assign({0, 1, 2, 3});
                for (int k = 0; k < 4; ++k)
                    fromChannel(k, k);
            }
            break;
        default:
            break;
        }
    }

    for (int i = 0; i < std::min(count, 9); ++i) {
        const TChT& c = ch[static_cast<std::size_t>(i)];
        AddSeriesLine(i, c.Caption, ChannelColor(c.ColorIndex), axis[static_cast<std::size_t>(i)],
                      c.ShortCaption, c.Decimals);
    }
}

void TData::SetAxis(int, const QString&, TColor, bool) {}

void TData::SetSeries(int, const QString&, TColor, int, const QString&, const QString& DecimalsText) {
    SetChannelCount(ChannelCount() + 1);
    decimals_.back() = toInt(DecimalsText).value_or(2);
}

void TData::SetTitle(const QString&, const QString&) {}
void TData::SetRecorder(int, int, int) {}
void TData::SetHistogramSetting(int) {}
void TData::SetPuSettings(const QString&, const QString&, const QString&, const QString&) {}
