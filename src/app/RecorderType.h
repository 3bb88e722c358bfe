#pragma once
// Changing the current recorder model, without widgets: the settings that go back to their
// defaults, the registry values written at once, and the folders checked before anything
// changes. The main window runs the steps that touch its widgets (TMainForm::ChangeRecorderType).
#include "core/LoggerType.h"

#include <QString>
#include <optional>

class Registry;

// The model a change ends on: Model when the edition allows it, else the first allowed model
// (CurrentLogger's fall-back). No value without CurrentLogger.
std::optional<TLoggerType> EffectiveRecorderType(TLoggerType Model);

// "Recorder"/"Type" := the model's display name with its variant, "Recorder"/"Nr" := model + 1.
void WriteRecorderTypeToRegistry(Registry& Reg, TLoggerType Model);

// The model-dependent state back to the defaults of a new model (no recorder, no measurement):
// user byte count, conversion range, calibration source, out-of-range sources, the connect
// sequence's layout flags, the estimate defaults, drifts and time adjustment, conversion
// options, echo checks, and the firmware level a model without recorder has.
void ResetModelDependentSettings(TLoggerType Model);
