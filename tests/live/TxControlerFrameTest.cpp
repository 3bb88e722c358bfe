// The transmitter test panel: its modes and memo, Config and "Transmit MES" through their
// frame dialogs, "Measure and Transmit" into the chart's table, and its end (the table saved
// only with rows, a poll under way cut, the Recorder menu given back).
#include "live/ui/TxControlerFrame.h"

#include "PanelTestSupport.h"
#include "conversion/Data.h"
#include "live/ui/TransmitMESInputFrame.h"
#include "recorder/MemoryImages.h"
#include "sequence/ui/VriskTxPulseConfigFrame.h"
#include "support/ModalAnswers.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"

#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <thread>

namespace {

// Drives the panel through its buttons while fake exchanges stand in for the transmitter.
// ReadAcked logs each command into the shared io trace and answers it: the echo command with a
// packet built from a running counter, other commands with one byte. Answers arrive in the
// background, so a test clicks, waits with SpinUntil for a memo line, a row or a trace entry, and
// only then compares. The trace and written bytes are shared with that work, hence the locks on
// io.m.
class TxControlerFrameTest : public PanelFrameTest {
protected:
    TxControlerFrameTest() : PanelFrameTest(VriskTxNr, FreeTxControlerFrame) {}
    void SetUp() override {
        PanelFrameTest::SetUp();
        io.fake(ex);
        // Set after io.fake(ex), so this reader stands whatever fake() puts in place.
        ex.ReadAcked = [this](uint8_t c, uint32_t n, std::vector<uint8_t>& a) {
            // Real time, which a virtual clock does not shorten: each read costs at least a
            // millisecond, so a run of polls cannot flood the table and the trace.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            io.add("read " + std::to_string(c));
            if (c == TxCmdTransmitEcho) {
                // A slow poll hangs in a wait that can be cut and then fails without counting, so
                // it must leave no row behind. inPoll is true only during that wait, which tells a
                // test when a poll is really under way.
                if (slowPolls) {
                    inPoll = true;
                    Delay.Wait(20000, true);
                    inPoll = false;
                    return false;
                }
                ++polls;
                const uint8_t id = static_cast<uint8_t>(polls.load());
                // Temperature and pressure codes come low byte first, then the ID is split: its
                // low three bits go to bits 4 to 6 of the fifth byte, the rest to the sixth. ID 1
                // gives 0x91, 0x80; ID 9 gives 0x91, 0x81. The counter is cut to a byte, so IDs
                // repeat after 256 polls.
                a = {0x10, 0x00, 0x20, 0x00, uint8_t(0x81 | (id & 7) << 4), uint8_t(0x80 | id >> 3), 0x80, 0x80, 0x80, 0x20};
                return n == 10;
            }
            a = {85};
            return true;
        };
    }
    TTxControlerFrame* open() { return TTxControlerFrame::ShowFrame(newWindow(), ex); }

    TTxExchanges ex;
    // Atomic, like the two flags below, because the reader and the test touch them while both are
    // running.
    std::atomic<int> polls{0};
    std::atomic<bool> slowPolls{false};
    std::atomic<bool> inPoll{false};
};

TEST_F(TxControlerFrameTest, DocksAtTheLeftWithItsChart) {
    TTxControlerFrame* f = open();
    ASSERT_TRUE(f);
    auto* dock = qobject_cast<QDockWidget*>(f->parentWidget());
    ASSERT_TRUE(dock);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    // Without a close button on the dock, the panel ends through its own DieBtn.
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetClosable);
    ASSERT_TRUE(f->Chart());
    EXPECT_EQ(f->Chart()->Data(), f->Data());
    EXPECT_EQ(f->Data()->FileName, dir.filePath(QStringLiteral("V1234_1.Tx")));
    EXPECT_EQ(TTxControlerFrame::ShowFrame(window.get(), ex), f) << "one panel at a time";
    EXPECT_EQ(f->SpinEdit1->value(), 100);
    EXPECT_EQ(f->SpinEdit1->minimum(), 0);
    EXPECT_EQ(f->SpinEdit1->maximum(), 3600000);
    EXPECT_EQ(f->SpinEdit1->toolTip(), QStringLiteral("Pull Timer"));
    EXPECT_FALSE(f->StopBtn->isEnabled());
}

