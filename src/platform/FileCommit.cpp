#include "platform/FileCommit.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::mutex hookLock;
TCommitFaultHook faultHook;

bool hookAllows(TCommitStage stage, const QString& path) {
    TCommitFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(hookLock);
        hook = faultHook;
    }
    return !hook || hook(stage, path);
}

fs::path nativePath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

bool occupied(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString reasonOf(const std::error_code& ec) {
    return QString::fromStdString(ec.message());
}

// --- The record ------------------------------------------------------------------------------
//
//     commit record 1
//     kind replace                       (or "rename")
//     <source>\t<target>\t<backup>\t<size of the source>      (one line per rename)
//     end
//
// Paths relative to the record's folder, percent-encoded ("/" kept); no backup: empty. A record
// without its last line was cut short while being written, before anything was changed.

const QByteArray recordHeader = QByteArrayLiteral("commit record 1");
const QByteArray recordEnd = QByteArrayLiteral("end");
constexpr qint64 recordSizeLimit = 1 << 20;

struct Entry {
    QString Source;
    QString Target;
    QString Backup; // empty: there was no target to keep
    qint64 Size = -1;
};

struct Record {
    TCommitKind Kind = TCommitKind::Replace;
    std::vector<Entry> Entries;
};

enum class ReadResult { Missing, Partial, Unreadable, Read };

QByteArray encodePath(const QDir& folder, const QString& path) {
    if (path.isEmpty())
        return {};
    return QUrl::toPercentEncoding(folder.relativeFilePath(QFileInfo(path).absoluteFilePath()), "/");
}

QString decodePath(const QDir& folder, const QByteArray& field) {
    return field.isEmpty() ? QString() : QDir::cleanPath(folder.filePath(QUrl::fromPercentEncoding(field)));
}

void syncFolder(const QString& folder) {
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Not every file system syncs a folder; the record's own sync is what counts.
        static_cast<void>(::fsync(fd));
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

bool writeRecord(const QString& path, const Record& record, QString& reason) {
    const QDir folder = QFileInfo(path).absoluteDir();
    QByteArray text = recordHeader + '\n';
    text += QByteArrayLiteral("kind ") + (record.Kind == TCommitKind::Replace ? "replace" : "rename") + '\n';
    for (const Entry& e : record.Entries) {
        text += encodePath(folder, e.Source) + '\t' + encodePath(folder, e.Target) + '\t' +
                encodePath(folder, e.Backup) + '\t' + QByteArray::number(e.Size) + '\n';
    }
    text += recordEnd + '\n';

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        reason = f.errorString();
        return false;
    }
    QString failure;
    if (f.write(text) != text.size())
        failure = f.errorString();
#if defined(Q_OS_UNIX)
    // The record must be on disk before the first rename it describes.
    else if (::fsync(f.handle()) != 0 && errno != EINVAL)
        failure = QString::fromLocal8Bit(std::strerror(errno));
#endif
    f.close();
    if (failure.isEmpty() && f.error() != QFileDevice::NoError)
        failure = f.errorString();
    if (!failure.isEmpty()) {
        reason = failure;
        QFile::remove(path);
        return false;
    }
    syncFolder(folder.path());
    return true;
}

ReadResult readRecord(const QString& path, Record& record) {
    QFile f(path);
    if (!f.exists())
        return ReadResult::Missing;
    if (!f.open(QIODevice::ReadOnly) || f.size() > recordSizeLimit)
        return ReadResult::Unreadable;
    const QByteArray text = f.read(recordSizeLimit);
    const QDir folder = QFileInfo(path).absoluteDir();
    QList<QByteArray> lines = text.split('\n');
    // Complete: ends with the end line and its line end (an empty last piece).
    if (lines.size() < 4 || !lines.back().isEmpty() || lines[lines.size() - 2] != recordEnd)
        return ReadResult::Partial;
    if (lines[0] != recordHeader)
        return ReadResult::Unreadable;
    if (lines[1] == "kind replace")
        record.Kind = TCommitKind::Replace;
    else if (lines[1] == "kind rename")
        record.Kind = TCommitKind::Rename;
    else
        return ReadResult::Unreadable;
    for (qsizetype i = 2; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        bool sized = false;
        Entry e;
        if (fields.size() == 4) {
            e.Source = decodePath(folder, fields[0]);
            e.Target = decodePath(folder, fields[1]);
            e.Backup = decodePath(folder, fields[2]);
            e.Size = fields[3].toLongLong(&sized);
        }
        if (!sized || e.Source.isEmpty() || e.Target.isEmpty())
            return ReadResult::Unreadable;
        record.Entries.push_back(e);
    }
    return ReadResult::Read;
}

// --- Steps -------------------------------------------------------------------------------------

// Steps report a failure here; a stop by the test seam is a failure without a reason.
struct Outcome {
    bool Stopped = false;
    TCommitError Error;
};

bool renameFile(const QString& from, const QString& to, Outcome& out, const QString& named) {
    std::error_code ec;
    fs::rename(nativePath(from), nativePath(to), ec);
    if (ec) {
        out.Error = {named, reasonOf(ec), ec.value()};
        return false;
    }
    if (!hookAllows(TCommitStage::Changed, to)) {
        out.Stopped = true;
        return false;
    }
    return true;
}

bool removeFile(const QString& path, Outcome& out) {
    std::error_code ec;
    fs::remove(nativePath(path), ec);
    if (ec) {
        out.Error = {path, reasonOf(ec), ec.value()};
        return false;
    }
    if (!hookAllows(TCommitStage::Changed, path)) {
        out.Stopped = true;
        return false;
    }
    return true;
}

// Puts one rename back, from whatever point it had reached: the new file goes back to its
// source name and the kept target back to its name. Never loses the only copy of a target.
bool undoEntry(const Entry& e, Outcome& out) {
    const bool backupThere = !e.Backup.isEmpty() && occupied(e.Backup);
    if (!occupied(e.Source) && occupied(e.Target)) {
        // A target whose backup is gone is the only copy left: it stays.
        if (!e.Backup.isEmpty() && !backupThere)
            return true;
        if (!renameFile(e.Target, e.Source, out, e.Target))
            return false;
    }
    if (!backupThere)
        return true;
    std::error_code ec;
    // A backup made as a link is the target itself: only the second name goes.
    if (occupied(e.Target) && fs::equivalent(nativePath(e.Target), nativePath(e.Backup), ec))
        return removeFile(e.Backup, out);
    return renameFile(e.Backup, e.Target, out, e.Target);
}

// The rename can still be done (its source is whole) or is done.
bool canComplete(const Entry& e) {
    if (occupied(e.Source)) {
        const QFileInfo source(e.Source);
        return source.isFile() && source.size() == e.Size;
    }
    return occupied(e.Target);
}

bool canComplete(const Record& record) {
    return std::all_of(record.Entries.begin(), record.Entries.end(),
                       [](const Entry& e) { return canComplete(e); });
}

bool complete(const Record& record, Outcome& out) {
    for (const Entry& e : record.Entries) {
        if (occupied(e.Source) && !renameFile(e.Source, e.Target, out, e.Target))
            return false;
    }
    for (const Entry& e : record.Entries) {
        if (!e.Backup.isEmpty() && occupied(e.Backup) && !removeFile(e.Backup, out))
            return false;
    }
    return true;
}

bool undo(const Record& record, std::size_t count, Outcome& out) {
    for (std::size_t i = count; i-- > 0;) {
        if (!undoEntry(record.Entries[i], out))
            return false;
    }
    return true;
}

} // namespace

