#include "core/ShellServices.h"

#include "core/GlobalVariables.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>

QString IShellServices::GetDataPath() { return AppPaths::root() + QLatin1Char('/'); }
QString IShellServices::ApplicationTitle() { return QCoreApplication::applicationName(); }

namespace {

// Without a main window there is nothing to show; the on-line flag still follows the calls.
class NullShellServices final : public IShellServices {
public:
    void SetOffline() override { RecorderOnline = false; }
    void SetStatusText(int, const QString&) override {}
    void ChangeRecorderType(TLoggerType, bool) override {}
    void ViewTextFile(const QString&, bool) override {}
};

NullShellServices nullServices;
IShellServices* registered = nullptr;

} // namespace

IShellServices& ShellServices() { return registered ? *registered : nullServices; }
void SetShellServices(IShellServices* services) { registered = services; }
void ResetShellServices() { registered = nullptr; }

void TLogger::SetOffline() { ShellServices().SetOffline(); }
