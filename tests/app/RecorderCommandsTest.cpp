/*
 * Runs the connect, retrieve, sleep, disconnect and start commands against fakes and checks the
 * boxes, log lines, view calls and global state they leave. The fixture puts lambdas into the
 * global RecorderOperations() table; they return what the fixture's fields say and record how they
 * were called. A test sets those fields, scripts the box answers, calls the command with a
 * recording view, then compares the records. CurrentRecorder(), CurrentLogger, Form2 and
 * RidCrcTest are shared global state, so they are reset around each test, and the table-driven
 * tests set the fields they depend on again for each row.
 */
#include "RecordingShellView.h"
#include "core/ConnectionOptions.h"
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/RecorderBase.h"
#include "platform/DateTime.h"

#include "app/RecorderCommands.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "core/LoggerGroup.h"
#include "core/LoggerType.h"
#include "recorder/SequenceTexts.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "recorder/RegisterDumps.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "sequence/NmsDefinition.h"
#include "sequence/SequenceServicesImpl.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Shared by the retrieve, sleep and start refusals, which differ in the caption alone. Texts are
// compared whole, so the \r line break must match too.
const QString NotOnline = QStringLiteral("The recorder is not on-line!\rStart by connecting to the recorder");

// Takes the place of the sleep commands sent to the recorder. Each call becomes one line of text,
// so a test can compare the whole command sequence with a string list; an empty list proves that
// no command was sent.
class FakeSleep : public ISleepOperations {
public:
    bool ActivateSleepMode() override {
        calls << QStringLiteral("activate");
        return result;
    }
    // The flags are written as 0 or 1, so "update 0 0 3 0" means no clock test, no sequence number
    // reset, mode byte 3 and no battery write. The last argument is left out of the text, so the
    // expectations are independent of its value.
    bool UpdateSettingsAndSleep(bool RunClockTest, bool ResetSeqNr, uint8_t ModeByte, bool WriteBattery, uint16_t) override {
        calls << QStringLiteral("update %1 %2 %3 %4").arg(RunClockTest).arg(ResetSeqNr).arg(ModeByte).arg(WriteBattery);
        return result;
    }
    // Returned by both commands and read at call time, so a test can change it between calls on
    // the same object.
    bool result = true;
    QStringList calls;
};

// Each test gets a new fixture object, so the counters and fake settings below start from their
// initialisers; the global state does not, which is what ResetAll is for.
class RecorderCommandsTest : public ::testing::Test {
protected:
    // The order matters: the temporary root comes first so that files land in it, then the reset,
    // and after it everything the reset would wipe, such as the logger and the operations. A
    // failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        ResetAll();
        presenter = RecordingPresenter::Install();
        // Model, type and image size must agree. The tests write byte 45 of the RID image, and
        // that write is asserted to succeed, so the images need their size before a test body
        // runs.
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->RecorderName = QStringLiteral("T1234");
        ResizeMemoryImages(KvoBrivoNr);
        // Sets the path without creating the folder; the test that needs a settings file in place
        // makes the folder itself.
        TypeDataDir = dir.path() + QStringLiteral("/Kvo Brivo PU");
        shell.files.RidFileName = dir.filePath(QStringLiteral("T1234.RID"));
        shell.files.MidFileName = dir.filePath(QStringLiteral("7T1234.MID"));
        Form2.ComPortNumber = QStringLiteral("0"); // no port: the commands must not need one

        TRecorderOperations& ops = RecorderOperations();
        // Notes CommBusy at the moment of the call, because the command lowers the flag again
        // before it returns and a test could not see it afterwards. The recorder goes on-line just
        // on success, as the commands that follow a connect expect.
        ops.ConnectAndGetRecorderId = [this](uint8_t Mode) {
            connectModes.push_back(Mode);
            commBusyDuringConnect = Form2.CommBusy.load();
            if (connectResult)
                CurrentRecorder().RecorderOnline = true;
            return connectResult;
        };
        // The returned number is the byte count of the retrieval, and 0 makes the command report
        // failure. Dropping RecorderOnline here imitates a link that is lost while the data is
        // being read.
        ops.RetrieveRecorderData = [this](uint8_t User, uint8_t Quick) {
            retrieveCalls.emplace_back(User, Quick);
            if (retrieveLeavesOffline)
                CurrentRecorder().RecorderOnline = false;
            return retrieveBytes;
        };
        // Asked separately from the byte count, so a test can have data arrive (1000 bytes) and
        // its conversion fail.
        ops.RetrievedDataConverted = [this] { return retrieveConverted; };
        ops.EditRetrieveOptions = [this] {
            ++optionDialogs;
            return optionsResult;
        };
        ops.DecodeLastMeasurement = [this](bool) { ++lastMeasurementDecodes; };
        ops.MeasurementFromIdMemory = [this] { ++idMemoryCopies; };
    }
    // The installed lambdas point at this fixture or at locals of a test body, so the operations
    // table must be reset before the object goes away.
    void TearDown() override {
        ResetAll();
        ResetMessagePresenter();
        AppPaths::reset();
    }
    // Called both before and after a test, so a test does not rely on the one before it having
    // cleaned up. A global that a new test changes belongs in this list, unless the test restores
    // it itself.
    static void ResetAll() {
        ResetRecorderOperations();
        ResetSleepOperations();
        ResetCom4ForTests();
        ResetConnect();
        ResetMemoryImages();
        ResetUplDef();
        ResetConversionSettings();
        ResetGlobalVariables();
        ResetCurrentLogger();
        ResetLoggerTypeTables(); // the caption names the model by its table's display name
        // A count left over from another test would add the .DMD report to a connect that runs
        // with the CRC test off.
        CurrentRecorder().MedMddMismatchCount = 0;
    }
    // Gives every box shown so far as "caption | text", in order, so one comparison checks
    // captions, texts, order and number together. Installing a new presenter starts the list
    // afresh.
    QStringList Boxes() const {
        QStringList out;
        for (const auto& c : presenter->Calls())
            out << c.Caption + QStringLiteral(" | ") + c.Text;
        return out;
    }
    // Reads the log file anew on each call, so the list grows as a test goes on. Tests that take
    // last() need at least one line to be there.
    QStringList LogLines() const {
        QStringList lines;
        // Keeps what follows the first ']' of a line, so "[x]Connected" gives "Connected" and the
        // expected texts can ignore the bracketed start. A later ']' stays in the text; a line
        // without one gives an empty string.
        for (const QString& l : QString::fromLatin1(ReadFileBytes(EventLog::LogFileName())).split(QStringLiteral("\r\n"),
                                                                                                  Qt::SkipEmptyParts))
            lines << l.section(']', 1);
        return lines;
    }
    // A connected recorder with measurements taken since its start.
    void Measuring() {
        // With a count above zero, data present and both NoDataToRetrieve and DataAlreadyRetrieved
        // false, a retrieval goes ahead without a question. Tests that want a question call this
        // first and then change single fields. RetrieveUserDefined is not touched here.
        CurrentRecorder().RecorderOnline = true;
        CurrentRecorder().MeasurementCount = 120;
        CurrentRecorder().MemoryUsedBytes = 360;
        CurrentRecorder().DataInRecorder = true;
        CurrentRecorder().RecorderWasMeasuring = true;
        CurrentRecorder().NoDataToRetrieve = false;
        CurrentRecorder().DataAlreadyRetrieved = false;
        CurrentRecorder().MeasurementCountText = QStringLiteral("120");
    }

    // Declared first and therefore destroyed last among the members, so the folder outlives the
    // fakes that hold paths into it.
    QTemporaryDir dir;
    VirtualClockScope clock;
    FakeShell shell;
    RecordingShellView view;
    std::shared_ptr<RecordingPresenter> presenter;
    // connectResult, retrieveBytes, retrieveLeavesOffline, retrieveConverted and optionsResult
    // steer the fakes; the other fields from here on record what the fakes saw. The lambdas read
    // them through this at call time, so a change made in a test body takes effect at the next
    // command.
    bool connectResult = true;
    bool commBusyDuringConnect = false;
    std::vector<uint8_t> connectModes;
    int32_t retrieveBytes = 1000;
    bool retrieveLeavesOffline = false;
    bool retrieveConverted = true;
    // One (User, Quick) pair per retrieval: {0, 0} for the automatic one after a connect, {1, 0}
    // for one the user confirmed according to the user settings.
    std::vector<std::pair<uint8_t, uint8_t>> retrieveCalls;
    bool optionsResult = true;
    int optionDialogs = 0;
    int lastMeasurementDecodes = 0;
    int idMemoryCopies = 0;
};

