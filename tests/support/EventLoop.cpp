/*
 * Turns the Qt event loop in short slices until a time limit, a condition or a stall ends the
 * wait. Limits are checked between slices, so a slow event handler can overrun them.
 */
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace {

void turn() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A plain processEvents call can leave deferred deletes pending, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

void Spin(int Ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        turn();
}

bool SpinUntil(const std::function<bool()>& Done, int Ms) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        turn();
    // Asked again, since the last turn may have met the condition just as time ran out.
    return Done();
}

bool SpinWhileMoving(const std::function<bool()>& Done, const std::function<long long()>& Progress,
                     int StallMs) {
    QElapsedTimer still;
    still.start();
    long long last = Progress();
    while (!Done() && still.elapsed() < StallMs) {
        turn();
        const long long now = Progress();
        if (now != last) {
            last = now;
            still.restart();
        }
    }
    return Done();
}
