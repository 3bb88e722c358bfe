/*
 * Starts the whole program against a scratch folder and checks what the user then finds: menu
 * states, recorder model changes, closing, and the serial port dialog. The base fixture wraps the
 * start and keeps its error text; a second fixture starts the program in its set-up and leaves
 * traces of a session for a model change to clear. The tests call Start() before they use Form().
 * Results are read back through the form, the global logger and recorder state, the registry and
 * the folder. Answers to message boxes are scripted before the action that raises the box.
 */
#include "app/StartUp.h"
#include "app/ui/AboutBox.h"
#include "app/DataViewOpener.h"
#include "app/RecorderCommands.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "link/ui/ComDef.h"
#include "link/ui/NewRec.h"
#include "platform/Registry.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "recorder/Recorder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ApplicationTest : public WindowTest {
protected:
    // Returns the outcome instead of asserting, so one test can expect a refusal; on failure the
    // reason is left in error.
    bool Start() { return TryStartProgram(error); }
    // Runs Action while a modal dialog is handled by Handle once it is up.
    template <typename H> static void WithModal(QAction* action, H handle) {
        // Queued before the trigger because trigger() does not return while the dialog runs: the
        // zero timer fires inside the dialog's own event loop. The handler is copied into the
        // lambda. An ASSERT in here leaves the lambda, not the test.
        QTimer::singleShot(0, [handle] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            handle(modal);
        });
        // Comes back once the handler has ended the dialog, so the handler must close it or the
        // test hangs.
        action->trigger();
    }

    QString error;
};

TEST_F(ApplicationTest, MenusHaveTheirNamesCaptionsAndShortcuts) {
    ASSERT_TRUE(Start()) << error.toStdString();
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(Form().windowTitle().startsWith(ApplicationTitle() + " - Kvo Brivo PU - "));
    // States as they stand after the start, before a menu has been opened. RetrieveData1 is
    // therefore expected enabled here, yet disabled further down once the Recorder menu's rules
    // have run off-line.
    const struct {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool enabled;
    } items[] = {
        {"NewType1", "&New Recorder Type", "", true},
        {"BrowseRID1", "Browse for Recorder Information Files (*.INI & *.RID )", "Ctrl+O", true},
        {"BrowseforImport", "Browse for Datafile to Import (*.DAT;*.DAB;*.TSD;*.ROC;*.BPD;*.A90)", "", true},
        {"FileExit1", "E&xit", "", true},
        {"Connect1", "&Connect", "F10", true},
        {"RetrieveData1", "&Retrieve Data", "", true},
        {"StartNewMeasSeq1", "&Start New Measurement Sequence", "", false},
        {"Disconnect1", "&Disconnect", "", true},
        {"RetrieveMESData", "Retrieve MES Data", "", true},
        {"Command1", "Command 1", "", true},
        {"RecorderF12Test", "Production line test", "F9", false},
        {"RecorderF8", "Production line test (keep sequence)", "F8", false},
        {"SettingsCommPortDefinition", "Serial Ports", "", true},
        {"SettingsComParameters", "Parameters", "", true},
        {"SettingsConnectDefinition", "&Connection", "", true},
        {"SettingsUploadDefinition", "&Retrieve Data", "", true},
        {"SettingsDirectories1", "&Directories", "", false},
        {"SimpleWizard1", "Connection Wizard", "F11", true},
        {"SubmitTicket1", "Submit Ticket\tF1", "", false}, // shown, not bound: the key filter has F1
        {"ViewCurrentDAT", "Current", "", true},
        {"ViewPreviousDAT", "Previous", "", true},
    };
    for (const auto& i : items) {
        QAction* a = Form().Action(i.name);
        // Stops at a missing action before it is dereferenced; the streamed name tells which row
        // failed.
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption)) << i.name;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(i.shortcut)) << i.name;
        EXPECT_EQ(a->isEnabled(), i.enabled) << i.name;
    }
    // Edition items and "About..." last in Help.
    EXPECT_TRUE(Form().Action("PUCalc1")->isVisible());
    EXPECT_FALSE(Form().Action("Qvtelemetry")->isVisible());
    EXPECT_EQ(Form().Help1->actions().last()->text(), "About...");
    ASSERT_NE(session->AboutBox(), nullptr);
    EXPECT_EQ(session->AboutBox()->Version->text(), "Version " + VersionText());
    EXPECT_EQ(session->AboutBox()->ProductName->text(), "Pantrell");
    // Production menu hidden outside production mode.
    EXPECT_FALSE(Form().Action("ProductionMenu")->isVisible());

    // Opening the Recorder menu applies its rules: off-line, retrieve and sleep disabled;
    // on-line both enabled, as the entry function registers the sleep operations; without
    // them sleep is not offered.
    emit Form().Menu("Recorder1")->aboutToShow();
    EXPECT_FALSE(Form().Action("RetrieveData1")->isEnabled());
    // The test emits aboutToShow again after each change of state, so that the rules run against
    // the new state without a menu popping up.
    CurrentRecorder().RecorderOnline = true;
    emit Form().Menu("Recorder1")->aboutToShow();
    EXPECT_TRUE(Form().Action("RetrieveData1")->isEnabled());
    EXPECT_TRUE(Form().Action("Disconnect1")->isEnabled());
    // RecorderOnline stays true here, so the item going grey is due to the missing sleep
    // operations alone.
    ResetSleepOperations();
    emit Form().Menu("Recorder1")->aboutToShow();
    EXPECT_FALSE(Form().Action("Disconnect1")->isEnabled());
    // Put back off-line, because the Preferences checks below start from that state.
    CurrentRecorder().RecorderOnline = false;
    // The entry function registers the chart window as the data view: "Current" is offered,
    // and withdrawn while no view is registered.
    emit Form().Menu("DataTrend1")->aboutToShow();
    EXPECT_TRUE(Form().Action("ViewCurrentDAT")->isEnabled());
    ResetDataViewOpener();
    emit Form().Menu("DataTrend1")->aboutToShow();
    EXPECT_FALSE(Form().Action("ViewCurrentDAT")->isEnabled());
    EXPECT_TRUE(Form().Action("DataTrendBPD")->isVisible());
    EXPECT_FALSE(Form().Action("DataTrendTNR")->isVisible());
    // Preferences: model 2's battery-calculation item off-line only; with a recorder known
    // but off-line it would open nothing, so it is shown disabled.
    QAction* battCalc = Form().Action("SetBattCalc");
    // Three combinations are walked through: no recorder and off-line gives visible and enabled,
    // recorder known but off-line gives visible and disabled, on-line gives hidden.
    CurrentLogger->NoRecorder = true;
    emit Form().Menu("Preferences1")->aboutToShow();
    EXPECT_TRUE(battCalc->isVisible());
    EXPECT_TRUE(battCalc->isEnabled());
    CurrentLogger->NoRecorder = false;
    emit Form().Menu("Preferences1")->aboutToShow();
    EXPECT_TRUE(battCalc->isVisible());
    EXPECT_FALSE(battCalc->isEnabled());
    CurrentRecorder().RecorderOnline = true;
    emit Form().Menu("Preferences1")->aboutToShow();
    EXPECT_FALSE(battCalc->isVisible());
    CurrentRecorder().RecorderOnline = false;
}

