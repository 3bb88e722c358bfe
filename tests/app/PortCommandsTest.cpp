/*
 * Runs the port dialog command, the port search and the connection check against simulated serial
 * links, then compares the chosen port, the power state, the panel texts and the message boxes
 * they leave behind. SetUp gives Form2 a link factory that notes each requested device in opened
 * and refuses those in missing, so a test decides success or failure by filling missing before it
 * calls a command. Answers to boxes come from the presenter's script, answers to the port dialog
 * from Dialog. Form2 and CurrentLogger are program-wide, so the fixture prepares them before a
 * test and resets them after it.
 */
#include "RecordingShellView.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"

#include "app/PortCommands.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "link/Com4.h"
#include "platform/AppPaths.h"
#include "recsim/Presets.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Ports on a simulated box: every device opens except those the test marks as missing.
class PortCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
        presenter = RecordingPresenter::Install();
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        Form2.ComBaudRate = 4800;
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle),
                                                  recsim::MakeOptions(recsim::Preset::Idle));
        // The lambda reads missing and engine at the moment of each open, so a test may change
        // missing after SetUp, but engine has to exist before the first port is opened.
        Form2.SetSerialLinkFactory([this](const QString& device) -> std::unique_ptr<ILink> {
            // Noted before the refusal below, so opened also lists attempts that failed.
            opened << device;
            if (missing.contains(device))
                return nullptr;
            return std::make_unique<SimLink>(*engine);
        });
    }
    void TearDown() override {
        // The factory holds a pointer to this fixture, so Form2 is reset here, while the fixture
        // and its engine still exist.
        ResetCom4ForTests();
        ResetPortCandidates();
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetGlobalVariables();
        // Undoes the setRoot of the log test, whose temporary folder is gone by now.
        AppPaths::reset();
    }
    // A dialog that answers with Port and PowerOn (OK) or Cancel, and records what it got.
    TComPortDialog Dialog(bool ok, QString port, bool powerOn) {
        // Captures by value because the lambda runs after Dialog has returned. The capitalised
        // parameters are the command's own variables, the lower-case ones the answers to write
        // into them.
        return [=, this](bool& PowerOn, QString& Port) {
            // Taken before the answers overwrite the references, so it holds what the command
            // passed in.
            dialogGot = {PowerOn, Port};
            // Cancel leaves both references untouched; the port and power given to Dialog then
            // never reach the command.
            if (!ok)
                return false;
            PowerOn = powerOn;
            Port = port;
            return true;
        };
    }
    // Brings Form2 to a known open port. A failed ASSERT returns from this helper only, and the
    // calling test goes on.
    void OpenAt(const QString& port) {
        Form2.ComPortNumber = port;
        ASSERT_TRUE(OpenComPort(KvoBrivoNr));
    }

    // Declared first, so it is constructed before the engine and destroyed after it.
    VirtualClockScope clock;
    std::unique_ptr<recsim::Engine> engine;
    std::shared_ptr<RecordingPresenter> presenter;
    RecordingShellView view;
    QStringList opened;
    // Matched against the full device path: to refuse ttyUSB1, list /dev/ttyUSB1.
    QStringList missing;
    std::pair<bool, QString> dialogGot;
};

TEST_F(PortCommandsTest, RefusedWhileOnline) {
    CurrentRecorder().RecorderOnline = true;
    bool shown = false;
    // The assignment is also the return value, so a dialog that was shown by mistake would answer
    // OK and set shown.
    SettingsCommPortDefinitionExecute(view, [&](bool&, QString&) { return shown = true; });
    EXPECT_FALSE(shown);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls().front().Caption, QString());
    EXPECT_EQ(presenter->Calls().front().Text,
              "The recorder is on-line!\rBefore changing com ports the recorder must be off-line");
    EXPECT_EQ(view.portStatusShown, 0);
}

