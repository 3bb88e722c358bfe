/*
 * Plants things other than regular files at a path and takes them away again. Each table row pairs
 * a function that creates the kind with the file type bits and the wording a test compares
 * against, so a test can loop over PlantedKinds(), call Plant, check, and finish with Unplant
 * before the next kind takes the same path.
 */
#include "support/PlantedKinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool linkTo(const QString& Target, const QString& At) {
    return ::symlink(QFile::encodeName(Target).constData(), QFile::encodeName(At).constData()) == 0;
}

bool bindSocket(const QString& At, const QString&) {
    const QByteArray at = QFile::encodeName(At);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for a closing zero byte, which the zeroed address supplies; a
    // longer one is refused rather than cut short.
    if (at.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, at.constData(), std::size_t(at.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    // Binding is what creates the name in the file system, and closing the descriptor leaves it
    // there, so the planted socket has no listener behind it.
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return bound;
}

// The link to nothing points at Outside with ".new" added, so it dangles only as long as no file
// of that name exists.
const TPlantedKind kinds[] = {
    {"a link to a file outside", [](const QString& At, const QString& Outside) { return linkTo(Outside, At); }, S_IFLNK,
     "it is a symbolic link"},
    {"a link to nothing", [](const QString& At, const QString& Outside) { return linkTo(Outside + ".new", At); },
     S_IFLNK, "it is a symbolic link"},
    {"a FIFO", [](const QString& At, const QString&) { return ::mkfifo(QFile::encodeName(At).constData(), 0600) == 0; },
     S_IFIFO, "it is a FIFO (named pipe)"},
    {"a folder", [](const QString& At, const QString&) { return QDir().mkdir(At); }, S_IFDIR, "it is a folder"},
    {"a socket", bindSocket, S_IFSOCK, "it is a socket"},
};

} // namespace

std::span<const TPlantedKind> PlantedKinds() {
    return kinds;
}

void Unplant(const QString& At) {
    const QFileInfo info(At);
    // isDir follows links, so without the isSymLink test a link to a folder would have the
    // folder's contents deleted instead of the link.
    if (info.isDir() && !info.isSymLink())
        QDir(At).removeRecursively();
    else
        QFile::remove(At);
}
