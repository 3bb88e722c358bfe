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
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// "<name>.~tmpXXXXXX", the name of every temporary made here.
const QRegularExpression& temporaryName() {
    static const QRegularExpression pattern(QStringLiteral("^.+%1[A-Za-z0-9]{%2}$")
                                                .arg(QRegularExpression::escape(TemporaryTag.toString()))
                                                .arg(SiblingSuffixLength));
    return pattern;
}

QString folderKey(const QString& Folder) {
    return QFileInfo(Folder).absoluteFilePath();
}

int openFolder(const QString& Folder) {
    return ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A writer holds a shared lock on the folder of its temporaries (one descriptor per folder for
// the whole program, however many temporaries it holds there); a sweep needs the exclusive
// lock, so it never runs while any running program holds a temporary in the folder.
std::mutex holdsLock;
struct FolderHold {
    int Descriptor = -1;
    int Count = 0;
};
std::map<QString, FolderHold> holds;

void holdFolder(const QString& Key) {
    std::lock_guard<std::mutex> lock(holdsLock);
    FolderHold& hold = holds[Key];
    if (hold.Count++ > 0)
        return;
    // A folder that cannot be opened (no read permission, no descriptor left) goes unheld: a
    // sweep elsewhere may then take the temporary, which fails its save, never loses data.
    hold.Descriptor = openFolder(Key);
    // Waits only for a sweep in progress, which waits for nothing.
    while (hold.Descriptor >= 0 && ::flock(hold.Descriptor, LOCK_SH) != 0 && errno == EINTR) {
    }
}

void letGoOfFolder(const QString& Key) {
    std::lock_guard<std::mutex> lock(holdsLock);
    const auto hold = holds.find(Key);
    if (hold == holds.end() || --hold->second.Count > 0)
        return;
    if (hold->second.Descriptor >= 0)
        ::close(hold->second.Descriptor);
    holds.erase(hold);
}

// The folder held exclusively for a sweep, or -1 when a running writer holds a temporary there.
int sweepFolder(const QString& Folder) {
    const int fd = openFolder(Folder);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// With the folder held for the sweep: a temporary of the program's naming, a regular file of
// one name (a second name may be a user's file), is removed, never a link or what it names.
bool removeIfStale(const QString& Path) {
    if (!temporaryName().match(QFileInfo(Path).fileName()).hasMatch())
        return false;
    const QByteArray native = QFile::encodeName(Path);
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           ::unlink(native.constData()) == 0;
}

// A commit record a killed run left may need the temporaries of Folder.
bool recordMayNeed(const QString& Folder) {
    QString folder = folderKey(Folder);
    for (int up = 0; up <= CommitRecordReach; ++up) {
        if (!QDir(folder).entryList({QStringLiteral("*.~commit")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
            return true;
        const QString above = QFileInfo(folder).path();
        if (above == folder)
            break;
        folder = above;
    }
    return false;
}

// With Folder held for the sweep: its temporaries, unless a record may need them (-1).
int sweepHeld(const QString& Folder) {
    const QDir folder(Folder);
    const QStringList names =
        folder.entryList({QStringLiteral("*") + TemporaryTag.toString() + QStringLiteral("*")},
                         QDir::Files | QDir::Hidden | QDir::System);
    if (names.isEmpty())
        return 0;
    if (recordMayNeed(Folder))
        return -1;
    int removed = 0;
    for (const QString& name : names) {
        if (removeIfStale(folder.filePath(name)))
            ++removed;
    }
    return removed;
}

std::mutex sweptLock;
std::set<QString> swept;

bool heldHere(const QString& Key) {
    std::lock_guard<std::mutex> lock(holdsLock);
    return holds.count(Key) != 0;
}

// Once a run: a folder swept stays clean of what killed runs left until the program is started
// again (a listing per temporary would cost a folder of many files dearly); so does one whose
// temporaries a record near it may need (its recovery takes its own). A folder that a writer holds
// (another program's, or this one's, which no sweep can then have) is tried again at the next
// temporary, by a lock tried before anything is listed.
void sweepOnce(const QString& Key) {
    {
        std::lock_guard<std::mutex> lock(sweptLock);
        if (swept.count(Key) != 0)
            return;
    }
    if (heldHere(Key))
        return;
    const int fd = sweepFolder(Key);
    if (fd < 0)
        return;
    sweepHeld(Key);
    ::close(fd);
    std::lock_guard<std::mutex> lock(sweptLock);
    swept.insert(Key);
}

} // namespace

// What only the maker of a temporary does to its hold.
struct TemporaryMaker {
    static void hold(THeldTemporary& Held, const QString& Folder) {
        Held.release();
        Held.folder_ = Folder;
        holdFolder(Folder);
    }
    static void name(THeldTemporary& Held, const QString& Path) { Held.path_ = Path; }
};

namespace {

// Opens File as a new temporary beside Target, for writing, its folder held by Held; false with
// the reason.
bool openTemporary(const QString& Target, QFile& File, QIODevice::OpenMode Mode, QString* Reason,
                   THeldTemporary& Held) {
    const QString folder = folderKey(QFileInfo(Target).path());
    sweepOnce(folder);
    TemporaryMaker::hold(Held, folder);
    // Created here (and not by a temporary-file class) so that it gets the folder's usual
    // permissions and a name the clean-up knows; an existing target passes its own on.
    for (int attempt = 0; attempt < 100; ++attempt) {
        File.setFileName(FreeSiblingName(Target, TemporaryTag));
        if (File.open(QIODevice::WriteOnly | QIODevice::NewOnly | Mode)) {
            if (QFileInfo(Target).isFile())
                File.setPermissions(QFile::permissions(Target));
            TemporaryMaker::name(Held, File.fileName());
            return true;
        }
        if (!occupied(File.fileName()))
            break;
    }
    Held.release();
    if (Reason)
        *Reason = File.errorString();
    return false;
}

} // namespace

THeldTemporary::~THeldTemporary() {
    release();
}

THeldTemporary::THeldTemporary(THeldTemporary&& Other) noexcept
    : path_(std::move(Other.path_)), folder_(std::move(Other.folder_)) {
    Other.path_.clear();
    Other.folder_.clear();
}

THeldTemporary& THeldTemporary::operator=(THeldTemporary&& Other) noexcept {
    if (this != &Other) {
        release();
        path_ = std::move(Other.path_);
        folder_ = std::move(Other.folder_);
        Other.path_.clear();
        Other.folder_.clear();
    }
    return *this;
}

void THeldTemporary::release() {
    if (!folder_.isEmpty())
        letGoOfFolder(folder_);
    folder_.clear();
}

THeldTemporary CreateTemporaryBeside(const QString& Target, QString* Reason) {
    QFile f;
    THeldTemporary held;
    if (!openTemporary(Target, f, {}, Reason, held))
        return {};
    f.close();
    return held;
}

bool RemoveStaleTemporary(const QString& Path) {
    const int fd = sweepFolder(QFileInfo(Path).path());
    if (fd < 0)
        return false;
    const bool removed = removeIfStale(Path);
    ::close(fd);
    return removed;
}

int RemoveStaleTemporariesIn(const QString& Folder) {
    const int fd = sweepFolder(Folder);
    if (fd < 0)
        return -1;
    const int removed = sweepHeld(Folder);
    ::close(fd);
    return removed;
}

void ForgetSweptFolders() {
    std::lock_guard<std::mutex> lock(sweptLock);
    swept.clear();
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
    QStringList names;
    for (const QString& name : base.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (pattern.match(name).hasMatch())
            names << name;
    }
    if (names.isEmpty())
        return 0;
    const int fd = sweepFolder(base.path());
    if (fd < 0)
        return 0;
    int removed = 0;
    for (const QString& name : names) {
        if (removeIfStale(base.dir().filePath(name)))
            ++removed;
    }
    ::close(fd);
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
    if (!openTemporary(path_, file_, QIODevice::Unbuffered, &reason, held_)) {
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
    held_.release();
    return true;
}

void TAtomicFile::cancel() {
    if (file_.isOpen())
        file_.close();
    if (!temporary_.isEmpty()) {
        QFile::remove(temporary_);
        temporary_.clear();
    }
    held_.release();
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
