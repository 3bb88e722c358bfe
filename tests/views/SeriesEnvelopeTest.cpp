// The envelope per pixel column and the range queries against a brute-force scan of the rows.
#include "views/SeriesEnvelope.h"

#include "ViewsTestData.h"

#include <gtest/gtest.h>

#include <QString>

using namespace ViewsTest;

namespace {

// What a pixel column must show, worked out row by row.
std::vector<TEnvelopeColumn> bruteColumns(const TData& d, int ch, double lo, double hi, int width) {
    const auto& t = d.GetTimes();
    const auto& v = d.GetChannelValues(ch);
    const int n = d.RowCount();
    // Missing rows are flagged up front by row number, so the scans below can test a row directly
    // without reading its stored value.
    std::vector<bool> missing(static_cast<std::size_t>(n), false);
    for (int k = 0; k < d.GetMissingCount(ch); ++k)
        missing[d.GetMissingRow(ch, k)] = true;
    // Sums up rows a to b, both included, as one entry. Column is passed in because the rows just
    // outside the window get the pseudo columns -1 and width.
    auto summarise = [&](int a, int b, int column) {
        TEnvelopeColumn c;
        c.Column = column;
        for (int r = a; r <= b; ++r) {
            if (missing[static_cast<std::size_t>(r)])
                continue;
            const double x = v[static_cast<std::size_t>(r)];
            // The first present row seeds all four values. Starting Min and Max from a default of
            // 0 would give a wrong extreme for a column whose values all lie on one side of zero.
            if (c.Count == 0) {
                c.FirstRow = r;
                c.First = c.Min = c.Max = x;
            }
            c.LastRow = r;
            c.Last = x;
            c.Min = std::min(c.Min, x);
            c.Max = std::max(c.Max, x);
            ++c.Count;
        }
        // With no present row the line is broken on both sides, and the row and value fields keep
        // their defaults.
        if (c.Count == 0) {
            c.BreakBefore = c.BreakAfter = true;
        } else {
            // Only gaps at the column's edges break the line to its neighbours. Rows 50 to 59 with
            // just row 55 missing give Count 9 and neither flag; with row 50 missing instead,
            // FirstRow is 51 and BreakBefore is set.
            c.BreakBefore = c.FirstRow > a;
            c.BreakAfter = c.LastRow < b;
        }
        return c;
    };
    std::vector<TEnvelopeColumn> out;
    // Both ends of the window are inclusive, so a row exactly at lo or hi belongs to a pixel
    // column and not to a neighbour.
    int first = -1, last = -1;
    for (int r = 0; r < n; ++r) {
        if (t[static_cast<std::size_t>(r)] >= lo && t[static_cast<std::size_t>(r)] <= hi) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    // No row in the window: only the rows around it are returned, so a line can still cross the
    // plot. For 3.2 to 3.8 s over rows one second apart and width 5, row 3 goes to column -1 and
    // row 4 to column 5. An empty table leaves both tests false and gives no entry.
    if (first < 0) {
        int after = 0;
        while (after < n && t[static_cast<std::size_t>(after)] < lo)
            ++after;
        if (after - 1 >= 0)
            out.push_back(summarise(after - 1, after - 1, -1));
        if (after < n)
            out.push_back(summarise(after, after, width));
        return out;
    }
    // The row before the window is kept even if it is missing; its entry then has Count 0 and both
    // break flags.
    if (first > 0)
        out.push_back(summarise(first - 1, first - 1, -1));
    int start = first;
    while (start <= last) {
        const double x = t[static_cast<std::size_t>(start)];
        // Finds the last column whose left boundary is not after x. The stop at width - 1 keeps a
        // time equal to hi in the last column. A column without rows gets no entry, since the
        // search restarts from the next row and not from the next column.
        int p = 0;
        while (p < width - 1 && x >= TSeriesEnvelope::Boundary(lo, hi, width, p + 1))
            ++p;
        int end = start;
        // The strict comparison mirrors the >= above: a row exactly on a boundary opens the next
        // column. The last column takes the remaining rows without asking for a boundary.
        while (end + 1 <= last && (p == width - 1 || t[static_cast<std::size_t>(end) + 1] <
                                                         TSeriesEnvelope::Boundary(lo, hi, width, p + 1)))
            ++end;
        out.push_back(summarise(start, end, p));
        start = end + 1;
    }
    if (last + 1 < n)
        out.push_back(summarise(last + 1, last + 1, width));
    return out;
}

void expectSame(const std::vector<TEnvelopeColumn>& got, const std::vector<TEnvelopeColumn>& want,
                const char* name) {
    // A fatal check, because the loop indexes want by got's size. It leaves only this helper, so
    // the calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("%1, entry %2").arg(QString::fromLatin1(name)).arg(i).toStdString());
        EXPECT_EQ(got[i].Column, want[i].Column);
        EXPECT_EQ(got[i].Count, want[i].Count);
        EXPECT_EQ(got[i].BreakBefore, want[i].BreakBefore);
        EXPECT_EQ(got[i].BreakAfter, want[i].BreakAfter);
        // Rows and values are compared only where the column has a present row; for an empty one
        // the count and the break flags are the whole result.
        if (want[i].Count > 0) {
            EXPECT_EQ(got[i].FirstRow, want[i].FirstRow);
            EXPECT_EQ(got[i].LastRow, want[i].LastRow);
            EXPECT_EQ(got[i].First, want[i].First);
            EXPECT_EQ(got[i].Last, want[i].Last);
            EXPECT_EQ(got[i].Min, want[i].Min);
            EXPECT_EQ(got[i].Max, want[i].Max);
        }
    }
}

// Values that repeat, so the first row holding an extreme matters.
std::vector<double> wave(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    // Values run from -11 to 11.5 in steps of a half and repeat every 115 rows. The lowest, -11,
    // first comes in row 23 ((161 % 23) - 11) and again in row 46; row 0 has -10.5 because of the
    // added half.
    for (int r = 0; r < n; ++r)
        v[static_cast<std::size_t>(r)] = (r * 7) % 23 - 11 + (r % 5 == 0 ? 0.5 : 0);
    return v;
}

std::vector<double> withGaps(std::vector<double> v, std::initializer_list<std::pair<int, int>> runs) {
    // Each run includes both its ends and is cut at the end of the vector, so {2999, 2999} marks a
    // single row.
    for (auto [a, b] : runs)
        for (int r = a; r <= b && r < static_cast<int>(v.size()); ++r)
            v[static_cast<std::size_t>(r)] = Gap;
    return v;
}

} // namespace

