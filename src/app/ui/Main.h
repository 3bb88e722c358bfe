#pragma once
// The program's frame window: menus and actions, the workspace for child windows and the
// status bar. It holds the working state of the current model (TMainWindowState) and answers
// what the recorder logic asks of it through the small seams (ShellWindow, SequenceWizards,
// DataFolders, CurrentFiles, RecorderSettingsFiles). The rules and commands live in src/app
// (MenuRules with MenuInputs, MainWindowState, StartState, RecorderType, RecorderCommands,
// PortCommands, SequenceCommands, ViewCommands ...): a handler asks the user, calls them and
// copies their answers onto widgets.
#include "app/AppSettings.h"
#include "app/MainWindowState.h"
#include "app/RecentLists.h"
#include "app/RecorderIni.h"
#include "app/ViewCommands.h"
#include "core/ShellWindow.h"
#include "operations/SequenceWizards.h"

#include <QMainWindow>
#include <QStringList>
#include <map>
#include <vector>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class Registry;
class TMainFormCommandView;
class IRecorderSettingsFiles;
class IRecorderShellView;

class TMainForm : public QMainWindow, public IShellWindow, public ISequenceWizards {
    Q_OBJECT
public:
    // Builds the menus and runs the creation steps (FormCreate).
    explicit TMainForm(const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Empty when the creation steps succeeded; else "Cannot create " + folder, and the window
    // must not be shown.
    QString CreateError() const { return createError_; }
    // Posted once the window is on screen: the start-up connection question.
    void StartupQuestion();

    // Registers what the lower layers ask of the window (ShellWindow, SequenceWizards, the
    // state's DataFolders and CurrentFiles, RecorderSettingsFiles) and the program's answers
    // that need no window (MidDecoder, ProgramTitle). The destructor takes them back.
    void InstallShellSeams();

    // --- IShellWindow; callable from any thread ----------------------------------------------
    void SetOffline() override;
    void SetStatusText(int Panel, const QString& Text) override;
    void ShowBatteryRemaining() override;
    void ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) override;
    void ViewTextFile(const QString& FileName, bool Skip) override;
    // An online frame holds the "&Recorder" menu disabled while it runs.
    void EnableRecorderMenu(bool Enabled) override;

    // --- ISequenceWizards; callable from any thread -----------------------------------------
    // The sequence definition step over the sequence dialogs (Param -1: the wizards' interval
    // question first); a worker waits for the answer.
    bool DefineMeasurementSequence(int& Mode, int Param) override;
    // Triggers the action named WizardName once the running wizard (and whatever called this)
    // has returned to the event loop; an unknown name does nothing.
    void RepeatWizard(const QString& WizardName) override;

    // --- The settings files (RecorderSettingsFiles() for the workers) -----------------------
    // Reads the recorder's settings file into RecorderIniSaved and the recent measurements.
    void ReadRecorderIni();
    // The error text (file and reason), empty when saved; shows nothing.
    QString WriteRecorderIni();
    void ReadSeqReconNr();
    void WriteConversionStatistics();
    void WriteAppSettings();

    // --- Commands --------------------------------------------------------------------------
    bool SelectRecorderType(int Mode);
    void ShowPortStatus();
    bool EnsureDirectory(const QString& Folder);
    void CloseAll1Click();
    // The data path's recorder name, caption etc.
    void UpdateCaption();
    void UpdateRecentMenu(const QString& Prefix, const QString& FileName);

    // --- Fields ----------------------------------------------------------------------------
    TMainWindowState State;
    TRecentList RecentRecorders;
    TRecentList ImportHistory;
    TRecentList RecentSoundFiles;
    QString LastImportFolder; // where the import dialog starts; the data path at first
    // What the current recorder's settings file named at its last reading (the recorder-file
    // openers apply it).
    TRecorderIniSaved RecorderIniSaved;
    QString ComBoxWizardTitle;
    // Folder of the sound-data files, rebuilt by each sound command.
    QString SoundDataDir;
    // Panels 3 and 4 every second (MainViews.cpp).
    QTimer* BatteryRemainingTimer = nullptr;
    void BatteryRemainingTimerTimer();

    QString ApplicationDir; // mirror of State.ApplicationDir, for the callers that still read it here
    QMdiArea* Workspace = nullptr;
    QMenu* LogFiles1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Connect1 = nullptr;
    QAction* NewType1 = nullptr;
    QAction* RID1 = nullptr;