TEST_F(PortCommandsTest, SamePortNoBlinkAnotherPortBlinksFourSteps) {
    // Four texts go with three pauses of 100 in the second case below, one pause fewer than texts.
    const QStringList blink{"**   ", "   **", "*****", "     "};
    // The blink needs both a different port and power on. The last row moves to /dev/pts/7 with
    // power off: one blank text, no pause, and the port stays closed.
    const struct {
        QString chosen;
        bool powerOn;
        QStringList panel2;
        std::vector<int> pauses;
        bool openAfter;
    } cases[] = {
        {"ttyUSB0", true, {"PowOn"}, {}, true},
        {"/dev/pts/7", true, blink + QStringList{"PowOn"}, {100, 100, 100}, true},
        {"ttyUSB0", false, {"     "}, {}, false},
        {"/dev/pts/7", false, {"     "}, {}, false},
    };
    for (const auto& c : cases) {
        RecordingShellView v;
        // Each round starts from ttyUSB0 open again, since the round before may have left another
        // port or a closed one.
        OpenAt("ttyUSB0");
        SettingsCommPortDefinitionExecute(v, Dialog(true, c.chosen, c.powerOn));
        EXPECT_EQ(dialogGot, (std::pair<bool, QString>{true, "ttyUSB0"}));
        EXPECT_EQ(Form2.ComPortNumber, c.chosen);
        // OK stores the settings once, even when the same port was chosen again.
        EXPECT_EQ(v.appWrites, 1);
        EXPECT_EQ(v.Panel2(), c.panel2) << c.chosen.toStdString() << c.powerOn;
        EXPECT_EQ(v.pauses, c.pauses);
        EXPECT_EQ(Form2.PortPowered, c.openAfter);
        EXPECT_GE(v.portStatusShown, 1);
    }
    // opened gathers over all rounds. The exact match shows that a full path reaches the factory
    // as typed, with no second /dev/ in front.
    EXPECT_TRUE(opened.contains("/dev/pts/7"));
}

TEST_F(PortCommandsTest, CancelRestoresPortAndPower) {
    OpenAt("ttyUSB0");
    SettingsCommPortDefinitionExecute(view, Dialog(false, "/dev/pts/9", false));
    EXPECT_EQ(Form2.ComPortNumber, "ttyUSB0");
    EXPECT_TRUE(Form2.PortPowered);
    EXPECT_EQ(view.Panel2(), QStringList{"PowOn"});
    // A cancelled dialog writes no settings.
    EXPECT_EQ(view.appWrites, 0);

    RecordingShellView v;
    // Closing keeps the port name, so this half starts with a port that is chosen but closed;
    // Cancel must then neither open it nor touch the panel.
    CloseComPort();
    SettingsCommPortDefinitionExecute(v, Dialog(false, "/dev/pts/9", true));
    EXPECT_EQ(Form2.ComPortNumber, "ttyUSB0");
    EXPECT_FALSE(Form2.PortPowered);
    EXPECT_TRUE(v.Panel2().isEmpty());
}

TEST_F(PortCommandsTest, UnopenableTypedPathIsKeptAndReported) {
    missing << "/dev/pts/99";
    SettingsCommPortDefinitionExecute(view, Dialog(true, "/dev/pts/99", true));
    EXPECT_EQ(Form2.ComPortNumber, "/dev/pts/99");
    EXPECT_FALSE(Form2.PortPowered);
    // Only the final text counts here; texts shown before the failed open are left free.
    EXPECT_EQ(view.Panel2().last(), "-Off-");
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls().front().Caption, "Communication Fault!");
    // The fault names the port that failed and why (the fake link's reason).
    EXPECT_EQ(presenter->Calls().front().Text, "Device error\rUnable to access the communication port\r"
                                               "Port disable /Power off!\r/dev/pts/99: no serial link");
}

// With no port chosen (a first start) there is nothing to open: no fault box, nothing probed.
TEST_F(PortCommandsTest, OpeningTheChosenPortIsQuietWithoutOne) {
    // Both "0" and an empty name mean that no port is chosen.
    for (const QString& none : {QStringLiteral("0"), QString()}) {
        RecordingShellView v;
        Form2.ComPortNumber = none;
        OpenChosenRecorderPort(v);
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_FALSE(Form2.PortPowered);
        // The port status is still refreshed once, although nothing was opened.
        EXPECT_EQ(v.portStatusShown, 1);
    }
    Form2.ComPortNumber = "ttyUSB0";
    OpenChosenRecorderPort(view);
    // The short name gets /dev/ in front. opened was not cleared, so equality also shows that the
    // rounds above opened nothing.
    EXPECT_EQ(opened, QStringList{"/dev/ttyUSB0"});
    EXPECT_TRUE(Form2.PortPowered);
    EXPECT_EQ(view.Panel2(), QStringList{"PowOn"});
}

