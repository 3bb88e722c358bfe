#pragma once
// Driving the online windows and frames from a test: the event loop turned until something
// holds (support/EventLoop.h), the chart windows closed, and "Quit" pressed once a polling
// window has listed enough lines.
#include "live/ui/OnlineWindow.h"
#include "support/EventLoop.h"
#include "views/ui/DataChart.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

// How long a live test waits for the program at most.
inline constexpr int LiveWaitMs = 60000;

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

// The rows a polling window lists.
inline int memoRows(const TOnlineWindowBase* W) {
    return W->M->toPlainText().isEmpty() ? 0 : W->M->document()->blockCount();
}

// Presses "Quit" of W through the event loop, as a click comes in (a zero timer), as soon as
// the window lists Rows rows: how many rows follow tells whether the press waited behind
// queued results.
inline void quitAtRow(TOnlineWindowBase* W, int Rows) {
    auto* press = new QTimer(W);
    press->setSingleShot(true);
    press->setInterval(0);
    QObject::connect(press, &QTimer::timeout, W, [W, press] {
        QObject::disconnect(W->M->document(), nullptr, press, nullptr);
        W->CancelBtn->click();
        press->deleteLater();
    });
    QObject::connect(W->M->document(), &QTextDocument::contentsChanged, press, [W, press, Rows] {
        if (!press->isActive() && memoRows(W) >= Rows)
            press->start();
    });
}
