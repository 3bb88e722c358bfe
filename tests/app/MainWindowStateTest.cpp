/*
 * Checks the decisions behind the main window without opening one: paths and captions, port text,
 * edition defaults, saved session state, folder creation, and the questions at start and close.
 * Most tests walk a table of cases and call one function per row. A recording view and a recording
 * presenter stand in for the user, giving set answers and keeping what was asked. The session and
 * close tests also change global state, which they reset at their end.
 */
#include "RecordingShellView.h"
#include "core/GlobalVariablesReset.h"

#include "app/MainWindowState.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "link/Com4.h"
#include "platform/AppPaths.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A separator is added only where it is missing. An empty path stays empty, since a lone "/" would
// name the root of the file system.
TEST(MainWindowState, DataPathAlwaysEndsInASeparator) {
    TMainWindowState s;
    const struct {
        QString in, out;
    } cases[] = {{"/data/Kvo", "/data/Kvo/"}, {"/data/Kvo/", "/data/Kvo/"}, {"", ""}};
    for (const auto& c : cases) {
        SetDataPath(s, c.in);
        EXPECT_EQ(s.DataPath, c.out);
    }
}

// An empty name goes together with its dash, so no " -  - " is left in the caption.
TEST(MainWindowState, CaptionLeavesOutAnEmptyRecorderName) {
    EXPECT_EQ(MainCaption("Pantrell 4.00", "Kvo Brivo PU", "", "/d/"), "Pantrell 4.00 - Kvo Brivo PU - /d/");
    EXPECT_EQ(MainCaption("Pantrell 4.00", "Kvo Brivo PU", "K1234", "/d/"), "Pantrell 4.00 - Kvo Brivo PU - K1234 - /d/");
}

