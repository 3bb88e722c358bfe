#include "platform/FileCommit.h"

#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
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
//     commit record 4
//     kind replace                       (or "rename")
//     <source>\t<target>\t<backup>\t<size of the new file>\t<its SHA-256>\t<size of the earlier target>\t<its SHA-256>
//     end                                (one line per rename, then)
//     checksum <SHA-256 of every byte above, in lower-case hex>
//
// Paths relative to the record's folder, percent-encoded ("/" kept); no backup (no earlier
// target): the backup and the last two fields empty. The record is written to a temporary,
// synced and renamed into place, so a record is never cut short: one that fails its checksum,
// or is of an older kind (which did not say what the new files or the earlier targets were),
// is damaged.

const QByteArray recordHeader = QByteArrayLiteral("commit record 4");
const QByteArray recordEnd = QByteArrayLiteral("end");
const QByteArray checksumKey = QByteArrayLiteral("checksum ");
constexpr qint64 recordSizeLimit = 1 << 20;

struct Entry {
    QString Source;
    QString Target;
    QString Backup; // empty: there was no target to keep
    // The new file (the source as the commit found it).
    qint64 Size = -1;
    QByteArray Hash;
    // The earlier target the backup keeps, as the commit found it.
    qint64 EarlierSize = -1;
    QByteArray EarlierHash;
    // Killed before the backup was made: completing makes it first.
    bool BackupToMake = false;
    // What the recovery found: the new file at the target (so undoing moves it back), and a
    // whole new file at the source or the target (so the rename can be completed).
    bool TargetNew = true;
    // The new file was at the source name (so undoing may remove it there).
    bool SourceNew = false;
    bool Completable = false;
};

struct Record {
    TCommitKind Kind = TCommitKind::Replace;
    std::vector<Entry> Entries;
    // A Rename: its row, the number it moves to, the folder it moves in and the extensions
    // (by their place in the row) it moves.
    std::size_t MoveRow = 0;
    int MoveNumber = 0;
    QString MoveFolder;
    std::vector<qsizetype> Moved;
};

enum class ReadResult { Missing, Refused, Read };

