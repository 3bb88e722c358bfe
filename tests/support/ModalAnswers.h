#pragma once
// Answers a modal window from inside its event loop: the tests that drive dialogs and the main
// window's commands arm one of these before the command that opens the window.
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Answers the modal window named Name (any modal window when Name is empty) once it is up and
// Ready, when given, says so: single-shot timers look for it every 20 ms; after Within ms without
// it the test fails. With CloseIfLeftOpen a dialog the handler left open fails the test and is
// rejected, so it cannot block the rest. Emptying the returned function stops the watch (for a
// window that may not come).
std::shared_ptr<std::function<void()>> AnswerModalWhen(const QString& Name, std::function<bool(QWidget*)> Ready,
                                                       std::function<void(QWidget*)> Handle, int Within = 30000,
                                                       bool CloseIfLeftOpen = false);

inline std::shared_ptr<std::function<void()>> AnswerModal(const QString& Name, std::function<void(QWidget*)> Handle,
                                                          int Within = 30000) {
    return AnswerModalWhen(Name, nullptr, std::move(Handle), Within);
}
