#pragma once
// The application settings file of a recorder model: <program folder>/<short name>.ini
// ("KvoM.ini" for this edition's model). One reader loads it into the program-wide settings
// (communication timing, folders, what to show after a conversion, the last sequence
// definition, units and data-file format, TSD/ROC, pasteurisation limit, recent lists) and one
// writer saves them. Numbers are written with "." and read with "." or ","; dates and times in
// the fixed system format, so a change of the data-file format never changes how they read.
// Keys the program does not know stay in the file as they were.
#include "app/RecentLists.h"
#include "core/LoggerType.h"

#include <QString>

// The main window's fields the file keeps.
struct TAppWindowSettings {
    QString UserDataDir;                                            // [Path] UserDataDirectory
    QString UserPathIdentity = QStringLiteral("Current user def."); // [Path] UserDataDirIndentity
    int UserPathIndex = 0;                                          // [Path] UserPathIndex
    bool UserSubDir = true;                                         // [Def] UserSubDir
    TRecentList RecentRecorders;                                    // [History] LastRecorder<n>
    TRecentList ImportHistory;                                      // [History] ImportFiles<n>
    TRecentList RecentSoundFiles;                                   // [History] SonicFiles<n>, models 13, 21
};

// The type folder of a model: the program folder + "/" + its display name without variant.
QString TypeDirFor(TLoggerType Model);
// The application settings file of a model: the program folder + "/" + short name + ".ini".
QString AppIniFileNameFor(TLoggerType Model);

// Reads FileName for the current model (CurrentLogger) into the program-wide settings and
// Window, then writes the file back unchanged (a missing file is created) and applies the
// data-file format. A key that is missing or bad gives its default. False with Error (file and
// reason) when there is no current model or the file could not be read or written back; the
// settings read so far stay.
bool ReadAppSettings(const QString& FileName, TAppWindowSettings& Window, QString* Error = nullptr);

// Stores the program-wide settings and Window into FileName, keeping every other key. False
// with Error (file and reason) when it cannot be saved; the earlier file then stays whole.
bool WriteAppSettings(const QString& FileName, const TAppWindowSettings& Window, QString* Error = nullptr);

// The folders and settings file LoadTypeSettings derives for the current model.
struct TTypeSettings {
    QString TypeDir; // also TypeDataDir
    QString AppIniFileName;
    QString DataPath;          // TypeDir, or Window.UserDataDir with the user-defined folder
    bool SettingsSaved = true; // the settings file could be written back
    QString SettingsError;
};

// Derives the current model's type folder and settings file, reads the file (Window.UserDataDir
// defaults to the type folder) and creates the type and data folders. Sets TypeDataDir.
// Throws AppError "Cannot create " + folder when a folder cannot be made (a file in its place).
// The window refreshes its recent menus and takes DataPath.
TTypeSettings LoadTypeSettings(TAppWindowSettings& Window);

// The model a stored `Recorder`/`Nr` (model + 1) names: outside 1..36 (or not a number), or a
// model the edition does not allow, gives the first allowed model. Needs CurrentLogger.
TLoggerType ModelFromRegistryNr(long long Nr);