    // The action or submenu entry with this object name (tests, menu wiring).
    QAction* Action(const QString& ObjectName) const;
    QMenu* Menu(const QString& ObjectName) const;
    QString StatusText(int Panel) const;
    // The child window showing FileName, if one is open.
    QMdiSubWindow* FindTextChild(const QString& FileName) const;
    Registry& Reg() { return *registry_; }
    // The window as the recorder commands and the wizards' steps see it.
    IRecorderShellView& CommandView();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TMainFormCommandView;

    bool FormCreate(QString* ErrorText);

    // The window's fields the application settings file keeps, and back.
    TAppWindowSettings appWindowSettings() const;
    void takeAppWindowSettings(const TAppWindowSettings& Window);
    QString archiveConvertedFiles();

    // --- The hooks of the wizards ------------------------------------------------------------
    void runConnectionWizard();
    // The Recorder page's "Restart recorder with the same sampling interval".
    void restartWithSameInterval();

    // --- Building ---------------------------------------------------------------------------
    QAction* addItem(QMenu* Menu, const QString& Name, const QString& Caption, bool Implemented = false);
    QMenu* addSubMenu(QMenu* Parent, const QString& Name, const QString& Caption);
    void buildMenus();
    void buildFileMenu();
    void buildEditMenu();
    void buildRecorderMenu();
    void buildSettingsMenu();
    void buildViewMenu();
    void buildOtherMenus();
    void buildStatusBar();
    void applyModelMenus(TLoggerType Model, bool FromChange);
    void refreshRecentMenu(const QString& Prefix);
    TRecentList* recentList(const QString& Prefix);
    bool loadTypeSettings(QString* ErrorText);
    void showTextChild(const QString& FileName);
    void viewApplicationLog();
    void enableOfflineItems();
    int childCount() const;

    // Menu-opening handlers.
    void File1Click();
    void Settings1Click();
    void Preferences1Click();
    // Settings and Edit dialog items (MainSettings.cpp).
    void wireSettingsCommands();
    // The View menu's file views, help files and the battery timer (MainViews.cpp).
    void wireViewCommands();
    void buildMeasurementDataMenu(QMenu* Meas);
    // A numbered copy chosen from the measurement's folder: Measurement Data (text) or Data Trend.
    void showPreviousCopy(int Tag, bool DataTrend);
    void SettingsDirectories1Execute();
    void Edit1Click();
    void ReconvertData1Click();
    void Recorder1Click();
    void DataTrend1Click();
    // Opening "&Window": its items enabled, and the open windows listed after them.
    void mmWinClick();

    // Command handlers.
    void FileNewRecorderTypeExecute();
    void RecorderConnectAndGetIDExecute();
    void RecorderRetrieveAndConvertDataExecute();
    void RecorderStartNewMeasSeqExecute();
    void RecorderDisconnect1Execute();
    // The production line test; F9 resets the sequence number, F8 keeps it.
    void RecorderF12TestExecute(bool ResetSeqNr);
    // "Recorder Backup": choose a backup file and write it back into the recorder.
    void BrowseRBDExecute();
    void DisconnectRecorder1Click();
    void SettingsCommPortDefinitionExecute();
    void SettingsUploadDefinitionExecute();
    void SettingsConnectDefinitionExecute();
    void SettingsComParametersExecute();
    void SettingsBattcalcExecute();
    void SetStartTime1Click();
    void SettingsMeasIntervalExecute();
    void ViewDataTrendAndTableExecute(int Kind);
    void View1Click();
    void Screenshots1Click();
    void ViewRecorderDownloadSNMSExecute();
    void ViewDownloadDefinitionExecute();
    void FilePrint1Execute();
    void FilePrintPreview1Execute();
    // The active child window (the last one when none is active) and its kind.
    QMdiSubWindow* activeChild() const;
    TActiveChild activeChildKind() const;
    // File > Reconvert Data > "Previous": choose an older raw file and reconvert it.
    void Previous16Click();
    // File > Import Data File: the browse item and the recent imports (item N of "LI").
    void ImportDATFileExecute();
    void LI1Click(int N);

    std::unique_ptr<Registry> registry_;
    std::unique_ptr<TMainFormCommandView> commandView_;
    // The seams over the state, registered by InstallShellSeams.
    std::unique_ptr<IDataFolders> dataFolders_;
    std::unique_ptr<ICurrentFiles> currentFiles_;
    std::unique_ptr<IRecorderSettingsFiles> settingsFiles_;
    bool seamsInstalled_ = false;
    QStringList arguments_;
    QLabel* panels_[5] = {};
    std::map<QString, QMenu*> recentMenus_;
    std::map<int, QMenu*> dataTrendMenus_;
    // The Window menu's list of the open child windows, rebuilt each time the menu opens.
    std::vector<QAction*> windowList_;
    QString createError_;
};
