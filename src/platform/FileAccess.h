#pragma once
// How the program opens a file at a name it made itself (a recorder's folder and its archive
// folder, the program's own ini files and templates).
//
// Such a file is input: whoever can write the folder can leave a link to a file elsewhere, a
// FIFO, a folder or a device at a name the program uses. So:
// - Reading: only a regular file, opened without following a link and without blocking
//   (O_NOFOLLOW | O_NONBLOCK), and checked again on what was opened (fstat). A hard link is
//   read as the regular file it is: reading changes nothing.
// - Writing fresh (a fixed temporary such as a download's ".part"): created new, exclusive, no
//   link followed. A regular file left at the name is removed first (a hard link loses only
//   that name); anything else there is refused.
// - Replacing (an atomic save, a rename into place): the name must be absent or a regular file;
//   the new file is renamed over the name, so another name of a hard link keeps its content.
// - Writing into an existing file (truncating, appending, rewriting in place): a regular file
//   with no other name, since its other name would be written too.
// A file the user chose in a dialog may be a link to a regular file: ChosenFile, applied where
// the choice is made, turns it into the file it names, and TLinks::Follow opens such a file
// where it is opened directly, still only when it is a regular file.
//
// Reasons are the system's own text or a sentence saying what is at the name ("it is a symbolic
// link"); callers put them after the file's name in their box.
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class TLinks : uint8_t {
    Refuse, // a name the program made: a link there is not followed
    Follow, // a file the user chose: a link to a regular file is opened as that file
};

// Opens Path for reading (plus Extra, e.g. Unbuffered) when it is a regular file; false with
// Reason otherwise (a missing file gives the system's "No such file or directory"). Error, when
// given, gets the system's error number, or 0 when the name holds no regular file.
bool OpenForReading(QFile& File, const QString& Path, QString& Reason, TLinks Links = TLinks::Refuse,
                    QIODevice::OpenMode Extra = {}, int* Error = nullptr);

// Creates Path new and opens it for writing (plus Extra); false with Reason when the name holds
// anything but a regular file, or the file cannot be created.
bool CreateNewFile(QFile& File, const QString& Path, QString& Reason, QIODevice::OpenMode Extra = {});

// Opens an existing Path for writing into it (Mode: WriteOnly with Append or Truncate, or
// ReadWrite, plus flags), or, with Create, makes it new when there is none; false with Reason
// when it is not a regular file of one name (nothing is emptied then).
bool OpenForWritingInPlace(QFile& File, const QString& Path, QIODevice::OpenMode Mode, QString& Reason,
                           bool Create = false);

// Empty when Path may be replaced by a rename (nothing there, or a regular file that is no
// link); otherwise why not.
QString WhyNotReplaceable(const QString& Path);

// Empty when Path is a file OpenForWritingInPlace takes (a regular file of one name, no link);
// otherwise why not, the system's "No such file or directory" for a missing one. Looks only.
QString WhyNotWritableInPlace(const QString& Path);

// Empty when Path is a folder of its own (no link to one) or nothing, so that a folder the
// program makes there holds what it is given; otherwise what is there.
QString WhyNotAFolder(const QString& Path);

// Makes the folder Path, and any missing folder above it, unless something else is at Path:
// a link there (even to a folder), a file, a FIFO is named in Reason ("it is a symbolic
// link"), and nothing is made. The folders above are taken as they are, links included: a data
// folder kept elsewhere through a link is an ordinary set-up.
bool MakeFolder(const QString& Path, QString& Reason);

// Renames the regular file From (not followed when it is a link) to To, which must be nothing
// or a regular file (WhyNotReplaceable); with TReplace::Never, To must be nothing at all, and
// an existing To is never replaced, even by a file that appears meanwhile. False with Reason,
// which begins with the name it is about ("<To>: it is a symbolic link").
enum class TReplace : uint8_t { Allowed, Never };
bool RenameFile(const QString& From, const QString& To, QString& Reason, TReplace Replace = TReplace::Allowed);

// Renames From to To, never over anything at To, not even what appears there meanwhile (on a
// file system without that guarantee: only when nothing was there a moment before). 0, or the
// system's error number.
int RenameNeverReplacing(const QString& From, const QString& To);

// True when nothing is at Path, not even a dangling link (or no file could be: a name too long
// for its folder, a part of the path that is no folder).
bool NothingAt(const QString& Path);

// Empty when Path is a regular file reached by these rules (Links); otherwise why not, the
// system's "No such file or directory" for a missing one. Looks only: nothing is opened.
QString WhyNotReadable(const QString& Path, TLinks Links = TLinks::Refuse);

// The file a user's choice names: a symbolic link followed to its end (Path itself when it is
// no link, or the link leads nowhere, so that opening it says why).
QString ChosenFile(const QString& Path);
QStringList ChosenFiles(const QStringList& Paths);