// Each case builds its own table and envelope, and the expected columns come from the same table,
// so a failure points at the envelope's grouping or its summaries.
TEST(SeriesEnvelopeTest, ColumnsMatchABruteForceScan) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double fromSecond, toSecond;
        int width;
        TEnvelopeParams params;
    };
    std::vector<double> alternating = wave(300);
    // Rows 0, 3, 6 and so on are missing, 100 of the 300, so a column of several rows holds gaps
    // inside it and often at an edge as well.
    for (int r = 0; r < 300; r += 3)
        alternating[static_cast<std::size_t>(r)] = Gap;
    const Case cases[] = {
        {"a run of missing rows", withGaps(wave(1000), {{300, 349}}), 0, 999, 37, {4, 2}},
        {"breaks in every third row", alternating, 0, 299, 10, {4, 2}},
        {"one missing row inside one pixel column", withGaps(wave(100), {{55, 55}}), 0, 99, 10, {4, 2}},
        {"missing rows across a block edge", withGaps(wave(64), {{3, 4}, {15, 16}}), 0, 63, 8, {4, 2}},
        {"columns cut at block edges", wave(256), 16, 143, 8, {16, 2}},
        {"window inside the rows, neighbours outside", withGaps(wave(500), {{250, 250}}), 100, 400, 17,
         {8, 4}},
        {"missing neighbours", withGaps(wave(500), {{99, 99}, {401, 401}}), 100, 400, 17, {8, 4}},
        {"fewer rows than pixels", wave(5), 0, 4, 100, {4, 2}},
        {"a single point", {3.5}, -10, 10, 20, {4, 2}},
        {"a single missing point", {Gap}, -10, 10, 20, {4, 2}},
        {"empty", {}, 0, 10, 20, {4, 2}},
        {"window between two rows", wave(10), 3.2, 3.8, 5, {4, 2}},
        {"everything missing", withGaps(wave(40), {{0, 39}}), 0, 39, 6, {4, 2}},
        {"default block size", withGaps(wave(20000), {{5000, 5100}, {12345, 12345}}), 0, 19999, 123, {}},
        // Columns without missing rows take whole blocks from several levels of the pyramid.
        {"columns over several levels, nothing missing", wave(10007), 0, 10006, 7, {4, 3}},
        {"one column over every row", wave(5000), 0, 4999, 1, {4, 3}},
        {"columns of many default blocks", wave(100003), 17, 100000, 9, {}},
    };
    for (const Case& c : cases) {
        const auto data = MakeTable({c.values});
        TSeriesEnvelope env(c.params);
        env.Refresh(*data);
        // Columns is asked only after Refresh has read the table. The limit of width + 2 entries
        // checked below allows for the two neighbours outside the window.
        const auto got = env.Columns(*data, 0, At(c.fromSecond), At(c.toSecond), c.width);
        expectSame(got, bruteColumns(*data, 0, At(c.fromSecond), At(c.toSecond), c.width), c.name);
        // A line through first, min, max and last of each column: at most 4 points per pixel column.
        EXPECT_LE(got.size(), static_cast<std::size_t>(c.width) + 2) << c.name;
    }
}