TEST_F(ApplicationTest, FirstStartAndCloseStoreTheModel) {
    ASSERT_TRUE(Start());
    // isDir() and not a mere existence check, since a plain file of that name would satisfy the
    // latter.
    EXPECT_TRUE(QFileInfo(dir.filePath("Kvo Brivo PU")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("NMS")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("RBD")).isDir());
    // Scripted first, as close() asks its question before it returns.
    presenter->Script({IDOK});
    EXPECT_TRUE(Form().close());
    EXPECT_EQ(presenter->Calls().back().Text, "Quit Pantrell?");
    Registry reg("Pantrell");
    // The defaults 0 and empty text differ from the expected values, so an entry that was not
    // written cannot pass.
    EXPECT_EQ(reg.ReadInteger("Recorder", "Nr", 0), 3);
    EXPECT_EQ(reg.ReadString("Recorder", "Type", ""), "Kvo Brivo PU");
}

TEST_F(ApplicationTest, RefusedCloseKeepsTheWindow) {
    ASSERT_TRUE(Start());
    presenter->Script({IDCANCEL});
    EXPECT_FALSE(Form().close());
    EXPECT_TRUE(Form().isVisible());
    // Asks for existence instead of reading a value: a refused close must leave no entry behind.
    EXPECT_FALSE(Registry("Pantrell").ValueExists("Recorder", "Nr"));
}

TEST_F(ApplicationTest, AFileWhereTheTypeFolderShouldBeEndsTheStart) {
    // Written before the start, while the name is still free for a plain file.
    WriteFileBytes(dir.filePath("Kvo Brivo PU"), "in the way");
    EXPECT_FALSE(Start());
    EXPECT_EQ(error, "Cannot create " + dir.filePath("Kvo Brivo PU") + ": it is a file");
    EXPECT_EQ(presenter->Calls().back().Text, error);
    // Form() is not used here, as no main window should exist. The cast gives null for other
    // widget classes, so the loop fails just for a main form that was left over.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TMainForm*>(w), nullptr);
}