// --- Connect -----------------------------------------------------------------------------------

TEST_F(RecorderCommandsTest, ConnectWhenAlreadyOnline) {
    // All three rows return true, so the result alone does not tell whether a new connect took
    // place; connectModes does. The answer scripted in the wizard row goes unused, since no box is
    // shown there.
    const struct {
        int mode;
        int answer;
        bool asked, connected;
    } cases[] = {
        {0, IDCANCEL, true, false}, // Cancel: true, the connection untouched
        {0, IDOK, true, true},
        {-1, IDOK, false, false}, // wizard: true at once
    };
    for (const auto& c : cases) {
        // A new presenter per row sets the call count back to zero, which the 1 or 0 below depends
        // on.
        presenter = RecordingPresenter::Install();
        presenter->Script({c.answer});
        connectModes.clear();
        CurrentRecorder().RecorderOnline = true;
        uint8_t option = 0;
        EXPECT_TRUE(ConnectRecorderSession(view, option, c.mode));
        EXPECT_EQ(presenter->CallCount(), c.asked ? 1u : 0u) << c.mode;
        if (c.asked) {
            EXPECT_EQ(Boxes().first(), QStringLiteral("Connect to Recorder | The recorder is already on-line!\rWant to "
                                                      "retrieve RID again?"));
        }
        EXPECT_EQ(connectModes.size(), c.connected ? 1u : 0u) << c.mode << ' ' << c.answer;
        EXPECT_FALSE(Form2.CommBusy);
    }
}

TEST_F(RecorderCommandsTest, ConnectFailureClearsCommBusyAndChangesNothing) {
    connectResult = false;
    // Option 0 with mode 0 is the menu path, the one that runs the folder and port checks.
    uint8_t option = 0;
    EXPECT_FALSE(ConnectRecorderSession(view, option, 0));
    // The flag was up while the connect ran and is down afterwards, although the connect failed.
    // Left up, it would keep marking the line as busy.
    EXPECT_TRUE(commBusyDuringConnect);
    EXPECT_FALSE(Form2.CommBusy);
    // Caption and recent files are left alone, so the window does not name a recorder that was not
    // reached.
    EXPECT_TRUE(view.caption.isEmpty());
    EXPECT_TRUE(view.recent.isEmpty());
    // The menu path checks the folder and the port first.
    EXPECT_EQ(view.ensured, QStringList{TypeDataDir});
    EXPECT_EQ(view.comChecks, 1);
}

TEST_F(RecorderCommandsTest, ConnectSkipsChecksWithOptionOrInWizardAndStopsWhenTheyFail) {
    // A nonzero option skips both the folder and the port check, while the connect itself still
    // runs.
    uint8_t option = 1;
    EXPECT_TRUE(ConnectRecorderSession(view, option, 0));
    EXPECT_TRUE(view.ensured.isEmpty());
    EXPECT_EQ(view.comChecks, 0);

    // The recorder is still on-line from the first call. Cancelling the already-on-line question
    // would return true, so the false expected here has to come from the failed port check.
    view.comResult = false;
    option = 0;
    EXPECT_FALSE(ConnectRecorderSession(view, option, 0));
    EXPECT_EQ(connectModes.size(), 1u); // only the first connect ran
}

