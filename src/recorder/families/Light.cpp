// Light models: 22 (temperature and light) and 32 (temperature, pressure and light).
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoBirdNr, PTFumaroNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& LightFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Light";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
