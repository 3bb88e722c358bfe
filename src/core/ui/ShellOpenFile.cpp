/*
 * Hands a file to the desktop and explains a failure to the user. ShellOpenFile looks for the real
 * file, opens it through openUrl, and on failure shows the text built by ShellOpenFailureText
 * before it tries the folder. openUrl uses the replacement function when one is set and
 * QDesktopServices otherwise; openLock guards that function.
 */
#include "core/ui/ShellOpenFile.h"

#include "core/VornMessage.h"
#include "core/VornUtils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <mutex>

namespace {

// openUrl reports only success or failure, so these two codes are the only ones chosen here;
// ShellErrorText knows more.
constexpr int kFileNotFound = 2;
constexpr int kNoAssociation = 31;

std::mutex openLock;
// A local static is built on first use, so it is ready however early it is set. Hold openLock
// while using the reference.
std::function<bool(const QUrl&)>& openFunction()
{
    static std::function<bool(const QUrl&)> fn;
    return fn;
}

bool openUrl(const QUrl& url)
{
    std::function<bool(const QUrl&)> fn;
    {
        // The function is copied under the lock and called after its release, so it may itself
        // call SetShellOpenFunction without a deadlock.
        std::lock_guard guard(openLock);
        fn = openFunction();
    }
    return fn ? fn(url) : QDesktopServices::openUrl(url);
}

}  // namespace

QString ShellErrorText(int Code)
{
    switch (Code) {
    case 0: return QStringLiteral("The operating system is out of memory or resources.");
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied access to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .exe file is invalid (non-Win32 .exe or error in .exe image).");
    case 26: return QStringLiteral("A sharing violation occurred.");
    case 27: return QStringLiteral("The file name association is incomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral(
            "The DDE transaction could not be completed because other DDE transactions were being processed.");
    case 31: return QStringLiteral("There is no application associated with the given file name extension.");
    case 32: return QStringLiteral("The specified DLL was not found.");
    default: return {};
    }
}

QString ShellOpenFailureText(const QString& FileName, bool Exists)
{
    const QFileInfo info(FileName);
    const QString name = info.fileName();
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(info.absolutePath()));
    if (Exists)
        return ShellErrorText(kNoAssociation) + QStringLiteral("\r\"") + name + QStringLiteral("\" in ") +
               folder;
    // Which file and where: a user can then put it there (the help files, for one).
    const QString found = TQvFile::FindExisting(info.absolutePath());
    // Both tests are needed: a path that exists but is a plain file counts as a missing folder.
    const QString where = !found.isEmpty() && QFileInfo(found).isDir()
                              ? QStringLiteral(" is not in the folder ") + folder
                              : QStringLiteral(" was looked for in the folder ") + folder +
                                    QStringLiteral(", which does not exist");
    return ShellErrorText(kFileNotFound) + QStringLiteral("\r\"") + name + u'"' + where;
}

void SetShellOpenFunction(std::function<bool(const QUrl&)> open)
{
    std::lock_guard guard(openLock);
    openFunction() = std::move(open);
}

// An empty function makes openUrl fall back to QDesktopServices.
void ResetShellOpenFunction() { SetShellOpenFunction({}); }

bool ShellOpenFile(const QString& FileName)
{
    const QString real = TQvFile::FindExisting(FileName);
    // A name that leads to a folder does not count as existing, so it is reported as not found.
    const bool exists = !real.isEmpty() && QFileInfo(real).isFile();
    if (exists && openUrl(QUrl::fromLocalFile(QFileInfo(real).absoluteFilePath())))
        return true;

    VornMessageBox(ShellOpenFailureText(exists ? real : FileName, exists),
                   QGuiApplication::applicationDisplayName(), MB_ICONERROR);

    // The desktop has no portable "show this file selected": its folder is the next best.
    const QString folder = TQvFile::FindExisting(QFileInfo(exists ? real : FileName).absolutePath());
    // The result of opening the folder is dropped, since the return value speaks of the file
    // alone.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        openUrl(QUrl::fromLocalFile(folder));
    return false;
}
