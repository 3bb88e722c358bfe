/*
 * Builds the main window (menu bar, five status panels, MDI area) and passes its commands to the
 * modules that carry them out. The constructor builds menus and panels first and then runs
 * FormCreate, which loads the start state and fits the menus to the model. Command modules reach
 * back through TMainFormCommandView, while other code finds the window through the services
 * InstallShellSeams registers and the destructor takes back. Menu items are found by object name,
 * and handlers recompute their states when a menu opens. State, the recent lists and panels_ are
 * shared by these routines; the status, text-view and model-change calls accept workers and move
 * widget work to the GUI thread, some without waiting, some blocking.
 */
#include "app/ui/OnlineCommands.h"
#include "app/ui/Main.h"
#include "app/WizardHandler.h"
#include "core/ConnectionOptions.h"
#include "core/EstimateRecords.h"
#include "core/ViewAfterConversion.h"
#include "core/RecorderBase.h"

#include "app/DataFileReader.h"
#include "app/DataViewOpener.h"
#include "app/MidDecoding.h"
#include "app/MenuRules.h"
#include "app/MenuInputs.h"
#include "app/PortCommands.h"
#include "app/BackupRestore.h"
#include "app/ProductionTest.h"
#include "app/RecorderCommands.h"
#include "app/ProductionCommands.h"
#include "app/RecorderFiles.h"
#include "app/RecorderType.h"
#include "app/RecorderPageInfo.h"
#include "app/ViewCommands.h"
#include "app/SettingsCommands.h"
#include "services/ui/ScreenCapture.h"
#include "core/ui/ChildWindows.h"
#include "core/ui/ShellOpenFile.h"
#include "recorder/RegisterDumps.h"
#include "views/ui/DataChart.h"
#include "live/ui/OnlVrisk2Frame.h"
#include "views/ui/ReportProject.h"
#include "core/EditionNames.h"
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>
#include "app/StartUp.h"
#include "app/StartState.h"
#include "app/ui/AskUserRemember.h"
#include "app/ui/TableChild1.h"
#include "app/ui/WizardSimple.h"
#include "app/ui/NmsDateTime.h"
#include "link/LibusbxPro.h"
#include "sequence/ui/SequenceDialogs.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "link/ComSettings.h"
#include "recorder/ImageLoad.h"
#include <QSerialPortInfo>
#include <algorithm>
#include "conversion/ConversionSettings.h"
#include "conversion/MidDecoder.h"
#include "conversion/ui/CalcForm.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "recorder/IdDecoding.h"
#include "core/ProgramTitle.h"
#include "core/VornMessage.h"
#include "core/ui/TF9.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "link/ui/ComDef.h"
#include "link/ui/ComPar.h"
#include "link/ui/ConDef.h"
#include "link/ui/MrlComPar.h"
#include "link/ui/NewRec.h"
#include "operations/Connect.h"
#include "operations/UplDef.h"
#include "operations/RecorderSettingsFiles.h"
#include "sequence/DefCalc.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/DefCalc.h"
#include "app/SequenceCommands.h"
#include "app/Reconversion.h"
#include "app/Import.h"
#include "app/ui/SelectPreviousDat.h"
#include "app/ui/TestControllerCommands.h"
#include "core/SequenceServices.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "recorder/Recorder.h"
#include "platform/FileAccess.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace {

// Runs f on the GUI thread: directly there, queued from a worker (the caller does not wait).
template <typename F> void onGuiThread(QObject* target, F f) {
    // A queued f runs after the caller has gone on, so it must hold what it needs by value. The
    // target is also the context of the queued call: if it is destroyed first, Qt drops the call.
    if (QThread::currentThread() == target->thread())
        f();
    else
        QMetaObject::invokeMethod(target, std::move(f), Qt::QueuedConnection);
}


// One submenu of Data Trend and Table. buildViewMenu turns each row into a submenu with a Current
// and a Previous item, and DataTrend1Click later shows or hides that submenu by its kind.
struct TKindItem {
    // Handed to ViewDataFile and used to look up the menu rule's Visible entry, so a new row needs
    // a kind that the rule covers. The numbers have a gap: 17 is followed by 52.
    int kind;
    // Completes the object names and must therefore be unique: "TSD" gives DataTrendTSD,
    // ViewCurrentTSD and ViewPreviousTSD.
    const char* ext;
    // Decoded with fromUtf8, unlike ext, because the A90 caption contains a degree sign.
    const char* caption;
};

// The Data Trend and Table submenus, in menu order.
const TKindItem DataTrendItems[] = {
    {1, "DAT", "Data file (DAT)"},
    {2, "TSD", "Time Synchronous Data (TSD)"},
    {3, "ROC", "Rate Of Change (ROC)"},
    {4, "DAB", "Decimal (Binary) data (DAB)"},
    {5, "TNR", "Tilt Normalized-Real (TNR)"},
    {6, "MNR", "Magnetic Normalized-Real (MNR)"},
    {7, "MHN", "Magnetic Horizontal Normalized  (MHN)"},
    {8, "ACC", "Acceleration (ACC)"},
    {9, "MAG", "Magnetic (MAG)"},
    {10, "BPD", "Pressure bin Temp. Corr. (BPD)"},
    {11, "BCD", "Conductivity bin Temp. Corr. (BCD)"},
    {12, "A90", "Tilt 90\u00b0 (A90)"},
    {13, "BMD", "Magnetic bin Temp.  Corr.  (BMD)"},
    {14, "BAD", "Acceleration/Tilt bin Temp. Corr. (BAD)  "},
    {15, "HAT", "HRT Meas.Buffer (HAT)"},
    {16, "HAS", "HRT Meas.Buffer in sec (HAS)"},
    {17, "BTD", "Temp. bin Ti Corr. (BTD) "},
    {52, "VOH", "Volt ohm (VOH)"},
    {53, "BPI", "Pressure bin Temp. Ti Corr. (BPI)"},
};

// An item whose command another module registers as a hook: it has its command, and the menu's
// rule offers it only while the hook is there.
QAction* runsHook(QAction* Item, TViewHook Hook) {
    // Only the property changes here, the item's enabled state does not. Recorder1Click,
    // Settings1Click and the Help menu's handler ask HasViewHook when their menu opens and enable
    // the item then.
    Item->setProperty("implemented", true);
    // The hook is looked up by its id at the click, so a module may register it long after the
    // menus were built. The action is its own context object, which ends the connection when the
    // action goes.
    QObject::connect(Item, &QAction::triggered, Item, [Hook] { RunViewHook(Hook); });
    return Item;
}

} // namespace

// The window as the command modules see it.
class TMainFormCommandView final : public IRecorderShellView,
                                   public IPortCommandView,
                                   public IStartupQuestionView,
                                   public IRecorderFilesView {
public:
    // Runs in the window's initializer list, before menus and panels exist, so it may do no more
    // than keep the reference. The window owns this object through commandView_.
    explicit TMainFormCommandView(TMainForm& Form) : f(Form) {}

    // Shared by both views.
    void SetStatusText(int Panel, const QString& Text) override { f.SetStatusText(Panel, Text); }

    // IRecorderShellView
    void SetCaption(const QString& Caption) override { f.setWindowTitle(Caption); }
    // Sets the two actions directly, without onGuiThread, so it has to be called on the GUI
    // thread. Connect1 is not touched here, while enableOfflineItems switches on all three.
    void SetRecorderFileItemsEnabled(bool Enabled) override {
        f.NewType1->setEnabled(Enabled);
        f.RID1->setEnabled(Enabled);
    }
    void ViewTextFile(const QString& FileName) override { f.ViewTextFile(FileName, false); }
    void ViewDataFile(const QString& FileName, int Kind) override { ::ViewDataFile(FileName, Kind); }
    void UpdateRecentMenu(const QString& Prefix, const QString& FileName) override { f.UpdateRecentMenu(Prefix, FileName); }
    // List and menu are separate: each LM item carries its file name in its own data, so clearing
    // the list alone would leave the old measurements on the menu.
    void ClearRecentMeasurements() override {
        f.State.RecentMeasurements.Clear();
        f.refreshRecentMenu(QStringLiteral("LM"));
    }
    void RefreshRecentMeasurementsMenu() override { f.refreshRecentMenu(QStringLiteral("LM")); }
    bool EnsureDirectory(const QString& Folder) override { return f.EnsureDirectory(Folder); }
    bool CheckComConnection() override { return ::CheckComConnection(*this); }
    bool AskRemember(const QString& Text, bool& Remember) override {
        return AskUserRememberSetting().Execute(Text, Remember);
    }
    void ReadRecorderIni() override { f.ReadRecorderIni(); }
    QString WriteRecorderIni() override { return f.WriteRecorderIni(); }
    void WriteAppSettings() override { f.WriteAppSettings(); }
    QString ArchiveConvertedFiles() override { return f.archiveConvertedFiles(); }
    bool ViewAfterRetrieval() override { return ViewAfterConversion.AfterRetrieval; }
    bool MultiStartMode() override { return NmsDefinition().MultiStartMode; }
    void SetMultiStartMode(bool On) override { NmsDefinition().MultiStartMode = On; }
    QString MultiStartConfirmText() override { return StartSequenceConfirmText(true); }
    QString StartConfirmText() override { return StartSequenceConfirmText(false); }
    bool StartRecorderNms() override { return RunStartRecorderNms(*this); }

    // IRecorderFilesView
    TMainWindowState& WindowState() override { return f.State; }
    // Reads the file again first, so the result is current. With no recorder file the window's
    // ReadRecorderIni returns early, and the values of the last read come back.
    TRecorderIniSaved ReadRecorderIniSaved() override {
        f.ReadRecorderIni();
        return f.RecorderIniSaved;
    }
    void RefreshRecentMenu(const QString& Prefix) override { f.refreshRecentMenu(Prefix); }
    // The flag differs from the window's: Quiet drops the call only when nothing exists under that
    // name, which avoids the "does not exist" box, while the window's Skip drops the call whatever
    // the file. A folder passes this test and is turned down later by showTextChild.
    void ViewTextFile(const QString& FileName, bool Quiet) override {
        if (Quiet && !QFileInfo::exists(FileName))
            return;
        f.ViewTextFile(FileName, false);
    }
    // ReconvertData1 is a submenu, so Action returns the entry that opens it; the items inside
    // keep their own enabled state.
    void EnableReconvertDefinitions() override {
        if (QAction* a = f.Action(QStringLiteral("ReconvertData1")))
            a->setEnabled(true);
    }

    // IPortCommandView
    void ShowPortStatus() override { f.ShowPortStatus(); }
    // Waits without freezing the window: a nested event loop runs until the timer quits it.
    // Clicks, timers and queued calls are handled meanwhile, so the caller must expect changed
    // state when this returns.
    void Pause(int Ms) override {
        QEventLoop loop;
        QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // IStartupQuestionView
    bool HasConnectionWizard() override { return true; }
    // Section and name must match those StartupQuestion reads, otherwise the stored answer has no
    // effect there.
    void WriteStartupValue(int Value) override {
        f.Reg().WriteInteger(QStringLiteral("Connection Wizard"), QStringLiteral("Startup"), Value);
    }
    void RunConnectionWizard() override { f.runConnectionWizard(); }
    // A first start has no port yet: nothing to open, nothing to report.
    void OpenRecorderPort() override { ::OpenChosenRecorderPort(*this); }

private:
    TMainForm& f;
};

// ============================================================================================

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), commandView_(std::make_unique<TMainFormCommandView>(*this)), arguments_(arguments) {
    setObjectName(QStringLiteral("MainForm"));
    Workspace = new QMdiArea(this);
    Workspace->setObjectName(QStringLiteral("Workspace"));
    setCentralWidget(Workspace);
    resize(954, 611);
    // Needs Workspace, because items of the Window menu connect straight to its slots. Menus and
    // panels must in turn exist before FormCreate, which looks items up by name and writes to
    // panels_.
    buildMenus();
    buildStatusBar();

    State.ApplicationDir = ApplicationDir = AppPaths::root();
    // Must precede FormCreate, which dereferences registry_ to take the start model.
    registry_ = std::make_unique<Registry>(EditionName(EditionIndex));
    // A constructor cannot return FormCreate's false, so the reason for a failed start is kept in
    // createError_. The window object exists either way.
    FormCreate(&createError_);
}

