// Tilt, compass and 3-axis models: 8, 11, 12, 14, 17-20.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {Moorlin3DNr, KvoPRNr, KvoCompassNr, KvoLogicPRNr, KvoTiltNr, KvoCompTiltNr, KvoMagneticNr, KvoOrsoltNr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    switch (m) {
    case Moorlin3DNr:
        r.Replay = r.Forecast = TEstimateGroup::Moorlin;
        r.ReplayTotalsOnly = true;
        break;
    case KvoLogicPRNr:
        r.Replay = r.Forecast = TEstimateGroup::Logic;
        r.ChannelName1 = "Temp. & Pressure";
        r.ChannelName2 = "Logic Log Codes ";
        r.LogicWithTilt = true;
        r.LogicCountIoRegister = 87;
        r.LogicBytesPerRecord = 6;
        break;
    case KvoPRNr: case KvoCompassNr: case KvoTiltNr: case KvoCompTiltNr: case KvoMagneticNr: case KvoOrsoltNr:
        r.Replay = r.Forecast = TEstimateGroup::Tilt;
        r.ForecastChannelCounts = true;
        r.ChannelName1 = "Temp. & Pressure";
        r.ChannelName2 = m == KvoPRNr        ? "Pitch & Roll    "
                         : m == KvoCompassNr ? "Compass heading "
                         : m == KvoTiltNr    ? "   Tilt 3D      "
                                             : "Compass and Tilt";
        if (m == KvoPRNr)
            r.SecondaryKind = "  P&R  ";
        if (m == KvoCompassNr)
            r.SecondaryKind = "Compass";
        r.OldLayoutCharges = m == KvoMagneticNr;
        break;
    default:
        break;
    }
    return r;
}

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& TiltCompassFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TiltCompass";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
