// The GPS model: 7.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoGPSNr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType) {
    TEstimateRules r;
    r.Replay = r.Forecast = TEstimateGroup::Gps;
    r.ForecastChannelCounts = true;
    return r;
}

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& GpsFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Gps";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
