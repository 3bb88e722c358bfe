// The GPS model: 7.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoGPSNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    r.RetrievalTable = TRetrievalTable::Gps;
    r.RecorderReportTable = TRetrievalTable::Gps;
    r.GpsCodes = true;
    r.GpsConversion = firmware > 9;
    return r;
}

} // namespace

const TFamily& GpsFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Gps";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
