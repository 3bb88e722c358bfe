#pragma once
// "Convert All Files In Directory": for every recorder file (.RID) of a folder the newest of its
// measurements that still has its raw data is opened and converted again, and its data shown
// when asked for.
#include "app/WizardSteps.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IRecorderFilesView;

inline const QString ConvertDirectoryWizardName = QStringLiteral("Wizard_ConvertAllFilesInDirectory");
inline const QString ConvertDirectoryWizardTitle = QStringLiteral("Convert All Files In Directory");

// What the source form gives: the folder and its three boxes.
struct TConvertDirectoryOptions {
    QString Path;
    bool ViewDab = false; // "View DAB after conversion"
    bool ViewDat = false; // "View DAT after conversion"
    bool ViewOld = false; // "View previously converted"
};

// The form's OK rule: empty when Path is an existing folder, else the text the form shows.
QString ConvertDirectoryPathError(const QString& Path);

// The sequence number of a measurement's base name (any case) of Recorder: the decimal digits
// in front of the recorder name. Nothing for another recorder or a part that is no number.
std::optional<int> MeasurementNumberOf(const QString& BaseName, const QString& Recorder);

// Among Folder's "*" + Recorder + ".MID" files with a ".DAD" beside them, the one with the
// highest number (10 after 2); empty when there is none.
QString NewestConvertibleMeasurement(const QString& Folder, const QString& Recorder);

// What the convert step calls. The defaults: OpenRecorderFile (no measurement chosen, type
// change allowed, children kept, quiet), OpenMeasurement (quiet), the reconversion of the
// measurement opened with its text reports suppressed, and the window's data view. Reconvert
// says whether the data was converted.
struct TConvertDirectoryOperations {
    std::function<bool(const QString& RidFile)> OpenRecorder;
    std::function<bool(const QString& MidFile)> OpenMeasurement;
    std::function<bool()> Reconvert;
    std::function<void(const QString& FileName, int Kind)> ViewData;
};
TConvertDirectoryOperations DefaultConvertDirectoryOperations(IRecorderFilesView& View);

// What one run did, per recorder file (for the log and for tests).
struct TConvertDirectoryEntry {
    QString RidFile;
    QString MidFile; // empty: no measurement with raw data
    bool Skipped = false;
    bool Reconverted = false; // converted in this run
    bool Failed = false;      // its conversion failed: its earlier files are not shown as new
};

// ConvertDirectoryStep's work: every recorder file of Options.Path in name order. A recorder
// without a measurement that has raw data is passed over silently; one whose newest measurement
// was converted before (.DAB) too, unless ViewOld; one whose recorder or measurement file does
// not open is skipped, so no other recorder's data is converted in its place. "After SS View"
// is off while the files open and "After Recon View DAT" while the reconversion runs; both are
// given back also when something throws.
std::vector<TConvertDirectoryEntry> ConvertDirectory(const TConvertDirectoryOptions& Options,
                                                     const TConvertDirectoryOperations& Operations);

// The source form: shows Options, on OK stores the choice into it and gives true.
using TConvertDirectorySourceForm = std::function<bool(TConvertDirectoryOptions& Options)>;

// "Settings/Source" (the form; OK 1, else 0) and "Convert Files" (always 1). The options live
// as long as the steps, so the form's choice is there again at the next run.
std::vector<TWizardStep> ConvertDirectoryWizardSteps(TConvertDirectorySourceForm SourceForm,
                                                     std::function<TConvertDirectoryOperations()> Operations);
