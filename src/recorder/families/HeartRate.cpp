// Heart-rate models: 23, 26, 29.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoHeartNr, KvoHeartRFnr, KvoBrivoHRTnr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& HeartRateFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "HeartRate";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
