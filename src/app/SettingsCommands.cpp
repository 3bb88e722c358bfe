/*
 * Holds the decisions behind the settings dialogs as tables and plain functions, with the dialogs
 * and the savers passed in as callbacks. The model functions compare model numbers with fixed
 * lists and end in a fallback for the models not listed. Running an item goes from the dialog's
 * answer through RunSettingsItem to ApplySettingsSave, which alone calls the savers.
 * RunOorDefinition chains two dialogs over the same path, the second only after the first was
 * accepted.
 */
#include "app/SettingsCommands.h"

#include "conversion/DefOOR.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Compares by number, which is why the callers list plain model numbers.
bool in(TLoggerType m, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), static_cast<int>(m)) != models.end();
}

// Used for the unit dialog only; OorDialogFor gives models 17 to 20 the Td limits.
bool has3DTilt(TLoggerType m) { return in(m, {17, 18, 19, 20}); }

TSettingsItem item(const char* action, const char* caption, const char* dialog, TSettingsSave save) {
    return {QString::fromLatin1(action), QString::fromLatin1(caption), QString::fromLatin1(dialog), save};
}

} // namespace

const std::vector<TSettingsItem>& SettingsItems() {
    using S = TSettingsSave;
    // Built at the first call and kept until the program ends, so references and pointers into it
    // stay valid. The dialog column is only text: nothing in this table calls the routine it
    // names.
    static const std::vector<TSettingsItem> items = {
        item("SettingsDirectories1", "&Directories", "TSetDirDlg.Execute", S::App),
        item("SettingsPreferencesTemperatureFormat", "Units", "unit dialog by model", S::App),
        item("SettingsPreferencesDataFileFormat", "Data File F&ormat", "TDatDefForm.Execute", S::App),
        item("Pasteurisation1", "Pasteurisation", "EditPasteurisationLimit", S::App),
        item("SettingsConnectDefinition", "&Connection", "ShowConnectionOptions", S::App),
        item("SettingsUploadDefinition", "&Retrieve Data", "EditRetrieveOptions", S::Nothing),
        item("SettingsReconvertDefinition", "View Data", "EditViewDataDefinition", S::App),
        item("SettingsOOR", "&UV and DV  definition", "out-of-range dialog by model", S::AppAndRecorder),
        item("SettingsOORCorrection", "Co&rrection definition", "EditOorCorrection", S::AppAndRecorder),
        item("SettingsComParameters", "Parameters", "EditCommunicationParameters", S::App),
        item("SettingsTSD", "&TSD", "EditTsdSettings", S::App),
        item("SettingsROCConversion", "ROC", "EditRocSettings", S::App),
        item("SettingsMeasInterval", "", "AskIntervalMode", S::App),
        item("EditReconvertDataDefinition", "Data Definition", "EditReconvertDefinition", S::Recorder),
        item("EditReconTemp", "Temperature Definition", "EditTemperatureReconvertDefinition", S::Recorder),
        item("InnerTemperatureDefinition1", "Inner Temperature Definition", "EditTiReconvertDefinition", S::Recorder),
        item("ReconPressuredef", "Pressure Definition", "EditPressureReconvertDefinition", S::Recorder),
        item("ReconLightDef", "Light Definition", "EditLightReconvertDefinition", S::Recorder),
        item("ReconSaltDef", "Conductivity/Salinity Def.", "EditSalinityReconvertDefinition", S::Recorder),
        item("ReconHeartDef", "HR Definition", "EditHeartRateReconvertDefinition", S::Recorder),
        item("EditRecon3D", "3D", "3D or tilt definition by model", S::Recorder),
        item("EditRecon2D", "2D", "2D or compass definition by model", S::Recorder),
        item("EditReconGPS", "GPS Definition", "EditGpsCodeFormats", S::Nothing),
        item("Position", "Magnetic filed Definition", "EditMagneticFieldDefinition", S::Recorder),
    };
    return items;
}

// The match is exact, including case. The loop variable has to be a reference, since the address
// handed out must be that of the table's entry and not of a copy.
const TSettingsItem* FindSettingsItem(const QString& ActionName) {
    for (const TSettingsItem& i : SettingsItems())
        if (i.ActionName == ActionName)
            return &i;
    return nullptr;
}

TUnitDialogKind UnitDialogFor(TLoggerType Model, uint8_t Edition) {
    using K = TUnitDialogKind;
    if (in(Model, {32}))
        return K::UnitSettings;
    if (in(Model, {0, 23, 24, 26, 27, 29}))
        return K::Temperature;
    // The edition matters only for these four models: model 4 gets Temperature in edition 3, but
    // TemperatureDepth from the last line in edition 1.
    if (Edition == 3 && in(Model, {2, 4, 5, 16}))
        return K::Temperature;
    if (in(Model, {8}))
        return K::ThreeD;
    if (in(Model, {6, 10, 25}))
        return K::Ctd;
    if (in(Model, {11, 12, 14}) || has3DTilt(Model))
        return K::PitchRoll;
    if (in(Model, {22}))
        return K::TemperatureLight;
    // Whatever no rule above has named ends here, so a new model gets temperature and depth units
    // unless it is added to a list.
    return K::TemperatureDepth;
}