// Uneven spacing (quadratic, a long pause, bursts of equal times): the search from a guessed row
// must still find every column's first row.
TEST(SeriesEnvelopeTest, ColumnsOfUnevenlySpacedRows) {
    auto data = std::make_shared<TData>();
    data->SetChannelCount(1);
    const auto values = withGaps(wave(3000), {{1200, 1260}});
    for (int r = 0; r < 3000; ++r) {
        // The step between rows grows from 0.02 s at the start to about 120 s at the end, so a row
        // guessed from an even spacing is far off.
        double seconds = r * r / 50.0;
        if (r >= 1500)
            seconds += 500000;  // a pause in the recording
        // Rows 2000 to 2099 all get 580000 s, the time row 2000 has anyway, and row 2100 follows
        // at 588200 s. The times never go back, and the whole burst must land in one column.
        if (r >= 2000 && r < 2100)
            seconds = 2000 * 2000 / 50.0 + 500000;  // a burst with one time
        // A NaN is turned into an empty optional, which is how AddRow is told that a value is
        // missing.
        const std::optional<double> v =
            std::isnan(values[static_cast<std::size_t>(r)]) ? std::nullopt
                                                            : std::optional<double>(values[static_cast<std::size_t>(r)]);
        data->AddRow(static_cast<uint32_t>(r), std::span(&v, 1), At(seconds));
    }
    TSeriesEnvelope env({4, 2});
    env.Refresh(*data);
    // 680000 s, just after the last row at 679880.02 s, so windows ending here have no neighbour
    // on the right.
    const double end = 3000.0 * 3000 / 50 + 500000;
    // The second window ends inside the pause: row 1499 at 44940.02 s is its last, the columns
    // after it stay empty, and row 1500 at 545000 s is the right neighbour.
    for (auto [from, to, width] : {std::tuple{0.0, end, 97}, std::tuple{1000.0, 60000.0, 40}, std::tuple{40000.0, end, 333},
                                   std::tuple{0.0, end, 1}}) {
        expectSame(env.Columns(*data, 0, At(from), At(to), width), bruteColumns(*data, 0, At(from), At(to), width),
                   "uneven");
    }
}

