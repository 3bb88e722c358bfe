#pragma once
// The main window's working state without its widgets: folders, the current recorder and
// measurement files, the data path, the saved copy around a file opening that may fail, and
// the rules of the caption, the port panel, the start-up question and the close query.
// GUI thread only; no lock.
#include "app/RecentLists.h"
#include "core/CurrentFiles.h"
#include "core/DataFolders.h"
#include "core/LoggerType.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TMainWindowState {
    QString ApplicationDir; // program folder, no trailing "/"
    QString TypeDir;        // type folder of the current model
    QString NmsDir;         // ApplicationDir + "/NMS"
    QString RbdDir;         // ApplicationDir + "/RBD"
    QString ArchiveDir;     // archive folder of the last converted measurement
    QString DataPath;       // always ending in "/" unless empty; through SetDataPath only
    QString UserDataDir;    // the user-defined data folder
    bool UserSubDir = true; // "Def"/"UserSubDir": each recorder in its own folder below UserDataDir
    int UserPathCount = 0;
    QString UserPathIdentity;
    int UserPathIndex = 0;
    QString PrevRecorderName;
    // The recorder and measurement files (.RID, .MID, the backup image) and SeqNr, which the
    // connect sequence sets through CurrentFiles().
    TMainFormFiles Files;
    // The reconversion's numbered copy of the current measurement.
    TNumberedCopyState NumberedCopy;
    QString AppIniFileName;   // the application settings file of the current model
    QString TemplateListFile; // ApplicationDir + "/Templets.INI"
    TRecentList RecentMeasurements;
};

// The data path with a "/" appended when Path is not empty and lacks one.
void SetDataPath(TMainWindowState& State, const QString& Path);

// The state's folders and files as the lower layers read and set them (DataFolders(),
// CurrentFiles(), from workers too); the main window registers them over its state.
class TStateDataFolders final : public IDataFolders {
public:
    explicit TStateDataFolders(TMainWindowState& State) : s(State) {}
    QString GetDataPath() override { return s.DataPath; }
    void SetDataPath(const QString& Path) override { ::SetDataPath(s, Path); }
    QString UserDataDir() override { return s.UserDataDir; }
    bool UserSubDir() override { return s.UserSubDir; }
    QString RbdDir() override { return s.RbdDir; }

private:
    TMainWindowState& s;
};

class TStateCurrentFiles final : public ICurrentFiles {
public:
    explicit TStateCurrentFiles(TMainWindowState& State) : s(State) {}
    TMainFormFiles& MainFormFiles() override { return s.Files; }
    TNumberedCopyState& NumberedCopyState() override { return s.NumberedCopy; }

private:
    TMainWindowState& s;
};

// What SaveSessionState copies: the previous and current recorder names, RidFileName, SeqNr,
// the type folders, the data path, UserDataDir and the recent measurements.
struct TSessionState {
    QString PrevRecorderName;
    QString RecorderName;
    QString RidFileName;
    int SeqNr = 0;
    QString TypeDir;
    QString TypeDataDir;
    QString DataPath;
    QString UserDataDir;
    TRecentList RecentMeasurements;
};

// Copies the state, CurrentLogger's recorder name and TypeDataDir.
TSessionState SaveSessionState(const TMainWindowState& State);
// Puts them back; the data path through SetDataPath.
void RestoreSessionState(const TSessionState& Saved, TMainWindowState& State);

// Title + " - " + display name + " - " + recorder name + " - " + data path; the recorder part
// is left out when RecorderName is empty.
QString MainCaption(const QString& Title, const QString& DisplayName, const QString& RecorderName,
                    const QString& DataPath);

// Panel 3: "USB" for models 25, 31 and 32 outside the production mode; else, while the port is
// open, "COM" + the number, or the port's name without "/dev/"; else "---".
QString PortPanelText(TLoggerType Model, bool ProductionMode, bool PortOpen, const QString& PortNumber);

// Registry "Recorder"/"Nr" default: 7 in edition 1, 5 in edition 3, 3 otherwise.
int DefaultRecorderNr(int Edition);
// The "Data files" pattern of the import dialog by edition.
QString ImportDataFilePattern(int Edition);
// "Browse for Datafile to Import (" + pattern + ")".
QString ImportBrowseCaption(int Edition);

// Creates Folder when missing. No value when it exists afterwards; else "Cannot create " + Folder.
std::optional<QString> CreateFolderError(const QString& Folder);

// "sleep" when register 45 of RidImage holds 1, 2 or 3, else "measurement".
QString GetRecorderModeText();

// --- Start-up question ---------------------------------------------------------------------

// What the start-up question needs of the window.
class IStartupQuestionView {
public:
    virtual ~IStartupQuestionView() = default;
    // True when a connection wizard is there to run.
    virtual bool HasConnectionWizard() = 0;
    // Yes/No with a "Remember this setting" box; true for Yes.
    virtual bool AskRemember(const QString& Text, bool& Remember) = 0;
    virtual void WriteStartupValue(int Value) = 0;
    virtual void RunConnectionWizard() = 0;
    virtual void OpenRecorderPort() = 0;
};

// "Connection Wizard"/"Startup": 0 ask (only when a wizard is there), 1 open the port,
// 2 run the wizard, anything else nothing.
void RunStartupQuestion(int StartupValue, IStartupQuestionView& View);

// --- Close query ---------------------------------------------------------------------------

struct TCloseQueryInput {
    bool RecorderOnline = false;
    bool LegacyProtocol = false;
    bool PortPowered = false;
    TLoggerType Model = KvoBrivoNr;
    QString EditionName;
    // Runs once quitting is confirmed, before the port closes (what still uses the port ends).
    std::function<void()> BeforePortClose = {};
};

// The boxes go through VornMessageBox; OK with a powered port closes it (CloseComPort) and
// logs "Closed " + edition name. True when the window may close.
bool FormCloseQuery(const TCloseQueryInput& In);

