// Conductivity (CTD) models: 6, 10, 25.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoCTDNr, KvoLogicCTDNr, MoorlinCTDnr};

// -- estimate --

// -- settings image and sequence dialogs --
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t, bool oldRidLayout) {
    TSettingsImageLayout l;
    switch (model) {
    case KvoCTDNr:
        if (oldRidLayout)
            l.Reg49 = 1;
        break;
    case KvoLogicCTDNr:
        l.OptionBytes = TOptionBytes::LogicLevel;
        l.LogicLevelRegister = 654;
        break;
    case MoorlinCTDnr:
        l.ClearReg51 = true;
        l.Reg56 = 20;
        break;
    default:
        break;
    }
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    TSequenceDialogKind k;
    if (model == KvoLogicCTDNr)
        k.Form = TSequenceForm::LogicLevel;
    return k;
}

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& ConductivityFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Conductivity";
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