// The gaps lie at the head, in the middle and on the very last row, so ranges can start, end or
// lie wholly in missing rows.
TEST(SeriesEnvelopeTest, RangeStatsMatchABruteForceScanWithFirstHolders) {
    const auto values = withGaps(wave(3000), {{0, 2}, {700, 830}, {2999, 2999}});
    const auto data = MakeTable({values});
    for (TEnvelopeParams params : {TEnvelopeParams{4, 2}, TEnvelopeParams{16, 8}, TEnvelopeParams{}}) {
        TSeriesEnvelope env(params);
        env.Refresh(*data);
        uint32_t seed = 12345;
        auto next = [&seed] {
            // A fixed seed gives the same ranges on each run, so a failure can be repeated. The
            // unsigned multiplication may wrap, and the shift drops the low bits, which vary least
            // in such a generator.
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % 3000);
        };
        for (int i = 0; i < 400; ++i) {
            int a = next(), b = next();
            if (i < 4)  // whole, a single row, the missing head and the missing run itself
                std::tie(a, b) = std::array<std::pair<int, int>, 4>{{{0, 2999}, {5, 5}, {0, 2}, {700, 830}}}[i];
            if (a > b)
                std::swap(a, b);
            int count = 0, minRow = -1, maxRow = -1;
            double sum = 0;
            for (int r = a; r <= b; ++r) {
                const double x = values[static_cast<std::size_t>(r)];
                if (std::isnan(x))
                    continue;
                ++count;
                sum += x;
                // The strict comparison keeps the first row on a tie; a <= here would expect the
                // last holder instead.
                if (minRow < 0 || x < values[static_cast<std::size_t>(minRow)])
                    minRow = r;
                if (maxRow < 0 || x > values[static_cast<std::size_t>(maxRow)])
                    maxRow = r;
            }
            const TRangeStats s = env.Stats(*data, 0, a, b);
            ASSERT_EQ(s.Count, count) << a << ".." << b;
            // A range with nothing present, such as 0..2 or 700..830, has no extreme to compare.
            if (count == 0)
                continue;
            EXPECT_EQ(s.MinRow, minRow) << a << ".." << b;
            EXPECT_EQ(s.MaxRow, maxRow) << a << ".." << b;
            // Halves and integers: every partial sum is exact, whatever the grouping.
            EXPECT_EQ(s.Sum, sum) << a << ".." << b;
        }
    }
}

// Refreshing after appended rows gives the pyramid a fresh build gives, and the queries see
// the new rows only after the refresh.
TEST(SeriesEnvelopeTest, RefreshExtendsTheTailToWhatAFreshBuildGives) {
    auto data = MakeTable({withGaps(wave(1000), {{990, 999}}), wave(1000)});
    TSeriesEnvelope grown({4, 3});
    grown.Refresh(*data);
    // The range end of 5000 lies past the last row and must be cut to the table: 1000 rows less
    // the 10 missing ones give the 990 expected below.
    const TRangeStats before = grown.Stats(*data, 0, 0, 5000);
    std::optional<double> row[2];
    for (int r = 1000; r < 1537; ++r) {
        row[0] = r % 11 == 0 ? std::nullopt : std::optional<double>(r % 17);
        row[1] = 100.0 + r;
        data->AddRow(static_cast<uint32_t>(r + 1), row, At(r));
        // One refresh in the middle makes the envelope grow in two steps, first by 201 rows and
        // then by 336, starting from a tail of missing rows in channel 0.
        if (r == 1200)
            grown.Refresh(*data);
    }
    // The table holds 1537 rows by now, but the envelope still answers for the 1201 it saw at its
    // last refresh.
    EXPECT_EQ(grown.RowCount(), 1201);
    EXPECT_EQ(before.Count, 990);
    grown.Refresh(*data);
    TSeriesEnvelope fresh({4, 3});
    fresh.Refresh(*data);
    for (int ch = 0; ch < 2; ++ch) {
        // The level counts must agree first, since the loop reads both envelopes by the fresh
        // one's level numbers.
        ASSERT_EQ(grown.LevelCount(ch), fresh.LevelCount(ch));
        for (int l = 0; l < fresh.LevelCount(ch); ++l)
            EXPECT_EQ(grown.Level(ch, l), fresh.Level(ch, l)) << "channel " << ch << " level " << l;
    }
    EXPECT_EQ(grown.Stats(*data, 1, 0, 1536).Max, 100.0 + 1536);

    // A channel added later changes the layout: everything is built again.
    data->SetChannelCount(3);
    // The rows recorded before the third channel existed count as present in it, hence 1537 and
    // not 0.
    grown.Refresh(*data);
    EXPECT_EQ(grown.ChannelCount(), 3);
    EXPECT_EQ(grown.Stats(*data, 2, 0, 1536).Count, 1537);
}

