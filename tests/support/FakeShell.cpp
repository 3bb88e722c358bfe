/*
 * Records what is asked of the shell window, serves test folders, and ties one FakeShell object to
 * the global seams that lower layers call through.
 */
#include "core/LoggerType.h"
#include "support/FakeShell.h"

#include "core/ProgramTitle.h"
#include "recorder/Recorder.h"

#include <QString>

void FakeShellWindow::SetOffline() {
    CurrentRecorder().RecorderOnline = false;
    ++offlineCalls;
}
void FakeShellWindow::ChangeRecorderType(TLoggerType TypeIndex, bool) {
    typeChanges.push_back(TypeIndex);
    // Calling an empty std::function throws, so the hook is optional.
    if (onTypeChange)
        onTypeChange(TypeIndex);
}
void FakeShellWindow::ViewTextFile(const QString& FileName, bool Skip) {
    if (!Skip)
        viewedFiles << FileName;
}

QString FakeDataFolders::GetDataPath() { return dataPath.isEmpty() ? DefaultDataFolders().GetDataPath() : dataPath; }
void FakeDataFolders::SetDataPath(const QString& Path) {
    // "/tmp/a" is stored as "/tmp/a/"; an empty path becomes "/", which no longer selects the
    // default folder.
    dataPath = Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
    dataPathsSet << dataPath;
}
QString FakeDataFolders::RbdDir() { return rbdDir.isEmpty() ? DefaultDataFolders().RbdDir() : rbdDir; }

FakeShell::FakeShell() { Register(); }
FakeShell::~FakeShell() { ResetShellSeams(); }

void FakeShell::Register() {
    SetShellWindow(this);
    SetDataFolders(this);
    SetCurrentFiles(this);
    SetRecorderSettingsFiles(this);
    SetMidDecoder(this);
    SetSequenceWizards(this);
    // The title is read at call time, so a test may change it later. The lambda holds this, hence
    // the reset in the destructor.
    SetProgramTitle([this] { return applicationTitle; });
}

void ResetShellSeams() {
    ResetShellWindow();
    ResetDataFolders();
    ResetCurrentFiles();
    ResetRecorderSettingsFiles();
    ResetMidDecoder();
    ResetSequenceWizards();
    ResetProgramTitle();
}
