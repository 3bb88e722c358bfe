// The maintenance operations' progress window offscreen: nothing closes it while the worker
// runs, and the flash erase's window stays open after a failure until Close.
#include "operations/ui/StepForm.h"

#include "core/VornMessage.h"
#include "support/RecordingPresenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Work that holds the worker until the GUI lets it go.
struct HeldWork {
    // Atomic because the GUI thread sets it from a timer while the worker polls it.
    std::atomic<bool> release{false};
    bool Run(TStepWindowChannel& W, bool Result) {
        W.AddLine(QStringLiteral("Step"));
        // 500 waits of 10 ms cap the hold at about 5 s, so a test that never sets the flag ends
        // with a failure instead of hanging.
        for (int i = 0; i < 500 && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Overwrites "Step" rather than adding to it, which is why the first test expects a log of
        // exactly one line.
        W.ReplaceLastLine(QStringLiteral("Step..\tOK"));
        return Result;
    }
};

// Tries both ways out: Escape is sent straight to the form, so keyboard focus doesn't matter, and
// close() takes the close event's path.
void pressEscapeAndClose(QWidget& form) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);
    form.close();
}

class StepFormTest : public ::testing::Test {
protected:
    // Runs after the test body, when a form registered there, being a local, is already destroyed.
    void TearDown() override { channel.Reset(); }
    TStepWindowChannel channel;
};

TEST_F(StepFormTest, EscapeAndCloseDoNothingWhileTheWorkerRuns) {
    TStepForm form(nullptr, QStringLiteral("ESMForm"), QStringLiteral("Sleep Mode"), false);
    form.RegisterWith(channel);
    HeldWork work;
    bool visibleAfterEscape = false;
    // Queued before Run() starts, so it can fire only if Run() keeps handling GUI events while the
    // worker is busy.
    QTimer::singleShot(100, &form, [&] {
        pressEscapeAndClose(form);
        // Lets a close or hide that was merely queued take effect before the visibility is read.
        QCoreApplication::processEvents();
        visibleAfterEscape = form.isVisible();
        // Set last: released any earlier, the worker could finish and the window close for a
        // legitimate reason.
        work.release = true;
    });

    EXPECT_TRUE(channel.Run([&] { return work.Run(channel, true); }));

    EXPECT_TRUE(visibleAfterEscape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.Lines(), QStringList{"Step..\tOK"});
    EXPECT_EQ(form.Button1, nullptr);
}

TEST_F(StepFormTest, FailedRunKeepsTheWindowOpenUntilClose) {
    TStepForm form(nullptr, QStringLiteral("ETMMFForm"), QStringLiteral("Erase Total Flash in Brivo-F "),
                   true);
    form.RegisterWith(channel);
    HeldWork work;
    bool visibleAfterEscape = false;
    // Each flag starts at the opposite of what is expected, so a timer that never fires fails the
    // test.
    bool closeEnabledWhileRunning = true;
    bool visibleAfterFailure = false;
    bool closeEnabledAfterFailure = false;
    QTimer::singleShot(100, &form, [&] {
        closeEnabledWhileRunning = form.Button1->isEnabled();
        pressEscapeAndClose(form);
        QCoreApplication::processEvents();
        visibleAfterEscape = form.isVisible();
        work.release = true;
        // Once the worker has failed, the window waits for the user's Close.
        QTimer::singleShot(300, &form, [&] {
            // The worker looks at the flag every 10 ms, so 300 ms after its release it has long
            // returned false.
            visibleAfterFailure = form.isVisible();
            closeEnabledAfterFailure = form.Button1->isEnabled();
            // This click is what lets Run() return. Were Run() to return at the failure itself,
            // this timer would not have fired and visibleAfterFailure would still be false.
            form.Button1->click();
        });
    });

    EXPECT_FALSE(channel.Run([&] { return work.Run(channel, false); }));

    EXPECT_FALSE(closeEnabledWhileRunning);
    EXPECT_TRUE(visibleAfterEscape);
    EXPECT_TRUE(visibleAfterFailure);
    EXPECT_TRUE(closeEnabledAfterFailure);
    // Closing after a failure gives 3, where the successful run above ended by itself with 1.
    EXPECT_EQ(form.result(), 3);
    EXPECT_FALSE(form.isVisible());
    // The next run starts with an empty log and Close disabled.
    form.Clear();
    EXPECT_TRUE(form.Lines().isEmpty());
    EXPECT_FALSE(form.Button1->isEnabled());
}

TEST_F(StepFormTest, AnyThrownObjectBecomesTheUnhandledErrorBox) {
    auto presenter = RecordingPresenter::Install();
    // An int carries no message, so the box falls back to "Unknown error"; the runtime_error below
    // shows its own what() text. No form is registered here, so the channel has to cope without a
    // window.
    EXPECT_FALSE(channel.Run([]() -> bool { throw 42; }));
    EXPECT_FALSE(channel.Run([]() -> bool { throw std::runtime_error("broken"); }));
    const auto calls = presenter->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Caption, "Unhandled error occured");
    EXPECT_EQ(calls[0].Text, "Unknown error");
    EXPECT_EQ(calls[1].Text, "broken");
    ResetMessagePresenter();
}

} // namespace