QString CommitRecordPath(const QString& FileOfTheSet) {
    const QFileInfo info(FileOfTheSet);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".~commit"));
}

TCommitResult CommitRenames(const QString& RecordPath, TCommitKind Kind, const std::vector<TCommitRename>& Renames,
                            TCommitError& Error, const std::function<bool(const QString& Target)>& MayRename) {
    if (Renames.empty())
        return TCommitResult::Done;
    switch (RecoverCommit(RecordPath, Error)) {
    case TRecovery::Failed:
        return TCommitResult::Failed;
    case TRecovery::Stopped:
        return TCommitResult::Stopped;
    default:
        break;
    }

    // A source that is missing is one already moved, to the record: it must be there now.
    for (const TCommitRename& r : Renames) {
        if (!occupied(r.Source)) {
            Error = {r.Target, reasonOf(std::make_error_code(std::errc::no_such_file_or_directory)), ENOENT};
            return TCommitResult::Failed;
        }
    }
    Record record;
    record.Kind = Kind;
    for (const TCommitRename& r : Renames) {
        Entry e;
        e.Source = r.Source;
        e.Target = r.Target;
        e.Backup = occupied(r.Target) ? FreeSiblingName(r.Target, BackupTag) : QString();
        e.Size = QFileInfo(r.Source).size();
        record.Entries.push_back(e);
    }
    QString reason;
    if (!writeRecord(RecordPath, record, reason)) {
        Error = {Renames.front().Target, reason};
        return TCommitResult::Failed;
    }
    if (!hookAllows(TCommitStage::Changed, RecordPath))
        return TCommitResult::Stopped;

    Outcome out;
    // On a failure after the record was written: undo the renames up to and with entry i.
    const auto fail = [&](std::size_t i) {
        if (out.Stopped)
            return TCommitResult::Stopped;
        Error = out.Error;
        Outcome undone;
        if (!undo(record, i + 1, undone))
            return undone.Stopped ? TCommitResult::Stopped : TCommitResult::Unfinished;
        std::error_code ec;
        fs::remove(nativePath(RecordPath), ec);
        // A record that stays would have a later run complete what was undone.
        return ec ? TCommitResult::Unfinished : TCommitResult::Failed;
    };
    for (std::size_t i = 0; i < record.Entries.size(); ++i) {
        const Entry& e = record.Entries[i];
        if (!e.Backup.isEmpty()) {
            std::error_code ec;
            if (hookAllows(TCommitStage::Link, e.Backup))
                fs::create_hard_link(nativePath(e.Target), nativePath(e.Backup), ec);
            else
                ec = std::make_error_code(std::errc::operation_not_permitted);
            if (ec) {
                // No hard links here: the target is moved aside, and the record says where.
                if (!renameFile(e.Target, e.Backup, out, e.Target))
                    return fail(i);
            } else if (!hookAllows(TCommitStage::Changed, e.Backup)) {
                return TCommitResult::Stopped;
            }
        }
        if (MayRename && !MayRename(e.Target)) {
            out.Error = {e.Target, QStringLiteral("refused")};
            return fail(i);
        }
        if (!renameFile(e.Source, e.Target, out, e.Target))
            return fail(i);
    }
    for (const Entry& e : record.Entries) {
        if (!e.Backup.isEmpty() && !removeFile(e.Backup, out)) {
            if (out.Stopped)
                return TCommitResult::Stopped;
            // Every new file is in place: the record lets the next run take the rest away.
            return TCommitResult::Done;
        }
    }
    std::error_code ignored;
    fs::remove(nativePath(RecordPath), ignored);
    return TCommitResult::Done;
}

