// Temperature, and pressure or depth: models 0-5, 9, 15, 16, 24, 27, 30, 31.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {MoorlinMiniNr, MoorlinGTnr, KvoBrivoNr, KvoBrivoRNr, KvoTarvoNr, KvoPelorNr, KvoLogicNr, KvoBrivoFNr, KvoVeskNr, KvoTarvoRFNr, KvoVeskRFnr, MoorlinESnr, MoorlinTDNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    switch (model) {
    case MoorlinMiniNr:
        r.Format = 1;
        r.BurstFirmware = true;
        r.TempRange = TRangeWidth::Bits16WithBurstFirmware;
        r.TempRange16Register = 84;
        r.ConnectFallbackBaud = 38400;
        break;
    case MoorlinGTnr:
        r.CalibLayout = TCalibLayout::InnerTemperature;
        r.InnerTemperatureSetRegister = 270;
        r.Format = firmware == 1 ? 11 : 16;
        r.TicSets = firmware >= 2;
        r.TicSetRegisters = {90, 140, 190};
        r.BtdFile = firmware >= 2;
        r.PressureTrefFromInnerSet = true;
        r.CondTrefTextFromInnerSet = true;
        r.OldIdLayout = firmware < 2;
        break;
    case KvoBrivoNr:
        r.PasteurisationEdition = 2;
        r.PowerDownPositionsReadable = firmware >= 11;
        break;
    case KvoBrivoRNr:
        r.WrappingMemory = true;
        break;
    case KvoLogicNr:
        r.LogicChannels = TLogicChannels::StepAfterEachRecord;
        r.LogicLimitRegister = 324;
        r.RetrievalTable = TRetrievalTable::Logic;
        r.RecorderReportTable = TRetrievalTable::Logic;
        break;
    case KvoVeskNr:
        if (firmware == 6 || firmware == 8)
            r.UnrecognisedInEdition = 3;
        break;
    case KvoTarvoRFNr:
    case KvoVeskRFnr:
        r.Format = 1;
        break;
    case MoorlinESnr:
        r.Format = 16;
        r.TicSets = true;
        r.BtdFile = true;
        r.PcorMinSerial = 6;
        r.CondTrefTextFromInnerSet = true;
        break;
    case MoorlinTDNr:
        r.CalibLayout = TCalibLayout::InnerTemperature;
        r.InnerTemperatureSetRegister = 770;
        r.InnerTemperatureRangeRegister = 830;
        r.TempRange = TRangeWidth::Bits16;
        r.PressureRange16 = true;
        r.TicSetsInIdMemory = true;
        r.Format = 17;
        r.PassEndsListingLine = false;
        r.BtdFile = true;
        r.CondTrefTextFromInnerSet = true;
        break;
    default:
        break;
    }
    return r;
}

} // namespace

const TFamily& TemperaturePressureFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TemperaturePressure";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