TOorDialog OorDialogFor(TLoggerType Model) {
    using O = TOorDialog;
    const int m = static_cast<int>(Model);
    // Cuts off the numbers outside 0 to 31 first; otherwise they would reach the last line and get
    // the Td dialog.
    if (m >= 32 || m < 0)
        return O::None;
    if (in(Model, {0, 23, 24, 26, 27, 29}))
        return O::Temperature;
    if (in(Model, {6, 10, 25}))
        return O::Ctd;
    if (in(Model, {8}))
        return O::ThreeD;
    if (in(Model, {11, 12, 14}))
        return O::TwoD;
    // Needs its own rule, as model 28 would otherwise fall through to Td.
    if (in(Model, {28}))
        return O::NoDialog;
    return O::Td;
}

TAxisDefinition Recon3DDefinitionFor(TLoggerType Model) {
    return in(Model, {8}) ? TAxisDefinition::ThreeD : TAxisDefinition::Tilt;
}

// Model 12 isn't in this list, so it gets Compass here although its limits dialog is the TwoD one.
TAxisDefinition Recon2DDefinitionFor(TLoggerType Model) {
    return in(Model, {11, 14}) ? TAxisDefinition::TwoD : TAxisDefinition::Compass;
}

TEditMenuState EditMenuRules(const TEditMenuInput& In) {
    TEditMenuState s;
    s.ReconvertDefinitionsEnabled = !In.NoRecorder;
    // The model is used as an index into the table, so it must be a valid one. An active TVariant
    // hides the item even for a model with pressure.
    s.PressureDefinitionVisible = LoggerHasPressure[In.Model] && !In.TVariantActive;
    s.InnerTemperatureVisible = In.HasInnerTemperature;
    return s;
}

bool PasteurisationVisible(TLoggerType Model, uint8_t Edition) { return Model == KvoBrivoNr && Edition == 2; }

// NoRecorder counts only for AppAndRecorder; with Recorder the saver is called whatever NoRecorder
// says.
void ApplySettingsSave(TSettingsSave Save, bool NoRecorder, const TSettingsSavers& Savers) {
    // A saver that isn't set is skipped, because calling an empty std::function would throw.
    const auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    switch (Save) {
    case TSettingsSave::Nothing:
        break;
    case TSettingsSave::App:
        call(Savers.SaveApp);
        break;
    case TSettingsSave::Recorder:
        call(Savers.SaveRecorder);
        break;
    case TSettingsSave::AppAndRecorder:
        call(Savers.SaveApp);
        if (!NoRecorder)
            call(Savers.SaveRecorder);
        break;
    }
}

bool RunSettingsItem(const std::function<bool()>& Dialog, TSettingsSave Save, bool NoRecorder,
                     const TSettingsSavers& Savers) {
    // A dialog that isn't set counts as cancelled: nothing is saved and the answer is false.
    const bool ok = Dialog && Dialog();
    if (ok)
        ApplySettingsSave(Save, NoRecorder, Savers);
    return ok;
}

// Each accepted dialog is saved on its own, so cancelling the correction keeps the limits already
// saved. With both accepted and a recorder loaded, each saver runs twice.
void RunOorDefinition(TLoggerType Model, bool NoRecorder, const std::function<bool(TOorDialog)>& Limits,
                      const std::function<bool()>& Correction, const TSettingsSavers& Savers) {
    const TOorDialog kind = OorDialogFor(Model);
    // Returns before the callback is asked, so Limits only ever receives a kind that has a dialog.
    if (kind == TOorDialog::None || kind == TOorDialog::NoDialog)
        return;
    if (!Limits || !Limits(kind))
        return;
    ApplySettingsSave(TSettingsSave::AppAndRecorder, NoRecorder, Savers);
    RunSettingsItem(Correction, TSettingsSave::AppAndRecorder, NoRecorder, Savers);
}

// Has the signature of the Limits callback of RunOorDefinition and can be passed to it as it is.
bool ExecuteOorDialog(TOorDialog Kind) {
    switch (Kind) {
    case TOorDialog::Temperature:
        return EditTemperatureOorLimits();
    case TOorDialog::Ctd:
        return EditCtdOorLimits();
    case TOorDialog::ThreeD:
        return Edit3DOorLimits();
    case TOorDialog::TwoD:
        return Edit2DOorLimits();
    case TOorDialog::Td:
        return EditTdOorLimits();
    // Both kinds are named instead of using a default, so a compiler can warn when a new kind is
    // left out of the switch.
    case TOorDialog::None:
    case TOorDialog::NoDialog:
        break;
    }
    return false;
}
