#include "support/OwnFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<QTemporaryDir> root;
QString sharedTemp;
std::vector<std::pair<const char*, QByteArray>> environment;

} // namespace

bool OwnFolders::Make(QString* Error) {
    sharedTemp = QDir::tempPath();
    // A short name: a socket's whole path must fit in 108 bytes, and tests make folders inside.
    root = std::make_unique<QTemporaryDir>(sharedTemp + QStringLiteral("/pantrell-test-XXXXXX"));
    if (!root->isValid()) {
        if (Error)
            *Error = sharedTemp + QStringLiteral(": ") + root->errorString();
        root.reset();
        return false;
    }
    // The X server's key lies in the user's real home unless named: a window test on a display
    // still finds it.
    if (qEnvironmentVariableIsEmpty("XAUTHORITY") && !qEnvironmentVariableIsEmpty("HOME"))
        qputenv("XAUTHORITY", qgetenv("HOME") + "/.Xauthority");
    const QString home = root->filePath(QStringLiteral("home"));
    environment = {{"TMPDIR", QFile::encodeName(root->filePath(QStringLiteral("tmp")))},
                   {"HOME", QFile::encodeName(home)},
                   {"XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config"))},
                   {"XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share"))},
                   {"XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/.local/state"))},
                   {"XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache"))},
                   {"XDG_RUNTIME_DIR", QFile::encodeName(root->filePath(QStringLiteral("run")))}};
    for (const auto& [name, value] : environment) {
        // The runtime folder must be the user's alone, or it is not used.
        if (!QDir().mkpath(QFile::decodeName(value)) ||
            !QFile::setPermissions(QFile::decodeName(value),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            if (Error)
                *Error = QFile::decodeName(value) + QStringLiteral(" cannot be made");
            Remove();
            return false;
        }
        qputenv(name, value);
    }
    return true;
}

void OwnFolders::Remove() {
    environment.clear();
    root.reset();
}

QString OwnFolders::Temp() {
    return root ? QDir::cleanPath(root->filePath(QStringLiteral("tmp"))) : QString();
}

QString OwnFolders::SharedTemp() {
    return sharedTemp;
}

QStringList OwnFolders::PutBack() {
    QStringList changed;
    for (const auto& [name, value] : environment) {
        if (qgetenv(name) != value) {
            changed << QString::fromLatin1(name);
            qputenv(name, value);
        }
    }
    return changed;
}
