#pragma once
// Converting the current measurement's raw data again with the definitions in force now, and
// what follows it: the calibration tables, the derived files, a numbered copy of the whole
// converted set in the sequence's folder, the reports and data windows. Also the older raw
// files a retrieval kept ("n#name.DAD") that the user may convert instead.
//
// The conversion and its derived passes run on one worker while the GUI thread waits in the
// wait window; every window opens after the worker has been joined.
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// The numbered copies are kept (the "Previous" views and Data Trend > "Current" rely on
// them); no settings file holds it. Tests switch it.
extern bool KeepNumberedCopies;
void ResetReconversionSettings();

class TCurrentLogger;

// The extensions of the numbered copy, in copy order: DAT, CIT, DAB, OOR, the model's other
// keys of the recorder-files set-up, BPD (pressure models, not the temperature-only variant), BCD
// (models 6, 10, 25), A90, TSD and ROC when this run made them, TNR and ACC (models 17-20),
// MNR, MHN, MAG (18-20) and BMD when the magnetic bin temperature correction applies (model
// 20 or the recorder's flag) and is switched on, HAT and HAS, BTD (model 30, model 1 above
// firmware 1). Files that are missing are passed over by the copy.
QStringList ReconversionCopyExtensions(const TCurrentLogger& Logger, bool TsdMade, bool RocMade);

// Counter + "-" + MidFileName's base name + ".DAT".
QString NumberedCopyName(int Counter, const QString& MidFileName);
// Counter + 1, and on while ArchiveDir already holds a numbered copy of that number (its .DAT,
// name matched in any case).
int NextNumberedCopyCounter(const QString& ArchiveDir, const QString& MidFileName, int Counter);

// The number a kept file name starts with, before its first "-" or "#"; -1 without one.
int LeadingFileNumber(const QString& FileName);
// The names (no folder) in Folder matching Pattern ("*" any run, "?" one character, any
// case), ordered by their leading number, names without one last in name order.
QStringList PreviousDatFiles(const QString& Folder, const QString& Pattern);
// "*#" + the measurement's base name + ".DAD": the raw files a retrieval kept.
QString PreviousDatPattern(const QString& MidFileName);

// What a reconversion did, for the caller and for tests.
struct TReconversionResult {
    bool Converted = false;
    bool RbdFallback = false;  // the backup image was missing: the MID constants were used
    bool CopyMade = false;     // a numbered copy was made in this run
    bool Cancelled = false;    // the wait window's Cancel ended it (no copy, no window)
    QString ArchiveDir;        // folder of the numbered copies
    QString CopyDatFile;       // the copy's .DAT (full name) when one was made
    QStringList Copied;        // every copy made, in order
    QString ErrorText;         // folder or copy failures (already shown to the user)
    QString CitShown;          // the conversion report handed to the text viewer
    std::vector<std::pair<QString, int>> DataViews; // data windows opened: file and view kind
};

// Opens a data window of a file with a view kind; the data view by default, tests record.
using TDataFileViewer = std::function<void(const QString& FileName, int Kind)>;
void SetReconversionDataViewer(TDataFileViewer Viewer);
void ResetReconversionDataViewer();

// The reconversion of the shell's measurement. SourceFile empty: its own .DAD; else that raw
// file. Skip suppresses the text reports. GUI thread; returns once every window is open. A
// second call while one runs does nothing. The wait window offers Cancel: the pass it stops
// replaces nothing, the files finished before it stay, and no copy, counter or window follows.
TReconversionResult FileReconvertDataExecute(const QString& SourceFile, bool Skip);

// "Previous" after the user chose ChosenDad (full name of an "n#" raw file): its own .MIT is
// shown where it lies (the measurement's .MIT stays as it is), then it is reconverted.
TReconversionResult ReconvertPreviousDat(const QString& ChosenDad);
