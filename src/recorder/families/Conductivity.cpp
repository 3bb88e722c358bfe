// Conductivity (CTD) models: 6, 10, 25.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoCTDNr, KvoLogicCTDNr, MoorlinCTDnr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    switch (m) {
    case KvoCTDNr:
        r.Replay = r.Forecast = TEstimateGroup::Ctd;
        r.ConductivityVariantStoresSecondary = true;
        break;
    case KvoLogicCTDNr:
        r.Replay = r.Forecast = TEstimateGroup::Logic;
        r.ChannelName1 = "Temp. & Pressure";
        r.ChannelName2 = "Logic Log Codes ";
        r.LogicCountIoRegister = 120;
        r.LogicBytesPerRecord = 4.5L;
        break;
    case MoorlinCTDnr:
        r.Replay = TEstimateGroup::Ctd;
        r.Forecast = TEstimateGroup::PeriodicStore;
        r.ConductivityVariantStoresSecondary = true;
        r.EveryStepNewCycle = true;
        r.StorePeriod = 25;
        r.FixedReferencePeriod = 25;
        r.IgnoresStopPosition = true;
        r.ReplayTotalsOnly = true;
        r.FourteenStepHeadings = true;
        break;
    default:
        break;
    }
    return r;
}

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& ConductivityFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Conductivity";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
