#pragma once
// Moving a set of files into place as one step that a killed process cannot split.
//
// A commit renames each Source over its Target, in order. A Target that exists is kept as a
// backup ("<Target>.~bakXXXXXX": a hard link, or where the file system has none the file moved
// aside) until every rename is done. The new files are synced first; then a record of the list
// (each source, target, backup, the new file's size and SHA-256 and the earlier target's, with
// a checksum of its text) is written beside the set, synced and put in place by a rename; it
// goes after the last change. A process killed in between leaves the record, and
// RecoverCommit, run before the set is used again, finishes the list when every file still to
// be moved is whole, else undoes it: afterwards the set is wholly the earlier one or wholly the
// new one, and no file that existed before is missing. Recovering is itself safe to kill and
// repeat.
//
// What the commits on a record may write is the callers' table (TCommitTable): a commit whose
// renames do not fit it fails before anything changed, so that every record written is one the
// recovery follows. The record is input like any file: RecoverCommit follows it only when it is
// a regular file of bounded size, its checksum holds and every rename in it fits the table
// (with the target's own temporary or backup name, none twice), and only when the files prove
// it. Every file the recovery moves, puts back or removes is shown to be the commit's own: a
// file at a target is the new file (its size and SHA-256) or the earlier one, a backup in place
// is the earlier target's size and content with no name outside the set, a rename still to do
// over a file replaces only the earlier target its backup keeps, and a numbered move takes
// every file of its row that is there to the first number free for all of them. Otherwise
// nothing is touched (TRecovery::Refused). No recovery step removes a file unless a whole copy
// of its content, or a whole replacement, is in place, and none replaces an earlier file
// without its backup.
//
// Only one commit or recovery may run on a record at a time (the caller's one run per folder).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

enum class TCommitKind : uint8_t {
    Replace, // the sources are temporaries written for the commit: undoing removes them
    Rename,  // the sources are files of their own: undoing gives them their names back
};

struct TCommitRename {
    QString Source;
    QString Target;
};

// One kind of file the commits on a record write: "<prefix><base>.<ext>" in a folder matching
// Folder, "<base>" the record's name without ".~commit", the extension one of Extensions (names
// compare in any case). A Replace's source is the target's temporary ("<target>.~tmpXXXXXX")
// and its backup, where the target exists, the target's backup name; the prefix matches
// Prefix. A Rename moves "<base>.<ext>" of the row's extensions, the first of them always and
// any of the others that is there in their order, to "<n><Prefix><base>.<ext>" with one number
// n, the first from 1 to LastNumber at which none of the row's names is taken, where there is
// no file (no backup), in the same folder.
struct TCommitFiles {
    TCommitKind Kind = TCommitKind::Replace;
    // A QRegularExpression pattern of the folder, relative to the record's, "/" between names,
    // at most CommitRecordReach (platform/AtomicFile) deep; empty: that folder itself.
    QString Folder;
    QString Prefix; // Replace: a QRegularExpression pattern, empty: no prefix; Rename: the text after the number
    QStringList Extensions;
    int LastNumber = 0; // Rename only
};
// Platform knows no file of the program: the callers give every kind of file they commit.
using TCommitTable = std::vector<TCommitFiles>;

// Why a commit or a recovery failed: the file it was for and the system's reason.
// File is always a name the user knows (a file of the set, or the record), never a
// temporary or backup.
struct TCommitError {
    QString File;
    QString Reason;
    int Errno = 0;        // the system's error behind Reason, 0 when it had none
    bool Refused = false; // the record a killed run left was not followed (File: the record)
    bool Unrecorded = false; // the commit's record could not be written: nothing was renamed
};

enum class TCommitResult : uint8_t {
    Done,
    Failed,     // nothing replaced, what was done is undone; the sources stay where they were
    Unfinished, // failed, and undoing failed too: the files and the record stay for RecoverCommit
    Stopped,    // by the test seam: the files and the record as a killed process leaves them
};

// "<folder>/<base>.~commit" for a file "<folder>/<base>.<ext>" of the set.
QString CommitRecordPath(const QString& FileOfTheSet);

// Renames every Source over its Target, as one step recorded at RecordPath. A record an
// earlier run left there is recovered first (by Table). MayRename, when given, is asked before
// each rename of a source; false fails that rename ("refused"). On failure Error names the
// target (for the record itself, the first target, with Error.Unrecorded) and the system's
// reason; a record left by an earlier run that is not followed fails the commit with
// Error.Refused. A target that is no regular file, or a rename that does not fit Table, fails
// the commit before anything changed.
TCommitResult CommitRenames(const QString& RecordPath, const TCommitTable& Table, TCommitKind Kind,
                            const std::vector<TCommitRename>& Renames, TCommitError& Error,
                            const std::function<bool(const QString& Target)>& MayRename = {});

enum class TRecovery : uint8_t {
    None,      // no record, or one written only in part (nothing had been changed yet)
    Completed, // every rename is done
    Undone,    // every target is as before
    Failed,    // a step failed (Error says which and why): all stays for a later try
    Refused,   // the record cannot be read or is not followed (Error.Reason says why): no file changed
    Stopped,   // by the test seam
};

// Finishes or undoes the commit whose record a killed process left at RecordPath, when every
// rename in it fits Table (the table of the commits that write records there).
TRecovery RecoverCommit(const QString& RecordPath, const TCommitTable& Table, TCommitError& Error);

// The box text for a record that was not followed (Error from RecoverCommit or CommitRenames):
// it names the measurement and the record, says that no data file was changed and how to go on.
QString RefusedRecordText(const QString& RecordPath, const TCommitError& Error);

// Test seam for what no test folder does on demand. Link: asked before a backup is made as a
// hard link; false fails the link as a file system without hard links does. Changed: asked
// after each change a commit or a recovery makes on disk (Path: the record written, a backup
// made or removed, a target renamed into place or back); false stops it there as if the
// process had been killed. Program-wide; empty: none.
enum class TCommitStage : uint8_t { Link, Changed };
using TCommitFaultHook = std::function<bool(TCommitStage Stage, const QString& Path)>;
void SetCommitFaultHook(TCommitFaultHook Hook);
