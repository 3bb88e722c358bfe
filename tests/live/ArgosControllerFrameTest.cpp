// The satellite test panel on the offscreen platform, its worker on the simulated recorder
// (model 32): the Recorder menu, the lamps by bit, the log and the buffer lines, Stop and Close.
#include "live/ui/ArgosControllerFrame.h"

#include "operations/ConnectFixture.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <thread>

namespace {

bool processUntil(const std::function<bool()>& Done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ArgosControllerFrameTest : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        UseModels({static_cast<TLoggerType>(32)}, static_cast<TLoggerType>(32));
        CurrentLogger->Firmware = 1;
        recsim::PresetOptions o;
        o.model = 32;
        o.firmware = 1;
        MakeRecorder(recsim::Preset::Idle, o);
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[32].Baud);
        ASSERT_TRUE(OpenComPort(static_cast<TLoggerType>(32)));
        engine->State().awake = true;
    }
    void TearDown() override {
        main.reset(); // frees a panel still docked, its worker first
        ConnectFixture::TearDown();
    }
    template <class W> W* child(const char* Name) { return main->findChild<W*>(QString::fromLatin1(Name)); }
    int doneBlocks() {
        return static_cast<int>(
            child<QPlainTextEdit>("Memo1")->toPlainText().count(TArgosController::DoneLine));
    }
    // Presses a command button and waits until the worker is idle again.
    bool press(const char* Button) {
        const int before = doneBlocks();
        child<QPushButton>(Button)->click();
        return processUntil([&] { return doneBlocks() > before; });
    }
    bool lamp(int Bit) {
        return TArgosControllerFrame::LampOn(
            child<QLabel>(QStringLiteral("RegInt_%1").arg(Bit, 2, 10, QLatin1Char('0')).toLatin1()));
    }

    std::unique_ptr<QMainWindow> main = std::make_unique<QMainWindow>();
};

TEST_F(ArgosControllerFrameTest, PanelRunsCommandsAndShowsWhatChanged) {
    QPointer<TArgosControllerFrame> frame = ShowArgosControllerFrame(main.get());
    EXPECT_EQ(shell.recorderMenuStates, std::vector<bool>{false});
    ASSERT_TRUE(processUntil([&] { return doneBlocks() == 1; }));
    EXPECT_TRUE(qobject_cast<QDockWidget*>(frame->parentWidget()));

    // The register's bits, byte 0 from RegInt_00, byte 2 from RegInt_16.
    engine->State().satellite.intReg = {0x81, 0x00, 0x40};
    ASSERT_TRUE(press("Command36"));
    EXPECT_TRUE(lamp(0));
    EXPECT_FALSE(lamp(1));
    EXPECT_TRUE(lamp(7));
    EXPECT_FALSE(lamp(8));
    EXPECT_TRUE(lamp(22));
    EXPECT_FALSE(lamp(23));
    EXPECT_TRUE(child<QPlainTextEdit>("Memo1")->toPlainText().contains(
        QStringLiteral("ReadINTReg\n  SetIntRegByte")));

    // The interrupt lines and the chip status.
    engine->State().satellite.lines = 0x02;
    ASSERT_TRUE(press("Command34"));
    EXPECT_FALSE(TArgosControllerFrame::LampOn(child<QLabel>("InterruptLine1")));
    EXPECT_TRUE(TArgosControllerFrame::LampOn(child<QLabel>("InterruptLine2")));
    engine->State().satellite.status = {0x00, 0x01, 0x02};
    ASSERT_TRUE(press("Command28"));
    EXPECT_TRUE(TArgosControllerFrame::LampOn(child<QLabel>("Register1")));

    // Each buffer line once in the memo and in the file.
    ASSERT_TRUE(press("Command31"));
    ASSERT_TRUE(press("Command31"));
    const QStringList shown = child<QPlainTextEdit>("Memo2")->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(ReadFileBytes(dir.path() + QStringLiteral("/Test buffer.txt")),
              (shown[0] + QStringLiteral("\r\n") + shown[1] + QStringLiteral("\r\n")).toLatin1());

    // Stop says what it does; Close gives the menu back and frees the panel.
    child<QPushButton>("StopBtn")->click();
    ASSERT_FALSE(presenter->Calls().empty());
    EXPECT_TRUE(presenter->Calls().back().Text.startsWith(QStringLiteral("You pressed Stop\r")));
    child<QPushButton>("DieBtn")->click();
    EXPECT_EQ(shell.recorderMenuStates, (std::vector<bool>{false, true}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(main->findChild<QDockWidget*>(), nullptr);
}

// The main window closing with an endless command running: the worker is joined first.
TEST_F(ArgosControllerFrameTest, MainWindowClosingFreesARunningPanel) {
    ShowArgosControllerFrame(main.get());
    child<QPushButton>("Command12")->click();
    ASSERT_TRUE(processUntil([&] { return child<QPlainTextEdit>("Memo1")->blockCount() > 100; }));
    main.reset();
    EXPECT_FALSE(Delay.Aborted());
}

} // namespace