TRecovery RecoverCommit(const QString& RecordPath, TCommitError& Error) {
    Record record;
    switch (readRecord(RecordPath, record)) {
    case ReadResult::Missing:
        return TRecovery::None;
    case ReadResult::Partial: {
        std::error_code ec;
        fs::remove(nativePath(RecordPath), ec);
        if (ec) {
            Error = {RecordPath, reasonOf(ec), ec.value()};
            return TRecovery::Failed;
        }
        return TRecovery::None;
    }
    case ReadResult::Unreadable:
        Error = {RecordPath, QStringLiteral("not a commit record that can be read")};
        return TRecovery::Failed;
    case ReadResult::Read:
        break;
    }

    Outcome out;
    const auto failed = [&out, &Error] {
        if (out.Stopped)
            return TRecovery::Stopped;
        Error = out.Error;
        return TRecovery::Failed;
    };
    const bool forward = canComplete(record);
    if (forward) {
        if (!complete(record, out))
            return failed();
    } else {
        // The temporaries of a commit go with it. Those whose rename could have been done go
        // first: while one that could not remains, the record still reads as one to undo.
        std::vector<const Entry*> sources;
        if (record.Kind == TCommitKind::Replace) {
            for (const bool completable : {true, false}) {
                for (const Entry& e : record.Entries) {
                    if (canComplete(e) == completable)
                        sources.push_back(&e);
                }
            }
        }
        if (!undo(record, record.Entries.size(), out))
            return failed();
        for (const Entry* e : sources) {
            if (QFileInfo(e->Source).isFile() && !removeFile(e->Source, out))
                return failed();
        }
    }
    std::error_code ec;
    fs::remove(nativePath(RecordPath), ec);
    if (ec) {
        Error = {RecordPath, reasonOf(ec), ec.value()};
        return TRecovery::Failed;
    }
    return forward ? TRecovery::Completed : TRecovery::Undone;
}

void SetCommitFaultHook(TCommitFaultHook Hook) {
    std::lock_guard<std::mutex> lock(hookLock);
    faultHook = std::move(Hook);
}
