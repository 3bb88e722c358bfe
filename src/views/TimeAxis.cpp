#include "views/TimeAxis.h"

#include <cmath>

TTimeStep AutoTimeStep(double S) {
    struct Row {
        double AtLeast;
        const char* Format;
        double Increment;
    };
    static constexpr double Minute = 1.0 / 1440;
    static constexpr double Second = 1.0 / 86400;
    static const Row rows[] = {
        {730, " dd.mm ", 365},
        {90, " dd.mm ", 30},
        {21, " dd.mm ", 7},
        {3, " dd.mm hh:nn ", 1},
        {2, " dd.mm hh:nn ", 0.5},
        {1, " dd.mm hh:nn ", 0.25},
        {0.5, " hh:nn ", 1.0 / 24},
        {40 * Minute, " hh:nn ", 10 * Minute},
        {4 * Minute, " hh:nn ", Minute},
        {40 * Second, " hh:nn:ss ", 10 * Second},
    };
    for (const Row& r : rows)
        if (S >= r.AtLeast)
            return {QString::fromLatin1(r.Format), r.Increment};
    return {QStringLiteral(" hh:nn:ss "), Second};
}

TGridChoice VerticalGridChoice(int Tag) {
    TGridChoice c;
    switch (Tag) {
    case GridOff:
        c.GridVisible = false;
        break;
    case GridMinute:
        c = {false, true, {QStringLiteral(" hh:mm "), 1.0 / 1440}};
        break;
    case GridHour:
        c = {false, true, {QStringLiteral(" hh'h' "), 1.0 / 24}};
        break;
    case GridDay:
        c = {false, true, {QStringLiteral(" d.m "), 1}};
        break;
    case GridWeek:
        c = {false, true, {QStringLiteral(" d.m "), 7, true, TTimeStep::Week}};
        break;
    case GridMonth:
        c = {false, true, {QStringLiteral("mmm"), 30, true, TTimeStep::Month}};
        break;
    case GridYear:
        c = {false, true, {QStringLiteral("yyyy"), 365, true, TTimeStep::Year}};
        break;
    default:  // Auto and anything else
        break;
    }
    return c;
}

namespace {

double firstOfMonth(int y, int m) {
    TDateTime t = 0;
    TryEncodeDate(y, m, 1, t);
    return t;
}

} // namespace

std::vector<double> TimeTicks(double Min, double Max, const TTimeStep& Step, int MaxTicks) {
    std::vector<double> ticks;
    if (!(Max >= Min) || !std::isfinite(Min) || !std::isfinite(Max) || MaxTicks <= 0)
        return ticks;
    // Far outside the calendar nothing is labelled.
    if (Min < -693593 || Max > 2958465)
        return ticks;
    if (Step.ExactSteps && Step.Unit != TTimeStep::None && Step.Unit != TTimeStep::Week) {
        int y, m, d;
        DecodeDate(Min, y, m, d);
        int every = 1;
        const double months = (Max - Min) / (Step.Unit == TTimeStep::Year ? 365.25 : 30.44);
        if (months / every > MaxTicks)
            every = static_cast<int>(std::ceil(months / MaxTicks));
        for (int guard = 0; guard < 100000; ++guard) {
            const double t = Step.Unit == TTimeStep::Year ? firstOfMonth(y, 1) : firstOfMonth(y, m);
            if (t > Max)
                break;
            if (t >= Min)
                ticks.push_back(t);
            if (Step.Unit == TTimeStep::Year) {
                y += every;
            } else {
                m += every;
                while (m > 12) {
                    m -= 12;
                    ++y;
                }
            }
            if (y > 9999)
                break;
        }
        return ticks;
    }
    double inc = Step.Increment > 0 ? Step.Increment : 1.0 / 86400;
    double origin = 0;
    if (Step.ExactSteps && Step.Unit == TTimeStep::Week)
        origin = 2;  // 1900-01-01 was a Monday: weeks start on Mondays
    while ((Max - Min) / inc > MaxTicks)
        inc *= 2;
    // Multiples counted in whole steps from the origin, so labels fall on round times.
    const double k0 = std::ceil((Min - origin) / inc - 1e-9);
    for (double k = k0;; ++k) {
        const double t = origin + k * inc;
        if (t > Max + inc * 1e-9)
            break;
        ticks.push_back(t);
    }
    return ticks;
}

QString BottomAxisTitle(const QString& Label, double Min, double Max) {
    const FormatSettings& fs = FormatSettings::System();
    QString title = Label + u' ' + FormatDateTime(u"ddddd", Min, fs);
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(Min, y1, m1, d1);
    DecodeDate(Max, y2, m2, d2);
    if (y1 != y2 || m1 != m2 || d1 != d2)
        title += QStringLiteral(" - ") + FormatDateTime(u"ddddd", Max, fs);
    return title;
}

bool KeepsBottomAxisTitle(int TypeIndex, int ChannelCount) {
    return TypeIndex == 13 && ChannelCount == 1;
}
