/*
 * Chooses round tick times for a time axis counted in days, and the labels that fit along it. A
 * step can be picked from the visible span or from a grid tag; the tick functions then thin it by
 * a multiple until the estimated count fits the limit and, on a measured axis, until neighbouring
 * labels keep their gap. One helper proposes the next multiple, another estimates the count before
 * any tick is built, and a third lays out the real times. The range has to be checked before that
 * layout, which relies on finite limits to end.
 */
#include "views/TimeAxis.h"

#include <cmath>
#include <limits>

TTimeStep AutoTimeStep(double S) {
    struct Row {
        double AtLeast;
        const char* Format;
        double Increment;
    };
    static constexpr double Minute = 1.0 / 1440;
    static constexpr double Second = 1.0 / 86400;
    // Must stay sorted from the largest span down, as the first row reached wins: 5 days fails
    // 730, 90 and 21, then matches 3 and gets one-day steps.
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
    // Spans below 40 seconds, and a NaN, which fails each comparison, end here.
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
    // An unknown tag is no error: the default-built choice goes back unchanged.
    default:  // Auto and anything else
        break;
    }
    return c;
}

namespace {

constexpr double SecondDays = 1.0 / 86400;
constexpr double MinuteDays = 1.0 / 1440;
constexpr double HourDays = 1.0 / 24;

double firstOfMonth(int y, int m) {
    TDateTime t = 0;
    TryEncodeDate(y, m, 1, t);
    return t;
}

// Months and years vary in length, so they are stepped by date. Exact weeks are not included:
// seven days is a fixed increment, and only their origin differs.
bool calendarSteps(const TTimeStep& Step) {
    return Step.ExactSteps && (Step.Unit == TTimeStep::Month || Step.Unit == TTimeStep::Year);
}

// The result is always positive, since callers divide by it and the tick loop advances by it;
// zero, negative or NaN increments become one second.
double incrementOf(const TTimeStep& Step) {
    return Step.Increment > 0 ? Step.Increment : SecondDays;
}

// 1, 2, 5, 10, 20, 50 ...: the next after Every.
int nextDecadeStep(int Every) {
    for (long long decade = 1; decade < 1000000000; decade *= 10)
        for (int f : {1, 2, 5})
            if (f * decade > Every)
                return static_cast<int>(f * decade);
    // Beyond 500000000 the table is exhausted; adding one still makes the multiple grow.
    return Every + 1;
}

// The next multiple of the step after Every whose labels still fall on round times.
int nextEvery(const TTimeStep& Step, int Every) {
    if (calendarSteps(Step) && Step.Unit == TTimeStep::Month) {
        static const int months[] = {1, 2, 3, 4, 6, 12};
        for (int n : months)
            if (n > Every)
                return n;
        // Integer division gives the whole years so far: 12 months lead to 24, then 60, then 120.
        return 12 * nextDecadeStep(Every / 12);  // whole years
    }
    if (calendarSteps(Step))
        return nextDecadeStep(Every);
    static const double roundSteps[] = {
        SecondDays, 2 * SecondDays, 5 * SecondDays, 10 * SecondDays, 15 * SecondDays, 20 * SecondDays,
        30 * SecondDays, MinuteDays, 2 * MinuteDays, 5 * MinuteDays, 10 * MinuteDays, 15 * MinuteDays,
        20 * MinuteDays, 30 * MinuteDays, HourDays, 2 * HourDays, 3 * HourDays, 4 * HourDays, 6 * HourDays,
        12 * HourDays, 1, 2, 7, 14, 28, 30, 60, 90, 180, 365, 730, 1825, 3650, 7300, 18250, 36500};
    const double inc = incrementOf(Step);
    for (double r : roundSteps) {
        const double n = r / inc;
        const double whole = std::round(n);
        // Only round times that are whole multiples of the increment qualify. With ten-minute
        // steps and Every 1, 15 minutes gives 1.5 and is passed over, while 20 minutes gives 2.
        // The relative tolerance absorbs the rounding of fractions such as 1/1440, and the upper
        // bound keeps the cast within int.
        if (whole > Every && whole < 2e9 && std::abs(n - whole) < 1e-6 * whole)
            return static_cast<int>(whole);
    }
    return nextDecadeStep(Every);
}

// Roughly how many ticks every Every-th step gives over Min..Max.
double tickCount(double Min, double Max, const TTimeStep& Step, int Every) {
    if (calendarSteps(Step))
        return (Max - Min) / ((Step.Unit == TTimeStep::Year ? 365.25 : 30.44) * Every) + 1;
    // The extra one counts the tick at the start of the span: 24 hours in hour steps give 25.
    return (Max - Min) / (incrementOf(Step) * Every) + 1;
}

// Every Every-th step within Min..Max, counted from the origin (months from year 0, years from
// year 0, weeks from a Monday, other steps from the day count's zero) so that labels fall on
// round times whatever the range.
std::vector<double> stepTicks(double Min, double Max, const TTimeStep& Step, int Every) {
    std::vector<double> ticks;
    if (calendarSteps(Step)) {
        int y, m, d;
        DecodeDate(Min, y, m, d);
        if (Step.Unit == TTimeStep::Year) {
            if (firstOfMonth(y, 1) < Min)
                ++y;
            // Rounds up to a multiple of Every: 2023 with Every 5 becomes 2025.
            y = (y + Every - 1) / Every * Every;
            for (; y <= 9999; y += Every) {
                const double t = firstOfMonth(y, 1);
                if (t > Max)
                    break;
                ticks.push_back(t);
            }
            return ticks;
        }
        // Counting months in one running number lets a step cross year ends. March 2024 is 24290;
        // with Every 3 it rounds up to 24291, which decodes below to April 2024.
        long long k = static_cast<long long>(y) * 12 + (m - 1);
        if (firstOfMonth(y, m) < Min)
            ++k;
        k = (k + Every - 1) / Every * Every;
        for (; k / 12 <= 9999; k += Every) {
            const double t = firstOfMonth(static_cast<int>(k / 12), static_cast<int>(k % 12) + 1);
            if (t > Max)
                break;
            ticks.push_back(t);
        }
        return ticks;
    }
    const double inc = incrementOf(Step) * Every;
    const double origin = Step.ExactSteps && Step.Unit == TTimeStep::Week ? 2 : 0;  // 1900-01-01, a Monday
    // A day count of tens of thousands in units of seconds: rounding of some 1e-7 steps, not a
    // step earlier or later.
    constexpr double slack = 1e-4;
    // The slack keeps a first tick that rounding has put just below Min. For weeks and Min 10, (10
    // - 2) / 7 is about 1.14, so k0 is 2 and the first tick is 16.
    const double k0 = std::ceil((Min - origin) / inc - slack);
    for (double k = k0;; ++k) {
        // Multiplying from the origin, not adding to the previous tick, keeps rounding errors from
        // piling up.
        const double t = origin + k * inc;
        if (t > Max + inc * slack)
            break;
        ticks.push_back(t);
    }
    return ticks;
}

bool labelled(double Min, double Max) {
    // Far outside the calendar nothing is labelled.
    return Max >= Min && std::isfinite(Min) && std::isfinite(Max) && Min >= -693593 && Max <= 2958465;
}

} // namespace

