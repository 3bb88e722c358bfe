#pragma once
// The output set of one conversion: the raw input it reads and every file it writes (the
// text files of the pass, the companion files of some models, the data sets saved after the
// pass, a rotated .DAR). Each output is written to a temporary file beside its target and
// nothing replaces an earlier file until the whole set is committed, so a failed, cancelled
// or thrown-out conversion leaves every earlier output as it was.
//
//     TConversionOutputs outputs(MeasurementFileName);
//     if (!outputs.SetupDataFiles(InputName))     // shows its message
//         return false;                           // nothing replaced, nothing left behind
//     TextWriter& dat = *outputs.File(TOutputFile::Dat);
//     ... the pass writes ...
//     outputs.SaveDataSet(*bpd, separator, settings);
//     return outputs.Commit();                    // shows its message on failure
//
// Until Commit, the temporaries are "<target>.~tmpXXXXXX" in the target's folder; the
// destructor of an uncommitted set closes and removes them. Commit first checks that every
// target can be replaced, then renames the temporaries over their targets as one step
// (CommitRenames, platform/FileCommit: a record "<base>.~commit" beside the set, backups
// "<target>.~bakXXXXXX"); a rename that fails undoes the renames before it. A run that was
// killed cannot clean up: RemoveStaleTemporaries, at the start of the next conversion of the
// same measurement, completes or undoes its commit from the record and takes what it left.
// Every text shown or kept names the final file, never a temporary.
//
// Every output name is the measurement file name with its extension replaced. Messages go
// through VornMessageBox with the error icon; the set is used by one thread.
#include "conversion/RawReader.h"
#include "core/Formatting.h"
#include "platform/AtomicFile.h"
#include "platform/FileCommit.h"

#include <QString>
#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TData;
class TextWriter;

// The text files of a pass.
enum class TOutputFile : uint8_t {
    Dab, // decimal raw values
    Dat, // converted data
    Dac, // raw listing
    Oor, // out-of-range report
    Hat, // ECG files of the heart-rate models
    Has,
    Tnr, // 3-axis models: normalized tilt, acceleration vector, normalized and horizontal
    Acc, // magnetic, magnetic vector, corrected magnetic and acceleration differences
    Mnr,
    Mhn,
    Mag,
    Bmd,
    Bad,
    Btd, // corrected bin temperature
    Bcd, // corrected bin conductivity
};
inline constexpr int OutputFileCount = 15;

// "DAB", "DAT", ... (upper case, no dot).
QString OutputExtension(TOutputFile File);

// The folder of the current recorder's sound files, relative to the measurement file's:
// "<serial>/SSD"; empty without a recorder.
QString SoundFilesFolder();

// Every kind of file a commit of a measurement's files writes (platform/FileCommit): the
// conversion's outputs beside the measurement file and its sound files in the "<serial>/SSD"
// folder below it (Replace), and the retrieval's keeping of the earlier raw file and report
// under a number (Rename). It depends on nothing but the measurement (the record's folder and
// name), so a record is judged alike whichever recorder is current. The conversion and the
// retrieval each recover, by it, a record the other left; a commit of any other file fails.
TCommitTable MeasurementCommitTable();
// The highest number an earlier raw file and report are kept under ("<n>#<name>").
inline constexpr int LastKeptNumber = 9999;

// Test seam for faults no real folder produces on demand: the hook is asked before an
// output's temporary is created (Create) and before a temporary is renamed over its target
// (Commit); false makes that step fail as the file system would, with the system error Errno
// (by default EBUSY: the file is held by another program). Program-wide; empty: none.
enum class TOutputStage { Create, Commit };
using TOutputFaultHook = std::function<bool(TOutputStage Stage, const QString& TargetName)>;
void SetOutputFaultHook(TOutputFaultHook Hook, int Errno = EBUSY);

class TConversionOutputs {
public:
    // Formats: the "Formats" indexes for the headers this set writes itself (ECG, BTD, BCD).
    explicit TConversionOutputs(const QString& MeasurementFileName,
                                const TDataFileFormatSettings& Formats = DataFileFormatSettings());
    // Discards whatever was not committed.
    ~TConversionOutputs();
    TConversionOutputs(const TConversionOutputs&) = delete;
    TConversionOutputs& operator=(const TConversionOutputs&) = delete;