TEST_F(RecorderCommandsTest, ConnectUpdatesWindowLogAndReports) {
    // The .DMD report needs both conditions set here: the CRC test off and a mismatch count above
    // zero. The fake connect does not touch the RID image, so the 2 in byte 45 is still there when
    // the log line is written, and it appears as "Mode: sleep".
    RidCrcTest = false;
    CurrentRecorder().MedMddMismatchCount = 3;
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 45, 2));
    uint8_t option = 0;
    ASSERT_TRUE(ConnectRecorderSession(view, option, 0));
    EXPECT_EQ(view.caption, QStringLiteral("Pantrell (test) - Kvo Brivo - T1234 - ") + shell.GetDataPath());
    EXPECT_EQ(LogLines().last(), QStringLiteral("Connected to recorder (T1234) Mode: sleep CRC was disabled"));
    // The view records the kind of file with the name: "LF:" goes with the RID file after a
    // connect, "LM:" with the MID file after a retrieval.
    EXPECT_EQ(view.recent, QStringList{QStringLiteral("LF:") + shell.files.RidFileName});
    EXPECT_EQ(view.appWrites, 1);
    // A connect switches the file items off; they come back on when the link is dropped or a
    // retrieval ends off-line.
    EXPECT_EQ(view.itemsEnabled, std::vector<bool>{false});
    EXPECT_FALSE(CurrentLogger->NoRecorder);
    // No settings file yet: read once (the second read), the recent menu rebuilt empty.
    EXPECT_EQ(view.iniReads, 1);
    EXPECT_EQ(view.recentCleared, 1);
    const QString base = dir.path() + QStringLiteral("/");
    // The names come from the RID and MID files by changing the extension: T1234.RID gives
    // T1234.RIT and T1234.RCI, and 7T1234.MID gives 7T1234.DMD.
    EXPECT_EQ(view.viewed, (QStringList{base + "T1234.RIT", base + "T1234.RCI", base + "7T1234.DMD"}));

    // With the CRC test on, or without differences, no .DMD.
    for (auto [crc, count] : {std::pair{false, 0}, std::pair{true, 3}}) {
        // Each pair takes away one of the two conditions: {false, 0} has no differences, {true, 3}
        // has the CRC test on. Both must bring the list down from three files to two.
        view.viewed.clear();
        // Without this the recorder would still be on-line from the previous connect, and the
        // already-on-line question would come up first.
        CurrentRecorder().RecorderOnline = false;
        RidCrcTest = crc;
        CurrentRecorder().MedMddMismatchCount = static_cast<uint16_t>(count);
        ASSERT_TRUE(ConnectRecorderSession(view, option, 0));
        EXPECT_EQ(view.viewed.size(), 2) << crc << count;
    }
    EXPECT_EQ(LogLines().last(), QStringLiteral("Connected to recorder (T1234) Mode: sleep"));
}

TEST_F(RecorderCommandsTest, ConnectReadsAnExistingSettingsFileTwice) {
    // The folder has to exist before the settings file can be written into it.
    QDir().mkpath(TypeDataDir);
    WriteFileBytes(CurrentLogger->GetIniFileName(), "[Measurments]\r\n");
    uint8_t option = 1;
    ASSERT_TRUE(ConnectRecorderSession(view, option, 0));
    // With no file the count is 1, as the previous test checks; a file that is already there adds
    // the earlier read.
    EXPECT_EQ(view.iniReads, 2);
}

TEST_F(RecorderCommandsTest, ConnectRetrievesAutomaticallyOnlyWhenEveryConditionHolds) {
    // Setting 0 retrieves without asking, 1 does not retrieve, 2 asks. A remembered answer
    // replaces the setting: yes stores 0, no stores 1, so {2, yes, remember} retrieves and leaves
    // 0. The last four rows each break one condition (count, data, measuring, noData) under
    // setting 0, so the broken condition is the sole reason for not retrieving.
    const struct {
        int count;
        bool data, measuring, noData;
        int autoRetrieve;
        bool yes, remember;
        bool retrieved;
        int storedAuto;
    } cases[] = {
        {120, true, true, false, 0, false, false, true, 0},
        {120, true, true, false, 1, true, false, false, 1},
        {120, true, true, false, 2, true, false, true, 2},
        {120, true, true, false, 2, false, false, false, 2},
        {120, true, true, false, 2, true, true, true, 0},  // remembered yes
        {120, true, true, false, 2, false, true, false, 1}, // remembered no
        {0, true, true, false, 0, true, false, false, 0},
        {120, false, true, false, 0, true, false, false, 0},
        {120, true, false, false, 0, true, false, false, 0},
        {120, true, true, true, 0, true, false, false, 0},
    };
    for (const auto& c : cases) {
        // The archive, settings and question records belong to the view, so a new one per row
        // keeps the expected counts at 0 or 1.
        RecordingShellView v;
        v.yesAnswer = c.yes;
        v.rememberAnswer = c.remember;
        retrieveCalls.clear();
        AutoDataRetrieve = static_cast<uint8_t>(c.autoRetrieve);
        // The fake connect leaves these as the connect sequence found them.
        RecorderOperations().ConnectAndGetRecorderId = [&](uint8_t) {
            CurrentRecorder().RecorderOnline = true;
            CurrentRecorder().MeasurementCount = c.count;
            CurrentRecorder().DataInRecorder = c.data;
            CurrentRecorder().RecorderWasMeasuring = c.measuring;
            CurrentRecorder().NoDataToRetrieve = c.noData;
            return true;
        };
        uint8_t option = 1;
        CurrentRecorder().RecorderOnline = false;
        ASSERT_TRUE(ConnectRecorderSession(v, option, 0));
        // The row's index, by pointer difference, to name the row in a failure message.
        const std::string at = std::to_string(&c - cases);
        EXPECT_EQ(!retrieveCalls.empty(), c.retrieved) << at;
        EXPECT_EQ(AutoDataRetrieve, c.storedAuto) << at;
        // The question needs setting 2 and all four conditions. Every row that breaks a condition
        // uses setting 0, so in this table it comes to one question at indexes 2 to 5 and none
        // elsewhere.
        EXPECT_EQ(v.asked.size(), c.autoRetrieve == 2 && c.count > 0 && c.data && c.measuring && !c.noData ? 1 : 0) << at;
        if (c.retrieved) {
            EXPECT_EQ(retrieveCalls.front(), (std::pair<uint8_t, uint8_t>{0, 0})) << at;
            EXPECT_EQ(v.archives, 1) << at;
            EXPECT_EQ(v.iniWrites, 1) << at;
        }
        EXPECT_FALSE(Form2.CommBusy) << at;
    }
}

