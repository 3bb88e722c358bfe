// Heart-rate models: 23, 26, 29.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoHeartNr, KvoHeartRFnr, KvoBrivoHRTnr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    r.Replay = r.Forecast = TEstimateGroup::Heart;
    r.ChargeScalesWithSampling = true;
    r.IgnoresStopPosition = true;
    r.ChannelName1 = "Temperature";
    // Padded to the eleven characters of "Temperature", so both names take the same width.
    r.ChannelName2 = "Heartbeat  ";
    r.ForecastChannelCounts = true;
    r.PrimaryKind = " Temp. ";
    // The radio model keeps everything set above and only adds to it.
    if (m == KvoHeartRFnr) {
        r.RadioHeart = true;
        r.ReplayTotalsOnly = true;
        r.TransmitsUntilBatteryEmpty = true;
    }
    return r;
}

// -- settings image and sequence dialogs --
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t firmware, bool oldRidLayout) {
    TSettingsImageLayout l;
    l.HeartFlags = true;
    l.Blink = TBlinkOption::HeartBlink;
    // With the older ID-memory layout KvoHeartNr leaves HeartSampling at the layout's default.
    // Otherwise firmware 10 takes the older table and firmware 11 the newer one.
    switch (model) {
    case KvoHeartNr:
        // The older ID-memory layout takes no sampling table.
        if (!oldRidLayout)
            l.HeartSampling = firmware > 10 ? THeartSamplingTable::Newer : THeartSamplingTable::Older;
        break;
    case KvoHeartRFnr:
        l.HeartRfFlag = true;
        l.OptionBytes = TOptionBytes::RfSlot;
        l.HeartSampling = THeartSamplingTable::Newer;
        break;
    // A model added to this family lands here unless it gets its own case, and would then follow
    // the firmware limit of KvoBrivoHRTnr.
    default: // KvoBrivoHRTnr
        l.HeartSampling = firmware > 2 ? THeartSamplingTable::Newer : THeartSamplingTable::Older;
        break;
    }
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    TSequenceDialogKind k;
    k.Form = TSequenceForm::PrimarySecondaryWithChannels;
    k.Rows = TPrimarySecondaryRows::HeartRate;
    k.HeartOptions = true;
    k.HeartRadio = model == KvoHeartRFnr;
    return k;
}

TSequenceDialogOptions sequenceOptions(TLoggerType model, uint8_t firmware) {
    TSequenceDialogOptions o;
    // This limit is one firmware later than the one for the box below: KvoHeartNr at firmware 11
    // has both options set, and at firmware 12 only the box.
    o.NoNormalSampling = model == KvoHeartNr && firmware < 12;
    // These are the same firmware limits that select the newer sampling table in settingsImage, so
    // change them together. The radio model takes the newer table at any firmware but does not get
    // the box.
    o.ExtraMeasurementsBox =
        (model == KvoHeartNr && firmware > 10) || (model == KvoBrivoHRTnr && firmware > 2);
    return o;
}
// Memory sizes: kb, thousands of measurements (normal, temperature only), bytes.
constexpr TBattCalcMemoryItem memoryHeart[] = {{65, 21, 43, 0}, {130, 43, 86, 131070}};

TBattCalcRules battCalc(TLoggerType) {
    TBattCalcRules r;
    r.Memory = {memoryHeart, 1, false};
    r.Menu = TBattCalcMenu::Always;
    return r;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    r.PassEndsListingLine = false;
    // The condition covers the whole "and" expression: KvoHeartNr gives 13 at firmware 4 and 14 at
    // firmware 5, while the other two models give 14 at any firmware.
    r.Format = model == KvoHeartNr && firmware < 5 ? 13 : 14;
    // The limit differs from the format's, so KvoHeartNr at firmware 5 and 6 combines the older
    // layout with format 14.
    r.OldIdLayout = model == KvoHeartNr && firmware < 7;
    r.IntervalFlags = TIntervalChannelFlags::Always;
    r.HeartIntervalFlags = true;
    r.IntervalMarkedMask = 0x80;
    r.OptionColumns = TOptionColumns::Heart;
    // Must follow the general assignment of OptionColumns, which it replaces. Mask 0x20 is bit 5,
    // the bit the HeartRf columns print as RF.
    if (model == KvoHeartRFnr) {
        r.IntervalRfMask = 0x20;
        r.OptionColumns = TOptionColumns::HeartRf;
    }
    r.PrimaryNormalText = "Normal Meas.(T + HR)";
    // Bit 4 is the heart burst for these models, so it cannot pick a second primary channel.
    // Leaving the default would bring in the pressure text.
    r.SecondPrimaryText = nullptr;
    r.EstimateCaption1 = "  Temp.";
    r.EstimateCaption2 = "  Heart";
    return r;
}

} // namespace

const TFamily& HeartRateFamily() {
    // Built on the first call and kept for the rest of the program, which matters because FamilyOf
    // stores its address. MemoryCapacity is not assigned and stays PlainMemoryCapacity.
    static const TFamily family = [] {
        TFamily f;
        f.Name = "HeartRate";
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

        return f;
    }();
    return family;
}