    // Completes or undoes the commit a killed conversion of that measurement left (from its
    // record), then removes, beside MeasurementFileName, the temporaries and backups left over
    // ("<base>.<ext>.~tmpXXXXXX", "<base>.<ext>.~bakXXXXXX", the temporaries of the atomic saves
    // of platform/AtomicFile among them; regular files only, nothing else). A backup no record
    // names whose target is missing is renamed back instead. A commit that cannot be finished
    // keeps its files for a later try and nothing is removed. Returns how many were removed;
    // only one conversion may run on the folder meanwhile.
    static int RemoveStaleTemporaries(const QString& MeasurementFileName);

    const QString& MeasurementFileName() const { return measurementFileName_; }
    // The measurement file name with the extension Ext ("DAT" or ".DAT").
    QString TargetName(const QString& Ext) const;

    // --- Raw input and the four files of every model --------------------------------------

    // Opens the raw input and creates the .DAB, .DAT, .DAC and .OOR temporaries (the listing
    // with its section-1 line), and for the heart-rate models the .HAT and .HAS with their ECG
    // headers. InputName is what the messages name; InputPath the file actually read when
    // that is a temporary of this set (a rotated .DAR), else empty. On a missing, unreadable
    // or empty input, or an output that cannot be created or whose target cannot be replaced,
    // shows the message, discards the set and returns false.
    bool SetupDataFiles(const QString& InputName, const QString& InputPath = {});

    TRawInput& Input() { return input_; }
    const QString& InputName() const { return inputName_; }
    // The input name's extension without its dot ("DAD"), as the input messages show it.
    QString InputExtension() const;
    // Ext + " File empty" / "No data in " + InputName + "\rTerminating conversion!".
    void ShowEmptyInputMessage() const;

    // --- Companion files (their headers: the pass, except BTD and BCD) --------------------
    // Each creates its temporary; on failure shows the message, discards the set and returns
    // false.
    bool OpenTnrFile() { return openCompanion(TOutputFile::Tnr); }
    bool OpenAccFile() { return openCompanion(TOutputFile::Acc); }
    bool OpenMnrFile() { return openCompanion(TOutputFile::Mnr); }
    bool OpenMhnFile() { return openCompanion(TOutputFile::Mhn); }
    bool OpenMagFile() { return openCompanion(TOutputFile::Mag); }
    bool OpenBmdFile() { return openCompanion(TOutputFile::Bmd); }
    bool OpenBadFile() { return openCompanion(TOutputFile::Bad); }
    // With the header of the corrected bin temperature / conductivity.
    bool OpenBtdFile() { return openCompanion(TOutputFile::Btd); }
    bool OpenBcdFile() { return openCompanion(TOutputFile::Bcd); }

    // The open writer of a text file, null when it is not open.
    TextWriter* File(TOutputFile Kind) const { return writers_[static_cast<std::size_t>(Kind)]; }
    // Finishes a text file now; a write error is kept and reported by Commit.
    void Close(TOutputFile Kind);
    void CloseInput();

    // --- Files written by others ------------------------------------------------------------

    // A new, empty temporary for the target with extension Ext, for a writer that takes a
    // path (TData::SaveToFile, RotateDadToDar). A later temporary for the same target
    // replaces an earlier one (the data set of the .DAT replaces the pass's text file). On
    // failure shows the message, discards the set and returns nothing.
    std::optional<QString> TemporaryFor(const QString& Ext);
    // A temporary for a target outside the measurement's own names (the sound files of a
    // measurement in their folder), committed with the rest; as TemporaryFor otherwise.
    std::optional<QString> TemporaryForTarget(const QString& Target);
    // The target could be replaced by a commit (no folder of that name, no fault injected).
    static bool CanReplace(const QString& Target);
    // Records that writing the temporary of Ext failed (ErrorText: path and reason; paths of
    // temporaries are replaced by the target's name). Commit then refuses.
    void SetWriteError(const QString& Ext, const QString& ErrorText);
    // Saves a data set to a temporary for its FileName (TData::SaveToFile with the target
    // path); false, with the error kept for Commit, when it cannot be written.
    bool SaveDataSet(TData& Set, const QString& Separator, const FormatSettings& Settings);
    // Has the set write its rows, as they come, to a temporary of this output set beside its
    // FileName (TData::StreamRowsTo); SaveDataSet later copies them behind the header, and
    // the rows' file goes once the set is saved, committed or discarded. On failure shows the
    // message, discards the set and returns false.
    bool StreamDataSet(TData& Set, const QString& Separator, const FormatSettings& Settings);

