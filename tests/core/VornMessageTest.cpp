/*
 * Checks message boxes asked for on the GUI thread and on workers, first with a presenter that
 * records requests, later with real Qt widgets. A request from a worker is answered on the GUI
 * thread, so a test whose worker waits for an answer must keep an event loop turning there,
 * through runOnWorker or a modal dialog's own loop. The presenter and the application root are
 * shared by the whole program, so the fixture sets them up and takes them away around each test.
 * Real boxes block their caller, so the helper that clicks them has to exist before the box is
 * asked for.
 */
#include "core/VornMessage.h"
#include "core/BoxesOnThisThread.h"
#include "core/ui/MessageBoxPresenter.h"
#include "platform/AppPaths.h"
#include "support/RecordingPresenter.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

class VornMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test runs with the root set to a
        // folder that could not be made.
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
    }
    void TearDown() override {
        // The test without a presenter relies on this: one left over from an earlier test would
        // answer its boxes. The folder itself is deleted later, with the fixture object, when the
        // root no longer points to it.
        ResetMessagePresenter();
        AppPaths::reset();
    }

    // Runs fn on a worker while this (GUI) thread keeps its event loop going.
    static void runOnWorker(const std::function<void()>& fn) {
        // Written by the worker and polled by this thread, so it has to be atomic. It turns true
        // only after fn has returned.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            fn();
            done = true;
        });
        QElapsedTimer t;
        t.start();
        // Each turn handles what is queued, for about 10 ms at most, then looks at the flag again.
        // Without these turns a worker waiting for its box would never get an answer.
        while (!done && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Joining also makes plain variables that fn wrote visible to the caller, so tests can
        // pass an ordinary int by reference.
        worker.join();
    }

    QByteArray log() const { return ReadFileBytes(dir.path() + "/log/Pantrell.log"); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(VornMessageTest, GuiThreadAsksThePresenterDirectlyWithArgumentsInOrder) {
    auto p = RecordingPresenter::Install();
    // Only the first request has a scripted answer; the second must come back as IDOK without one.
    p->Script({IDNO});
    EXPECT_EQ(
        VornMessageBox(QStringLiteral("The text"), QStringLiteral("The caption"), MB_YESNO | MB_ICONQUESTION),
        IDNO);
    // The two functions take their strings in opposite order: text then caption above, caption
    // then text here.
    EXPECT_EQ(ThreadSafeMessageBox(QStringLiteral("Cap"), QStringLiteral("Txt"), 65552, true), IDOK);

    const auto calls = p->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Caption, QStringLiteral("The caption"));
    EXPECT_EQ(calls[0].Text, QStringLiteral("The text"));
    EXPECT_EQ(calls[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND); // 4 + 32 + 65536
    EXPECT_EQ(calls[1].Caption, QStringLiteral("Cap"));
    // 65552 is 65536 + 16, so the foreground flag is already in it and the recorded value equals
    // the one passed.
    EXPECT_EQ(calls[1].Flags, MB_ICONERROR | MB_SETFOREGROUND);
    EXPECT_TRUE(calls[0].OnGuiThread);
}

TEST_F(VornMessageTest, WorkerRequestArrivesWholeAndWaitsForTheAnswer) {
    auto p = RecordingPresenter::Install();
    p->Script({IDYES});
    // Far beyond 255 characters, with the separators and line breaks a request may hold.
    QString text;
    // Pieces are 18 characters long up to number 9 and 19 from number 10, so 54 of them make 1016
    // characters, which are then cut to exactly 1000. A request packed into one string and split
    // at semicolons would come out damaged.
    for (int i = 0; text.size() < 1000; ++i)
        text += QStringLiteral("part %1;caption;16\r").arg(i);
    text.truncate(1000);
    const QString caption = QStringLiteral("Error; really");

    // No box answers -1, so a request that never completed cannot pass for an answer.
    int result = -1;
    runOnWorker([&] { result = VornMessageBox(text, caption, MB_YESNO); });

    EXPECT_EQ(result, IDYES);
    const auto calls = p->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Text, text);
    EXPECT_EQ(calls[0].Caption, caption);
    EXPECT_EQ(calls[0].Flags, MB_YESNO | MB_SETFOREGROUND);
    EXPECT_TRUE(calls[0].OnGuiThread);
}

