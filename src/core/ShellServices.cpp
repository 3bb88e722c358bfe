/*
 * Provides the access point to the main-window services and a usable substitute when no window is
 * registered. Calls go through ShellServices(), which picks the registered object or the null one.
 * The defaults keep the data path, file names and copy state in file-level variables, so
 * implementations that do not override those members share them until ResetShellServices() clears
 * them.
 */
#include "core/ShellServices.h"

#include "core/GlobalVariables.h"
#include "platform/AppPaths.h"
#include "core/RecorderBase.h"

#include <QCoreApplication>

namespace {

// What the defaults keep for a shell that does not override them.
QString defaultDataPath;
// Handed out by reference, so what a caller writes here is seen by the next caller.
TMainFormFiles defaultFiles;
TNumberedCopyState defaultCopyState;

} // namespace

QString IShellServices::GetDataPath() {
    // An empty stored path means none was set. The root is then asked for on each call, so a later
    // change of the root is followed; both branches end in "/".
    return defaultDataPath.isEmpty() ? AppPaths::root() + QLatin1Char('/') : defaultDataPath;
}
QString IShellServices::ApplicationTitle() { return QCoreApplication::applicationName(); }

void IShellServices::SetDataPath(const QString& Path) {
    // Callers append file names directly to the data path, so "/data" is stored as "/data/" and
    // "/data/" stays as it is.
    defaultDataPath = Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}
QString IShellServices::UserDataDir() { return {}; }
bool IShellServices::UserSubDir() { return false; }
QString IShellServices::RbdDir() { return AppPaths::root() + QStringLiteral("/RBD"); }
TMainFormFiles& IShellServices::MainFormFiles() { return defaultFiles; }
TNumberedCopyState& IShellServices::NumberedCopyState() { return defaultCopyState; }
void IShellServices::ReadRecorderIni() {}
QString IShellServices::WriteRecorderIni() { return {}; }
void IShellServices::EnableRecorderMenu(bool) {}
void IShellServices::ReadSeqReconNr() {}
void IShellServices::DecodeMidStartTime(bool) {}
void IShellServices::DecodeMidNmsSettings(uint8_t, bool) {}
// Reads through the virtual MainFormFiles(), so an implementation that overrides only that member
// gets its own file name returned here.
QString IShellServices::MidFileName() { return MainFormFiles().MidFileName; }
void IShellServices::WriteConversionStatistics() {}
void IShellServices::WriteAppSettings() {}
// Mode is left as the caller passed it.
bool IShellServices::DefineMeasurementSequence(int&, int) { return false; }
void IShellServices::RepeatWizard(const QString&) {}

namespace {

// Without a main window there is nothing to show; the on-line flag still follows the calls.
class NullShellServices final : public IShellServices {
public:
    void SetOffline() override { RecorderBase().RecorderOnline = false; }
    void SetStatusText(int, const QString&) override {}
    void ChangeRecorderType(TLoggerType, bool) override {}
    void ViewTextFile(const QString&, bool) override {}
};

NullShellServices nullServices;
// Not owned; the registered object must outlive its registration.
IShellServices* registered = nullptr;

} // namespace

IShellServices& ShellServices() { return registered ? *registered : nullServices; }
void SetShellServices(IShellServices* services) { registered = services; }
// The registered object itself is not touched. The kept records are assigned in place, so
// references to them remain valid but read as empty afterwards.
void ResetShellServices() {
    registered = nullptr;
    defaultDataPath.clear();
    defaultFiles = {};
    defaultCopyState = {};
}

// Static, so callers need no service object; the call reaches whichever implementation is
// registered at that moment.
void TLogger::SetOffline() { ShellServices().SetOffline(); }