TEST_F(PortCommandsTest, SearchOffersEachOpenablePortWithTheQuestion) {
    const QString question = QStringLiteral("Did the yellow PC-lnk light turn on?");
    SetPortCandidates([] { return QStringList{"ttyUSB0", "ttyUSB1", "/dev/pts/3"}; });
    missing << "/dev/ttyUSB1";
    Form2.ComPortNumber = "/dev/pts/3";
    // Two answers serve three candidates: ttyUSB0 gets No, ttyUSB1 does not open and is passed
    // over without a question, /dev/pts/3 gets Yes and ends the search.
    presenter->Script({IDNO, IDYES});
    EXPECT_TRUE(SearchComPort(view));
    EXPECT_EQ(Form2.ComPortNumber, "/dev/pts/3");
    ASSERT_EQ(presenter->CallCount(), 2u);
    EXPECT_EQ(presenter->Calls()[0].Text, "ttyUSB0\r" + question);
    EXPECT_EQ(presenter->Calls()[0].Caption, "Com Port Wizard");
    EXPECT_EQ(presenter->Calls()[1].Text, "/dev/pts/3\r" + question);
    EXPECT_EQ(view.Panel2(), QStringList{"PowOn"});
    EXPECT_EQ(view.appWrites, 1);
}

TEST_F(PortCommandsTest, SearchAnsweredNoEverywhereRestoresThePort) {
    SetPortCandidates([] { return QStringList{"ttyUSB0", "ttyUSB1"}; });
    // Not among the candidates, so finding this name afterwards means it was put back and not left
    // over from the last port tried.
    Form2.ComPortNumber = "ttyS4";
    presenter->DefaultAnswer = IDNO;
    EXPECT_FALSE(SearchComPort(view));
    EXPECT_EQ(Form2.ComPortNumber, "ttyS4");
    EXPECT_FALSE(Form2.PortPowered);
    EXPECT_EQ(view.Panel2(), QStringList{"-Off-"});
    // The closing box comes after the questions, hence back().
    EXPECT_EQ(presenter->Calls().back().Text,
              "There are no other ports available, make sure that the cable/box is connected to the computer, turned "
              "on and not in use by any other program");
}

// Cancel on a port the search offers: nobody chose it, so the program is back on the port the
// user had, open when it was open (as the status bar still shows it), closed when it was closed.
TEST_F(PortCommandsTest, SearchCancelledPutsBackThePortTheUserHad) {
    // Traced for the open case: OpenAt opens /dev/pts/3, the search opens ttyS0, and Cancel opens
    // /dev/pts/3 again. The second candidate is never offered, so there is one box.
    const struct {
        bool wasOpen;
        QStringList opened;  // every open, the user's own first when it was open
        QStringList panel2;
    } cases[] = {
        {true, {"/dev/pts/3", "/dev/ttyS0", "/dev/pts/3"}, {"PowOn"}},
        {false, {"/dev/ttyS0"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wasOpen ? "open before" : "closed before");
        RecordingShellView v;
        presenter = RecordingPresenter::Install();
        // Cleared before OpenAt, so that the user's own open is counted.
        opened.clear();
        SetPortCandidates([] { return QStringList{"ttyS0", "/dev/pts/3"}; });
        if (c.wasOpen)
            OpenAt("/dev/pts/3");
        else
            Form2.ComPortNumber = "/dev/pts/3";
        presenter->Script({IDCANCEL});
        EXPECT_FALSE(SearchComPort(v));
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Text, "ttyS0\rDid the yellow PC-lnk light turn on?");
        EXPECT_EQ(Form2.ComPortNumber, "/dev/pts/3");
        EXPECT_EQ(Form2.ComPort() != nullptr, c.wasOpen);
        EXPECT_EQ(Form2.PortPowered, c.wasOpen);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(v.Panel2(), c.panel2);
        EXPECT_GE(v.portStatusShown, 1);
        // Putting the old port back is no new choice, so no settings are written.
        EXPECT_EQ(v.appWrites, 0);
        // The next case expects a closed port at its start.
        CloseComPort();
    }
}

