// The receiver test panel: its dock and controls, the memo of at most ten packet lines, mode
// changes that stop the stream first, the statistics' controls and Config, and its end (the
// stream stopped, the table saved only with rows, the Recorder menu given back).
#include "live/ui/RxControlerFrame.h"

#include "PanelTestSupport.h"
#include "conversion/Data.h"
#include "core/EventLog.h"
#include "core/LoggerGroup.h"
#include "support/ModalAnswers.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

class RxControlerFrameTest : public PanelFrameTest {
protected:
    RxControlerFrameTest() : PanelFrameTest(VriskRxNr, FreeRxControlerFrame) {}
    void SetUp() override {
        PanelFrameTest::SetUp();
        io.fake(ex);
        ex.ReadAcked = [this](uint8_t c, uint32_t n, std::vector<uint8_t>& a) {
            io.add("read " + std::to_string(c));
            a = {85};
            return n == 1;
        };
        ex.ReadStream = [this](std::span<uint8_t> b) -> std::size_t {
            if (available.load() <= 0) {
                inRead = true;
                Delay.Wait(20000, true);
                inRead = false;
                return 0;
            }
            --available;
            const uint8_t mo[] = {0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37};
            for (std::size_t i = 0; i < b.size(); ++i)
                b[i] = mo[i];
            return b.size();
        };
    }
    TRxControlerFrame* open() { return TRxControlerFrame::ShowFrame(newWindow(), ex); }

    TRxExchanges ex;
    std::atomic<int> available{0};
    std::atomic<bool> inRead{false};
};

TEST_F(RxControlerFrameTest, DocksAtTheLeftWithItsControls) {
    TRxControlerFrame* f = open();
    ASSERT_TRUE(f);
    auto* dock = qobject_cast<QDockWidget*>(f->parentWidget());
    ASSERT_TRUE(dock);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    ASSERT_TRUE(f->Data());
    EXPECT_EQ(f->Data()->FileName, dir.filePath(QStringLiteral("V1234_1.Rx")));
    EXPECT_EQ(TRxControlerFrame::ShowFrame(window.get(), ex), f) << "one panel at a time";
    EXPECT_EQ(f->IDSpn->minimum(), 1);
    EXPECT_EQ(f->IDSpn->maximum(), 15);
    EXPECT_EQ(f->IntervalSpn->value(), 100);
    EXPECT_EQ(f->IntervalSpn->maximum(), 9000);
    EXPECT_EQ(f->ComboBox1->count(), 5);
    EXPECT_FALSE(f->StopBtn->isEnabled());
    // "test.log" rewritten with its header when the panel opens.
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("test.log"))),
              QByteArray("#\tDate Time\tData\tRec ID\tMeas ID\tTemp\tPress\tError\tLost Windows\tLost Packs\r\n"));
}

// "OK" and 25 packets: the memo is cleared before packets 10 and 20 (more than nine lines),
// so packets 20 to 25 remain.
TEST_F(RxControlerFrameTest, TheMemoKeepsAtMostTenPacketLines) {
    TRxControlerFrame* f = open();
    ASSERT_TRUE(f);
    int most = 0;
    QObject::connect(f->Memo1, &QPlainTextEdit::textChanged, f,
                     [&] { most = std::max(most, static_cast<int>(memo(f).size())); });
    available = 25;
    f->ReadMESBtn->click();
    EXPECT_EQ(f->Mode(), 2);
    EXPECT_TRUE(f->StopBtn->isEnabled());
    EXPECT_EQ(f->CurrentLbl->text(), QStringLiteral("Retrieve MES packages"));
    ASSERT_TRUE(SpinUntil([&] { return f->Data()->RowCount() == 25 && inRead.load(); }, LiveWaitMs));
    const QStringList lines = memo(f);
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("%1 ").arg(20 + i))) << lines[i].toStdString();
    EXPECT_LE(most, 10);
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral(" 37 B8 DD E9 E3 FA 0")));
    EXPECT_TRUE(f->Memo2->toPlainText().startsWith(QStringLiteral("Total received: 25\n")));
}

