/*
 * Opens the test panel that fits the connected logger's model and reserves the port and the
 * Recorder menu for it. Installing stores the main window and registers the click hook; a click
 * that opens a panel sets Form2.CommBusy and disables the menu, and FreeTestControllerPanels
 * reverts both. Removal frees the panels first and forgets the main window last.
 */
#include "app/ui/TestControllerCommands.h"

#include "app/DataFileReader.h"
#include "app/ViewCommands.h"
#include "app/ui/Main.h"
#include "core/CurrentLogger.h"
#include "core/ShellWindow.h"
#include "link/Com4.h"
#include "live/ui/ArgosControllerFrame.h"
#include "live/ui/RxControlerFrame.h"
#include "live/ui/TxControlerFrame.h"
#include "recorder/Recorder.h"

#include <QPointer>

namespace {

// QPointer turns null by itself when the window is destroyed, which the click handler's test
// relies on.
QPointer<TMainForm> mainForm;
QPointer<TArgosControllerFrame> satellitePanel;

// The panel of each device model; true when one is open afterwards.
bool openPanel(int Model) {
    switch (Model) {
    case 32: {
        satellitePanel = ShowArgosControllerFrame(mainForm);
        // Its "Close" joins the worker and gives the menu back; the port is free once it is gone.
        QObject::connect(satellitePanel, &QObject::destroyed, [] { Form2.CommBusy = false; });
        return satellitePanel != nullptr;
    }
    case 33:
        return TTxControlerFrame::ShowFrame(mainForm) != nullptr;
    case 34:
        return TRxControlerFrame::ShowFrame(mainForm) != nullptr;
    default:
        return false;
    }
}

} // namespace

void InstallTestControllerCommands(TMainForm& Form) {
    mainForm = &Form;
    SetViewHook(TViewHook::TestControlerClick, TestControlerClick);
}

void RemoveTestControllerCommands() {
    FreeTestControllerPanels();
    SetViewHook(TViewHook::TestControlerClick, nullptr);
    mainForm = nullptr;
}

void TestControlerClick() {
    if (!CurrentRecorder().RecorderOnline || !CurrentLogger || !mainForm)
        return;
    ApplyDataFileFormat();
    // Flag and menu change only once a panel is open, so a model outside 32 to 34 leaves both as
    // they were.
    if (!openPanel(static_cast<int>(CurrentLogger->GetLoggerType())))
        return;
    Form2.CommBusy = true;
    ShellWindow().EnableRecorderMenu(false);
}

void FreeTestControllerPanels() {
    if (satellitePanel) {
        // Deleting the parent dock deletes the panel inside it as its Qt child.
        QWidget* dock = satellitePanel->parentWidget();
        delete (dock ? dock : static_cast<QWidget*>(satellitePanel.data())); // joins its worker
        Form2.CommBusy = false;
        ShellWindow().EnableRecorderMenu(true);
    }
    if (!TTxControlerFrame::Instance() && !TRxControlerFrame::Instance())
        return;
    FreeTxControlerFrame();
    FreeRxControlerFrame();
    Form2.CommBusy = false;
    ShellWindow().EnableRecorderMenu(true);
}
