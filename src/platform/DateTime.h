#pragma once
// Calendar time as a day count: whole days since 1899-12-30 plus the fraction of the day
// (local time, no zone). Formatting and parsing go by an explicit FormatSettings record,
// never by the process locale.
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <functional>

using TDateTime = double;

struct FormatSettings {
    enum class DateOrder { YMD, DMY, MDY };

    QChar DateSeparator = u'-';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u'.';
    QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // A two-digit year below the pivot lies in 20xx, at or above it in 19xx.
    int TwoDigitYearPivot = 50;

    // Field order of ShortDateFormat (first of y/m/d seen); YMD when it names none.
    DateOrder Order() const;

    // Fixed record for logs, report time stamps and ini dates.
    static const FormatSettings& System();
};

bool TryEncodeDate(int y, int m, int d, TDateTime& out);
TDateTime EncodeDate(int y, int m, int d); // throws AppError on an invalid date
bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out);
TDateTime EncodeTime(int h, int n, int s, int ms); // throws AppError on an invalid time
TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms); // throws AppError

// Both round to the millisecond first, so 11:59:59.9996 decodes as 12:00:00.000.
// A value outside years 1..9999 (or NaN) decodes as 1899-12-30 00:00:00.
void DecodeDate(TDateTime dt, int& y, int& m, int& d);
void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms);
void DecodeDateTime(TDateTime dt, int& y, int& m, int& d, int& h, int& n, int& s, int& ms);
int DayOfWeek(TDateTime dt); // 1 = Sunday .. 7 = Saturday
bool IsLeapYear(int y);
int DaysInMonth(int y, int m); // 0 for a month outside 1..12

TDateTime Now();
void SetNowFunction(std::function<TDateTime()> now);
void ResetNowFunction();

QString FormatDateTime(QStringView pattern, TDateTime dt,
                       const FormatSettings& fs = FormatSettings::System());

bool TryStrToDate(const QString& s, TDateTime& out, const FormatSettings& fs = FormatSettings::System());
bool TryStrToTime(const QString& s, TDateTime& out, const FormatSettings& fs = FormatSettings::System());
bool TryStrToDateTime(const QString& s, TDateTime& out, const FormatSettings& fs = FormatSettings::System());

TDateTime FromQDateTime(const QDateTime& qdt); // local wall-clock fields
QDateTime ToQDateTime(TDateTime dt);           // local time
