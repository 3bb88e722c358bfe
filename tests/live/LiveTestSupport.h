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
