/*
 * Builds the wizard handlers, ties each to the main form's action for its menu item, and hands
 * them back by name. InstallWizards creates the panel and passes each handler through install,
 * which stores it in the handlers map and connects the action to its Run. The map owns the
 * handlers, while the connections hold plain pointers into it. RemoveWizards drops the view, the
 * interval callback and the handlers, so it belongs after the last menu trigger.
 */
#include "app/ui/Wizards.h"

#include "app/WizardHandler.h"
#include "app/ComBoxWizard.h"
#include "app/PortCommands.h"
#include "app/RecorderCommands.h"
#include "app/SequenceCommands.h"
#include "app/WizardSteps.h"
#include "app/WizardConvertDirectory.h"
#include "app/WizardTelemetryGroup.h"
#include "app/RecorderFiles.h"
#include "app/ui/GroupViewer.h"
#include "app/ui/WizardConvertDirectoryForm.h"
#include "link/ui/NewRec.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "core/CurrentLogger.h"
#include "app/ui/Main.h"
#include "app/ui/WizardHandlerForm.h"
#include "operations/WizardChangeBattery.h"

#include <QAction>
#include <QPointer>
#include <map>
#include <memory>

namespace {

// The main form owns the panel as its parent; this pointer turns null by itself when the panel is
// destroyed.
QPointer<TWizardHandlerForm> panel;
std::map<QString, std::unique_ptr<TWizardHandler>> handlers;

// Each menu item name should be installed once: storing a second handler under the same key
// destroys the first, whose pointer its connection still holds.
void install(TMainForm& Form, std::unique_ptr<TWizardHandler> Handler) {
    QAction* action = Form.Action(Handler->MenuItem());
    // Taken before the move below, which leaves Handler empty.
    TWizardHandler* h = Handler.get();
    handlers[Handler->MenuItem()] = std::move(Handler);
    // A handler without a menu action stays in the map, so InstalledWizard still finds it.
    if (!action)
        return;
    action->setEnabled(true);
    action->setProperty("implemented", true);
    // With the form as context object, the connection ends when the form is destroyed.
    QObject::connect(action, &QAction::triggered, &Form, [h] { h->Run(); });
}

} // namespace

// CurrentLogger must be set before this call, because its type is read here for the com-box
// wizard. That wizard and the directory one are installed only if the command view also implements
// the interface they need; otherwise InstalledWizard gives null for them.
void InstallWizards(TMainForm& MainForm) {
    panel = new TWizardHandlerForm(&MainForm);
    SetWizardView(panel);
    // The callbacks below run after this function has returned, so they copy this pointer.
    TMainForm* form = &MainForm;
    install(MainForm, std::make_unique<TWizardHandler>(
                          ChangeBatteryWizardName,
                          ChangeBatteryWizardSteps(MainForm.CommandView(), [form](int Mode) { return form->SelectRecorderType(Mode); }),
                          ChangeBatteryWizardTitle));
    const auto selectType = [form](int Mode) { return form->SelectRecorderType(Mode); };
    install(MainForm, std::make_unique<TWizardHandler>(StartRecorderWizardName,
                                                       StartRecorderWizardSteps(MainForm.CommandView(), selectType),
                                                       QStringLiteral("Start Recorder")));
    install(MainForm, std::make_unique<TWizardHandler>(RetrieveViewWizardName,
                                                       RetrieveViewWizardSteps(MainForm.CommandView(), selectType),
                                                       QStringLiteral("Retrieve and View Data")));
    install(MainForm, std::make_unique<TWizardHandler>(QuickRestartWizardName, QuickRestartWizardSteps(MainForm.CommandView()),
                                                       QStringLiteral("Quick Retrieve and Restart Recorder")));
    // The wizards' single-or-multiple question before the sequence dialog.
    SetWizardIntervalChoice([form] { return TSingleOrMultipleInterval::Execute(CurrentLogger->GetLoggerType(), form); });
    install(MainForm, std::make_unique<TWizardHandler>(QStringLiteral("InsertNewConstants"),
                                                       NewConstantsWizardSteps(MainForm.CommandView()),
                                                       QStringLiteral("Insert New Calibration Constants")));
    // The com-box wizard takes the model current while the window is built (the edition's first).
    if (auto* ports = dynamic_cast<IPortCommandView*>(&MainForm.CommandView()))
        install(MainForm, CreateComBoxWizard(ComBoxWizardName, CurrentLogger->GetLoggerType(),
                                             [ports] { return SearchComPort(*ports); }));
    // "Convert All Files In Directory": its source form is made once and kept.
    if (auto* files = dynamic_cast<IRecorderFilesView*>(&MainForm.CommandView())) {
        // The callback holds a guarded pointer, so once the form is gone the step gets false
        // instead of a dead object.
        QPointer<TWizardConvertDirectoryForm> source = new TWizardConvertDirectoryForm(&MainForm);
        install(MainForm, std::make_unique<TWizardHandler>(
                              ConvertDirectoryWizardName,
                              ConvertDirectoryWizardSteps([source](TConvertDirectoryOptions& o) { return source && source->Execute(o); },
                                                          [files] { return DefaultConvertDirectoryOperations(*files); }),
                              ConvertDirectoryWizardTitle));
    }
    // "RF-Wizard": the group viewer is looked up when the step runs (it is made after this).
    TRfWizardServices rf;
    rf.ChooseType = [](std::span<const TLoggerType> Types, TLoggerType& Model) { return NewRecForm().Execute(Types, Model); };
    rf.NewGroup = [form] {
        auto* viewer = form->findChild<TGroupViewerForm*>();
        // Without a viewer the result is false, the same as when NewGroup fails.
        return viewer && viewer->NewGroup();
    };
    install(MainForm, std::make_unique<TWizardHandler>(RfWizardName, RfWizardSteps(MainForm.CommandView(), std::move(rf)),
                                                       RfWizardTitle));
}

void RemoveWizards() {
    SetWizardView(nullptr);
    SetWizardIntervalChoice(nullptr);
    handlers.clear();
}

TWizardHandlerForm* WizardPanel() { return panel; }

// The name must match exactly, case included: "InsertNewConstants" finds its handler,
// "insertnewconstants" gives null. The map keeps ownership, so the result is not to be deleted or
// used after RemoveWizards.
TWizardHandler* InstalledWizard(const char* MenuItem) {
    // Looking up with find, not the index operator, keeps an unknown name from adding an empty
    // entry.
    const auto it = handlers.find(QString::fromLatin1(MenuItem));
    return it == handlers.end() ? nullptr : it->second.get();
}