QByteArray checksumOf(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

QByteArray encodePath(const QDir& folder, const QString& path) {
    if (path.isEmpty())
        return {};
    return QUrl::toPercentEncoding(folder.relativeFilePath(QFileInfo(path).absoluteFilePath()), "/");
}

const QString refusedNotRegular = QStringLiteral("it is not a regular file");
const QString refusedDamaged = QStringLiteral("it is damaged");
const QString refusedForeign = QStringLiteral("it names a file that is not one of the measurement's");
const QString refusedUnwritten =
    QStringLiteral("it would change a file that no commit of the measurement writes");
const QString refusedSpecial = QStringLiteral("a file it names is not a regular file");
const QString refusedUnbacked = QStringLiteral("it would replace a file that has no whole backup");
const QString refusedBackup = QStringLiteral("a backup it names is not the one its commit made");
const QString refusedNotOwn = QStringLiteral("a file it names is not the one its commit made");
const QString refusedSplit = QStringLiteral("it would move a file without the files that go with it");
const QString refusedNumber = QStringLiteral("it would move files to a number that is not the first free one");
constexpr std::size_t fieldsPerLine = 7;

// A system error's text.
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool syncFile(int fd, const QString& path, QString& reason, int& error) {
    const int failed = SyncFile(fd, path);
    if (failed == 0)
        return true;
    error = failed;
    reason = systemReason(failed);
    return false;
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

bool syncPath(const QString& path, QString& reason, int& error) {
    QFile f;
    if (!OpenForReading(f, path, reason, TLinks::Refuse, {}, &error))
        return false;
    return syncFile(f.handle(), path, reason, error);
}

// The fields of the record's lines, fieldsPerLine to a line.
std::vector<QByteArray> fieldsOf(const QString& path, const Record& record) {
    const QDir folder = QFileInfo(path).absoluteDir();
    std::vector<QByteArray> fields;
    for (const Entry& e : record.Entries) {
        const bool kept = !e.Backup.isEmpty();
        fields.insert(fields.end(), {encodePath(folder, e.Source), encodePath(folder, e.Target),
                                     encodePath(folder, e.Backup), QByteArray::number(e.Size), e.Hash,
                                     kept ? QByteArray::number(e.EarlierSize) : QByteArray(),
                                     kept ? e.EarlierHash : QByteArray()});
    }
    return fields;
}

// Written whole to a temporary, synced, then renamed to its name: a kill leaves either no
// record or the whole one (and at most a temporary the next recovery takes away).
bool writeRecord(const QString& path, const Record& record, QString& reason, int& error) {
    const QDir folder = QFileInfo(path).absoluteDir();
    QByteArray text = recordHeader + '\n';
    text += QByteArrayLiteral("kind ") + (record.Kind == TCommitKind::Replace ? "replace" : "rename") + '\n';
    const std::vector<QByteArray> fields = fieldsOf(path, record);
    for (std::size_t i = 0; i < fields.size(); i += fieldsPerLine) {
        for (std::size_t f = 0; f < fieldsPerLine; ++f)
            text += fields[i + f] + (f + 1 < fieldsPerLine ? '\t' : '\n');
    }
    text += recordEnd + '\n';
    text += checksumKey + checksumOf(text) + '\n';

    if (occupied(path)) {
        error = EEXIST;
        reason = systemReason(error);
        return false;
    }
    // Held until it is renamed: no sweep takes it meanwhile.
    const THeldTemporary held = CreateTemporaryBeside(path, &reason);
    const QString& temporary = held.path();
    QFile f;
    if (held.isNull() ||
        !OpenForWritingInPlace(f, temporary, QIODevice::WriteOnly | QIODevice::Unbuffered, reason)) {
        if (!held.isNull())
            QFile::remove(temporary);
        return false;
    }
    QString failure;
    if (f.write(text) != text.size())
        failure = f.errorString();
    else
        // The record must be on disk before the first rename it describes.
        syncFile(f.handle(), path, failure, error);
    f.close();
    if (failure.isEmpty() && f.error() != QFileDevice::NoError)
        failure = f.errorString();
    std::error_code ec;
    if (failure.isEmpty()) {
        fs::rename(nativePath(temporary), nativePath(path), ec);
        if (ec) {
            failure = reasonOf(ec);
            error = ec.value();
        }
    }
    if (!failure.isEmpty()) {
        reason = failure;
        QFile::remove(temporary);
        return false;
    }
    syncFolder(folder.path());
    return true;
}

// A relative path below the record's folder: no component empty, "." or "..".
bool plainRelative(const QString& relative, QStringList& parts) {
    if (relative.isEmpty() || relative.startsWith(u'/') || relative.contains(u'\\') ||
        relative.contains(QChar(0)))
        return false;
    parts = relative.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Where a target fits the table: its row, the prefix before the base and the extension's place
// in the row.
struct Fit {
    std::size_t Row = 0;
    QString Prefix;
    qsizetype Extension = -1;
    int Number = 0; // a Rename's
};

std::optional<Fit> fitOf(const TCommitTable& table, TCommitKind kind, const QString& base,
                         const QStringList& parts) {
    if (parts.size() - 1 > CommitRecordReach)
        return std::nullopt;
    const QString folder = parts.mid(0, parts.size() - 1).join(u'/');
    const QString& name = parts.back();
    for (std::size_t row = 0; row < table.size(); ++row) {
        const TCommitFiles& files = table[row];
        if (files.Kind != kind ||
            !QRegularExpression(QRegularExpression::anchoredPattern(files.Folder)).match(folder).hasMatch())
            continue;
        const QString prefix = kind == TCommitKind::Rename
                                   ? QStringLiteral("(?<number>[1-9][0-9]{0,8})") +
                                         QRegularExpression::escape(files.Prefix)
                                   : files.Prefix;
        const QRegularExpression pattern(QStringLiteral("^(?<prefix>%1)%2\\.(?<ext>[^.]+)$")
                                             .arg(prefix, QRegularExpression::escape(base)),
                                         QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const int number = kind == TCommitKind::Rename ? match.captured(u"number").toInt() : 0;
        if (kind == TCommitKind::Rename && number > files.LastNumber)
            continue;
        const QString ext = match.captured(u"ext");
        for (qsizetype i = 0; i < files.Extensions.size(); ++i) {
            if (files.Extensions[i].compare(ext, Qt::CaseInsensitive) == 0)
                return Fit{row, match.captured(u"prefix"), i, number};
        }
    }
    return std::nullopt;
}

// The checks of every rename against the table of the commits on the record ("<base>.~commit"):
// false, with the reason and nothing touched, when the record names anything those commits do
// not write. At: the line that failed.
bool namesTheSet(const QString& recordPath, const QDir& folder, const std::vector<QByteArray>& fields,
                 TCommitKind kind, const TCommitTable& table, Record& record, QString& reason,
                 std::size_t& at) {
    const QString recordName = QFileInfo(recordPath).fileName();
    const QString base = recordName.left(recordName.size() - int(std::strlen(".~commit")));
    const QString suffix = QStringLiteral("[A-Za-z0-9]{%1}").arg(SiblingSuffixLength);
    const auto siblingOf = [&suffix](const QString& target, QStringView tag) {
        return QRegularExpression(
            QStringLiteral("^%1%2%3$")
                .arg(QRegularExpression::escape(target), QRegularExpression::escape(tag.toString()), suffix));
    };

    std::set<QString> seen{recordName.toCaseFolded()};
    const auto once = [&seen](const QString& relative) {
        return seen.insert(relative.toCaseFolded()).second;
    };
    // A Rename moves the files of one row under one prefix, in the row's order.
    std::optional<Fit> lastMove;
    for (std::size_t i = 0; i < fields.size(); i += fieldsPerLine) {
        at = i / fieldsPerLine;
        reason = refusedForeign;
        const QString source = QUrl::fromPercentEncoding(fields[i]);
        const QString target = QUrl::fromPercentEncoding(fields[i + 1]);
        const QString backup = QUrl::fromPercentEncoding(fields[i + 2]);
        QStringList parts;
        QStringList sourceParts;
        if (!plainRelative(target, parts) || !plainRelative(source, sourceParts))
            return false;
        const std::optional<Fit> fit = fitOf(table, kind, base, parts);
        bool fits = fit.has_value();
        if (fits && kind == TCommitKind::Rename) {
            // Only where there is no file (so no backup), the files of one row under one prefix.
            fits = backup.isEmpty() &&
                   (!lastMove ? fit->Extension == 0
                              : fit->Row == lastMove->Row && fit->Prefix == lastMove->Prefix &&
                                    fit->Extension > lastMove->Extension);
            lastMove = fit;
            if (fits) {
                record.MoveRow = fit->Row;
                record.MoveNumber = fit->Number;
                record.MoveFolder = folder.filePath(parts.mid(0, parts.size() - 1).join(u'/'));
                record.Moved.push_back(fit->Extension);
            }
        }
        if (!fits) {
            // A name of the measurement, but not one of its commits writes so.
            if (parts.back().contains(base, Qt::CaseInsensitive))
                reason = refusedUnwritten;
            return false;
        }
        if (kind == TCommitKind::Replace) {
            if (!siblingOf(target, TemporaryTag).match(source).hasMatch())
                return false;
        } else {
            // The file that had the name without the prefix.
            if (source !=
                target.left(target.size() - parts.back().size()) + parts.back().mid(fit->Prefix.size()))
                return false;
        }
        if (!backup.isEmpty() && !siblingOf(target, BackupTag).match(backup).hasMatch())
            return false;
        if (!once(source) || !once(target) || (!backup.isEmpty() && !once(backup)))
            return false;

        Entry e;
        e.Source = folder.filePath(source);
        e.Target = folder.filePath(target);
        e.Backup = backup.isEmpty() ? QString() : folder.filePath(backup);
        // The folders of a row are the program's own, never a link elsewhere.
        for (qsizetype depth = 1; depth < parts.size(); ++depth) {
            if (QFileInfo(folder.filePath(parts.mid(0, depth).join(u'/'))).isSymLink()) {
                reason = refusedSpecial;
                return false;
            }
        }
        for (const QString* path : {&e.Source, &e.Target, &e.Backup}) {
            const QFileInfo info(*path);
            if (!path->isEmpty() && occupied(*path) && (info.isSymLink() || !info.isFile())) {
                reason = refusedSpecial;
                return false;
            }
        }
        bool sized = false;
        e.Size = fields[i + 3].toLongLong(&sized);
        e.Hash = fields[i + 4];
        // What the commit knew of the earlier target: there with a backup, else nothing.
        bool earlierSized = backup.isEmpty() && fields[i + 5].isEmpty();
        if (!backup.isEmpty()) {
            e.EarlierSize = fields[i + 5].toLongLong(&earlierSized);
            earlierSized = earlierSized && e.EarlierSize >= 0;
        }
        e.EarlierHash = fields[i + 6];
        static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
        const bool hashed = sha256.match(QString::fromLatin1(e.Hash)).hasMatch() &&
                            (backup.isEmpty() ? e.EarlierHash.isEmpty()
                                              : sha256.match(QString::fromLatin1(e.EarlierHash)).hasMatch());
        if (!sized || e.Size < 0 || !earlierSized || !hashed) {
            reason = refusedDamaged;
            return false;
        }
        record.Entries.push_back(e);
    }
    return true;
}

// A Rename takes every file of its row that is there, to the first number at which none of the
// row's names is taken: what the commit found before it moved anything. False, with the reason,
// when the files say otherwise (a raw file moved apart from its report, a number not the first
// free one).
bool takesTheWholeRow(const QString& recordPath, const Record& record, const TCommitTable& table,
                      QString& reason) {
    if (record.Kind != TCommitKind::Rename || record.Entries.empty())
        return true;
    const TCommitFiles& row = table[record.MoveRow];
    const QString base = QFileInfo(recordPath).completeBaseName();
    const QDir folder(record.MoveFolder);
    const auto nameAt = [&](int number, qsizetype ext) {
        const QString prefix = number == 0 ? QString() : QString::number(number) + row.Prefix;
        return folder.filePath(prefix + base + u'.' + row.Extensions[ext]);
    };
    const auto moved = [&record](qsizetype ext) {
        return std::find(record.Moved.begin(), record.Moved.end(), ext) != record.Moved.end();
    };
    for (qsizetype ext = 0; ext < row.Extensions.size(); ++ext) {
        if (!moved(ext) && !NothingAt(nameAt(0, ext))) {
            reason = refusedSplit;
            return false;
        }
    }
    reason = refusedNumber;
    for (int number = 1; number < record.MoveNumber; ++number) {
        bool taken = false;
        for (qsizetype ext = 0; ext < row.Extensions.size() && !taken; ++ext)
            taken = !NothingAt(nameAt(number, ext));
        if (!taken)
            return false;
    }
    for (qsizetype ext = 0; ext < row.Extensions.size(); ++ext) {
        if (!moved(ext) && !NothingAt(nameAt(record.MoveNumber, ext)))
            return false;
    }
    return true;
}

// The record's bytes, when it is a regular file of bounded size; no other kind of file is
// opened (a FIFO would block, a device could act on being opened).
ReadResult readRecordBytes(const QString& path, QByteArray& text, QString& reason) {
    QFile f;
    int error = 0;
    if (!OpenForReading(f, path, reason, TLinks::Refuse, {}, &error)) {
        // A name too long for the folder holds no record either.
        if (NothingAt(path))
            return ReadResult::Missing;
        reason = error == 0 ? refusedNotRegular : QStringLiteral("it cannot be read: ") + reason;
        return ReadResult::Refused;
    }
    text = f.read(recordSizeLimit + 1);
    if (text.size() > recordSizeLimit) {
        reason = QStringLiteral("it is too large");
        return ReadResult::Refused;
    }
    if (f.error() != QFileDevice::NoError) {
        reason = QStringLiteral("it cannot be read: ") + f.errorString();
        return ReadResult::Refused;
    }
    return ReadResult::Read;
}

ReadResult readRecord(const QString& path, const TCommitTable& table, Record& record, QString& reason) {
    QByteArray text;
    if (const ReadResult read = readRecordBytes(path, text, reason); read != ReadResult::Read)
        return read;
    reason = refusedDamaged;
    // The checksum line last, over every byte before it.
    if (!text.endsWith('\n'))
        return ReadResult::Refused;
    const qsizetype lastLine = text.lastIndexOf('\n', text.size() - 2) + 1;
    const QByteArray body = text.left(lastLine);
    if (text.mid(lastLine) != checksumKey + checksumOf(body) + '\n')
        return ReadResult::Refused;
    QList<QByteArray> lines = body.split('\n');
    if (lines.size() < 4 || !lines.back().isEmpty() || lines[lines.size() - 2] != recordEnd ||
        lines[0] != recordHeader)
        return ReadResult::Refused;
    if (lines[1] == "kind replace")
        record.Kind = TCommitKind::Replace;
    else if (lines[1] == "kind rename")
        record.Kind = TCommitKind::Rename;
    else
        return ReadResult::Refused;
    std::vector<QByteArray> fields;
    for (qsizetype i = 2; i < lines.size() - 2; ++i) {
        const QList<QByteArray> line = lines[i].split('\t');
        if (line.size() != qsizetype(fieldsPerLine) || line[0].isEmpty() || line[1].isEmpty())
            return ReadResult::Refused;
        fields.insert(fields.end(), line.begin(), line.end());
    }
    std::size_t at = 0;
    return namesTheSet(path, QFileInfo(path).absoluteDir(), fields, record.Kind, table, record, reason, at)
               ? ReadResult::Read
               : ReadResult::Refused;
}

// Takes away a record's temporary that a run killed while writing it left (nothing had been
// changed yet).
void removeRecordTemporaries(const QString& path) {
    const QFileInfo record(path);
    const QRegularExpression pattern(QStringLiteral("^%1%2[A-Za-z0-9]{%3}$")
                                         .arg(QRegularExpression::escape(record.fileName()),
                                              QRegularExpression::escape(TemporaryTag.toString()))
                                         .arg(SiblingSuffixLength));
    const QDir folder = record.absoluteDir();
    const QString nameFilter = record.fileName() + TemporaryTag.toString() + QStringLiteral("*");
    for (const QFileInfo& info :
         folder.entryInfoList({nameFilter}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (pattern.match(info.fileName()).hasMatch())
            RemoveStaleTemporary(info.filePath());
    }
}

// --- Steps -------------------------------------------------------------------------------------

// Steps report a failure here; a stop by the test seam is a failure without a reason.
struct Outcome {
    bool Stopped = false;
    TCommitError Error;
};

// NoReplace: a move to a free name (the retrieval's numbered copy), which must never go over a
// file that appeared there since the name was chosen.
void moveFile(const QString& from, const QString& to, bool noReplace, std::error_code& ec) {
    if (noReplace) {
        if (const int failure = RenameNeverReplacing(from, to); failure != 0)
            ec = std::error_code(failure, std::generic_category());
        return;
    }
    fs::rename(nativePath(from), nativePath(to), ec);
}

bool renameFile(const QString& from, const QString& to, Outcome& out, const QString& named,
                bool noReplace = false) {
    std::error_code ec;
    moveFile(from, to, noReplace, ec);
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

// Named: the user's file the removal is for (a backup's or temporary's target).
bool removeFile(const QString& path, Outcome& out, const QString& named) {
    std::error_code ec;
    fs::remove(nativePath(path), ec);
    if (ec) {
        out.Error = {named, reasonOf(ec), ec.value()};
        return false;
    }
    if (!hookAllows(TCommitStage::Changed, path)) {
        out.Stopped = true;
        return false;
    }
    return true;
}

// Keeps a target as its backup: a hard link, or where the file system has none the target
// moved aside (the record says where).
bool keepBackup(const Entry& e, Outcome& out) {
    std::error_code ec;
    if (hookAllows(TCommitStage::Link, e.Backup))
        fs::create_hard_link(nativePath(e.Target), nativePath(e.Backup), ec);
    else
        ec = std::make_error_code(std::errc::operation_not_permitted);
    if (ec)
        return renameFile(e.Target, e.Backup, out, e.Target);
    if (!hookAllows(TCommitStage::Changed, e.Backup)) {
        out.Stopped = true;
        return false;
    }
    return true;
}

// What a backup is checked by: a regular file's size, number of names and content.
struct Facts {
    qint64 Size = -1;
    quint64 Links = 1;
    QByteArray Hash; // SHA-256, lower-case hex
};

// Opened by the one rule for a file at a name the program made: no link followed, no FIFO
// waited on, nothing but a regular file read.
std::optional<Facts> factsOf(const QString& path, QString& reason, int& error) {
    QFile f;
    if (!OpenForReading(f, path, reason, TLinks::Refuse, {}, &error)) {
        if (error == 0)
            reason = refusedNotRegular;
        return std::nullopt;
    }
    Facts facts{f.size(), 1, {}};
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (::fstat(f.handle(), &st) == 0)
        facts.Links = quint64(st.st_nlink);
#endif
    // Every new file of a conversion is read once more here: libcrypto's SHA-256 keeps that a
    // small part of the conversion's time, where Qt's took as long as the conversion itself.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) {
        reason = QStringLiteral("SHA-256 is not available");
        return std::nullopt;
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const qint64 n = f.read(buffer.data(), qint64(buffer.size()));
        if (n < 0) {
            reason = f.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        EVP_DigestUpdate(hash.get(), buffer.data(), std::size_t(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(hash.get(), digest, &length);
    facts.Hash = QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
    return facts;
}

// The facts of a path (none for an empty one), or why there are none.
struct Described {
    QString Path;
    std::optional<Facts> Found;
    QString Reason;
    int Error = 0;
};

// The facts of every path, read side by side: a conversion's new files are large, and each is
// read once more here, so the commit takes about as long as its largest file.
std::vector<Described> describeAll(const std::vector<QString>& paths) {
    std::vector<Described> all(paths.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            all[i].Path = paths[i];
            if (!paths[i].isEmpty())
                all[i].Found = factsOf(paths[i], all[i].Reason, all[i].Error);
        }
    };
    const std::size_t helpers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), paths.size()) - 1;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return all;
}

// Before anything changes, the record must show that each file its steps move, put back or
// remove is its commit's own, and that they cost no earlier file. A backup in place must be the
// one its commit made: the earlier target's size and content, and no name outside the set (one
// link, or two while the target still is the same file), so a link to a file elsewhere is never
// put in a target's place. A file at a target is the new file (its size and content) or the
// earlier one: anything else was put there since, and is neither moved back nor replaced. A
// rename still to do over a file replaces only the earlier target, and only once its backup is
// in place: killed before the backup was made, completing a Replace makes it first (from a
// target of one link, so that it passes as the commit's); a file of its own is moved over a
// file only when the backup is there. A source that is not the whole new file only lets the
// commit be undone. False, with the reason, otherwise.
bool provesItself(Record& record, QString& reason) {
    for (Entry& e : record.Entries) {
        QString unused;
        int noError = 0;
        const auto earlier = [&e](const std::optional<Facts>& f) {
            return !e.Backup.isEmpty() && f && f->Size == e.EarlierSize && f->Hash == e.EarlierHash;
        };
        const auto isNew = [&e](const std::optional<Facts>& f) {
            return f && f->Size == e.Size && f->Hash == e.Hash;
        };
        const bool sourceThere = occupied(e.Source);
        const bool targetThere = occupied(e.Target);
        const bool backupThere = !e.Backup.isEmpty() && occupied(e.Backup);
        bool linked = false;
        if (backupThere) {
            std::error_code ec;
            linked = targetThere && fs::equivalent(nativePath(e.Target), nativePath(e.Backup), ec);
            const std::optional<Facts> backup = factsOf(e.Backup, unused, noError);
            if (!earlier(backup) || !(backup->Links == 1 || (backup->Links == 2 && linked))) {
                reason = refusedBackup;
                return false;
            }
        }
        const bool sourceNew = sourceThere && isNew(factsOf(e.Source, unused, noError));
        e.SourceNew = sourceNew;
        std::optional<Facts> target;
        if (targetThere && !linked)
            target = factsOf(e.Target, unused, noError);
        e.TargetNew = isNew(target);
        e.Completable = sourceNew || (!sourceThere && e.TargetNew);
        if (!targetThere || linked)
            continue;
        if (!sourceThere) {
            if (!e.TargetNew && !earlier(target)) {
                reason = refusedNotOwn;
                return false;
            }
            continue;
        }
        if (!earlier(target) || (!backupThere && (record.Kind == TCommitKind::Rename || target->Links != 1))) {
            reason = refusedUnbacked;
            return false;
        }
        e.BackupToMake = !backupThere;
    }
    return true;
}

// Puts one rename back, from whatever point it had reached: the new file goes back to its
// source name and the kept target back to its name. Never loses the only copy of a target.
// Recovering: the record is all there is to go by, so a file in place is never removed.
bool undoEntry(const Entry& e, TCommitKind kind, bool recovering, Outcome& out) {
    const bool backupThere = !e.Backup.isEmpty() && occupied(e.Backup);
    // Recovering, only the new file goes back to its source name: a target that is the
    // earlier file already is where it belongs.
    if (!occupied(e.Source) && occupied(e.Target) && (!recovering || e.TargetNew)) {
        // A target whose backup is gone is the only copy left: it stays. So does, in a
        // recovery, a new file where there was none: nothing else holds its content.
        if (!e.Backup.isEmpty() && !backupThere)
            return true;
        if (recovering && e.Backup.isEmpty() && kind == TCommitKind::Replace)
            return true;
        if (!renameFile(e.Target, e.Source, out, e.Target))
            return false;
    }
    if (!backupThere)
        return true;
    std::error_code ec;
    // A backup made as a link is the target itself: only the second name goes.
    if (occupied(e.Target) && fs::equivalent(nativePath(e.Target), nativePath(e.Backup), ec))
        return removeFile(e.Backup, out, e.Target);
    return renameFile(e.Backup, e.Target, out, e.Target);
}

// Every rename can still be done (its source is the whole new file) or is done (the target is
// the whole new file): either way the new file takes each target's place.
bool canComplete(const Record& record) {
    return std::all_of(record.Entries.begin(), record.Entries.end(),
                       [](const Entry& e) { return e.Completable; });
}

bool complete(const Record& record, Outcome& out) {
    for (const Entry& e : record.Entries) {
        if (e.BackupToMake && !keepBackup(e, out))
            return false;
        if (occupied(e.Source) &&
            !renameFile(e.Source, e.Target, out, e.Target, record.Kind == TCommitKind::Rename))
            return false;
    }
    // Each backup goes only once the whole new file is in its target's place.
    for (const Entry& e : record.Entries) {
        if (!e.Backup.isEmpty() && occupied(e.Backup) && QFileInfo(e.Target).isFile() &&
            !removeFile(e.Backup, out, e.Target))
            return false;
    }
    return true;
}

bool undo(const Record& record, std::size_t count, bool recovering, Outcome& out) {
    for (std::size_t i = count; i-- > 0;) {
        if (!undoEntry(record.Entries[i], record.Kind, recovering, out))
            return false;
    }
    return true;
}

} // namespace

QString CommitRecordPath(const QString& FileOfTheSet) {
    const QFileInfo info(FileOfTheSet);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".~commit"));
}

TCommitResult CommitRenames(const QString& RecordPath, const TCommitTable& Table, TCommitKind Kind,
                            const std::vector<TCommitRename>& Renames, TCommitError& Error,
                            const std::function<bool(const QString& Target)>& MayRename) {
    if (Renames.empty())
        return TCommitResult::Done;
    switch (RecoverCommit(RecordPath, Table, Error)) {
    case TRecovery::Failed:
    case TRecovery::Refused:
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
    QString reason;
    int error = 0;
    Record record;
    record.Kind = Kind;
    // What the recovery knows each new file and each earlier target by.
    std::vector<QString> described;
    for (const TCommitRename& r : Renames) {
        described.push_back(r.Source);
        described.push_back(occupied(r.Target) ? r.Target : QString());
    }
    const std::vector<Described> facts = describeAll(described);
    for (std::size_t i = 0; i < Renames.size(); ++i) {
        const TCommitRename& r = Renames[i];
        Entry e;
        e.Source = r.Source;
        e.Target = r.Target;
        for (const Described& d : {facts[2 * i], facts[2 * i + 1]}) {
            if (!d.Found && !d.Path.isEmpty()) {
                Error = {r.Target, d.Reason, d.Error};
                return TCommitResult::Failed;
            }
        }
        e.Size = facts[2 * i].Found->Size;
        e.Hash = facts[2 * i].Found->Hash;
        if (const std::optional<Facts>& earlier = facts[2 * i + 1].Found) {
            e.Backup = FreeSiblingName(r.Target, BackupTag);
            e.EarlierSize = earlier->Size;
            e.EarlierHash = earlier->Hash;
        }
        record.Entries.push_back(e);
    }
    // No record is written that its recovery would not follow.
    {
        Record fitting;
        fitting.Kind = Kind;
        std::size_t at = 0;
        if (!namesTheSet(RecordPath, QFileInfo(RecordPath).absoluteDir(), fieldsOf(RecordPath, record), Kind,
                         Table, fitting, reason, at)) {
            Error = {Renames[at].Target, reason};
            return TCommitResult::Failed;
        }
        if (!takesTheWholeRow(RecordPath, fitting, Table, reason)) {
            Error = {Renames.front().Target, reason};
            return TCommitResult::Failed;
        }
    }
    // The new files are on disk before the record that makes them final: after a power loss a
    // final name never holds a file cut short.
    if (Kind == TCommitKind::Replace) {
        for (const Entry& e : record.Entries) {
            if (!syncPath(e.Source, reason, error)) {
                Error = {e.Target, reason, error};
                return TCommitResult::Failed;
            }
        }
    }
    if (!writeRecord(RecordPath, record, reason, error)) {
        Error = {Renames.front().Target, reason, error};
        Error.Unrecorded = true;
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
        if (!undo(record, i + 1, false, undone))
            return undone.Stopped ? TCommitResult::Stopped : TCommitResult::Unfinished;
        std::error_code ec;
        fs::remove(nativePath(RecordPath), ec);
        // A record that stays would have a later run complete what was undone.
        return ec ? TCommitResult::Unfinished : TCommitResult::Failed;
    };
    for (std::size_t i = 0; i < record.Entries.size(); ++i) {
        const Entry& e = record.Entries[i];
        if (!e.Backup.isEmpty() && !keepBackup(e, out))
            return fail(i);
        if (MayRename && !MayRename(e.Target)) {
            out.Error = {e.Target, QStringLiteral("refused")};
            return fail(i);
        }
        if (!renameFile(e.Source, e.Target, out, e.Target, record.Kind == TCommitKind::Rename))
            return fail(i);
    }
    for (const Entry& e : record.Entries) {
        if (!e.Backup.isEmpty() && !removeFile(e.Backup, out, e.Target)) {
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

TRecovery RecoverCommit(const QString& RecordPath, const TCommitTable& Table, TCommitError& Error) {
    Record record;
    QString reason;
    ReadResult read = readRecord(RecordPath, Table, record, reason);
    if (read == ReadResult::Read &&
        (!provesItself(record, reason) || !takesTheWholeRow(RecordPath, record, Table, reason)))
        read = ReadResult::Refused;
    switch (read) {
    case ReadResult::Missing:
        removeRecordTemporaries(RecordPath);
        return TRecovery::None;
    case ReadResult::Refused:
        Error = {RecordPath, reason, 0, true};
        return TRecovery::Refused;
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
                    if (e.Completable == completable)
                        sources.push_back(&e);
                }
            }
        }
        if (!undo(record, record.Entries.size(), true, out))
            return failed();
        for (const Entry* e : sources) {
            // The new file (found there, or moved back from its target) goes; anything else at a
            // temporary's name only as a sweep would take it, a regular file of one name.
            struct stat st {};
            const bool there = ::lstat(QFile::encodeName(e->Source).constData(), &st) == 0 && S_ISREG(st.st_mode);
            if (there && (e->SourceNew || e->TargetNew || st.st_nlink == 1) && !removeFile(e->Source, out, e->Target))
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

QString RefusedRecordText(const QString& RecordPath, const TCommitError& Error) {
    const QFileInfo record(RecordPath);
    const QString measurement = record.dir().filePath(record.completeBaseName());
    return QStringLiteral("%1 was not followed: %2.\rNo data file of the measurement %3 was changed.\r"
                          "To go on, check the files of %3, then move %1 out of its folder and try again.")
        .arg(RecordPath, Error.Reason, measurement);
}

void SetCommitFaultHook(TCommitFaultHook Hook) {
    std::lock_guard<std::mutex> lock(hookLock);
    faultHook = std::move(Hook);
}
