// The Settings and Edit menus' dialog items of the main window: each runs its dialog and saves
// the file SettingsCommands names for it, on OK only.
#include "app/MenuInputs.h"
#include "app/SettingsCommands.h"
#include "app/StartUp.h"
#include "app/ui/DATDef.h"
#include "app/ui/Main.h"
#include "app/ui/SetConV.h"
#include "app/ui/SetDir.h"
#include "app/UserPaths.h"
#include "conversion/Def2DRec.h"
#include "conversion/Def3DRec.h"
#include "conversion/DefCompRec.h"
#include "conversion/DefTiltRec.h"
#include "conversion/ConvDef.h"
#include "conversion/DefOOR.h"
#include "conversion/DefPos.h"
#include "conversion/DefReCon.h"
#include "conversion/DefReConHeart.h"
#include "conversion/DefReConLight.h"
#include "conversion/DefReConPres.h"
#include "conversion/DefReConSalt.h"
#include "conversion/DefReConTemp.h"
#include "conversion/DefReConTi.h"
#include "conversion/DefRGPSC.h"
#include "conversion/UnitDialogs.h"
#include "conversion/ui/ROCForm.h"
#include "conversion/ui/TSDForm.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/Formatting.h"
#include "core/EditionNames.h"

#include <QAction>
#include <QMenu>

// Items are found by object name, so the menus must be built before this runs. It is meant to run
// once per window: a second call would connect each action again, and one click would then run its
// dialog twice.
void TMainForm::wireSettingsCommands() {
    TSettingsSavers savers;
    savers.SaveApp = [this] { WriteAppSettings(); };
    // WriteRecorderIni shows nothing itself and returns its error text, so this wrapper passes a
    // failure on to the event log. An empty text means the file was saved.
    savers.SaveRecorder = [this] {
        const QString error = WriteRecorderIni();
        if (!error.isEmpty())
            EventLog::Write(error);
    };
    // The savers are captured by value because the connected handlers live on after this function
    // has returned.
    const auto wire = [this, savers](const char* name, std::function<bool()> dialog) {
        QAction* a = Action(QString::fromLatin1(name));
        const TSettingsItem* item = FindSettingsItem(QString::fromLatin1(name));
        // Both lookups must succeed: the action is what gets clicked, and the settings item tells
        // which file to save. A name missing from either is skipped silently, and the action keeps
        // its earlier state.
        if (!a || !item)
            return;
        a->setProperty("implemented", true);
        a->setEnabled(true);
        // Only the save choice is copied out, so the handler does not hold on to the item pointer.
        const TSettingsSave save = item->Save;
        // NoRecorderLoaded() is called inside the handler, so it answers for the moment of the
        // click and not for the time of wiring.
        connect(a, &QAction::triggered, this,
                [dialog, save, savers] { RunSettingsItem(dialog, save, NoRecorderLoaded(), savers); });
    };

    wire("SettingsPreferencesTemperatureFormat", [] { return EditUnits(UnitDialogFor(CurrentModel(), EditionIndex)); });
    // The true or false returned here tells RunSettingsItem whether the user accepted. Cancel
    // leaves before ApplyDateTimeFormat, so the format is applied only after OK, and before the
    // handler goes on to save.
    wire("SettingsPreferencesDataFileFormat", [this] {
        TDatDefForm form(this);
        if (!form.Execute())
            return false;
        ApplyDateTimeFormat();
        return true;
    });
    wire("Pasteurisation1", [] { return EditPasteurisationLimit(); });
    wire("SettingsReconvertDefinition", [] { return EditViewDataDefinition(); });
    wire("SettingsOORCorrection", [] { return EditOorCorrection(); });
    wire("SettingsTSD", [] { return EditTsdSettings(); });
    wire("SettingsROCConversion", [] { return EditRocSettings(); });
    wire("EditReconvertDataDefinition", [] { return EditReconvertDefinition(); });
    wire("EditReconTemp", [] { return EditTemperatureReconvertDefinition(); });
    wire("InnerTemperatureDefinition1", [] { return EditTiReconvertDefinition(); });
    wire("ReconPressuredef", [] { return EditPressureReconvertDefinition(); });
    wire("ReconLightDef", [] { return EditLightReconvertDefinition(); });
    wire("ReconSaltDef", [] { return EditSalinityReconvertDefinition(); });
    wire("ReconHeartDef", [] { return EditHeartRateReconvertDefinition(); });
    wire("EditReconGPS", [] { return EditGpsCodeFormats(); });
    wire("Position", [] { return EditMagneticFieldDefinition(); });
    // "3D" and "2D" open the axis dialog the model has.
    const auto axisDialog = [](TAxisDefinition Which) {
        switch (Which) {
        case TAxisDefinition::ThreeD:
            return Edit3DReconvertDefinition();
        case TAxisDefinition::Tilt:
            return EditTiltReconvertDefinition();
        case TAxisDefinition::TwoD:
            return Edit2DReconvertDefinition();
        case TAxisDefinition::Compass:
            return EditCompassReconvertDefinition();
        }
        // A value outside the four cases opens no dialog and gives the same answer as a cancelled
        // one, so nothing is saved.
        return false;
    };
    // CurrentModel() is read at the click, so the same menu item can open another dialog after the
    // recorder type has changed.
    wire("EditRecon3D", [axisDialog] { return axisDialog(Recon3DDefinitionFor(CurrentModel())); });
    wire("EditRecon2D", [axisDialog] { return axisDialog(Recon2DDefinitionFor(CurrentModel())); });

    // Wired apart from the others because RunOorDefinition takes the model and two dialogs to
    // choose from, where the common helper takes just one.
    if (QAction* a = Action(QStringLiteral("SettingsOOR"))) {
        a->setProperty("implemented", true);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [savers] {
            RunOorDefinition(CurrentModel(), NoRecorderLoaded(), ExecuteOorDialog, EditOorCorrection, savers);
        });
    }
    if (QAction* a = Action(QStringLiteral("SettingsDirectories1"))) {
        a->setProperty("implemented", true);
        connect(a, &QAction::triggered, this, &TMainForm::SettingsDirectories1Execute);
    }
    // Both menus work out their state each time they open, so a change of recorder needs no
    // separate call to refresh them.
    if (QMenu* edit = Menu(QStringLiteral("Edit1")))
        connect(edit, &QMenu::aboutToShow, this, &TMainForm::Edit1Click);
    if (QMenu* recon = Menu(QStringLiteral("ReconvertData1")))
        connect(recon, &QMenu::aboutToShow, this, &TMainForm::ReconvertData1Click);
}

