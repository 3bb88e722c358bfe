// The GPS model: 7.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoGPSNr};

// -- estimate --

// -- settings image and sequence dialogs --
TSettingsImageLayout settingsImage(TLoggerType, uint8_t, bool) {
    TSettingsImageLayout l;
    l.GpsRecords = true;
    l.SecondaryInSingleTime = true;
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType) {
    TSequenceDialogKind k;
    k.Form = TSequenceForm::Gps;
    return k;
}

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& GpsFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Gps";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --
        f.SettingsImage = settingsImage;
        f.SequenceDialog = sequenceDialog;

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
