#include "core/LoggerType.h"
#include "live/ui/OnlineWindow.h"

#include "LiveTestSupport.h"

#include "core/CurrentLogger.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "conversion/ConversionSettings.h"
#include "recsim/Presets.h"
#include "support/SimLink.h"
#include "support/SimRecorder.h"
#include "support/FakeShell.h"
#include "support/HangGuard.h"
#include "support/RecordingPresenter.h"
#include "support/ProgramState.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

class OnlineWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->SetSerialNumber(123);
        shell.files.RidFileName = dir.filePath(QStringLiteral("T0123.RID"));
        shell.files.MidFileName = dir.filePath(QStringLiteral("T0123_1.MID"));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TOnlineWindowBase*>(w))
                w->close();
        QApplication::processEvents();
        ResetConversionState();
        Delay.ResetForTests();
    }

    QTemporaryDir dir;
    FakeShell shell;
};

TEST_F(OnlineWindowTest, TempDepthPollsUntilQuitAndLeavesTheWindowOpen) {
    // An earlier run's file is kept under its numbered name.
    WriteFileBytes(dir.filePath(QStringLiteral("0T0123.ONL")), QByteArray("earlier\r\n"));
    VirtualClockScope clock; // the 995 ms waits pass at once
    std::atomic<int> polls{0};
    bool ramCleared = false;
    quitAfter(3);
    bool good = false;
    {
        // The recorder answers at once: "Quit" must still get through.
        HangGuard guard("polling until \"Quit\"");
        good = RunOnlineRoutine(
            TOnlineRoutine::TempDepth,
            [&](std::vector<uint8_t>& a) {
                // Every second poll fails.
                if (++polls % 2 == 0)
                    return false;
                a = {0xAC, 0x0D, 0xF2, 0x03};
                return true;
            },
            [&] {
                ramCleared = true;
                return true;
            });
    }
    EXPECT_TRUE(ramCleared);
    TOnlineWindowBase* w = OnlineWindowFor(TOnlineRoutine::TempDepth);
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Online Measurements"));
    EXPECT_EQ(w->windowModality(), Qt::NonModal);
    EXPECT_TRUE(w->Clbut->isEnabled());
    const QStringList memo = w->M->toPlainText().split(u'\n');
    ASSERT_GE(memo.size(), 3);
    EXPECT_TRUE(memo[0].startsWith(QStringLiteral("1\t\t")));
    EXPECT_EQ(memo[1], QStringLiteral("1\tCom. Fault."));
    EXPECT_TRUE(memo[2].startsWith(QStringLiteral("2\t\t")));
    EXPECT_EQ(good, polls % 2 == 1); // the last poll decides

    EXPECT_EQ(LastOnlineFileName(), dir.filePath(QStringLiteral("0T0123.ONL")));
    const QByteArray onl = ReadFileBytes(LastOnlineFileName());
    EXPECT_TRUE(onl.startsWith("#0\tDate-time:\t"));
    EXPECT_TRUE(onl.contains("\r\n#1\tRecorder:\t"));
    EXPECT_EQ(onl.count("\r\n    1\t"), 1);
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("1-0T0123.ONL"))), QByteArray("earlier\r\n"));
    // Three raw lines per good sample.
    const int good_samples = (polls + 1) / 2;
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("0T0123.DAD"))).count('\n'), 3 * good_samples);
}

TEST_F(OnlineWindowTest, QuitIsTakenWithinAFewRowsOfARecorderThatAnswersAtOnce) {
    VirtualClockScope clock; // the waits pass at once: only the window paces the polls
    TOnlineWindowBase* w = OnlineWindowFor(TOnlineRoutine::TempDepth);
    constexpr int pressAt = 5;
    quitAtRow(w, pressAt);
    // Past the cap the recorder answers only once "Quit" was taken (or the window closes), so
    // results queued faster than the window takes them make a long list, not an endless one.
    constexpr int cap = 100;
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    const auto release = [&] {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    };
    Delay.SetAbortHook(release);
    QObject context;
    QObject::connect(w->CancelBtn, &QPushButton::clicked, &context, release);
    std::atomic<int> polls{0};
    const bool good = RunOnlineRoutine(
        TOnlineRoutine::TempDepth,
        [&](std::vector<uint8_t>& a) {
            if (++polls > cap) {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return released; });
            }
            a = {0xAC, 0x0D, 0xF2, 0x03};
            return true;
        },
        [] { return true; });
    // The hook refers to this test's locals; nothing may call it once they are gone.
    Delay.SetAbortHook(nullptr);
    EXPECT_TRUE(good);
    // The press follows row 5 at once; the poll the window had already released, and at most
    // one more begun before the press was taken, still list their rows. Every poll is listed.
    const int rows = memoRows(w);
    EXPECT_GE(rows, pressAt);
    EXPECT_LE(rows, pressAt + 2);
    EXPECT_EQ(rows, polls.load());
}

