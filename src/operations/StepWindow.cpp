/*
 * Runs a maintenance operation's work behind its modal window and passes on the outcome.
 */
#include "operations/StepWindow.h"

#include "core/VornMessage.h"
#include "link/Delay.h"

bool TStepWindowChannel::Run(const std::function<bool()>& Work) {
    IStepWindow& shown = Current();
    shown.Clear();
    bool ok = false;
    RunBehindWindow(shown, [this, &Work, &ok] {
        GuardUnhandled([&Work, &ok] { ok = Work(); },
                       [](const QString& text) {
                           ThreadSafeMessageBox(QStringLiteral("Unhandled error occured"), text,
                                                MB_OK | MB_ICONERROR, true);
                       });
        // Outside the guard, so the window gets its result after an exception too: ok is then
        // still false.
        SetModalResult(ok ? 1 : 0);
    });
    return ok;
}
