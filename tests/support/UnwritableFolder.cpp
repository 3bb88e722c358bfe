/*
 * Makes writes into one folder fail by whichever means the process has: a folder mode, a mount or
 * a file-size limit. The constructor tries them in order and records the error number to expect
 * and the way taken. A flag for each change made tells Release(), which the destructor also calls,
 * what to undo.
 */
#include "support/UnwritableFolder.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <utility>
#include <unistd.h>

TUnwritableFolder::TUnwritableFolder(QString Folder, Kind How, long long Bytes) : folder_(std::move(Folder)) {
    const bool root = ::geteuid() == 0;
    if (How == Kind::ReadOnly) {
        // Without write permission the owner can still list and enter the folder, but creating or
        // removing names in it fails with EACCES.
        if (!root) {
            modeChanged_ = QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
            errno_ = EACCES;
            how_ = QStringLiteral("folder mode r-x");
        } else if (mountReadOnlyOverItself()) {
            errno_ = EROFS;
            how_ = QStringLiteral("read-only bind mount");
        } else if (mount(QStringLiteral("ro"))) {
            errno_ = EROFS;
            how_ = QStringLiteral("read-only tmpfs");
        } else {
            limitFileSize(0);
            how_ = QStringLiteral("file-size limit 0");
        }
    } else {
        if (root && mount(QStringLiteral("size=%1").arg(Bytes))) {
            errno_ = ENOSPC;
            how_ = QStringLiteral("tmpfs of %1 bytes").arg(Bytes);
        } else {
            limitFileSize(Bytes);
            how_ = QStringLiteral("file-size limit %1").arg(Bytes);
        }
    }
}

TUnwritableFolder::~TUnwritableFolder() {
    Release();
}

QString TUnwritableFolder::Reason() const {
    return QString::fromLocal8Bit(std::strerror(errno_));
}

bool TUnwritableFolder::mount(const QString& options) {
    const QByteArray target = QFile::encodeName(folder_);
    const QByteArray data = options.toLatin1();
    const unsigned long flags = options == QStringLiteral("ro") ? MS_RDONLY : 0;
    mounted_ = ::mount("tmpfs", target.constData(), "tmpfs", flags, data.constData()) == 0;
    return mounted_;
}

bool TUnwritableFolder::mountReadOnlyOverItself() {
    const QByteArray target = QFile::encodeName(folder_);
    if (::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    // Set before the remount, so that Release() detaches the still writable bind mount when the
    // remount fails and the next way starts from the plain folder.
    mounted_ = true;
    // A bind mount takes the read-only flag only when it is mounted again.
    if (::mount(nullptr, target.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        Release();
        return false;
    }
    return true;
}

void TUnwritableFolder::limitFileSize(long long bytes) {
    // A write beyond the limit fails with EFBIG instead of ending the process.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
    // Only the soft limit is lowered; the hard one stays, so an ordinary user may raise the soft
    // limit again in Release().
    rlimit limit = savedLimit_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    errno_ = EFBIG;
}

// Each flag is cleared once its change is undone, so a second call, such as the destructor's after
// a test's own, does nothing.
void TUnwritableFolder::Release() {
    if (mounted_) {
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
        mounted_ = false;
    }
    if (modeChanged_) {
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        modeChanged_ = false;
    }
    // The limit goes back before the handler, so no write meets the low limit with SIGXFSZ at its
    // old action.
    if (limited_) {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
        std::signal(SIGXFSZ, savedHandler_);
        limited_ = false;
    }
}
