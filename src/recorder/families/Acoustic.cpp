// The acoustic transmitter and receiver: 33, 34.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {VriskTxNr, VriskRxNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t) {
    return BaseDecodingRules(model);
}

} // namespace

const TFamily& AcousticFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Acoustic";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