// The settings files as the connect and retrieval workers reach them: the window's routines,
// which touch values, never a widget.
class TMainFormSettingsFiles final : public IRecorderSettingsFiles {
public:
    explicit TMainFormSettingsFiles(TMainForm& Form) : f(Form) {}
    void ReadRecorderIni() override { f.ReadRecorderIni(); }
    void ReadSeqReconNr() override { f.ReadSeqReconNr(); }
    QString WriteRecorderIni() override { return f.WriteRecorderIni(); }
    void WriteConversionStatistics() override { f.WriteConversionStatistics(); }
    void WriteAppSettings() override { f.WriteAppSettings(); }

private:
    TMainForm& f;
};

// Registers the window and its three adapters as the program-wide services other modules ask for.
// The adapters stay owned by the window, and a second call registers the same objects again.
void TMainForm::InstallShellSeams() {
    // The three adapters are made together, so testing one of them is enough.
    if (!dataFolders_) {
        dataFolders_ = std::make_unique<TStateDataFolders>(State);
        currentFiles_ = std::make_unique<TStateCurrentFiles>(State);
        settingsFiles_ = std::make_unique<TMainFormSettingsFiles>(*this);
    }
    SetShellWindow(this);
    SetSequenceWizards(this);
    SetDataFolders(dataFolders_.get());
    SetCurrentFiles(currentFiles_.get());
    SetRecorderSettingsFiles(settingsFiles_.get());
    SetMidDecoder(&ProgramMidDecoder());
    SetProgramTitle(::ApplicationTitle);
    // Tells the destructor that there is something to take back. A window that never got here
    // leaves the registrations of others alone.
    seamsInstalled_ = true;
}

// The window, wizard, folder, file and settings services are reset only while they still point at
// this window's own objects, so one registered later stays in force. The adapters are members that
// die right after this body, so the global pointers to them must be gone by its end.
TMainForm::~TMainForm() {
    // A worker that outlives the window must not reach it.
    if (!seamsInstalled_)
        return;
    if (&ShellWindow() == this)
        ResetShellWindow();
    if (&SequenceWizards() == this)
        ResetSequenceWizards();
    if (&DataFolders() == dataFolders_.get())
        ResetDataFolders();
    if (&CurrentFiles() == currentFiles_.get())
        ResetCurrentFiles();
    if (&RecorderSettingsFiles() == settingsFiles_.get())
        ResetRecorderSettingsFiles();
    // The decoder belongs to the program, not to this window. The comparison only tells whether a
    // different one has been set since.
    if (&MidDecoder() == &ProgramMidDecoder())
        ResetMidDecoder();
    ResetProgramTitle();
}

// Brings the built window to its start state in a fixed order: edition look, start state, model,
// the model's settings, then menus and caption. An early return leaves the later steps undone and
// puts the reason in ErrorText when the caller passed one.
bool TMainForm::FormCreate(QString* ErrorText) {
    const auto fail = [ErrorText](const QString& text) {
        if (ErrorText)
            *ErrorText = text;
        return false;
    };
    if (EditionIndex == 3)
        Workspace->setBackground(QBrush(QColor(0xC0, 0xDC, 0xC0))); // 12639424, a light green
    // buildFileMenu gave this item the caption for edition 2; here it gets the one of the running
    // edition.
    if (QAction* import = Action(QStringLiteral("BrowseforImport")))
        import->setText(ImportBrowseCaption(EditionIndex));

    // Emptied before loadTypeSettings, which starts from a copy of these three lists.
    RecentRecorders.Clear();
    ImportHistory.Clear();
    RecentSoundFiles.Clear();
    // A value here is the failure text; no value means the state is ready.
    if (auto error = PrepareStartState(State))
        return fail(*error);
    // The start model is taken from registry and arguments here, so CurrentModel() is read only
    // afterwards. The return value is the production mode flag that governs the menu and the keys
    // below.
    const bool productionMode = TakeStartModel(*registry_, arguments_);
    const TLoggerType model = CurrentModel();
    QString error;
    // A failure ends the start. ChangeRecorderType treats the same failure differently: it shows a
    // box and goes on.
    if (!loadTypeSettings(&error))
        return fail(error);

    // buildOtherMenus left this menu hidden, so only production mode brings it up.
    if (QMenu* production = Menu(QStringLiteral("ProductionMenu")))
        production->menuAction()->setVisible(productionMode);
    if (productionMode)
        TF9::AddMenuItem(LogFiles1);
    // The production line test's keys work in production mode only.
    for (const char* name : {"RecorderF12Test", "RecorderF8"})
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setEnabled(productionMode);

    // Panel 3 is left out because it shows the port state, which ShowPortStatus writes next.
    for (int panel : {0, 1, 2, 4})
        panels_[panel]->clear();
    ShowPortStatus();
    SizeImagesForModel(model);
    // false marks the start, as opposed to a later model change; the rule takes both cases into
    // account.
    applyModelMenus(model, false);
    UpdateCaption();
    FinishStartState(model);
    return true;
}

// --- The hooks of the wizards ----------------------------------------------------------------

IRecorderShellView& TMainForm::CommandView() { return *commandView_; }

// Runs the dialog on the GUI thread for callers on either side. Unlike onGuiThread it makes a
// worker wait, because the caller needs the result and the new Mode. The lambda may hold Mode and
// result by reference only because the blocked caller's stack stays alive until it has finished.
bool TMainForm::DefineMeasurementSequence(int& Mode, int Param) {
    // The direct call is required here: a blocking queued call to one's own thread would deadlock.
    if (QThread::currentThread() == thread())
        return ::DefineMeasurementSequence(*commandView_, Mode, Param);
    bool result = false;
    QMetaObject::invokeMethod(
        this, [this, &Mode, Param, &result] { result = ::DefineMeasurementSequence(*commandView_, Mode, Param); },
        Qt::BlockingQueuedConnection);
    return result;
}

void TMainForm::RepeatWizard(const QString& WizardName) {
    // Queued even on the GUI thread: the wizard that asks must end before it starts again.
    QMetaObject::invokeMethod(
        this,
        [this, WizardName] {
            // WizardName is an object name such as SimpleWizard1. It is looked up when the queued
            // call runs, and an unknown name does nothing.
            if (QAction* a = Action(WizardName))
                a->trigger();
        },
        Qt::QueuedConnection);
}
// Runs the connection wizard as a modal dialog. The wizard gets a set of callbacks that lead to
// the same command modules the menus use, so it needs no knowledge of this window. Off-line, port
// and USB device are released first; on-line they stay with the running session.
void TMainForm::runConnectionWizard() {
    // Saved here and put back once the wizard has closed, so a change made while it runs does not
    // outlast it.
    const bool cable = VornComCable;
    if (!CurrentRecorder().RecorderOnline) {
        CloseComPort();
        Form2.ReleaseUsbDevice();
    }
    TWizardSimpleServices s;
    s.ListPorts = [] {
        // USB adapters are the ports with a USB vendor id.
        std::vector<std::pair<QString, bool>> ports;
        for (const TSerialPortName& p : ListSerialPorts())
            ports.emplace_back(p.PortName, QSerialPortInfo(p.PortName).hasVendorIdentifier());
        return ports;
    };
    // The program's own port, which may be a typed path the system never lists; "0" is none.
    s.CurrentPort = [] { return ComPortDeviceName().isEmpty() ? QString() : Form2.ComPortNumber.trimmed(); };
    s.RecorderOnline = [] { return CurrentRecorder().RecorderOnline; };
    s.ClosePort = [] { CloseComPort(); };
    // Success is read from the recorder's on-line flag after the attempt.
    s.Connect = [this] {
        uint8_t option = 1;
        ConnectRecorderSession(CommandView(), option, 0);
        return CurrentRecorder().RecorderOnline;
    };
    s.PageInput = [] { return RecorderPageInputNow(); };
    s.Disconnect = [this] {
        uint8_t option = 0;
        PutRecorderInSleepMode(CommandView(), option, 0);
    };
    s.Retrieve = [this] {
        uint8_t showReports = 1;
        RetrieveAndConvertData(CommandView(), showReports, 0);
    };
    // The interval question is asked while the argument is worked out, so the user answers it
    // before programming starts.
    s.ProgramAndStart = [this] {
        ProgramAndStartRecorder(CommandView(), TSingleOrMultipleInterval::Execute(CurrentModel(), this));
    };
    s.Restart = [this] { restartWithSameInterval(); };
    s.FindUsbDevices = [] { return LibusbxPro()->FindDevices(RecorderUsbVendorId, RecorderUsbProductId); };
    // As the message 0x402 does: a model the edition lacks leaves the current one.
    s.ChangeModel = [this](TLoggerType Model) { ChangeRecorderType(Model, true); };
    {
        // The services are moved into the wizard, so s must not be used after this line. The inner
        // block destroys wizard and callbacks before the cable flag is restored and the port is
        // opened again.
        TForm1 wizard(std::move(s), this);
        wizard.exec();
    }
    VornComCable = cable;
    // Closing the wizard at once on a first start chose nothing that could fail to open.
    if (Form2.ComPort() == nullptr)
        ::OpenChosenRecorderPort(*commandView_);
}

// Lends the restart routine two callbacks: one lets the user adjust the start time, the other
// fills in the sequence form unattended.
void TMainForm::restartWithSameInterval() {
    RestartWithSameInterval(
        CommandView(),
        [this](TDateTime& Start) {
            // The dialog works on a QDateTime copy. Cancelling returns false and leaves Start as
            // it was; only an accepted time is converted back.
            QDateTime start = ToQDateTime(Start);
            if (!TNMSDateTime::Execute(start, this))
                return false;
            Start = FromQDateTime(start);
            return true;
        },
        [](int Kind, bool Multi, TDateTime Start) { return ExecuteNmsFormUnattended(Kind, Multi, Start); });
}