TEST_F(RecorderCommandsTest, ConnectToARecorderWithoutNewDataDecodesTheLastMeasurement) {
    // Either flag alone leads to one decode of the last measurement; with both false there is
    // none.
    for (auto [noData, already, decodes] : {std::tuple{true, false, 1}, std::tuple{false, true, 1}, std::tuple{false, false, 0}}) {
        lastMeasurementDecodes = 0;
        RecorderOperations().ConnectAndGetRecorderId = [&](uint8_t) {
            CurrentRecorder().RecorderOnline = true;
            CurrentRecorder().NoDataToRetrieve = noData;
            CurrentRecorder().DataAlreadyRetrieved = already;
            return true;
        };
        // Set back for each round, as the fake connect of the round before left the recorder
        // on-line and a further connect would ask first.
        CurrentRecorder().RecorderOnline = false;
        uint8_t option = 1;
        ASSERT_TRUE(ConnectRecorderSession(view, option, 0));
        EXPECT_EQ(lastMeasurementDecodes, decodes);
    }
}

// --- Retrieve ----------------------------------------------------------------------------------

TEST_F(RecorderCommandsTest, RetrieveRefusedWhenNotOnline) {
    // The recorder is off-line at this point, so the command has to stop at the box, before it
    // reaches the retrieve operation.
    uint8_t show = 1;
    EXPECT_FALSE(RetrieveAndConvertData(view, show, 0));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Retrieve Data | ") + NotOnline});
    EXPECT_TRUE(retrieveCalls.empty());
}

