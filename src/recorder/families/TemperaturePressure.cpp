// Temperature, and pressure or depth: models 0-5, 9, 15, 16, 24, 27, 30, 31.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {MoorlinMiniNr, MoorlinGTnr, KvoBrivoNr, KvoBrivoRNr, KvoTarvoNr, KvoPelorNr, KvoLogicNr, KvoBrivoFNr, KvoVeskNr, KvoTarvoRFNr, KvoVeskRFnr, MoorlinESnr, MoorlinTDNr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    switch (m) {
    case MoorlinMiniNr: case MoorlinGTnr: case MoorlinESnr:
        r.Replay = r.Forecast = TEstimateGroup::Moorlin;
        r.BurstFirmware = m == MoorlinMiniNr;
        r.ReplayTotalsOnly = true;
        break;
    case KvoBrivoNr: case KvoBrivoRNr: case KvoTarvoNr: case KvoPelorNr: case KvoBrivoFNr: case KvoVeskNr:
        r.Replay = r.Forecast = TEstimateGroup::Brivo;
        r.PrimaryKind = " Temp. ";
        r.SecondaryKind = " Depth ";
        if (m != KvoBrivoRNr) {
            r.ChannelName1 = "Temperature";
            r.ChannelName2 = "Pressure   ";
            r.ForecastChannelCounts = true;
        }
        if (m == KvoBrivoNr)
            r.DoubleChargesFromFirmware = 20;
        if (m == KvoTarvoNr) {
            r.SmallerBatteryBelowFirmware = 9;
            r.SmallerBatteryCapacity = 14080;
        }
        if (m == KvoPelorNr)
            r.TenFoldBurstAboveFirmware = 13;
        if (m == KvoBrivoFNr)
            r.FixedReferencePeriod = 85;
        break;
    case KvoLogicNr:
        r.Replay = r.Forecast = TEstimateGroup::Logic;
        r.ChannelName1 = "Temp. & Pressure";
        r.ChannelName2 = "Logic Log Codes ";
        r.LogicCountIoRegister = 87;
        r.LogicBytesPerRecord = 3;
        break;
    case KvoTarvoRFNr: case KvoVeskRFnr:
        r.Replay = r.Forecast = TEstimateGroup::Radio;
        r.ReplayTotalsOnly = m == KvoTarvoRFNr;
        r.TransmitsUntilBatteryEmpty = true;
        break;
    case MoorlinTDNr:
        r.Replay = TEstimateGroup::Ctd;
        r.Forecast = TEstimateGroup::PeriodicStore;
        r.EveryStepNewCycle = true;
        r.StorePeriod = 42;
        r.FixedReferencePeriod = 42;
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

const TFamily& TemperaturePressureFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TemperaturePressure";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
