#pragma once
// What differs between models in the "Set New Measurement Sequence" dialogs: which dialog a
// model gets (app/SequenceCommands.cpp), the rows and boxes of the primary/secondary dialogs
// (sequence/DefNMSTDPS.cpp, DefDNMSTdPs.cpp). Each family answers for its own models.
#include "core/LoggerType.h"
#include "recorder/families/SettingsImageRules.h"

#include <cstdint>

// The single-interval dialog a model gets.
enum class TSequenceForm {
    Plain,
    Gps,
    PrimarySecondary,             // always
    PrimarySecondaryWithChannels, // when the model measures a channel per interval
    LogicLevel,                   // with a recorder, or online
    Satellite,
    AcousticTransmitter,
};

// The primary choice's items and the secondary counter's rule.
enum class TPrimarySecondaryRows {
    TemperatureDepth, // "TD normal", odd counters
    SecondChannel,    // "TD-<SecondChannel> normal", any counter but 1
    TemperatureLight, // "TL normal", counters of 3 modulo 4
    HeartRate,        // "Normal Meas.(T + HR)", odd counters
    Radio,            // "Normal T + RF" in the single dialog, any counter
};

// The rules that follow from the model alone.
struct TSequenceDialogKind {
    TSequenceForm Form = TSequenceForm::Plain;
    bool TwoIntervalsOnly = false; // a multiple sequence takes the two-interval dialog
    TPrimarySecondaryRows Rows = TPrimarySecondaryRows::TemperatureDepth;
    const char* SecondChannel = ""; // SecondChannel rows: the channel's name
    bool HeartOptions = false;      // sampling, save buffer, blink on heart rate
    bool RadioOptions = false;      // blink with each transmission, minutes shift
    bool BlinkDisabled = false;     // the transmission blink box is shown but cannot be chosen
    bool HeartRadio = false;        // heart rate and radio: "RF transmission ON", minutes shift
    bool SonicLevel = false;        // the level reference holds the sonic setting
    // The burst box whose choice the template keeps, at every firmware level.
    TTiltBurst TemplateBurst = TTiltBurst::None;
};

// The rules that also follow from the firmware level.
struct TSequenceDialogOptions {
    // Burst5: "Use unfiltered Acc" and "Tilt-Burst 5/sec ON"; Burst10: "Burst 10/sec ON".
    TTiltBurst BurstBoxes = TTiltBurst::None;
    bool ClearsUnfilteredAcc = false;
    bool NoNormalSampling = false; // "normal" is stored as primary 1, secondary 1
    bool ExtraMeasurementsBox = false;
};

inline TSequenceDialogKind PlainSequenceDialog(TLoggerType) {
    return {};
}
inline TSequenceDialogOptions PlainSequenceOptions(TLoggerType, uint8_t) {
    return {};
}
