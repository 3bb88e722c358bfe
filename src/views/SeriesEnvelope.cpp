/*
 * Keeps a pyramid of minimum, maximum, sum and count nodes for each channel, so that statistics of
 * a row range and the columns of a chart need not scan all rows. Refresh has to run after the
 * table grows, as the queries see just the rows it took in; the table is not held but passed to
 * each call. Columns cuts the time range into row ranges by searching the times, and summarise
 * answers each range from the list of missing rows and the nodes. The searches need ascending
 * times and ascending missing rows.
 */
#include "views/SeriesEnvelope.h"

#include "conversion/Data.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <tuple>

namespace {

// Rows the table's arrays of the channel really hold, never more than the rows of the last refresh.
int usableRows(const TData& data, int channel, int rows) {
    const auto times = data.GetTimes().size();
    const auto values = data.GetChannelValues(channel).size();
    return static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(rows), times, values}));
}

void combine(TSeriesEnvelope::TNode& acc, const TSeriesEnvelope::TNode& n) {
    // An empty node has no extremes; its default values must not be taken for data.
    if (n.Count == 0)
        return;
    if (acc.Count == 0) {
        acc.Min = n.Min;
        acc.Max = n.Max;
        acc.MinRow = n.MinRow;
        acc.MaxRow = n.MaxRow;
    } else {
        // Nodes come in row order: on a tie the earlier row keeps the place.
        if (n.Min < acc.Min) {
            acc.Min = n.Min;
            acc.MinRow = n.MinRow;
        }
        if (n.Max > acc.Max) {
            acc.Max = n.Max;
            acc.MaxRow = n.MaxRow;
        }
    }
    acc.Sum += n.Sum;
    acc.Count += n.Count;
}

} // namespace

TSeriesEnvelope::TSeriesEnvelope(TEnvelopeParams Params) : params_(Params) {
    // With a fanout below 2 the spans would not grow and the loop below would not end.
    params_.BlockRows = std::max(params_.BlockRows, 1);
    params_.Fanout = std::max(params_.Fanout, 2);
    // Up to the first span beyond any row count a table can hold.
    for (int64_t s = params_.BlockRows; spans_.empty() || spans_.back() <= INT32_MAX; s *= params_.Fanout)
        spans_.push_back(s);
}

void TSeriesEnvelope::Clear() {
    levels_.clear();
    missingSeen_.clear();
    rows_ = 0;
    ascending_ = true;
    timeSeen_ = false;
    timeMin_ = timeMax_ = 0;
}

int64_t TSeriesEnvelope::span(int Level) const {
    // Levels beyond the list get its largest span, which is longer than any range of rows.
    return spans_[std::min(static_cast<std::size_t>(Level), spans_.size() - 1)];
}

void TSeriesEnvelope::Refresh(const TData& Data) {
    const int channels = Data.ChannelCount();
    int n = Data.RowCount();
    n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), Data.GetTimes().size()));
    for (int c = 0; c < channels; ++c)
        n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), Data.GetChannelValues(c).size()));

    // Old nodes are kept as long as the table has only been appended to. Another channel count,
    // fewer rows or fewer missing rows than last time show that it was replaced or cut, and then
    // everything is built anew.
    bool rebuild = channels != ChannelCount() || n < rows_;
    for (int c = 0; !rebuild && c < channels; ++c)
        rebuild = Data.GetMissingCount(c) < missingSeen_[static_cast<std::size_t>(c)];
    if (rebuild) {
        Clear();
        levels_.resize(static_cast<std::size_t>(channels));
        missingSeen_.assign(static_cast<std::size_t>(channels), 0);
    }
    // After a rebuild this is 0, because Clear has reset rows_, so all rows are gone through
    // again.
    const int old = rows_;
    const auto& times = Data.GetTimes();
    for (int i = old; i < n; ++i) {
        const double t = times[static_cast<std::size_t>(i)];
        // Written as a negation so that a NaN time also counts as out of order. The first new row
        // is compared with the last old one.
        if (i > 0 && !(t >= times[static_cast<std::size_t>(i) - 1]))
            ascending_ = false;
        // NaN or infinite times would spoil the range that TimeRange hands out.
        if (!std::isfinite(t))
            continue;
        timeMin_ = timeSeen_ ? std::min(timeMin_, t) : t;
        timeMax_ = timeSeen_ ? std::max(timeMax_, t) : t;
        timeSeen_ = true;
    }
    rows_ = n;
    // The rebuild test matters for a table without rows: old and n are both 0, yet the new
    // channels still need their missing counts noted.
    if (n == old && !rebuild)
        return;
    for (int c = 0; c < channels; ++c) {
        buildFrom(Data, c, old);
        missingSeen_[static_cast<std::size_t>(c)] = Data.GetMissingCount(c);
    }
}