TEST_F(PortCommandsTest, CheckConnectionOpensThePortOrSearches) {
    Form2.ComPortNumber = "ttyUSB0";
    EXPECT_TRUE(CheckComConnection(view));
    EXPECT_EQ(view.Panel2(), QStringList{"PowOn"});
    RecordingShellView v;
    // The port opened a moment ago is now refused, so the second check must fail instead of
    // relying on the earlier success. The empty candidate list leaves a search nothing to offer.
    missing << "/dev/ttyUSB0";
    SetPortCandidates([] { return QStringList{}; });
    EXPECT_FALSE(CheckComConnection(v));
    EXPECT_EQ(v.Panel2(), QStringList{"-Off-"});
}

// F10's "Device error" box goes to the application log as well, without its question.
TEST_F(PortCommandsTest, CheckConnectionLogsTheDeviceError) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Set before the command runs, so the log lands in an empty folder and holds this one entry.
    AppPaths::setRoot(root.path());
    missing << "/dev/pts/99";
    Form2.ComPortNumber = "/dev/pts/99";
    presenter->Script({IDNO});
    EXPECT_FALSE(CheckComConnection(view));
    ASSERT_EQ(presenter->CallCount(), 1u);
    QFile log(EventLog::LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    // Anchored at both ends, so further text, such as the question about searching, breaks the
    // match. The box separates its lines with a bare carriage return, the log with CR LF.
    const QRegularExpression line("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]Device error\r\n"
                                  "Unable to access the communication port\r\n"
                                  "/dev/pts/99: no serial link\r\n$");
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

// A port that does not open is named with the reason, and no other port is opened (the search
// powers each one it finds) unless the user says Yes.
TEST_F(PortCommandsTest, CheckConnectionNamesTheFailedPortAndAsksBeforeSearching) {
    const QString fault = "Device error\rUnable to access the communication port\r";
    const QString question = "Did the yellow PC-lnk light turn on?";
    // answer is for the first box only; a question from the search is answered Yes. With port "0"
    // there is no device to name or try, so the text drops "other" and opened stays empty.
    const struct {
        QString port;
        int answer;
        QString text;
        QStringList opened; // every port the program tried to open, in order
    } cases[] = {
        {"/dev/pts/99",
         IDNO,
         fault + "/dev/pts/99: no serial link\r\rSearch the other serial ports?",
         {"/dev/pts/99"}},
        {"0", IDNO, fault + "No communication port is chosen.\r\rSearch the serial ports?", {}},
        {"/dev/pts/99",
         IDYES,
         fault + "/dev/pts/99: no serial link\r\rSearch the other serial ports?",
         {"/dev/pts/99", "/dev/ttyS0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString() + (c.answer == IDYES ? " Yes" : " No"));
        RecordingShellView v;
        presenter = RecordingPresenter::Install();
        opened.clear();
        missing = QStringList{"/dev/pts/99"};
        int searched = 0;
        // Asking for the candidates marks the start of a search, so the counter shows whether one
        // ran.
        SetPortCandidates([&] {
            ++searched;
            return QStringList{"ttyS0"};
        });
        Form2.ComPortNumber = c.port;
        // After No the second answer stays unused.
        presenter->Script({c.answer, IDYES});
        EXPECT_EQ(CheckComConnection(v), c.answer == IDYES);
        ASSERT_GE(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, "Communication Fault!");
        EXPECT_EQ(presenter->Calls()[0].Text, c.text);
        // The mask keeps the button bits only, so an icon flag in the same word does not disturb
        // the comparison.
        EXPECT_EQ(presenter->Calls()[0].Flags & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(opened, c.opened);
        if (c.answer == IDYES) {
            EXPECT_EQ(searched, 1);
            ASSERT_EQ(presenter->CallCount(), 2u);
            EXPECT_EQ(presenter->Calls()[1].Text, "ttyS0\r" + question);
            EXPECT_EQ(Form2.ComPortNumber, "ttyS0");
        } else {
            EXPECT_EQ(searched, 0);
            EXPECT_EQ(presenter->CallCount(), 1u);
            EXPECT_EQ(v.Panel2(), QStringList{"-Off-"});
            // Declining the search keeps the failed port as the chosen one.
            EXPECT_EQ(Form2.ComPortNumber, c.port);
        }
        CloseComPort();
    }
}

} // namespace
