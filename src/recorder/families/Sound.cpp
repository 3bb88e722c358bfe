// Sound models: 13, 21.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoSonicNr, KvoYelkaNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    r.Format = 8;
    r.RecorderReportTable = TRetrievalTable::Sonic;
    if (model == KvoSonicNr) {
        if (firmware >= 8)
            r.RecorderReportTable = TRetrievalTable::Estimate;
        r.PassEndsListingLine = false;
        r.RetrievalTable = TRetrievalTable::Sonic;
        r.SoundLevelReference = firmware > 6;
    }
    return r;
}

} // namespace

const TFamily& SoundFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Sound";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
