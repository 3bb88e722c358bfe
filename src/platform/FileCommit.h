#pragma once
// Moving a set of files into place as one step that a killed process cannot split.
//
// A commit renames each Source over its Target, in order. A Target that exists is kept as a
// backup ("<Target>.~bakXXXXXX": a hard link, or where the file system has none the file moved
// aside) until every rename is done. Before the first change a record of the list (each
// source, target, backup and the source's size) is written beside the set and synced; it goes
// after the last change. A process killed in between leaves the record, and RecoverCommit, run
// before the set is used again, finishes the list when every file still to be moved is whole,
// else undoes it: afterwards the set is wholly the earlier one or wholly the new one, and no
// file that existed before is missing. Recovering is itself safe to kill and repeat.
//
// Only one commit or recovery may run on a record at a time (the caller's one run per folder).
#include <QString>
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

// Why a commit or a recovery failed: the file it was for and the system's reason.
struct TCommitError {
    QString File;
    QString Reason;
    int Errno = 0; // the system's error behind Reason, 0 when it had none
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
// earlier run left there is recovered first. MayRename, when given, is asked before each
// rename of a source; false fails that rename ("refused"). On failure Error names the target
// (for the record itself, the first target) and the system's reason.
TCommitResult CommitRenames(const QString& RecordPath, TCommitKind Kind, const std::vector<TCommitRename>& Renames,
                            TCommitError& Error, const std::function<bool(const QString& Target)>& MayRename = {});

enum class TRecovery : uint8_t {
    None,      // no record, or one written only in part (nothing had been changed yet)
    Completed, // every rename is done
    Undone,    // every target is as before
    Failed,    // a step failed (Error says which and why) or the record cannot be read: all stays
    Stopped,   // by the test seam
};

// Finishes or undoes the commit whose record a killed process left at RecordPath.
TRecovery RecoverCommit(const QString& RecordPath, TCommitError& Error);

// Test seam for what no test folder does on demand. Link: asked before a backup is made as a
// hard link; false fails the link as a file system without hard links does. Changed: asked
// after each change a commit or a recovery makes on disk (Path: the record written, a backup
// made or removed, a target renamed into place or back); false stops it there as if the
// process had been killed. Program-wide; empty: none.
enum class TCommitStage : uint8_t { Link, Changed };
using TCommitFaultHook = std::function<bool(TCommitStage Stage, const QString& Path)>;
void SetCommitFaultHook(TCommitFaultHook Hook);
