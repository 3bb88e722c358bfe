// The production line test over fake operations: which step ends it, the clean-up on every
// exit, and its .LF9 entries byte for byte.
#include "app/ProductionTest.h"
#include "core/ConnectionOptions.h"
#include "core/GlobalVariablesReset.h"

#include "RecordingShellView.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "core/SequenceServices.h"
#include "link/Com4.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes each call with its arguments as one line of text, so a whole run compares as a string
// list. Flags print as 1 or 0: "sleep 1 1 1 0 0" is clock test on, number reset on, mode 1, no
// battery write, battery value 0.
class RecordingSleep : public ISleepOperations {
public:
    bool ActivateSleepMode() override {
        calls << QStringLiteral("activate");
        return false;
    }
    bool UpdateSettingsAndSleep(bool RunClockTest, bool ResetSeqNr, uint8_t ModeByte, bool WriteBattery,
                                uint16_t BatteryValue) override {
        calls << QStringLiteral("sleep %1 %2 %3 %4 %5")
                     .arg(RunClockTest)
                     .arg(ResetSeqNr)
                     .arg(ModeByte)
                     .arg(WriteBattery)
                     .arg(BatteryValue);
        // Sampled inside the call, because the production test has switched both options off again
        // by the time it returns.
        echoOptionsDuringSleep = DataEchoCheck && DataEchoReadBack;
        return result;
    }
    bool result = true;
    bool echoOptionsDuringSleep = false;
    QStringList calls;
};

class ProductionTestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Comes before anything that logs, so the log files land in the temporary folder.
        AppPaths::setRoot(dir.path());
        presenter = RecordingPresenter::Install();
        CreateCurrentLogger({static_cast<TLoggerType>(15)});
        CurrentLogger->SetLoggerType(static_cast<TLoggerType>(15));
        CurrentLogger->RecorderName = QStringLiteral("B1234");
        // A fixed time keeps the log entries the same on each run, which the byte comparison
        // needs.
        SetNowFunction([] { return EncodeDateTime(2026, 3, 4, 5, 6, 7, 0); });
        ProductionMode = true;
        sleep = std::make_shared<RecordingSleep>();
        // The pointer is shared with the program, so a test can still set result and read calls.
        SetSleepOperations(sleep);
        TRecorderOperations& ops = RecorderOperations();
        ops.ConnectAndGetRecorderId = [this](uint8_t Mode) {
            calls << QStringLiteral("connect %1").arg(Mode);
            // Only a successful connect goes online, so finding the recorder offline afterwards
            // shows that the clean-up did it.
            if (connectOk)
                CurrentRecorder().RecorderOnline = true;
            return connectOk;
        };
        ops.RetrieveRecorderData = [this](uint8_t User, uint8_t Quick) {
            calls << QStringLiteral("retrieve %1 %2").arg(User).arg(Quick);
            return retrieveBytes;
        };
        ops.EraseFlashMemory = [this] {
            calls << QStringLiteral("erase");
            // The counters are filled for a failed erase too; only the return value differs.
            TEraseCounters& c = SequenceServices().EraseCounters();
            c.ErasePage = 255;
            c.EraseSector = 31;
            return eraseOk;
        };
    }
    void TearDown() override {
        // These operations capture the fixture, so they are taken out before it is destroyed.
        ResetRecorderOperations();
        ResetSleepOperations();
        ResetMessagePresenter();
        ResetNowFunction();
        ResetCom4ForTests();
        ResetGlobalVariables();
        ResetCurrentLogger();
        AppPaths::reset();
    }

    int Run(bool reset = true) {
        const int code = RecorderF12TestExecute(view, reset);
        // The sleep calls are appended after the recorder's, so expected lists put them last.
        // Clearing them keeps the next run from adding them twice.
        calls << sleep->calls;
        sleep->calls.clear();
        return code;
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<RecordingSleep> sleep;
    RecordingShellView view;
    QStringList calls;
    bool connectOk = true;
    int32_t retrieveBytes = 200;
    bool eraseOk = true;
};