// --- Menus ----------------------------------------------------------------------------------

QAction* TMainForm::addItem(QMenu* Menu, const QString& Name, const QString& Caption, bool Implemented) {
    // Name becomes the object name, the key by which Action and the menu handlers find the item.
    // It must be unique, since a lookup returns the first match.
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(Name);
    // Commands of later work are shown, not yet offered.
    a->setEnabled(Implemented);
    // Kept apart from the enabled state, which handlers rewrite whenever a menu opens. File1Click
    // and View1Click read this property so that a rule cannot enable an item that has no command.
    a->setProperty("implemented", Implemented);
    return a;
}

// A null Parent puts the menu on the menu bar itself.
QMenu* TMainForm::addSubMenu(QMenu* Parent, const QString& Name, const QString& Caption) {
    QMenu* m = Parent ? Parent->addMenu(Caption) : menuBar()->addMenu(Caption);
    m->setObjectName(Name);
    // The opening entry gets a name of its own, "File1Item" for the menu "File1", so that
    // Action("File1") comes to the menu in its second pass.
    m->menuAction()->setObjectName(Name + QStringLiteral("Item"));
    return m;
}

// Looks through the actions first and then the menus, for which it returns the entry that opens
// them; an unknown name gives null. Both passes walk the window's object tree. Callers that use
// the result untested rely on the name having been created in buildMenus.
QAction* TMainForm::Action(const QString& ObjectName) const {
    for (QAction* a : findChildren<QAction*>())
        if (a->objectName() == ObjectName)
            return a;
    for (QMenu* m : findChildren<QMenu*>())
        if (m->objectName() == ObjectName)
            return m->menuAction();
    return nullptr;
}

QMenu* TMainForm::Menu(const QString& ObjectName) const { return findChild<QMenu*>(ObjectName); }

// The order of the builders is the order on the menu bar: File, Edit, Recorder, Settings, View,
// then Wizards, Window, Help and Production. The two wiring calls run once these items exist.
void TMainForm::buildMenus() {
    buildFileMenu();
    buildEditMenu();
    buildRecorderMenu();
    buildSettingsMenu();
    buildViewMenu();
    buildOtherMenus();
    wireSettingsCommands();
    wireViewCommands();
}

// Builds the File menu and enters three of its submenus in recentMenus_ under LF, LM and LI. The
// loops at the end give each of them hidden slots, which refreshRecentMenu fills and shows later.
void TMainForm::buildFileMenu() {
    QMenu* file = addSubMenu(nullptr, QStringLiteral("File1"), QStringLiteral("&File"));
    connect(file, &QMenu::aboutToShow, this, &TMainForm::File1Click);

    // Kept as a member because enableOfflineItems and the command view switch it directly, without
    // a lookup by name.
    NewType1 = addItem(file, QStringLiteral("NewType1"), QStringLiteral("&New Recorder Type"), true);
    connect(NewType1, &QAction::triggered, this, &TMainForm::FileNewRecorderTypeExecute);

    QMenu* rid = addSubMenu(file, QStringLiteral("RID1"), QStringLiteral("&Select Recorder"));
    // This is the entry that opens the submenu, so disabling RID1 shuts off browsing and the
    // recent recorders together.
    RID1 = rid->menuAction();
    QAction* browseRid =
        addItem(rid, QStringLiteral("BrowseRID1"), QStringLiteral("Browse for Recorder Information Files (*.INI & *.RID )"), true);
    browseRid->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(browseRid, &QAction::triggered, this, [this] { BrowseForRecorderFile(*commandView_); });
    recentMenus_[QStringLiteral("LF")] = rid;

    QMenu* mid = addSubMenu(file, QStringLiteral("MID1"), QStringLiteral("Select &Measurement"));
    connect(addItem(mid, QStringLiteral("BrowseMID1"), QStringLiteral("&Browse for measurement information file (*.MID)"), true),
            &QAction::triggered, this, [this] { SelectMeasurement(*commandView_, false); });
    recentMenus_[QStringLiteral("LM")] = mid;

    QMenu* reconvert = addSubMenu(file, QStringLiteral("ReconvertData2"), QStringLiteral("&Reconvert Data"));
    connect(addItem(reconvert, QStringLiteral("ReconvertCurrent"), QStringLiteral("Current"), true),
            &QAction::triggered, this, [] { FileReconvertDataExecute(QString(), false); });
    connect(addItem(reconvert, QStringLiteral("Previous16"), QStringLiteral("Previous"), true), &QAction::triggered,
            this, &TMainForm::Previous16Click);

    QMenu* import = addSubMenu(file, QStringLiteral("ImportDatfile1"), QStringLiteral("&Import Data File"));
    connect(addItem(import, QStringLiteral("BrowseforImport"), ImportBrowseCaption(2), true), &QAction::triggered,
            this, &TMainForm::ImportDATFileExecute);
    recentMenus_[QStringLiteral("LI")] = import;

    file->addSeparator();
    connect(addItem(file, QStringLiteral("FilePrintPreview"), QStringLiteral("Print Pre&view"), true), &QAction::triggered, this,
            &TMainForm::FilePrintPreview1Execute);
    connect(addItem(file, QStringLiteral("Print1"), QStringLiteral("&Print"), true), &QAction::triggered, this,
            &TMainForm::FilePrint1Execute);
    QAction* backup = addItem(file, QStringLiteral("RecorderBackup1"), QStringLiteral("Recorder Backup"), true);
    connect(backup, &QAction::triggered, this, &TMainForm::BrowseRBDExecute);
    file->addSeparator();
    QAction* exit = addItem(file, QStringLiteral("FileExit1"), QStringLiteral("E&xit"), true);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    // Recent items: hidden beyond each list's count.
    for (const auto& [prefix, menu] : recentMenus_) {
        menu->addSeparator();
        // Slot names count from 1 (LF1, LF2 and so on) while the lists count from 0;
        // refreshRecentMenu puts Item(n - 1) into slot n.
        for (int n = 1; n <= RecentListMax; ++n) {
            // Each item opens the entry kept with it, not a name parsed back from its caption.
            const bool opens = prefix == QLatin1String("LF") || prefix == QLatin1String("LM");
            // For LI the flag is false and no command is connected here; the loop below does both
            // for the recent imports.
            QAction* a = addItem(menu, prefix + QString::number(n), QString(), opens);
            a->setVisible(false);
            // The file name is read from the action at the click, so a refresh only has to set new
            // data and the connection can stay.
            if (prefix == QLatin1String("LF"))
                connect(a, &QAction::triggered, this, [this, a] { OpenRecentRecorder(*commandView_, a->data().toString()); });
            else if (prefix == QLatin1String("LM"))
                connect(a, &QAction::triggered, this, [this, a] { OpenRecentMeasurement(*commandView_, a->data().toString()); });
        }
    }
    // Recent imports open the entry kept with them, whatever their caption shows.
    for (int n = 1; n <= RecentListMax; ++n) {
        QAction* a = Action(QStringLiteral("LI") + QString::number(n));
        a->setProperty("implemented", true);
        a->setEnabled(true);
        // Passes the position, not a name: LI1Click looks the entry up in ImportHistory at the
        // click and checks the range.
        connect(a, &QAction::triggered, this, [this, n] { LI1Click(n); });
    }
}

void TMainForm::buildEditMenu() {
    QMenu* edit = addSubMenu(nullptr, QStringLiteral("Edit1"), QStringLiteral("&Edit"));
    QAction* define = addItem(edit, QStringLiteral("NewMeasSeqDef1"), QStringLiteral("&New Measurement Seq. Def."), true);
    connect(define, &QAction::triggered, this, &TMainForm::SetStartTime1Click);
    // The single/multiple interval question has no menu item of its own.
    auto* interval = new QAction(this);
    // The window is the action's parent, so Action finds it by this name just like a menu item and
    // code can trigger it.
    interval->setObjectName(QStringLiteral("SettingsMeasInterval"));
    addAction(interval);
    connect(interval, &QAction::triggered, this, &TMainForm::SettingsMeasIntervalExecute);
    // applyModelMenus later shows or hides the light, conductivity, heart, 3D, 2D, GPS and
    // position items by model, and sets new captions for 3D and 2D. The captions given here hold
    // until then.
    QMenu* recon = addSubMenu(edit, QStringLiteral("ReconvertData1"), QStringLiteral("&Reconvert Definitions"));
    addItem(recon, QStringLiteral("EditReconvertDataDefinition"), QStringLiteral("Data Definition"));
    addItem(recon, QStringLiteral("EditReconTemp"), QStringLiteral("Temperature Definition"));
    addItem(recon, QStringLiteral("InnerTemperatureDefinition1"), QStringLiteral("Inner Temperature Definition"));
    addItem(recon, QStringLiteral("ReconPressuredef"), QStringLiteral("Pressure Definition"));
    addItem(recon, QStringLiteral("ReconLightDef"), QStringLiteral("Light Definition"));
    addItem(recon, QStringLiteral("ReconSaltDef"), QStringLiteral("Conductivity/Salinity Def."));
    addItem(recon, QStringLiteral("ReconHeartDef"), QStringLiteral("HR Definition"));
    addItem(recon, QStringLiteral("EditRecon3D"), QStringLiteral("3D"));
    addItem(recon, QStringLiteral("EditRecon2D"), QStringLiteral("2D"));
    addItem(recon, QStringLiteral("EditReconGPS"), QStringLiteral("GPS Definition"));
    addItem(recon, QStringLiteral("Position"), QStringLiteral("Magnetic filed Definition"));
}

