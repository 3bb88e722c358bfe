/*
 * Converts between a day-count double and calendar fields, text and QDateTime. Decoding runs
 * through splitDateTime, which rounds to milliseconds, and then civilFromDays; encoding builds
 * date and time apart and joins them with combine, which knows how days before 1899-12-30 are
 * stored. Formatting decodes the value once in a Formatter and then walks the pattern, while
 * parsing splits the text by the record's separators and writes its output only on success. The
 * shared mutable state is the replaceable function behind Now(), guarded by a mutex.
 */
#include "platform/DateTime.h"

#include "platform/AppError.h"

#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace {

constexpr int64_t msPerDay = 86400000;
// Day count of 1899-12-30 counted from 0001-01-01 as day 1.
constexpr int64_t dateDelta = 693594;
// Last valid day (9999-12-31) in the same count.
constexpr int64_t lastDayNumber = 3652059;

const std::array<const char*, 12> shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<const char*, 12> longMonthNames = {"January",   "February", "March",    "April",
                                                    "May",       "June",     "July",     "August",
                                                    "September", "October",  "November", "December"};
const std::array<const char*, 7> shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::array<const char*, 7> longDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};

// Guards clockFunction, and is held only while that is copied or assigned, not while it runs.
std::mutex clockMutex;
std::function<TDateTime()> clockFunction;

TDateTime systemNow() {
    return FromQDateTime(QDateTime::currentDateTime());
}

// Split into whole days and milliseconds of the day, after rounding to the millisecond.
// Days before 1899-12-30 count negative while the time of day stays positive (-1.25 is
// 1899-12-29 06:00), so the split goes by magnitude. Outside years 1..9999: day 0, 00:00.
void splitDateTime(TDateTime dt, int64_t& days, int64_t& msOfDay) {
    days = 0;
    msOfDay = 0;
    // The bound keeps the product below at most 3.456e14 ms, which fits int64_t and is far below
    // 2^53, so whole milliseconds stay exact in the double. NaN and infinity must go first because
    // rounding them to an integer is undefined.
    if (!std::isfinite(dt) || std::fabs(dt) > 4.0e6)
        return;
    // For -1.25 this is 108000000 ms: the quotient 1 becomes day -1 and the remainder 21600000 is
    // 06:00. A value such as -0.5 has day 0 and so decodes like 0.5.
    const auto ms = static_cast<int64_t>(std::round(std::fabs(dt) * static_cast<double>(msPerDay)));
    const int64_t d = dt < 0 ? -(ms / msPerDay) : ms / msPerDay;
    if (d + dateDelta < 1 || d + dateDelta > lastDayNumber)
        return;
    days = d;
    msOfDay = ms % msPerDay;
}

// Civil date of a day count since 0001-01-01 (day 1 = 0001-01-01).
void civilFromDays(int64_t dayNumber, int& y, int& m, int& d) {
    // Peels off whole 400-, 100-, 4- and 1-year cycles from a zero-based day, adding their years,
    // and leaves t as the zero-based day of the year.
    int64_t t = dayNumber - 1;
    int year = 1;
    const int64_t d400 = 146097, d100 = 36524, d4 = 1461;
    int64_t n = t / d400;
    t %= d400;
    year += static_cast<int>(n * 400);
    n = t / d100;
    t %= d100;
    // Four centuries are one day shorter than the 400-year cycle, so its last day divides to 4.
    // Day 146097 gives t = 146096, n = 4 and remainder 0; corrected to n = 3 and t = 36524 it ends
    // up as 0400-12-31 rather than a day in year 401.
    if (n == 4) { // last day of a 400-year cycle
        n = 3;
        t += d100;
    }
    year += static_cast<int>(n * 100);
    n = t / d4;
    t %= d4;
    year += static_cast<int>(n * 4);
    n = t / 365;
    t %= 365;
    if (n == 4) { // last day of a leap cycle
        n = 3;
        t += 365;
    }
    year += static_cast<int>(n);
    int month = 1;
    // The bound of 12 leaves whatever remains in December.
    while (month < 12 && t >= DaysInMonth(year, month)) {
        t -= DaysInMonth(year, month);
        ++month;
    }
    y = year;
    m = month;
    d = static_cast<int>(t) + 1;
}

QString padded(int value, int width) {
    // The width is a minimum: 5 at width 2 gives "05", while 25 at width 1 stays "25".
    return QString::number(value).rightJustified(width, u'0');
}

