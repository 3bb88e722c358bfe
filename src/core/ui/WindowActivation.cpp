/*
 * Activates a window in two tries, one at once and one from a zero timer after pending events have
 * run. The windows are held in QPointers, because either may be destroyed before the second try.
 */
#include "core/ui/WindowActivation.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

void activateOne(const QPointer<QWidget>& Before, const QPointer<QWidget>& Fallback) {
    const QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        return;
    QWidget* target = QApplication::activeModalWidget();
    if (!target && Before && Before->isVisible())
        target = Before.data();
    if (!target && Fallback && Fallback->isVisible())
        target = Fallback.data();
    if (target)
        target->activateWindow();
}

} // namespace

void ReturnActivation(QWidget* Before, QWidget* Fallback) {
    const QPointer<QWidget> before = Before ? Before->window() : nullptr;
    const QPointer<QWidget> fallback = Fallback ? Fallback->window() : nullptr;
    activateOne(before, fallback);
    // The application as context drops the second try if it is destroyed first.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [before, fallback] { activateOne(before, fallback); });
}