// Renews only the nodes from the block of FirstRow to the end, on every level, so appending a few
// rows does not rescan the earlier blocks. FirstRow is the row count before the growth.
void TSeriesEnvelope::buildFrom(const TData& Data, int Channel, int FirstRow) {
    auto& levels = levels_[static_cast<std::size_t>(Channel)];
    const int rows = usableRows(Data, Channel, rows_);
    if (rows == 0) {
        levels.clear();
        return;
    }
    const int B = params_.BlockRows;
    const int F = params_.Fanout;
    if (levels.empty())
        levels.emplace_back();
    // Rounded up, as the last block may be partial: 130 rows in blocks of 64 give 3 blocks, the
    // last holding rows 128 and 129.
    auto blocks = static_cast<std::size_t>((static_cast<int64_t>(rows) + B - 1) / B);
    // The last old block may have been partial, so it is scanned again: growth from row 130 starts
    // at block 2, that is at row 128.
    std::size_t from = static_cast<std::size_t>(FirstRow / B);
    if (from == 0)
        levels[0].reserve(blocks);
    levels[0].resize(blocks);
    for (std::size_t b = from; b < blocks; ++b) {
        const auto first = static_cast<int>(b * static_cast<std::size_t>(B));
        const int last = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(first) + B, rows) - 1);
        levels[0][b] = scanRows(Data, Channel, first, last);
    }
    std::size_t L = 0;
    // Climbs until a level consists of a single node, which is the top.
    while (levels[L].size() > 1) {
        const std::size_t below = levels[L].size();
        const std::size_t size = (below + static_cast<std::size_t>(F) - 1) / static_cast<std::size_t>(F);
        // The parent of the first renewed node is the first to change one level up. It is put
        // together again from all its children, old ones included.
        from /= static_cast<std::size_t>(F);
        if (levels.size() == L + 1)
            levels.emplace_back();
        // Taken only after emplace_back, which may move the levels and would leave an earlier
        // reference dangling.
        auto& up = levels[L + 1];
        up.resize(size);
        for (std::size_t i = from; i < size; ++i) {
            TNode acc;
            const std::size_t end = std::min(below, (i + 1) * static_cast<std::size_t>(F));
            for (std::size_t k = i * static_cast<std::size_t>(F); k < end; ++k)
                combine(acc, levels[L][k]);
            up[i] = acc;
        }
        ++L;
    }
    levels.resize(L + 1);
}

