// Sound models: 13, 21.
#include "recorder/families/Family.h"

namespace {

// Supplies the rules of the two sound models through functions that take a model, some also a
// firmware level, and return a filled rules struct. SoundFamily stores these functions in one
// family record, through which callers reach them. They share no changing state, so their call
// order is free. Where the models need different values, KvoSonicNr is tested and the else branch
// serves KvoYelkaNr, so a third model added to the list would get Yelka texts unless it is given
// its own branch.
constexpr TLoggerType models[] = {KvoSonicNr, KvoYelkaNr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    r.Replay = r.Forecast = TEstimateGroup::Sonic;
    r.ForecastChannelCounts = true;
    r.ForecastRecordings = true;
    if (m == KvoSonicNr) {
        r.RecordingsPerStep = 4;
        r.SecondaryKind = " Sonic ";
        r.ForecastAnalyses = true;
    } else {
        r.SecondaryKind = " Yelka ";
        r.ShortRecordingsLineInStartReport = true;
    }
    return r;
}

// -- settings image and sequence dialogs --
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t firmware, bool) {
    TSettingsImageLayout l;
    // Level 6 still keeps the option bytes and level 7 is the first to store the sonic setting.
    // The decoding function uses the same bound for SoundLevelReference, so change both together.
    if (model == KvoSonicNr && firmware > 6)
        l.OptionBytes = TOptionBytes::SonicSetting;
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    TSequenceDialogKind k;
    k.Rows = TPrimarySecondaryRows::SecondChannel;
    if (model == KvoSonicNr) {
        k.SecondChannel = "Sonic";
        k.SonicLevel = true;
    } else {
        k.SecondChannel = "Yelka";
    }
    return k;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    r.Format = 8;
    r.RecorderReportTable = TRetrievalTable::Sonic;
    r.IntervalFlags = TIntervalChannelFlags::Always;
    r.FirstPrimaryText = "TD as primary";
    r.EstimateCaption1 = "     TD";
    if (model == KvoSonicNr) {
        // Level 7 keeps the Sonic report table set above and level 8 moves to Estimate, while
        // RetrievalTable stays Sonic at both.
        if (firmware >= 8)
            r.RecorderReportTable = TRetrievalTable::Estimate;
        r.PassEndsListingLine = false;
        r.RetrievalTable = TRetrievalTable::Sonic;
        r.SoundLevelReference = firmware > 6;
        r.PrimaryNormalText = "TD-Sonic normal";
        r.SecondPrimaryText = "Sonic as primary";
        r.EstimateCaption2 = "  SONIC";
    } else {
        r.PrimaryNormalText = "TD-Yelka normal";
        r.SecondPrimaryText = "Yelka as primary";
        r.EstimateCaption2 = "  YELKA";
    }
    return r;
}

// Level 8 alone has its own figures, at eight measurements a byte: 261309 * 8 = 2090472. Level 9
// goes back to the plain calculation.
TMemoryCapacity memoryCapacity(TLoggerType model, uint8_t firmware, const TMemoryFacts& facts) {
    // The logic firmware of the sonic recorder.
    if (model == KvoSonicNr && firmware == 8)
        return {2090472, 261309};
    return PlainMemoryCapacity(model, firmware, facts);
}

} // namespace

const TFamily& SoundFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Sound";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --
        f.SettingsImage = settingsImage;
        f.SequenceDialog = sequenceDialog;

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;
        f.MemoryCapacity = memoryCapacity;

        return f;
    }();
    return family;
}
