/*
 * Decides what sits at a path, then opens, creates or renames there only when its kind allows it.
 * The WhyNot functions look with stat or lstat and return a sentence, empty meaning no objection.
 * The opening functions go further: they look at the name, open a descriptor with flags that
 * neither wait nor follow unwanted links, compare where there was a file to compare with, and hand
 * the descriptor to a QFile. No state is kept between calls, so an answer from a look holds only
 * for that moment.
 */
#include "platform/FileAccess.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a name holds that is not a regular file, in the user's words.
QString kindOf(mode_t mode) {
    // True only for a mode from lstat, or for the S_IFLNK the opening functions pass by hand when
    // open reports ELOOP.
    if (S_ISLNK(mode))
        return QStringLiteral("it is a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO (named pipe)");
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket");
    // A regular file would end here too, so callers test S_ISREG first, and WhyNotAFolder words
    // that case itself.
    return QStringLiteral("it is not a regular file");
}

// Shared by the look (WhyNotWritableInPlace) and the open (OpenForWritingInPlace), so both refuse
// with the same words.
const QString hardLinked = QStringLiteral("it has another name (a hard link), which would be written too");

// lstat or stat as Links asks; false with Reason (errno in Error).
bool look(const QByteArray& native, TLinks links, struct stat& st, QString& reason, int& error) {
    // With lstat a link is described as itself and fails the caller's S_ISREG test; with stat its
    // target is described, and a dangling link fails with ENOENT.
    const int r = links == TLinks::Follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (r == 0)
        return true;
    error = errno;
    reason = systemReason(error);
    return false;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    // An inode number is unique only within its device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Hands an open descriptor to File (which closes it from then on).
bool adopt(QFile& File, const QString& Path, int fd, QIODevice::OpenMode mode, QString& reason) {
    File.setFileName(Path);
    // On success the QFile owns the descriptor; on failure it is closed here. Either way a caller
    // must not close it after this call.
    if (!File.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        reason = File.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

QString WhyNotAFolder(const QString& Path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return errno == ENOENT ? QString() : systemReason(errno);
    if (S_ISDIR(st.st_mode))
        return {};
    return S_ISREG(st.st_mode) ? QStringLiteral("it is a file") : kindOf(st.st_mode);
}

bool MakeFolder(const QString& Path, QString& Reason) {
    // An empty answer also clears whatever Reason held before.
    if (Reason = WhyNotAFolder(Path); !Reason.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(Path);
    struct stat st {};
    // WhyNotAFolder answers the same for a folder and for nothing, so a second look tells them
    // apart.
    if (::lstat(native.constData(), &st) == 0)
        return true;
    const QString parent = QFileInfo(Path).absolutePath();
    // isDir follows links, so a linked parent folder passes and only a missing one is made, from
    // the top down. A dangling link as parent comes back as "<parent>: it is a symbolic link". The
    // root is its own parent, which ends the recursion.
    if (parent != Path && !QFileInfo(parent).isDir() && !MakeFolder(parent, Reason)) {
        Reason = parent + QStringLiteral(": ") + Reason;
        return false;
    }
    if (::mkdir(native.constData(), 0777) == 0)
        return true;
    const int failure = errno;
    // Made meanwhile by someone else: taken only when it is a folder of its own.
    if (failure == EEXIST) {
        Reason = WhyNotAFolder(Path);
        return Reason.isEmpty();
    }
    Reason = systemReason(failure);
    return false;
}

bool RenameFile(const QString& From, const QString& To, QString& Reason, TReplace Replace) {
    const QByteArray from = QFile::encodeName(From);
    const QByteArray to = QFile::encodeName(To);
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0) {
        Reason = From + QStringLiteral(": ") + systemReason(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Reason = From + QStringLiteral(": ") + kindOf(st.st_mode);
        return false;
    }
    // WhyNotReplaceable is not asked here: any file at To, regular or not, already fails the
    // rename with EEXIST.
    if (Replace == TReplace::Never) {
        if (const int failure = RenameNeverReplacing(From, To); failure != 0) {
            Reason = To + QStringLiteral(": ") + systemReason(failure);
            return false;
        }
        return true;
    }
    if (const QString why = WhyNotReplaceable(To); !why.isEmpty()) {
        Reason = To + QStringLiteral(": ") + why;
        return false;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        Reason = To + QStringLiteral(": ") + systemReason(errno);
        return false;
    }
    return true;
}

int RenameNeverReplacing(const QString& From, const QString& To) {
    const QByteArray from = QFile::encodeName(From);
    const QByteArray to = QFile::encodeName(To);
    // The kernel checks and renames in one step, so nothing can appear at To in between.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag.
    if (!NothingAt(To))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

bool NothingAt(const QString& Path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) == 0)
        return false;
    // Any other error, such as a folder that may not be searched, leaves it unknown what is there,
    // and the answer is false.
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
}

QString WhyNotReadable(const QString& Path, TLinks Links) {
    struct stat st {};
    QString reason;
    int error = 0;
    if (!look(QFile::encodeName(Path), Links, st, reason, error))
        return reason;
    return S_ISREG(st.st_mode) ? QString() : kindOf(st.st_mode);
}

QString WhyNotReplaceable(const QString& Path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) != 0) {
        // Kept before NothingAt, whose own lstat sets errno again.
        const int error = errno;
        // Nothing is there: what writing it meets (a name too long, say) is the write's to tell.
        return NothingAt(Path) ? QString() : systemReason(error);
    }
    return S_ISREG(st.st_mode) ? QString() : kindOf(st.st_mode);
}

QString WhyNotWritableInPlace(const QString& Path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return systemReason(errno);
    if (!S_ISREG(st.st_mode))
        return kindOf(st.st_mode);
    return st.st_nlink > 1 ? hardLinked : QString();
}

bool OpenForReading(QFile& File, const QString& Path, QString& Reason, TLinks Links, QIODevice::OpenMode Extra,
                    int* Error) {
    if (File.isOpen())
        File.close();
    int ignored = 0;
    int& error = Error ? *Error : ignored;
    // Stays 0 when the file is refused for its kind, which is how readRecordBytes tells a refusal
    // from a system error.
    error = 0;
    const QByteArray native = QFile::encodeName(Path);
    // Looked at first, so that nothing but a regular file is ever opened (opening a device
    // can act on it).
    struct stat before {};
    if (!look(native, Links, before, Reason, error))
        return false;
    if (!S_ISREG(before.st_mode)) {
        Reason = kindOf(before.st_mode);
        return false;
    }
    // Should a FIFO take the name after the look, O_NONBLOCK makes the open return at once instead
    // of waiting for a writer. The flag is cleared once the file is known to be regular.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (Links == TLinks::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(native.constData(), flags);
    if (fd < 0) {
        // A link that took the name after the look counts as a refusal by kind, so error stays 0.
        if (errno == ELOOP && Links == TLinks::Refuse) {
            Reason = kindOf(S_IFLNK);
        } else {
            error = errno;
            Reason = systemReason(error);
        }
        return false;
    }
    // What was opened is what was looked at: the name may have changed in between.
    struct stat opened {};
    // fstat goes by the descriptor, so a later change of the name cannot affect it.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(before, opened)) {
        Reason = S_ISREG(opened.st_mode) ? QStringLiteral("it changed while it was opened") : kindOf(opened.st_mode);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!adopt(File, Path, fd, QIODevice::ReadOnly | Extra, Reason)) {
        // QFile gives only a text here; a nonzero number keeps this from passing as a refusal by
        // kind.
        error = EIO;
        return false;
    }
    return true;
}

