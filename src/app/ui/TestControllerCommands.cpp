#include "app/ui/TestControllerCommands.h"

#include "app/DataFileReader.h"
#include "app/ViewCommands.h"
#include "app/ui/Main.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/ShellServices.h"
#include "link/Com4.h"
#include "live/ui/RxControlerFrame.h"
#include "live/ui/TxControlerFrame.h"

#include <QPointer>

namespace {

QPointer<TMainForm> mainForm;

// The panel of each device model; true when one is open afterwards. The satellite recorder
// (32) and the acoustic receiver (34) get theirs here too.
bool openPanel(int Model) {
    switch (Model) {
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
    if (!RecorderOnline || !CurrentLogger || !mainForm)
        return;
    ApplyDataFileFormat();
    if (!openPanel(static_cast<int>(CurrentLogger->GetLoggerType())))
        return;
    CommBusy = true;
    ShellServices().EnableRecorderMenu(false);
}

void FreeTestControllerPanels() {
    if (!TTxControlerFrame::Instance() && !TRxControlerFrame::Instance())
        return;
    FreeTxControlerFrame();
    FreeRxControlerFrame();
    CommBusy = false;
    ShellServices().EnableRecorderMenu(true);
}