TEST_F(RecorderCommandsTest, RetrieveWithoutMeasurements) {
    // Cancel returns false, but No returns true although nothing was retrieved: declining older
    // data is not a failure. Yes leads on to the options dialog; cancelling that returns false,
    // and accepting it starts the retrieval. The log tells a retrieval from the three ways of not
    // having one.
    const struct {
        int answer;
        bool optionsOk;
        bool result;
        bool retrieved;
        const char* log;
    } cases[] = {
        {IDCANCEL, true, false, false, "No measurements to retrieve"},
        {IDNO, true, true, false, "No measurements to retrieve"},
        {IDYES, false, false, false, "No measurements to retrieve"},
        {IDYES, true, true, true, "Retrieving data from recorder (T1234)"},
    };
    for (const auto& c : cases) {
        presenter = RecordingPresenter::Install();
        presenter->Script({c.answer});
        CurrentRecorder().RecorderOnline = true;
        CurrentRecorder().MeasurementCount = 0;
        optionsResult = c.optionsOk;
        retrieveCalls.clear();
        uint8_t show = 1;
        EXPECT_EQ(RetrieveAndConvertData(view, show, 0), c.result) << c.answer;
        EXPECT_EQ(Boxes().first(), QStringLiteral("Retrieve Data | There are no measurements to retrieve\rDo you want to "
                                                  "retrieve older data?"));
        // The low byte holds the button set and the icon, here 0x03 and 0x20, so 0x23. The mask
        // drops the higher bits, such as the one choosing the default button, which this test
        // leaves open.
        EXPECT_EQ(presenter->Calls().front().Flags & 0xFF, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(!retrieveCalls.empty(), c.retrieved);
        EXPECT_EQ(LogLines().last(), QString::fromLatin1(c.log));
        EXPECT_FALSE(Form2.CommBusy);
    }
}

TEST_F(RecorderCommandsTest, RetrieveAskedWhenAlreadyRetrievedOrUserDefined) {
    const QString tail = QStringLiteral("\rDo you want to retrieve data according to\ruser settings, i.e. ");
    const QString note = QStringLiteral("Note that previous data-file will be renamed/numbered and saved");
    // The first part of the text follows the reason: already retrieved, user definition, or no
    // data to load when the used byte count is 0, even with the user flag set. The number varies
    // too: 120 in the first three rows, the user byte count 5000 in the fourth, and 100 in the
    // last, where both counts are 0. The note about renaming is added when the .DAT file exists.
    const struct {
        bool already, noData, user;
        int32_t used, userBytes;
        bool datExists;
        const char* datName;
        QString text;
    } cases[] = {
        {true, true, false, 360, 0, false, "", QStringLiteral("Data is already retrieved") + tail + "120 data.\r"},
        {true, true, false, 360, 0, true, "7T1234.DAT", QStringLiteral("Data is already retrieved") + tail + "120 data.\r" + note},
        // Decision: a lower-case extension counts as the .DAT too.
        {false, true, false, 360, 0, true, "7T1234.dat", QStringLiteral("Data is already retrieved") + tail + "120 data.\r" + note},
        {false, false, true, 360, 5000, false, "", QStringLiteral("Data retrieval according to user definition") + tail + "5000 data.\r"},
        {false, false, true, 0, 0, false, "", QStringLiteral("There is no data to load") + tail + "100 data.\r"},
    };
    for (const auto& c : cases) {
        // Empties the folder and makes it again under the same path, so that a .DAT file from one
        // row does not bring the note into the next.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        if (c.datExists)
            WriteFileBytes(dir.filePath(QString::fromLatin1(c.datName)), "x");
        // Must come before the row's values, because it writes several of the same fields and
        // would overwrite them.
        Measuring();
        CurrentRecorder().DataAlreadyRetrieved = c.already;
        CurrentRecorder().NoDataToRetrieve = c.noData;
        CurrentRecorder().RetrieveUserDefined = c.user;
        CurrentRecorder().MemoryUsedBytes = c.used;
        CurrentRecorder().RetrieveUserByteCount = c.userBytes;
        // Nothing is set again between the two answers, yet both expect the same text. A cancelled
        // retrieval must therefore leave the recorder's flags and counts as they were.
        for (int answer : {IDCANCEL, IDOK}) {
            presenter = RecordingPresenter::Install();
            presenter->Script({answer});
            retrieveCalls.clear();
            uint8_t show = 1;
            EXPECT_EQ(RetrieveAndConvertData(view, show, 0), answer == IDOK);
            // Fatal on failure, since front() below needs a recorded call.
            ASSERT_EQ(presenter->CallCount(), 1u);
            EXPECT_EQ(presenter->Calls().front().Text, c.text);
            EXPECT_EQ(presenter->Calls().front().Caption, QStringLiteral("Retrieve Data"));
            EXPECT_EQ(retrieveCalls.size(), answer == IDOK ? 1u : 0u);
            if (answer == IDCANCEL) {
                EXPECT_EQ(LogLines().last(), QStringLiteral("Data retrieval canceled by user"));
            } else {
                EXPECT_EQ(retrieveCalls.front(), (std::pair<uint8_t, uint8_t>{1, 0}));
            }
        }
    }
}

TEST_F(RecorderCommandsTest, RetrieveOfZeroBytesEnablesTheFileItemsOnlyWhenOffLine) {
    Measuring();
    // Zero bytes counts as a failed retrieval. The first call stays on-line and leaves the file
    // items alone; the second loses the link on the way, so the items must be enabled for work
    // without a recorder.
    retrieveBytes = 0;
    uint8_t show = 1;
    EXPECT_FALSE(RetrieveAndConvertData(view, show, 0));
    EXPECT_TRUE(view.itemsEnabled.empty());
    retrieveLeavesOffline = true;
    CurrentRecorder().RecorderOnline = true;
    EXPECT_FALSE(RetrieveAndConvertData(view, show, 0));
    EXPECT_EQ(view.itemsEnabled, std::vector<bool>{true});
    // Nothing arrived in either call, so the settings file must not be written.
    EXPECT_EQ(view.iniWrites, 0);
    EXPECT_FALSE(Form2.CommBusy);
}

TEST_F(RecorderCommandsTest, AfterRetrievalEveryStepRunsAndFailuresAreShown) {
    Measuring();
    // Both the settings write and the archive are made to fail. Each failure gets its own box, in
    // that order, yet the later steps still run and the result stays true, because the data itself
    // was retrieved.
    view.viewAfter = true;
    view.iniWriteError = QStringLiteral("T1234.INI: disk full");
    view.archiveError = QStringLiteral("Cannot create archive");
    uint8_t show = 1;
    EXPECT_TRUE(RetrieveAndConvertData(view, show, 0));
    EXPECT_EQ(view.recent, QStringList{QStringLiteral("LM:") + shell.files.MidFileName});
    EXPECT_EQ(view.iniWrites, 1);
    EXPECT_EQ(view.archives, 1);
    EXPECT_EQ(Boxes(), (QStringList{"Retrieve Data | T1234.INI: disk full", "Retrieve Data | Cannot create archive"}));
    const QString base = dir.path() + QStringLiteral("/7T1234");
    // Two reports are made from the MID name: .MIT belongs to the retrieval and .CIT to the
    // conversion. The data view opens as well because viewAfter is set.
    EXPECT_EQ(view.viewed, (QStringList{base + ".MIT", base + ".CIT"}));
    ASSERT_EQ(view.dataViews.size(), 1u);
    EXPECT_EQ(view.dataViews.front(), (std::pair{shell.files.MidFileName, 1}));
    EXPECT_FALSE(Form2.CommBusy);

    // Reports off from the menu: nothing shown.
    view.viewed.clear();
    // With show at 0 the same retrieval succeeds without opening a report.
    show = 0;
    EXPECT_TRUE(RetrieveAndConvertData(view, show, 0));
    EXPECT_TRUE(view.viewed.isEmpty());
}

// A retrieval whose conversion failed (its box said why): the files of the conversion there are
// an earlier one's, or no file of ours, so neither are they archived nor is the report or the
// data shown; the retrieval's own report is.
TEST_F(RecorderCommandsTest, AfterARetrievalWhoseConversionFailedOnlyTheRetrievalReportIsShown) {
    Measuring();
    view.viewAfter = true;
    // The byte count stays at 1000, so the command still returns true, adds the MID file to the
    // recent list and writes the settings. Just the steps that need converted data drop out: the
    // archive, the .CIT report and the data view.
    retrieveConverted = false;
    uint8_t show = 1;
    EXPECT_TRUE(RetrieveAndConvertData(view, show, 0));
    EXPECT_EQ(view.recent, QStringList{QStringLiteral("LM:") + shell.files.MidFileName});
    EXPECT_EQ(view.iniWrites, 1);
    EXPECT_EQ(view.archives, 0);
    // The command must not add a second box of its own for the failed conversion.
    EXPECT_EQ(Boxes(), QStringList());
    EXPECT_EQ(view.viewed, QStringList{dir.path() + QStringLiteral("/7T1234.MIT")});
    EXPECT_TRUE(view.dataViews.empty());
}

// --- Sleep, release, disconnect ----------------------------------------------------------------

TEST_F(RecorderCommandsTest, SleepDecision) {
    const QString notRetrieved = QStringLiteral("The data in the recorder has not been retrieved\rWant to continue anyway?");
    const QString released = QStringLiteral("The recorder is now off-line!\rIt will go into sleep mode when\rit is removed "
                                            "from the communication box");
    // There are two ways to succeed. A measuring recorder (mode 0 here) gets the update command,
    // with mode byte 3 if its data was not retrieved and 2 if it was empty. A recorder that is not
    // measuring (modes 1 to 3 here) is released without a command, and a box tells the user so.
    // Unretrieved data brings a question first, whose caption the release box then takes over.
    // Panel texts match by exact case: the release after that question writes PowOFF, the others
    // PowOff.
    const struct {
        const char* name;
        bool online, data, noData, already, measuring;
        int mode45;
        int answer;
        bool result;
        QStringList calls;
        QStringList boxes;
        QStringList panel2;
    } cases[] = {
        {"off-line", false, false, false, false, false, 0, IDOK, false, {}, {"Sleep Mode Activation | " + NotOnline}, {}},
        {"already retrieved: release", true, true, true, true, false, 2, IDOK, true, {},
         {"Sleep Mode Activation | " + released}, {"PowOff", "PowOn"}},
        {"not retrieved, Cancel", true, true, false, false, true, 0, IDCANCEL, false, {},
         {"No data-retrieval | " + notRetrieved}, {}},
        {"not retrieved, OK", true, true, false, false, true, 0, IDOK, true, {"update 0 0 3 0"},
         {"No data-retrieval | " + notRetrieved}, {"PowOn"}},
        {"not retrieved, mode 3: release", true, true, false, false, false, 3, IDOK, true, {},
         {"No data-retrieval | " + notRetrieved, "No data-retrieval | " + released}, {"PowOFF", "PowOn"}},
        {"empty and measuring", true, false, true, false, true, 0, IDOK, true, {"update 0 0 2 0"}, {}, {"PowOn"}},
        {"empty and asleep: release", true, false, true, false, false, 1, IDOK, true, {},
         {"Sleep Mode Activation | " + released}, {"PowOff", "PowOn"}},
    };
    for (const auto& c : cases) {
        // The test keeps its own pointer to the fake, so it can read the recorded calls after the
        // command has used it.
        auto sleep = std::make_shared<FakeSleep>();
        SetSleepOperations(sleep);
        presenter = RecordingPresenter::Install();
        presenter->Script({c.answer});
        RecordingShellView v;
        CurrentRecorder().RecorderOnline = c.online;
        CurrentRecorder().DataInRecorder = c.data;
        CurrentRecorder().NoDataToRetrieve = c.noData;
        CurrentRecorder().DataAlreadyRetrieved = c.already;
        CurrentRecorder().RecorderWasMeasuring = c.measuring;
        // Byte 45 of the RID image is where the command finds the recorder's mode, so it is set
        // for each row before the call.
        ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 45, static_cast<uint8_t>(c.mode45)));
        EXPECT_EQ(SleepModeActivation(v), c.result) << c.name;
        EXPECT_EQ(sleep->calls, c.calls) << c.name;
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
        EXPECT_EQ(v.Panel2(), c.panel2) << c.name;
        // Both ways of succeeding end off-line. For a refused row the on-line state is left
        // unchecked.
        if (c.result) {
            EXPECT_FALSE(CurrentRecorder().RecorderOnline) << c.name;
        }
    }
}

