/*
 * Lets sibling programs ask for the RF wizard to be started. A single server holds one handler for
 * the query and one for the run request; each gets the busy state of that moment and a function
 * that queues the run on the main form.
 */
#include "app/ui/LocalMessages.h"

#include "app/LocalMessageServer.h"
#include "app/WizardHandler.h"
#include "app/WizardTelemetryGroup.h"
#include "app/ui/Main.h"
#include "app/ui/WizardHandlerForm.h"
#include "app/ui/Wizards.h"
#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/GroupUtils.h"

#include <QApplication>
#include <memory>

namespace {

std::unique_ptr<TLocalMessageServer> server;

// The panel may not exist yet. isHidden() is true only for a panel hidden itself, so one that is
// out of sight because its parent is hidden still counts as busy.
bool busy() {
    const TWizardHandlerForm* panel = WizardPanel();
    return QApplication::activeModalWidget() != nullptr || (panel && !panel->isHidden());
}

} // namespace

void InstallLocalMessages(TMainForm& MainForm) {
    server = std::make_unique<TLocalMessageServer>();
    TMainForm* form = &MainForm;
    // The run waits in the queue until the answer has gone out; a window opened meanwhile wins.
    const auto queueRun = [form] {
        QMetaObject::invokeMethod(
            form,
            [] {
                if (busy()) {
                    EventLog::Write(QStringLiteral("RF-Wizard not started: busy"));
                    return;
                }
                if (TWizardHandler* w = InstalledWizard("WizardTelemetry"))
                    w->Run();
            },
            Qt::QueuedConnection);
    };
    server->SetHandler(WM_RFWIZARD_REQUEST, [queueRun] { return RfWizardQueryHandler(busy(), queueRun); });
    server->SetHandler(WM_RFWIZARD_RUN, [queueRun] { return RfWizardRunHandler(busy(), queueRun); });
    // Listening starts last, so that the first request already finds both handlers.
    server->Listen(SiblingServerName(EditionIndex));
}

void RemoveLocalMessages() {
    server.reset();
}

TLocalMessageServer* LocalMessages() {
    return server.get();
}