TEST_F(RxControlerFrameTest, ModeChangesStopTheStreamFirst) {
    TRxControlerFrame* f = open();
    ASSERT_TRUE(f);
    f->ReadMESBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return inRead.load() && memo(f).size() == 1; }, LiveWaitMs));
    f->ReadSingleByteBtn->click(); // Stop enabled in mode 2: the Stop action
    EXPECT_FALSE(f->StopBtn->isEnabled());
    ASSERT_TRUE(SpinUntil([&] { return inRead.load() && memo(f).size() == 1; }, LiveWaitMs));
    f->ReadMESBtn->click(); // Stop not enabled in mode 1: the worker stops the stream itself
    ASSERT_TRUE(SpinUntil([&] { return inRead.load() && f->Controler().Streaming() && memo(f).size() == 1; }, LiveWaitMs));
    Spin(20);
    EXPECT_EQ(io.take(), (std::vector<std::string>{"read 1", "stop", "read 2", "stop", "read 1"}));
    f->StopBtn->click();
    EXPECT_EQ(f->Mode(), 0);
    EXPECT_EQ(f->CurrentLbl->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(SpinUntil([&] { return !f->Controler().Streaming(); }, LiveWaitMs));
    Spin(20);
    EXPECT_EQ(io.take(), std::vector<std::string>{"stop"});
}

TEST_F(RxControlerFrameTest, StatisticsControlsAndConfig) {
    TRxControlerFrame* f = open();
    ASSERT_TRUE(f);
    f->IDSpn->setValue(7);
    EXPECT_EQ(f->Statistics()->Values().ID, 7);
    f->IntervalSpn->setValue(200);
    EXPECT_DOUBLE_EQ(f->Statistics()->Values().Interval * 86400000.0, 200.7);
    available = 1;
    f->ReadMESBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return f->Data()->RowCount() == 1; }, LiveWaitMs));
    f->ComboBox1->setCurrentIndex(3);
    EXPECT_EQ(f->Statistics()->Values().PatternType, 3);
    EXPECT_TRUE(f->Memo2->toPlainText().startsWith(QStringLiteral("Total received: 0\n")));

    AnswerModal(QStringLiteral("VriskConfigRxForm"), [](QWidget* w) {
        auto* form = static_cast<TVriskConfigRxForm*>(w);
        form->PulseSpn->setValue(700);
        form->UseClockingChk->setChecked(true);
        form->accept();
    });
    f->ConfigBtn->click();
    EXPECT_EQ(f->Mode(), 3);
    // (200 + (700 + 1700) / 1000 x 46 + 0.7) = 200 + 110.4 + 0.7 = 311.1 ms.
    EXPECT_DOUBLE_EQ(f->Statistics()->Values().Interval * 86400000.0, 311.1);
    ASSERT_TRUE(SpinUntil([&] { return memo(f) == QStringList{"Config OK"}; }, LiveWaitMs));
    std::lock_guard lock(io.m);
    // The stream stopped before command 20; 700 = 0x02BC.
    EXPECT_EQ(io.trace, (std::vector<std::string>{"read 1", "stop", "write 20"}));
    EXPECT_EQ(io.written.at(0), (std::vector<uint8_t>{0xBC, 0x02, 0xA4, 0x06, 0x28, 0x01, 0x32}));
}

TEST_F(RxControlerFrameTest, UseGroupWithoutAGroup) {
    TRxControlerFrame* f = open();
    ASSERT_TRUE(f);
    CurrentGroup.reset();
    f->ConfigForm()->UseGroupChk->setChecked(true);
    EXPECT_FALSE(f->ConfigForm()->UseGroupChk->isChecked());
    ASSERT_EQ(boxes->CallCount(), 1u);
    EXPECT_EQ(boxes->Calls()[0].Text, QStringLiteral("No group selected"));
}

// "Close" while the stream is read: the read is cut, the stream stopped, the table saved with
// every row, the menu given back; the GUI does not wait.
TEST_F(RxControlerFrameTest, CloseWhileStreamingStopsAndSaves) {
    TRxControlerFrame* f = open();
    ASSERT_TRUE(f);
    QPointer<TRxControlerFrame> frame = f;
    available = 3;
    f->ReadSingleByteBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return f->Data()->RowCount() == 3 && inRead.load(); }, LiveWaitMs));
    f->DieBtn->click();
    EXPECT_EQ(TRxControlerFrame::Instance(), nullptr);
    ASSERT_TRUE(SpinUntil([&] { return frame.isNull(); }, LiveWaitMs));
    EXPECT_EQ(shell.recorderMenuStates, std::vector<bool>{true});
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("V1234_1.Rx")));
    EXPECT_TRUE(saved.contains("#D\tData:\t3\t"));
    EXPECT_EQ(io.take(), (std::vector<std::string>{"read 2", "stop"}));
}

TEST_F(RxControlerFrameTest, APanelWithoutRowsLeavesAnEarlierTableAsItWas) {
    const QString rx = dir.filePath(QStringLiteral("V1234_1.Rx"));
    WriteFileBytes(rx, QByteArray("earlier table\r\n"));
    TRxControlerFrame* f = open();
    ASSERT_TRUE(f);
    QPointer<TRxControlerFrame> frame = f;
    f->DieBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return frame.isNull(); }, LiveWaitMs));
    EXPECT_EQ(ReadFileBytes(rx), QByteArray("earlier table\r\n"));
    EXPECT_TRUE(io.take().empty());
}