// Accepts ASCII digits only, because parseDigits subtracts u'0' and digits of other scripts would
// give wrong values.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Unsigned decimal of 1..maxDigits digits, nothing else.
bool parseDigits(QStringView s, int maxDigits, int& value) {
    // The length limit also keeps v from overflowing, since callers ask for at most 4 digits. On
    // failure value is left as it was.
    if (s.isEmpty() || s.size() > maxDigits)
        return false;
    int v = 0;
    for (QChar c : s) {
        if (!isDigit(c))
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    value = v;
    return true;
}

// Holds the decoded fields of one value and expands patterns against them. It keeps a reference to
// the settings, which must outlive it; FormatDateTime uses it as a temporary.
class Formatter {
public:
    Formatter(TDateTime dt, const FormatSettings& fs) : fs_(fs) {
        // The fields and the weekday both come from splitDateTime's rounding, so a value that
        // rounds up past midnight moves the date and the day name together.
        DecodeDateTime(dt, year_, month_, day_, hour_, minute_, second_, msec_);
        dayOfWeek_ = DayOfWeek(dt);
    }

    QString run(QStringView pattern, int depth) {
        QString out;
        append(out, pattern, depth);
        return out;
    }

private:
    static int countRun(QStringView p, qsizetype i, char16_t lower) {
        int n = 0;
        // The pattern is lowered but the argument is not, so the letter passed in must be lower
        // case.
        while (i + n < p.size() && p[i + n].toLower() == QChar(lower))
            ++n;
        return n;
    }

    static bool startsWithCI(QStringView p, qsizetype i, QStringView what) {
        return p.size() - i >= what.size() && p.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
    }

    // An hour runs on a 12-hour clock when an am/pm marker follows before the next hour.
    static bool twelveHourAhead(QStringView p, qsizetype i) {
        QChar quote;
        for (; i < p.size(); ++i) {
            const QChar c = p[i];
            // Quoted text is stepped over, so an "am/pm" inside quotes does not switch the hour to
            // 12-hour form.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                continue;
            }
            const QChar l = c.toLower();
            if (l == u'h')
                return false;
            if (l == u'a')
                return startsWithCI(p, i, u"am/pm") || startsWithCI(p, i, u"a/p") ||
                       startsWithCI(p, i, u"ampm");
        }
        return false;
    }

    void append(QString& out, QStringView p, int depth) {
        char16_t lastToken = 0;
        qsizetype i = 0;
        while (i < p.size()) {
            const QChar c = p[i];
            const char16_t token = c.toLower().unicode();
            if (c == u'\'' || c == u'"') {
                // A quoted section is copied without its quotes. If the closing quote is missing,
                // the rest of the pattern counts as literal and j stops at its end.
                qsizetype j = i + 1;
                while (j < p.size() && p[j] != c)
                    ++j;
                out += p.mid(i + 1, j - i - 1);
                i = j < p.size() ? j + 1 : j;
                continue;
            }
            // The slash and the colon stand for the record's separators; to print the characters
            // themselves a pattern must quote them.
            if (c == u'/') {
                out += fs_.DateSeparator;
                ++i;
                continue;
            }
            if (c == u':') {
                out += fs_.TimeSeparator;
                ++i;
                continue;
            }
            const bool isLetter = token >= u'a' && token <= u'z';
            char16_t effective = token;
            // In "hh:mm" the colon leaves lastToken at h, so mm prints minutes. That run then sets
            // lastToken to m, so a later mm prints the month again.
            if (effective == u'm' && lastToken == u'h')
                effective = u'n';
            int n = 1;
            switch (effective) {
            case u'd':
                // The run length picks the form: day number, short name, long name, then the
                // record's short or long date format.
                n = countRun(p, i, u'd');
                if (n <= 2)
                    out += padded(day_, n);
                else if (n == 3)
                    out += QLatin1String(shortDayNames[static_cast<size_t>(dayOfWeek_ - 1)]);
                else if (n == 4)
                    out += QLatin1String(longDayNames[static_cast<size_t>(dayOfWeek_ - 1)]);
                else
                    nested(out, n == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, depth);
                break;
            case u'm':
                n = countRun(p, i, u'm');
                if (n <= 2)
                    out += padded(month_, n);
                else if (n == 3)
                    out += QLatin1String(shortMonthNames[static_cast<size_t>(month_ - 1)]);
                else
                    out += QLatin1String(longMonthNames[static_cast<size_t>(month_ - 1)]);
                break;
            case u'n':
                // Counts the letter as written, since minutes reached through the h rule are
                // spelled with m, not n.
                n = countRun(p, i, token);
                out += padded(minute_, std::min(n, 2));
                break;
            case u'y':
                n = countRun(p, i, u'y');
                // One or two letters print two digits, so 2005 becomes "05"; longer runs print
                // four, so year 7 becomes "0007".
                out += n <= 2 ? padded(year_ % 100, 2) : padded(year_, 4);
                break;
            case u'h': {
                n = countRun(p, i, u'h');
                int h = hour_;
                // Midnight hour 0 shows as 12, hour 12 stays and 13 becomes 1. The search starts
                // behind this run, as its own h would end it.
                if (twelveHourAhead(p, i + n)) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                out += padded(h, std::min(n, 2));
                break;
            }
            case u's':
                n = countRun(p, i, u's');
                out += padded(second_, std::min(n, 2));
                break;
            case u'z':
                n = countRun(p, i, u'z');
                // Prints a count of milliseconds, not a decimal fraction: 5 ms is "005" with zzz
                // and "5" with z.
                out += padded(msec_, std::min(n, 3));
                break;
            case u't':
                n = countRun(p, i, u't');
                nested(out, n == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth);
                break;
            case u'a':
                if (startsWithCI(p, i, u"am/pm")) {
                    // The marker is copied from the pattern itself, so its letter case is kept:
                    // "AM/PM" gives "PM" and "am/pm" gives "pm". Offset 3 skips "am/", and n = 5
                    // consumes both halves.
                    out += p.mid(hour_ >= 12 ? i + 3 : i, 2);
                    n = 5;
                } else if (startsWithCI(p, i, u"a/p")) {
                    out += p[hour_ >= 12 ? i + 2 : i];
                    n = 3;
                } else if (startsWithCI(p, i, u"ampm")) {
                    // Unlike the two slash forms, this one takes its text from the settings
                    // record.
                    out += hour_ >= 12 ? fs_.TimePMString : fs_.TimeAMString;
                    n = 4;
                } else {
                    // An a that starts no marker is printed as it is, with n still 1.
                    out += c;
                }
                break;
            default:
                out += c;
                break;
            }
            if (isLetter)
                lastToken = token;
            i += n;
        }
    }

    // Only the caller's pattern expands ddddd, dddddd, t and tt, so a record format
    // naming itself (a short date format holding "ddddd") cannot recurse.
    void nested(QString& out, const QString& format, int depth) {
        // Inside an expanded format, depth is 1 and these tokens print nothing.
        if (depth == 0)
            append(out, format, depth + 1);
    }

    const FormatSettings& fs_;
    int year_ = 1899, month_ = 12, day_ = 30, hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
    int dayOfWeek_ = 7;
};

