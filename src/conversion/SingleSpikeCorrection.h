#pragma once
// Single-spike correction of a reconverted data file: per group of channel names, whether a
// value that jumps away from both neighbours is replaced, with its time window and limit.
// The connect sequence sets the table back to its defaults (every group off) on every
// connection; the table is kept in no settings file.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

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
};
