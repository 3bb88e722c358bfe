// Load and tension: model 35.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {MoorlinLCnr};

// -- estimate --
// No replay; the forecast steps it as the one-kind models.
TEstimateRules estimateRules(TLoggerType) {
    TEstimateRules r;
    r.Forecast = TEstimateGroup::Moorlin;
    return r;
}

// -- settings image and sequence dialogs --
TSequenceDialogKind sequenceDialog(TLoggerType) {
    TSequenceDialogKind k;
    k.TwoIntervalsOnly = true;
    return k;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t) {
    TDecodingRules r = BaseDecodingRules(model);
    r.Format = 19;
    r.LcSets = true;
    return r;
}

} // namespace

const TFamily& LoadTensionFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "LoadTension";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --
        f.SequenceDialog = sequenceDialog;

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
