#pragma once
// The user-defined data folders kept in UserPath.INI in the program folder: the list the
// "Path Definition" dialog offers, merged with the folder in use and the last one chosen.
#include <QString>
#include "core/LoggerType.h"

#include <QStringList>

struct TMainWindowState;

struct TUserPathList {
    QStringList Folders;
    QStringList Descriptions; // same length as Folders
    int Index = 0;            // the entry of the folder in use
};

// The list from the file, merged: the first entry equal to UserDataDir carries Identity (later
// equal entries are dropped), other non-empty folders their description or "Path-" + n; a
// missing UserDataDir, then a missing "LastPath", are appended. UserDataDir and Identity are
// trimmed in place. A missing file gives the one entry of UserDataDir. "Number" that is not a
// number counts as 1; one above the "n Path" keys present is bounded by them.
TUserPathList ReadUserPaths(const QString& FileName, QString& UserDataDir, QString& Identity);

// "Number", "Last" and the entries 1..count; false with Error (path and reason) when the file
// cannot be saved, which then stays as it was.
bool WriteUserPaths(const QString& FileName, const TUserPathList& List, const QString& UserDataDir,
                    const QString& Identity, QString* Error = nullptr);

// UserPath.INI in the program folder.
QString UserPathsFileName();

// What the "Path Definition" dialog reads and, on OK, changes.
struct TPathDefinition {
    bool UserDirectory = false; // user-defined folder in use
    bool UserSubDir = true;     // "Create recorder directories"
    QString TypeDir;
    QString TypeDataDir;
    QString DataPath;
    QString UserDataDir;
    QString UserPathIdentity;
    int UserPathIndex = 0;
    int UserPathCount = 0;
    bool RecorderLoaded = false;
    QString RecorderPrefix; // the model's ID prefix for "Data directory:"
};

// The dialog's values from the window's state, the current recorder, its model and TypeDataDir.
TPathDefinition PathDefinitionFrom(const TMainWindowState& State, TLoggerType Model);
// The dialog's choice back into the state, the current recorder and TypeDataDir; the data
// path through SetDataPath.
void ApplyPathDefinition(const TPathDefinition& Paths, TMainWindowState& State);
