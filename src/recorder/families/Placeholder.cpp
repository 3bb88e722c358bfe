// Model 28, a placeholder the table keeps; no recorder of it exists.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {ltHoarim};

// -- estimate --

// -- settings image and sequence dialogs --
TSequenceDialogKind sequenceDialog(TLoggerType) {
    TSequenceDialogKind k;
    k.TwoIntervalsOnly = true;
    return k;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t) {
    return BaseDecodingRules(model);
}

} // namespace

const TFamily& PlaceholderFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Placeholder";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --
        f.SequenceDialog = sequenceDialog;

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