TEST_F(TxControlerFrameTest, ModesKeepOrClearTheMemoAndStopComesFirst) {
    TTxControlerFrame* f = open();
    ASSERT_TRUE(f);
    struct Step {
        int mode;
        QStringList memo; // after the mode's answer
        std::vector<std::string> trace;
        bool stop;
    };
    // The order of the rows matters: each expectation depends on the mode before it. "stop" leads
    // the trace exactly when the previous row left Stop enabled, so 2 to 8 gives "stop", "read
    // 37", while 8 to 5 gives only "read 32".
    const Step steps[] = {
        {1, {"OK"}, {"read 2"}, false},
        {1, {"OK", "OK"}, {"read 2"}, false},        // the same mode: kept
        {4, {"OK"}, {"read 31"}, false},             // another: cleared
        {2, {"OK"}, {"read 3"}, true},
        {2, {"OK", "OK"}, {"stop", "read 3"}, true}, // the train stopped first, the memo kept
        {8, {"OK"}, {"stop", "read 37"}, false},
        {5, {"OK"}, {"read 32"}, true},
        {7, {"OK"}, {"stop", "read 36"}, true},
        {9, {"OK"}, {"stop", "read 38"}, true},
        {11, {"OK"}, {"stop", "read 34"}, true},
        {10, {"OK"}, {"stop", "read 33"}, false},
        {6, {"OK"}, {"read 35"}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("mode " + std::to_string(s.mode));
        f->ModeButton(s.mode)->click();
        EXPECT_EQ(f->Mode(), s.mode);
        EXPECT_EQ(f->CurrentLbl->text(), f->ModeButton(s.mode)->text());
        EXPECT_EQ(f->StopBtn->isEnabled(), s.stop);
        // Several rows expect the same single "OK" as the row before, so this wait works only
        // because the click itself clears the memo; otherwise the old line would satisfy it at
        // once. The command is traced before its answer, so the trace is complete once the memo
        // matches.
        ASSERT_TRUE(SpinUntil([&] { return memo(f) == s.memo; }, LiveWaitMs)) << memo(f).join('|').toStdString();
        EXPECT_EQ(io.take(), s.trace);
    }
    // Stop in a train: the bytes, mode 0, the memo kept.
    f->ModeButton(11)->click();
    ASSERT_TRUE(SpinUntil([&] { return memo(f) == QStringList{"OK"}; }, LiveWaitMs));
    f->StopBtn->click();
    EXPECT_EQ(f->Mode(), 0);
    EXPECT_EQ(f->CurrentLbl->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(f->StopBtn->isEnabled());
    // Stop adds no memo line, so the trace is the only sign that its bytes went out. The lock is
    // taken anew for each look, leaving the reader free to log in between.
    ASSERT_TRUE(SpinUntil([&] {
        std::lock_guard lock(io.m);
        return io.trace.size() == 2;
    }, LiveWaitMs));
    EXPECT_EQ(io.take(), (std::vector<std::string>{"read 34", "stop"}));
    EXPECT_EQ(memo(f), QStringList{"OK"});
}

TEST_F(TxControlerFrameTest, ConfigAndTransmitMesSendTheirBytes) {
    TTxControlerFrame* f = open();
    ASSERT_TRUE(f);
    // Cancel: nothing sent, no mode.
    AnswerModal(QStringLiteral("DisplayFrameForm"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    f->ConfigBtn->click();
    EXPECT_EQ(f->Mode(), 0);

    AnswerModal(QStringLiteral("DisplayFrameForm"), [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Vrisk-Tx Config"));
        auto* frame = w->findChild<TVriskTxPulseConfigFrame*>();
        ASSERT_TRUE(frame);
        frame->PulseSpn->setValue(710);
        frame->PulseIntervalSpn->setValue(1700);
        frame->PackageIntervalSpn->setValue(40);
        static_cast<QDialog*>(w)->accept();
    });
    f->ConfigBtn->click();
    EXPECT_EQ(f->Mode(), TxModeConfig);
    EXPECT_EQ(f->CurrentLbl->text(), QStringLiteral("Config"));
    ASSERT_TRUE(SpinUntil([&] { return memo(f) == QStringList{"Config OK"}; }, LiveWaitMs));

    CurrentRecorder().MesPackageCount = 300;
    AnswerModal(QStringLiteral("DisplayFrameForm"), [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("MES"));
        auto* frame = w->findChild<TTransmitMESInputFrame*>();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->SpinEdit1->value(), 300);
        EXPECT_EQ(frame->SpinEdit1->minimum(), 0);
        EXPECT_EQ(frame->SpinEdit1->maximum(), 65535);
        static_cast<QDialog*>(w)->accept();
    });
    f->Train41Btn->click();
    // The dialog is closed by now, so the count can go back to 0 and 300 does not stay behind in
    // the recorder.
    CurrentRecorder().MesPackageCount = 0;
    EXPECT_EQ(f->Mode(), TxModeTransmitMes);
    ASSERT_TRUE(SpinUntil([&] { return memo(f) == QStringList{"41 OK"}; }, LiveWaitMs));
    std::lock_guard lock(io.m);
    // 710 = 0x02C6, 1700 = 0x06A4, 40 = 0x28; 300 = 0x012C.
    ASSERT_EQ(io.written.size(), 2u);
    // The pulse and its interval take two bytes each, low byte first; the package interval takes
    // one.
    EXPECT_EQ(io.written[0], (std::vector<uint8_t>{0xC6, 0x02, 0xA4, 0x06, 0x28}));
    EXPECT_EQ(io.written[1], (std::vector<uint8_t>{0x2C, 0x01}));
    // The frames went back to their owners: a second use finds them again.
    EXPECT_EQ(GetTransmitMESInputFrame()->parentWidget()->objectName(), QString());
}

TEST_F(TxControlerFrameTest, MeasureAndTransmitFillsTheTableAndStopOnlyPauses) {
    VirtualClockScope clock;
    TTxControlerFrame* f = open();
    ASSERT_TRUE(f);
    f->ModeINCPullBtn->click();
    EXPECT_EQ(f->Mode(), TxModeMeasureAndTransmit);
    EXPECT_TRUE(f->StopBtn->isEnabled());
    ASSERT_TRUE(SpinUntil([&] { return f->Data()->RowCount() >= 3; }, LiveWaitMs));
    EXPECT_EQ(f->Data()->GetMeasNr(0), 1u);
    EXPECT_EQ(f->Data()->GetChannelValues(0)[0], 1.0);     // the packet's measurement ID
    EXPECT_EQ(f->Data()->GetChannelValues(1)[0], 16.0);    // temperature code 0x0010
    EXPECT_EQ(f->Data()->GetChannelValues(2)[0], 32.0);    // pressure code 0x0020
    f->StopBtn->click();
    EXPECT_TRUE(f->Controler().Paused());
    const uint32_t sent = f->Controler().SentCount();
    // The condition never holds, so this simply lets the full time pass, giving any further poll
    // the chance to show up.
    SpinUntil([] { return false; }, 100);
    EXPECT_LE(f->Controler().SentCount(), sent + 1); // at most the poll the click found running
    // Every packet logged became a row, none more.
    EXPECT_EQ(f->Data()->RowCount(), static_cast<int>(f->Controler().SentCount()));
    std::lock_guard lock(io.m);
    for (const std::string& s : io.trace)
        EXPECT_EQ(s, "read 40") << "no Stop bytes in mode 12";
    // "test.TXD" beside the program.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("test.TXD"))));
}

TEST_F(TxControlerFrameTest, CloseDuringAPollSavesTheRowsAndGivesTheMenuBack) {
    TTxControlerFrame* f = open();
    ASSERT_TRUE(f);
    // Turns null when the panel is deleted, which happens some time after the click; f must not be
    // used after that.
    QPointer<TTxControlerFrame> frame = f;
    f->ModeINCPullBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return f->Data()->RowCount() >= 2; }, LiveWaitMs));
    // Quick polls had to fill the table first, since slow ones add no rows.
    slowPolls = true;
    ASSERT_TRUE(SpinUntil([&] { return inPoll.load(); }, LiveWaitMs));
    // Shares ownership of the table, so its rows can still be counted once the panel is gone.
    const std::shared_ptr<TData> data = f->Data();
    f->DieBtn->click();
    // The instance is given up within the click, before the wait for the widget's deletion.
    EXPECT_EQ(TTxControlerFrame::Instance(), nullptr);
    ASSERT_TRUE(SpinUntil([&] { return frame.isNull(); }, LiveWaitMs));
    EXPECT_EQ(shell.recorderMenuStates, std::vector<bool>{true});
    EXPECT_EQ(TTxControlerFrame::Instance(), nullptr);
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("V1234_1.Tx")));
    EXPECT_FALSE(saved.isEmpty());
    // Every row the table got, and nothing of the poll Close cut.
    const int rows = data->RowCount();
    EXPECT_GE(rows, 2);
    // With 5 rows the file must hold the count 5 in its data header, a line starting with 5, and
    // none starting with 6. The line break before and the tab after the number keep 5 from
    // matching 15 or 50.
    EXPECT_TRUE(saved.contains(QStringLiteral("#D\tData:\t%1\t").arg(rows).toLatin1()));
    EXPECT_TRUE(saved.contains(QStringLiteral("\r\n%1\t").arg(rows).toLatin1()));
    EXPECT_FALSE(saved.contains(QStringLiteral("\r\n%1\t").arg(rows + 1).toLatin1()));
}