// The states set here last until the menu is first opened, when Recorder1Click applies the rule.
// Connect1 and DisconnectRecorder1 are not among the items it touches, so they keep the state
// other code gave them.
void TMainForm::buildRecorderMenu() {
    QMenu* rec = addSubMenu(nullptr, QStringLiteral("Recorder1"), QStringLiteral("&Recorder"));
    connect(rec, &QMenu::aboutToShow, this, &TMainForm::Recorder1Click);

    Connect1 = addItem(rec, QStringLiteral("Connect1"), QStringLiteral("&Connect"), true);
    Connect1->setShortcut(QKeySequence(Qt::Key_F10));
    Connect1->setToolTip(QStringLiteral("&Connect and get Recorder ID"));
    connect(Connect1, &QAction::triggered, this, &TMainForm::RecorderConnectAndGetIDExecute);

    QAction* retrieve = addItem(rec, QStringLiteral("RetrieveData1"), QStringLiteral("&Retrieve Data"), true);
    retrieve->setToolTip(QStringLiteral("&Retrieve and Convert Data"));
    connect(retrieve, &QAction::triggered, this, &TMainForm::RecorderRetrieveAndConvertDataExecute);

    // Offered by the menu's rule once a recorder is on-line.
    QAction* start = addItem(rec, QStringLiteral("StartNewMeasSeq1"), QStringLiteral("&Start New Measurement Sequence"), true);
    start->setEnabled(false);
    connect(start, &QAction::triggered, this, &TMainForm::RecorderStartNewMeasSeqExecute);

    QAction* sleep = addItem(rec, QStringLiteral("Disconnect1"), QStringLiteral("&Disconnect"), true);
    sleep->setToolTip(QStringLiteral("&Put Recorder in Sleep Mode"));
    connect(sleep, &QAction::triggered, this, &TMainForm::RecorderDisconnect1Execute);

    QAction* release = addItem(rec, QStringLiteral("DisconnectRecorder1"), QStringLiteral("Re&lease Recorder"), true);
    connect(release, &QAction::triggered, this, &TMainForm::DisconnectRecorder1Click);

    rec->addSeparator();
    connect(addItem(rec, QStringLiteral("OnlineMeasure"), QStringLiteral("&Online Measurements"), true),
            &QAction::triggered, this, [] { MeasOnlineExecute(); });
    runsHook(addItem(rec, QStringLiteral("OnlineTransmitEcho1"), QStringLiteral("Online Measurement Transmit and Echo")),
             TViewHook::OnlineMeasurementTransmitandEcho1Click);
    connect(addItem(rec, QStringLiteral("Command1"), QStringLiteral("Command 1"), true), &QAction::triggered, this,
            [] { Command1Click(); });
    connect(addItem(rec, QStringLiteral("Command2"), QStringLiteral("Command 2"), true), &QAction::triggered, this,
            [] { Command2Click(); });
    runsHook(addItem(rec, QStringLiteral("TestController1"), QStringLiteral("Test Controller")), TViewHook::TestControlerClick);
    connect(addItem(rec, QStringLiteral("RetrieveMESData"), QStringLiteral("Retrieve MES Data"), true),
            &QAction::triggered, this, [] { RetrieveMESDataClick(); });
    runsHook(addItem(rec, QStringLiteral("OnlineSecondary1"), QStringLiteral("Online Secondary Measurements")),
             TViewHook::OnlineSecondaryMeasurementsClick);

    // The production line test's actions: keys only, no menu entry. They hang on the window,
    // not the menu, and stay visible: a hidden action is disabled and its key does nothing.
    // Enabled in production mode only (FormCreate).
    QAction* f12 = addItem(rec, QStringLiteral("RecorderF12Test"), QStringLiteral("Production line test"), true);
    f12->setEnabled(false);
    // The key is F9, whatever the object name says.
    f12->setShortcut(QKeySequence(Qt::Key_F9));
    // Taking the action out of the menu does not delete it. It is still a child of that menu, so
    // Action finds it by name, which FormCreate relies on to enable it.
    rec->removeAction(f12);
    addAction(f12);
    // The argument is ResetSeqNr: this key passes true, while F8 below passes false and keeps the
    // sequence.
    connect(f12, &QAction::triggered, this, [this] { RecorderF12TestExecute(true); });
    QAction* f8 = addItem(rec, QStringLiteral("RecorderF8"), QStringLiteral("Production line test (keep sequence)"), true);
    f8->setEnabled(false);
    f8->setShortcut(QKeySequence(Qt::Key_F8));
    rec->removeAction(f8);
    addAction(f8);
    connect(f8, &QAction::triggered, this, [this] { RecorderF12TestExecute(false); });
}

void TMainForm::buildSettingsMenu() {
    QMenu* s = addSubMenu(nullptr, QStringLiteral("Settings1"), QStringLiteral("&Settings"));
    connect(s, &QMenu::aboutToShow, this, &TMainForm::Settings1Click);
    addItem(s, QStringLiteral("SettingsDirectories1"), QStringLiteral("&Directories"));
    QMenu* pref = addSubMenu(s, QStringLiteral("Preferences1"), QStringLiteral("&Preferences"));
    // SetBattCalc and Pasteurisation1 depend on the model, the edition and partly on the session,
    // so their states are worked out at each opening instead of here.
    connect(pref, &QMenu::aboutToShow, this, &TMainForm::Preferences1Click);
    addItem(pref, QStringLiteral("SettingsPreferencesTemperatureFormat"), QStringLiteral("Units"));
    addItem(pref, QStringLiteral("SettingsPreferencesDataFileFormat"), QStringLiteral("Data File F&ormat"));
    QAction* battCalc = addItem(pref, QStringLiteral("SetBattCalc"), QStringLiteral("NMS Time and Energy calc."), true);
    connect(battCalc, &QAction::triggered, this, &TMainForm::SettingsBattcalcExecute);
    addItem(pref, QStringLiteral("Pasteurisation1"), QStringLiteral("Pasteurisation"));

    QAction* con = addItem(s, QStringLiteral("SettingsConnectDefinition"), QStringLiteral("&Connection"), true);
    connect(con, &QAction::triggered, this, &TMainForm::SettingsConnectDefinitionExecute);
    QAction* upl = addItem(s, QStringLiteral("SettingsUploadDefinition"), QStringLiteral("&Retrieve Data"), true);
    connect(upl, &QAction::triggered, this, &TMainForm::SettingsUploadDefinitionExecute);
    addItem(s, QStringLiteral("SettingsReconvertDefinition"), QStringLiteral("View Data"));
    QMenu* oor = addSubMenu(s, QStringLiteral("OutOfRange1"), QStringLiteral("&Out Of Range"));
    addItem(oor, QStringLiteral("SettingsOOR"), QStringLiteral("&UV and DV  definition"));
    addItem(oor, QStringLiteral("SettingsOORCorrection"), QStringLiteral("Co&rrection definition"));
    QMenu* comm = addSubMenu(s, QStringLiteral("Communication1"), QStringLiteral("Co&mmunication"));
    QAction* ports = addItem(comm, QStringLiteral("SettingsCommPortDefinition"), QStringLiteral("Serial Ports"), true);
    connect(ports, &QAction::triggered, this, &TMainForm::SettingsCommPortDefinitionExecute);
    QAction* par = addItem(comm, QStringLiteral("SettingsComParameters"), QStringLiteral("Parameters"), true);
    connect(par, &QAction::triggered, this, &TMainForm::SettingsComParametersExecute);
    addItem(s, QStringLiteral("SettingsTSD"), QStringLiteral("&TSD"));
    addItem(s, QStringLiteral("SettingsROCConversion"), QStringLiteral("ROC"));
    runsHook(addItem(s, QStringLiteral("Options1"), QStringLiteral("Options")), TViewHook::Update1Click);
}

// Builds the View menu in three styles: one submenu per row of DataTrendItems, text views whose
// file name is derived from the current RID or MID file, and actions that belong to the window
// without a menu entry.
void TMainForm::buildViewMenu() {
    QMenu* view = addSubMenu(nullptr, QStringLiteral("View1"), QStringLiteral("&View"));
    QMenu* trend = addSubMenu(view, QStringLiteral("DataTrend1"), QStringLiteral("Data &Trend and Table"));
    connect(trend, &QMenu::aboutToShow, this, &TMainForm::DataTrend1Click);
    for (const TKindItem& item : DataTrendItems) {
        const QString ext = QString::fromLatin1(item.ext);
        QMenu* kind = addSubMenu(trend, QStringLiteral("DataTrend") + ext, QString::fromUtf8(item.caption));
        // Kept by kind so that DataTrend1Click can hide the whole submenu from the rule's answer
        // for that number.
        dataTrendMenus_[item.kind] = kind;
        // Kind 14's items have no command.
        QAction* current = addItem(kind, QStringLiteral("ViewCurrent") + ext, QStringLiteral("Current"), item.kind != 14);
        current->setData(item.kind);
        const int k = item.kind;
        connect(current, &QAction::triggered, this, [this, k] { ViewDataTrendAndTableExecute(k); });
        addItem(kind, QStringLiteral("ViewPrevious") + ext, QStringLiteral("Previous"))->setData(item.kind);
    }
    connect(view, &QMenu::aboutToShow, this, &TMainForm::View1Click);
    // Opens the file next to the RID file that has the same base name: with R12.RID current,
    // ".RIT" leads to R12.RIT. State is read at the click, so the action follows a change of
    // recorder.
    const auto showRid = [this](const QString& Extension) {
        ViewTextFile(ReplaceFileExt(State.Files.RidFileName, Extension), false);
    };
    // The same for the current measurement, starting from its MID file.
    const auto showMid = [this](const QString& Extension) {
        ViewTextFile(ReplaceFileExt(State.Files.MidFileName, Extension), false);
    };
    connect(addItem(view, QStringLiteral("ViewRIT"), QStringLiteral("Recorder &Information (RIT)"), true), &QAction::triggered,
            this, [showRid] { showRid(QStringLiteral(".RIT")); });
    connect(addItem(view, QStringLiteral("ViewRDT"), QStringLiteral("Recorder &Download  Information (RDT)"), true),
            &QAction::triggered, this, &TMainForm::ViewRecorderDownloadSNMSExecute);
    addItem(view, QStringLiteral("ViewRecorderCalibrationInformation"), QStringLiteral("Recorder Calibration Information (RCI)"));
    // The register views have no menu item; they exist as the window's actions.
    for (const char* ext : {"UIR", "URR", "DIR"}) {
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("View") + QString::fromLatin1(ext));
        addAction(a);
        const QString extension = QStringLiteral(".") + QString::fromLatin1(ext);
        connect(a, &QAction::triggered, this, [showRid, extension] { showRid(extension); });
    }
    auto* messageBar = new QAction(QStringLiteral("&Messagebar"), this);
    messageBar->setObjectName(QStringLiteral("SettingsMessageBar"));
    messageBar->setCheckable(true);
    // Set before toggled is connected, so this first check does not run the handler. The status
    // bar is visible to begin with, which matches the mark.
    messageBar->setChecked(true);
    addAction(messageBar);
    connect(messageBar, &QAction::toggled, this, [this](bool On) { statusBar()->setVisible(On); });
    // A member because FormCreate hands this submenu to TF9::AddMenuItem in production mode.
    LogFiles1 = addSubMenu(view, QStringLiteral("LogFiles1"), QStringLiteral("Log Files"));
    QAction* appLog = addItem(LogFiles1, QStringLiteral("ApplicationLog1"), QStringLiteral("Application Log"), true);
    connect(appLog, &QAction::triggered, this, &TMainForm::viewApplicationLog);
    addItem(LogFiles1, QStringLiteral("ViewSNMSLofFile"), QStringLiteral("SNMS Log File (LOG)"));
    QMenu* meas = addSubMenu(view, QStringLiteral("MeasurementData1"), QStringLiteral("&Measurement Data"));
    connect(addItem(meas, QStringLiteral("ViewMIT"), QStringLiteral("&Measurement Information (MIT)"), true),
            &QAction::triggered, this, [showMid] { showMid(QStringLiteral(".MIT")); });
    connect(addItem(meas, QStringLiteral("ViewMDT"), QStringLiteral("&Download Definition (MDT)"), true),
            &QAction::triggered, this, &TMainForm::ViewDownloadDefinitionExecute);
    buildMeasurementDataMenu(meas);
    addItem(view, QStringLiteral("TextFileBrowsing"), QStringLiteral("Text files (TXT,INI,DAD,CCT,LMT, FPS,CAT,NMS,CCD)"));
    QMenu* online = addSubMenu(view, QStringLiteral("OnlineMeasurements1"), QStringLiteral("&Online measurements"));
    // The name begins like the Current items of the trend submenus. DataTrend1Click does not catch
    // it, because it looks only inside the menus kept in dataTrendMenus_.
    addItem(online, QStringLiteral("ViewCurrent"), QStringLiteral("Current"));
    addItem(online, QStringLiteral("ViewONLSelect"), QStringLiteral("Select"));
    connect(addItem(view, QStringLiteral("Screenshots1"), QStringLiteral("Screenshots"), true), &QAction::triggered, this,
            &TMainForm::Screenshots1Click);
}

