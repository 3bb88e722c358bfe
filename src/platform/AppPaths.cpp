#include "platform/AppPaths.h"

#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex pathsMutex;
QString fixedRoot;   // set by tests
QString cachedRoot;  // found once, the folders do not move while the program runs
QString programFolder;  // set by tests
std::function<bool(const QString&)> writableProbe;
std::function<bool(const QString&)> recorderDataTest;

}  // namespace

bool AppPaths::isWritableFolder(const QString& dir) {
    if (dir.isEmpty())
        return false;
    // A temporary of the program's own naming: a kill before its removal leaves nothing the
    // next sweep of the folder does not take.
    const THeldTemporary probe = CreateTemporaryBeside(dir + QStringLiteral("/.write-probe"));
    return !probe.isNull() && QFile::remove(probe.path());
}

QString AppPaths::root() {
    std::lock_guard lock(pathsMutex);
    if (!fixedRoot.isEmpty())
        return fixedRoot;
    if (cachedRoot.isEmpty()) {
        const QString programDir =
            programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
        // The writable probe only once there is data to keep: it leaves a file for a moment.
        const bool keptHere = recorderDataTest && recorderDataTest(programDir) &&
                              (writableProbe ? writableProbe(programDir) : isWritableFolder(programDir));
        if (keptHere) {
            cachedRoot = programDir;
        } else {
            cachedRoot = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
            QDir().mkpath(cachedRoot);
        }
    }
    return cachedRoot;
}

QString AppPaths::logDir() { return root() + QStringLiteral("/log"); }

QString AppPaths::filePath(const QString& relative) {
    if (QDir::isAbsolutePath(relative))
        return relative;
    return root() + u'/' + relative;
}

void AppPaths::setRoot(const QString& path) {
    std::lock_guard lock(pathsMutex);
    fixedRoot = QDir::cleanPath(path);
}

void AppPaths::setRecorderDataTest(std::function<bool(const QString&)> test) {
    std::lock_guard lock(pathsMutex);
    recorderDataTest = std::move(test);
    cachedRoot.clear();
}

void AppPaths::setProgramFolder(const QString& path) {
    std::lock_guard lock(pathsMutex);
    programFolder = QDir::cleanPath(path);
    cachedRoot.clear();
}

void AppPaths::setWritableProbe(std::function<bool(const QString&)> probe) {
    std::lock_guard lock(pathsMutex);
    writableProbe = std::move(probe);
    cachedRoot.clear();
}

void AppPaths::reset() {
    std::lock_guard lock(pathsMutex);
    fixedRoot.clear();
    cachedRoot.clear();
    programFolder.clear();
    writableProbe = nullptr;
    recorderDataTest = nullptr;
}