TEST_F(TxControlerFrameTest, APanelWithoutRowsLeavesAnEarlierTableAsItWas) {
    const QString tx = dir.filePath(QStringLiteral("V1234_1.Tx"));
    WriteFileBytes(tx, QByteArray("earlier table\r\n"));
    TTxControlerFrame* f = open();
    ASSERT_TRUE(f);
    QPointer<TTxControlerFrame> frame = f;
    // Mode 1 only gets an acknowledgement and adds no rows, so closing has nothing to save.
    f->ModeButton(1)->click();
    f->DieBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return frame.isNull(); }, LiveWaitMs));
    EXPECT_EQ(ReadFileBytes(tx), QByteArray("earlier table\r\n"));
    // Close runs the Stop action: the bytes go out after the mode's command.
    std::lock_guard lock(io.m);
    // Closing sends "stop" even from mode 1, where the Stop button is disabled and a change of
    // mode sends none.
    EXPECT_EQ(io.trace, (std::vector<std::string>{"read 2", "stop"}));
}

TEST_F(TxControlerFrameTest, WithoutAMeasurementFileNoPanel) {
    // Cleared before open(), which must then return null, show one message box and leave no
    // instance registered.
    shell.files.MidFileName.clear();
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(boxes->CallCount(), 1u);
    EXPECT_EQ(TTxControlerFrame::Instance(), nullptr);
}

} // namespace