// Year from its digits: one or two digits go through the record's pivot.
int fullYear(QStringView digits, int value, const FormatSettings& fs) {
    // The number of digits decides, not the value: with the default pivot of 50, "49" is 2049 and
    // "50" is 1950, but "0049" is year 49.
    if (digits.size() > 2)
        return value;
    return value < fs.TwoDigitYearPivot ? 2000 + value : 1900 + value;
}

TDateTime combine(TDateTime date, TDateTime time) {
    return date < 0 ? date - time : date + time;
}

} // namespace

FormatSettings::DateOrder FormatSettings::Order() const {
    QChar quote;
    for (QChar c : ShortDateFormat) {
        // Letters in quoted text do not count as fields, so "'day' m/d/y" is MDY, not DMY.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        // ASCII lowers without the Unicode tables: this runs once per converted measurement.
        const char16_t u = c.unicode();
        const char16_t lower = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : (u < 0x80 ? u : c.toLower().unicode());
        switch (lower) {
        case u'y':
            return DateOrder::YMD;
        case u'm':
            return DateOrder::MDY;
        case u'd':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::YMD;
}

const FormatSettings& FormatSettings::System() {
    // Built from the member defaults on first use, in a thread-safe way, and then shared by
    // reference for the life of the process.
    static const FormatSettings system;
    return system;
}

bool IsLeapYear(int y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

int DaysInMonth(int y, int m) {
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table access, which would otherwise be out of range.
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && IsLeapYear(y) ? 29 : days[static_cast<size_t>(m - 1)];
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        return false;
    int64_t dayOfYear = d;
    for (int i = 1; i < m; ++i)
        dayOfYear += DaysInMonth(y, i);
    const int64_t p = y - 1;
    // Days of all full years before y, with Gregorian leap days, plus the day of the year. For
    // 1900-01-01, p is 1899: 693135 + 474 - 18 + 4 + 1 - 693594 = 2, two days after 1899-12-30.
    out = static_cast<double>(p * 365 + p / 4 - p / 100 + p / 400 + dayOfYear - dateDelta);
    return true;
}

TDateTime EncodeDate(int y, int m, int d) {
    TDateTime out = 0;
    if (!TryEncodeDate(y, m, d, out))
        throw AppError(QStringLiteral("Invalid date: year %1, month %2, day %3").arg(y).arg(m).arg(d));
    return out;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) {
    // Hour 24 and second 60 are refused, so the fraction stays below 1 and cannot spill into the
    // next day.
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    // Summed as an integer so that a single division does the rounding: 06:00 is 21600000 ms and
    // gives 0.25.
    const int64_t total = ((static_cast<int64_t>(h) * 60 + n) * 60 + s) * 1000 + ms;
    out = static_cast<double>(total) / static_cast<double>(msPerDay);
    return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
    TDateTime out = 0;
    if (!TryEncodeTime(h, n, s, ms, out))
        throw AppError(QStringLiteral("Invalid time: %1:%2:%3.%4").arg(h).arg(n).arg(s).arg(ms));
    return out;
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms) {
    return combine(EncodeDate(y, m, d), EncodeTime(h, n, s, ms));
}

void DecodeDateTime(TDateTime dt, int& y, int& m, int& d, int& h, int& n, int& s, int& ms) {
    int64_t days = 0, msOfDay = 0;
    splitDateTime(dt, days, msOfDay);
    civilFromDays(days + dateDelta, y, m, d);
    h = static_cast<int>(msOfDay / 3600000);
    n = static_cast<int>(msOfDay / 60000 % 60);
    s = static_cast<int>(msOfDay / 1000 % 60);
    ms = static_cast<int>(msOfDay % 1000);
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d) {
    int h, n, s, ms;
    DecodeDateTime(dt, y, m, d, h, n, s, ms);
}

void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms) {
    int y, m, d;
    DecodeDateTime(dt, y, m, d, h, n, s, ms);
}

int DayOfWeek(TDateTime dt) {
    int64_t days = 0, msOfDay = 0;
    // A split day plus dateDelta is at least 1, so the remainder is not negative. 1899-12-30 gives
    // 693594 % 7 = 6, hence 7, Saturday.
    splitDateTime(dt, days, msOfDay);
    // Day number 7 (0001-01-07) was a Sunday.
    return static_cast<int>((days + dateDelta) % 7) + 1;
}

TDateTime Now() {
    std::function<TDateTime()> f;
    {
        std::lock_guard lock(clockMutex);
        // Copied under the lock but called after it is released, so the function may itself call
        // Now() or SetNowFunction() without deadlock, and a concurrent replacement cannot destroy
        // it mid-call.
        f = clockFunction;
    }
    return f ? f() : systemNow();
}

// An empty function brings the system time back, just as ResetNowFunction does.
void SetNowFunction(std::function<TDateTime()> now) {
    std::lock_guard lock(clockMutex);
    clockFunction = std::move(now);
}

void ResetNowFunction() {
    std::lock_guard lock(clockMutex);
    clockFunction = nullptr;
}

QString FormatDateTime(QStringView pattern, TDateTime dt, const FormatSettings& fs) {
    return Formatter(dt, fs).run(pattern, 0);
}

bool TryStrToDate(const QString& s, TDateTime& out, const FormatSettings& fs) {
    const QStringList parts = s.trimmed().split(fs.DateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    std::array<int, 3> v{};
    std::array<QString, 3> text;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        text[static_cast<size_t>(i)] = parts[i].trimmed();
        // Up to 4 digits are let through in every field because its role is not known yet; day and
        // month are held to 2 digits further down.
        if (!parseDigits(text[static_cast<size_t>(i)], 4, v[static_cast<size_t>(i)]))
            return false;
    }
    int y = 0, m = 0, d = 0;
    QString yearText;
    const auto order = fs.Order();
    if (parts.size() == 2) {
        int cy, cm, cd;
        // Without a year the current one from Now() is used, so in month-first order "02-29" is
        // accepted only when that is a leap year.
        DecodeDate(Now(), cy, cm, cd);
        y = cy;
        if (order == FormatSettings::DateOrder::DMY) {
            d = v[0];
            m = v[1];
        } else {
            m = v[0];
            d = v[1];
        }
        if (text[0].size() > 2 || text[1].size() > 2)
            return false;
    } else {
        // Positions of year, month and day among the three parts, preset for YMD.
        int yi = 0, mi = 1, di = 2;
        if (order == FormatSettings::DateOrder::DMY) {
            di = 0;
            mi = 1;
            yi = 2;
        } else if (order == FormatSettings::DateOrder::MDY) {
            mi = 0;
            di = 1;
            yi = 2;
        }
        if (text[static_cast<size_t>(mi)].size() > 2 || text[static_cast<size_t>(di)].size() > 2)
            return false;
        y = fullYear(text[static_cast<size_t>(yi)], v[static_cast<size_t>(yi)], fs);
        m = v[static_cast<size_t>(mi)];
        d = v[static_cast<size_t>(di)];
    }
    return TryEncodeDate(y, m, d, out);
}

bool TryStrToTime(const QString& s, TDateTime& out, const FormatSettings& fs) {
    QString t = s.trimmed();
    int ampm = 0; // 1 = am, 2 = pm
    const std::array<std::pair<QString, int>, 4> markers = {
        std::pair{fs.TimeAMString, 1}, std::pair{fs.TimePMString, 2}, std::pair{QStringLiteral("AM"), 1},
        std::pair{QStringLiteral("PM"), 2}};
    for (const auto& [marker, kind] : markers) {
        // The record's own markers are tried before the fixed AM and PM. Empty ones are skipped,
        // because every string ends with an empty string and the first would match all input.
        if (!marker.isEmpty() && t.endsWith(marker, Qt::CaseInsensitive)) {
            t = t.left(t.size() - marker.size()).trimmed();
            ampm = kind;
            break;
        }
    }
    QStringList parts = t.split(fs.TimeSeparator);
    QString fraction;
    bool hasFraction = false;
    // When one character serves as both separators, the fraction can only be told by position, as
    // a fourth part. Otherwise it is cut from the last part at the decimal separator.
    if (fs.DecimalSeparator == fs.TimeSeparator) {
        if (parts.size() == 4) {
            fraction = parts.takeLast();
            hasFraction = true;
        }
    } else if (!parts.isEmpty()) {
        const qsizetype dot = parts.last().indexOf(fs.DecimalSeparator);
        if (dot >= 0) {
            fraction = parts.last().mid(dot + 1);
            parts.last().truncate(dot);
            hasFraction = true;
        }
    }
    // A fraction needs seconds in front of it: "12:30:15.5" passes and "12:30.5" is refused.
    if (parts.size() < 2 || parts.size() > 3 || (hasFraction && parts.size() != 3))
        return false;
    int h = 0, n = 0, sec = 0, ms = 0;
    if (!parseDigits(parts[0].trimmed(), 2, h) || !parseDigits(parts[1].trimmed(), 2, n))
        return false;
    if (parts.size() == 3 && !parseDigits(parts[2].trimmed(), 2, sec))
        return false;
    if (hasFraction) {
        // A decimal fraction of the second: ".5" is 500 ms.
        if (!parseDigits(fraction, 3, ms))
            return false;
        // Scales by the digits missing up to three: "25" becomes 250 and "05" becomes 50. More
        // than three digits have already been refused.
        for (qsizetype i = fraction.size(); i < 3; ++i)
            ms *= 10;
    }
    if (ampm != 0) {
        // With a marker the hour must be 1 to 12. Turning 12 into 0 first makes 12 am hour 0 and
        // 12 pm hour 12, while 1 pm becomes 13.
        if (h < 1 || h > 12)
            return false;
        if (h == 12)
            h = 0;
        if (ampm == 2)
            h += 12;
    }
    return TryEncodeTime(h, n, sec, ms, out);
}

bool TryStrToDateTime(const QString& s, TDateTime& out, const FormatSettings& fs) {
    const QString t = s.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    if (blank < 0) {
        TDateTime date = 0;
        // The date is tried first, so it wins when the text would fit both forms.
        if (TryStrToDate(t, date, fs)) {
            out = date;
            return true;
        }
        return TryStrToTime(t, out, fs);
    }
    TDateTime date = 0, time = 0;
    if (TryStrToDate(t.left(blank), date, fs) && TryStrToTime(t.mid(blank + 1), time, fs)) {
        out = combine(date, time);
        return true;
    }
    // The blank may belong to a marker: "11:30 PM" fails as date plus time and is then read whole
    // as a time.
    return TryStrToTime(t, out, fs);
}

TDateTime FromQDateTime(const QDateTime& qdt) {
    const QDateTime local = qdt.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    TDateTime date = 0, time = 0;
    // An invalid QDateTime has year 0 and lands here, as do years beyond 9999; the result is 0,
    // that is 1899-12-30 00:00.
    if (!TryEncodeDate(d.year(), d.month(), d.day(), date))
        return 0;
    TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time);
    return combine(date, time);
}

QDateTime ToQDateTime(TDateTime dt) {
    int y, m, d, h, n, s, ms;
    // Goes by the rounded fields, so a value outside the supported years becomes midnight of
    // 1899-12-30 and not an invalid QDateTime.
    DecodeDateTime(dt, y, m, d, h, n, s, ms);
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}