void TMainForm::SettingsDirectories1Execute() {
    // The dialog edits a copy of the paths. State is touched only after OK, and before
    // WriteAppSettings, so that the saved settings include the new folders.
    TPathDefinition paths = PathDefinitionFrom(State, CurrentModel());
    TSetDirDlg dlg(this);
    if (!dlg.Execute(paths, UserPathsFileName()))
        return;
    ApplyPathDefinition(paths, State);
    WriteAppSettings();
    // With a recorder loaded the caption is left alone here. CurrentLogger is tested as well
    // because it can be null.
    if (NoRecorderLoaded() && CurrentLogger)
        UpdateCaption();
}

void TMainForm::Edit1Click() {
    // This greys the reconvert entry out as a whole; the choice of definitions inside it is made
    // by ReconvertData1Click when that submenu opens.
    const TEditMenuState s = EditMenuRules(EditMenuInputNow());
    if (QAction* a = Action(QStringLiteral("ReconvertData1")))
        a->setEnabled(s.ReconvertDefinitionsEnabled);
}

void TMainForm::ReconvertData1Click() {
    // The reconvert-definition items do not depend on a loaded recorder.
    const TEditMenuState s = EditMenuRules(EditMenuInputNow());
    // Items that do not apply are hidden, not greyed out. Visibility is set both ways on each
    // opening, so an item hidden for one model comes back for another.
    if (QAction* a = Action(QStringLiteral("ReconPressuredef")))
        a->setVisible(s.PressureDefinitionVisible);
    if (QAction* a = Action(QStringLiteral("InnerTemperatureDefinition1")))
        a->setVisible(s.InnerTemperatureVisible);
}
