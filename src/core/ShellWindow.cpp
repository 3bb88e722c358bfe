#include "core/ShellWindow.h"

#include "core/LoggerType.h"
#include "core/RecorderBase.h"

#include <QString>

namespace {

// Without a main window there is nothing to show; the on-line flag still follows the calls.
class NullShellWindow final : public IShellWindow {
public:
    void SetOffline() override { RecorderBase().RecorderOnline = false; }
    void SetStatusText(int, const QString&) override {}
    void ShowBatteryRemaining() override {}
    void ChangeRecorderType(TLoggerType, bool) override {}
    void ViewTextFile(const QString&, bool) override {}
    void EnableRecorderMenu(bool) override {}
};

NullShellWindow nullWindow;
IShellWindow* registered = nullptr;

} // namespace

IShellWindow& ShellWindow() { return registered ? *registered : nullWindow; }
void SetShellWindow(IShellWindow* Window) { registered = Window; }
void ResetShellWindow() { registered = nullptr; }

void TLogger::SetOffline() { ShellWindow().SetOffline(); }
