/*
 * Finds a usable Vestrel program, then hands the file to a running instance or starts the program
 * with it. OpenFile needs a valid program path before it looks for a running instance, so the
 * locator may be asked even while one is running. The locator is shared between threads under
 * locatorLock.
 */
#include "core/OpenVt.h"

#include "core/GroupUtils.h"
#include "platform/Cp1252.h"
#include "platform/Registry.h"

#include <QFileInfo>
#include <mutex>

namespace {

std::mutex locatorLock;

// A function-local static is built on first use, so a locator can be registered during static
// initialisation. Callers hold locatorLock while they use the reference.
TVestrelLocator& locator() {
    static TVestrelLocator l;
    return l;
}

} // namespace

bool IsVestrelExe(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    const QFileInfo fi(FileName);
    const QString name = fi.fileName().toUpper();
    return (name == QStringLiteral("VESTREL") || name == QStringLiteral("VESTREL.EXE")) && fi.isFile();
}

void SetVestrelLocator(TVestrelLocator Locator) {
    std::lock_guard guard(locatorLock);
    locator() = std::move(Locator);
}

void ResetVestrelLocator() {
    SetVestrelLocator(nullptr);
}

// For "C:\a.txt" this gives 12 + 1 + 8 + 1 = 22 bytes.
QByteArray VestrelOpenMessage(const QString& FileName) {
    QByteArray message("Vestrel_Open");
    message.append('\0');
    message.append(Cp1252::fromUnicode(FileName));
    message.append('\0');
    return message;
}

int TOpenVt::OpenFile(const QString& FileName) {
    Registry registry(QString::fromLatin1(VestrelServerName));
    QString program = registry.ReadString(QStringLiteral("Directory"));
    if (!IsVestrelExe(program)) {
        TVestrelLocator ask;
        {
            std::lock_guard guard(locatorLock);
            // Copied under the lock and called after its release, so other threads are not blocked
            // while the user chooses.
            ask = locator();
        }
        const QString chosen = ask ? ask() : QString();
        if (!IsVestrelExe(chosen))
            return sgNotInstalled;
        program = chosen;
        // Reached only with a path that passed IsVestrelExe, so a cancelled or wrong choice leaves
        // the stored value as it was.
        registry.WriteString(QStringLiteral("Directory"), program);
    }
    const std::shared_ptr<ISiblingLauncher> launcher = SiblingLauncher();
    const QString server = QString::fromLatin1(VestrelServerName);
    // A failed send is reported as such; no second instance is started.
    if (launcher->FindWindow(server))
        return launcher->SendMessage(server, VestrelOpenMessage(FileName), SiblingSendTimeoutMs) ? sgSent
                                                                                                : sgSendFailed;
    return launcher->Open(program, {FileName}, QFileInfo(program).absolutePath()) ? sgSent : sgStartFailed;
}
