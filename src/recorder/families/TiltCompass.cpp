// Tilt, compass and 3-axis models: 8, 11, 12, 14, 17-20.
#include "recorder/families/Family.h"

namespace {

// Answers for the tilt, compass and 3-axis models, with functions that map a model and often a
// firmware level to a rules struct. TiltCompassFamily puts them into one shared record through
// which callers reach them. What the start writes into the interval flags in settingsImage has to
// agree with the masks by which the decoding function reads them, and both depend on the same
// firmware bounds. KvoMagneticNr also depends on the older ID-memory layout, which some functions
// are told directly and others infer from the level or leave to a separate field.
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
        // Twice the three bytes of the logic model without tilt.
        r.LogicBytesPerRecord = 6;
        break;
    case KvoPRNr: case KvoCompassNr: case KvoTiltNr: case KvoCompTiltNr: case KvoMagneticNr: case KvoOrsoltNr:
        r.Replay = r.Forecast = TEstimateGroup::Tilt;
        r.ForecastChannelCounts = true;
        r.ChannelName1 = "Temp. & Pressure";
        // KvoCompTiltNr, KvoMagneticNr and KvoOrsoltNr all end at the last text. Each name is
        // padded to 16 characters, like ChannelName1, so keep that width in a new one.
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
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t firmware, bool oldRidLayout) {
    TSettingsImageLayout l;
    // Leaving the switch by break leads to the fixed option bytes at the end, while a return skips
    // them. KvoPRNr and Moorlin3DNr take the default and return a plain layout.
    switch (model) {
    case KvoLogicPRNr:
        // Returns at once, since the fixed bytes below would otherwise replace the logic level.
        // Register 334 is also the LogicLimitRegister of the decoding function.
        l.OptionBytes = TOptionBytes::LogicLevel;
        l.LogicLevelRegister = 334;
        return l;
    // These empty cases are needed: without them the three models would fall to the default and
    // lose the fixed option bytes.
    case KvoCompassNr:
    case KvoCompTiltNr:
    case KvoOrsoltNr:
        break;
    case KvoTiltNr:
        if (firmware >= 5) {
            // Bits 32 and 64 are the 0x20 and 0x40 that the decoding function uses as masks from
            // the same level. Change them in both places.
            l.UnfilteredAccBit = 32;
            l.TiltBurstBit = 64;
            l.TiltBurst = TTiltBurst::Burst5;
        }
        break;
    case KvoMagneticNr:
        // With the older layout register 49 becomes 2 and no unfiltered bit is written. Otherwise
        // the model table's register value stays and bit 32 is used.
        if (oldRidLayout)
            l.Reg49 = 2;
        else
            l.UnfilteredAccBit = 32;
        break;
    default:
        return l;
    }
    // The compass and tilt models.
    l.OptionBytes = TOptionBytes::Fixed;
    // Written to registers 59 and 60 in place of what the interval records left there.
    l.Option59 = 250;
    l.Option60 = 1;
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    TSequenceDialogKind k;
    // Set before the switch because most models here pair a second channel. Moorlin3DNr and
    // KvoLogicPRNr put the temperature and depth rows back.
    k.Rows = TPrimarySecondaryRows::SecondChannel;
    switch (model) {
    case Moorlin3DNr:
        k.TwoIntervalsOnly = true;
        k.Rows = TPrimarySecondaryRows::TemperatureDepth;
        break;
    case KvoPRNr:
        k.SecondChannel = "PR";
        break;
    case KvoCompassNr:
        k.SecondChannel = "Compass";
        break;
    case KvoLogicPRNr:
        k.Form = TSequenceForm::LogicLevel;
        k.Rows = TPrimarySecondaryRows::TemperatureDepth;
        break;
    case KvoTiltNr:
        k.SecondChannel = "Tilt";
        // Applies at every level, although sequenceOptions shows the box only from level 5.
        k.TemplateBurst = TTiltBurst::Burst5;
        break;
    // A model added to the list without a case of its own would also get this channel name.
    default: // KvoCompTiltNr, KvoMagneticNr, KvoOrsoltNr
        k.SecondChannel = "CompTilt";
        break;
    }
    return k;
}