// Gives the position of the first missing row at or after Row, or the count when there is none.
// The difference between two such positions is therefore the number of missing rows between them.
int TSeriesEnvelope::missingLowerBound(const TData& Data, int Channel, int Row) const {
    int lo = 0;
    int hi = Data.GetMissingCount(Channel);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (static_cast<int64_t>(Data.GetMissingRow(Channel, mid)) < Row)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TSeriesEnvelope::IsMissing(const TData& Data, int Channel, int Row) const {
    return IsMissingRow(Data, Channel, Row);
}

bool IsMissingRow(const TData& Data, int Channel, int Row) {
    int lo = 0;
    int hi = Data.GetMissingCount(Channel);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (static_cast<int64_t>(Data.GetMissingRow(Channel, mid)) < Row)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The position may be the end of the list, so it is checked before the entry is read.
    return lo < Data.GetMissingCount(Channel) && static_cast<int64_t>(Data.GetMissingRow(Channel, lo)) == Row;
}

// Finds the first present row from Row on, or -1 when it would lie after Last. A run of missing
// rows is skipped by binary search, so a long gap costs little more than a short one.
int TSeriesEnvelope::firstPresent(const TData& Data, int Channel, int Row, int Last) const {
    const int count = Data.GetMissingCount(Channel);
    const int k = missingLowerBound(Data, Channel, Row);
    if (k >= count || static_cast<int64_t>(Data.GetMissingRow(Channel, k)) != Row)
        return Row <= Last ? Row : -1;
    // The run of missing rows from Row on: missing[k + j] - j stays Row exactly while the run lasts.
    int lo = 0;
    // With missing rows 5, 6, 7, 20 and Row = 5, the entries less their offset are 5, 5, 5, 17.
    // The search stops at lo = 2 and the next present row is 5 + 2 + 1 = 8.
    int hi = count - 1 - k;
    while (lo < hi) {
        // Rounded up because lo is set to mid: with two candidates left, rounding down would
        // repeat the same step forever.
        const int mid = lo + (hi - lo + 1) / 2;
        if (static_cast<int64_t>(Data.GetMissingRow(Channel, k + mid)) - mid == Row)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int64_t next = static_cast<int64_t>(Row) + lo + 1;
    return next <= Last ? static_cast<int>(next) : -1;
}

// The mirror of firstPresent: looks backwards from Row and returns -1 when no present row is left
// at or after First.
int TSeriesEnvelope::lastPresent(const TData& Data, int Channel, int Row, int First) const {
    const int count = Data.GetMissingCount(Channel);
    const int k = missingLowerBound(Data, Channel, Row);
    if (k >= count || static_cast<int64_t>(Data.GetMissingRow(Channel, k)) != Row)
        return Row >= First ? Row : -1;
    // The run ending at Row: missing[i] - i is the same for every i of the run.
    const int64_t key = static_cast<int64_t>(Row) - k;
    int lo = 0;
    int hi = k;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (static_cast<int64_t>(Data.GetMissingRow(Channel, mid)) - mid == key)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int64_t prev = static_cast<int64_t>(Data.GetMissingRow(Channel, lo)) - 1;
    // A run that starts at row 0 gives -1 here, which fails the test for any First from 0 on.
    return prev >= First ? static_cast<int>(prev) : -1;
}

TSeriesEnvelope::TNode TSeriesEnvelope::scanRows(const TData& Data, int Channel, int First, int Last) const {
    TNode acc;
    const auto& values = Data.GetChannelValues(Channel);
    const int count = Data.GetMissingCount(Channel);
    int k = missingLowerBound(Data, Channel, First);
    // INT64_MAX stands for "no more missing rows", as no row number can equal it. The list is
    // followed along with the rows, so it is searched only once per scan.
    int64_t nextMissing = k < count ? static_cast<int64_t>(Data.GetMissingRow(Channel, k)) : INT64_MAX;
    for (int r = First; r <= Last; ++r) {
        if (r == nextMissing) {
            ++k;
            nextMissing = k < count ? static_cast<int64_t>(Data.GetMissingRow(Channel, k)) : INT64_MAX;
            continue;
        }
        const double v = values[static_cast<std::size_t>(r)];
        if (acc.Count == 0) {
            // The first present row sets both extremes; starting from 0 would be wrong for values
            // that are all positive or all negative.
            acc.Min = acc.Max = v;
            acc.MinRow = acc.MaxRow = static_cast<uint32_t>(r);
        } else {
            if (v < acc.Min) {
                acc.Min = v;
                acc.MinRow = static_cast<uint32_t>(r);
            }
            if (v > acc.Max) {
                acc.Max = v;
                acc.MaxRow = static_cast<uint32_t>(r);
            }
        }
        acc.Sum += v;
        ++acc.Count;
    }
    return acc;
}

// Covers the range from left to right with the largest nodes that fit and scans single rows just
// at the ends. The range is cut to the rows held, and a range without a present row returns the
// default result.
TRangeStats TSeriesEnvelope::Stats(const TData& Data, int Channel, int First, int Last) const {
    TRangeStats out;
    if (Channel < 0 || Channel >= ChannelCount())
        return out;
    const int rows = usableRows(Data, Channel, rows_);
    First = std::max(First, 0);
    Last = std::min(Last, rows - 1);
    if (First > Last)
        return out;
    const auto& levels = levels_[static_cast<std::size_t>(Channel)];
    const int B = params_.BlockRows;
    TNode acc;
    int64_t r = First;
    while (r <= Last) {
        int level = -1;
        int64_t s = 0;
        for (int l = static_cast<int>(levels.size()) - 1; l >= 0; --l) {
            s = span(l);
            // A node fits when it starts at r and ends within the range. With blocks of 64 and
            // fanout 4, rows 60..600 are covered by a scan of 60..63, three blocks up to 255, one
            // node of level 1 up to 511, one block up to 575 and a scan of the rest.
            if (r % s == 0 && r + s - 1 <= Last) {
                level = l;
                break;
            }
        }
        if (level < 0) {
            // The scan stops at the block's end, so that the next step starts on a border where
            // nodes can be used again.
            const int64_t end = std::min<int64_t>(Last, (r / B + 1) * B - 1);
            combine(acc, scanRows(Data, Channel, static_cast<int>(r), static_cast<int>(end)));
            r = end + 1;
        } else {
            combine(acc, levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(r / s)]);
            r += s;
        }
    }
    out.Count = static_cast<int>(acc.Count);
    if (out.Count > 0) {
        out.Sum = acc.Sum;
        out.Min = acc.Min;
        out.Max = acc.Max;
        out.MinRow = static_cast<int>(acc.MinRow);
        out.MaxRow = static_cast<int>(acc.MaxRow);
    }
    return out;
}

bool TSeriesEnvelope::TimeRange(double& Min, double& Max) const {
    if (!timeSeen_)
        return false;
    Min = timeMin_;
    Max = timeMax_;
    return true;
}

// Gives the first row whose time is not before T, or the number of rows when all lie before it.
int TSeriesEnvelope::LowerRow(const TData& Data, double T) const {
    const auto& times = Data.GetTimes();
    const auto end = times.begin() + std::min<std::ptrdiff_t>(rows_, static_cast<std::ptrdiff_t>(times.size()));
    return static_cast<int>(std::partition_point(times.begin(), end, [T](double t) { return t < T; }) - times.begin());
}

// First and Last are both inclusive. When no row lies inside, First is the place where one would
// stand and Last is First - 1; Columns relies on this to find the neighbours.
bool TSeriesEnvelope::RowRange(const TData& Data, double Min, double Max, int& First, int& Last) const {
    const auto& times = Data.GetTimes();
    const auto begin = times.begin();
    const auto end = begin + std::min<std::ptrdiff_t>(rows_, static_cast<std::ptrdiff_t>(times.size()));
    const auto first = std::partition_point(begin, end, [Min](double t) { return t < Min; });
    const auto pastLast = std::partition_point(first, end, [Max](double t) { return t <= Max; });
    First = static_cast<int>(first - begin);
    Last = static_cast<int>(pastLast - begin) - 1;
    return First <= Last;
}

int TSeriesEnvelope::NearestRow(const TData& Data, double T) const {
    const auto& times = Data.GetTimes();
    const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(rows_), times.size()));
    if (rows == 0)
        return -1;
    // A time after the last row gives a position past the end, which is pulled back to the last
    // row.
    const int lo = std::min(LowerRow(Data, T), rows - 1);
    // On equal distance the earlier row wins: with times 10 and 20 and T = 15 the result is row 0.
    if (lo > 0 && std::abs(times[static_cast<std::size_t>(lo) - 1] - T) <= std::abs(times[static_cast<std::size_t>(lo)] - T))
        return lo - 1;
    return lo;
}

