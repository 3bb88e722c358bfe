#pragma once
// Single-spike correction of a reconverted data file: per group of channel names, whether a
// value that jumps away from both neighbours is replaced, with its time window and limit.
// The connect sequence sets the table back to its defaults (every group off) on every
// connection; the table is kept in no settings file.
#include "conversion/DerivedFiles.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

struct TSpikeRecord {
    QStringList Names; // the channel names the record applies to
    bool Enabled = false;
    int32_t Time = 0; // time window in seconds; 0 filters nothing
    double Limit = 0; // spike height in the channel's unit
    bool SlopeCorrection = false;
};

inline constexpr int SpikeRecordCount = 8;
extern std::array<TSpikeRecord, SpikeRecordCount> SpikeRecords;

class TSingleSpikeCorrection {
public:
    TSingleSpikeCorrection() = delete;

    // The eight records as they start: all disabled, slope correction off.
    static void SetDefaults();
    static void SetRecord(TSpikeRecord& R, const QStringList& Names, bool Enabled, int32_t Time, double Limit,
                          bool SlopeCorrection);
    // The first record, in table order, one of whose names equals Name exactly; null if none.
    static TSpikeRecord* FindRecord(const QString& Name);
    static bool AnyEnabled();

    // What FilterRow needs of the file: how its rows carry date and time, its number format,
    // and the heading-sector column rewritten with a filtered heading.
    struct TRowLayout {
        bool Joined = true; // date and time in one field
        FormatSettings DateTimeFormat;
        QChar DecimalSeparator = u',';
        int SectorChannel = -1; // channel number of "Comp.4p"/"Comp.8p"/"Comp16p", -1 none
        uint8_t SectorMode = 0; // 0 four sectors, 1 eight, 2 sixteen
    };

    // Filters the .DAT of FileName in place: each listed channel's single spikes are replaced
    // by the mean of their neighbours. The file is read with the program's data-file format
    // (a copy taken at the start) and replaced only when the whole filtered copy is written.
    // False, with nothing written, when the .DAT does not exist or Hook cancels. Throws
    // AppError (naming the file) on a read or write error; the .DAT is then unchanged.
    static bool SingleSpikeCorrection(const QString& FileName, const TProgressHook& Hook = {});

    // One listed channel (record R, channel number Channel) of the middle row Cur, against
    // its neighbours. A value or time that does not read, or a row too short, changes nothing.
    static void FilterRow(const QStringList& Prev, QStringList& Cur, const QStringList& Next,
                          const TSpikeRecord& R, int Channel, const TRowLayout& Layout);
};

// The spike box's entries: the time edit in the chosen unit (0 sec, 1 min, 2 hour) gives
// whole seconds >= 0 that fit 32 bits; the limit is a finite number above 0. Nothing for an
// empty or unreadable entry.
std::optional<int32_t> SpikeTimeSeconds(const QString& Text, int UnitIndex);
std::optional<double> SpikeLimit(const QString& Text);
