/*
 * Records shell requests in one object that covers the whole IShellServices interface, registered
 * from construction to destruction. Going off line also changes the current recorder, so code
 * under test sees the effect.
 */
#include "support/FakeShellServices.h"

#include "core/GlobalVariables.h"
#include "recorder/Recorder.h"

// Registers itself for the life of the test that owns it.
FakeShellServices::FakeShellServices() { SetShellServices(this); }
FakeShellServices::~FakeShellServices() { ResetShellServices(); }

void FakeShellServices::SetOffline() {
    CurrentRecorder().RecorderOnline = false;
    ++offlineCalls;
}
void FakeShellServices::SetStatusText(int Panel, const QString& Text) { statusTexts.emplace_back(Panel, Text); }
void FakeShellServices::ChangeRecorderType(TLoggerType TypeIndex, bool) {
    typeChanges.push_back(TypeIndex);
    // Runs after the push, so the hook already finds the new type in typeChanges.
    if (onTypeChange)
        onTypeChange(TypeIndex);
}
void FakeShellServices::ViewTextFile(const QString& FileName, bool Skip) {
    if (!Skip)
        viewedFiles << FileName;
}
void FakeShellServices::SetDataPath(const QString& Path) {
    // Adds a slash only when missing; an empty path becomes "/".
    dataPath = Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
    dataPathsSet << dataPath;
}
