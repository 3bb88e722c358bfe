#pragma once
// Changing the current recorder model, without widgets: the settings that go back to their
// defaults, the registry values written at once, and the folders checked before anything
// changes. The main window runs the steps that touch its widgets (TMainForm::ChangeRecorderType).
#include "core/LoggerType.h"

#include <QString>
#include <functional>
#include <optional>

class Registry;
struct TMainWindowState;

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

// How a change of model begins, before anything changes: the model it ends on, none when that
// is the current model already (or there is no current model), or the error text of a type
// folder that cannot be created ("Cannot create " + folder).
struct TRecorderTypeChange {
    std::optional<TLoggerType> Model;
    QString Error;
};
TRecorderTypeChange PlanRecorderTypeChange(TLoggerType Requested);

// The connection wizard's title: "Cable Connection" for the models the cable powers, else
// "Com Box Connection".
QString ComBoxWizardTitleFor(TLoggerType Model);

// The memory images and the port's buffer sized for Model, byte 1 of the MID image set to 1,
// and the model's baud rate.
void SizeImagesForModel(TLoggerType Model);

// The state steps of a change once the model's settings file is read: no recent measurements,
// images sized, the model written to the registry, no numbered copy, the multi-start mode off,
// the model-dependent settings at their defaults and no measurement file.
void ResetStateForNewModel(TMainWindowState& State, Registry& Reg, TLoggerType Model);

// "New Recorder Type" with Current the current model. Mode -1 (a wizard's step) asks nothing
// while a recorder is on-line or the multi-start mode is on, and changes nothing when the
// current model is chosen again.
// Choose asks the user for a model (false: cancelled); Change changes to it. After a change the
// connect's RID and echo checks are on again and the recorder counts as having data to
// retrieve. False only when the user cancelled.
bool RunRecorderTypeSelection(int Mode, TLoggerType Current, const std::function<bool(TLoggerType&)>& Choose,
                              const std::function<void(TLoggerType)>& Change);