TEST_F(VornMessageTest, NotWaitReturnsZeroBeforeTheBoxIsShown) {
    auto p = RecordingPresenter::Install();
    // An answer that is not zero would show up in the results below if a request that does not
    // wait passed it back.
    p->DefaultAnswer = IDYES;
    EXPECT_EQ(ThreadSafeMessageBox(QStringLiteral("C"), QStringLiteral("gui"), MB_OK, false), 0);
    EXPECT_EQ(p->CallCount(), 0u);

    // A worker does not wait either: no event loop runs until it has returned.
    int workerResult = -1;
    std::thread worker([&] {
        workerResult = ThreadSafeMessageBox(QStringLiteral("C"), QStringLiteral("worker"), MB_OK, false);
    });
    worker.join();
    EXPECT_EQ(workerResult, 0);
    EXPECT_EQ(p->CallCount(), 0u);

    // One call delivers both waiting requests, in the order they were made, although they came
    // from different threads.
    QCoreApplication::processEvents();
    const auto calls = p->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Text, QStringLiteral("gui"));
    EXPECT_EQ(calls[1].Text, QStringLiteral("worker"));
    EXPECT_TRUE(calls[1].OnGuiThread);
}

TEST_F(VornMessageTest, WithoutAPresenterOrWhenItFailsTheBoxIsLoggedAndAnswersZero) {
    EXPECT_EQ(VornMessageBox(QStringLiteral("Nobody\rlistens"), QStringLiteral("Lost"), MB_OK), 0);
    int workerResult = -1;
    std::thread worker(
        [&] { workerResult = VornMessageBox(QStringLiteral("from worker"), QStringLiteral("Lost"), 0); });
    worker.join(); // no presenter: nothing is queued, the worker returns on its own
    EXPECT_EQ(workerResult, 0);

    auto p = RecordingPresenter::Install();
    // The exception must not reach the caller: the request answers 0, and the log gets both the
    // reason and the text of the box nobody saw.
    p->OnShow = [](const RecordingPresenter::Call&) { throw std::runtime_error("box failed"); };
    EXPECT_EQ(VornMessageBox(QStringLiteral("thrown"), QStringLiteral("Lost"), MB_OK), 0);

    // Read after all three requests, so one log must hold them together. The carriage return in
    // the first text is a blank there, which keeps the entry on one line.
    const QByteArray text = log();
    EXPECT_TRUE(text.contains("Lost - Nobody listens")) << text.toStdString();
    EXPECT_TRUE(text.contains("Lost - from worker"));
    EXPECT_TRUE(text.contains("box failed"));
    EXPECT_TRUE(text.contains("Lost - thrown"));
}

// ---- The widget presenter ------------------------------------------------------------

namespace {

// Acts on the first message box that comes up, on the GUI thread; gives up after 5 s.
class BoxDriver {
public:
    // The box runs an event loop of its own while its caller is blocked, and the 5 ms timer ticks
    // inside that loop. That is why the driver must be created on the GUI thread, before the box.
    explicit BoxDriver(std::function<void(QMessageBox*)> act) : act_(std::move(act)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && !acted_) {
                // Set, and the fields copied, before the action runs: it may close or even delete
                // the box, and a later tick must not act a second time.
                acted_ = true;
                parent = box->parentWidget();
                text = box->text();
                title = box->windowTitle();
                act_(box);
            }
        });
        timer_.start();
        // The timer is the context object, so a driver that is gone before 5 s takes this call
        // with it and cannot reject a box belonging to a later case.
        QTimer::singleShot(5000, &timer_, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
        });
    }

    // For comparing addresses only, since the widget may be deleted by the time a test looks. It
    // stays null if no box came up.
    QWidget* parent = nullptr;
    QString text;
    QString title;

