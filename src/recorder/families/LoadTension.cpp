// Load and tension: model 35.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {MoorlinLCnr};

// -- estimate --

// -- settings image and sequence dialogs --
TSequenceDialogKind sequenceDialog(TLoggerType) {
    TSequenceDialogKind k;
    k.TwoIntervalsOnly = true;
    return k;
}

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& LoadTensionFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "LoadTension";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --
        f.SequenceDialog = sequenceDialog;

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
