// Light models: 22 (temperature and light) and 32 (temperature, pressure and light).
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoBirdNr, PTFumaroNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t) {
    TDecodingRules r = BaseDecodingRules(model);
    if (model == KvoBirdNr) {
        r.CalibLayout = TCalibLayout::Light;
        r.Format = 10;
    } else {
        r.CalibLayout = TCalibLayout::InnerTemperatureDoubles;
        r.PressureRange16 = true;
        r.Format = 18;
        r.ArticProgram = true;
        r.TiltLimitsInIdMemory = true;
    }
    return r;
}

} // namespace

const TFamily& LightFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Light";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
