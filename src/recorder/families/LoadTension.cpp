// Load and tension: model 35.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {MoorlinLCnr};

// -- estimate --

// -- settings image and sequence dialogs --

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

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