// Neither log can be written (folders stand in their names): one box names the first file and
// the reason, the packets still reach the table, and "Close" saves it.
TEST_F(RxControlerFrameTest, UnwritableLogsGiveOneBoxAndThePanelGoesOn) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("test.log")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("test.RXD")));
    TRxControlerFrame* f = open();
    ASSERT_TRUE(f);
    QPointer<TRxControlerFrame> frame = f;
    available = 3;
    f->ReadMESBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return f->Data()->RowCount() == 3 && inRead.load(); }, LiveWaitMs));
    ASSERT_EQ(boxes->CallCount(), 1u);
    EXPECT_TRUE(boxes->Calls()[0].Text.startsWith(QStringLiteral("Could not write ") + dir.filePath(QStringLiteral("test.log")) + QStringLiteral(": ")))
        << boxes->Calls()[0].Text.toStdString();
    EXPECT_GT(boxes->Calls()[0].Text.size(), QStringLiteral("Could not write : ").size() + dir.filePath(QStringLiteral("test.log")).size());
    f->DieBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return frame.isNull(); }, LiveWaitMs));
    EXPECT_EQ(boxes->CallCount(), 1u);
    EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("V1234_1.Rx"))).contains("#D\tData:\t3\t"));
}

// The table cannot be saved (a folder stands in its name). However the panel ends, the failure
// is never shown from inside the panel's destructor, where the window holding it may be going
// as well: "Close" and the main window's close show it once (the panel still whole, or gone
// already); a main window deleted with the panel in it reaches no window and only logs it. With
// the folder gone, that deletion still saves the table.
TEST_F(RxControlerFrameTest, ASaveFailureIsNeverShownFromInsideTheDestructor) {
    const QString table = dir.filePath(QStringLiteral("V1234_1.Rx"));
    ASSERT_TRUE(QDir().mkdir(table));
    enum class End { CloseButton, MainWindowClose, WindowDeleted };
    const auto runTo = [&](End HowItEnds, bool& FromDestructor) {
        TRxControlerFrame* f = open();
        ASSERT_TRUE(f);
        QPointer<TRxControlerFrame> frame = f;
        available = 3;
        f->ReadSingleByteBtn->click();
        ASSERT_TRUE(SpinUntil([&] { return f->Data()->RowCount() == 3 && inRead.load(); }, LiveWaitMs));
        // Inside the destructor the pointer is still set but the panel is no longer whole (only
        // its base is left).
        const QPointer<QObject> object = f;
        FromDestructor = false;
        boxes->OnShow = [&](const RecordingPresenter::Call&) {
            FromDestructor = FromDestructor || (object && !qobject_cast<TRxControlerFrame*>(object.data()));
        };
        switch (HowItEnds) {
        case End::CloseButton:
            f->DieBtn->click();
            ASSERT_TRUE(SpinUntil([&] { return frame.isNull(); }, LiveWaitMs));
            break;
        case End::MainWindowClose:
            FreeRxControlerFrame();
            break;
        case End::WindowDeleted:
            window.reset();
            break;
        }
        boxes->OnShow = nullptr;
        EXPECT_TRUE(frame.isNull());
    };

    for (End end : {End::CloseButton, End::MainWindowClose, End::WindowDeleted}) {
        SCOPED_TRACE(static_cast<int>(end));
        const std::size_t before = boxes->CallCount();
        bool fromDestructor = false;
        runTo(end, fromDestructor);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(fromDestructor);
        EXPECT_EQ(shell.recorderMenuStates.empty(), end != End::CloseButton);
        shell.recorderMenuStates.clear();
        if (end == End::WindowDeleted) {
            EXPECT_EQ(boxes->CallCount(), before);
            const QString log = QString::fromUtf8(ReadFileBytes(EventLog::LogFileName()));
            EXPECT_TRUE(log.contains(QStringLiteral("Test Controller: ")) && log.contains(table)) << log.toStdString();
        } else {
            ASSERT_EQ(boxes->CallCount(), before + 1);
            EXPECT_EQ(boxes->Calls().back().Caption, QStringLiteral("Test Controller"));
            EXPECT_TRUE(boxes->Calls().back().Text.contains(table)) << boxes->Calls().back().Text.toStdString();
        }
    }

    ASSERT_TRUE(QDir(table).removeRecursively());
    bool fromDestructor = false;
    runTo(End::WindowDeleted, fromDestructor);
    EXPECT_TRUE(ReadFileBytes(table).contains("#D\tData:\t3\t"));
}

} // namespace