TEST_F(RecorderCommandsTest, LegacyRecorderSleep) {
    // Replaces the logger from SetUp, with the same steps in the same order, so that type and
    // image sizes fit this model.
    CreateCurrentLogger({MoorlinMiniNr});
    CurrentLogger->SetLoggerType(MoorlinMiniNr);
    CurrentLogger->RecorderName = QStringLiteral("T0549");
    ResizeMemoryImages(MoorlinMiniNr);
    CurrentRecorder().LegacyProtocol = true;
    auto sleep = std::make_shared<FakeSleep>();
    SetSleepOperations(sleep);

    // Unretrieved data: refused before any command.
    CurrentRecorder().RecorderOnline = true;
    CurrentRecorder().DataInRecorder = true;
    CurrentRecorder().NoDataToRetrieve = false;
    // Here the user gets no choice: other than in the decision test above, unretrieved data ends
    // the command outright, with a different text.
    EXPECT_FALSE(SleepModeActivation(view));
    EXPECT_EQ(Boxes(), QStringList{"No data-retrieval | The data in the recorder has not been retrieved\rRetrieve the data "
                                   "before putting the recorder to sleep"});
    EXPECT_TRUE(sleep->calls.isEmpty());

    // After a failed command the error decides the state. Wrong data or a failed read-back means
    // the recorder did answer, so it stays on-line; an echo timeout means it did not, so it goes
    // off-line and the panel is blanked.
    const struct {
        bool ok;
        TRecorderComError error;
        bool verify;
        QString panel;
        bool online;
    } cases[] = {
        {true, rceOk, false, "PowOn", false},
        {false, rceWrongData, false, "On-line", true},
        {false, rceOk, true, "On-line", true},
        {false, rceEchoTimeout, false, "", false},
    };
    for (const auto& c : cases) {
        RecordingShellView v;
        CurrentRecorder().RecorderOnline = true;
        // Gets past the refusal checked above; DataInRecorder is still true from there.
        CurrentRecorder().NoDataToRetrieve = true;
        sleep->result = c.ok;
        // The fake sets neither the error nor the read-back flag, so the command finds these
        // values when it looks at them after the call.
        Form2.LastComError = c.error;
        CurrentRecorder().ReadBackCompareFailed = c.verify;
        EXPECT_EQ(SleepModeActivation(v), c.ok);
        EXPECT_EQ(v.Panel2(), QStringList{c.panel});
        EXPECT_EQ(CurrentRecorder().RecorderOnline, c.online);
    }
}

TEST_F(RecorderCommandsTest, PutToSleepLogsOnlyASuccessAndAlwaysEndsTheOperation) {
    SetSleepOperations(std::make_shared<FakeSleep>());
    CurrentRecorder().RecorderOnline = true;
    CurrentRecorder().RecorderWasMeasuring = true;
    // CRC test off and CommBusy on are the opposite of what the command must leave behind, so the
    // checks below show that it really changes both.
    RidCrcTest = false;
    Form2.CommBusy = true;
    uint8_t option = 0;
    EXPECT_TRUE(PutRecorderInSleepMode(view, option, 0));
    EXPECT_EQ(LogLines().last(), QStringLiteral("Disconnected recorder (T1234)"));
    EXPECT_FALSE(Form2.CommBusy);
    EXPECT_TRUE(RidCrcTest);

    // The number of lines is taken after the success, so an equal number after the second call
    // proves that the refused attempt logged nothing.
    const int lines = static_cast<int>(LogLines().size());
    EXPECT_TRUE(PutRecorderInSleepMode(view, option, 0)); // off-line now: refused, still true
    EXPECT_EQ(LogLines().size(), lines);
}

TEST_F(RecorderCommandsTest, DisconnectDropsTheLink) {
    CurrentRecorder().RecorderOnline = true;
    DisconnectRecorder1Click(view);
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    // One write of an empty text: the link panel is cleared instead of showing a power state.
    EXPECT_EQ(view.Panel2(), QStringList{QString()});
    EXPECT_EQ(Boxes(), QStringList{"Off-Line | The recorder is off-line!"});
    EXPECT_EQ(view.itemsEnabled, std::vector<bool>{true});
}