void TMainForm::buildOtherMenus() {
    QMenu* wiz = addSubMenu(nullptr, QStringLiteral("Wizards1"), QStringLiteral("Wizards"));
    // Captions and visibility follow the menu's rules when it opens; an item is enabled once its
    // wizard is installed.
    for (const TWizardsMenuItem& item : Wizards1Click(TWizardsMenuInput{}))
        addItem(wiz, item.Name, item.Caption);
    // These lookups are not tested for null, so Wizards1Click must list SimpleWizard1 and
    // InsertNewConstants even for the default input used to create the items. The connection
    // wizard runs from this window itself and is therefore enabled right away.
    Action(QStringLiteral("SimpleWizard1"))->setShortcut(QKeySequence(Qt::Key_F11));
    Action(QStringLiteral("SimpleWizard1"))->setEnabled(true);
    Action(QStringLiteral("SimpleWizard1"))->setProperty("implemented", true);
    connect(Action(QStringLiteral("SimpleWizard1")), &QAction::triggered, this, [this] { runConnectionWizard(); });
    Action(QStringLiteral("InsertNewConstants"))->setToolTip(QStringLiteral("RID+NCT -> RBN -> Recorder"));
    // Asks the same function that named the items at construction, now with the present state. Its
    // names must stay the same whatever the input, since a name without an item would give a null
    // action here.
    connect(wiz, &QMenu::aboutToShow, this, [this] {
        for (const TWizardsMenuItem& item : Wizards1Click(WizardsMenuInputNow())) {
            QAction* a = Action(item.Name);
            a->setText(item.Caption);
            a->setVisible(item.Visible);
        }
    });

    // Every item has its own accelerator letter ("&Close" and "Close &All" keep theirs), so
    // Alt+W and a letter runs the command at once; the list of open windows follows (mmWinClick).
    QMenu* win = addSubMenu(nullptr, QStringLiteral("mmWin"), QStringLiteral("&Window"));
    connect(win, &QMenu::aboutToShow, this, &TMainForm::mmWinClick);
    connect(addItem(win, QStringLiteral("WindowCascade1"), QStringLiteral("Ca&scade"), true), &QAction::triggered, Workspace,
            &QMdiArea::cascadeSubWindows);
    connect(addItem(win, QStringLiteral("WindowTile1"), QStringLiteral("&Tile"), true), &QAction::triggered, Workspace,
            &QMdiArea::tileSubWindows);
    connect(addItem(win, QStringLiteral("WindowMinimizeAll1"), QStringLiteral("&Minimize All"), true), &QAction::triggered,
            this, [this] {
                for (QMdiSubWindow* w : Workspace->subWindowList())
                    w->showMinimized();
            });
    connect(addItem(win, QStringLiteral("WindowArrangeAll1"), QStringLiteral("A&rrange All"), true), &QAction::triggered,
            Workspace, &QMdiArea::tileSubWindows);
    connect(addItem(win, QStringLiteral("FileClose1"), QStringLiteral("&Close"), true), &QAction::triggered, Workspace,
            &QMdiArea::closeActiveSubWindow);
    connect(addItem(win, QStringLiteral("FileCloseAll"), QStringLiteral("Close &All"), true), &QAction::triggered, this,
            &TMainForm::CloseAll1Click);

    Help1 = addSubMenu(nullptr, QStringLiteral("Help1"), QStringLiteral("&Help"));
    addItem(Help1, QStringLiteral("HelpContents1"), QStringLiteral("&User Manual"));
    addItem(Help1, QStringLiteral("HelpTutorial1"), QStringLiteral("&Troubleshooting"));
    addItem(Help1, QStringLiteral("HelpOnHelp1"), QStringLiteral("&Release Notes"));
    connect(addItem(Help1, QStringLiteral("PUCalc1"), QStringLiteral("PU-Calc"), true), &QAction::triggered, this,
            [] { ShowPUCalculator(); });
    // The lambda reads State.ApplicationDir at the click. While the menus are being built the
    // constructor has not set it yet, so the path must not be put together here in advance.
    connect(addItem(Help1, QStringLiteral("Qvtelemetry"), QStringLiteral("Telemetry Guide"), true), &QAction::triggered, this,
            [this] { ShellOpenFile(State.ApplicationDir + QStringLiteral("/Hlp/QvTele.pdf")); });
    runsHook(addItem(Help1, QStringLiteral("CheckForUpdates1"), QStringLiteral("Check for Updates")),
             TViewHook::CheckforUpdates1Click);
    // "F1" is shown, not bound: the application's key filter runs the ticket once, on release.
    runsHook(addItem(Help1, QStringLiteral("SubmitTicket1"), QStringLiteral("Submit Ticket\tF1")), TViewHook::ZipSend1Click);
    // The hooked items are offered once their hook is registered.
    connect(Help1, &QMenu::aboutToShow, this, [this] {
        Action(QStringLiteral("CheckForUpdates1"))->setEnabled(HasViewHook(TViewHook::CheckforUpdates1Click));
        Action(QStringLiteral("SubmitTicket1"))->setEnabled(HasViewHook(TViewHook::ZipSend1Click));
    });

    QMenu* production = addSubMenu(nullptr, QStringLiteral("ProductionMenu"), QStringLiteral("Production"));
    // Shared by the two conductivity items. The files are chosen first and then handed to the
    // command as its argument.
    const auto optimise = [] { RunConductivityOptimisationCommand(SelectArcFiles()); };
    connect(addItem(production, QStringLiteral("ConductivityOptimization1"), QStringLiteral("Test conversion"), true),
            &QAction::triggered, this, optimise);
    connect(addItem(production, QStringLiteral("ConductivityOptimization2"),
                    QStringLiteral("Conductivity Optimization + Calculate New Constants"), true),
            &QAction::triggered, this, optimise);
    connect(addItem(production, QStringLiteral("ARCNewRBD1"), QStringLiteral("ARC > New RBD"), true),
            &QAction::triggered, this, [] { RunArcNewRbdCommand(SelectArcFiles(), CurrentModel()); });
    // Registers the file dialog for choosing ARC files. The lambda captures nothing of this window
    // and asks for the active window at each call, so it does not depend on the window's lifetime.
    SetArcFileSelector([] {
        return ChosenFiles(QFileDialog::getOpenFileNames(QApplication::activeWindow(), QStringLiteral("Select ARC files"),
                                                         QString(), QStringLiteral("ARC files (*.ARC)")));
    });
    production->menuAction()->setVisible(false);

    // The edition's own items (RunStartUp's rule).
    Action(QStringLiteral("PUCalc1"))->setVisible(EditionIndex == 2);
    Action(QStringLiteral("Qvtelemetry"))->setVisible(EditionIndex == 3);
}

void TMainForm::buildStatusBar() {
    // A width of 0 marks the panel that takes the remaining space: it gets stretch 1 and no
    // minimum width, while the four others get stretch 0 and their width as minimum.
    static constexpr int widths[5] = {360, 120, 50, 50, 0};
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (widths[i] > 0)
            panels_[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(panels_[i], widths[i] > 0 ? 0 : 1);
    }
    // Holds the place until FormCreate calls ShowPortStatus.
    panels_[3]->setText(QStringLiteral("---"));
}

// The conversion-definition items of a model (MenuRules).
void TMainForm::applyModelMenus(TLoggerType Model, bool FromChange) {
    // FromChange separates the start (false) from a model change (true). The decisions are made in
    // the rule; this routine only carries them to the items.
    const TReconvertDefinitionItems items = ReconvertDefinitionItems(Model, FromChange);
    const auto show = [this](const char* name, bool visible) {
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setVisible(visible);
    };
    show("ReconLightDef", items.LightVisible);
    show("ReconSaltDef", items.SalinityVisible);
    show("ReconHeartDef", items.HeartVisible);
    // The 3D and 2D items come from buildEditMenu, so they are used without the null test that
    // show makes.
    QAction* recon3d = Action(QStringLiteral("EditRecon3D"));
    recon3d->setVisible(items.Recon3DVisible);
    recon3d->setText(items.Recon3DCaption);
    QAction* recon2d = Action(QStringLiteral("EditRecon2D"));
    recon2d->setVisible(items.Recon2DVisible);
    // An empty caption means the rule has no text for this case, and the item keeps the one it
    // has.
    if (!items.Recon2DCaption.isEmpty())
        recon2d->setText(items.Recon2DCaption);
    show("EditReconGPS", items.GpsVisible);
    show("Position", items.PositionVisible);
}

// --- Menu opening -----------------------------------------------------------------------------

int TMainForm::childCount() const { return static_cast<int>(Workspace->subWindowList().size()); }

void TMainForm::File1Click() {
    // The rule works on a snapshot of the state taken at this moment, including the number of open
    // windows.
    const TFileMenuState s = ::File1Click(FileMenuInputNow(childCount()));
    // Submenu entries never went through addItem and have no "implemented" property; the test for
    // a->menu() lets MID1 and ReconvertData2 follow the rule alone.
    const auto apply = [this](const char* name, bool enabled) {
        QAction* a = Action(QString::fromLatin1(name));
        // Items whose command belongs to later work stay disabled whatever the rule says.
        if (a)
            a->setEnabled(enabled && (a->property("implemented").toBool() || a->menu()));
    };
    // Printing needs a suitable window as well as the rule's consent: the kind of the active child
    // is translated into a route, and the route Nothing disables the item.
    apply("FilePrintPreview", s.PrintPreviewEnabled && PreviewRoute(activeChildKind()) != TPrintRoute::Nothing);
    apply("Print1", s.PrintEnabled && PrintRoute(activeChildKind()) != TPrintRoute::Nothing);
    apply("MID1", s.SelectMeasurementEnabled);
    apply("ReconvertData2", s.ReconvertDataEnabled);
}

void TMainForm::Settings1Click() {
    // The scope operator calls the rule function of the same name, not this handler again.
    const TSettingsMenuState s = ::Settings1Click(SettingsMenuInputNow());
    Action(QStringLiteral("SettingsDirectories1"))->setEnabled(s.DirectoriesEnabled);
    Action(QStringLiteral("Communication1"))->setVisible(s.CommunicationVisible);
    Action(QStringLiteral("Options1"))->setEnabled(HasViewHook(TViewHook::Update1Click));
}

