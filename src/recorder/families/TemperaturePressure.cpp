// Temperature, and pressure or depth: models 0-5, 9, 15, 16, 24, 27, 30, 31.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {MoorlinMiniNr, MoorlinGTnr, KvoBrivoNr, KvoBrivoRNr, KvoTarvoNr, KvoPelorNr, KvoLogicNr, KvoBrivoFNr, KvoVeskNr, KvoTarvoRFNr, KvoVeskRFnr, MoorlinESnr, MoorlinTDNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& TemperaturePressureFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TemperaturePressure";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
