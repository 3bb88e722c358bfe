/*
 * Runs through a folder's recorder files and, for each, picks a measurement, opens the pair,
 * converts it if needed and shows the results. The work on files and windows goes through a set of
 * replaceable operations. Their order matters: the recorder is opened before its measurement, and
 * the reconversion takes no file name but works on what was opened. An entry that is skipped or
 * fails is recorded and the run goes on to the next. The two wizard steps share one options
 * object, filled by the first and read by the second.
 */
#include "app/WizardConvertDirectory.h"

#include "app/Reconversion.h"
#include "app/RecorderFiles.h"
#include "core/EventLog.h"
#include "core/ViewAfterConversion.h"
#include "core/VornUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Sets a switch for a while and gives the old value back however the scope ends.
class TSwitchOff {
public:
    // The old value is saved before the switch is cleared, so nested guards on one switch unwind
    // correctly.
    explicit TSwitchOff(bool& Switch) : switch_(Switch), old_(Switch) { Switch = false; }
    ~TSwitchOff() { switch_ = old_; }
    // A copy would write the old value back a second time, perhaps after the switch had been
    // changed again.
    TSwitchOff(const TSwitchOff&) = delete;
    TSwitchOff& operator=(const TSwitchOff&) = delete;

private:
    // Held by reference, so the switch must outlive the guard.
    bool& switch_;
    bool old_;
};

// Base comes without an extension; callers take an empty result as "no such file".
QString withExtension(const QString& Base, const char* Extension) {
    return TQvFile::FindExisting(Base + QLatin1String(Extension));
}

void log(const QString& Text) {
    EventLog::Write(ConvertDirectoryWizardTitle + QStringLiteral(": ") + Text);
}

} // namespace

QString ConvertDirectoryPathError(const QString& Path) {
    if (!Path.trimmed().isEmpty() && QFileInfo(Path.trimmed()).isDir())
        return {};
    return QStringLiteral("Selected path is not a valid directory");
}

