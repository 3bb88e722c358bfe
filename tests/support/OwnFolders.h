#pragma once
// Folders of the test program's own for every name the program under test takes outside itself.
// ctest runs each case of a test program as a process of its own, many at a time: two processes
// that met at one local-server name, one file in the temporary folder or one settings file in the
// user's profile would remove or overwrite each other's.
//
// The test main makes them before any test runs: a new folder under the temporary folder the
// process was started with, and TMPDIR, HOME and the XDG folders pointed inside it. A local
// server's relative name is a socket file in TMPDIR, so the program's fixed names (the comparison
// tool's, the editions', the analysis program's) are this process's own with no seam in the
// program; so are QTemporaryDir, QStandardPaths (test mode too: it lies under HOME) and the
// default Registry file. After each test the main puts back whatever a test left changed, and
// fails that test.
#include <QString>
#include <QStringList>

namespace OwnFolders {

// Makes the folders and points the environment into them; false with the reason when they cannot
// be made. Once per process.
bool Make(QString* Error);
// Removes them with everything in them.
void Remove();

// The process's own temporary folder (TMPDIR while tests run); empty before Make.
QString Temp();
// The temporary folder the process was started with, which every program shares.
QString SharedTemp();

// The variables that no longer hold what Make set, put back; their names.
QStringList PutBack();

} // namespace OwnFolders
