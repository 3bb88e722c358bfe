// Tilt, compass and 3-axis models: 8, 11, 12, 14, 17-20.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {Moorlin3DNr, KvoPRNr, KvoCompassNr, KvoLogicPRNr, KvoTiltNr, KvoCompTiltNr, KvoMagneticNr, KvoOrsoltNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& TiltCompassFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TiltCompass";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
