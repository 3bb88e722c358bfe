#include "platform/AtomicFile.h"

#include "platform/FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

QString randomSuffix() {
    static constexpr char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < SiblingSuffixLength; ++i)
        s += QChar(alphabet[QRandomGenerator::global()->bounded(62)]);
    return s;
}

bool occupied(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::mutex syncHookLock;
TSyncFaultHook syncHook;


} // namespace

void SetSyncFaultHook(TSyncFaultHook Hook) {
    std::lock_guard<std::mutex> lock(syncHookLock);
    syncHook = std::move(Hook);
}

int SyncFile(int Handle, const QString& Path) {
    TSyncFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(syncHookLock);
        hook = syncHook;
    }
    int error = 0;
    // An interrupted sync is asked again: a signal says nothing of the disk.
    do {
        error = hook ? hook(Path) : 0;
#if defined(Q_OS_UNIX)
        if (error == 0 && ::fsync(Handle) != 0)
            error = errno;
#else
        static_cast<void>(Handle);
#endif
    } while (error == EINTR);
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

QString FreeSiblingName(const QString& Path, QStringView Tag) {
    QString name;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = Path;
        name += Tag;
        name += randomSuffix();
        if (!occupied(name))
            break;
    }
    return name;
}

namespace {

// Opens File as a new temporary beside Target, for writing; false with the reason.
bool openTemporary(const QString& Target, QFile& File, QIODevice::OpenMode Mode, QString* Reason) {
    // Created here (and not by a temporary-file class) so that it gets the folder's usual
    // permissions and a name the clean-up knows; an existing target passes its own on.
    for (int attempt = 0; attempt < 100; ++attempt) {
        File.setFileName(FreeSiblingName(Target, TemporaryTag));
        if (File.open(QIODevice::WriteOnly | QIODevice::NewOnly | Mode)) {
            if (QFileInfo(Target).isFile())
                File.setPermissions(QFile::permissions(Target));
            return true;
        }
        if (!occupied(File.fileName()))
            break;
    }
    if (Reason)
        *Reason = File.errorString();
    return false;
}

} // namespace

QString CreateTemporaryBeside(const QString& Target, QString* Reason) {
    QFile f;
    if (!openTemporary(Target, f, {}, Reason))
        return {};
    f.close();
    return f.fileName();
}

int RemoveStaleTemporariesOf(const QString& Base, const QStringList& Extensions) {
    const QFileInfo base(Base);
    if (Base.isEmpty() || base.fileName().isEmpty() || Extensions.isEmpty())
        return 0;
    QStringList extensions;
    for (const QString& ext : Extensions)
        extensions << QRegularExpression::escape(ext);
    // The name a save makes: the file's name as on disk, the tag, six letters or digits.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(?i:") + QRegularExpression::escape(base.fileName()) + QStringLiteral("\\.(") +
        extensions.join(u'|') + QStringLiteral("))") + QRegularExpression::escape(TemporaryTag.toString()) +
        QStringLiteral("[A-Za-z0-9]{%1}").arg(SiblingSuffixLength)));
    int removed = 0;
    const QFileInfoList entries =
        base.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (!pattern.match(info.fileName()).hasMatch() || info.isSymLink() || !info.isFile())
            continue;
        if (QFile::remove(info.filePath()))
            ++removed;
    }
    return removed;
}

TAtomicFile::TAtomicFile(const QString& Path) : path_(Path) {}

TAtomicFile::~TAtomicFile() {
    cancel();
}

bool TAtomicFile::open() {
    cancel();
    error_.clear();
    if (const QString why = WhyNotReplaceable(path_); !why.isEmpty()) {
        error_ = why;
        return false;
    }
    const QFileInfo target(path_);
    if (target.exists() && !target.isWritable()) {
        error_ = QStringLiteral("Existing file %1 is not writable").arg(path_);
        return false;
    }
    QString reason;
    if (!openTemporary(path_, file_, QIODevice::Unbuffered, &reason)) {
        error_ = reason;
        return false;
    }
    temporary_ = file_.fileName();
    return true;
}

bool TAtomicFile::commit() {
    if (temporary_.isEmpty()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("The file is not open");
        return false;
    }
    auto fail = [this](const QString& reason) {
        error_ = reason;
        cancel();
        return false;
    };
    if (!file_.flush())
        return fail(file_.errorString());
    if (const int error = SyncFile(file_.handle(), path_); error != 0)
        return fail(QString::fromLocal8Bit(std::strerror(error)));
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        return fail(file_.errorString());
    std::error_code ec;
    fs::rename(fs::path(QFile::encodeName(temporary_).toStdString()), fs::path(QFile::encodeName(path_).toStdString()),
               ec);
    if (ec)
        return fail(QString::fromStdString(ec.message()));
    temporary_.clear();
    return true;
}

void TAtomicFile::cancel() {
    if (file_.isOpen())
        file_.close();
    if (!temporary_.isEmpty()) {
        QFile::remove(temporary_);
        temporary_.clear();
    }
}

bool WriteFileAtomically(const QString& Path, std::span<const uint8_t> Bytes, QString* ErrorText) {
    auto fail = [&](const QString& reason) {
        if (ErrorText)
            *ErrorText = QStringLiteral("%1: %2").arg(Path, reason);
        return false;
    };
    TAtomicFile f(Path);
    // Unbuffered, so a short write (full disk, size limit) shows at the write itself; a buffered
    // one can fail in the final flush and still let the commit replace the earlier file.
    if (!f.open())
        return fail(f.errorString());
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const qint64 n = f.file().write(reinterpret_cast<const char*>(Bytes.data() + done),
                                        static_cast<qint64>(Bytes.size() - done));
        if (n <= 0) {
            const QString reason = f.file().errorString();
            f.cancel();
            return fail(reason);
        }
        done += static_cast<std::size_t>(n);
    }
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

bool CopyFileAtomically(const QString& Source, const QString& Target, QString& ErrorText) {
    QFile in;
    if (QString reason; !OpenForReading(in, Source, reason)) {
        ErrorText = QStringLiteral("%1: %2").arg(Source, reason);
        return false;
    }
    TAtomicFile out(Target);
    if (!out.open()) {
        ErrorText = QStringLiteral("%1: %2").arg(Target, out.errorString());
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            ErrorText = QStringLiteral("%1: %2").arg(Source, in.errorString());
            return false;
        }
        if (out.file().write(chunk) != chunk.size()) {
            ErrorText = QStringLiteral("%1: %2").arg(Target, out.file().errorString());
            return false;
        }
    }
    if (!out.commit()) {
        ErrorText = QStringLiteral("%1: %2").arg(Target, out.errorString());
        return false;
    }
    return true;
}
