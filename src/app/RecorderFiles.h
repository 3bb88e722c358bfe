#pragma once
// The recorder and measurement files: the start of the current measurement decoded from its
// ID-memory image, the archive copy of its converted files (both also run by the connect and
// the retrieval), and the openers of .RID, .INI and .MID files from disk or the recent lists.
#include "app/MainWindowState.h"
#include "app/RecorderIni.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class TCurrentLogger;

// The start of the measurement in Image: registers 18-23 plus the start delay of registers
// 62-65 (by the current recorder's delay encoding), moved to the whole minute the recorder
// starts on, with calendar carries; the retrieval's first row and GetStartTimes' start. The
// date as DecodeStartDate takes it, so a date no calendar has starts on the 1st of its month,
// as the schedule does; NoSuchDate, when given, says whether the registers held one.
TDateTime DecodeMidStartRegisters(std::span<const uint8_t> Image, bool* NoSuchDate = nullptr);

// ReconvertStart := the start of MidImage's measurement: registers 24-29 for a recorder whose
// firmware stores an absolute start time, else DecodeMidStartRegisters. With ShowErrors a
// date no calendar has shows "Error in recorder MID start date" (the start is still the 1st of
// its month), and registers 24-29 their own boxes. Runs on workers too: reads MidImage,
// CurrentLogger and the model tables, writes only ReconvertStart, shows nothing without
// ShowErrors.
void DecodeMidStartTime(bool ShowErrors);

// --- Archive copies ---------------------------------------------------------------------------

// The extensions (upper case, no dot) whose files of a measurement are archived for the
// recorder: DAT, CIT, DAB, OOR, every kind of its recorder-files set-up section, and the
// companion files of its model.
QStringList ArchiveExtensions(const TCurrentLogger& Logger);

struct TArchiveResult {
    bool Ok = false;
    QString ArchiveDir; // data path + sequence number, without trailing "/"
    QString LastCopy;   // full name of the last file copied; empty when none was
    QStringList Copied; // the copies made, in order
    QString ErrorText;  // what failed (folder, or each copy with path and reason)
};

// Makes the sequence's archive folder ArchiveDir unless it is there (MakeFolder); false with
// ErrorText ("Cannot create " + folder + ": " + why: what is there when it is no folder of its
// own, a link, a file, a FIFO, or the system's reason).
bool MakeArchiveFolder(const QString& ArchiveDir, QString& ErrorText);

// Copies MidFileName's files with each extension that exists (the extension matched in any
// case) into DataPath + SequenceNr as "0-" + base name + "." + extension, each copy replacing
// an earlier one only once complete. A folder that cannot be made stops it ("Cannot create " +
// folder); a copy that fails is named in ErrorText and the others are still made, and so is
// anything but a regular file at a source's name (a link, a FIFO, a folder, a device).
TArchiveResult ArchiveMeasurementFiles(const QString& DataPath, int SequenceNr, const QString& MidFileName,
                                       const QStringList& Extensions);

// The main window's archive step after a retrieval: the current measurement (shell's data
// path and MID file, CurrentLogger's sequence number and model). The numbered-copy state then
// names the last copy and is no numbered copy. A failure gives False and its text goes to
// ErrorText when given, else into an error box; the steps after it run on. ArchiveDir, when
// given, receives the folder.
bool ArchiveConvertedFiles(QString* ArchiveDir = nullptr, QString* ErrorText = nullptr);

// --- Opening recorder and measurement files -------------------------------------------------

// The file dialogs the openers ask; the window registers Qt's, tests script them. Each
// returns empty when the user cancels. Filter is a Qt filter string.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual QString OpenOne(const QString& Title, const QString& Folder, const QString& Filter,
                            const QString& FileName) = 0;
    virtual QStringList OpenMany(const QString& Title, const QString& Folder, const QString& Filter) = 0;
    virtual QString ChooseFolder(const QString& Title, const QString& Folder) = 0;
};
// Without a registration every dialog is cancelled.
void SetFileDialogs(std::shared_ptr<IFileDialogs> Dialogs);
IFileDialogs& FileDialogs();

