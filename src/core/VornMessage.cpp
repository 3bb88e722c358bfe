/*
 * Routes a message box request from any thread to the registered presenter on the GUI thread.
 * ThreadSafeMessageBox picks the way: a direct call, a blocking queued call, or a queued one
 * without waiting. Each of them ends in present, which shows the box or logs why it could not. The
 * presenter pointer is shared between threads, guarded by presenterLock and read through
 * presenter().
 */
#include "core/VornMessage.h"

#include "core/BoxesOnThisThread.h"
#include "core/EventLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <mutex>

namespace {

std::mutex presenterLock;
std::shared_ptr<IMessagePresenter> currentPresenter;

// Returns a copy of the pointer, so the lock is not held while a box is open and the presenter
// lives until its call returns, even after a reset.
std::shared_ptr<IMessagePresenter> presenter() {
    std::lock_guard guard(presenterLock);
    return currentPresenter;
}

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // No application counts as the GUI thread, so app is not null where the blocking call uses it.
    return app == nullptr || QThread::currentThread() == app->thread();
}

QString oneLine(QString text) {
    // CR LF goes first; otherwise it would become two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void logUnshown(const QString& Caption, const QString& Text, const QString& why) {
    EventLog::Write(
        QStringLiteral("Message box not shown (%1): %2 - %3").arg(why, oneLine(Caption), oneLine(Text)));
}

// Runs on the GUI thread. The presenter is looked up here, so a request queued before a
// reset never reaches a presenter that is gone; an exception from it gives 0.
int present(const QString& Caption, const QString& Text, int Flags) {
    const std::shared_ptr<IMessagePresenter> p = presenter();
    if (!p) {
        logUnshown(Caption, Text, QStringLiteral("no presenter"));
        return 0;
    }
    try {
        return p->ShowMessageBox(Caption, Text, Flags);
    } catch (const std::exception& e) {
        logUnshown(Caption, Text, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        logUnshown(Caption, Text, QStringLiteral("presenter failed"));
    }
    return 0;
}

} // namespace

void SetMessagePresenter(std::shared_ptr<IMessagePresenter> p) {
    std::lock_guard guard(presenterLock);
    currentPresenter = std::move(p);
}

void ResetMessagePresenter() {
    SetMessagePresenter(nullptr);
}

int VornMessageBox(const QString& Text, const QString& Caption, int Flags) {
    return ThreadSafeMessageBox(Caption, Text, Flags | MB_SETFOREGROUND, true);
}

int ThreadSafeMessageBox(const QString& Caption, const QString& Text, int Flags, bool Wait) {
    TBoxesOnThisThread::Note(Text);
    QCoreApplication* app = QCoreApplication::instance();
    if (!presenter()) {
        logUnshown(Caption, Text, QStringLiteral("no presenter"));
        return 0;
    }
    if (!Wait) {
        if (app == nullptr) {
            logUnshown(Caption, Text, QStringLiteral("no application"));
            return 0;
        }
        // Captures copies, since the caller's strings may be gone when the box is shown.
        QMetaObject::invokeMethod(
            app, [Caption, Text, Flags] { present(Caption, Text, Flags); }, Qt::QueuedConnection);
        return 0;
    }
    if (onGuiThread())
        return present(Caption, Text, Flags);

    // The worker waits here until the user has answered on the GUI thread.
    int result = 0;
    // Capturing by reference works because the call returns only after the lambda has run.
    QMetaObject::invokeMethod(
        app, [&result, &Caption, &Text, Flags] { result = present(Caption, Text, Flags); },
        Qt::BlockingQueuedConnection);
    return result;
}
