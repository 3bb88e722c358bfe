#pragma once
// The rules that differ between recorder models, one file per family of models
// (TemperaturePressure.cpp, TiltCompass.cpp, ...). Code above this layer asks the model's family
// for a rule instead of comparing model numbers, so that "where is model 25's settings image"
// is answered by opening one file.
//
// A rule that differs between the models of one family is a function of the model (and the
// firmware where it matters); the family file decides it for its own models only.
#include "core/LoggerType.h"

#include <span>

// Aspect headers: each declares the record one aspect of the rules fills.
// -- estimate --
#include "recorder/families/EstimateRules.h"

// -- settings image and sequence dialogs --
#include "recorder/families/BattCalcRules.h"
#include "recorder/families/SequenceDialogRules.h"
#include "recorder/families/SettingsImageRules.h"

// -- identity, texts, calibration and conversion --
#include "recorder/families/DecodingRules.h"

struct TFamily {
    const char* Name = ""; // the name of the family's file
    std::span<const TLoggerType> Models;

    // -- estimate --
    // The battery and memory estimate's rules of one of the family's models; none by default.
    TEstimateRules (*Estimate)(TLoggerType Model) = [](TLoggerType) { return TEstimateRules{}; };

    // -- settings image and sequence dialogs --
    // The settings image of a model at a firmware level, the recorder in the older ID-memory
    // layout or not.
    TSettingsImageLayout (*SettingsImage)(TLoggerType model, uint8_t firmware,
                                          bool oldRidLayout) = PlainSettingsImage;
    // Which sequence dialog a model gets and the rows and boxes it shows.
    TSequenceDialogKind (*SequenceDialog)(TLoggerType model) = PlainSequenceDialog;
    TSequenceDialogOptions (*SequenceOptions)(TLoggerType model, uint8_t firmware) = PlainSequenceOptions;
    // The battery-calculation parameters dialog.
    TBattCalcRules (*BattCalc)(TLoggerType model) = NoBattCalc;

    // -- identity, texts, calibration and conversion --
    // The calibration layout, conversion format and report lines of a model of the family.
    TDecodingRules (*Decoding)(TLoggerType model, uint8_t firmware) = nullptr;
    // The memory a model holds at a firmware level with the connect's memory flags.
    TMemoryCapacity (*MemoryCapacity)(TLoggerType model, uint8_t firmware,
                                      const TMemoryFacts& facts) = PlainMemoryCapacity;
};

// The family a model belongs to; AppError for a number outside the model table.
const TFamily& FamilyOf(long long model);

// Every family, ordered by their lowest model number.
std::span<const TFamily* const> AllFamilies();

// The families, one per file.
const TFamily& TemperaturePressureFamily();
const TFamily& TiltCompassFamily();
const TFamily& ConductivityFamily();
const TFamily& GpsFamily();
const TFamily& SoundFamily();
const TFamily& LightFamily();
const TFamily& HeartRateFamily();
const TFamily& PlaceholderFamily();
const TFamily& AcousticFamily();
const TFamily& LoadTensionFamily();