// "12T1234" with recorder "T1234" gives 12. With recorder "234" the rest is "12T1", which is
// refused, so a recorder whose name merely ends alike does not match.
std::optional<int> MeasurementNumberOf(const QString& BaseName, const QString& Recorder) {
    if (Recorder.isEmpty() || !BaseName.endsWith(Recorder, Qt::CaseInsensitive))
        return std::nullopt;
    const QString number = BaseName.left(BaseName.size() - Recorder.size());
    // The empty test is needed because all_of is true for an empty range. Checking digits by hand
    // also keeps out the signs toInt would accept.
    if (number.isEmpty() ||
        !std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // Digits alone can still overflow an int; such a name counts as no measurement.
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString NewestConvertibleMeasurement(const QString& Folder, const QString& Recorder) {
    QString best;
    // Starts below 0 so that a measurement numbered 0 can be chosen. On equal numbers, such as 2
    // and 02, the first one listed stays.
    int bestNumber = -1;
    const QDir dir(Folder);
    for (const QString& name :
         TQvDirectory::ListFiles(Folder, QStringLiteral("*") + Recorder + QStringLiteral(".MID"))) {
        const QString base = QFileInfo(name).completeBaseName();
        const auto number = MeasurementNumberOf(base, Recorder);
        if (!number || *number <= bestNumber)
            continue;
        // Tested before bestNumber is raised: if 10 has no raw data and 2 does, 10 must not shut
        // out 2.
        if (withExtension(dir.filePath(base), ".DAD").isEmpty())
            continue;
        bestNumber = *number;
        best = dir.filePath(name);
    }
    return best;
}

// The operations keep a pointer to View, so it must outlive them.
TConvertDirectoryOperations DefaultConvertDirectoryOperations(IRecorderFilesView& View) {
    IRecorderFilesView* view = &View;
    TConvertDirectoryOperations ops;
    ops.OpenRecorder = [view](const QString& Rid) {
        return OpenRecorderFile(*view, Rid, false, true, false, true);
    };
    ops.OpenMeasurement = [view](const QString& Mid) { return OpenMeasurement(*view, Mid, true); };
    ops.Reconvert = [] { return FileReconvertDataExecute(QString(), true).Converted; };
    ops.ViewData = [view](const QString& FileName, int Kind) { view->ViewDataFile(FileName, Kind); };
    return ops;
}

std::vector<TConvertDirectoryEntry> ConvertDirectory(const TConvertDirectoryOptions& Options,
                                                     const TConvertDirectoryOperations& Operations) {
    std::vector<TConvertDirectoryEntry> done;
    const QDir dir(Options.Path);
    for (const QString& ridName : TQvDirectory::ListFiles(Options.Path, QStringLiteral("*.RID"))) {
        TConvertDirectoryEntry entry;
        entry.RidFile = dir.filePath(ridName);
        entry.MidFile = NewestConvertibleMeasurement(Options.Path, QFileInfo(ridName).completeBaseName());
        if (entry.MidFile.isEmpty()) {
            entry.Skipped = true;
            done.push_back(entry);
            continue;
        }
        const QFileInfo mid(entry.MidFile);
        const QString base = dir.filePath(mid.completeBaseName());
        // A .DAB beside the measurement marks it as converted before. With ViewOld such an entry
        // is still opened and shown, but not converted again.
        const bool converted = !withExtension(base, ".DAB").isEmpty();
        if (converted && !Options.ViewOld) {
            entry.Skipped = true;
            done.push_back(entry);
            continue;
        }

        bool opened = false;
        {
            // The inner block ends the guard right after the files are opened, so the switch has
            // its old value back before the conversion starts.
            TSwitchOff quiet(ViewAfterConversion.AfterSequenceSelection);
            // Stops at the first failure, so no measurement is opened on a recorder that did not
            // open. An operation that is not set counts as a failure.
            opened = Operations.OpenRecorder && Operations.OpenRecorder(entry.RidFile) &&
                     Operations.OpenMeasurement && Operations.OpenMeasurement(entry.MidFile);
        }
        if (!opened) {
            // The shell would still hold the previous recorder: converting now would convert it.
            log(QStringLiteral("skipped ") + entry.RidFile + QStringLiteral(" (") + mid.fileName() +
                QStringLiteral(" did not open)"));
            entry.Skipped = true;
            done.push_back(entry);
            continue;
        }
        if (!converted && Operations.Reconvert) {
            TSwitchOff noView(ViewAfterConversion.AfterReconversionDat);
            entry.Reconverted = Operations.Reconvert();
            if (!entry.Reconverted) {
                // Its message was shown; whatever files lie there are not this run's.
                log(QStringLiteral("conversion of ") + entry.MidFile + QStringLiteral(" failed"));
                entry.Failed = true;
                done.push_back(entry);
                continue;
            }
        }
        // Looks the file up only when called, after the conversion, so files just written are
        // found. A missing one is logged and the entry still counts as done.
        const auto view = [&](const char* Extension, int Kind) {
            const QString file = withExtension(base, Extension);
            if (file.isEmpty())
                log(base + QLatin1String(Extension) + QStringLiteral(" not found"));
            else if (Operations.ViewData)
                Operations.ViewData(file, Kind);
        };
        if (Options.ViewDat)
            view(".DAT", 1);
        if (Options.ViewDab)
            view(".DAB", 4);
        done.push_back(entry);
    }
    return done;
}

std::vector<TWizardStep>
ConvertDirectoryWizardSteps(TConvertDirectorySourceForm SourceForm,
                            std::function<TConvertDirectoryOperations()> Operations) {
    // Both steps hold this pointer, which is how the form's choice reaches the conversion.
    auto options = std::make_shared<TConvertDirectoryOptions>();
    return {
        {QStringLiteral("Settings/Source"),
         [options, SourceForm](QString&, int) -> uint8_t {
             // Without a form the step gives 0, the same as a cancelled one.
             return SourceForm && SourceForm(*options) ? 1 : 0;
         }},
        {QStringLiteral("Convert Files"),
         [options, Operations](QString&, int) -> uint8_t {
             // The operations are fetched anew at each run. Without a source for them an empty set
             // is passed, with which nothing opens and each entry is skipped.
             ConvertDirectory(*options, Operations ? Operations() : TConvertDirectoryOperations{});
             return 1;
         }},
    };
}