// Begins each test with model 2 current, a MID file name, one open text window and the freeze flag
// set. A model change must clear these, and a refused or needless one must keep them.
class RecorderTypeTest : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, so the tests can rely
        // on a running program.
        ASSERT_TRUE(Start());
        // The edition allows model 2 only; tests allow a second model.
        CreateCurrentLogger({KvoBrivoNr, KvoCTDNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        Form().State.Files.MidFileName = dir.filePath("7K1234.MID");
        WriteFileBytes(dir.filePath("note.txt"), "text");
        Form().ViewTextFile(dir.filePath("note.txt"), false);
        // Baseline for the window counts: 1 means untouched, an empty list means the change closed
        // it.
        ASSERT_EQ(Form().Workspace->subWindowList().size(), 1);
        ConversionSettings().FreezeDef.UseFreeze = true;
    }
};

TEST_F(RecorderTypeTest, SameModelChangesNothing) {
    ChooseModel(KvoBrivoNr);
    EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);
    EXPECT_EQ(Form().Workspace->subWindowList().size(), 1);
    EXPECT_EQ(Form().State.Files.MidFileName, dir.filePath("7K1234.MID"));
    EXPECT_TRUE(ConversionSettings().FreezeDef.UseFreeze);
    // Choosing the current model must not even write it, in contrast to a real change, which is
    // stored at once.
    EXPECT_FALSE(Registry("Pantrell").ValueExists("Recorder", "Nr"));
}

TEST_F(RecorderTypeTest, ChangeResetsTheStateAndWritesTheModelAtOnce) {
    ChooseModel(KvoCTDNr);
    EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoCTDNr);
    // Read without closing the program, which proves that the change itself stored the number.
    EXPECT_EQ(Registry("Pantrell").ReadInteger("Recorder", "Nr", 0), 7);
    EXPECT_TRUE(Form().Workspace->subWindowList().isEmpty());
    EXPECT_TRUE(Form().State.Files.MidFileName.isEmpty());
    EXPECT_FALSE(ConversionSettings().FreezeDef.UseFreeze);
    EXPECT_EQ(CurrentRecorder().RidImage.size(), LoggerImageSize(KvoCTDNr));
    // The cast brings the table's baud rate to the signed type of the port setting, so both sides
    // compare alike.
    EXPECT_EQ(Form2.ComBaudRate, static_cast<int32_t>(LoggerTypeTable[KvoCTDNr].Baud));
    const QString typeDir = dir.filePath(TCurrentLogger::TypeDisplayName(KvoCTDNr, false));
    EXPECT_TRUE(QFileInfo(typeDir).isDir());
    EXPECT_EQ(TypeDataDir, typeDir);
    // The title carries the new type folder with a closing slash, which TypeDataDir itself lacks.
    EXPECT_TRUE(Form().windowTitle().contains(" - " + CurrentLogger->GetDisplayName() + " - " + typeDir + "/"));
}

TEST_F(RecorderTypeTest, ADisallowedModelKeepsEverything) {
    // Model 10 falls back to model 2, the current one: nothing happens.
    Form().ChangeRecorderType(KvoLogicCTDNr, true);
    EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);
    EXPECT_EQ(Form().Workspace->subWindowList().size(), 1);
    EXPECT_EQ(Form().State.Files.MidFileName, dir.filePath("7K1234.MID"));
    EXPECT_TRUE(ConversionSettings().FreezeDef.UseFreeze);
}

TEST_F(RecorderTypeTest, FolderThatCannotBeCreatedChangesNothing) {
    const QString typeDir = dir.filePath(TCurrentLogger::TypeDisplayName(KvoCTDNr, false));
    // Blocks the new model's folder. The folder has to be tried before the old state is cleared,
    // or the failure would leave a half-changed session.
    WriteFileBytes(typeDir, "in the way");
    Form().ChangeRecorderType(KvoCTDNr, true);
    EXPECT_EQ(presenter->Calls().back().Text, "Cannot create " + typeDir + ": it is a file");
    EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);
    EXPECT_EQ(Form().Workspace->subWindowList().size(), 1);
    EXPECT_TRUE(ConversionSettings().FreezeDef.UseFreeze);
    EXPECT_FALSE(Registry("Pantrell").ValueExists("Recorder", "Nr"));
}

TEST_F(ApplicationTest, SerialPortsTakesATypedPath) {
    ASSERT_TRUE(Start());
    // A marker that must be overwritten; without it, a field that was never touched could not be
    // told from one that was reset.
    Form().SetStatusText(2, "x");
    WithModal(Form().Action("SettingsCommPortDefinition"), [](QWidget* modal) {
        auto* path = modal->findChild<QLineEdit*>("TypedPath");
        ASSERT_NE(path, nullptr);
        path->setText("/dev/pts/42");
        modal->findChild<QRadioButton*>("RbPOFF")->setChecked(true);
        // Ends the dialog with OK, which lets trigger() in WithModal return and the checks below
        // run.
        static_cast<TMasterForm*>(modal)->done(mrOk);
    });
    EXPECT_EQ(Form2.ComPortNumber, "/dev/pts/42");
    EXPECT_EQ(Form().StatusText(2), "     ");
    EXPECT_EQ(Form().StatusText(3), "---");
}

} // namespace