// The open dialog's filter pairs 0..8 as Qt filter strings ("Screenshots (*.JPG)"). Pair 6
// takes the edition's data-file pattern. Empty outside 0..8.
QString OpenDialogFilter(int Pair, int Edition);
// The open dialog with only that pair; empty when nothing was chosen.
QString ExecuteOpenDialog(const QString& Title, const QString& Folder, int Pair, const QString& FileName);

// What the openers need of the main window beside the program-wide state.
class IRecorderFilesView {
public:
    virtual ~IRecorderFilesView() = default;
    virtual TMainWindowState& WindowState() = 0;
    // The current recorder's settings file read into the program-wide settings and
    // RecentMeasurements; what it says of the last retrieval (DataPath empty when it named none).
    virtual TRecorderIniSaved ReadRecorderIniSaved() = 0;
    // An error text (file and reason), empty when saved.
    virtual QString WriteRecorderIni() = 0;
    virtual void WriteAppSettings() = 0;
    // "LF", "LM": the name moved to the front and the menu rebuilt; RefreshRecentMenu only rebuilds.
    virtual void UpdateRecentMenu(const QString& Prefix, const QString& FileName) = 0;
    virtual void RefreshRecentMenu(const QString& Prefix) = 0;
    virtual void SetStatusText(int Panel, const QString& Text) = 0;
    virtual void SetCaption(const QString& Caption) = 0;
    // Quiet: a missing file is passed over without a box.
    virtual void ViewTextFile(const QString& FileName, bool Quiet) = 0;
    virtual void ViewDataFile(const QString& FileName, int Kind) = 0;
    // "&Reconvert Definitions" enabled once a measurement is open.
    virtual void EnableReconvertDefinitions() = 0;
};

// The sequence number of a measurement file name (without folder and extension, any case) of
// Recorder, a recorder of Model: the decimal digits before the recorder part, which starts at
// the first occurrence of the model's ID prefix (model 23: also "V"). Nothing for a name of
// another recorder, an empty or non-decimal sequence part, or a number beyond int.
std::optional<int> MidSequenceFromName(const QString& BaseName, TLoggerType Model, const QString& Recorder);

// The prefix OpenRecorderFile takes a model from: the first character and up to two letters
// after it, upper-cased ("m0123.rid" -> "M", "TTx12.INI" -> "TTX").
QString RecorderFilePrefix(const QString& FileName);

// RidImage from FileName after its size and type code are checked on a scratch copy, so a
// refused file changes nothing; then the window's recorder files, the repaired battery
// registers written back only when repaired, the sequence settings "MS-RID". UseRidFolder:
// the data path becomes the file's folder and the recorder's settings file is read.
bool OpenRidFile(IRecorderFilesView& View, const QString& FileName, bool UseRidFolder);
// MidImage from a measurement file of the current recorder, and what it derives.
bool OpenMidFile(IRecorderFilesView& View, const QString& FileName);
// OpenMidFile, then the estimate, clock files and reports of the measurement.
bool OpenMeasurement(IRecorderFilesView& View, const QString& FileName, bool Quiet);
// The newest recent measurement with UseLatest, else the user browses for one.
bool SelectMeasurement(IRecorderFilesView& View, bool UseLatest);
// Recorder report (.RIT) and the calibration from RidImage.
void DecodeRidInformation();
// A recorder's .INI or .RID, its reports, and (SelectMeasurementAfter) a measurement. False
// when nothing was opened; the previous recorder then stays current.
bool OpenRecorderFile(IRecorderFilesView& View, const QString& FileName, bool SelectMeasurementAfter,
                      bool AllowTypeChange, bool CloseChildren, bool Quiet);

// The recent-item and menu commands; Entry is the list's own entry.
bool OpenRecentRecorder(IRecorderFilesView& View, const QString& Entry);    // LF1Click
bool OpenRecentMeasurement(IRecorderFilesView& View, const QString& Entry); // LM1Click
bool BrowseForRecorderFile(IRecorderFilesView& View);                       // Ctrl+O
bool OpenLatestMeasurement(IRecorderFilesView& View);                       // FileOpenLatestMeasurementExecute