TEST_F(OnlineWindowTest, AFailedRamClearEndsTheRoutineBeforeAnyPoll) {
    std::atomic<int> polls{0};
    const bool good = RunOnlineRoutine(
        TOnlineRoutine::Ctd,
        [&](std::vector<uint8_t>&) {
            ++polls;
            return true;
        },
        [] { return false; });
    EXPECT_FALSE(good);
    EXPECT_EQ(polls, 0);
    TOnlineWindowBase* w = OnlineWindowFor(TOnlineRoutine::Ctd);
    EXPECT_EQ(w->M->toPlainText(), QStringLiteral("Error clearing RAM in recorder"));
    EXPECT_TRUE(w->Clbut->isEnabled());
    // The header is written; no sample line follows.
    const QByteArray onl = ReadFileBytes(dir.filePath(QStringLiteral("0T0123.ONL")));
    EXPECT_TRUE(onl.endsWith("#30\tTrend Type Number:\t1\r\n"));
}

TEST_F(OnlineWindowTest, ClosingTheWindowWhilePollingEndsTheRunAtOnce) {
    // The temperature routine writes beside the measurement file; its read never ends by itself.
    QTimer::singleShot(100, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* win = qobject_cast<TOnlineWindowBase*>(w); win && win->isVisible())
                win->close();
    });
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    Delay.SetAbortHook([&] {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    });
    // The read ends only by the abort of the closing: without it, the guard stops the program.
    bool good = true;
    {
        HangGuard guard("closing the window while polling");
        good = RunOnlineRoutine(
            TOnlineRoutine::Temp,
            [&](std::vector<uint8_t>&) {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return released; });
                return false;
            },
            {});
    }
    EXPECT_FALSE(good);
    EXPECT_FALSE(Delay.Aborted());
    EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("T0123_1.ONL"))).startsWith("#0\tDate-time:"));
}

TEST_F(OnlineWindowTest, NoFileNameGivesAnErrorAndNoPoll) {
    shell.files.MidFileName.clear();
    std::atomic<int> polls{0};
    const auto boxes = RecordingPresenter::Install();
    const bool good = RunOnlineRoutine(
        TOnlineRoutine::Load,
        [&](std::vector<uint8_t>&) {
            ++polls;
            return true;
        },
        {});
    EXPECT_FALSE(good);
    EXPECT_EQ(polls, 0);
    ASSERT_EQ(boxes->CallCount(), 1u);
    EXPECT_FALSE(boxes->Calls()[0].Text.isEmpty());
    ResetMessagePresenter();
}

} // namespace

// The temperature routine against the simulated recorder: the acknowledged read, and the
// legacy read of a model-0 recorder with serial 549 or lower.
class OnlineWindowSimTest : public OnlineWindowTest, public ::testing::WithParamInterface<uint16_t> {
protected:
    void TearDown() override {
        ResetCom4ForTests(); // the link goes before the engine it talks to
        engine.reset();
        OnlineWindowTest::TearDown();
    }
    std::unique_ptr<recsim::Engine> engine;
    SimLink* sim = nullptr;
};

TEST_P(OnlineWindowSimTest, TemperatureFromTheRecorder) {
    const uint16_t serial = GetParam();
    VirtualClockScope clock;
    ResetCom4ForTests();
    CreateCurrentLogger({MoorlinMiniNr, KvoBrivoNr});
    CurrentLogger->SetLoggerType(MoorlinMiniNr);
    CurrentLogger->SetSerialNumber(serial);
    CurrentRecorder().LegacyProtocol = serial <= 549;
    SizeIoBuffer(MoorlinMiniNr);
    recsim::PresetOptions preset;
    preset.model = MoorlinMiniNr;
    preset.serial = serial;
    engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset));
    engine->State().replies[cmdOnlineSample2] = {0x12, 0x34};
    ASSERT_TRUE(OpenPortOnSimRecorder(engine, sim, MoorlinMiniNr));
    ConversionSettings().OnlineAsBin = true;
    quitAtRow(OnlineWindowFor(TOnlineRoutine::Temp), 2);
    {
        HangGuard guard("the temperature routine against a recorder that answers at once");
        EXPECT_TRUE(RunOnlineTemp());
    }
    const QStringList memo = OnlineWindowFor(TOnlineRoutine::Temp)->M->toPlainText().split(u'\n');
    // "Quit" pressed at row 2 is taken within a row or two, though the recorder answers at once.
    ASSERT_GE(memo.size(), 2);
    EXPECT_LE(memo.size(), 4);
    // 0x12 + 256 x 0x34 = 13330, the raw code.
    EXPECT_EQ(memo[0], QStringLiteral("1\t\t13330"));
    EXPECT_EQ(memo[1], QStringLiteral("2\t\t13330"));
    EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("T0123_1.ONL"))).contains("\r\n    1\t"));
}

INSTANTIATE_TEST_SUITE_P(Serials, OnlineWindowSimTest, ::testing::Values(uint16_t(549), uint16_t(600)));