TEST_F(ProductionTestTest, StopsAtTheFirstFailingStepAndCleansUpOnEveryExit) {
    struct Case {
        const char* name;
        bool connect, erase, sleep;
        int32_t bytes;
        int code;
        QStringList calls;
    };
    // The code is the number of the step that failed, 0 when all pass, and the call list ends with
    // that step: a retrieval of 0 bytes gives 2, and neither erase nor sleep follows.
    const Case cases[] = {
        {"all pass", true, true, true, 200, 0, {"connect 1", "retrieve 0 1", "erase", "sleep 1 1 1 0 0"}},
        {"connect", false, true, true, 200, 1, {"connect 1"}},
        {"retrieval", true, true, true, 0, 2, {"connect 1", "retrieve 0 1"}},
        {"erase", true, false, true, 200, 3, {"connect 1", "retrieve 0 1", "erase"}},
        {"sleep", true, true, false, 200, 4, {"connect 1", "retrieve 0 1", "erase", "sleep 1 1 1 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        view.status.clear();
        connectOk = c.connect;
        eraseOk = c.erase;
        sleep->result = c.sleep;
        retrieveBytes = c.bytes;
        // An online recorder would skip the connect step and its line in calls.
        CurrentRecorder().RecorderOnline = false;
        DataEchoCheck = false;
        DataEchoReadBack = false;
        // Both start as false, the opposite of what is expected at the end, so the checks below
        // show that the run itself switches them on.
        RidCompareTest = false;
        RidCrcTest = false;

        EXPECT_EQ(Run(), c.code);

        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(DataEchoCheck);
        EXPECT_FALSE(DataEchoReadBack);
        EXPECT_FALSE(Form2.CommBusy.load());
        EXPECT_TRUE(RidCompareTest);
        EXPECT_TRUE(RidCrcTest);
        EXPECT_FALSE(CurrentRecorder().RecorderOnline);
        ASSERT_FALSE(view.status.empty());
        // Panel 2 ends on the same text after a failure as after a pass.
        EXPECT_EQ(view.status.back(), std::make_pair(2, QStringLiteral("PowOn")));
    }
    // Holds the value from the last case, which reaches the sleep step.
    EXPECT_TRUE(sleep->echoOptionsDuringSleep);

    // The whole log against the hand-made one.
    QByteArray golden = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA) + "/production-test-model15.LF9");
    // The temporary folder differs on each run, so the golden file carries a placeholder for the
    // log's path.
    golden.replace("@PATH@", EventLog::ProductionTestLogFileName().toUtf8());
    // The five runs share one log, so the golden file covers them all in table order.
    EXPECT_EQ(ReadFileBytes(EventLog::ProductionTestLogFileName()), golden);
}

TEST_F(ProductionTestTest, F8KeepsTheSequenceNumberAndAnOnlineRecorderIsNotConnectedAgain) {
    CurrentRecorder().RecorderOnline = true;
    EXPECT_EQ(Run(false), 0);
    // Compared with a resetting run, only the second figure after "sleep" changes, from 1 to 0,
    // and "connect 1" is absent.
    EXPECT_EQ(calls, (QStringList{"retrieve 0 1", "erase", "sleep 1 0 1 0 0"}));
}

// A refusal returns -1 before the first step and before a log file is created; each condition is
// tried alone.
TEST_F(ProductionTestTest, RunsOnlyInProductionModeAndWhenNothingIsBusy) {
    ProductionMode = false;
    EXPECT_EQ(Run(), -1);
    ProductionMode = true;
    Form2.CommBusy = true;
    EXPECT_EQ(Run(), -1);
    Form2.CommBusy = false;
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(EventLog::ProductionTestLogFileName()));
}

TEST_F(ProductionTestTest, LogThatCannotBeOpenedIsNamedInTheEventLog) {
    // A folder where the log should be: it cannot be opened for appending.
    ASSERT_TRUE(QDir().mkpath(EventLog::ProductionTestLogFileName()));
    // A log that cannot be written does not change the result of the test.
    EXPECT_EQ(Run(), 0);
    const QString log = QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()));
    EXPECT_TRUE(log.contains("Production test log not written: Cannot open \"" +
                             EventLog::ProductionTestLogFileName() + "\" for writing"))
        << log.toStdString();
}

} // namespace