// A bare number becomes a COM name and a leading "/dev/" is cut, so "/dev/pts/4" shows as "pts/4";
// a closed port shows "---". Models 25 and 31 show "USB" outside production whatever the port is
// called, and 25 does so even while it is closed.
TEST(MainWindowState, PortPanel) {
    const struct {
        int model;
        bool production, open;
        QString port, text;
    } cases[] = {
        {2, false, true, "3", "COM3"},
        {2, false, true, "ttyUSB0", "ttyUSB0"},
        {2, false, true, "/dev/pts/4", "pts/4"},
        {2, false, false, "/dev/pts/4", "---"},
        {25, false, false, "3", "USB"},
        {31, false, true, "3", "USB"},
        {32, true, true, "ttyS0", "ttyS0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortPanelText(static_cast<TLoggerType>(c.model), c.production, c.open, c.port), c.text) << c.model;
}

// The argument is the edition. The caption carries that edition's file pattern in brackets:
// edition 3 lacks the *.BPD of edition 2, while edition 1 adds *.BCD, *.TNR, *.ACC and *.MAG to
// it.
TEST(MainWindowState, EditionDefaults) {
    EXPECT_EQ(DefaultRecorderNr(1), 7);
    EXPECT_EQ(DefaultRecorderNr(2), 3);
    EXPECT_EQ(DefaultRecorderNr(3), 5);
    EXPECT_EQ(ImportBrowseCaption(2), "Browse for Datafile to Import (*.DAT;*.DAB;*.TSD;*.ROC;*.BPD;*.A90)");
    EXPECT_EQ(ImportBrowseCaption(3), "Browse for Datafile to Import (*.DAT;*.DAB;*.TSD;*.ROC;*.A90)");
    EXPECT_EQ(ImportDataFilePattern(1), "*.DAT;*.DAB;*.TSD;*.ROC;*.BCD;*.BPD;*.A90;*.TNR;*.ACC;*.MAG");
}

TEST(MainWindowState, SessionStateRestoresWhatAFailedOpeningChanged) {
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->RecorderName = "K0001";
    TMainWindowState s;
    s.PrevRecorderName = "K0000";
    s.Files.RidFileName = "/d/K0001.RID";
    s.Files.SeqNr = 4;
    s.TypeDir = "/d";
    TypeDataDir = "/d";
    SetDataPath(s, "/d/K0001");
    s.UserDataDir = "/u";
    s.RecentMeasurements.MoveToFront("/d/4K0001.MID");
    // The snapshot covers more than s: the recorder name lives in CurrentLogger and TypeDataDir is
    // a global, and both must come back too.
    const TSessionState saved = SaveSessionState(s);

    CurrentLogger->RecorderName = "K0002";
    // Emptying the whole state means the values checked below can only come from the snapshot.
    s = {};
    TypeDataDir = "/other";
    RestoreSessionState(saved, s);
    EXPECT_EQ(CurrentLogger->RecorderName, "K0001");
    EXPECT_EQ(s.PrevRecorderName, "K0000");
    EXPECT_EQ(s.Files.RidFileName, "/d/K0001.RID");
    EXPECT_EQ(s.Files.SeqNr, 4);
    EXPECT_EQ(TypeDataDir, "/d");
    EXPECT_EQ(s.DataPath, "/d/K0001/");
    EXPECT_EQ(s.UserDataDir, "/u");
    EXPECT_EQ(s.RecentMeasurements.Items(), QStringList{"/d/4K0001.MID"});
    ResetCurrentLogger();
    ResetGlobalVariables();
}

// A folder there is taken as it is, a link to one kept elsewhere included; anything else at the
// name is named after it, and nothing is made where a link leads.
TEST(MainWindowState, AFolderIsMadeOnlyWhereNothingElseIsAtItsName) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Kvo Brivo PU");
    const QString elsewhere = dir.filePath("elsewhere");
    const QString nowhere = dir.filePath("nowhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // symlink takes the target first and the new name second. The target need not exist, which is
    // how the link to nothing is made.
    const auto link = [&folder](const QString& to) {
        return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(folder).constData()) == 0;
    };
    const struct {
        const char* what;
        std::function<bool()> plant;
        QString reason; // empty: taken
    } cases[] = {
        {"a file", [&] { WriteFileBytes(folder, "not a folder"); return true; }, "it is a file"},
        {"a link to nothing", [&] { return link(nowhere); }, "it is a symbolic link"},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(folder).constData(), 0600) == 0; },
         "it is a FIFO (named pipe)"},
        {"a link to a folder elsewhere", [&] { return link(elsewhere); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant());
        // No value means the folder can be used; otherwise the error text names the path and what
        // lies there.
        if (c.reason.isEmpty())
            EXPECT_EQ(CreateFolderError(folder), std::nullopt);
        else
            EXPECT_EQ(CreateFolderError(folder), "Cannot create " + folder + ": " + c.reason);
        // Following the dangling link while making the folder would create this target.
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        // Frees the name for the next row. For a link this removes the link itself, not the folder
        // it leads to.
        ASSERT_TRUE(QFile::remove(folder));
    }
    // Missing parents are made as well: "a" does not exist before this call.
    EXPECT_EQ(CreateFolderError(dir.filePath("a/b")), std::nullopt);
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b")).isDir());
}

// Value 0 asks, 1 opens the port, 2 runs the wizard and 5 does nothing. Yes runs the wizard at
// once, and with remember also stores 2. No opens the port only when remembered, storing 1; a
// plain No does nothing, so 0 stays and the question returns.
TEST(MainWindowState, StartupQuestion) {
    const QString question = QStringLiteral("Run recorder connection wizard?");
    const struct {
        int value;
        bool wizard, yes, remember;
        bool asked;
        std::vector<int> written;
        int wizardRuns, portOpens;
    } cases[] = {
        {0, true, true, false, true, {}, 1, 0},
        {0, true, true, true, true, {2}, 1, 0},
        {0, true, false, false, true, {}, 0, 0}, // asked again next time
        {0, true, false, true, true, {1}, 0, 1},
        {1, true, true, false, false, {}, 0, 1},
        {2, true, true, false, false, {}, 1, 0},
        {5, true, true, false, false, {}, 0, 0},
        // Without a wizard 0 and 2 do nothing, 1 still opens the port.
        {0, false, true, true, false, {}, 0, 0},
        {2, false, true, false, false, {}, 0, 0},
        {1, false, true, false, false, {}, 0, 1},
    };
    for (const auto& c : cases) {
        // A new view for each row, so its records and counts start empty.
        RecordingShellView v;
        v.hasWizard = c.wizard;
        v.yesAnswer = c.yes;
        v.rememberAnswer = c.remember;
        RunStartupQuestion(c.value, v);
        // The row number for failure messages. It works only because c refers into the array; a
        // copy would give a meaningless difference.
        const std::string at = std::to_string(&c - cases);
        EXPECT_EQ(v.asked, c.asked ? QStringList{question} : QStringList{}) << at;
        EXPECT_EQ(v.startupWrites, c.written) << at;
        EXPECT_EQ(v.wizardRuns, c.wizardRuns) << at;
        EXPECT_EQ(v.portOpens, c.portOpens) << at;
    }
}

