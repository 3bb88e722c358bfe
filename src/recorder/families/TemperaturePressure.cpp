// Temperature, and pressure or depth: models 0-5, 9, 15, 16, 24, 27, 30, 31.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {MoorlinMiniNr, MoorlinGTnr, KvoBrivoNr, KvoBrivoRNr, KvoTarvoNr, KvoPelorNr, KvoLogicNr, KvoBrivoFNr, KvoVeskNr, KvoTarvoRFNr, KvoVeskRFnr, MoorlinESnr, MoorlinTDNr};

// -- estimate --

// -- settings image and sequence dialogs --
TSettingsImageLayout settingsImage(TLoggerType model, uint8_t firmware, bool) {
    TSettingsImageLayout l;
    switch (model) {
    case MoorlinGTnr:
        if (firmware == 1)
            l.Reg50 = 142;
        break;
    case KvoTarvoNr:
        l.RelativeStartYear = firmware == 17;
        break;
    case KvoPelorNr:
        if (firmware >= 14) {
            l.TiltBurstBit = 32;
            l.TiltBurst = TTiltBurst::Burst10;
        }
        break;
    case KvoLogicNr:
        l.OptionBytes = TOptionBytes::LogicLevel;
        l.LogicLevelRegister = 324;
        break;
    case KvoTarvoRFNr:
    case KvoVeskRFnr:
        l.Blink = TBlinkOption::RfBlink;
        l.SecondaryInSingleTime = true;
        l.OptionBytes = TOptionBytes::RfSlot;
        l.RelativeStartYear = model == KvoTarvoRFNr && firmware < 7;
        break;
    case MoorlinTDNr:
        l.ClearReg51 = true;
        l.Reg56 = 20;
        l.BurstRates = true;
        break;
    default:
        break;
    }
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType model) {
    TSequenceDialogKind k;
    switch (model) {
    case MoorlinMiniNr:
    case MoorlinGTnr:
    case MoorlinESnr:
        k.TwoIntervalsOnly = true;
        break;
    case KvoPelorNr:
        k.TemplateBurst = TTiltBurst::Burst10;
        break;
    case KvoLogicNr:
        k.Form = TSequenceForm::LogicLevel;
        break;
    case KvoTarvoRFNr:
    case KvoVeskRFnr:
        k.Form = TSequenceForm::PrimarySecondary;
        k.Rows = TPrimarySecondaryRows::Radio;
        k.RadioOptions = true;
        k.BlinkDisabled = model == KvoVeskRFnr;
        break;
    default:
        break;
    }
    return k;
}

TSequenceDialogOptions sequenceOptions(TLoggerType model, uint8_t firmware) {
    TSequenceDialogOptions o;
    if (model == KvoPelorNr && firmware >= 14)
        o.BurstBoxes = TTiltBurst::Burst10;
    return o;
}

// -- identity, texts, calibration and conversion --

} // namespace

const TFamily& TemperaturePressureFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TemperaturePressure";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --
        f.SettingsImage = settingsImage;
        f.SequenceDialog = sequenceDialog;
        f.SequenceOptions = sequenceOptions;

        // -- identity, texts, calibration and conversion --

        return f;
    }();
    return family;
}
