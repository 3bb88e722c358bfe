/*
 * Opens recorder images (.RID) and measurement images (.MID) into the session's shared state,
 * works out when a measurement started, and copies converted files into a folder per sequence. A
 * recorder is loaded by OpenRidFile and finished by afterRecorderOpened; a measurement is loaded
 * by OpenMidFile and, except in OpenLatestMeasurement, finished by afterMeasurementOpened. They
 * share CurrentLogger, CurrentRecorder() and the view's window state. The recorder has to come
 * first, because a .MID name is checked against the current model and recorder name.
 * OpenRecorderFile also saves the session beforehand and puts it back when a load fails.
 */
#include "app/RecorderFiles.h"
#include "conversion/CalibrationConstants.h"
#include "conversion/OutOfRange.h"
#include "core/EventLog.h"
#include "core/SequenceServices.h"
#include "recorder/CalibRanges.h"
#include "operations/CalibReports.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderReport.h"
#include "recorder/RegisterDumps.h"
#include "operations/SettingsTools.h"
#include "operations/UplDef.h"
#include "core/EditionNames.h"
#include "core/ImageBytes.h"
#include "core/ViewAfterConversion.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"

#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "conversion/MidDecoder.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/ProductionMode.h"
#include "core/GlobalVariables.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/ProgramTitle.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "operations/RecorderSettingsFiles.h"
#include "platform/IniFile.h"
#include "recorder/Recorder.h"
#include "conversion/RidCalibration.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <span>

namespace {

// A register for which the image yields no byte reads as 0, so the decoding here needs no length
// checks of its own.
uint8_t reg(std::span<const uint8_t> image, int r) {
    return ImageByte(image, r).value_or(0);
}

bool isOneOf(int m, std::initializer_list<int> models) {
    for (const int x : models) {
        if (m == x)
            return true;
    }
    return false;
}

// Only a dot behind the last slash counts: "a.b/12V100" stays whole, because its dot belongs to
// the folder. A name with neither dot nor slash also stays whole, both positions being -1.
QString withoutExtension(const QString& name) {
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > slash ? name.left(dot) : name;
}

} // namespace

// --- Start of the measurement --------------------------------------------------------------------

TDateTime DecodeMidStartRegisters(std::span<const uint8_t> Image, bool* NoSuchDate) {
    // The date's validity is only passed on through NoSuchDate; a start is computed and returned
    // in either case, and the caller decides whether to show an error.
    const TStartDate date = DecodeStartDate(Image);
    if (NoSuchDate)
        *NoSuchDate = date.NoSuchDate;
    // An impossible value becomes 0 and is not cut to the limit: hour 24 gives 0, not 23. One bad
    // register therefore leaves the other parts of the time usable.
    const auto inRange = [](int v, int high) { return v <= high ? v : 0; };
    const int hour = inRange(reg(Image, 23), 23);
    const int minute = inRange(reg(Image, 22), 59);
    const int second = inRange(reg(Image, 21), 59);

    // Only the delay's minutes and seconds are checked here. Its days and hours enter the sum as
    // decoded, and the carry below turns any excess hours into days.
    TStartDelay delay = DecodeStartDelay(Image);
    if (delay.Minutes > 59)
        delay.Minutes = 0;
    if (delay.Seconds > 59)
        delay.Seconds = 0;

    // Whole seconds carried into days, so that the day count never picks up a rounding error.
    // The first measurement, as the retrieval stamps it and the reports give it: on a whole minute.
    const int64_t seconds = int64_t{hour} * 3600 + minute * 60 + second + int64_t{delay.Days} * 86400 +
                            int64_t{delay.Hours} * 3600 + int64_t{delay.Minutes} * 60 + delay.Seconds +
                            WholeMinuteCorrection(second, delay.Seconds);
    // Example with a correction of 0: a start at 23:50:00 delayed by 1 h 15 min gives 85800 + 4500
    // = 90300 seconds. That is one day and a rest of 3900, so the result is 01:05:00 on the next
    // day.
    const int64_t rest = seconds % 86400;
    return date.Date() + static_cast<TDateTime>(seconds / 86400) +
           EncodeTime(static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60),
                      static_cast<int>(rest % 60), 0);
}

// The source depends on the firmware: with feature B the start comes from SourceMidImage and the
// callee gets ShowErrors; otherwise it comes from the registers of MidImage, and a nonexistent
// date is reported here.
void DecodeMidStartTime(bool ShowErrors) {
    TDateTime start = 0;
    if (CurrentLogger && CurrentLogger->HasFirmwareFeatureB()) {
        start = DecodeStartDateTime(SourceMidImage, ShowErrors);
    } else {
        bool noSuchDate = false;
        start = DecodeMidStartRegisters(CurrentRecorder().MidImage, &noSuchDate);
        if (noSuchDate && ShowErrors)
            VornMessageBox(QStringLiteral("Error in recorder MID start date"), QString(), MB_ICONERROR);
    }
    // A TDateTime holds whole days before the point and the time of day behind it, so 45000.25 is
    // stored as date 45000 and time 0.25, which is 06:00.
    ConversionSettings().ReconvertStart.Date = std::floor(start);
    ConversionSettings().ReconvertStart.Time = start - std::floor(start);
}