// A legacy recorder on-line refuses to close even though the box is answered with OK; otherwise
// the answer decides. A powered port lengthens the question, and model 0 also gets the cable
// warning and its icon. The closing line is logged only when the port was powered and quitting was
// confirmed.
TEST(MainWindowState, CloseQuery) {
    QTemporaryDir dir;
    // Set before the first row, so the log read and counted below lies in the temporary folder.
    AppPaths::setRoot(dir.path());
    const QString quit = QStringLiteral("Quit Pantrell?");
    const struct {
        const char* name;
        bool online, legacy, powered;
        int model;
        int answer;
        bool closes;
        QString caption, text;
        int icon;
        bool logged;
    } cases[] = {
        {"legacy on-line (serial 549)", true, true, false, 0, IDOK, false, "Sorry!",
         "The recorder is on-line!\rPlease put the recorder to sleep or start a new measurement sequence", MB_ICONWARNING, false},
        {"serial 550 on-line", true, false, false, 0, IDOK, true, "Exit Pantrell", quit, MB_ICONQUESTION, false},
        {"powered, cable model", false, false, true, 0, IDOK, true, "Exit Pantrell",
         quit + "\rIMPORTANT!\rUnplug cable from recorder before quitting!", MB_ICONWARNING, true},
        {"powered, box model", false, false, true, 2, IDOK, true, "Exit Pantrell", quit + "\r", MB_ICONQUESTION, true},
        {"powered, Cancel", false, false, true, 2, IDCANCEL, false, "Exit Pantrell", quit + "\r", MB_ICONQUESTION, false},
        {"plain", false, false, false, 2, IDOK, true, "Exit Pantrell", quit, MB_ICONQUESTION, false},
        {"plain, Cancel", false, false, false, 2, IDCANCEL, false, "Exit Pantrell", quit, MB_ICONQUESTION, false},
    };
    for (const auto& c : cases) {
        auto presenter = RecordingPresenter::Install();
        presenter->Script({c.answer});
        // The log keeps growing from row to row, so lines are counted before and after instead of
        // expecting a fixed total.
        const int linesBefore = static_cast<int>(ReadFileBytes(EventLog::LogFileName()).count("\r\n"));
        TCloseQueryInput in{c.online, c.legacy, c.powered, static_cast<TLoggerType>(c.model), "Pantrell"};
        // What still uses the port ends once quitting is confirmed, while the port is open.
        Form2.PortPowered = c.powered;
        int ended = 0;
        bool poweredThen = false;
        // Runs inside FormCloseQuery and notes the port's state at that moment. Were it called
        // after the port is switched off, poweredThen would be false in the powered rows that
        // close.
        in.BeforePortClose = [&] {
            ++ended;
            poweredThen = Form2.PortPowered;
        };
        EXPECT_EQ(FormCloseQuery(in), c.closes) << c.name;
        EXPECT_EQ(ended, c.closes ? 1 : 0) << c.name;
        EXPECT_EQ(poweredThen, c.closes && c.powered) << c.name;
        // Must hold before front() is used, which is undefined on an empty list.
        ASSERT_EQ(presenter->CallCount(), 1u) << c.name;
        const auto call = presenter->Calls().front();
        EXPECT_EQ(call.Caption, c.caption) << c.name;
        EXPECT_EQ(call.Text, c.text) << c.name;
        // The flags can carry other bits, such as the buttons, so only the icon part is compared.
        EXPECT_EQ(call.Flags & MB_ICONMASK, c.icon) << c.name;
        const QByteArray log = ReadFileBytes(EventLog::LogFileName());
        EXPECT_EQ(log.count("\r\n") - linesBefore, c.logged ? 1 : 0) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.endsWith("]Closed Pantrell\r\n")) << c.name;
        }
    }
    ResetMessagePresenter();
    ResetCom4ForTests();
    ResetGlobalVariables();
    AppPaths::reset();
}

} // namespace
