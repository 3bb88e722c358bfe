// Conductivity (CTD) models: 6, 10, 25.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoCTDNr, KvoLogicCTDNr, MoorlinCTDnr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    r.Conductivity = true;
    switch (model) {
    case KvoCTDNr:
        r.CalibLayout = TCalibLayout::KvoConductivity;
        r.CondCircuitB = firmware > 8 ? TCondCircuitB::UnlessOldLayout : TCondCircuitB::None;
        r.Format = 4;
        r.TVariantFormat = 3;
        r.OldIdLayout = firmware < 8;
        break;
    case KvoLogicCTDNr:
        r.CalibLayout = TCalibLayout::KvoConductivity;
        r.CondCircuitB = TCondCircuitB::Always;
        r.Format = 4;
        r.LogicChannels = TLogicChannels::StepAfterSkippedRecord;
        r.LogicLimitRegister = 654;
        r.RetrievalTable = TRetrievalTable::Logic;
        r.RecorderReportTable = TRetrievalTable::Logic;
        break;
    case MoorlinCTDnr:
        r.CalibLayout = TCalibLayout::MoorlinConductivity;
        r.InnerTemperatureSetRegister = 770;
        r.InnerTemperatureRangeRegister = 830;
        r.TempRange = TRangeWidth::Bits16;
        r.PressureRange16 = true;
        r.TicSetsInIdMemory = true;
        r.RangePoints16 = true;
        r.PassEndsListingLine = false;
        r.PressureTrefFromInnerSet = true;
        r.CondTrefTextFromInnerSet = true;
        r.Format = 12;
        break;
    default:
        break;
    }
    return r;
}

} // namespace

const TFamily& ConductivityFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Conductivity";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
