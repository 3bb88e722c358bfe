#pragma once
// Driving the online windows and frames from a test: the event loop turned until something
// holds, the chart windows closed, and "Quit" pressed once a polling window has listed enough
// lines.
#include "live/ui/OnlineWindow.h"
#include "views/ui/DataChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

// Turns the event loop until Done() or Ms passed; Done()'s last value.
template <typename F> bool spinUntil(F Done, int Ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // As the program's own event loop does ("Exit" frees the frame later).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return Done();
}

inline void spinFor(int Ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Closes the chart windows the frames and panels left open.
inline void DeleteChartWindows() {
    QList<QPointer<TDataChart>> charts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TDataChart*>(w))
            charts << c;
    for (const QPointer<TDataChart>& c : charts)
        delete c.data();
}

// Presses "Quit" once a running polling window listed Lines memo lines (0: at once).
inline void quitAfter(int Lines) {
    auto* t = new QTimer;
    QObject::connect(t, &QTimer::timeout, t, [t, Lines] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* win = qobject_cast<TOnlineWindowBase*>(w);
            if (win && win->isVisible() && win->CancelBtn->isEnabled() &&
                (Lines == 0 || win->M->document()->blockCount() >= Lines) &&
                (Lines == 0 || !win->M->toPlainText().isEmpty())) {
                win->CancelBtn->click();
                t->deleteLater();
                return;
            }
        }
    });
    t->start(5);
}