    // --- End ------------------------------------------------------------------------------------

    // An output failed so far (a write error the writers have already met, a failed save).
    bool WriteFailed() const;
    // Closes everything; when every output was written, checks that every target can be
    // replaced and renames each temporary over its target, the set as one step. On failure
    // shows "File handle error" (with the I/O error, or the target that cannot be replaced and
    // the system's reason), restores every target it had replaced, removes the
    // temporaries and returns false (where the restoring fails too, the files stay for the
    // next conversion's RemoveStaleTemporaries). A set discarded earlier returns false without
    // a message.
    bool Commit();
    // Closes everything and removes every temporary; the targets stay as they were.
    void Discard();
    bool Committed() const { return state_ == State::Committed; }
    bool Discarded() const { return state_ == State::Discarded; }

    // Why the last step failed (the final file's name and the reason).
    const QString& errorText() const { return error_; }
    // Text with the path of every temporary replaced by its target's name.
    QString WithFinalNames(QString Text) const;
    // The temporaries held now (not yet committed or discarded), the rows' files of streamed
    // data sets with them.
    std::vector<QString> Temporaries() const;

private:
    enum class State { Open, Committed, Discarded };
    struct Entry {
        QString Target;
        QString Temporary;
        THeldTemporary Held; // keeps the temporary from any sweep while the set is open
        std::unique_ptr<TextWriter> Writer; // null for files written by others
        int Kind = -1;                      // TOutputFile of a text file, else -1
        QString Error;
    };

    struct RowsFile {
        const TData* Set; // compared only: the set may be gone before the output set
        QString Target;
        QString Path;
        THeldTemporary Held;
    };

    bool openCompanion(TOutputFile Kind);
    // A new empty file beside Target ("<target>.~tmpXXXXXX"); empty, the fault shown and the
    // outputs discarded, when none can be created.
    THeldTemporary createTemporary(const QString& Target);
    void removeRowsFiles();
    // Lets go of every file as it is, as a killed process would (the commit record needs them).
    void abandon();
    // Creates the temporary for Target and records it; shows the message and discards on
    // failure.
    Entry* addEntry(const QString& Target);
    TextWriter* openText(TOutputFile Kind);
    void closeEntry(Entry& E);
    // Target cannot be created (Action "Cannot write") or replaced ("Cannot replace") for the
    // system error Error: keeps Action, the name and the reason, shows the box and discards.
    // A file another program holds gets the in-use text, any other error the kept one.
    void failOnFile(const QString& Action, const QString& Target, int Error);
    // "Cannot replace" Target, saying what is at its name, and that the user removes or renames
    // it and converts again.
    void failNotReplaceable(const QString& Target);
    // failOnFile's text and box without the discard; Reason where the error has no system code.
    void showFileFault(const QString& Action, const QString& Target, const QString& Reason, int Error);
    // Shows Reason + "\rTerminating conversion!" under Caption, keeps Reason, discards.
    void failWith(const QString& Caption, const QString& Reason);
    Entry* findTarget(const QString& Target);

    QString measurementFileName_;
    TDataFileFormatSettings formats_;
    TRawInput input_;
    QString inputName_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<RowsFile> rowsFiles_; // of streamed data sets: never renamed to a target
    std::array<TextWriter*, OutputFileCount> writers_{};
    State state_ = State::Open;
    QString error_;
};
