/*
 * Answers estimate requests with a prepared result. Construction registers the object as the
 * sequence services and destruction resets them, so its lifetime must span the code under test.
 * Each request notes its source and writes Result into the shared record.
 */
#include "core/EstimateRecords.h"
#include "support/FixedEstimateServices.h"

FixedEstimateServices::FixedEstimateServices() {
    SetSequenceServices(this);
}
FixedEstimateServices::~FixedEstimateServices() {
    ResetSequenceServices();
}

void FixedEstimateServices::EstimateNmsDuration(uint8_t Source) {
    sources.push_back(Source);
    EstimateResultsBase().NmsCalcResult = Result;
}

TMBC_RES FixedEstimateServices::FixedResult() {
    TMBC_RES r;
    r.Days = 12;
    r.Hours = 5;
    r.TakenCount = 0;
    r.UsedBytes = 3000;
    r.UsedPercent = 5;
    r.Count1 = 1000;
    r.Count2 = 0;
    r.SonicCount = 0;
    r.BatteryAtStart = 98;
    r.BatteryAtConnection = 95;
    r.BatteryNow = 94;
    r.Name1 = QStringLiteral("Temp/Press");
    r.Name2 = QString();
    r.CountText = QStringLiteral("1000");
    r.Percent1 = 5;
    r.Percent2 = 0;
    return r;
}