bool CreateNewFile(QFile& File, const QString& Path, QString& Reason, QIODevice::OpenMode Extra) {
    if (File.isOpen())
        File.close();
    const QByteArray native = QFile::encodeName(Path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            Reason = kindOf(st.st_mode);
            return false;
        }
        // A file left at the name is the program's own leftover; a hard link loses only this name.
        if (::unlink(native.constData()) != 0 && errno != ENOENT) {
            Reason = systemReason(errno);
            return false;
        }
    } else if (errno != ENOENT) {
        Reason = systemReason(errno);
        return false;
    }
    // With O_EXCL the open fails with EEXIST for anything at the name, even a dangling link, so
    // the descriptor is always that of a file made here.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Something was put at the name since it was looked at.
        const int failure = errno;
        // Looks again so that a link or folder that slipped in is named as such, rather than as
        // "File exists".
        if (failure == EEXIST && ::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            Reason = kindOf(st.st_mode);
        else
            Reason = systemReason(failure);
        return false;
    }
    return adopt(File, Path, fd, QIODevice::WriteOnly | Extra, Reason);
}

bool OpenForWritingInPlace(QFile& File, const QString& Path, QIODevice::OpenMode Mode, QString& Reason, bool Create) {
    if (File.isOpen())
        File.close();
    const QByteArray native = QFile::encodeName(Path);
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // ReadWrite contains the ReadOnly bit, so WriteOnly alone gives O_WRONLY.
    flags |= Mode.testFlag(QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (Mode.testFlag(QIODevice::Append))
        flags |= O_APPEND;
    struct stat before {};
    const bool exists = ::lstat(native.constData(), &before) == 0;
    // A missing file is accepted only with Create; a failure other than ENOENT ends here even
    // then.
    if (!exists && (errno != ENOENT || !Create)) {
        Reason = systemReason(errno);
        return false;
    }
    if (exists && !S_ISREG(before.st_mode)) {
        Reason = kindOf(before.st_mode);
        return false;
    }
    // Nothing was there to compare with later, so the file must be made by this very open; one
    // that appeared since gives EEXIST.
    if (!exists)
        flags |= O_CREAT | O_EXCL;
    const int fd = ::open(native.constData(), flags, 0666);
    if (fd < 0) {
        Reason = errno == ELOOP ? kindOf(S_IFLNK) : systemReason(errno);
        return false;
    }
    struct stat opened {};
    // The link count is read from the open file, before anything is written. For a file just
    // created there is no earlier look, so sameFile is skipped.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || (exists && !sameFile(before, opened)) ||
        opened.st_nlink > 1) {
        Reason = !S_ISREG(opened.st_mode) ? kindOf(opened.st_mode)
                 : opened.st_nlink > 1    ? hardLinked
                                          : QStringLiteral("it changed while it was opened");
        ::close(fd);
        return false;
    }
    // Emptied only now that it is known to be the file it seemed, with no other name.
    if (Mode.testFlag(QIODevice::Truncate) && ::ftruncate(fd, 0) != 0) {
        Reason = systemReason(errno);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Truncate is taken out because the emptying has been done above on the descriptor.
    return adopt(File, Path, fd, Mode & ~QIODevice::OpenMode(QIODevice::Truncate), Reason);
}

QString ChosenFile(const QString& Path) {
    const QFileInfo info(Path);
    if (!info.isSymLink())
        return Path;
    // Empty when the link leads nowhere; the link's own path is then returned.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? Path : target;
}

// Keeps order and count: two links to one file give that file twice.
QStringList ChosenFiles(const QStringList& Paths) {
    QStringList files;
    for (const QString& path : Paths)
        files << ChosenFile(path);
    return files;
}
