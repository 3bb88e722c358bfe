/*
 * Keeps the user's list of data folders in an INI file and carries path settings between the
 * program's state and a TPathDefinition that can be edited apart from it. ReadUserPaths builds a
 * list that contains the current folder exactly once, with Index pointing at it. WriteUserPaths
 * stores the list under numbers from 1 without gaps. PathDefinitionFrom and ApplyPathDefinition
 * are the two halves of an edit: copy out, then copy back.
 */
#include "app/UserPaths.h"

#include "app/MainWindowState.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

const QString CountSection = QStringLiteral("Count");
const QString LastSection = QStringLiteral("Last");
const QString PathsSection = QStringLiteral("UserPaths");

// Reading and writing both build their keys here, so the spelling can't drift apart.
QString pathKey(int n) { return QString::number(n) + QStringLiteral(" Path"); }
QString descKey(int n) { return QString::number(n) + QStringLiteral(" DeSc"); }

// The highest n with an "n Path" key: a count in the file never makes the loop run past it.
int highestPathKey(const IniFile& Ini) {
    // Stays 0 when no key fits; the reading loop then doesn't run at all.
    int highest = 0;
    for (const QString& key : Ini.ReadSection(PathsSection)) {
        const QString k = key.trimmed();
        if (!k.endsWith(QStringLiteral(" Path"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // 5 is the length of " Path": "12 Path" leaves "12" and gives 12. Text that isn't a number
        // clears ok and is passed over.
        const int n = k.left(k.size() - 5).toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return highest;
}

} // namespace

QString UserPathsFileName() { return AppPaths::root() + QStringLiteral("/UserPath.INI"); }

// UserDataDir and Identity are trimmed in place for the caller too. The folders from the file are
// trimmed as well, so stray blanks don't make the current folder look like a different one.
TUserPathList ReadUserPaths(const QString& FileName, QString& UserDataDir, QString& Identity) {
    UserDataDir = UserDataDir.trimmed();
    Identity = Identity.trimmed();
    const IniFile ini(FileName);
    // With Number = 1000 and "3 Path" as the highest key the loop ends at 3. Gaps below that are
    // skipped as empty folders.
    const int number = std::min(ini.ReadInteger(CountSection, QStringLiteral("Number"), 1), highestPathKey(ini));
    const QString lastPath = ini.ReadString(LastSection, QStringLiteral("LastPath"), UserDataDir).trimmed();
    const QString lastIdent = ini.ReadString(LastSection, QStringLiteral("LastIdent"), Identity).trimmed();

    TUserPathList list;
    bool current = false;
    for (int n = 1; n <= number; ++n) {
        const QString folder = ini.ReadString(PathsSection, pathKey(n), QString()).trimmed();
        const QString desc = ini.ReadString(PathsSection, descKey(n), QString()).trimmed();
        if (folder.isEmpty())
            continue;
        if (folder == UserDataDir) {
            // A second entry for the current folder is dropped. The first one takes the current
            // Identity in place of its stored description.
            if (current)
                continue;
            current = true;
            // Taken before the folder is added, so it is the position in the list and not the
            // number in the file: if entry 1 is empty and entry 2 is current, Index is 0.
            list.Index = static_cast<int>(list.Folders.size());
            list.Folders << folder;
            list.Descriptions << Identity;
            continue;
        }
        list.Folders << folder;
        list.Descriptions << (desc.isEmpty() ? QStringLiteral("Path-") + QString::number(n) : desc);
    }
    if (!current) {
        list.Index = static_cast<int>(list.Folders.size());
        list.Folders << UserDataDir;
        list.Descriptions << Identity;
    }
    // Added at the end, so Index stays right. Without a LastPath key the value is UserDataDir,
    // which is in the list by now.
    if (!lastPath.isEmpty() && !list.Folders.contains(lastPath)) {
        list.Folders << lastPath;
        list.Descriptions << lastIdent;
    }
    return list;
}

bool WriteUserPaths(const QString& FileName, const TUserPathList& List, const QString& UserDataDir,
                    const QString& Identity, QString* Error) {
    IniFile ini(FileName);
    // Clears the old entries first: going from five folders to three would otherwise leave "4
    // Path" and "5 Path" behind.
    ini.EraseSection(PathsSection);
    const int count = static_cast<int>(List.Folders.size());
    ini.WriteInteger(CountSection, QStringLiteral("Number"), count);
    ini.WriteString(LastSection, QStringLiteral("LastPath"), UserDataDir);
    ini.WriteString(LastSection, QStringLiteral("LastIdent"), Identity);
    for (int n = 1; n <= count; ++n) {
        ini.WriteString(PathsSection, pathKey(n), List.Folders[n - 1]);
        // value() gives an empty text when there are fewer descriptions than folders, where
        // indexing would run out of range.
        ini.WriteString(PathsSection, descKey(n), List.Descriptions.value(n - 1));
    }
    if (ini.UpdateFile())
        return true;
    if (Error)
        *Error = ini.errorText();
    return false;
}

TPathDefinition PathDefinitionFrom(const TMainWindowState& State, TLoggerType Model) {
    TPathDefinition paths;
    paths.UserDirectory = CurrentLogger && CurrentLogger->UserDirectory();
    paths.UserSubDir = State.UserSubDir;
    paths.TypeDir = State.TypeDir;
    paths.TypeDataDir = TypeDataDir;
    paths.DataPath = State.DataPath;
    paths.UserDataDir = State.UserDataDir;
    paths.UserPathIdentity = State.UserPathIdentity;
    paths.UserPathIndex = State.UserPathIndex;
    paths.UserPathCount = State.UserPathCount;
    paths.RecorderLoaded = CurrentLogger && !CurrentLogger->NoRecorder;
    paths.RecorderPrefix = LoggerTypeTable[Model].IdPrefix;
    return paths;
}

// TypeDir, RecorderLoaded and RecorderPrefix are not copied back; they only inform whoever edits
// the definition.
void ApplyPathDefinition(const TPathDefinition& Paths, TMainWindowState& State) {
    if (CurrentLogger)
        CurrentLogger->SetUserDirectory(Paths.UserDirectory);
    State.UserSubDir = Paths.UserSubDir;
    TypeDataDir = Paths.TypeDataDir;
    SetDataPath(State, Paths.DataPath);
    State.UserDataDir = Paths.UserDataDir;
    State.UserPathIdentity = Paths.UserPathIdentity;
    State.UserPathIndex = Paths.UserPathIndex;
    State.UserPathCount = Paths.UserPathCount;
}