// --- Archive copies ---------------------------------------------------------------------------------

QStringList ArchiveExtensions(const TCurrentLogger& Logger) {
    const int m = Logger.GetLoggerType();
    QStringList list = {QStringLiteral("DAT"), QStringLiteral("CIT"), QStringLiteral("DAB"),
                        QStringLiteral("OOR")};
    // Each key in the recorder's section of the setup is itself an extension. Upper case makes it
    // comparable with the fixed entries, since removeDuplicates below distinguishes case.
    for (const QString& key : RecorderFilesSetup().ReadSection(RecorderFilesSection(Logger)))
        list << key.toUpper();
    if (LoggerHasPressure[m] && !Logger.IsTVariant())
        list << QStringLiteral("BPD");
    if (isOneOf(m, {6, 10, 25}))
        list << QStringLiteral("BCD");
    list << QStringLiteral("A90");
    if (Logger.Has3DTilt()) {
        list << QStringLiteral("TNR") << QStringLiteral("ACC");
        if (m != KvoTiltNr)
            list << QStringLiteral("MNR") << QStringLiteral("MHN") << QStringLiteral("MAG");
    }
    list << QStringLiteral("HAT") << QStringLiteral("HAS");
    if (isOneOf(m, {25, 30, 31}) || (m == MoorlinGTnr && Logger.Firmware >= 2))
        list << QStringLiteral("BTD");
    // The setup section may name an extension that is also added here. Without this step the same
    // file would be copied and listed twice; the first occurrence keeps its place.
    list.removeDuplicates();
    return list;
}

