#pragma once
// The Settings and Edit menus' dialog commands without widgets: which dialog each item opens
// and which settings file it saves, the unit and out-of-range dialog of each model, and the
// rules applied when the Edit menus open. Every save waits for the dialog's OK, so a cancelled
// dialog leaves both files as they were.
#include "conversion/UnitDialogs.h"
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// What an item saves after OK.
enum class TSettingsSave : uint8_t {
    Nothing,        // the dialog saves itself, or its result is ignored
    App,            // the application settings file
    Recorder,       // the recorder's settings file
    AppAndRecorder, // both; the recorder file only while a recorder file is loaded
};

struct TSettingsItem {
    QString ActionName; // object name of the main window's action
    QString Caption;
    QString Dialog;     // the routine the item runs
    TSettingsSave Save = TSettingsSave::Nothing;
};

// Every Settings and Edit item that opens a settings dialog, in menu order.
const std::vector<TSettingsItem>& SettingsItems();
// The item of an action name; nullptr when none.
const TSettingsItem* FindSettingsItem(const QString& ActionName);

// Settings > Preferences > "Units": the dialog for a model in an edition (first match wins).
TUnitDialogKind UnitDialogFor(TLoggerType Model, uint8_t Edition);

enum class TOorDialog : uint8_t {
    None,        // nothing at all (models 32 to 35 and beyond)
    NoDialog,    // model 28: as if cancelled
    Temperature, // EditTemperatureOorLimits
    Ctd,         // EditCtdOorLimits
    ThreeD,      // Edit3DOorLimits
    TwoD,        // Edit2DOorLimits
    Td,          // EditTdOorLimits
};
// Settings > "Out Of Range" > "UV and DV definition": the limits dialog of a model.
TOorDialog OorDialogFor(TLoggerType Model);

// Edit > "Reconvert Definitions" "3D" and "2D": which routine they run for a model.
enum class TAxisDefinition : uint8_t { ThreeD, Tilt, TwoD, Compass };
TAxisDefinition Recon3DDefinitionFor(TLoggerType Model);
TAxisDefinition Recon2DDefinitionFor(TLoggerType Model);

// --- Menu opening ---------------------------------------------------------------------------

struct TEditMenuInput {
    TLoggerType Model = KvoBrivoNr;
    bool NoRecorder = false;          // CurrentLogger.NoRecorder
    bool TVariantActive = false;      // CurrentLogger.IsTVariant
    bool HasInnerTemperature = false; // CurrentLogger.HasInnerTemperature
};

struct TEditMenuState {
    bool ReconvertDefinitionsEnabled = false; // "&Reconvert Definitions" (on "&Edit")
    bool PressureDefinitionVisible = false;   // "Pressure Definition"
    bool InnerTemperatureVisible = false;     // "Inner Temperature Definition"
    bool operator==(const TEditMenuState&) const = default;
};
TEditMenuState EditMenuRules(const TEditMenuInput& In);

// "Pasteurisation" under Settings > Preferences: model 2 in edition 2 only.
bool PasteurisationVisible(TLoggerType Model, uint8_t Edition);

// --- Running an item ------------------------------------------------------------------------

struct TSettingsSavers {
    std::function<void()> SaveApp;
    std::function<void()> SaveRecorder;
};

// Saves what Save names; the recorder file is skipped for AppAndRecorder when NoRecorder.
void ApplySettingsSave(TSettingsSave Save, bool NoRecorder, const TSettingsSavers& Savers);

// Runs Dialog and, when it returns true, the item's save. Returns the dialog's answer.
bool RunSettingsItem(const std::function<bool()>& Dialog, TSettingsSave Save, bool NoRecorder,
                     const TSettingsSavers& Savers);

// The out-of-range definition: the model's limits dialog; on OK both saves, then the
// correction dialog and on its OK both saves again. No dialog, no correction.
void RunOorDefinition(TLoggerType Model, bool NoRecorder, const std::function<bool(TOorDialog)>& Limits,
                      const std::function<bool()>& Correction, const TSettingsSavers& Savers);

// The routine running the limits dialog of a kind (None and NoDialog return false).
bool ExecuteOorDialog(TOorDialog Kind);
