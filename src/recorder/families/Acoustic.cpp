// The acoustic transmitter and receiver: 33, 34.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {VriskTxNr, VriskRxNr};

// -- estimate --
// The receiver has no replay.
TEstimateRules estimateRules(TLoggerType m) {
    TEstimateRules r;
    r.ForecastChannelCounts = true;
    if (m == VriskTxNr) {
        r.Replay = r.Forecast = TEstimateGroup::Tx;
        r.ReplayStartBytes = 1;
    } else {
        r.Forecast = TEstimateGroup::Brivo;
    }
    return r;
}

// -- settings image and sequence dialogs --
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t, bool) {
    TSettingsImageLayout l;
    if (model == VriskTxNr) {
        l.ExtraBlock = TExtraSettingsBlock::VriskTx;
        l.ClearsSecondary = true;
        l.Blink = TBlinkOption::VriskBlink;
    }
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    TSequenceDialogKind k;
    if (model == VriskTxNr)
        k.Form = TSequenceForm::AcousticTransmitter;
    return k;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t) {
    TDecodingRules r = BaseDecodingRules(model);
    r.OptionColumns = TOptionColumns::Blink;
    // The transmitter's reports give the time it sends alongside the start.
    r.TransmissionTimeLine = model == VriskTxNr;
    return r;
}

} // namespace

const TFamily& AcousticFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Acoustic";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --
        f.SettingsImage = settingsImage;
        f.SequenceDialog = sequenceDialog;

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