void TMainForm::Preferences1Click() {
    const TLoggerType m = CurrentModel();
    // Without a logger the rule is asked for firmware 1.
    const uint8_t fw = CurrentLogger ? CurrentLogger->Firmware : 1;
    QAction* battCalc = Action(QStringLiteral("SetBattCalc"));
    battCalc->setVisible(BattCalcItemVisible(m, CurrentRecorder().RecorderOnline, EditionIndex, fw));
    // Shown but with nothing to open (model 23 on-line, say): disabled rather than dead.
    battCalc->setEnabled(BattCalcReducedMode(m, CurrentRecorder().RecorderOnline, !CurrentLogger || CurrentLogger->NoRecorder).has_value());
    Action(QStringLiteral("Pasteurisation1"))->setVisible(PasteurisationVisible(m, EditionIndex));
}

void TMainForm::Recorder1Click() {
    const TRecorderMenuState s = ::Recorder1Click(RecorderMenuInputNow());
    // Visibility follows the rule alone. Enabling also needs something to run: commands built into
    // the window pass true, hooked ones pass whether their hook is registered.
    const auto apply = [this](const char* name, const TMenuItemState& st, bool implemented) {
        QAction* a = Action(QString::fromLatin1(name));
        a->setVisible(st.Visible);
        a->setEnabled(st.Enabled && implemented);
    };
    apply("TestController1", s.TestController, HasViewHook(TViewHook::TestControlerClick));
    apply("OnlineTransmitEcho1", s.OnlineTransmitEcho, HasViewHook(TViewHook::OnlineMeasurementTransmitandEcho1Click));
    apply("Command1", s.Command1, true);
    apply("Command2", s.Command2, true);
    apply("RetrieveMESData", s.RetrieveMesData, true);
    apply("OnlineMeasure", s.OnlineMeasurements, true);
    apply("OnlineSecondary1", s.OnlineSecondaryMeasurements, HasViewHook(TViewHook::OnlineSecondaryMeasurementsClick));
    apply("RetrieveData1", s.RetrieveData, true);
    apply("StartNewMeasSeq1", s.StartNewMeasurementSequence, true);
    // Sleep needs the maintenance operations; until they are registered only release works.
    apply("Disconnect1", s.Disconnect, HasSleepOperations());
}

void TMainForm::DataTrend1Click() {
    const TDataTrendMenuState s = ::DataTrend1Click(DataTrendMenuInputNow());
    // Visible is asked for the kinds in DataTrendItems only, that is 1 to 17, 52 and 53, so the
    // rule's answer must reach at least to 53.
    for (const auto& [kind, menu] : dataTrendMenus_) {
        menu->menuAction()->setVisible(s.Visible[kind]);
        // "Current" needs the chart window's opener.
        for (QAction* a : menu->actions())
            if (a->objectName().startsWith(QStringLiteral("ViewCurrent")))
                a->setEnabled(kind != 14 && HasDataViewOpener());
    }
}

void TMainForm::mmWinClick() {
    const bool children = childCount() > 0;
    Action(QStringLiteral("FileClose1"))->setEnabled(children);
    Action(QStringLiteral("FileCloseAll"))->setEnabled(children);

    // The open windows in the order they were opened, as "&1 caption", the active one checked;
    // choosing one brings it forward. Digits as accelerators leave the letters to the commands.
    QMenu* win = Menu(QStringLiteral("mmWin"));
    // Removes what the last opening added, separator included, so the fixed commands stay and the
    // list does not grow. deleteLater leaves the deletion to the event loop, so an action is not
    // destroyed while its signal is still being handled.
    for (QAction* a : windowList_) {
        win->removeAction(a);
        a->deleteLater();
    }
    windowList_.clear();
    const QList<QMdiSubWindow*> windows = Workspace->subWindowList();
    // With no window open the menu ends at its fixed commands, without a trailing separator.
    if (windows.isEmpty())
        return;
    windowList_.push_back(win->addSeparator());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        // A single ampersand would be taken as an accelerator mark: the title "R&D" has to be
        // passed as "R&&D" to appear unchanged.
        const QString title = QString(sub->windowTitle()).replace(u'&', QStringLiteral("&&"));
        const QString number = QString::number(i + 1);
        // Nine digits are available as accelerators: i = 8 gives "&9 title", while i = 9 gives "10
        // title", since "&10" would claim the digit 1 a second time. The two-argument arg() fills
        // both places in one pass, so a title that itself contains "%2" stays as it is.
        QAction* a = win->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(number, title)
                                          : QStringLiteral("%1 %2").arg(number, title));
        a->setCheckable(true);
        a->setChecked(sub == Workspace->activeSubWindow());
        // The entry can outlive its window. QPointer turns null when the sub-window is destroyed,
        // and the click then does nothing.
        connect(a, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(sub)] {
            if (!window)
                return;
            if (window->isMinimized())
                window->showNormal();
            Workspace->setActiveSubWindow(window);
        });
        windowList_.push_back(a);
    }
}

// --- Recent lists -----------------------------------------------------------------------------

TRecentList* TMainForm::recentList(const QString& Prefix) {
    // The two-letter prefix ties a list to the slots named after it, LF3 being the third recorder.
    // The measurements live in State because they come from the recorder's own file, not from the
    // application settings. An unknown prefix gives null, which callers treat as nothing to do.
    if (Prefix == QLatin1String("LF"))
        return &RecentRecorders;
    if (Prefix == QLatin1String("LM"))
        return &State.RecentMeasurements;
    if (Prefix == QLatin1String("LI"))
        return &ImportHistory;
    if (Prefix == QLatin1String("LS"))
        return &RecentSoundFiles;
    return nullptr;
}

// Changes the list in memory and its menu only. Callers that want the entry kept must write the
// settings themselves, as RememberImport does.
void TMainForm::UpdateRecentMenu(const QString& Prefix, const QString& FileName) {
    if (TRecentList* list = recentList(Prefix)) {
        list->MoveToFront(FileName);
        refreshRecentMenu(Prefix);
    }
}

void TMainForm::refreshRecentMenu(const QString& Prefix) {
    const TRecentList* list = recentList(Prefix);
    if (!list)
        return;
    // Goes through all slots, not only the filled ones. With three entries, slots 1 to 3 show
    // Item(0) to Item(2), and the rest are hidden and lose text and data, so no old name stays
    // behind.
    for (int n = 1; n <= RecentListMax; ++n) {
        QAction* a = Action(Prefix + QString::number(n));
        if (!a)
            return; // no menu for this list (the sound files come with their models)
        const bool shown = n <= list->Count();
        a->setVisible(shown);
        a->setText(shown ? RecentMenuCaption(n, list->Item(n - 1)) : QString());
        a->setData(shown ? list->Item(n - 1) : QString());
    }
}

// --- Status and caption -------------------------------------------------------------------------

void TMainForm::ShowPortStatus() {
    // The text is composed on the calling thread and copied into the lambda, so only the label is
    // touched on the GUI thread.
    const QString text = PortPanelText(CurrentModel(), ProductionMode, Form2.ComPort() != nullptr, Form2.ComPortNumber);
    onGuiThread(this, [this, text] { panels_[3]->setText(text); });
}

// Sets the title directly, so it belongs on the GUI thread. While there is no logger the recorder
// name is passed as an empty string.
void TMainForm::UpdateCaption() {
    setWindowTitle(MainCaption(::ApplicationTitle(), CurrentLogger ? CurrentLogger->GetDisplayName() : QString(), QString(),
                               State.DataPath));
}

// A panel number outside 0 to 4 gives an empty string instead of reading past the array.
QString TMainForm::StatusText(int Panel) const {
    return Panel >= 0 && Panel < 5 ? panels_[Panel]->text() : QString();
}

// CreateFolderError yields a value only on failure, so true means there was no error. The user has
// already been told when this returns false, and the caller only needs to stop.
bool TMainForm::EnsureDirectory(const QString& Folder) {
    if (!CreateFolderError(Folder))
        return true;
    VornMessageBox(QStringLiteral("There was an error creating the path:\r") + Folder, QString(), MB_OK | MB_ICONERROR);
    return false;
}

void TMainForm::CloseAll1Click() {
    // A copy of the list, because closing windows changes the area's own list during the loop.
    // They are closed from the newest back to the oldest.
    const QList<QMdiSubWindow*> children = Workspace->subWindowList();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
    // Shows the logger's sequence number in place of whatever the closed windows had left in the
    // panel, or 0 without a logger.
    panels_[1]->setText(QStringLiteral("Meas.seq.no: ") + QString::number(CurrentLogger ? CurrentLogger->SequenceNumber : 0));
}

// --- IShellWindow -------------------------------------------------------------------------------

void TMainForm::enableOfflineItems() {
    // The widget half of SetOffline, split off so that it can be queued to the GUI thread.
    for (QAction* a : {Connect1, NewType1, RID1})
        a->setEnabled(true);
}

// The flag is cleared at once on the calling thread, so code after the call already sees the
// recorder off-line. The menu items follow when the GUI thread gets to the queued part.
void TMainForm::SetOffline() {
    CurrentRecorder().RecorderOnline = false;
    onGuiThread(this, [this] { enableOfflineItems(); });
}

// A panel number outside 0 to 4 is dropped silently. Texts sent from one worker appear in the
// order of the calls, but later than the calls themselves, so a worker must not read a panel back
// to check its own text.
void TMainForm::SetStatusText(int Panel, const QString& Text) {
    if (Panel < 0 || Panel >= 5)
        return;
    onGuiThread(this, [this, Panel, Text] {
        // Panel 3 is the port panel; it shows the port state, never a caller's text.
        if (Panel == 3)
            ShowPortStatus();
        else
            panels_[Panel]->setText(Text);
    });
}

void TMainForm::ShowBatteryRemaining() {
    onGuiThread(this, [this] { BatteryRemainingTimerTimer(); });
}


// --- Settings files -------------------------------------------------------------------------------
// The recorder file's routines run on the connect and retrieval workers too: they touch values,
// never a widget; their failures go to the event log and a box (the presenter brings it to the
// GUI thread).

namespace {

// Writes the log entry first, so it exists even while the box is still waiting for an answer.
void reportSettingsError(const QString& Text) {
    EventLog::Write(Text);
    VornMessageBox(Text, QString(), MB_OK | MB_ICONERROR);
}

} // namespace

// Collects the seven values the application settings share with the window. takeAppWindowSettings
// is the inverse: a field added to one belongs in the other too, or loadTypeSettings would drop
// it. The recent measurements are left out because they are kept in the recorder's file.
TAppWindowSettings TMainForm::appWindowSettings() const {
    TAppWindowSettings w;
    w.UserDataDir = State.UserDataDir;
    w.UserPathIdentity = State.UserPathIdentity;
    w.UserPathIndex = State.UserPathIndex;
    w.UserSubDir = State.UserSubDir;
    w.RecentRecorders = RecentRecorders;
    w.ImportHistory = ImportHistory;
    w.RecentSoundFiles = RecentSoundFiles;
    return w;
}

