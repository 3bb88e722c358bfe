// Heart-rate models: 23, 26, 29.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoHeartNr, KvoHeartRFnr, KvoBrivoHRTnr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    r.PassEndsListingLine = false;
    r.Format = model == KvoHeartNr && firmware < 5 ? 13 : 14;
    r.OldIdLayout = model == KvoHeartNr && firmware < 7;
    return r;
}

} // namespace

const TFamily& HeartRateFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "HeartRate";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
