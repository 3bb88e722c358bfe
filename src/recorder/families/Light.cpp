// Light models: 22 (temperature and light) and 32 (temperature, pressure and light).
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoBirdNr, PTFumaroNr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    if (m == KvoBirdNr) {
        r.Replay = r.Forecast = TEstimateGroup::Brivo;
        r.ChannelName1 = "Temperature";
        r.ChannelName2 = "Light      ";
        r.ForecastChannelCounts = true;
    } else {
        r.Replay = TEstimateGroup::Ctd;
        r.Forecast = TEstimateGroup::PeriodicStore;
        r.EveryStepNewCycle = true;
        r.StorePeriod = 42;
    }
    return r;
}

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& LightFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Light";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
