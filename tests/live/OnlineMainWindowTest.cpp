// An online frame in the program's own window when the main window closes while it polls:
// both tables saved and the Recorder menu given back while the window is still whole (run in
// the sanitizer tree, the frame then never reaches a window being destroyed).
#include "LiveTestSupport.h"
#include "app/DataViewOpener.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "live/ui/OnlVrisk2Frame.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "views/ui/DataChart.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <thread>

namespace {

// Runs each test inside a complete application session whose files and registry live in a
// temporary directory. Connect state, presenter, delay, registry and paths are process-wide, so
// both ends of the fixture reset them and no test inherits another's.
class OnlineMainWindowTest : public ::testing::Test {
protected:
    // The order matters: root directory, registry file and presenter must be in place before
    // StartApplication, which would otherwise start on the real ones. InstallMessagePresenter is
    // off so that the recording presenter stays installed, and every question not scripted by a
    // test is answered IDOK.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetConnectState();
        AppPaths::setRoot(dir.path());
        Registry::setStorageFile(dir.filePath(QStringLiteral("registry.ini")));
        presenter = RecordingPresenter::Install();
        presenter->DefaultAnswer = IDOK;
        TApplicationOptions options;
        options.InstallMessagePresenter = false;
        options.StartupQuestion = false;
        QString error;
        session = StartApplication({QStringLiteral("pantrell")}, options, &error);
        ASSERT_NE(session, nullptr) << error.toStdString();
    }
    // The session goes first, while the presenter, the delay and the redirected paths that its
    // windows may still use are in place. A failed SetUp also ends here; resetting a null session
    // does nothing.
    void TearDown() override {
        session.reset();
        ResetDataViewOpener();
        ResetMessagePresenter();
        ResetConnectState();
        Delay.ResetForTests();
        Registry::reset();
        AppPaths::reset();
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TApplicationSession> session;
};

TEST_F(OnlineMainWindowTest, ClosingTheMainWindowWhileAFramePollsSavesBothTablesAndGivesTheMenuBack) {
    TMainForm& form = session->MainForm();
    ASSERT_TRUE(CurrentLogger);
    CurrentLogger->SetSerialNumber(1234);
    CurrentLogger->Firmware = 14;
    // The saved tables take their name from the recorder file: "0" in front of T1234 gives
    // 0T1234.ONL, .ONB and .DAD in the same directory.
    form.State.Files.RidFileName = dir.filePath(QStringLiteral("T1234.RID"));
    form.State.Files.MidFileName = dir.filePath(QStringLiteral("T1234_1.MID"));

    VirtualClockScope clock;
    std::atomic<int> polls{0};
    TFrameExchanges ex;
    // Every poll succeeds with the same two words, low byte first: 0x0DAC = 3500 and 0x03F2 =
    // 1010. The lambda holds polls by reference, so the frame must be gone before this function
    // returns; the session.reset() near the end sees to that.
    ex.ReadAcked = [&](uint8_t, uint32_t, std::vector<uint8_t>& a) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // virtual seconds, paced
        ++polls;
        a = {0xAC, 0x0D, 0xF2, 0x03};
        return true;
    };
    ex.ClearRam = [](bool) { return true; };
    ex.SendByte = [](uint8_t) { return true; };
    // As the Recorder menu's command starts a frame.
    Form2.CommBusy = true;
    // Create is called directly here, so the test itself sets the busy flag and disables the menu.
    // The checks after the close need this starting state to show that the frame gives both back.
    form.EnableRecorderMenu(false);
    // A QPointer turns null when its object is destroyed, which lets the end of the test ask
    // whether the frame is gone without touching freed memory.
    QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, false, ex);
    ASSERT_TRUE(frame);
    QPointer<TDataChart> chart = frame->Chart();
    ASSERT_EQ(form.Workspace->subWindowList().size(), 1);
    EXPECT_EQ(form.Workspace->subWindowList()[0]->widget(), chart.data());
    // Shared ownership keeps the converted table readable after the close, whatever the window
    // does with its own reference.
    const std::shared_ptr<TData> conv = frame->Core().ConvData();
    // Three rows make sure that the close interrupts a run with something to save.
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= 3; }, LiveWaitMs));
    QMenu* recorder = form.Menu(QStringLiteral("Recorder1"));
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->menuAction()->isEnabled()) << "the frame's until it ends";

    form.close(); // "Quit ...?" answered OK
    ASSERT_GE(presenter->CallCount(), 1u);
    EXPECT_TRUE(presenter->Calls().back().Caption.startsWith(QStringLiteral("Exit ")));
    EXPECT_TRUE(recorder->menuAction()->isEnabled());
    EXPECT_FALSE(Form2.CommBusy);
    // Both counts are taken straight after the close; the event loop then runs on, so a timer or
    // queued poll that survived would raise one of them.
    const int rows = conv->RowCount();
    const int polled = polls;
    Spin(100);
    EXPECT_EQ(polls, polled) << "no poll after the close";
    EXPECT_EQ(conv->RowCount(), rows);
    // Both tables on disk with every row (one line a row after the header's lines).
    for (const char* ext : {"ONL", "ONB"}) {
        const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("0T1234.") + QLatin1String(ext)));
        EXPECT_FALSE(saved.isEmpty()) << ext;
    }
    // A two-channel sample packs into three raw lines, so 3 rows give 9 line ends. Equality also
    // shows that the sample under way at the close left no partial group.
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("0T1234.DAD"))).count('\n'), 3 * rows);

    // The program ends: the frame goes with its window and saves nothing again.
    const QByteArray onl = ReadFileBytes(dir.filePath(QStringLiteral("0T1234.ONL")));
    // Ending the session inside the test, not in TearDown, makes the frame's destruction
    // observable and keeps polls and ex alive until it is over.
    session.reset();
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("0T1234.ONL"))), onl);
}

TEST_F(OnlineMainWindowTest, CancellingTheQuitLeavesTheFramePolling) {
    TMainForm& form = session->MainForm();
    CurrentLogger->SetSerialNumber(1234);
    form.State.Files.RidFileName = dir.filePath(QStringLiteral("T1234.RID"));
    form.State.Files.MidFileName = dir.filePath(QStringLiteral("T1234_1.MID"));
    VirtualClockScope clock;
    TFrameExchanges ex;
    // Captures nothing, unlike the lambda of the test above: this frame keeps polling until
    // TearDown ends the session, when the locals here no longer exist.
    ex.ReadAcked = [](uint8_t, uint32_t, std::vector<uint8_t>& a) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        a = {0xAC, 0x0D, 0xF2, 0x03};
        return true;
    };
    ex.ClearRam = [](bool) { return true; };
    QPointer<TOnlVrisk2Frame> frame = TOnlVrisk2Frame::Create(TOnlineFrameKind::TD, false, ex);
    ASSERT_TRUE(frame);
    const std::shared_ptr<TData> conv = frame->Core().ConvData();
    // The scripted answer takes precedence over the fixture's IDOK, which would let the window
    // close.
    presenter->Script({IDCANCEL});
    form.close();
    const int rows = conv->RowCount();
    // Asks for at least two further rows, as one alone could come from a poll already under way
    // when the quit was cancelled. With rows = 0 the wait ends at 2.
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() > rows + 1; }, LiveWaitMs));
    // The table is saved when the frame ends, so a missing file is a second sign that the
    // cancelled close did not end it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("0T1234.ONL"))));
}

} // namespace