// --- Start refusals ----------------------------------------------------------------------------

TEST_F(RecorderCommandsTest, StartRefusals) {
    const QString caption = QStringLiteral("Start New Measurement Sequence Activation");
    // Each refusal ends the command, so a row's boxes stop at the one that refused. The failed
    // folder check adds no box here. With multiStart the offer to retrieve is replaced by the
    // question whether to start anyway. Mode -1, the wizard, goes to the start without the
    // confirmation box.
    const struct {
        const char* name;
        bool folder, online, noData, already, multi;
        std::vector<int> answers;
        bool retrieveSetsNoData;
        int mode;
        bool result;
        int starts;
        QStringList boxes;
    } cases[] = {
        {"folder", false, true, true, false, false, {}, false, 0, false, 0, {}},
        {"off-line", true, false, true, false, false, {}, false, 0, false, 0, {caption + " | " + NotOnline}},
        {"data, No", true, true, false, false, false, {IDNO}, false, 0, false, 0,
         {"Data in logger | The data in the recorder has not been retrieved\rDo you wish to retrieve it now?"}},
        {"data, Yes, retrieval leaves data", true, true, false, false, false, {IDYES, IDOK}, false, 0, false, 0,
         {"Data in logger | The data in the recorder has not been retrieved\rDo you wish to retrieve it now?",
          "Retrieve Data | There are no measurements to retrieve\rDo you want to retrieve older data?"}},
        {"multi-start, Cancel", true, true, false, false, true, {IDCANCEL}, false, 0, false, 0,
         {"Data is Not Retrieved | Start a new measurement sequence anyway?"}},
        {"confirm Cancel", true, true, true, false, false, {IDCANCEL}, false, 0, false, 0, {caption + " | start settings"}},
        {"confirm OK", true, true, true, false, false, {IDOK}, false, 0, true, 1, {caption + " | start settings"}},
        {"wizard: no confirmation", true, true, true, false, false, {}, false, -1, true, 1, {}},
    };
    for (const auto& c : cases) {
        presenter = RecordingPresenter::Install();
        // Answers are queued in the order the boxes come up. In the row with two, IDYES accepts
        // the retrieval and IDOK answers the question about older data that follows from it.
        for (int a : c.answers)
            presenter->Script({a});
        RecordingShellView v;
        v.ensureResult = c.folder;
        v.multiStart = c.multi;
        CurrentRecorder().RecorderOnline = c.online;
        CurrentRecorder().NoDataToRetrieve = c.noData;
        CurrentRecorder().DataAlreadyRetrieved = c.already;
        // A count of 0 makes a retrieval ask about older data, and zero bytes makes it bring
        // nothing, so the row that answers Yes still has unretrieved data afterwards and must not
        // start.
        CurrentRecorder().MeasurementCount = 0;
        retrieveBytes = 0;
        uint8_t option = 0;
        EXPECT_EQ(ConfirmAndStartRecorder(v, option, c.mode), c.result) << c.name;
        EXPECT_EQ(v.starts, c.starts) << c.name;
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
    }
}

// --- The start behind the confirmation ----------------------------------------------------------