// Replaces the recent lists without touching their menus, so the caller has to refresh those, as
// loadTypeSettings does.
void TMainForm::takeAppWindowSettings(const TAppWindowSettings& Window) {
    State.UserDataDir = Window.UserDataDir;
    State.UserPathIdentity = Window.UserPathIdentity;
    State.UserPathIndex = Window.UserPathIndex;
    State.UserSubDir = Window.UserSubDir;
    RecentRecorders = Window.RecentRecorders;
    ImportHistory = Window.ImportHistory;
    RecentSoundFiles = Window.RecentSoundFiles;
}

void TMainForm::WriteAppSettings() {
    // loadTypeSettings supplies the name. While it is empty there is no file to write to, and the
    // call does nothing.
    if (State.AppIniFileName.isEmpty())
        return;
    QString error;
    if (!::WriteAppSettings(State.AppIniFileName, appWindowSettings(), &error))
        reportSettingsError(error);
}

void TMainForm::ReadRecorderIni() {
    const QString file = CurrentRecorderIniFileName();
    if (file.isEmpty())
        return;
    QString error;
    TRecorderIniSaved saved;
    // Fills State.RecentMeasurements but leaves the LM menu alone, because this may run on a
    // worker. Refreshing the menu is a separate step for the GUI side.
    if (!::ReadRecorderIni(file, saved, State.RecentMeasurements, &error))
        reportSettingsError(error);
    // Taken over after a failure too. The read fills a new object, so values of an earlier file
    // are not mixed into the result.
    RecorderIniSaved = saved;
}

// Hands the error text back instead of showing it, unlike ReadRecorderIni. An empty result means
// either that no error was reported or that there is no recorder file to write.
QString TMainForm::WriteRecorderIni() {
    const QString file = CurrentRecorderIniFileName();
    if (file.isEmpty())
        return {};
    TRecorderIniWindow window;
    window.DataPath = State.DataPath;
    window.SeqNr = State.Files.SeqNr;
    window.RecentMeasurements = State.RecentMeasurements;
    QString error;
    ::WriteRecorderIni(file, window, &error);
    return error;
}

void TMainForm::ReadSeqReconNr() {
    const QString file = CurrentRecorderIniFileName();
    QString error;
    // The test for an empty name comes first, so without a recorder file nothing is read and
    // nothing is reported.
    if (!file.isEmpty() && !::ReadSeqReconNr(file, &error))
        reportSettingsError(error);
}

void TMainForm::WriteConversionStatistics() {
    const QString file = CurrentRecorderIniFileName();
    QString error;
    if (!file.isEmpty() && !::WriteConversionStatistics(file, &error))
        reportSettingsError(error);
}

// State.ArchiveDir is passed by address so that the archiving can update it. The result is the
// error text, empty when there was none, and showing it is left to the caller.
QString TMainForm::archiveConvertedFiles() {
    QString error;
    ::ArchiveConvertedFiles(&State.ArchiveDir, &error);
    return error;
}

// --- Model change -------------------------------------------------------------------------------

bool TMainForm::loadTypeSettings(QString* ErrorText) {
    // The settings are loaded into local copies and taken over only after LoadTypeSettings has
    // returned, so an AppError leaves State and the recent lists as they were.
    TAppWindowSettings window = appWindowSettings();
    TTypeSettings type;
    try {
        type = LoadTypeSettings(window);
    } catch (const AppError& e) {
        if (ErrorText)
            *ErrorText = e.text();
        return false;
    }
    State.TypeDir = type.TypeDir;
    State.AppIniFileName = type.AppIniFileName;
    ::SetDataPath(State, type.DataPath);
    takeAppWindowSettings(window);
    // A settings file that cannot be written back still gave its values.
    if (!type.SettingsSaved)
        reportSettingsError(type.SettingsError);
    // The lists behind these menus have just been replaced. LM is not refreshed here because its
    // entries come from the recorder's file; for LS no slots are built in this menu, so that call
    // may find nothing to fill.
    refreshRecentMenu(QStringLiteral("LF"));
    refreshRecentMenu(QStringLiteral("LI"));
    refreshRecentMenu(QStringLiteral("LS"));
    return true;
}

// Switches the whole program to another model: plan the change, close windows, set the logger,
// drop a powered port, load the type's settings, reset the state, then adapt menus and caption.
// The steps sit in one lambda so that they run together on the GUI thread whichever thread asks.
void TMainForm::ChangeRecorderType(TLoggerType TypeIndex, bool CloseChildren) {
    auto change = [this, TypeIndex, CloseChildren] {
        // The plan has three outcomes: an error text to show, no model (nothing to do), or the
        // model to change to. The first two return before anything has been altered.
        const TRecorderTypeChange plan = PlanRecorderTypeChange(TypeIndex);
        if (!plan.Error.isEmpty()) {
            VornMessageBox(plan.Error, QString(), MB_OK | MB_ICONERROR);
            return;
        }
        if (!plan.Model)
            return;
        const TLoggerType model = *plan.Model;
        // The windows are closed while the old model is still set.
        if (CloseChildren)
            Workspace->closeAllSubWindows();
        // loadTypeSettings gets no model as argument, so the new one must already be in force when
        // it runs further down.
        CurrentLogger->SetLoggerType(model);
        ComBoxWizardTitle = ComBoxWizardTitleFor(model);
        // Only a powered port is closed and followed by the wait; otherwise the change goes on at
        // once.
        if (Form2.PortPowered) {
            CloseComPort();
            panels_[2]->setText(QStringLiteral("     "));
            Delay.Wait(500);
        }
        CurrentLogger->TemplateTVariant = false;
        QString error;
        // A failure is shown but does not undo the change. The logger already has the new model,
        // so state, menus and caption still have to follow it.
        if (!loadTypeSettings(&error))
            VornMessageBox(error, QString(), MB_OK | MB_ICONERROR);
        ResetStateForNewModel(State, *registry_, model);
        // Must come after the reset, which works on the State that holds the measurement list
        // shown in this menu.
        refreshRecentMenu(QStringLiteral("LM"));
        panels_[1]->clear();
        applyModelMenus(model, true);
        UpdateCaption();
    };
    // A worker waits until the model has changed: what it does next depends on it.
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, change, Qt::BlockingQueuedConnection);
}

// The selection logic lives outside the window and is lent two steps: the dialog that asks for a
// model and the change itself, which here also closes the open windows.
bool TMainForm::SelectRecorderType(int Mode) {
    return RunRecorderTypeSelection(
        Mode, CurrentModel(), [](TLoggerType& Model) { return NewRecForm().SelectType(Model); },
        [this](TLoggerType Model) { ChangeRecorderType(Model, true); });
}

// --- Text children --------------------------------------------------------------------------------

void TMainForm::ViewTextFile(const QString& FileName, bool Skip) {
    if (Skip)
        return;
    onGuiThread(this, [this, FileName] { showTextChild(FileName); });
}

// Gives the frame around the text window that shows this file, or null. Names are compared as
// plain strings, so another spelling of the same path does not match.
QMdiSubWindow* TMainForm::FindTextChild(const QString& FileName) const {
    for (QMdiSubWindow* w : Workspace->subWindowList())
        if (auto* child = qobject_cast<TTableChild*>(w->widget()); child && child->FileName() == FileName)
            return w;
    return nullptr;
}