private:
    std::function<void(QMessageBox*)> act_;
    QTimer timer_;
    bool acted_ = false;
};

// The box must have this button, because button() returns null for one that was not added.
void click(QMessageBox* box, QMessageBox::StandardButton which) {
    box->button(which)->click();
}

} // namespace

TEST_F(VornMessageTest, PresenterMapsFlagsToButtonsAndResults) {
    struct Case {
        int flags;
        std::function<void(QMessageBox*)> act;
        int expected;
    };
    const Case cases[] = {
        {MB_OK, [](QMessageBox* b) { click(b, QMessageBox::Ok); }, IDOK},
        {MB_OKCANCEL, [](QMessageBox* b) { click(b, QMessageBox::Cancel); }, IDCANCEL},
        {MB_OKCANCEL, [](QMessageBox* b) { b->reject(); }, IDCANCEL}, // closed without a button
        {MB_YESNO | MB_ICONQUESTION, [](QMessageBox* b) { click(b, QMessageBox::No); }, IDNO},
        {MB_YESNOCANCEL, [](QMessageBox* b) { click(b, QMessageBox::Yes); }, IDYES},
        {MB_ABORTRETRYIGNORE, [](QMessageBox* b) { click(b, QMessageBox::Retry); }, IDRETRY},
        {MB_RETRYCANCEL | MB_ICONERROR, [](QMessageBox* b) { click(b, QMessageBox::Retry); }, IDRETRY},
    };
    QWidget mainWindow;
    MessageBoxPresenter presenter(&mainWindow);
    for (const Case& c : cases) {
        // A driver acts once, so each case needs a new one.
        BoxDriver driver(c.act);
        // CR LF counts as one line break and a lone CR as another, so the box shows three lines
        // separated by single LFs.
        EXPECT_EQ(presenter.ShowMessageBox(QStringLiteral("Cap"), QStringLiteral("a\r\nb\rc"), c.flags),
                  c.expected)
            << "flags " << c.flags;
        EXPECT_EQ(driver.parent, &mainWindow); // no modal window open: the main window owns it
        EXPECT_EQ(driver.text, QStringLiteral("a\nb\nc"));
        EXPECT_EQ(driver.title, QStringLiteral("Cap"));
    }
}

TEST_F(VornMessageTest, WorkersBoxDuringAModalDialogIsOwnedByIt) {
    QWidget mainWindow;
    SetMessagePresenter(std::make_shared<MessageBoxPresenter>(&mainWindow));
    QDialog dialog;
    std::atomic<int> result{-1};
    std::thread worker;

    BoxDriver driver([](QMessageBox* b) { click(b, QMessageBox::Yes); });
    QTimer closer;
    closer.setInterval(5);
    // The answer arrives on the worker's thread, so the dialog is closed from here, by polling,
    // once there is one.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (result != -1)
            dialog.accept();
    });
    // Runs when the dialog's loop has begun, so the dialog is already modal when the worker's box
    // looks for an owner.
    QTimer::singleShot(0, [&] {
        worker = std::thread([&] {
            result = VornMessageBox(QStringLiteral("Line 1\rLine 2; more"), QStringLiteral("Worker"),
                                    MB_YESNO | MB_ICONWARNING);
        });
        closer.start();
    });
    QTimer::singleShot(60000, &dialog, &QDialog::reject); // a safety net only
    dialog.exec();
    QElapsedTimer t;
    t.start();
    // Matters when the safety net closed the dialog first: the worker still needs this thread to
    // answer it before it can be joined.
    while (result == -1 && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();

    EXPECT_EQ(result, IDYES);
    EXPECT_EQ(driver.parent, &dialog);
    EXPECT_EQ(driver.text, QStringLiteral("Line 1\nLine 2; more"));
}