bool MakeArchiveFolder(const QString& ArchiveDir, QString& ErrorText) {
    // A link in the folder's place would take the copies somewhere else: it is named as such,
    // as is a file or anything else there.
    if (QString why; !MakeFolder(ArchiveDir, why)) {
        ErrorText = QStringLiteral("Cannot create ") + ArchiveDir + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

TArchiveResult ArchiveMeasurementFiles(const QString& DataPath, int SequenceNr, const QString& MidFileName,
                                       const QStringList& Extensions) {
    TArchiveResult r;
    r.ArchiveDir = TQvDirectory::SetTrailingBackslash(DataPath, true) + QString::number(SequenceNr);
    if (!MakeArchiveFolder(r.ArchiveDir, r.ErrorText))
        return r;
    // The source is the .MID path without its extension. For sequence 12 and ".../12V100.MID", the
    // extension DAT is looked for as ".../12V100.DAT" and copied to "0-12V100.DAT" in the folder
    // "12" under the data path.
    const QString source = withoutExtension(MidFileName);
    const QString copyBase =
        r.ArchiveDir + QStringLiteral("/0-") + withoutExtension(QFileInfo(MidFileName).fileName());
    QStringList failures;
    for (const QString& ext : Extensions) {
        // A missing file is one the model or this conversion does not make; anything but a
        // regular file at the name is refused by the copy, which names it.
        const QString from = TQvFile::FindExisting(source + u'.' + ext);
        if (from.isEmpty())
            continue;
        const QString to = copyBase + u'.' + ext;
        QString error;
        // A failed copy is noted and the loop goes on, so one locked or unreadable file does not
        // keep the others out of the archive.
        if (!CopyFileAtomically(from, to, error)) {
            failures << error;
            continue;
        }
        r.Copied << to;
        // After the loop this is the last successful copy in the order of Extensions; it stays
        // empty when nothing was copied. ArchiveConvertedFiles relies on that.
        r.LastCopy = to;
    }
    // Files that do not exist are no failures, so the result is Ok even when not a single file was
    // copied.
    r.Ok = failures.isEmpty();
    if (!r.Ok)
        r.ErrorText = QStringLiteral("Cannot copy into the archive folder:\r") + failures.join(u'\r');
    return r;
}

bool ArchiveConvertedFiles(QString* ArchiveDir, QString* ErrorText) {
    // Without a recorder the result is false, but no message appears and neither output text is
    // written.
    if (!CurrentLogger)
        return false;
    const TArchiveResult r = ArchiveMeasurementFiles(DataFolders().GetDataPath(), CurrentLogger->SequenceNumber,
                                                     CurrentFiles().MidFileName(), ArchiveExtensions(*CurrentLogger));
    if (ArchiveDir)
        *ArchiveDir = r.ArchiveDir;
    // The copy state follows the last file that was really copied, even when others failed. With
    // no copy at all it keeps its former name.
    if (!r.LastCopy.isEmpty()) {
        TNumberedCopyState& copy = CurrentFiles().NumberedCopyState();
        copy.FileName = r.LastCopy;
        copy.NumberedCopy = false;
    }
    if (!r.Ok) {
        // A caller that passes ErrorText takes over the reporting; the message box appears only
        // when there is no such caller, so an error is not shown twice.
        if (ErrorText)
            *ErrorText = r.ErrorText;
        else
            VornMessageBox(r.ErrorText, QString(), MB_ICONERROR);
    }
    return r.Ok;
}

// ============================================================================================
// Opening recorder and measurement files

namespace {

// Null until SetFileDialogs is called; FileDialogs then falls back to CancelledDialogs, so callers
// need no null check.
std::shared_ptr<IFileDialogs> fileDialogs;

// Answers each dialog with an empty result, which the callers here treat as a cancelled choice, so
// the commands also run where no dialogs are registered.
class CancelledDialogs final : public IFileDialogs {
public:
    QString OpenOne(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QStringList OpenMany(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
};

// Without a current recorder the helpers assume KvoBrivoNr and firmware 1, so that table lookups
// and model comparisons work without a null check.
TLoggerType openerModel() { return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr; }
int openerModelNr() { return static_cast<int>(openerModel()); }
uint8_t openerFirmware() { return CurrentLogger ? CurrentLogger->Firmware : 1; }

// Only the last suffix is cut, so "d/a.b.rid" becomes "d/a.b". A bare file name gets "./" in
// front, because QFileInfo::path() returns "." for it.
QString baseWithoutExtension(const QString& FileName) {
    const QFileInfo info(FileName);
    return info.path() + QLatin1Char('/') + info.completeBaseName();
}

QString withExtension(const QString& FileName, const QString& Extension) {
    return baseWithoutExtension(FileName) + Extension;
}

// A companion file in whatever case its extension exists.
QString existingCompanion(const QString& FileName, const QString& Extension) {
    return TQvFile::FindExisting(withExtension(FileName, Extension));
}

bool companionExists(const QString& FileName, const QString& Extension) {
    return QFileInfo::exists(existingCompanion(FileName, Extension));
}

void updateCaption(IRecorderFilesView& View) {
    View.SetCaption(MainCaption(ProgramTitle(), CurrentLogger ? CurrentLogger->GetDisplayName() : QString(),
                                CurrentLogger ? CurrentLogger->RecorderName : QString(), View.WindowState().DataPath));
}

// The image back to its file, for a repair only: an unchanged file keeps its bytes and date,
// and read-only media open as well. A failed write is logged; the opening goes on.
void writeBackRepairedImage(std::vector<uint8_t>& Image, const QString& FileName, int Length) {
    if (!FixDefaultBpRegisters(Image))
        return;
    // Element 0 of the image is not written; the file receives elements 1 to count. The count is
    // held to what the image has: with 257 elements and a Length of 512 it is 256.
    const auto count = static_cast<std::size_t>(std::max(0, std::min<int>(Length, static_cast<int>(Image.size()) - 1)));
    QString error;
    if (!SaveFileAtomically(FileName, std::span<const uint8_t>(Image).subspan(1, count), &error))
        EventLog::Write(QStringLiteral("Repaired battery registers not saved: ") + error);
}

// The saved byte count fills two fields, the memory in use and the byte count for a retrieval, so
// both agree after a recorder was opened from its settings.
void applyRetrievalFromIni(const TRecorderIniSaved& Saved, TMainWindowState& State) {
    State.Files.SeqNr = Saved.LastUplSeqNr;
    CurrentRecorder().MeasurementCount = Saved.LastUplNrData;
    CurrentRecorder().MemoryUsedBytes = Saved.LastUplNrByte;
    CurrentRecorder().RetrieveUserByteCount = Saved.LastUplNrByte;
}

// The file name is built from RecorderName, which must therefore be set before the call. The name
// is stored even when there is no such file; RbdLoaded tells whether an image was read.
void loadBackupImage(TMainWindowState& State) {
    const QString name = CurrentLogger ? CurrentLogger->RecorderName : QString();
    State.Files.RbdFileName = State.RbdDir + QLatin1Char('/') + name + QStringLiteral(".RBD");
    CurrentRecorder().RbdLoaded = QFileInfo::exists(TQvFile::FindExisting(State.Files.RbdFileName)) &&
                LoadRbdImage(TQvFile::FindExisting(State.Files.RbdFileName));
}

// The RID's calibration layout depends on the model and, for model 1, on the firmware: model 1
// with firmware 1 takes the general route, with firmware 2 the same one as model 30.
void loadCalibrationFromRid() {
    const int m = openerModelNr();
    if (m == 30 || (m == 1 && openerFirmware() > 1))
        LoadTicCalibration(CurrentRecorder().RidImage, QStringLiteral("RID"), CurrentRecorder().CalibSlots);
    else if (m == 35)
        LoadLcCalibration(CurrentRecorder().RidImage, QStringLiteral("RID"), CurrentRecorder().CalibSlots);
    else
        LoadRidCalibration();
}

// Steps 1-5 after a recorder file was opened: calibration, reports, clock comparison.
// AskForReport: the question before a missing .RIT is made (else it is made at once).
void afterRecorderOpened(IRecorderFilesView& View, bool Quiet, bool AskForReport) {
    TMainWindowState& state = View.WindowState();
    // Pending values belong to a measurement opened earlier and must not be applied to the
    // recorder that was just opened.
    ClearRamPendingValues();
    loadBackupImage(state);
    CurrentRecorder().RidBase = baseWithoutExtension(state.Files.RidFileName);
    loadCalibrationFromRid();
    if (CurrentLogger) {
        CurrentLogger->NoRecorder = false;
        // No measurement is selected yet, so the sequence number goes back to 0 and status panel 1
        // is emptied. OpenMidFile fills both again.
        CurrentLogger->SetSequenceNumber(0);
    }
    View.SetStatusText(1, QString());
    CalcMeasCountFromImage(CurrentRecorder().RidImage);

    const QString rit = existingCompanion(state.Files.RidFileName, QStringLiteral(".RIT"));
    if (QFileInfo::exists(rit)) {
        // With AskForReport false the first test already decides and no question appears.
        // DecodeRidInformation runs only on this branch: an existing .RIT is shown as it is, and a
        // cancelled question skips the whole decoding, not just the file.
        View.ViewTextFile(rit, Quiet);
    } else if (!AskForReport || VornMessageBox(QStringLiteral("Make a new RIT file"), QStringLiteral("*.RIT File Not Found"),
                                               MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        DecodeRidInformation();
        View.ViewTextFile(CurrentRecorder().RidBase + QStringLiteral(".RIT"), Quiet);
    }
    // False together with an empty error text means that there is no report to show and nothing
    // went wrong, so only a real error text is logged. The calibration loaded above must be in
    // place before this call.
    if (WriteCalibReports())
        View.ViewTextFile(CurrentRecorder().RidBase + QStringLiteral(".RCI"), Quiet);
    else if (!CalibReportsErrorText().isEmpty())
        EventLog::Write(CalibReportsErrorText());
    // The .CCT file is derived from the clock file, so it is tried only after that was read. A
    // failed write is logged and does not stop the opening.
    if (ReadRidClkFile() && !WriteRidCctFile())
        EventLog::Write(ClockFilesErrorText());
}

// The measurement's estimate, clock files and reports after OpenMidFile.
void afterMeasurementOpened(IRecorderFilesView& View, bool Quiet, bool EstimateAlways) {
    TMainWindowState& state = View.WindowState();
    const QString mid = state.Files.MidFileName;
    View.EnableReconvertDefinitions();
    // Model 13 with firmware 8 gets no estimate on the ordinary path. OpenRecentMeasurement passes
    // EstimateAlways and gets one for it too.
    if (EstimateAlways || !(openerModelNr() == 13 && openerFirmware() == 8))
        SequenceServices().EstimateNmsDuration(2);
    if (ReadMidClkFile()) {
        if (!WriteMidCctFile())
            EventLog::Write(ClockFilesErrorText());
        // The drift must be calculated before WriteMcdFile. The failed writes around it are logged
        // only, so the measurement stays open without these files.
        CalcRecorderClockDrift();
        if (!WriteMcdFile())
            EventLog::Write(ClockFilesErrorText());
    } else {
        // Without a readable clock file the flag is cleared, so that a drift calculated for an
        // earlier measurement does not pass as this one's.
        CurrentRecorder().ClockDriftValid = false;
    }
    View.ViewTextFile(existingCompanion(mid, QStringLiteral(".MIT")), Quiet);
    if (openerModelNr() == 7) {
        LoadGpsCodeFormatFromMid();
        View.ViewTextFile(existingCompanion(mid, QStringLiteral(".GPS")), Quiet);
        View.ViewTextFile(existingCompanion(mid, QStringLiteral(".POS")), Quiet);
    }
    if (ViewAfterConversion.AfterSequenceSelection)
        View.ViewDataFile(mid, 1);
    // Only files that do not exist yet are made, so opening a measurement again leaves them alone.
    // The .MDR additionally needs an existing .MDD.
    if (ProductionMode) {
        if (!companionExists(mid, QStringLiteral(".MET")))
            WriteMetFile(mid);
        if (!companionExists(mid, QStringLiteral(".MRT")))
            WriteMrtFile(mid);
        if (companionExists(mid, QStringLiteral(".MDD")) && !companionExists(mid, QStringLiteral(".MDR")))
            WriteMdrFile(mid);
    }
}

// True means that the file is gone and the user has been told; the caller then stops without a
// message of its own.
bool missingRecentFile(const QString& Entry, const QString& Caption) {
    if (QFileInfo::exists(Entry))
        return false;
    VornMessageBox(Entry + QStringLiteral("\rPlease use the browser"), Caption, MB_OK | MB_ICONWARNING);
    return true;
}

// The current model is tried first, so a prefix shared by several models causes no type change.
// Otherwise the first allowed model in table order is taken. No value means the file is refused.
// The comparison distinguishes case; RecorderFilePrefix delivers upper case.
std::optional<TLoggerType> modelForPrefix(const QString& Prefix, bool AllowTypeChange) {
    const TLoggerType current = openerModel();
    if (Prefix == LoggerTypeTable[current].IdPrefix || (openerModelNr() == 23 && Prefix == QLatin1String("V")))
        return current;
    if (!AllowTypeChange || !CurrentLogger)
        return std::nullopt;
    for (int m = 0; m < LoggerTypeCount; ++m) {
        const TLoggerType model = ToLoggerType(m);
        if (LoggerTypeTable[model].IdPrefix == Prefix && CurrentLogger->IsAllowedType(model))
            return model;
    }
    return std::nullopt;
}

} // namespace

// Ownership is shared with the caller. A null pointer brings the cancelled dialogs back.
void SetFileDialogs(std::shared_ptr<IFileDialogs> Dialogs) { fileDialogs = std::move(Dialogs); }

IFileDialogs& FileDialogs() {
    static CancelledDialogs cancelled;
    return fileDialogs ? *fileDialogs : cancelled;
}

QString OpenDialogFilter(int Pair, int Edition) {
    switch (Pair) {
    case 0:
        return QStringLiteral("All files (*.*)");
    case 1:
        return QStringLiteral("Recorder information datafile(*.rid)");
    case 2:
        return QStringLiteral("Measurement information data file (*.mid)");
    case 3:
        return QStringLiteral("Chart (*.TEE)");
    case 4:
        return QStringLiteral("Recorder information file (*.ini)");
    case 5:
        return QStringLiteral("Recorder information files(*ini & *.rid)");
    case 6:
        // The pattern separates its entries with semicolons, a Qt dialog filter with spaces:
        // "*.a;*.b" becomes "Data files (*.a *.b)".
        return QStringLiteral("Data files (") + QString(ImportDataFilePattern(Edition)).replace(u';', u' ') + u')';
    case 7:
        return QStringLiteral("Sonic Sound Data (*.SSC *.SSD)");
    case 8:
        return QStringLiteral("Screenshots (*.JPG)");
    default:
        return {};
    }
}

QString ExecuteOpenDialog(const QString& Title, const QString& Folder, int Pair, const QString& FileName) {
    return FileDialogs().OpenOne(Title, Folder, OpenDialogFilter(Pair, EditionIndex), FileName);
}

// Splits a name into sequence number and recorder. With prefix "V" and recorder "V100", "12V100"
// has the prefix at 2: the rest equals the recorder's name and the digits in front give 12. Case
// does not matter.
std::optional<int> MidSequenceFromName(const QString& BaseName, TLoggerType Model, const QString& Recorder) {
    const QString name = BaseName.toUpper();
    int at = name.indexOf(LoggerTypeTable[Model].IdPrefix.toUpper());
    if (at < 0 && static_cast<int>(Model) == 23)
        at = name.indexOf(u'V');
    // This covers two refusals: -1 when the prefix does not occur, and 0 when no sequence number
    // stands in front of it.
    if (at <= 0)
        return std::nullopt;
    // Ten characters are compared, so the length is checked as well; otherwise a longer name whose
    // first ten characters match would pass as this recorder's.
    if (name.mid(at, 10) != Recorder.toUpper() || name.size() - at > 10)
        return std::nullopt;
    const QString sequence = name.left(at);
    // toInt alone would also accept a sign or surrounding spaces, so "+12" has to be refused here.
    // What remains for its ok flag is a number too large for an int.
    for (QChar c : sequence)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int number = sequence.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// The first character is taken whatever it is, then up to two more as long as they are letters:
// "V100.RID" gives "V", "ABCD1.RID" gives "ABC" and "12V100.MID" gives "1".
QString RecorderFilePrefix(const QString& FileName) {
    const QString name = QFileInfo(FileName).fileName().toUpper();
    if (name.isEmpty())
        return {};
    QString prefix = name.left(1);
    for (int i = 1; i < 3 && i < name.size() && name[i].isLetter(); ++i)
        prefix += name[i];
    return prefix;
}

bool OpenRidFile(IRecorderFilesView& View, const QString& FileName, bool UseRidFolder) {
    if (!CurrentLogger)
        return false;
    TMainWindowState& state = View.WindowState();
    const TLoggerType model = openerModel();

    // The file is checked on a copy: a refused file leaves the current recorder whole.
    std::vector<uint8_t> scratch(CurrentRecorder().RidImage.size(), 0);
    int length = 0;
    if (!LoadRecorderImage(FileName, model, scratch, &length)) {
        VornMessageBox(QStringLiteral("Unable to read from the RID file"), QStringLiteral("File Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    // Register 2 carries the type code, and each model accepts two codes. An image too short to
    // have that register is tested as code 0.
    const uint8_t code = scratch.size() > 2 ? scratch[2] : 0;
    if (code != LoggerEpIdCodesA[model] && code != LoggerEpIdCodesB[model]) {
        VornMessageBox(QStringLiteral("The RID file belongs to a different type"), QStringLiteral("Recorder Type Error"),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    // Both refusals lie above this line. From here on the shared state changes and the function no
    // longer fails.
    CurrentRecorder().RidImage = std::move(scratch);
    CurrentRecorder().RidFileDate = FromQDateTime(QFileInfo(TQvFile::FindExisting(FileName)).lastModified());
    CurrentRecorder().RidFileDateText = FormatDateTime(u"ddddd tt", CurrentRecorder().RidFileDate, FormatSettings::System());

    ApplyRidVersionFlags();

    state.Files.RidFileName = FileName;
    state.PrevRecorderName = CurrentLogger->RecorderName;
    // The name must be set before loadBackupImage, which builds the .RBD file name from it.
    CurrentLogger->RecorderName = QFileInfo(FileName).completeBaseName().toUpper();
    state.Files.RecorderName = CurrentLogger->RecorderName;
    loadBackupImage(state);
    CurrentRecorder().RidBase = baseWithoutExtension(FileName);

    // The repair comes before the copy and the decoding below, so that both work with corrected
    // battery registers.
    writeBackRepairedImage(CurrentRecorder().RidImage, FileName, length);
    CopyRidToMid();
    MidDecoder().DecodeMidNmsSettings(1, false);

    // OpenRecentRecorder asks for this part. OpenRecorderFile passes false, because it sets the
    // data path and reads the settings itself, in an order that depends on the kind of file.
    if (UseRidFolder) {
        state.RecentMeasurements.Clear();
        // The folder the file was just read from.
        ::SetDataPath(state, QFileInfo(FileName).absolutePath());
        if (QFileInfo::exists(CurrentLogger->GetIniFileName())) {
            const TRecorderIniSaved saved = View.ReadRecorderIniSaved();
            View.RefreshRecentMenu(QStringLiteral("LM"));
            // An empty DataPath means that the settings gave nothing usable. The sequence number
            // then comes from the image, low byte in register 43 and high byte in 44: the values
            // 44 and 1 give 44 + 256 = 300.
            if (!saved.DataPath.isEmpty())
                applyRetrievalFromIni(saved, state);
            else
                state.Files.SeqNr = CurrentRecorder().RidImage[43] + 256 * CurrentRecorder().RidImage[44];
        } else {
            View.RefreshRecentMenu(QStringLiteral("LM"));
            View.ReadRecorderIniSaved();
        }
    }

    View.UpdateRecentMenu(QStringLiteral("LF"), FileName);
    View.WriteAppSettings();
    updateCaption(View);

    // These corrections are reset at each successful opening, so that values set for an earlier
    // recorder do not carry over to this one.
    ResetPressureDrift();
    ResetConductivityDrift();
    ResetTimeLinearAdjust();
    ResetMeasurementTimeSettings();
    return true;
}

bool OpenMidFile(IRecorderFilesView& View, const QString& FileName) {
    if (!CurrentLogger)
        return false;
    TMainWindowState& state = View.WindowState();
    const auto sequence =
        MidSequenceFromName(QFileInfo(FileName).completeBaseName(), openerModel(), CurrentLogger->RecorderName);
    // The name is checked before anything is read, so a file of another recorder leaves the
    // current measurement untouched.
    if (!sequence) {
        VornMessageBox(QStringLiteral("MID-file does not belong to recorder: ") + CurrentLogger->RecorderName, QString(),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    int length = 0;
    if (!LoadRecorderImage(FileName, openerModel(), CurrentRecorder().MidImage, &length)) {
        VornMessageBox(QStringLiteral("Error reading ") + FileName, QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    state.Files.MidFileName = FileName;
    CurrentLogger->SetSequenceNumber(*sequence);
    CurrentRecorder().MidSequenceNumber = static_cast<uint16_t>(*sequence);
    CurrentRecorder().MidSequenceText = QString::number(*sequence);
    CurrentRecorder().MidBase = baseWithoutExtension(FileName);
    ::SetDataPath(state, QFileInfo(FileName).absolutePath());
    View.UpdateRecentMenu(QStringLiteral("LM"), FileName);
    // The settings are written after the sequence number, data path and recent list have been
    // updated. A failed write is logged and the measurement opens all the same.
    const QString iniError = View.WriteRecorderIni();
    if (!iniError.isEmpty())
        EventLog::Write(iniError);
    View.SetStatusText(1, QStringLiteral("Meas.seq.no: ") + QString::number(*sequence));
    updateCaption(View);

    ApplyMidVersionFlags();
    CalcMeasCountFromImage(CurrentRecorder().MidImage);
    DecodeMidSchedule(false);
    MidDecoder().DecodeMidStartTime(false);
    // The repair is made before DecodeMidNmsSettings, which then sees the corrected registers.
    writeBackRepairedImage(CurrentRecorder().MidImage, FileName, length);
    MidDecoder().DecodeMidNmsSettings(2, false);
    ClearRamPendingValues();

    // The pending values were just cleared and come back only when register 57 is 0 and an .MRD
    // file beside the .MID can be loaded. The size test comes first because it guards the access
    // to that register.
    if (CurrentRecorder().MidImage.size() > 57 && CurrentRecorder().MidImage[57] == 0 && LoadRamImage(existingCompanion(FileName, QStringLiteral(".MRD")))) {
        const int m = openerModelNr();
        const bool tVariant = CurrentLogger->IsTVariant();
        // One reader at most runs. Model 0 takes the first whatever its variant index; a T variant
        // is told apart by index 1 or 2; model 6 without that variant and model 10 take the third.
        // Other models keep the cleared values.
        if (m == 0 || (tVariant && CurrentRecorder().VariantIndex == 1))
            ReadRamPendingValue1();
        else if (tVariant && CurrentRecorder().VariantIndex == 2)
            ReadRamPendingValue2();
        else if ((m == 6 && !tVariant) || m == 10)
            ReadRamPendingValue3();
    }
    RecorderSettingsFiles().ReadSeqReconNr();
    return true;
}

bool OpenMeasurement(IRecorderFilesView& View, const QString& FileName, bool Quiet) {
    if (!OpenMidFile(View, FileName))
        return false;
    afterMeasurementOpened(View, Quiet, false);
    return true;
}

bool SelectMeasurement(IRecorderFilesView& View, bool UseLatest) {
    TMainWindowState& state = View.WindowState();
    // The first entry of the recent list is opened without a question. An empty list leads to the
    // dialog even with UseLatest, and a cancelled dialog returns false.
    if (UseLatest && state.RecentMeasurements.Count() > 0)
        return OpenMeasurement(View, state.RecentMeasurements.Item(0), false);
    const QString name = CurrentLogger ? CurrentLogger->RecorderName : QString();
    const QString file = ExecuteOpenDialog(QStringLiteral("Select a measurement file (*.MID)"), state.DataPath, 2,
                                           QStringLiteral("*") + name + QStringLiteral(".mid"));
    return !file.isEmpty() && OpenMeasurement(View, file, false);
}

void DecodeRidInformation() {
    BuildRidHeaderTexts();
    // The firmware has to be taken from register 9 first, because openerFirmware in the next
    // statement reads it back: model 0 with 22 in that register sets Type0BurstFirmware.
    if (CurrentLogger && CurrentRecorder().RidImage.size() > 9)
        CurrentLogger->Firmware = CurrentRecorder().RidImage[9];
    CurrentRecorder().Type0BurstFirmware = openerModelNr() == 0 && openerFirmware() >= 22;
    SetSerialNumberFromRid();
    if (openerModelNr() == 7)
        LoadGpsCodeFormatFromRid();
    SequenceServices().EstimateNmsDuration(1);
    if (!WriteRitFile(CurrentRecorder(), true))
        VornMessageBox(RecorderReportErrorText(), QString(), MB_OK | MB_ICONERROR);
    UpdateConstantSourceFlags();
}

bool OpenRecentRecorder(IRecorderFilesView& View, const QString& Entry) {
    if (missingRecentFile(Entry, QStringLiteral("RID file not found")))
        return false;
    if (!OpenRidFile(View, Entry, true))
        return false;
    afterRecorderOpened(View, false, true);
    // Set before a measurement is chosen. The result of that choice is ignored: the recorder
    // counts as opened even when the user picks no measurement.
    ConversionSettings().CalibSource = CalibSourceMid;
    SelectMeasurement(View, true);
    return true;
}

bool OpenRecentMeasurement(IRecorderFilesView& View, const QString& Entry) {
    if (missingRecentFile(Entry, QStringLiteral("MID File Not Found")))
        return false;
    if (!OpenMidFile(View, Entry))
        return false;
    afterMeasurementOpened(View, false, true);
    return true;
}

bool OpenLatestMeasurement(IRecorderFilesView& View) {
    const TMainWindowState& state = View.WindowState();
    const QString name = CurrentLogger ? CurrentLogger->RecorderName : QString();
    // The parts are joined without a separator, so DataPath has to end in one: sequence 12 and
    // recorder "V100" give "12V100.MID" in that folder. Only the load runs here; no reports are
    // shown and no clock files written.
    return OpenMidFile(View, state.DataPath + QString::number(state.Files.SeqNr) + name + QStringLiteral(".MID"));
}

bool BrowseForRecorderFile(IRecorderFilesView& View) {
    const QString folder =
        CurrentLogger && CurrentLogger->UserDirectory() ? View.WindowState().DataPath : QString(TypeDataDir);
    const QString file = ExecuteOpenDialog(QStringLiteral("Select a recorder *.INI or *.RID file"), folder, 5, QString());
    // A measurement is selected afterwards, a file of another recorder type is refused, and
    // messages are not suppressed. A cancelled dialog returns false without touching the session.
    return !file.isEmpty() && OpenRecorderFile(View, file, true, false, true, false);
}

bool OpenRecorderFile(IRecorderFilesView& View, const QString& FileName, bool SelectMeasurementAfter,
                      bool AllowTypeChange, bool CloseChildren, bool Quiet) {
    if (!CurrentLogger)
        return false;
    TMainWindowState& state = View.WindowState();
    // Saved before the first change. Each failed load below calls restore before its message, so
    // the window already shows the previous recorder while the message is open.
    const TSessionState saved = SaveSessionState(state);
    const auto restore = [&] {
        RestoreSessionState(saved, state);
        View.RefreshRecentMenu(QStringLiteral("LM"));
        updateCaption(View);
    };

    const auto model = modelForPrefix(RecorderFilePrefix(FileName), AllowTypeChange);
    if (!model) {
        VornMessageBox(QStringLiteral("The selected file is not the right recorder type!\rPlease try again"), QString(),
                       MB_OK | MB_ICONWARNING);
        return false;
    }
    // The type has to change before the load, because OpenRidFile compares the file's type code
    // with the current model.
    if (*model != openerModel())
        ShellWindow().ChangeRecorderType(*model, CloseChildren);

    const QString extension = QFileInfo(FileName).suffix().toUpper();
    const QString name = QFileInfo(FileName).completeBaseName().toUpper();
    bool opened = false;
    if (extension == QLatin1String("INI")) {
        state.RecentMeasurements.Clear();
        CurrentLogger->RecorderName = name;
        // The serial number is what follows the prefix: "V100" gives 100. A rest that is not a
        // plain number gives 0, and the value is kept to 16 bits.
        CurrentLogger->SetSerialNumber(static_cast<uint16_t>(name.mid(RecorderFilePrefix(FileName).size()).toUInt()));
        const TRecorderIniSaved ini = View.ReadRecorderIniSaved();
        View.RefreshRecentMenu(QStringLiteral("LM"));
        if (ini.DataPath.isEmpty()) {
            restore();
            VornMessageBox(QStringLiteral("Error occured while reading the INI file\rPlease try again"),
                           QStringLiteral("INI file error"), MB_OK | MB_ICONERROR);
            return false;
        }
        applyRetrievalFromIni(ini, state);
        ::SetDataPath(state, ini.DataPath);
        // Set again from the file name after the settings were read, because the .RID and .RBD
        // names below are built from it.
        CurrentLogger->RecorderName = name;
        state.Files.RidFileName = TQvFile::FindExisting(state.DataPath + name + QStringLiteral(".RID"));
        loadBackupImage(state);
        if (!QFileInfo::exists(state.Files.RidFileName)) {
            restore();
            VornMessageBox(QStringLiteral("Found the INI file but not the RID file!\rPlease try again"), QString(),
                           MB_OK | MB_ICONERROR);
            return false;
        }
        // A separate copy is needed: OpenRidFile takes the name by reference while it assigns
        // state.Files.RidFileName, and restore works on the same state before the message names
        // the file.
        const QString rid = state.Files.RidFileName;
        if (!OpenRidFile(View, rid, false)) {
            restore();
            VornMessageBox(QStringLiteral("Read INI file OK, but an error occured while reading the RID file\r") + rid +
                               QStringLiteral("\rPlease try to locate the RID file"),
                           QStringLiteral("RID file error"), MB_OK | MB_ICONERROR);
            return false;
        }
        opened = true;
    } else if (extension == QLatin1String("RID")) {
        ::SetDataPath(state, QFileInfo(FileName).absolutePath());
        state.Files.RidFileName = FileName;
        CurrentLogger->RecorderName = name;
        if (!OpenRidFile(View, FileName, false)) {
            restore();
            VornMessageBox(QStringLiteral("Error occured while reading the RID file\r") + FileName +
                               QStringLiteral("\rPlease select a different INI/RID file"),
                           QStringLiteral("RID File Error"), MB_OK | MB_ICONERROR);
            return false;
        }
        // Here the settings serve the recent list. The values they return are not applied, so the
        // data path stays the folder of the chosen .RID.
        if (QFileInfo::exists(CurrentLogger->GetIniFileName())) {
            View.ReadRecorderIniSaved();
            View.RefreshRecentMenu(QStringLiteral("LM"));
        } else {
            state.RecentMeasurements.Clear();
            View.RefreshRecentMenu(QStringLiteral("LM"));
        }
        opened = true;
    }
    // A file with any other extension ends here without a message.
    if (!opened)
        return false;

    // A quiet opening also drops the question: a missing .RIT is then made at once.
    afterRecorderOpened(View, Quiet, !Quiet);
    const QString iniError = View.WriteRecorderIni();
    if (!iniError.isEmpty())
        EventLog::Write(iniError);
    ConversionSettings().CalibSource = CalibSourceMid;
    if (openerModelNr() == 19)
        SetBinTempCorrectionFlags();
    // An .INI brings its recent list, so the latest measurement opens directly; a .RID leads to
    // the dialog. The return value stays true even when no measurement was opened.
    if (SelectMeasurementAfter)
        SelectMeasurement(View, extension == QLatin1String("INI"));
    return true;
}
