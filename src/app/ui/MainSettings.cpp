// The Settings and Edit menus' dialog items of the main window: each runs its dialog and saves
// the file SettingsCommands names for it, on OK only.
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
#include "core/GlobalVariables.h"
#include "core/EditionNames.h"

#include <QAction>
#include <QMenu>

namespace {

TLoggerType modelNow() { return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr; }
bool noRecorder() { return !CurrentLogger || CurrentLogger->NoRecorder; }

} // namespace

void TMainForm::wireSettingsCommands() {
    TSettingsSavers savers;
    savers.SaveApp = [this] { WriteAppSettings(); };
    savers.SaveRecorder = [this] {
        const QString error = WriteRecorderIni();
        if (!error.isEmpty())
            EventLog::Write(error);
    };
    const auto wire = [this, savers](const char* name, std::function<bool()> dialog) {
        QAction* a = Action(QString::fromLatin1(name));
        const TSettingsItem* item = FindSettingsItem(QString::fromLatin1(name));
        if (!a || !item)
            return;
        a->setProperty("implemented", true);
        a->setEnabled(true);
        const TSettingsSave save = item->Save;
        connect(a, &QAction::triggered, this,
                [dialog, save, savers] { RunSettingsItem(dialog, save, noRecorder(), savers); });
    };

    wire("SettingsPreferencesTemperatureFormat", [] { return EditUnits(UnitDialogFor(modelNow(), EditionIndex)); });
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
        return false;
    };
    wire("EditRecon3D", [axisDialog] { return axisDialog(Recon3DDefinitionFor(modelNow())); });
    wire("EditRecon2D", [axisDialog] { return axisDialog(Recon2DDefinitionFor(modelNow())); });

    if (QAction* a = Action(QStringLiteral("SettingsOOR"))) {
        a->setProperty("implemented", true);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [savers] {
            RunOorDefinition(modelNow(), noRecorder(), ExecuteOorDialog, EditOorCorrection, savers);
        });
    }
    if (QAction* a = Action(QStringLiteral("SettingsDirectories1"))) {
        a->setProperty("implemented", true);
        connect(a, &QAction::triggered, this, &TMainForm::SettingsDirectories1Execute);
    }
    if (QMenu* edit = Menu(QStringLiteral("Edit1")))
        connect(edit, &QMenu::aboutToShow, this, &TMainForm::Edit1Click);
    if (QMenu* recon = Menu(QStringLiteral("ReconvertData1")))
        connect(recon, &QMenu::aboutToShow, this, &TMainForm::ReconvertData1Click);
}

void TMainForm::SettingsDirectories1Execute() {
    TPathDefinition paths;
    paths.UserDirectory = CurrentLogger && CurrentLogger->UserDirectory();
    paths.UserSubDir = State.UserSubDir;
    paths.TypeDir = State.TypeDir;
    paths.TypeDataDir = TypeDataDir;
    paths.DataPath = State.DataPath;
    paths.UserDataDir = State.UserDataDir;
    paths.UserPathIdentity = State.UserPathIdentity;
    paths.UserPathIndex = State.UserPathIndex;
    paths.UserPathCount = State.UserPathCount;
    paths.RecorderLoaded = !noRecorder();
    paths.RecorderPrefix = LoggerTypeTable[modelNow()].IdPrefix;
    TSetDirDlg dlg(this);
    if (!dlg.Execute(paths, UserPathsFileName()))
        return;
    if (CurrentLogger)
        CurrentLogger->SetUserDirectory(paths.UserDirectory);
    State.UserSubDir = paths.UserSubDir;
    TypeDataDir = paths.TypeDataDir;
    ::SetDataPath(State, paths.DataPath);
    State.UserDataDir = paths.UserDataDir;
    State.UserPathIdentity = paths.UserPathIdentity;
    State.UserPathIndex = paths.UserPathIndex;
    State.UserPathCount = paths.UserPathCount;
    WriteAppSettings();
    if (noRecorder() && CurrentLogger)
        setWindowTitle(::ApplicationTitle() + QStringLiteral(" - ") + CurrentLogger->GetDisplayName() + QStringLiteral(" - ") +
                       State.DataPath);
}

void TMainForm::Edit1Click() {
    TEditMenuInput in;
    in.Model = modelNow();
    in.NoRecorder = noRecorder();
    if (CurrentLogger) {
        in.TVariantActive = CurrentLogger->IsTVariant();
        in.HasInnerTemperature = CurrentLogger->HasInnerTemperature();
    }
    const TEditMenuState s = EditMenuRules(in);
    if (QAction* a = Action(QStringLiteral("ReconvertData1")))
        a->setEnabled(s.ReconvertDefinitionsEnabled);
}

void TMainForm::ReconvertData1Click() {
    TEditMenuInput in;
    in.Model = modelNow();
    if (CurrentLogger) {
        in.TVariantActive = CurrentLogger->IsTVariant();
        in.HasInnerTemperature = CurrentLogger->HasInnerTemperature();
    }
    const TEditMenuState s = EditMenuRules(in);
    if (QAction* a = Action(QStringLiteral("ReconPressuredef")))
        a->setVisible(s.PressureDefinitionVisible);
    if (QAction* a = Action(QStringLiteral("InnerTemperatureDefinition1")))
        a->setVisible(s.InnerTemperatureVisible);
}