std::vector<double> TimeTicks(double Min, double Max, const TTimeStep& Step, int MaxTicks) {
    if (!labelled(Min, Max) || MaxTicks <= 0)
        return {};
    int every = 1;
    // Works on the estimate alone, so no tick list is built for a multiple that is too dense;
    // after 200 widenings it gives up with an empty result.
    for (int attempt = 0; tickCount(Min, Max, Step, every) > MaxTicks; ++attempt) {
        if (attempt == 200)
            return {};
        every = nextEvery(Step, every);
    }
    return stepTicks(Min, Max, Step, every);
}

TTimeAxisTicks TimeAxisTicks(double Min, double Max, const TTimeStep& Step, double PixelLength,
                             const std::function<double(const QString&)>& LabelWidth, double MinGap,
                             double MinSubTickGap, int MaxTicks) {
    TTimeAxisTicks out;
    if (!labelled(Min, Max) || MaxTicks <= 0)
        return out;
    const FormatSettings& fs = FormatSettings::System();
    // Zero for an empty span or length, which turns measuring off: the first multiple within
    // MaxTicks is then accepted with its labels.
    const double pixelsPerDay = Max > Min && PixelLength > 0 ? PixelLength / (Max - Min) : 0;
    const bool measured = pixelsPerDay > 0 && LabelWidth;
    // Widest label seen so far: steps closer than that are not even tried. The multiples grow
    // at least twofold after the round ones, so a few dozen tries reach any span.
    double widest = 0;
    int every = 1;
    for (int attempt = 0; attempt < 200; ++attempt, every = nextEvery(Step, every)) {
        if (tickCount(Min, Max, Step, every) > MaxTicks)
            continue;
        std::vector<double> ticks = stepTicks(Min, Max, Step, every);
        // Stays infinite with fewer than two ticks, so a lone label passes both gap tests.
        double closest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 1; i < ticks.size(); ++i)
            closest = std::min(closest, (ticks[i] - ticks[i - 1]) * pixelsPerDay);
        // Saves formatting labels when the widest one from an earlier try already rules this
        // spacing out.
        if (measured && closest < widest + MinGap)
            continue;
        std::vector<QString> labels;
        labels.reserve(ticks.size());
        for (double t : ticks) {
            labels.push_back(FormatDateTime(Step.Format, t, fs));
            if (measured)
                widest = std::max(widest, LabelWidth(labels.back()));
        }
        // Tested again now that this try's labels are measured. At 30 pixels an hour, 40-pixel
        // labels and a gap of 10, hourly ticks fail (30 < 50) and two-hourly ones pass with 60.
        if (measured && closest < widest + MinGap)
            continue;
        out.Ticks = std::move(ticks);
        out.Labels = std::move(labels);
        out.Every = every;
        break;
    }
    // Sub ticks are the single steps left between thinned labels. The count limit bounds the work
    // when Every is large.
    if (out.Every > 1 && measured && tickCount(Min, Max, Step, 1) <= 20 * MaxTicks) {
        const std::vector<double> steps = stepTicks(Min, Max, Step, 1);
        double closest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 1; i < steps.size(); ++i)
            closest = std::min(closest, (steps[i] - steps[i - 1]) * pixelsPerDay);
        if (closest >= MinSubTickGap) {
            std::size_t next = 0;
            for (double t : steps) {
                // The same step counted in labelled or in single steps: equal within rounding.
                const double same = incrementOf(Step) * 1e-4;
                // Both lists ascend, so one index moving forward finds the matching labelled tick
                // without searching from the start.
                while (next < out.Ticks.size() && out.Ticks[next] < t - same)
                    ++next;
                if (next < out.Ticks.size() && std::abs(out.Ticks[next] - t) <= same)
                    continue;
                out.SubTicks.push_back(t);
            }
        }
    }
    return out;
}

QString BottomAxisTitle(const QString& Label, double Min, double Max) {
    const FormatSettings& fs = FormatSettings::System();
    QString title = Label + u' ' + FormatDateTime(u"ddddd", Min, fs);
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(Min, y1, m1, d1);
    DecodeDate(Max, y2, m2, d2);
    // Compares calendar days, not times: 08:00 to 17:00 on one day shows a single date, while a
    // range ending at the next midnight shows two.
    if (y1 != y2 || m1 != m2 || d1 != d2)
        title += QStringLiteral(" - ") + FormatDateTime(u"ddddd", Max, fs);
    return title;
}

bool KeepsBottomAxisTitle(int TypeIndex, int ChannelCount) {
    return TypeIndex == 13 && ChannelCount == 1;
}