// When a box closes, the keyboard goes back to a window: to the one that had it, or, when that
// went while the box was up, to the main window, so F10 works again without a click.
TEST_F(VornMessageTest, AClosedBoxLeavesAWindowActive) {
    enum class Owner { MainWindow, ModalDialog, DialogClosedMeanwhile };
    const struct {
        const char* name;
        Owner owner;
        bool dialogActiveAfter; // else the main window
    } cases[] = {
        {"box over the main window", Owner::MainWindow, false},
        {"box over a dialog that stays", Owner::ModalDialog, true},
        {"box over a dialog that went meanwhile", Owner::DialogClosedMeanwhile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget mainWindow;
        mainWindow.show();
        mainWindow.activateWindow();
        ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &mainWindow; }, 5000));
        // Becomes null by itself when the dialog is deleted, so the delete at the end of the round
        // is harmless after the driver has already done it.
        QPointer<QDialog> dialog;
        if (c.owner != Owner::MainWindow) {
            dialog = new QDialog(&mainWindow);
            // The dialog is shown without exec(), so its modality is set by hand; that makes it
            // the active modal widget the box takes as its owner.
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
            dialog->activateWindow();
            ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == dialog; }, 5000));
        }
        MessageBoxPresenter presenter(&mainWindow);
        BoxDriver driver([&](QMessageBox* b) {
            if (c.owner == Owner::DialogClosedMeanwhile)
                delete dialog.data(); // the box goes with its owner
            else
                click(b, QMessageBox::Ok);
        });
        presenter.ShowMessageBox(QStringLiteral("Fault"), QStringLiteral("text"), MB_OK | MB_SETFOREGROUND);
        // Both sides are true or both false: the main window owns the box only in the first case.
        EXPECT_EQ(driver.parent != &mainWindow, c.owner != Owner::MainWindow);
        QWidget* expected = c.dialogActiveAfter ? static_cast<QWidget*>(dialog.data()) : &mainWindow;
        ASSERT_NE(expected, nullptr);
        // The window system reports the activation on a later turn of the loop.
        EXPECT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == expected; }, 5000))
            << "active: " << (QApplication::activeWindow() ? "another window" : "none");
        delete dialog.data();
    }
}

// The boxes a worker asked for while its scope lived, in order and in every scope around it,
// and none of another thread's (the GUI thread's own box meanwhile) nor any after the scope.
TEST_F(VornMessageTest, ABoxesScopeKeepsOnlyItsOwnThreadsBoxes) {
    auto p = RecordingPresenter::Install();
    QStringList outer;
    QStringList inner;
    runOnWorker([&] {
        TBoxesOnThisThread outerScope;
        VornMessageBox(QStringLiteral("first"), QStringLiteral("A"), MB_OK);
        {
            TBoxesOnThisThread innerScope;
            VornMessageBox(QStringLiteral("second\rline"), QStringLiteral("B"), MB_OK);
            // The worker stands still until the GUI thread has shown its own box, so that box
            // falls within the lifetime of both scopes. This needs the loop that runOnWorker keeps
            // going.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] { VornMessageBox(QStringLiteral("the GUI thread's"), QStringLiteral("C"), MB_OK); },
                Qt::BlockingQueuedConnection);
            inner = innerScope.Texts();
        }
        // Not waited for, yet expected in the outer list at once: the request counts, not the
        // closing of the box.
        ThreadSafeMessageBox(QStringLiteral("D"), QStringLiteral("third"), MB_OK, false);
        outer = outerScope.Texts();
    });
    VornMessageBox(QStringLiteral("after"), QStringLiteral("E"), MB_OK);
    EXPECT_EQ(inner, QStringList({"second\rline"}));
    EXPECT_EQ(outer, QStringList({"first", "second\rline", "third"}));
}