// The time at which column P begins; P = 0 gives KeyLo and P = Width gives KeyHi. From 0 to 100
// with 50 columns, column 10 begins at 20.
double TSeriesEnvelope::Boundary(double KeyLo, double KeyHi, int Width, int P) {
    return KeyLo + (KeyHi - KeyLo) * P / Width;
}

TEnvelopeColumn TSeriesEnvelope::summarise(const TData& Data, int Channel, int First, int Last, int Column) const {
    TEnvelopeColumn col;
    col.Column = Column;
    const int missing = missingLowerBound(Data, Channel, Last + 1) - missingLowerBound(Data, Channel, First);
    const int count = Last - First + 1 - missing;
    if (count <= 0) {
        // No present row at all: the column is still handed out, with count 0 and a break on both
        // sides, so the gap can be seen.
        col.BreakBefore = col.BreakAfter = true;
        return col;
    }
    const auto& values = Data.GetChannelValues(Channel);
    col.Count = count;
    col.FirstRow = firstPresent(Data, Channel, First, Last);
    col.LastRow = lastPresent(Data, Channel, Last, First);
    // The flags tell of missing rows at the edges of the column. A gap between its first and last
    // present row sets neither of them.
    col.BreakBefore = col.FirstRow > First;
    col.BreakAfter = col.LastRow < Last;
    col.First = values[static_cast<std::size_t>(col.FirstRow)];
    col.Last = values[static_cast<std::size_t>(col.LastRow)];
    if (count == 1) {
        col.Min = col.Max = col.First;
    } else if (missing == 0) {
        // The common column: every row present, only the extremes wanted.
        minMaxPresent(Data, Channel, First, Last, col.Min, col.Max);
    } else {
        // Missing rows inside the range must be left out, which Stats does and the faster
        // minMaxPresent does not.
        const TRangeStats s = Stats(Data, Channel, col.FirstRow, col.LastRow);
        col.Min = s.Min;
        col.Max = s.Max;
    }
    return col;
}