TSequenceDialogOptions sequenceOptions(TLoggerType model, uint8_t firmware) {
    TSequenceDialogOptions o;
    if (model == KvoTiltNr && firmware >= 5)
        o.BurstBoxes = TTiltBurst::Burst5;
    // KvoMagneticNr needs level 5 for this, KvoOrsoltNr has it at any level.
    o.ClearsUnfilteredAcc = (model == KvoMagneticNr && firmware >= 5) || model == KvoOrsoltNr;
    return o;
}
// Memory sizes: kb, thousands of measurements (normal, temperature only), bytes, firmware set.
constexpr TBattCalcMemoryItem memory11and14[] = {{260, 43, 86, 261561}, {525, 87, 174, 523705}};
// Nine bytes a normal measurement and three a temperature-only one: 261575 / 9 is about 29
// thousand, and 261575 / 3 about 87 thousand.
constexpr TBattCalcMemoryItem memory17[] = {{260, 29, 87, 261575}, {390, 43, 130, 392379}};
// Fifteen bytes a normal measurement, so the same 261575 bytes give only 17 thousand. The last
// number is the row's firmware level, 4 or 5.
constexpr TBattCalcMemoryItem memory19[] = {{260, 17, 87, 261575, 4}, {390, 26, 130, 392379, 5}};

// Moorlin3DNr, KvoCompTiltNr and KvoOrsoltNr have no case and return the default rules.
TBattCalcRules battCalc(TLoggerType model) {
    TBattCalcRules r;
    switch (model) {
    case KvoPRNr:
        r.Memory = {memory11and14, 1, false};
        r.Menu = TBattCalcMenu::Offline;
        break;
    case KvoCompassNr:
        r.Memory = {memory11and14, 0, false};
        r.Menu = TBattCalcMenu::Offline;
        break;
    case KvoLogicPRNr:
        r.Memory = {memory11and14, 1, false};
        r.Menu = TBattCalcMenu::Always;
        r.Figure = TBattCalcFigure::DeckPercent;
        break;
    case KvoTiltNr:
        r.Memory = {memory17, 1, false};
        r.Menu = TBattCalcMenu::Offline;
        r.TempOnlyPanel = TTempOnlyPanel::Always; // for its burst box
        r.TempOnlyHidden = true;
        // Neighbouring levels on either side of the bound that settingsImage, sequenceOptions and
        // the decoding function use for the burst.
        r.BurstFirmware = 5;
        r.NoBurstFirmware = 4;
        break;
    case KvoMagneticNr:
        r.Memory = {memory19, 0, false};
        r.Menu = TBattCalcMenu::Offline;
        // The first row's 261575 bytes are also what memoryCapacity returns for this model with
        // the older layout.
        r.FirstItemOldLayout = true;
        break;
    default:
        break;
    }
    return r;
}

// -- identity, texts, calibration and conversion --
// The interval mode texts of the models that pair a sensor with temperature and depth.
void tdPairTexts(TDecodingRules& r, const char* normal, const char* second, const char* caption) {
    // Sets five text fields in one go and leaves the rest of the rules alone. KvoLogicPRNr does
    // not call it and sets just the two captions.
    r.PrimaryNormalText = normal;
    r.FirstPrimaryText = "TD as primary";
    r.SecondPrimaryText = second;
    r.EstimateCaption1 = "     TD";
    r.EstimateCaption2 = caption;
}

TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    switch (model) {
    case Moorlin3DNr:
        r.CalibLayout = TCalibLayout::Tilt3D;
        r.TiltXRangeRegister = 510;
        r.TiltYRangeRegister = 513;
        // Up to level 3 only.
        r.AngleSets = firmware < 4;
        r.Format = 5;
        r.Motion = TMotionKind::Tilt3D;
        break;
    case KvoPRNr:
        r.CalibLayout = TCalibLayout::TiltXY;
        r.Format = 6;
        r.Motion = TMotionKind::PitchRoll;
        r.IntervalFlags = TIntervalChannelFlags::Always;
        tdPairTexts(r, "TD-PR normal", "PR as primary", "    P&R");
        break;
    case KvoCompassNr:
        r.CalibLayout = TCalibLayout::TiltXY;
        r.Format = 7;
        r.Motion = TMotionKind::Compass;
        r.IntervalFlags = TIntervalChannelFlags::Always;
        tdPairTexts(r, "TD-Compass normal", "Compass as primary", "Compass");
        break;
    case KvoLogicPRNr:
        r.CalibLayout = TCalibLayout::TiltXY;
        // Format and motion kind are those of KvoPRNr, but no interval flags are set, and the
        // logic channels and tables are added.
        r.Format = 6;
        r.Motion = TMotionKind::PitchRoll;
        r.LogicChannels = TLogicChannels::StepAfterEachRecord;
        r.LogicLimitRegister = 334;
        r.RetrievalTable = TRetrievalTable::Logic;
        r.RecorderReportTable = TRetrievalTable::Logic;
        r.EstimateCaption1 = "     TD";
        r.EstimateCaption2 = "    P&R";
        break;
    case KvoTiltNr:
        r.CalibLayout = TCalibLayout::AccelerationMagnetic;
        r.Format = 9;
        r.Motion = TMotionKind::Tilt;
        r.IntervalFlags = TIntervalChannelFlags::Always;
        // Level 4 keeps the base masks and columns. From level 5 bit 0x20 is read inverted, so it
        // counts as set when it is clear.
        if (firmware > 4) {
            r.IntervalOptionMask = 0x40; // the five-fold burst
            r.IntervalInvertedMask = 0x20;
            r.OptionColumns = TOptionColumns::TdPsNoAccBurst;
        }
        tdPairTexts(r, "TD-Tilt normal", "Tilt as primary", "   Tilt");
        break;
    case KvoCompTiltNr:
        r.CalibLayout = TCalibLayout::AccelerationMagnetic;
        r.Format = 9;
        r.Motion = TMotionKind::CompassTilt;
        r.IntervalFlags = TIntervalChannelFlags::Always;
        tdPairTexts(r, "TD-CompTilt normal", "CompTilt as primary", "CompTilt");
        break;
    case KvoMagneticNr:
        r.CalibLayout = TCalibLayout::AccelerationMagnetic;
        r.Format = 9;
        r.Motion = TMotionKind::MagneticTilt;
        r.BinTempCorrection = TBinTempCorrection::ByRecorder;
        // Level 5 is the turning point for this model: up to 4 it has unsigned axes, the old ID
        // layout and no inverted mask, and from 5 the reverse.
        r.SignedMagneticAxes = firmware > 4;
        r.RecorderFieldReference = true;
        r.OldIdLayout = firmware < 5;
        r.IntervalFlags = TIntervalChannelFlags::Always;
        if (firmware > 4)
            r.IntervalInvertedMask = 0x20;
        // The unfiltered-acceleration column is not there with the older ID-memory layout.
        r.OptionColumns = TOptionColumns::TdPsNoAcc;
        // Kept beside OptionColumns because this function is not told the layout, so both choices
        // have to be handed on.
        r.OldLayoutOptionColumns = TOptionColumns::TdPs;
        tdPairTexts(r, "TD-Magnetic normal", "Magnetic as primary", "Magnetic");
        break;
    case KvoOrsoltNr:
        r.CalibLayout = TCalibLayout::AccelerationMagnetic;
        r.OrsoltSets = true;
        r.Format = 9;
        r.Motion = TMotionKind::MagneticTilt;
        r.BinTempCorrection = TBinTempCorrection::Always;
        // No firmware test here, where KvoMagneticNr needs level 5 for signed axes.
        r.SignedMagneticAxes = true;
        r.IntervalFlags = TIntervalChannelFlags::Always;
        tdPairTexts(r, "TD-Orsolt normal", "Orsolt as primary", "Orsolt ");
        break;
    default:
        break;
    }
    return r;
}

TMemoryCapacity memoryCapacity(TLoggerType model, uint8_t firmware, const TMemoryFacts& facts) {
    TMemoryCapacity c = TableMemoryCapacity(model, firmware);
    // Before the T-variant rule, so that rule starts from the corrected figures. At nine bytes
    // each, 29062 measurements take 261558 of the 261575 bytes.
    if (model == KvoTiltNr && firmware < 5)
        c = {29062, 261575};
    c = TVariantMemoryCapacity(c, model, firmware, facts);
    // After the T-variant rule on purpose of order: the older layout's figures replace whatever
    // that rule returned. At fifteen bytes each, 17437 measurements take 261555 bytes.
    if (model == KvoMagneticNr && facts.OldRidLayout)
        c = {17437, 261575};
    return c;
}

} // namespace

const TFamily& TiltCompassFamily() {
    // Filled once, on the first call. Later calls return the same object, which must not be
    // changed through the reference.
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TiltCompass";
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
