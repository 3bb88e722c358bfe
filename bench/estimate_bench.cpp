// The battery and memory estimate over a full 32 MB recorder: model 31, 33,554,432 bytes used,
// one measurement a second (5,592,406 steps). Prints each figure as
// "figure estimate.<metric> <value> <unit>".
#include "core/EstimateRecords.h"
#include "core/LoggerType.h"
#include "sequence/Estimate.h"
#include "sequence/EstimateReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Builds the replay's input by hand. Used memory equals capacity and the starting energy equals
// the battery's capacity, so the run begins with a full battery and ends on a full memory.
TEstimateInput fullRecorder() {
    TEstimateInput in;
    in.Model = MoorlinTDNr;
    in.Source = 1;
    in.Params.MemoryCapacity = 33554432;
    in.Params.MemoryUsed = 33554432;
    in.Params.BatteryCapacity = LoggerTypeTable[MoorlinTDNr].BatteryCapacity;
    in.Params.EnergyAtStart = in.Params.BatteryCapacity;
    in.Params.InitiationTime = 46000;
    in.Params.MeasurementStart = 46000;
    in.Params.ReferencePeriod = 42;
    // Every interval gets the same one-second length, so the pace stays one second whichever entry
    // the sequence picks.
    for (auto& iv : in.Intervals) {
        iv.Count = 65535;
        iv.HmsSum = 1;
        iv.LengthSeconds = 1;
    }
    in.Sequence.fill(1);
    in.Charges = EstimateCharges(MoorlinTDNr, 1, 2, false, 1);
    in.Now = 46100;
    return in;
}

// The same sequence as the start report forecasts it: from an empty memory until 32 MB are full.
TForecastInput fullForecast() {
    // Charges, intervals and sequence are copied from the replay's input, so both calculations
    // work on the same load and main can expect the same step count from each.
    const TEstimateInput replay = fullRecorder();
    TForecastInput in;
    in.Model = MoorlinTDNr;
    in.Firmware = 1;
    in.Charges = replay.Charges;
    in.Intervals = replay.Intervals;
    in.Sequence = replay.Sequence;
    in.Calc.MemorySize = 33554432;
    in.Calc.BatteryLeft = LoggerTypeTable[MoorlinTDNr].BatteryCapacity;
    in.Calc.CalcStart = 46000;
    in.Calc.TableValue = 42;
    in.Capacity = LoggerTypeTable[MoorlinTDNr].BatteryCapacity;
    return in;
}

} // namespace

int main() {
    const TEstimateInput in = fullRecorder();
    // Starts above any real time, so the first run replaces it. The minimum of five runs is kept
    // because other load on the machine can only lengthen a run.
    double best = 1e300;
    TMBC_RES r;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        ReplayEstimate(in, r);
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("%-28s %12s %12s\n", "estimate", "steps", "best ms");
    std::printf("%-28s %12d %12.2f\n", "replay model 31, 32 MB, 1 s", r.TakenCount, best);

    const TForecastInput f = fullForecast();
    double bestForecast = 1e300;
    // Static storage keeps the report out of main's stack frame. All five runs fill this one
    // object, and the total read below is the last run's.
    static TNmsReportData d;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        ForecastSequence(f, d);
        const auto t1 = std::chrono::steady_clock::now();
        bestForecast = std::min(bestForecast, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("%-28s %12d %12.2f\n", "forecast model 31, 32 MB, 1 s", d.MemoryFull.Total, bestForecast);
    std::printf("figure estimate.replay_ms_32mb %.2f ms\n", best);
    std::printf("figure estimate.forecast_ms_32mb %.2f ms\n", bestForecast);
    // The exit code checks the work, not the speed: both counts must be 5,592,406, which is
    // 33,554,432 / 6 = 5,592,405.33 rounded up. A change to the memory size or interval setup may
    // need a new number here. The figures are already printed when a mismatch returns 1.
    return r.TakenCount == 5592406 && d.MemoryFull.Total == 5592406 ? 0 : 1;
}
