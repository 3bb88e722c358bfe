// Heart-rate models: 23, 26, 29.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoHeartNr, KvoHeartRFnr, KvoBrivoHRTnr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    r.Replay = r.Forecast = TEstimateGroup::Heart;
    r.ChargeScalesWithSampling = true;
    r.IgnoresStopPosition = true;
    r.ChannelName1 = "Temperature";
    r.ChannelName2 = "Heartbeat  ";
    r.ForecastChannelCounts = true;
    r.PrimaryKind = " Temp. ";
    if (m == KvoHeartRFnr) {
        r.RadioHeart = true;
        r.ReplayTotalsOnly = true;
        r.TransmitsUntilBatteryEmpty = true;
    }
    return r;
}

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& HeartRateFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "HeartRate";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
