// Temperature, and pressure or depth: models 0-5, 9, 15, 16, 24, 27, 30, 31.
#include "recorder/families/Family.h"

namespace {

// Answers for the temperature, pressure and depth models: given a model and often a firmware
// level, each function starts from a default or base struct and overrides the fields in which that
// model differs. TemperaturePressureFamily gathers the functions in one record, and callers reach
// them through it. No changing state is shared, but several functions repeat the same firmware
// bounds, register numbers and flag bits, and these have to stay in step. A model without a case
// in a switch keeps the defaults there, so a new model must be checked against each function.
constexpr TLoggerType models[] = {MoorlinMiniNr, MoorlinGTnr, KvoBrivoNr, KvoBrivoRNr, KvoTarvoNr, KvoPelorNr, KvoLogicNr, KvoBrivoFNr, KvoVeskNr, KvoTarvoRFNr, KvoVeskRFnr, MoorlinESnr, MoorlinTDNr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    switch (m) {
    case MoorlinMiniNr: case MoorlinGTnr: case MoorlinESnr:
        // Replay and forecast share one group here, as for the other models except MoorlinTDNr,
        // which names a different group for each.
        r.Replay = r.Forecast = TEstimateGroup::Moorlin;
        r.BurstFirmware = m == MoorlinMiniNr;
        r.ReplayTotalsOnly = true;
        break;
    case KvoBrivoNr: case KvoBrivoRNr: case KvoTarvoNr: case KvoPelorNr: case KvoBrivoFNr: case KvoVeskNr:
        r.Replay = r.Forecast = TEstimateGroup::Brivo;
        r.PrimaryKind = " Temp. ";
        r.SecondaryKind = " Depth ";
        // KvoBrivoRNr shares the group and the kind texts, but keeps the default channel names and
        // no forecast channel counts.
        if (m != KvoBrivoRNr) {
            r.ChannelName1 = "Temperature";
            r.ChannelName2 = "Pressure   ";
            r.ForecastChannelCounts = true;
        }
        if (m == KvoBrivoNr)
            r.DoubleChargesFromFirmware = 20;
        if (m == KvoTarvoNr) {
            // Level 8 is the last with the 14080 capacity. The decoding function sets BatteryFull
            // to the same number under the same bound, so the two must change together.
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
        // Three bytes a record, against six for the logic model with tilt in the TiltCompass
        // family.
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
        // The same 42 as StorePeriod. KvoBrivoFNr also fixes its reference period, at 85, but sets
        // no store period.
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
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t firmware, bool) {
    TSettingsImageLayout l;
    // KvoBrivoNr, KvoBrivoRNr, KvoVeskNr and MoorlinESnr have no case and so get the plain layout.
    switch (model) {
    case MoorlinMiniNr:
        // The legacy margin holds at every level, while the other one starts at level 13. At level
        // 12 StartMargin stays 0, which means none.
        l.LegacyStartMargin = 5;
        if (firmware > 12)
            l.StartMargin = 1;
        break;
    case MoorlinGTnr:
        // Level 1 only: at other levels Reg50 stays empty and the model table's value is used.
        if (firmware == 1)
            l.Reg50 = 142;
        break;
    case KvoTarvoNr:
        // An exact match, not a lower bound: levels 16 and 18 both leave the flag off.
        l.RelativeStartYear = firmware == 17;
        break;
    case KvoPelorNr:
        if (firmware >= 14) {
            // Bit 32 is the 0x20 that the decoding function puts in IntervalOptionMask from the
            // same level. If they differ, a burst written at the start is not recognised when the
            // interval flags are read back.
            l.TiltBurstBit = 32;
            l.TiltBurst = TTiltBurst::Burst10;
        }
        break;
    case KvoLogicNr:
        l.OptionBytes = TOptionBytes::LogicLevel;
        // The decoding function reads the logic limit from the same register, 324.
        l.LogicLevelRegister = 324;
        break;
    case KvoTarvoRFNr:
    case KvoVeskRFnr:
        l.Blink = TBlinkOption::RfBlink;
        l.SecondaryInSingleTime = true;
        l.OptionBytes = TOptionBytes::RfSlot;
        // True for KvoTarvoRFNr up to level 6, and false for KvoVeskRFnr at any level.
        l.RelativeStartYear = model == KvoTarvoRFNr && firmware < 7;
        break;
    case KvoBrivoFNr:
        l.EraseCounterLines = TEraseCounterLines::PagesAndSectors;
        break;
    case MoorlinTDNr:
        l.ClearReg51 = true;
        // Replaces the layout's default of 29.
        l.Reg56 = 20;
        l.BurstRates = true;
        l.EraseCounterLines = TEraseCounterLines::Sectors;
        break;
    default:
        break;
    }
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    // The default is the plain form with temperature and depth rows, which the models without a
    // case keep.
    TSequenceDialogKind k;
    switch (model) {
    case MoorlinMiniNr:
    case MoorlinGTnr:
    case MoorlinESnr:
        k.TwoIntervalsOnly = true;
        break;
    case KvoPelorNr:
        // Not tied to the firmware level, unlike the burst box itself, which sequenceOptions shows
        // from level 14.
        k.TemplateBurst = TTiltBurst::Burst10;
        break;
    case KvoLogicNr:
        k.Form = TSequenceForm::LogicLevel;
        break;
    case KvoTarvoRFNr:
    case KvoVeskRFnr:
        k.Form = TSequenceForm::PrimarySecondary;
        k.Rows = TPrimarySecondaryRows::Radio;
        k.RadioOptions = true;
        // Both radio models show the transmission blink box, but on KvoVeskRFnr it cannot be
        // chosen.
        k.BlinkDisabled = model == KvoVeskRFnr;
        break;
    default:
        break;
    }
    return k;
}

TSequenceDialogOptions sequenceOptions(TLoggerType model, uint8_t firmware) {
    TSequenceDialogOptions o;
    // The same bound as in settingsImage, so the box is offered just where the image has a bit to
    // carry it.
    if (model == KvoPelorNr && firmware >= 14)
        o.BurstBoxes = TTiltBurst::Burst10;
    return o;
}
// Memory sizes: kb, thousands of measurements (normal, temperature only), bytes, firmware set.
constexpr TBattCalcMemoryItem memory0[] = {{130, 87, 174, 130859},
                                           {260, 175, 350, 261927},
                                           {525, 349, 698, 524063},
                                           {790, 524, 1048, 786199},
                                           {1050, 700, 1400, 1048351}};
constexpr TBattCalcMemoryItem memory2[] = {
    {65, 22, 44, 65214}, {130, 43, 86, 130751}, {260, 87, 174, 261821}};
constexpr TBattCalcMemoryItem memory4[] = {{65, 21, 43, 65215}, {130, 43, 87, 130751}};
// The thousands follow from the bytes at three bytes a normal measurement: 786101 / 3 gives
// 262033, listed as 262. The temperature-only count is twice that, 524.
constexpr TBattCalcMemoryItem memory5[] = {
    {130, 43, 86, 130746}, {260, 87, 174, 261821}, {390, 130, 260, 392874}, {790, 262, 524, 786101}};
constexpr TBattCalcMemoryItem memory9[] = {{390, 125, 250, 392874}, {790, 251, 502, 786101}};
// The fifth number ties a row to a firmware level: the smaller memory to 13, the larger to 14.
constexpr TBattCalcMemoryItem memory15[] = {{1050, 350, 700, 1048064, 13}, {2100, 700, 1400, 2096640, 14}};
// At level 8, 16064 bytes at three each give 5354 measurements, listed as 5 thousand. The
// memoryCapacity function returns these same two figures for that level.
constexpr TBattCalcMemoryItem memory16[] = {
    {64, 3, 5, 0, 5}, {128, 5, 10, 16064, 8}, {512, 21, 43, 65216, 9}};
// Model 16's levels that exist only as the temperature recorder; edition 3 offers no dialog
// for the first two.
constexpr uint8_t tempOnlyFirmware16[] = {5, 7, 10};
constexpr uint8_t hiddenInEdition3Firmware16[] = {5, 7};

// Models without a case, such as the radio models and KvoBrivoRNr, return the default rules with
// no memory table set.
TBattCalcRules battCalc(TLoggerType model) {
    TBattCalcRules r;
    switch (model) {
    case MoorlinMiniNr:
        r.Memory = {memory0, 2, false};
        r.Menu = TBattCalcMenu::Offline;
        r.TempOnlyPanel = TTempOnlyPanel::Always;
        r.HighResType = true;
        // These two levels are edges of the bands in memoryCapacity: 17 closes one band and 22
        // opens the last.
        r.BurstFirmware = 22;
        r.NoBurstFirmware = 17;
        break;
    case KvoBrivoNr:
        r.Memory = {memory2, 0, false};
        r.Menu = TBattCalcMenu::Offline;
        break;
    case KvoTarvoNr:
        r.Memory = {memory4, 0, true};
        r.Menu = TBattCalcMenu::Offline;
        break;
    case KvoPelorNr:
        r.Memory = {memory5, 1, false};
        r.Menu = TBattCalcMenu::Offline;
        // Level 14 is also where settingsImage, sequenceOptions and the decoding function start to
        // treat the burst as present.
        r.BurstFirmware = 14;
        r.NoBurstFirmware = 12;
        break;
    case KvoLogicNr:
        r.Memory = {memory9, 1, false};
        r.Menu = TBattCalcMenu::Always;
        r.Figure = TBattCalcFigure::DeckPercent;
        break;
    case KvoBrivoFNr:
        r.Memory = {memory15, 0, false};
        r.Menu = TBattCalcMenu::Offline;
        break;
    case KvoVeskNr:
        r.Memory = {memory16, 2, true};
        r.Menu = TBattCalcMenu::Offline;
        // Both level lists are constants at namespace scope, so they outlive the rules struct
        // returned here.
        r.MenuHiddenInEdition3 = hiddenInEdition3Firmware16;
        r.TempOnlyFirmware = tempOnlyFirmware16;
        r.VariantByItem = true;
        break;
    default:
        break;
    }
    return r;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    // The base rules have to come first, because the switches below only override single fields.
    // The three switches set different fields, so their order among themselves does not matter.
    TDecodingRules r = BaseDecodingRules(model);
    // The models with a channel per interval: the temperature-only variants keep none.
    switch (model) {
    case KvoTarvoNr:
    case KvoBrivoFNr:
    case KvoVeskNr:
        r.IntervalFlags = TIntervalChannelFlags::UnlessTVariant;
        break;
    case KvoBrivoNr:
        // Level 12 has no interval flags and level 13 has them. KvoPelorNr below works the same
        // way with its bound at 7.
        r.IntervalFlags = firmware >= 13 ? TIntervalChannelFlags::UnlessTVariant : TIntervalChannelFlags::None;
        break;
    case KvoPelorNr:
        r.IntervalFlags = firmware >= 7 ? TIntervalChannelFlags::UnlessTVariant : TIntervalChannelFlags::None;
        break;
    default:
        break;
    }
    switch (model) {
    // These six are the models that estimateRules puts in the Brivo group. The others keep the
    // base captions.
    case KvoBrivoNr:
    case KvoBrivoRNr:
    case KvoTarvoNr:
    case KvoPelorNr:
    case KvoBrivoFNr:
    case KvoVeskNr:
        r.EstimateCaption1 = "  Temp.";
        r.EstimateCaption2 = "  Depth";
        break;
    default:
        break;
    }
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
        // Level 1 takes format 11 with the old ID layout and no Tic sets or BTD file. Level 2
        // takes format 16 with the newer layout and both of these.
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
        r.EstimateTVariantEdition = 3;
        break;
    case KvoTarvoNr:
        // The first boards carry a smaller battery.
        if (firmware < 9)
            r.BatteryFull = 14080;
        r.EstimateTVariantEdition = 3;
        break;
    case KvoPelorNr:
        // For whole levels, above 13 and at least 14 are the same bound, so the mask and the burst
        // column appear together.
        if (firmware > 13)
            r.IntervalOptionMask = 0x20; // the ten-fold burst
        r.OptionColumns = firmware >= 14 ? TOptionColumns::TdPsBurst : TOptionColumns::TdPs;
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
        // The same two levels for which memoryCapacity gives the small memory of 16064 bytes.
        if (firmware == 6 || firmware == 8)
            r.UnrecognisedInEdition = 3;
        r.EstimateTVariantEdition = 3;
        break;
    case KvoTarvoRFNr:
    case KvoVeskRFnr:
        r.Format = 1;
        // 0x80 is the blink bit, which the RfBlink choice in settingsImage sets in a single
        // interval's flag.
        r.IntervalMarkedMask = 0x80;
        r.OptionColumns = TOptionColumns::Rf;
        break;
    case MoorlinESnr:
        // Matches what MoorlinGTnr has from level 2 on in format, Tic sets and BTD file, but here
        // without a firmware condition.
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
        // Goes with BurstRates in settingsImage, which puts burst rates and a burst blink in the
        // interval flags.
        r.OptionColumns = TOptionColumns::BurstBlink;
        break;
    default:
        break;
    }
    return r;
}

// Works in three steps: take the model table's figures, replace them where the level or an
// extended memory calls for it, then pass the result through the T-variant rule.
TMemoryCapacity memoryCapacity(TLoggerType model, uint8_t firmware, const TMemoryFacts& facts) {
    // Looked up before the switch and so for each model passed in, which means the table needs an
    // entry at every model's number.
    const bool bank64K = FirmwareAtLeast(firmware, LoggerBank64KMinFirmware[model]);
    TMemoryCapacity c = TableMemoryCapacity(model, firmware);
    // Holds the result by reference, so one call replaces measurements and bytes together.
    auto set = [&c](int32_t measurements, int32_t bytes) { c = {measurements, bytes}; };
    switch (model) {
    case MoorlinMiniNr: {
        // By firmware band, with one of the two extended memories or none.
        const bool extA = facts.EepromExt[EepromExtModel0First];
        // The first extension wins if both are reported. The bands do not overlap, so at most one
        // of the tests below applies, and levels under 12 or from 18 to 21 keep the table's
        // figures.
        const bool extB = facts.EepromExt[EepromExtModel0Second];
        if (firmware >= 12 && firmware <= 14)
            extA ? set(349364, 524063) : set(174612, 261927);
        if (firmware >= 15 && firmware <= 17)
            extA ? set(524116, 786199) : extB ? set(698868, 1048335) : set(349364, 524063);
        // From here a measurement takes two bytes instead of one and a half: the same 524063 bytes
        // hold 262024 measurements, against 349364 at levels 15 to 17.
        if (firmware >= 22)
            extA ? set(393088, 786199) : extB ? set(524152, 1048335) : set(262024, 524063);
        break;
    }
    case KvoPelorNr:
        // Without the extension the table's figures stand. With it, the bank size picks the
        // figures, at three bytes a measurement: 392874 / 3 = 130958.
        if (facts.EepromExt[EepromExtModel5])
            bank64K ? set(262033, 786101) : set(130958, 392874);
        break;
    case KvoBrivoNr:
        // The extension is tested first, so the small first board is considered only without it.
        // That board's 32448 bytes at three each give exactly 10816 measurements.
        if (facts.EepromExt[EepromExtModel2])
            bank64K ? set(87273, 261821) : set(43582, 130749);
        // The first board design (firmware below 9; the newer board reports 9 and up) carries
        // one 32K bank only.
        else if (!bank64K && firmware < 9)
            set(10816, 32448);
        break;
    case KvoVeskNr:
        if (firmware == 6 || firmware == 8)
            set(5354, 16064);
        break;
    default:
        break;
    }
    // Has to stay last, so that the T-variant rule receives the corrected figures and not the
    // table's.
    return TVariantMemoryCapacity(c, model, firmware, facts);
}

} // namespace

const TFamily& TemperaturePressureFamily() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The language makes this first build safe across threads.
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TemperaturePressure";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --
        f.SettingsImage = settingsImage;
        f.SequenceDialog = sequenceDialog;
        f.SequenceOptions = sequenceOptions;
        f.BattCalc = battCalc;

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;
        f.MemoryCapacity = memoryCapacity;

        return f;
    }();
    return family;
}