// Needs every row of First..Last present, because it reads the values at the ends without looking
// at the missing rows. It skips sums and row numbers, which makes it lighter than Stats.
void TSeriesEnvelope::minMaxPresent(const TData& Data, int Channel, int First, int Last, double& Min,
                                    double& Max) const {
    const auto& values = Data.GetChannelValues(Channel);
    const auto& levels = levels_[static_cast<std::size_t>(Channel)];
    double lo = values[static_cast<std::size_t>(First)];
    double hi = lo;
    const auto scan = [&](int A, int B) {
        for (int r = A; r <= B; ++r) {
            const double v = values[static_cast<std::size_t>(r)];
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    };
    const int B = params_.BlockRows;
    const std::size_t F = static_cast<std::size_t>(params_.Fanout);
    // Blocks a .. b - 1 lie whole inside First..Last.
    std::size_t a = static_cast<std::size_t>((static_cast<int64_t>(First) + B - 1) / B);
    // For rows 60..600 and blocks of 64, a is 1 and b is 9: blocks 1 to 8 are whole, while rows
    // 60..63 and 576..600 are scanned.
    std::size_t b = static_cast<std::size_t>((static_cast<int64_t>(Last) + 1) / B);
    if (a >= b || levels.empty() || b > levels[0].size()) {
        scan(First, Last);
    } else {
        scan(First, static_cast<int>(a) * B - 1);
        scan(static_cast<int>(b) * B, Last);
        const auto take = [&](const TNode& n) {
            lo = n.Min < lo ? n.Min : lo;
            hi = n.Max > hi ? n.Max : hi;
        };
        // Up the pyramid: the nodes left over at both ends of each level, the rest a level higher.
        for (std::size_t L = 0; a < b; ++L) {
            const std::vector<TNode>& level = levels[L];
            // Above the top level there is nothing to climb to, so the remaining nodes are taken
            // here.
            if (L + 1 == levels.size()) {
                for (std::size_t i = a; i < b; ++i)
                    take(level[i]);
                break;
            }
            // Takes nodes until both ends fall on a parent's border. With fanout 4 and a = 1, b =
            // 9 that is 1, 2, 3 and 8; blocks 4 to 7 are left, which is node 1 of the next level.
            while (a < b && a % F != 0)
                take(level[a++]);
            while (a < b && b % F != 0)
                take(level[--b]);
            a /= F;
            b /= F;
        }
    }
    Min = lo;
    Max = hi;
}

// Gives one entry for each column that has rows, so the result can be shorter than Width. The rows
// just outside the range are added as columns -1 and Width, so that a line can run on to both
// edges.
std::vector<TEnvelopeColumn> TSeriesEnvelope::Columns(const TData& Data, int Channel, double KeyLo, double KeyHi,
                                                      int Width) const {
    std::vector<TEnvelopeColumn> out;
    // The negated comparison also turns away limits that are NaN.
    if (Channel < 0 || Channel >= ChannelCount() || Width <= 0 || !(KeyHi >= KeyLo))
        return out;
    const int rows = usableRows(Data, Channel, rows_);
    if (rows == 0)
        return out;
    int first = 0, last = -1;
    const bool any = RowRange(Data, KeyLo, KeyHi, first, last);
    const int before = first - 1;
    // Without a row in the range, first is where one would stand, so the neighbours are first - 1
    // and first.
    const int after = any ? last + 1 : first;
    if (before >= 0 && before < rows)
        out.push_back(summarise(Data, Channel, before, before, -1));
    if (any) {
        const std::vector<int>& starts = columnStarts(Data, KeyLo, KeyHi, Width, first, last);
        for (int p = 0; p < Width; ++p) {
            const int start = starts[static_cast<std::size_t>(p)];
            const int end = starts[static_cast<std::size_t>(p) + 1];
            if (end > start)
                out.push_back(summarise(Data, Channel, start, end - 1, p));
        }
    }
    if (after < rows)
        out.push_back(summarise(Data, Channel, after, after, Width));
    return out;
}

// Entry p is the first row of column p, so column p holds the rows up to the one before entry p +
// 1. The reference points into the shared buffer, and a call with another key overwrites it.
const std::vector<int>& TSeriesEnvelope::columnStarts(const TData& Data, double KeyLo, double KeyHi, int Width,
                                                      int First, int Last) const {
    // Every channel of a draw asks for the same columns: they share one search.
    if (starts_.key == std::make_tuple(KeyLo, KeyHi, Width, First, Last, rows_))
        return starts_.rows;
    starts_.key = std::make_tuple(KeyLo, KeyHi, Width, First, Last, rows_);
    auto& out = starts_.rows;
    // Prefilled with the end, so that columns not reached by the loop come out empty and the extra
    // last entry closes the final column.
    out.assign(static_cast<std::size_t>(Width) + 1, Last + 1);
    out[0] = First;
    const auto& t = Data.GetTimes();
    // Rows are about evenly spaced in time: guess the boundary's row from the mean step, then
    // widen a window around the guess until it holds the boundary and search inside it.
    const double step = Last > First ? (t[static_cast<std::size_t>(Last)] - t[static_cast<std::size_t>(First)]) /
                                           (Last - First)
                                     : 0;
    int start = First;
    for (int p = 1; p < Width && start <= Last; ++p) {
        const double b = Boundary(KeyLo, KeyHi, Width, p);
        const auto before = [&](int r) { return t[static_cast<std::size_t>(r)] < b; };
        int lo = start;  // rows before lo are before b
        int hi = Last + 1;  // rows from hi on are not
        if (step > 0 && std::isfinite(step)) {
            const double guess = start + (b - t[static_cast<std::size_t>(start)]) / step;
            // Clamped while still a double, since a far-off guess would not fit an int. The result
            // may be Last + 1, which is why g is checked before its time is read.
            const int g = static_cast<int>(std::clamp(guess, static_cast<double>(start), static_cast<double>(Last + 1)));
            if (g <= Last && before(g)) {
                lo = g + 1;
                // The step doubles each time, so a good guess needs few looks and a poor one still
                // only a logarithmic number. With times 0, 10, 20 and so on and b = 95, g is 9,
                // row 10 is already past the boundary and both lo and hi become 10.
                for (int w = 1; g + w <= Last; w *= 2) {
                    if (!before(g + w)) {
                        hi = g + w;
                        break;
                    }
                    lo = g + w + 1;
                }
            } else {
                // Row g is not before b, or is the end, so the boundary lies at g or earlier and
                // the steps go backwards.
                hi = g;
                for (int w = 1; g - w >= lo; w *= 2) {
                    if (before(g - w)) {
                        lo = g - w + 1;
                        break;
                    }
                    hi = g - w;
                }
            }
        }
        lo = std::min(lo, hi);
        const auto it = std::partition_point(t.begin() + lo, t.begin() + hi, [b](double x) { return x < b; });
        // Boundaries rise with p, so the next search can begin at this row.
        start = static_cast<int>(it - t.begin());
        out[static_cast<std::size_t>(p)] = start;
    }
    return out;
}

std::size_t TSeriesEnvelope::MemoryBytes() const {
    std::size_t bytes = 0;
    for (const auto& channel : levels_)
        for (const auto& level : channel)
            bytes += level.capacity() * sizeof(TNode);
    return bytes;
}

const std::vector<TSeriesEnvelope::TNode>& TSeriesEnvelope::Level(int Channel, int L) const {
    // A static empty level, so that the reference returned for an invalid channel or level stays
    // valid.
    static const std::vector<TNode> none;
    if (Channel < 0 || Channel >= ChannelCount() || L < 0 || L >= LevelCount(Channel))
        return none;
    return levels_[static_cast<std::size_t>(Channel)][static_cast<std::size_t>(L)];
}

int TSeriesEnvelope::LevelCount(int Channel) const {
    if (Channel < 0 || Channel >= ChannelCount())
        return 0;
    return static_cast<int>(levels_[static_cast<std::size_t>(Channel)].size());
}