TEST(SeriesEnvelopeTest, StaysBelowTwoBytesPerRowAndChannel) {
    const auto data = MakeTable({wave(100000), wave(100000)});
    TSeriesEnvelope env;
    env.Refresh(*data);
    // 200000 values may take less than 400000 bytes, against 8 bytes for each value held as a
    // double. The second check keeps a size of 0 from passing.
    EXPECT_LT(static_cast<double>(env.MemoryBytes()) / (100000.0 * 2), 2.0);
    EXPECT_GT(env.MemoryBytes(), 0u);
}

// Hand-made files may hold times out of order: nothing reads outside the rows.
TEST(SeriesEnvelopeTest, UnsortedTimesClampTheSearches) {
    auto data = std::make_shared<TData>();
    data->SetChannelCount(1);
    // The smallest time is in row 6 and the largest in row 5, so TimeRange cannot take the first
    // and last rows as its ends.
    const double seconds[] = {5, 1, 9, 3, 3, 20, 0};
    for (int r = 0; r < 7; ++r) {
        const std::optional<double> v = r;
        data->AddRow(static_cast<uint32_t>(r), std::span(&v, 1), At(seconds[r]));
    }
    TSeriesEnvelope env;
    env.Refresh(*data);
    EXPECT_FALSE(env.TimesAscending());
    double lo = 0, hi = 0;
    ASSERT_TRUE(env.TimeRange(lo, hi));
    EXPECT_EQ(lo, At(0));
    EXPECT_EQ(hi, At(20));
    int first = 0, last = 0;
    // Rows 0, 3 and 4 lie in this window but row 2, at 9 s, does not. No single run of rows is
    // exact, so only the limits are checked.
    env.RowRange(*data, At(2), At(8), first, last);
    EXPECT_GE(first, 0);
    EXPECT_LE(last, 6);
    for (const auto& c : env.Columns(*data, 0, At(0), At(20), 50)) {
        EXPECT_GE(c.FirstRow, -1);
        EXPECT_LE(c.LastRow, 6);
    }
    const int nearest = env.NearestRow(*data, At(100));
    EXPECT_GE(nearest, 0);
    EXPECT_LE(nearest, 6);
}

TEST(SeriesEnvelopeTest, NearestRowAndMissingLookups) {
    const auto data = MakeTable({withGaps(wave(10), {{4, 4}})});
    TSeriesEnvelope env;
    env.Refresh(*data);
    EXPECT_EQ(env.NearestRow(*data, At(3.4)), 3);
    // Row 4 is the nearest by time although its value is missing: the search looks at times alone.
    // Times before the first or after the last row give rows 0 and 9.
    EXPECT_EQ(env.NearestRow(*data, At(3.6)), 4);
    EXPECT_EQ(env.NearestRow(*data, At(-50)), 0);
    EXPECT_EQ(env.NearestRow(*data, At(50)), 9);
    EXPECT_TRUE(env.IsMissing(*data, 0, 4));
    EXPECT_FALSE(env.IsMissing(*data, 0, 5));
}
