// Conductivity (CTD) models: 6, 10, 25.
#include "recorder/families/Family.h"

namespace {

// The switches below have a case for these models. One added here without its own case would keep
// the default rules in most of them, but battCalc would treat it as MoorlinCTDnr.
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
        // Half bytes are intended: two records take 9 bytes, so the value must stay a
        // floating-point one.
        r.LogicBytesPerRecord = 4.5L;
        break;
    case MoorlinCTDnr:
        // The one model here whose replay and forecast use different groups; the other two assign
        // both at once.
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
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t, bool oldRidLayout) {
    TSettingsImageLayout l;
    switch (model) {
    case KvoCTDNr:
        // The older ID layout matters to the settings image of this model only; the other cases
        // ignore the argument.
        if (oldRidLayout)
            l.Reg49 = 1;
        break;
    case KvoLogicCTDNr:
        l.OptionBytes = TOptionBytes::LogicLevel;
        // The same register is LogicLimitRegister in decoding, so the two must change together or
        // the dialogs and the conversion would use different places.
        l.LogicLevelRegister = 654;
        break;
    case MoorlinCTDnr:
        l.ClearReg51 = true;
        l.Reg56 = 20;
        break;
    default:
        break;
    }
    return l;
}
// Models other than KvoLogicCTDNr keep the form that TSequenceDialogKind starts with.
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    TSequenceDialogKind k;
    if (model == KvoLogicCTDNr)
        k.Form = TSequenceForm::LogicLevel;
    return k;
}
// Memory sizes: kb, thousands of measurements (normal, temperature only), bytes.
constexpr TBattCalcMemoryItem memory6and10[] = {{200, 43, 86, 195864}, {390, 87, 174, 392478}};
// The items leave Firmware at 0, so choosing a size does not change the firmware level. The second
// item has exactly twice the figures of the first.
constexpr TBattCalcMemoryItem memory25[] = {{33000, 3300, 4125, 33554432}, {66000, 6600, 8250, 67108864}};

// The second value of Memory is the index selected at first: 1 picks 390 kb for models 6 and 10,
// and 0 picks 33000 kb for model 25. KvoLogicCTDNr has a CT variant index but no box for it, and
// it alone asks for a second figure.
TBattCalcRules battCalc(TLoggerType model) {
    TBattCalcRules r;
    switch (model) {
    case KvoCTDNr:
        r.Memory = {memory6and10, 1, false};
        r.Menu = TBattCalcMenu::Offline;
        r.TempOnlyPanel = TTempOnlyPanel::Never;
        r.CtVariant = 3;
        r.CtBox = true;
        break;
    case KvoLogicCTDNr:
        r.Memory = {memory6and10, 1, false};
        r.Menu = TBattCalcMenu::Always;
        r.Figure = TBattCalcFigure::DeckPercent;
        r.CtVariant = 3;
        break;
    default: // MoorlinCTDnr
        r.Memory = {memory25, 0, false};
        r.Menu = TBattCalcMenu::Offline;
        r.TempOnlyPanel = TTempOnlyPanel::Never;
        r.CtVariant = 4;
        r.CtBox = true;
        break;
    }
    return r;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    // Starts from the base rules of the model, so a case lists only what differs and a field not
    // set here keeps its base value.
    TDecodingRules r = BaseDecodingRules(model);
    r.Conductivity = true;
    switch (model) {
    case KvoCTDNr:
        r.CalibLayout = TCalibLayout::KvoConductivity;
        // The two firmware limits differ by one level: 7 has the old ID layout and no circuit B, 8
        // has neither, and 9 has circuit B unless the recorder is of the old layout.
        r.CondCircuitB = firmware > 8 ? TCondCircuitB::UnlessOldLayout : TCondCircuitB::None;
        r.Format = 4;
        r.TVariantFormat = 3;
        r.OldIdLayout = firmware < 8;
        r.ConductivityAddressCount = true;
        break;
    case KvoLogicCTDNr:
        r.CalibLayout = TCalibLayout::KvoConductivity;
        r.CondCircuitB = TCondCircuitB::Always;
        r.Format = 4;
        r.LogicChannels = TLogicChannels::StepAfterSkippedRecord;
        r.LogicLimitRegister = 654;
        r.RetrievalTable = TRetrievalTable::Logic;
        r.RecorderReportTable = TRetrievalTable::Logic;
        r.ConductivityAddressCount = true;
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
        r.IntervalMarkedMask = 0x80;
        r.OptionColumns = TOptionColumns::Blink;
        break;
    default:
        break;
    }
    return r;
}

// The order of the tests matters for model 25: the bank size is chosen first, then the combined
// temperature and CT variant replaces the measurement count, and the remaining cases go through
// the general variant rule.
TMemoryCapacity memoryCapacity(TLoggerType model, uint8_t firmware, const TMemoryFacts& facts) {
    if (model != MoorlinCTDnr)
        return PlainMemoryCapacity(model, firmware, facts);
    // The extended memory doubles the banks as the 64K map does.
    const bool ext = facts.EepromExt[EepromExtModel25];
    TMemoryCapacity c = ext ? TMemoryCapacity{LoggerMeasurements64K[model], LoggerMemoryBytes64K[model]}
                            : TableMemoryCapacity(model, firmware);
    // Only the count is replaced; the byte size from the table stays. Returning here keeps the
    // general variant rule from changing the fixed count. The extended memory doubles it from
    // 4194304 to 8388608.
    if (facts.TVariant && facts.CtVariant) {
        c.Measurements = ext ? 8388608 : 4194304;
        return c;
    }
    return TVariantMemoryCapacity(c, model, firmware, facts);
}

} // namespace

const TFamily& ConductivityFamily() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The models array it refers to has static lifetime as well.
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Conductivity";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --
        f.SettingsImage = settingsImage;
        f.SequenceDialog = sequenceDialog;
        f.BattCalc = battCalc;

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;
        f.MemoryCapacity = memoryCapacity;

        return f;
    }();
    return family;
}
