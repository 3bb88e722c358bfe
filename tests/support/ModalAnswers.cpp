/*
 * Watches for a modal window and hands it to the test's handler. The window's own event loop runs
 * the timers, which is why this works while the code that opened the window is blocked. Each look
 * ends in an answer, in a failure once the time is up, or in another look 20 ms later.
 */
#include "support/ModalAnswers.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

std::shared_ptr<std::function<void()>> AnswerModalWhen(const QString& Name, std::function<bool(QWidget*)> Ready,
                                                       std::function<void(QWidget*)> Handle, int Within,
                                                       bool CloseIfLeftOpen) {
    // The time runs from arming, not from the window's opening.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [Name, Ready, Handle, timer, poll, Within, CloseIfLeftOpen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && (Name.isEmpty() || modal->objectName() == Name) && modal->isVisible() &&
            (!Ready || Ready(modal))) {
            Handle(modal);
            QPointer<QWidget> still = modal;
            if (CloseIfLeftOpen && still && still->isVisible() && QApplication::activeModalWidget() == modal) {
                ADD_FAILURE() << Name.toStdString() << " left open";
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
            // Breaks the cycle; this lambda and its captures go with it, so nothing follows.
            *poll = nullptr;
            return;
        }
        if (timer->elapsed() > Within) {
            ADD_FAILURE() << "no modal window " << Name.toStdString();
            *poll = nullptr;
            return;
        }
        // The timer shares ownership of the function, so the watch goes on even if the caller
        // drops the returned pointer. The check inside covers a watch emptied in the meantime.
        QTimer::singleShot(20, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, [poll] {
        if (*poll)
            (*poll)();
    });
    return poll;
}