// What the window does after the start procedure, by its outcome: status panels (the sequence
// number only when a sequence was started), on-line or not, the report shown, the margin saved.
TEST_F(RecorderCommandsTest, StartOutcomeDecidesStatusAndReport) {
    // A successful start shows the .RDT next to the RID file; the other outcomes show the .MDT at
    // StartBasePath, which the fake sets to 8T1234.
    const QString rdt = dir.filePath(QStringLiteral("T1234.RDT"));
    const QString mdt = dir.filePath(QStringLiteral("8T1234.MDT"));
    // The recorder stays on-line after a cancel, a refused start time, wrong data or a failed
    // read-back. It goes off-line after a successful start and after a data timeout, and the panel
    // shows PowOn in both.
    const struct {
        const char* name;
        TStartSequenceResult result;
        TRecorderComError error;
        bool compareFailed;
        QString panel1;
        QString panel2;
        bool online;
        QString shown;
        int appWrites;
    } cases[] = {
        // Model 2 sits in the communication box: its port stays powered.
        // The recorder ran sequence 7; the start programs 8.
        {"started", {true, false, false}, rceOk, false, "Meas.seq.no: 8", "PowOn", false, rdt, 1},
        {"cancelled", {false, true, false}, rceCancelled, false, "", "On-line", true, mdt, 0},
        {"start time refused", {false, false, true}, rceOk, false, "", "On-line", true, mdt, 0},
        {"wrong data", {false, false, false}, rceWrongData, false, "", "On-line", true, mdt, 0},
        {"read-back differs", {false, false, false}, rceOk, true, "", "On-line", true, mdt, 0},
        {"recorder silent", {false, false, false}, rceDataTimeout, false, "", "PowOn", false, mdt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingShellView v;
        CurrentRecorder().RecorderOnline = true;
        CurrentLogger->SetSequenceNumber(7);
        RidCrcTest = false;
        // A margin above zero is what a successful start saves to the settings, giving one write;
        // the failed rows carry the same 1200 and must not write it.
        NmsDefinition().LastStartMs = 1200;
        // The fake sets this to 8 while the logger still says 7, so the panel text shows that the
        // number comes from the new sequence and not from the old one.
        NmsDefinition().NewSequenceNumber = 0;
        bool busyDuringStart = false;
        RecorderOperations().StartNewMeasurementSequence = [&] {
            busyDuringStart = Form2.CommBusy.load();
            NmsDefinition().NewSequenceNumber = 8;
            StartBasePath = dir.filePath(QStringLiteral("8T1234"));
            Form2.LastComError = c.error;
            CurrentRecorder().ReadBackCompareFailed = c.compareFailed;
            return c.result;
        };
        EXPECT_EQ(RunStartRecorderNms(v), c.result.Ok);
        EXPECT_TRUE(busyDuringStart);
        EXPECT_FALSE(Form2.CommBusy);
        // Collects every text sent to panel 1, so an extra or repeated status write fails the
        // comparison as well.
        QStringList panel1;
        for (const auto& [panel, text] : v.status)
            if (panel == 1)
                panel1 << text;
        EXPECT_EQ(panel1.join(u'|').toStdString(), c.panel1.toStdString());
        EXPECT_EQ(v.Panel2().join(u'|').toStdString(), c.panel2.toStdString());
        EXPECT_EQ(CurrentRecorder().RecorderOnline, c.online);
        EXPECT_EQ(v.viewed.join(u'|').toStdString(), c.shown.toStdString());
        EXPECT_EQ(v.appWrites, c.appWrites);
        // A successful start turns the CRC test back on; any other outcome leaves it off, as set
        // above.
        EXPECT_EQ(RidCrcTest, c.result.Ok);
    }
    // A start whose margin was not measured leaves the settings file alone.
    RecordingShellView v;
    NmsDefinition().LastStartMs = 0;
    RecorderOperations().StartNewMeasurementSequence = [] { return TStartSequenceResult{true, false, false}; };
    EXPECT_TRUE(RunStartRecorderNms(v));
    EXPECT_EQ(v.appWrites, 0);
}

// A radio recorder is started as a member of the current group: without one it is refused
// before the start; with its member the programmed image goes into the group's folder.
TEST_F(RecorderCommandsTest, RadioRecorderStartsOnlyInItsGroup) {
    CreateCurrentLogger({KvoTarvoRFNr});
    CurrentLogger->SetLoggerType(KvoTarvoRFNr);
    CurrentLogger->SetSerialNumber(1234);
    CurrentLogger->SetSequenceNumber(7);
    int starts = 0;
    RecorderOperations().StartNewMeasurementSequence = [&] {
        // Counted so that the refusal without a group is seen to come before the start procedure
        // and not after it.
        ++starts;
        StartBasePath = dir.filePath(QStringLiteral("8R1234"));
        // Imitates the programmed image at StartBasePath; the command is then expected to carry it
        // over to the member's own .MDD file.
        WriteFileBytes(StartBasePath + QStringLiteral(".MDD"), "image");
        return TStartSequenceResult{true, false, false};
    };
    RecordingShellView v;
    EXPECT_FALSE(RunStartRecorderNms(v));
    EXPECT_EQ(starts, 0);
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, CurrentLogger->GetDisplayName() + QStringLiteral(" must be started in a group"));

    auto group = TLoggerGroup::CreateNew(QStringLiteral("Field"), 2, true, {}, QString());
    // The member has the logger's model and serial number, and sequence 8, one past the 7 the
    // recorder last ran.
    const PGroupMember member = group->AddMember(QString(), QString(), KvoTarvoRFNr, 1234, 8, 0);
    ASSERT_TRUE(member);
    EXPECT_TRUE(RunStartRecorderNms(v));
    EXPECT_EQ(starts, 1);
    // Compares the stamp with a second clock reading taken after the start, so time must not move
    // on between the two; the fixture holds a virtual clock.
    EXPECT_DOUBLE_EQ(member->StartTime, Now());
    EXPECT_EQ(ReadFileBytes(member->MemberFileName(QStringLiteral(".MDD"))), "image");
    // The current group is global and is not among the resets in ResetAll, so it is cleared here
    // to keep a later test from starting within it.
    TLoggerGroup::SetCurrent(nullptr);
}

// The confirmation shows the start and the intervals as they will be programmed.
TEST_F(RecorderCommandsTest, StartConfirmTexts) {
    InstallSequenceServices(); // the texts read the definition through the sequence seam
    // Clears what an earlier test may have left in the definition, such as a margin or a sequence
    // number.
    ResetNmsDefinition();
    NmsDefinition().NmsStartDate = EncodeDate(2024, 3, 15);
    NmsDefinition().NmsStartTime = EncodeTime(14, 30, 0, 0);
    // 1, 2 and 3 must come out with two digits each, as 01:02:03.
    NmsDefinition().NmsSingleInterval.Hours = 1;
    NmsDefinition().NmsSingleInterval.Minutes = 2;
    NmsDefinition().NmsSingleInterval.Seconds = 3;
    const QString head =
        QStringLiteral("The recorder\u00B4s new measurement sequence settings are:   \r\rStart time: ") +
        FormatDateTime(u"ddddd tt", NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime);
    const std::string single = (head + QStringLiteral("\rMeasurement interval [hms]: 01:02:03")).toStdString();
    // The argument makes no difference for a single interval. With several intervals it selects
    // between two layouts, which differ in the spacing around the colon, in the indent before the
    // last line and in the closing \r.
    EXPECT_EQ(StartSequenceConfirmText(false).toStdString(), single);
    EXPECT_EQ(StartSequenceConfirmText(true).toStdString(), single);

    NmsDefinition().NmsMultiInterval = true;
    // The seven lines come from the same helper the command side offers, so the comparisons below
    // check the layout around them; the startsWith check at the end ties the first line to a
    // literal text.
    QString lines;
    for (uint8_t k = 1; k <= 7; ++k)
        lines += SequenceIntervalLineText(k);
    EXPECT_EQ(StartSequenceConfirmText(false).toStdString(),
              (head + QStringLiteral("\r  Recorder settings     :[hh:mm:ss] x  number\r") + QString(45, u'-') +
                  QStringLiteral("\r") + lines + QStringLiteral("\r\r  Measurement interval sequence: ") +
                  SequenceCodesText() + QStringLiteral("\r")).toStdString());
    EXPECT_EQ(StartSequenceConfirmText(true).toStdString(),
              (head + QStringLiteral("\r  Recorder settings    : [hh:mm:ss] x  number\r") + QString(45, u'-') +
                  QStringLiteral("\r") + lines + QStringLiteral("\r\rMeasurement interval sequence: ") +
                  SequenceCodesText()).toStdString());
    EXPECT_TRUE(lines.startsWith(QStringLiteral("1. Measurement interval : ")));
    // ResetAll calls neither of these two resets, so the test puts the definition and the services
    // back itself.
    ResetNmsDefinition();
    ResetSequenceServices();
}

} // namespace