// Belongs on the GUI thread; ViewTextFile brings it there. Each successful call opens a further
// window, even if the file is already shown.
void TMainForm::showTextChild(const QString& FileName) {
    if (!QFileInfo(FileName).isFile()) {
        VornMessageBox(FileName + QStringLiteral(" does not exist."), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    // Created without a parent, so it has to be deleted by hand if loading fails. After
    // addSubWindow it belongs to the sub-window.
    auto* text = new TTableChild;
    text->SetFile(FileName);
    // The file can still disappear or refuse to open after the test above, so a failed load gets
    // the same message.
    if (!text->LoadFile()) {
        delete text;
        VornMessageBox(FileName + QStringLiteral(" does not exist."), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    QMdiSubWindow* child = Workspace->addSubWindow(text);
    // Closing deletes the frame together with the text window in it, so the workspace's window
    // list holds no closed text windows.
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(QFileInfo(FileName).fileName());
    // Placed before it is shown, so it appears at its final position.
    PlaceNewChild(Workspace, child);
    child->show();
}

void TMainForm::viewApplicationLog() { ViewTextFile(EventLog::LogFileName(), false); }

// --- Start-up question and closing ----------------------------------------------------------------

void TMainForm::StartupQuestion() {
    // A value that was never stored counts as 0. The command view can store a new one through
    // WriteStartupValue under the same section and name.
    RunStartupQuestion(registry_->ReadInteger(QStringLiteral("Connection Wizard"), QStringLiteral("Startup"), 0),
                       *commandView_);
}

// Users of the port are stopped before the close query can close it, and settings are written only
// after the query has agreed. The test panels are ended before the question is put, so they are
// gone even if the close is then refused.
void TMainForm::closeEvent(QCloseEvent* event) {
    // A test panel's worker uses the port the close query may close: the panel ends first
    // (its table saved, the menu given back, as its "Close" does).
    FreeTestControllerPanels();
    TCloseQueryInput in;
    in.RecorderOnline = CurrentRecorder().RecorderOnline;
    in.LegacyProtocol = CurrentRecorder().LegacyProtocol;
    in.PortPowered = Form2.PortPowered;
    in.Model = CurrentModel();
    in.EditionName = EditionName(EditionIndex);
    // Running online frames stop polling before the port closes, save their tables and give
    // the menu back while the window is whole.
    in.BeforePortClose = EndOnlineFrames;
    // A refusal keeps the window open and skips the writing of settings and registry below.
    if (!FormCloseQuery(in)) {
        event->ignore();
        return;
    }
    // FormClose: the settings file and the registry values.
    WriteAppSettings();
    // Without a logger there is no model to store, and the registry keeps the earlier one.
    if (CurrentLogger)
        WriteRecorderTypeToRegistry(*registry_, CurrentModel());
    event->accept();
}

// --- Command handlers -----------------------------------------------------------------------------

void TMainForm::FileNewRecorderTypeExecute() { SelectRecorderType(0); }

void TMainForm::RecorderConnectAndGetIDExecute() { ::RecorderConnectAndGetIDExecute(*commandView_); }

void TMainForm::RecorderRetrieveAndConvertDataExecute() {
    uint8_t showReports = 1;
    ::RetrieveAndConvertData(*commandView_, showReports, 0);
}

void TMainForm::RecorderStartNewMeasSeqExecute() {
    uint8_t option = 0;
    ::ConfirmAndStartRecorder(*commandView_, option, 0);
}

void TMainForm::SetStartTime1Click() {
    // The interval question is asked first and its answer goes into the definition. The reminder
    // appears only when the definition reports success, because defining a sequence does not start
    // the recorder.
    if (DefineSequenceFromMenu(*commandView_, TSingleOrMultipleInterval::Execute(CurrentModel(), this)))
        VornMessageBox(QStringLiteral("To start the recorder choose: <Recorder\\Start New Measurement Sequence>"),
                       QStringLiteral("Remember!"), MB_OK | MB_ICONINFORMATION);
}

void TMainForm::SettingsMeasIntervalExecute() {
    // The box only informs; the interval question follows whatever the user does with it.
    if (NmsDefinition().MultiStartMode)
        VornMessageBox(QStringLiteral("Changing to a Single Interval may alter your Measurement Sequence Settings"),
                       QStringLiteral("Multimode is ON"), MB_OK | MB_ICONINFORMATION);
    if (SequenceServices().AskIntervalMode())
        WriteAppSettings();
}

void TMainForm::RecorderDisconnect1Execute() {
    uint8_t option = 0;
    ::PutRecorderInSleepMode(*commandView_, option, 0);
}

// Switches the entry on the menu bar, which closes the menu as a whole and leaves the states of
// its items to Recorder1Click.
void TMainForm::EnableRecorderMenu(bool Enabled) {
    if (QMenu* rec = Menu(QStringLiteral("Recorder1")))
        rec->menuAction()->setEnabled(Enabled);
}

void TMainForm::DisconnectRecorder1Click() { ::DisconnectRecorder1Click(*commandView_); }

void TMainForm::BrowseRBDExecute() {
    // A cancelled dialog gives an empty name, and nothing is restored.
    const QString file = ChosenFile(QFileDialog::getOpenFileName(this, BrowseRbdTitle(), State.RbdDir, BrowseRbdFilter()));
    if (file.isEmpty())
        return;
    // Both callbacks hold this local by reference, so RestoreBackupFromFile has to use them before
    // it returns. The first copies the session's state out of State and the second puts that copy
    // back, so the second makes sense only after the first.
    TSessionState saved;
    ::RestoreBackupFromFile(
        *commandView_, file, [this, &saved] { saved = SaveSessionState(State); },
        [this, &saved] { RestoreSessionState(saved, State); });
}

void TMainForm::RecorderF12TestExecute(bool ResetSeqNr) {
    ::RecorderF12TestExecute(*commandView_, ResetSeqNr);
    update();
}

// The port dialog is lent as a callback that edits power state and port through references, so the
// command module decides when to open it and what to do with the answer.
void TMainForm::SettingsCommPortDefinitionExecute() {
    ::SettingsCommPortDefinitionExecute(*commandView_,
                                        [](bool& PowerOn, QString& Port) { return ComForm().Execute(PowerOn, Port); });
}

void TMainForm::SettingsUploadDefinitionExecute() { EditRetrieveOptions(); }

void TMainForm::SettingsConnectDefinitionExecute() {
    if (ShowConnectionOptions())
        WriteAppSettings();
}

void TMainForm::SettingsBattcalcExecute() {
    // The same rule Preferences1Click uses to enable the item. No value means there is nothing to
    // open; otherwise the bool tells the form whether to use its reduced mode. A missing logger
    // counts as no recorder.
    const std::optional<bool> reduced =
        BattCalcReducedMode(CurrentModel(), CurrentRecorder().RecorderOnline, !CurrentLogger || CurrentLogger->NoRecorder);
    if (reduced)
        TDefCalcForm::Execute(*reduced, this);
}

void TMainForm::SettingsComParametersExecute() {
    // Models flagged in LoggerPowerCycle have a parameter dialog of their own. Either dialog
    // returns true when the settings are to be written.
    const bool ok = LoggerPowerCycle[CurrentModel()] ? EditMrlCommunicationParameters() : EditCommunicationParameters();
    if (ok)
        WriteAppSettings();
}

void TMainForm::Previous16Click() {
    // The current measurement determines where to look: its MID file gives both the folder and the
    // name pattern for the DAT files on offer. Without a measurement there is nothing to choose
    // from.
    const QString mid = State.Files.MidFileName;
    if (mid.isEmpty())
        return;
    const QString folder = QFileInfo(mid).path();
    TSelectPreviousDatForm form(this);
    // OK can also be pressed with nothing selected, for which the combo box gives index -1; both
    // tests are needed before its text is used as a file name.
    if (form.Execute(folder, PreviousDatPattern(mid)) != mrOk || form.DatFiles->currentIndex() < 0)
        return;
    // The list entry is joined to the folder again: "C:/Data" and "M1.DAT" become
    // "C:/Data/M1.DAT".
    ReconvertPreviousDat(folder + u'/' + form.DatFiles->currentText());
}

namespace {
// The import's way to the window: the file dialog (or the chooser tests register), the
// recent-imports list and the chart.
class TMainImportView : public IImportView {
public:
    explicit TMainImportView(TMainForm& F) : f(F) {}
    QStringList ChooseImportFiles(const QString& Title, const QString& Filter, const QString& StartFolder) override {
        // A registered chooser replaces the dialog altogether. Mind the argument order: the
        // chooser takes the filter before the start folder, while Qt's dialog takes the folder
        // first.
        if (const TImportFileChooser& chooser = ImportFileChooser())
            return chooser(Title, Filter, StartFolder);
        return ChosenFiles(QFileDialog::getOpenFileNames(&f, Title, StartFolder, Filter));
    }
    // The settings are written at once and not only on closing, so the entry does not depend on
    // how the session ends.
    void RememberImport(const QString& File) override {
        f.UpdateRecentMenu(QStringLiteral("LI"), File);
        f.WriteAppSettings();
    }
    void OpenDataChart(const QString& File, int Kind) override { ::OpenDataChart(File, Kind); }

private:
    TMainForm& f;
};
} // namespace

void TMainForm::ImportDATFileExecute() {
    // Empty means no import folder is known yet, and the first dialog then starts in the data
    // folder.
    if (LastImportFolder.isEmpty())
        LastImportFolder = State.DataPath;
    TMainImportView view(*this);
    ::ImportDATFileExecute(view, LastImportFolder, EditionIndex);
}

void TMainForm::LI1Click(int N) {
    // N counts from 1 like the menu slots, so N = 1 opens Item(0). The range check keeps a slot
    // without an entry from indexing past the list.
    if (N < 1 || N > ImportHistory.Count())
        return;
    TMainImportView view(*this);
    OpenRecentImport(view, ImportHistory.Item(N - 1));
}

void TMainForm::ViewDataTrendAndTableExecute(int Kind) {
    const TNumberedCopyState& copy = State.NumberedCopy;
    ::ViewDataFile(DataTrendFileName(copy.NumberedCopy, copy.FileName, State.Files.MidFileName), Kind);
}

// --- View and print -------------------------------------------------------------------------------

TActiveChild TMainForm::activeChildKind() const {
    // The area may report no active window although some are open; the last one in the list, the
    // newest, then counts as active. activeChild repeats this choice and the two must stay alike,
    // because the print handlers take the kind from here and the widget from there.
    QMdiSubWindow* active = Workspace->activeSubWindow();
    if (!active && !Workspace->subWindowList().isEmpty())
        active = Workspace->subWindowList().constLast();
    if (!active)
        return TActiveChild::None;
    // qobject_cast gives null for a widget of another class, so the kinds are tried in turn and
    // what fits neither is Other.
    if (qobject_cast<TTableChild*>(active->widget()))
        return TActiveChild::Text;
    if (qobject_cast<TDataChart*>(active->widget()))
        return TActiveChild::Chart;
    return TActiveChild::Other;
}

// Makes the same choice as activeChildKind, so a cast to the type that function reported succeeds.
// The result is null only when no window is open.
QMdiSubWindow* TMainForm::activeChild() const {
    QMdiSubWindow* active = Workspace->activeSubWindow();
    if (!active && !Workspace->subWindowList().isEmpty())
        active = Workspace->subWindowList().constLast();
    return active;
}

void TMainForm::View1Click() {
    const TViewMenuState s = ::View1Click(ViewMenuInputNow());
    // The rule allows these three together, but each is enabled only if a command has been
    // connected to it.
    for (const char* name : {"ViewRIT", "ViewRDT", "ViewRecorderCalibrationInformation"})
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setEnabled(s.RecorderInfoEnabled && a->property("implemented").toBool());
    Action(QStringLiteral("DataTrend1"))->setEnabled(s.DataTrendEnabled);
    Action(QStringLiteral("MeasurementData1"))->setEnabled(s.MeasurementDataEnabled);
    QAction* online = Action(QStringLiteral("OnlineMeasurements1"));
    online->setVisible(s.OnlineMeasurements);
    online->setEnabled(s.OnlineMeasurements);
}

void TMainForm::ViewRecorderDownloadSNMSExecute() {
    // Name and number are copied first, so the callback that writes the RDR file and the views
    // refer to the same recorder. RunDownloadViews gets both extensions and the production flag
    // and decides when to write and which files to show.
    const QString rid = State.Files.RidFileName;
    const int seqNr = State.Files.SeqNr;
    RunDownloadViews(
        rid, QStringLiteral(".RDT"), QStringLiteral(".RDR"), ProductionMode,
        [rid, seqNr] { WriteRdrFile(rid, static_cast<uint16_t>(seqNr), false); },
        [this](const QString& File) { ViewTextFile(File, false); });
}

// The measurement's counterpart of ViewRecorderDownloadSNMSExecute; its writer needs only the MID
// name and no sequence number.
void TMainForm::ViewDownloadDefinitionExecute() {
    const QString mid = State.Files.MidFileName;
    RunDownloadViews(
        mid, QStringLiteral(".MDT"), QStringLiteral(".MDR"), ProductionMode, [mid] { WriteMdrFile(mid); },
        [this](const QString& File) { ViewTextFile(File, false); });
}

void TMainForm::FilePrint1Execute() {
    // Null when no window is open. PrintRoute must answer Nothing for that kind, because the other
    // two cases use child without a test.
    QMdiSubWindow* child = activeChild();
    switch (PrintRoute(activeChildKind())) {
    case TPrintRoute::Report: {
        auto* text = qobject_cast<TTableChild*>(child->widget());
        TGeneralPrintingData data;
        data.PrintTitle = child->windowTitle();
        data.AppTitle = EditionName(EditionIndex);
        data.AppIcon = windowIcon().pixmap(32, 32).toImage();
        // MemoText receives both the selection and the full text. Qt separates paragraphs in
        // selectedText() with U+2029, so these are turned into line feeds to match toPlainText().
        data.MemoText = MemoText(text->Text->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'),
                                 text->Text->toPlainText());
        TReportProject::RunGeneralPrinting(this, data);
        break;
    }
    case TPrintRoute::Chart:
        // Charts are printed through their own button, so the menu and the chart window share one
        // way of printing.
        qobject_cast<TDataChart*>(child->widget())->PrintBtn->click();
        break;
    case TPrintRoute::Nothing:
        break;
    }
}

void TMainForm::FilePrintPreview1Execute() {
    // Only the Chart route does anything here, and it runs the same button as printing. A text
    // window gets no preview from this handler.
    if (PreviewRoute(activeChildKind()) == TPrintRoute::Chart)
        qobject_cast<TDataChart*>(activeChild()->widget())->PrintBtn->click();
}

void TMainForm::Screenshots1Click() {
    const QString file = ExecuteOpenDialog(QStringLiteral("Select screenshots to view"), ScreenshotFolder(), 8, QString());
    // An empty name means the dialog was cancelled, and nothing is opened.
    if (!file.isEmpty())
        ShellOpenFile(file);
}
