#pragma once
// What a chart draws and measures of a data table without scanning the rows in view: per
// channel a min/max pyramid over the table's own arrays, the envelope of a visible time range
// per pixel column, and range queries (min and max with the first row holding them, sum and
// count of the present rows).
//
// The pyramid's level 0 summarises each block of BlockRows rows; each level above combines
// Fanout nodes of the level below. A node whose Count is below its rows holds a missing row.
// Queries take the table again each time and read only the rows of the last Refresh: the table's
// arrays move when rows are added, so no pointer into them is kept.
#include <cstdint>
#include <tuple>
#include <vector>

class TData;

// The channel has no value in Row (a binary search of its missing rows).
bool IsMissingRow(const TData& Data, int Channel, int Row);

struct TEnvelopeParams {
    int BlockRows = 64;
    int Fanout = 8;
};

struct TRangeStats {
    int Count = 0;  // present rows
    double Sum = 0;
    double Min = 0;
    double Max = 0;
    int MinRow = -1;  // first row holding Min
    int MaxRow = -1;  // first row holding Max
};

// One pixel column of the envelope. Columns without rows are left out; -1 and Width stand for
// the rows just outside the range, so the line runs on to the plot's edges.
struct TEnvelopeColumn {
    int Column = 0;
    int Count = 0;  // present rows; 0 for a column of missing rows only
    int FirstRow = -1;
    int LastRow = -1;
    double First = 0;
    double Last = 0;
    double Min = 0;
    double Max = 0;
    bool BreakBefore = false;  // a missing row comes before FirstRow within the column
    bool BreakAfter = false;   // a missing row comes after LastRow within the column
};

class TSeriesEnvelope {
public:
    struct TNode {
        double Min = 0;
        double Max = 0;
        double Sum = 0;
        uint32_t MinRow = 0;
        uint32_t MaxRow = 0;
        uint32_t Count = 0;  // present rows
        bool operator==(const TNode&) const = default;
    };

    explicit TSeriesEnvelope(TEnvelopeParams Params = {});

    // Brings the pyramids up to the table's rows: only the tail is rebuilt when rows were
    // appended, everything when the channels changed or rows went away.
    void Refresh(const TData& Data);
    void Clear();

    int RowCount() const { return rows_; }
    int ChannelCount() const { return static_cast<int>(levels_.size()); }
    // False once a row time was below the one before it (or not a number): searches then clamp
    // and the chart draws a plain polyline.
    bool TimesAscending() const { return ascending_; }
    // Smallest and largest row time; false without a finite one.
    bool TimeRange(double& Min, double& Max) const;

    // First row with time >= Min and last row with time <= Max; false when none lies between.
    bool RowRange(const TData& Data, double Min, double Max, int& First, int& Last) const;
    // First row with time >= T (RowCount when none).
    int LowerRow(const TData& Data, double T) const;
    // The row whose time is nearest T among the rows First..Last (-1 without rows).
    int NearestRow(const TData& Data, double T) const;

    // Present rows of the channel among First..Last (clipped to the rows).
    TRangeStats Stats(const TData& Data, int Channel, int First, int Last) const;
    bool IsMissing(const TData& Data, int Channel, int Row) const;

    // Envelope of the rows with KeyLo <= time <= KeyHi over Width equal pixel columns; column p
    // takes the times from Boundary(p) up to, not including, Boundary(p + 1) (the last one KeyHi
    // too).
    std::vector<TEnvelopeColumn> Columns(const TData& Data, int Channel, double KeyLo, double KeyHi,
                                         int Width) const;
    static double Boundary(double KeyLo, double KeyHi, int Width, int P);

    // Memory the pyramids hold.
    std::size_t MemoryBytes() const;
    const std::vector<TNode>& Level(int Channel, int L) const;
    int LevelCount(int Channel) const;
    const TEnvelopeParams& Params() const { return params_; }

private:
    TNode scanRows(const TData& Data, int Channel, int First, int Last) const;
    void buildFrom(const TData& Data, int Channel, int FirstRow);
    TEnvelopeColumn summarise(const TData& Data, int Channel, int First, int Last, int Column) const;
    // Smallest and largest value of First..Last when none of them is missing: the whole blocks
    // from the pyramid, the rows at both ends read in place.
    void minMaxPresent(const TData& Data, int Channel, int First, int Last, double& Min, double& Max) const;
    // Index of the first missing row >= Row in the channel's list.
    int missingLowerBound(const TData& Data, int Channel, int Row) const;
    int firstPresent(const TData& Data, int Channel, int Row, int Last) const;
    int lastPresent(const TData& Data, int Channel, int Row, int First) const;
    int64_t span(int Level) const;
    // First row of each pixel column (Width + 1 entries, the last one past Last).
    const std::vector<int>& columnStarts(const TData& Data, double KeyLo, double KeyHi, int Width, int First,
                                         int Last) const;

    TEnvelopeParams params_;
    std::vector<int64_t> spans_;                           // rows a node of each level covers
    std::vector<std::vector<std::vector<TNode>>> levels_;  // channel, level, node
    std::vector<int> missingSeen_;                         // missing rows counted per channel
    int rows_ = 0;
    bool ascending_ = true;
    bool timeSeen_ = false;
    struct {
        std::tuple<double, double, int, int, int, int> key{0.0, 0.0, -1, 0, 0, 0};
        std::vector<int> rows;
    } mutable starts_;
    double timeMin_ = 0;
    double timeMax_ = 0;
};
