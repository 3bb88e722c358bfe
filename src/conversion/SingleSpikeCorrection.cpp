#include "conversion/SingleSpikeCorrection.h"

#include <algorithm>

namespace {

std::array<TSpikeRecord, SpikeRecordCount> defaultRecords() {
    std::array<TSpikeRecord, SpikeRecordCount> r;
    using S = TSingleSpikeCorrection;
    S::SetRecord(r[0], {QStringLiteral("Depth"), QStringLiteral("Pressure")}, false, 0, 0, false);
    S::SetRecord(r[1], {QStringLiteral("Temperature")}, false, 0, 0, false);
    S::SetRecord(r[2], {QStringLiteral("Salinity"), QStringLiteral("Conductivity")}, false, 0, 0, false);
    S::SetRecord(r[3], {QStringLiteral("Light")}, false, 0, 0, false);
    S::SetRecord(r[4], {QStringLiteral("Tilt-X"), QStringLiteral("Tilt-Y"), QStringLiteral("Tilt-Z")}, false,
                 1, 45, false);
    S::SetRecord(r[5], {QStringLiteral("Comp.Head")}, false, 1, 45, false);
    S::SetRecord(r[6], {QStringLiteral("Heart rate"), QStringLiteral("HR")}, false, 1, 100, false);
    S::SetRecord(r[7], {QStringLiteral("Ti")}, false, 0, 0, false);
    return r;
}

} // namespace

std::array<TSpikeRecord, SpikeRecordCount> SpikeRecords = defaultRecords();

void TSingleSpikeCorrection::SetDefaults() {
    SpikeRecords = defaultRecords();
}

void TSingleSpikeCorrection::SetRecord(TSpikeRecord& R, const QStringList& Names, bool Enabled, int32_t Time,
                                       double Limit, bool SlopeCorrection) {
    R.Names = Names;
    R.Enabled = Enabled;
    R.Time = Time;
    R.Limit = Limit;
    R.SlopeCorrection = SlopeCorrection;
}

TSpikeRecord* TSingleSpikeCorrection::FindRecord(const QString& Name) {
    for (TSpikeRecord& r : SpikeRecords) {
        if (r.Names.contains(Name, Qt::CaseSensitive))
            return &r;
    }
    return nullptr;
}

bool TSingleSpikeCorrection::AnyEnabled() {
    return std::any_of(SpikeRecords.begin(), SpikeRecords.end(),
                       [](const TSpikeRecord& r) { return r.Enabled; });
}
