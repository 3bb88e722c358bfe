/*
 * Runs the online measurement window against a fake recorder and checks what reaches the chart,
 * the tables and the disk. The fixture plays the device through lambdas: a worker thread polls
 * through ReadAcked while the test thread spins the event loop until rows arrive or the window is
 * gone. Two tests end a running measurement, by the frame's button or by closing the chart, and
 * expect saved files. The other two make the start fail and expect a null frame and one message.
 * Logger, presenter and delay are global state, so the fixture resets them between tests.
 */
#include "live/ui/OnlVrisk2Frame.h"

#include "LiveTestSupport.h"

#include "core/CurrentLogger.h"
#include "link/Delay.h"
#include "support/FakeShell.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "views/ui/DataChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class OnlineFrameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->SetSerialNumber(1234);
        CurrentLogger->Firmware = 14;
        // The output names derive from this one: T1234.RID gives 0T1234.ONL, 0T1234.ONB and
        // 0T1234.DAD in the same directory.
        shell.files.RidFileName = dir.filePath(QStringLiteral("T1234.RID"));
        shell.files.MidFileName = dir.filePath(QStringLiteral("T1234_1.MID"));
        boxes = RecordingPresenter::Install();
        // Answers paced a little so that virtual seconds do not flood the event loop.
        ex.ReadAcked = [this](uint8_t c, uint32_t n, std::vector<uint8_t>& a) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            commands.push_back(c);
            // Only a four-byte read with command 2 succeeds, giving T code 0x0DAC = 3500 and P
            // code 0x03F2 = 1010. Any other request fails, which the activation test relies on.
            if (c == 2 && n == 4) {
                a = {0xAC, 0x0D, 0xF2, 0x03};
                return true;
            }
            return false;
        };
        // The member is read at call time, so a test can make the setup fail by clearing
        // ramClearResult before it calls Create.
        ex.ClearRam = [this](bool) { return ramClearResult; };
        ex.SendByte = [](uint8_t) { return true; };
    }
    void TearDown() override {
        // Charts go first: the lambdas in ex capture this fixture, so a frame that still polls has
        // to end while the members exist.
        DeleteChartWindows();
        ResetMessagePresenter();
        ResetConversionState();
        Delay.ResetForTests();
    }

    QTemporaryDir dir;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> boxes;
    TFrameExchanges ex;
    std::vector<uint8_t> commands; // written by the poller's worker, read after it stopped
    bool ramClearResult = true;
};

TEST_F(OnlineFrameWindowTest, PollsIntoTheChartPausesAndSavesBothTablesOnExit) {
    VirtualClockScope clock;
    QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, false, ex);
    ASSERT_TRUE(frame);
    TDataChart* chart = frame->Chart();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->DockedFrame(), frame.data());
    // This shared pointer keeps the table alive after the frame is gone; its row count is needed
    // for the DAD check at the end.
    const std::shared_ptr<TData> conv = frame->Core().ConvData();
    EXPECT_EQ(chart->Data(), conv); // not ShowFirst: the converted table
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= 3; }, LiveWaitMs));

    frame->Button1->click();
    EXPECT_EQ(frame->Button1->text(), QStringLiteral("Continue"));
    Spin(200); // the poll running at the click may still come
    // Row indexes start at 0, so held is also the index of the first row added after the pause:
    // with held = 3, that row must carry number 4.
    const int held = conv->RowCount();
    Spin(100);
    EXPECT_EQ(conv->RowCount(), held);
    frame->Button1->click();
    EXPECT_EQ(frame->Button1->text(), QStringLiteral("Pause"));
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() > held; }, LiveWaitMs));
    // Numbering goes on where it stopped.
    EXPECT_EQ(conv->GetMeasNr(held), static_cast<uint32_t>(held + 1));
    EXPECT_EQ(chart->TableModel() != nullptr, true);

    frame->Clbut->click();
    // The QPointer turns null once the frame is destroyed. The chart outlives it here and is asked
    // next for its docked frame.
    ASSERT_TRUE(SpinUntil([&] { return frame.isNull(); }, LiveWaitMs));
    EXPECT_EQ(chart->DockedFrame(), nullptr);
    EXPECT_EQ(shell.recorderMenuStates, std::vector<bool>{true});
    EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("0T1234.ONL"))).contains("\r\n"));
    EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("0T1234.ONB"))).contains("\r\n"));
    // Three raw lines per sample.
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("0T1234.DAD"))).count('\n'), 3 * conv->RowCount());
    // The worker has stopped with the frame, so the list can be read without a lock. A TD run
    // sends no activation command, hence nothing but 2.
    for (uint8_t c : commands)
        EXPECT_EQ(c, 2);
}

TEST_F(OnlineFrameWindowTest, AFailedSetupLeavesNoFrameAndEarlierFilesAsTheyWere) {
    WriteFileBytes(dir.filePath(QStringLiteral("0T1234.ONL")), QByteArray("earlier\r\n"));
    ramClearResult = false;
    EXPECT_EQ(TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, false, ex), nullptr);
    ASSERT_EQ(boxes->CallCount(), 1u);
    EXPECT_EQ(boxes->Calls()[0].Text, QStringLiteral("Could not setup logger"));
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("0T1234.ONL"))), QByteArray("earlier\r\n"));
    // A run that replaces an earlier file keeps the old one under the 1- prefix, so no such file
    // may appear when the setup fails.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("1-0T1234.ONL"))));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TDataChart*>(w), nullptr);
    EXPECT_TRUE(shell.recorderMenuStates.empty());
}

TEST_F(OnlineFrameWindowTest, CommandStreamNeedsItsActivation) {
    EXPECT_EQ(TOnlVrisk2Frame::Create(TOnlineFrameKind::VriskCommand1, false, ex), nullptr);
    // The fixture refuses command 1, so this shows three attempts before Create gives up, with no
    // poll after them.
    EXPECT_EQ(commands, (std::vector<uint8_t>{1, 1, 1}));
    ASSERT_EQ(boxes->CallCount(), 1u);
    EXPECT_EQ(boxes->Calls()[0].Text, QStringLiteral("Could not activate recorder"));
}

TEST_F(OnlineFrameWindowTest, ClosingTheChartWindowWhilePollingSavesBothTables) {
    VirtualClockScope clock;
    QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, true, ex);
    ASSERT_TRUE(frame);
    // Closing the window destroys chart and frame, so both are held as QPointers; a raw pointer
    // would dangle during the wait below.
    QPointer<TDataChart> chart = frame->Chart();
    EXPECT_EQ(chart->Data(), frame->Core().RawData()); // ShowFirst: the raw table
    ASSERT_TRUE(SpinUntil([&] { return frame->Core().RawData()->RowCount() >= 2; }, LiveWaitMs));
    chart->close(); // the window deletes itself, and the frame with it
    ASSERT_TRUE(SpinUntil([&] { return frame.isNull() && chart.isNull(); }, LiveWaitMs));
    EXPECT_EQ(shell.recorderMenuStates, std::vector<bool>{true});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("0T1234.ONL"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("0T1234.ONB"))));
}

} // namespace
