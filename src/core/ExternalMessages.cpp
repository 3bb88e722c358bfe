/*
 * Keeps a mutex-guarded table of handlers by name and runs them on the application object's
 * thread. Posting queues a delivery there, while sending also waits for it; both drop the message
 * when no application object exists.
 */
#include "core/ExternalMessages.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QThread>

namespace {

QMutex& mutex() {
    static QMutex m;
    return m;
}

QHash<QString, tExternalMessages::THandler>& handlers() {
    static QHash<QString, tExternalMessages::THandler> h;
    return h;
}

// Looked up at delivery: a handler unregistered in between is not called.
void deliver(const QString& Name, const QVariant& Value) {
    tExternalMessages::THandler handler;
    {
        // The handler is copied and the lock released before the call, so a handler may itself
        // register or unregister names: this mutex is not recursive and would deadlock.
        QMutexLocker lock(&mutex());
        handler = handlers().value(Name);
    }
    if (handler)
        handler(Value);
}

} // namespace

void tExternalMessages::RegisterMessage(const QString& Name, THandler Handler) {
    QMutexLocker lock(&mutex());
    handlers().insert(Name, std::move(Handler));
}

void tExternalMessages::UnregisterMessage(const QString& Name) {
    QMutexLocker lock(&mutex());
    handlers().remove(Name);
}

bool tExternalMessages::IsRegistered(const QString& Name) {
    QMutexLocker lock(&mutex());
    return handlers().contains(Name);
}

void tExternalMessages::PostMessage(const QString& Name, const QVariant& Value) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Name and Value are captured by copy because the caller's objects may be gone when the
    // delivery runs.
    QMetaObject::invokeMethod(app, [Name, Value] { deliver(Name, Value); }, Qt::QueuedConnection);
}

void tExternalMessages::SendMessage(const QString& Name, const QVariant& Value) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // A blocking queued call to the current thread would deadlock, hence the direct delivery.
    if (QThread::currentThread() == app->thread())
        deliver(Name, Value);
    else
        QMetaObject::invokeMethod(app, [Name, Value] { deliver(Name, Value); }, Qt::BlockingQueuedConnection);
}
