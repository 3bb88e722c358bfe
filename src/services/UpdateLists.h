#pragma once
// The update sources' list readers and installers. Nothing downloaded is run or put in place of
// the program: a new program version is kept in "updates/" for the user to install, help files go
// into "Hlp/"; both folders lie under the program's data root (AppPaths).
#include "services/UpdateUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// "updates" and "Hlp" under the AppPaths root.
QString UpdatesFolder();
QString HelpFolder();

// Exact decimal comparison of version texts ("5.10" > "5.09", "5.1" == "5.10"); -1, 0, 1.
// False in Ok when either is no version.
int CompareVersionTexts(const QString& A, const QString& B, bool* Ok = nullptr);

// The unzip source offers nothing: no tool is ever fetched to run.
bool ParseUnzipList(const QStringList& Lines, RArrayOfFile& Files);
// Line 1 the package size, line 2 its version, then the change log. Offers the package when its
// version is newer than the running one (sends the lines to "Quenby_UpdateGUIList" first);
// throws AppError when line 2 is no version.
bool ParseProgramList(const QStringList& Lines, RArrayOfFile& Files, const QString& EditionName,
                      const QString& RunningVersion);
// Name TAB date TAB size per line; offered when missing in "Hlp/" or newer by more than the two
// seconds a packed date can lose. Names that are not plain are skipped.
bool ParseHelpList(const QStringList& Lines, RArrayOfFile& Files);

// Writes Data as Dir/FileName through a temporary in Dir renamed over the target once complete;
// the file's time is FileDate (0: now). Throws AppError naming the file when it cannot.
void InstallDownloadedFile(const QString& Dir, const QByteArray& Data, const QString& FileName, int32_t FileDate);
// The program package: saved in "updates/", never unpacked. Returns its path.
QString InstallProgramPackage(const QByteArray& Data, const QString& FileName, int32_t FileDate);
void InstallHelpFile(const QByteArray& Data, const QString& FileName, int32_t FileDate);

inline const QString UpdateGuiListMessage = QStringLiteral("Quenby_UpdateGUIList");
