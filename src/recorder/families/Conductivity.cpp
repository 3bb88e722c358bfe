// Conductivity (CTD) models: 6, 10, 25.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoCTDNr, KvoLogicCTDNr, MoorlinCTDnr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& ConductivityFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Conductivity";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
