#pragma once
// Replacing a file so that a failed write never costs the earlier one, and the names of what
// replacing leaves beside a file while it runs.
//
// A file being written to replace <file> is "<file>.~tmpXXXXXX", an earlier <file> kept until
// its replacement is in place "<file>.~bakXXXXXX" (six random letters or digits): names no
// user gives a file, so that a later run can tell and take away what a killed one left.
//
// Every temporary is made here (TAtomicFile, CreateTemporaryBeside, and through them the atomic
// saves and copies, the conversion's outputs, the commit's record), and while a program holds
// one it holds a shared lock (flock) on its folder. A kill lets go of the lock, so the
// temporaries of a folder nobody holds are killed runs'. The first time the program makes a
// temporary in a folder, it sweeps that folder under the exclusive lock: every
// "<name>.~tmpXXXXXX" that is a regular file of one name is removed (never through a link, never
// a folder or other kind of file) - unless a commit record ("*.~commit") lies in that folder or
// in one of the two above it, since a killed commit's new files are temporaries its recovery
// needs (platform/FileCommit; it takes them itself), or a running program holds the folder,
// when it is tried again at the next temporary.
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <span>

inline constexpr QStringView TemporaryTag = u".~tmp";
inline constexpr QStringView BackupTag = u".~bak";
inline constexpr int SiblingSuffixLength = 6;
// How many folders below its record a commit may move files ("<serial>/SSD"), and so how far
// up a sweep looks for a record that may still need a temporary.
inline constexpr int CommitRecordReach = 2;

// Path + Tag + six random letters or digits, a name nothing uses yet.
QString FreeSiblingName(const QString& Path, QStringView Tag);

// A temporary made by CreateTemporaryBeside, held from every sweep while this object lives (its
// folder locked shared), so that writers may write, rename or remove it by its name meanwhile.
class THeldTemporary {
public:
    THeldTemporary() = default;
    ~THeldTemporary();
    THeldTemporary(THeldTemporary&& Other) noexcept;
    THeldTemporary& operator=(THeldTemporary&& Other) noexcept;
    THeldTemporary(const THeldTemporary&) = delete;
    THeldTemporary& operator=(const THeldTemporary&) = delete;

    const QString& path() const { return path_; }
    bool isNull() const { return path_.isEmpty(); }
    // Lets go of the file (it stays as it is), as a killed run would.
    void release();

private:
    friend struct TemporaryMaker;
    QString path_;
    QString folder_;
};

// A new, empty "<Target>.~tmpXXXXXX" beside Target, with the permissions of an existing Target
// (else the folder's usual ones), held until the result goes. Null, with the system's reason in
// Reason, when none can be created.
THeldTemporary CreateTemporaryBeside(const QString& Target, QString* Reason = nullptr);

// Removes Path when it is a temporary of the program's naming ("<name>.~tmpXXXXXX") that a
// killed run left: a regular file of one name, in a folder no running program holds. True when
// removed.
bool RemoveStaleTemporary(const QString& Path);

// Removes every such temporary in Folder: the number removed, or -1 when a running program holds
// the folder or a commit record lies in Folder or the two folders above it (its recovery may need
// them) and none was removed.
int RemoveStaleTemporariesIn(const QString& Folder);

// Removes the "<Base>.<ext>.~tmpXXXXXX" that killed saves of Base's files with one of
// Extensions left (names compared without regard to case, as a save follows the case a file
// has on disk), by RemoveStaleTemporary. The number removed.
int RemoveStaleTemporariesOf(const QString& Base, const QStringList& Extensions);

// Test seam: the folders swept so far are forgotten, as by a new run of the program, so that
// the next temporary made in each sweeps it again.
void ForgetSweptFolders();

// Puts the bytes of the open file Handle, written for Path, on disk: 0, or the system's error.
// A file the system cannot sync at all (EINVAL, ENOTSUP) passes: a rename still gives all or
// nothing. Any other failure (an I/O error, a full disk) may mean the bytes never get there, and
// no earlier file may be given up for them. Every save and commit syncs through it.
int SyncFile(int Handle, const QString& Path);

// Test seam for a disk that cannot sync, which no test folder gives on demand: while a hook is
// set, it is asked with the Path of each SyncFile (the file a save replaces, a commit's new
// file or record), and a non-zero system error number it returns is taken as the sync's
// failure (0: the sync runs); EINTR is an interrupted sync, asked again as a real one is.
// Program-wide; empty: none.
using TSyncFaultHook = std::function<int(const QString& Path)>;
void SetSyncFaultHook(TSyncFaultHook Hook);

// A file written to a temporary beside Path that takes Path's place only at commit(): synced,
// then renamed over it. Not committed, it is removed. Anything but a regular file at Path (a
// link, a FIFO, a folder) is refused (a file the user chose comes through ChosenFile, the file
// a link names); so is an existing Path that is not writable.
class TAtomicFile {
public:
    explicit TAtomicFile(const QString& Path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the temporary, open for unbuffered writing; false with errorString().
    bool open();
    QFile& file() { return file_; }
    // Flushes, syncs and renames the temporary over the file; false with errorString(), the
    // file untouched and the temporary gone. A sync that fails fails the commit, unless the
    // system cannot sync this kind of file at all.
    bool commit();
    // Removes the temporary; the file stays as it was.
    void cancel();
    QString errorString() const { return error_; }

private:
    QString path_;
    QString temporary_;
    THeldTemporary held_;
    QFile file_;
    QString error_;
};

// Writes Bytes to a temporary file beside Path and renames it over Path once every byte is on
// disk. False, Path untouched and no temporary left, otherwise; ErrorText gets path and reason.
bool WriteFileAtomically(const QString& Path, std::span<const uint8_t> Bytes, QString* ErrorText = nullptr);
// Copies Source to Target the same way: Target replaced only by a complete copy. False with
// "<file>: <reason>" in ErrorText, Target untouched and no temporary left.
bool CopyFileAtomically(const QString& Source, const QString& Target, QString& ErrorText);
