// Light models: 22 (temperature and light) and 32 (temperature, pressure and light).
#include "recorder/families/Family.h"

namespace {

// The functions below test for KvoBirdNr and treat anything else as PTFumaroNr, so a third model
// added here would silently take the satellite recorder's rules.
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
        // Replay and forecast differ on purpose of their groups: the replay charges storage with
        // every measurement, the forecast once per StorePeriod. With a period of 42, 84 forecast
        // measurements carry two storage charges.
        r.Replay = TEstimateGroup::Ctd;
        r.Forecast = TEstimateGroup::PeriodicStore;
        r.EveryStepNewCycle = true;
        r.StorePeriod = 42;
    }
    return r;
}

// -- settings image and sequence dialogs --
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t, bool) {
    TSettingsImageLayout l;
    if (model == KvoBirdNr) {
        l.OptionBytes = TOptionBytes::Fixed;
        l.Option59 = 0;
        l.Option60 = 80;
    } else { // the satellite recorder
        l.ClearReg51 = true;
        l.Reg56 = 20;
        l.ExtraBlock = TExtraSettingsBlock::Argos;
        l.Blink = TBlinkOption::FumaroBlink;
    }
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    TSequenceDialogKind k;
    if (model == KvoBirdNr) {
        k.Form = TSequenceForm::PrimarySecondaryWithChannels;
        k.Rows = TPrimarySecondaryRows::TemperatureLight;
    } else {
        k.Form = TSequenceForm::Satellite;
    }
    return k;
}
// Memory sizes: kb, thousands of measurements (normal, temperature only), bytes.
constexpr TBattCalcMemoryItem memory22[] = {{65, 26, 52, 65215}};

TBattCalcRules battCalc(TLoggerType model) {
    TBattCalcRules r;
    // PTFumaroNr gets the default rules, with no memory sizes. Menu is left at its default for
    // both models.
    if (model == KvoBirdNr)
        r.Memory = {memory22, 0, true}; // the main window offers no item for it
    return r;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t) {
    TDecodingRules r = BaseDecodingRules(model);
    if (model == KvoBirdNr) {
        r.CalibLayout = TCalibLayout::Light;
        r.Format = 10;
        // LightPs columns are printed only where the model has interval channel flags, so this
        // setting and the next belong together.
        r.IntervalFlags = TIntervalChannelFlags::Always;
        r.OptionColumns = TOptionColumns::LightPs;
        r.PrimaryNormalText = "TL normal";
        // Only the second channel's text changes; FirstPrimaryText keeps its default, "Temperature
        // as primary", which already fits.
        r.SecondPrimaryText = "Light as primary";
        r.EstimateCaption1 = "  Temp.";
        r.EstimateCaption2 = "  Light";
    } else {
        // Blink columns are printed whatever the interval flags, so IntervalFlags can stay at None
        // for this model.
        r.OptionColumns = TOptionColumns::Blink;
        // The set of doubles in this layout is only checked; the inner temperature range is read
        // as well.
        r.CalibLayout = TCalibLayout::InnerTemperatureDoubles;
        r.PressureRange16 = true;
        r.Format = 18;
        r.ArticProgram = true;
        r.TiltLimitsInIdMemory = true;
    }
    return r;
}

} // namespace

const TFamily& LightFamily() {
    // One shared object, built on the first call. SequenceOptions and MemoryCapacity are not
    // assigned, so both models use the plain functions that TFamily sets by default.
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Light";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --
        f.SettingsImage = settingsImage;
        f.SequenceDialog = sequenceDialog;
        f.BattCalc = battCalc;

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
