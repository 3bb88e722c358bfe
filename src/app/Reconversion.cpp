/*
 * Converts the current measurement again with the present settings, makes the derived files and
 * keeps a numbered copy of the results. FileReconvertDataExecute starts on the GUI thread and lets
 * convert() do the work on a worker; a TRun carries the decisions back, and the windows are opened
 * from it afterwards. The steps depend on each other: constants, conversion, statistics, derived
 * files, copy. A failed conversion or a cancel ends the chain. Cancel travels through Delay's
 * abort flag, which the passes poll. The remaining functions name, number and list the copies.
 */
#include "app/Reconversion.h"

#include "app/DataFileReader.h"
#include "app/RecorderFiles.h"
#include "app/RecorderIni.h"
#include "conversion/CalibrationConstants.h"
#include "conversion/CalibrationTables.h"
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "conversion/DerivedFiles.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/RateOfChangeData.h"
#include "conversion/SingleSpikeCorrection.h"
#include "conversion/TimeSynchronousData.h"
#include "core/BoxesOnThisThread.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/EventLog.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/ShellWindow.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "link/Delay.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/RecorderSettingsFiles.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "recorder/families/DecodingRules.h"
#include "operations/WorkerWindow.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "recorder/Recorder.h"
#include "core/ViewAfterConversion.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <cstdint>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

// Read by the worker before the copy and by the GUI thread after it; when false, the measurement's
// own files are shown.
bool KeepNumberedCopies = true;

namespace {

// Set for the whole of a reconversion; a second request during it is turned away.
std::atomic<bool> running{false};
// While this is empty, the global ViewDataFile opens the data windows.
TDataFileViewer dataViewer;

void viewData(const QString& FileName, int Kind) {
    if (dataViewer)
        dataViewer(FileName, Kind);
    else
        ::ViewDataFile(FileName, Kind);
}

// Cuts the last extension only: "A.B.MID" gives "A.B".
QString baseName(const QString& FileName) {
    return QFileInfo(FileName).completeBaseName();
}

QString beside(const QString& FileName, const QString& Ext) {
    return WithExtension(FileName, Ext);
}

// Runs Work on a worker while the GUI thread keeps serving the wait window and the worker's
// boxes; returns once the worker has ended.
void runOnWorker(const std::function<void()>& Work) {
    // Off the GUI thread, or without an application object, there is no event loop to serve, so
    // the work runs directly on the caller's thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        Work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::jthread worker([&] {
        Work();
        finished.store(true);
        // The quit is queued, not called directly: one that is posted after the check below but
        // before exec is still delivered inside exec, whereas a direct call at that moment would
        // be lost and the loop would not end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!finished.load())
        loop.exec();
    // The loop can also be left for another reason, such as the application quitting; the worker
    // still uses the caller's data, so the wait goes on until it reports its end.
    while (!finished.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // After setting finished the worker still touches loop, so it is joined before loop is
    // destroyed.
    worker.join();
}

// What the worker decided; the GUI thread opens the windows from it.
struct TRun {
    QString Mid;
    QString SourceFile;
    int Model = 0;
    bool Converted = false;
    bool RbdFallback = false;
    bool TsdMade = false;
    bool RocMade = false;
    bool CopyMade = false;
    bool Cancelled = false;
    // Set once the copying was attempted; while false, the stored counter stays as it was.
    bool StoreCounter = false;
    int Counter = 0;
    QString ArchiveDir;
    QString CopyDat;
    QStringList Copied;
    QString ErrorText;
    // Text of an exception that escaped convert(); when set, the other fields are not used.
    QString Unhandled;
};

// Rules depend on the firmware as well as the model; without a current logger, firmware 0 is
// assumed.
TDecodingRules rulesOf(int Model) {
    return DecodingRulesOf(Model, CurrentLogger ? CurrentLogger->Firmware : 0);
}

// Copies the raw minimum and maximum that the conversion has just gathered into
// ConversionStatSettings and saves them. A motion kind that matches neither branch leaves the
// earlier statistics untouched.
void takeStatistics(int Model) {
    const TChannelStatisticsSet& stats = ConversionChannelStats();
    auto take = [&stats](int Index, int Channel) {
        const TChannelStatistics& c = stats.Channel[static_cast<std::size_t>(Channel)];
        ConversionStatSettings.Min[Index] = c.RawMin;
        ConversionStatSettings.Max[Index] = c.RawMax;
    };
    const TMotionKind motion = rulesOf(Model).Motion;
    if (motion == TMotionKind::PitchRoll || motion == TMotionKind::Compass) {
        // Pitch-roll and compass recorders have the two axes in channels 2 and 3; the other kinds
        // with magnetic axes have them in 5 and 6.
        take(0, 2);
        take(1, 3);
    } else if (MotionMagneticAxes(motion) > 0) {
        take(0, 5);
        take(1, 6);
        // The third axis, channel 7, goes to slot 5 and is left out for CompassTilt, whose slot 5
        // keeps its old values.
        if (motion != TMotionKind::CompassTilt)
            take(5, 7);
    } else {
        return;
    }
    ConversionStatSettings.Set = true;
    RecorderSettingsFiles().WriteConversionStatistics();
}

// The conductivity recorders' two circuit correction sets, from the registers the conversion
// read them from; a recorder without set B converts with A alone and shows 0 for B.
void conductivityTable(const TRun& Run) {
    TCalibCoeffs a{};
    TCalibCoeffs b{};
    const uint8_t firmware = CurrentLogger ? CurrentLogger->Firmware : 0;
    const bool withB = HasCondCircuitSetB(static_cast<TLoggerType>(Run.Model), firmware);
    // Set B is read only when the recorder has it, so b otherwise stays all zero. If either read
    // fails, no table is written at all, only a log line.
    if (!CopyImageConstants(ConversionSettings().CalibSource, CondCircuitARegister, 5, a) ||
        (withB && !CopyImageConstants(ConversionSettings().CalibSource, CondCircuitBRegister, 5, b))) {
        EventLog::Write(QStringLiteral("Conductivity table not written: the constants of ") +
                        CalibSourceName(ConversionSettings().CalibSource) + QStringLiteral(" do not read"));
        return;
    }
    WriteCtrFile(Run.Mid, a, b);
}

void calibrationTables(const TRun& Run) {
    if (rulesOf(Run.Model).CalibLayout == TCalibLayout::KvoConductivity)
        conductivityTable(Run);
    // Both pressure tables come from one register, so a failed read leaves out the two together.
    // The conductivity table above is independent of that.
    if (LoggerHasPressure[Run.Model]) {
        TCalibCoeffs tref{};
        if (CopyImageConstants(ConversionSettings().CalibSource, LoggerTypeTable[Run.Model].TiCalReg, 5,
                               tref)) {
            // The first constant holds a whole-number code stored as a real number. Rounding turns
            // 2.9999998 into 3, where cutting off the fraction would give 2.
            const long double code = std::nearbyint(static_cast<long double>(tref[0]));
            WritePrdFile(Run.Mid, code);
            WritePtrFile(Run.Mid, tref);
        } else {
            EventLog::Write(QStringLiteral("Pressure tables not written: the constants of ") +
                            CalibSourceName(ConversionSettings().CalibSource) +
                            QStringLiteral(" do not read"));
        }
    }
}

// The wait window's Cancel only raises the flag the passes poll; the link's abort hook is
// left alone, a recorder may be on-line meanwhile.
bool cancelled() {
    return Delay.Aborted();
}

// A cancelled pass replaces nothing; the passes after it do not run.
void derivedFiles(TRun& Run) {
    const QString dat = beside(Run.Mid, QStringLiteral(".DAT"));
    // The progress numbers are ignored; the hook only tells a pass to stop once Cancel was
    // pressed.
    const TProgressHook go = [](qint64, qint64) { return !cancelled(); };
    if (ConversionSettings().TsdSettings.Make && !cancelled()) {
        ShowConverting(QStringLiteral("Converting data(DAT->TSD)"));
        Run.TsdMade = ConvertDatToTsd(dat, go);
        CloseWait();
    }
    if (ConversionSettings().RocSettings.Make && !cancelled()) {
        ShowConverting(QStringLiteral("Converting data(DAT->ROC)"));
        Run.RocMade = ConvertDatToRoc(dat, go);
        CloseWait();
    }
    // Comes last, so the TSD and ROC passes have already read the .DAT when this pass gets it.
    if (TSingleSpikeCorrection::AnyEnabled() && !cancelled()) {
        ShowConverting(QStringLiteral("Single spike correction"));
        // Closes the wait window also when the correction throws.
        struct Close {
            ~Close() { CloseWait(); }
        } close;
        TSingleSpikeCorrection::SingleSpikeCorrection(dat, go);
    }
}

// The report came with the conversion's files; the copy takes it with them.
void numberedCopy(TRun& Run) {
    // The archive folder is named after the sequence number: sequence 12 gives a folder "12" under
    // the data path.
    const int seq = CurrentLogger ? CurrentLogger->SequenceNumber : 0;
    Run.ArchiveDir = TQvDirectory::SetTrailingBackslash(DataFolders().GetDataPath(), true) + QString::number(seq);
    if (!MakeArchiveFolder(Run.ArchiveDir, Run.ErrorText)) {
        // The conversion stands: say so, make no copy, keep the counter.
        VornMessageBox(Run.ErrorText, QString(), MB_ICONERROR);
        return;
    }
    // Starts above the last stored counter and skips numbers already taken in this folder.
    Run.Counter = NextNumberedCopyCounter(Run.ArchiveDir, Run.Mid, ConversionSettings().ReconversionCounter);

    const QStringList extensions = CurrentLogger
                                       ? ReconversionCopyExtensions(*CurrentLogger, Run.TsdMade, Run.RocMade)
                                       : QStringList{QStringLiteral("DAT")};
    // With counter 4 and a measurement ABC.MID, the copies are named "4-ABC.DAT", "4-ABC.CIT" and
    // so on.
    const QString copyBase = Run.ArchiveDir + u'/' + QString::number(Run.Counter) + u'-' + baseName(Run.Mid);
    const QString source = QFileInfo(Run.Mid).path() + u'/' + baseName(Run.Mid);
    QStringList failures;
    for (const QString& ext : extensions) {
        // The list names what the model may have, not what this run produced, so a missing file is
        // skipped and is no failure.
        const QString from = TQvFile::FindExisting(source + u'.' + ext);
        if (from.isEmpty() || !QFileInfo(from).isFile())
            continue;
        const QString to = copyBase + u'.' + ext;
        QString error;
        // A failed file is noted and the loop goes on, so the user gets one box with all the
        // failures and keeps the other copies.
        if (!CopyFileAtomically(from, to, error)) {
            failures << error;
            continue;
        }
        Run.Copied << to;
    }
    Run.CopyDat = copyBase + QStringLiteral(".DAT");
    // The .DAT alone decides whether there is a copy to show. The counter is stored even when some
    // files failed, so that the next copy gets a higher number.
    Run.CopyMade = QFileInfo::exists(Run.CopyDat);
    Run.StoreCounter = true;
    if (!failures.isEmpty()) {
        Run.ErrorText = QStringLiteral("Cannot copy into the archive folder:\r") + failures.join(u'\r');
        VornMessageBox(Run.ErrorText, QString(), MB_ICONERROR);
    }
}

// Steps up to the numbered copy; runs on the worker.
void convert(TRun& Run) {
    // 1. Backup constants, or the MID's once the backup is not to be found.
    if (ConversionSettings().CalibSource == CalibSourceRbd) {
        // Two places are tried in turn: the RBD name already known, then an .RBD with the base
        // name of the RID file. When neither loads, CalibSource itself is switched to the MID, so
        // the change outlasts this run.
        const TMainFormFiles& files = CurrentFiles().MainFormFiles();
        bool loaded = !files.RbdFileName.isEmpty() && LoadRbdImage(files.RbdFileName);
        if (!loaded && !files.RidFileName.isEmpty())
            loaded = LoadRbdImage(beside(files.RidFileName, QStringLiteral(".RBD")));
        CurrentRecorder().RbdLoaded = loaded;
        if (!loaded) {
            ConversionSettings().CalibSource = CalibSourceMid;
            Run.RbdFallback = true;
            VornMessageBox(QStringLiteral("The RBD-file was not found in datapath. MID-file used instead!"),
                           QStringLiteral("RBD-file"), MB_ICONINFORMATION);
        }
    }

    // 2.-5. The conversion behind the wait window.
    TConvertDataArgs args;
    // Offsets and linear estimations are taken from the current settings, which is how a changed
    // setting reaches the new files.
    args.MeasurementFileName = Run.Mid;
    args.Reconversion = true;
    args.SourceName = Run.SourceFile;
    args.TempOffsetOn = ConversionSettings().TempOffset.AdjustOn;
    args.PressOffsetOn = ConversionSettings().PressOffset.AdjustOn;
    args.TiOffsetOn = ConversionSettings().TiOffset.AdjustOn;
    args.LightOffsetOn = ConversionSettings().LightOffset.AdjustOn;
    args.SalOffsetOn = ConversionSettings().SalOffset.AdjustOn;
    args.TempLinearEstimationOn = ConversionSettings().TempLinearEstimation.On;
    args.TiLinearEstimationOn = ConversionSettings().TiLinearEstimation.On;
    args.WithReport = true;
    TConversionOorRecords oor;
    ShowConverting(QStringLiteral("Converting data(DAD->DAT)"));
    // The conversion tells why it failed only in its boxes; the log gets their text too.
    QStringList conversionBoxes;
    {
        // Declared first in the block and therefore destroyed last: the wait window stays up while
        // the calibration tables are written, and it closes when the conversion throws.
        struct Close {
            ~Close() { CloseWait(); }
        } close;
        IConversionService& service = ConversionService();
        TBoxesOnThisThread boxes;
        // The decoding rules of model and firmware choose the GPS conversion; both calls take the
        // same arguments.
        if (rulesOf(Run.Model).GpsConversion)
            Run.Converted = service.ConvertGpsData(CurrentRecorder(), args, oor);
        else
            Run.Converted = service.ConvertData(CurrentRecorder(), args, oor);
        // Taken while the collector still exists; the failure line below needs the texts after
        // this block has ended.
        conversionBoxes = boxes.Texts();
        if (Run.Converted)
            calibrationTables(Run);
    }
    // A cancel that came after the conversion's last check still leaves its files in place;
    // what follows is not done.
    Run.Cancelled = cancelled();
    // A cancelled run is not logged as a failure; FileReconvertDataExecute writes its own line for
    // it. An empty SourceFile means that the measurement itself was converted, so the log names
    // the MID.
    if (!Run.Converted && !Run.Cancelled) {
        QString failure = QStringLiteral("Reconversion of ") +
                          (Run.SourceFile.isEmpty() ? Run.Mid : Run.SourceFile) + QStringLiteral(" failed");
        if (!conversionBoxes.isEmpty())
            failure += QStringLiteral(": ") + conversionBoxes.join(u'\r');
        EventLog::Write(failure);
    }
    if (!Run.Converted || Run.Cancelled)
        return;

    // 6.-8.
    takeStatistics(Run.Model);
    derivedFiles(Run);
    // A copy is made whole or not at all, so the cancel is looked at before it only.
    Run.Cancelled = cancelled();
    if (Run.Cancelled)
        return;

    // 9.-10.
    if (KeepNumberedCopies)
        numberedCopy(Run);
}

} // namespace

void ResetReconversionSettings() {
    KeepNumberedCopies = true;
}

void SetReconversionDataViewer(TDataFileViewer Viewer) {
    dataViewer = std::move(Viewer);
}
void ResetReconversionDataViewer() {
    dataViewer = nullptr;
}

// Collects the extensions from the fixed four, the recorder's set-up section and the model's
// rules. These sources can overlap, so duplicates are removed at the end, where the first
// occurrence keeps its place.
QStringList ReconversionCopyExtensions(const TCurrentLogger& Logger, bool TsdMade, bool RocMade) {
    const int m = Logger.GetLoggerType();
    const TDecodingRules rules = DecodingRulesOf(m, Logger.Firmware);
    QStringList list = {QStringLiteral("DAT"), QStringLiteral("CIT"), QStringLiteral("DAB"),
                        QStringLiteral("OOR")};
    // The set-up lists TSD, ROC and BMD for most models; a file of those left by an earlier run
    // does not belong to this copy, so the rules below decide them, not the set-up.
    static const QStringList ruled = {QStringLiteral("TSD"), QStringLiteral("ROC"), QStringLiteral("BMD")};
    // Keys are put in upper case because removeDuplicates compares with regard to case; "cit" and
    // "CIT" would otherwise both stay.
    for (const QString& key : RecorderFilesSetup().ReadSection(RecorderFilesSection(Logger)))
        if (!ruled.contains(key, Qt::CaseInsensitive))
            list << key.toUpper();
    if (LoggerHasPressure[m] && !Logger.IsTVariant())
        list << QStringLiteral("BPD");
    if (rules.Conductivity)
        list << QStringLiteral("BCD");
    list << QStringLiteral("A90");
    if (TsdMade)
        list << QStringLiteral("TSD");
    if (RocMade)
        list << QStringLiteral("ROC");
    if (Logger.Has3DTilt()) {
        list << QStringLiteral("TNR") << QStringLiteral("ACC");
        // Tilt-only recorders stop at TNR and ACC; the magnetic files are listed for the other
        // motion kinds.
        if (rules.Motion != TMotionKind::Tilt) {
            list << QStringLiteral("MNR") << QStringLiteral("MHN") << QStringLiteral("MAG");
            // A .BMD left by an earlier conversion with the correction on is not this run's.
            if ((rules.BinTempCorrection == TBinTempCorrection::Always || CurrentRecorder().MagBinTempCorrection) &&
                ConversionSettings().MotionSettings.MagTempCorrectionOn)
                list << QStringLiteral("BMD");
        }
    }
    list << QStringLiteral("HAT") << QStringLiteral("HAS");
    if (rules.TicSets)
        list << QStringLiteral("BTD");
    list.removeDuplicates();
    return list;
}

QString NumberedCopyName(int Counter, const QString& MidFileName) {
    return QString::number(Counter) + u'-' + baseName(MidFileName) + QStringLiteral(".DAT");
}

// Only the .DAT name is tested. With Counter 4 and 5-ABC.DAT and 6-ABC.DAT present, the result is
// 7; a gap below Counter is not filled.
int NextNumberedCopyCounter(const QString& ArchiveDir, const QString& MidFileName, int Counter) {
    int n = Counter + 1;
    while (!TQvFile::FindExisting(ArchiveDir + u'/' + NumberedCopyName(n, MidFileName)).isEmpty())
        ++n;
    return n;
}

int LeadingFileNumber(const QString& FileName) {
    const QString name = QFileInfo(FileName).fileName();
    qsizetype end = 0;
    // isDigit also accepts digits of other scripts, which the limit of 128 shuts out.
    while (end < name.size() && name[end].isDigit() && name[end].unicode() < 128)
        ++end;
    // The digits must be followed by "-" or "#": "12#ABC.DAD" gives 12, while "12ABC.DAD" and a
    // bare "12" give -1. More than nine digits are refused, as 999999999 still fits an int and a
    // longer number may not.
    if (end == 0 || end >= name.size() || (name[end] != u'-' && name[end] != u'#') || end > 9)
        return -1;
    return name.left(end).toInt();
}

QStringList PreviousDatFiles(const QString& Folder, const QString& Pattern) {
    // The converted wildcard is anchored, so the pattern has to fit the whole name, in either case
    // of letters.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(Pattern),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString& name : QDir(Folder).entryList(QDir::Files, QDir::Name))
        if (re.match(name).hasMatch())
            names << name;
    // Sorts by value, so 2# comes before 10#, which plain name order would reverse. Names without
    // a number follow the numbered ones; they compare as equal, and the stable sort leaves them in
    // name order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int na = LeadingFileNumber(a);
        const int nb = LeadingFileNumber(b);
        if ((na < 0) != (nb < 0))
            return nb < 0;
        return na < nb;
    });
    return names;
}

// ABC.MID gives "*#ABC.DAD", which fits "1#ABC.DAD" and "2#ABC.DAD" but not "ABC.DAD".
QString PreviousDatPattern(const QString& MidFileName) {
    return QStringLiteral("*#") + baseName(MidFileName) + QStringLiteral(".DAD");
}

TReconversionResult FileReconvertDataExecute(const QString& SourceFile, bool Skip) {
    TReconversionResult result;
    // The event loop runs during the conversion, so the command can be given again meanwhile; that
    // call gets an empty result.
    if (running.exchange(true))
        return result;
    // Declared after the check, so a refused call does not clear the flag of the run in progress.
    // From here on, each return clears it.
    struct Done {
        ~Done() { running.store(false); }
    } done;

    TRun run;
    run.Mid = CurrentFiles().MidFileName();
    run.SourceFile = SourceFile;
    run.Model = CurrentLogger ? static_cast<int>(CurrentLogger->GetLoggerType()) : 0;
    if (run.Mid.isEmpty() || !CurrentLogger)
        return result;

    // The flag is cleared before Cancel is connected, and Cancel is disconnected before the flag
    // is cleared again below. In another order a late click could leave an abort behind for the
    // next operation.
    Delay.SetAborted(false);
    SetWaitCancel([] { Delay.SetAborted(true); });
    runOnWorker([&run] {
        // An exception that leaves a thread function ends the program, so its text is stored in
        // the run and shown by the GUI thread.
        GuardUnhandled([&run] { convert(run); }, [&run](const QString& Text) { run.Unhandled = Text; });
    });
    SetWaitCancel({});
    // Needed after an exception: the TSD and ROC passes close the wait window only on their normal
    // way out.
    CloseWait();
    Delay.SetAborted(false);
    if (!run.Unhandled.isEmpty()) {
        VornMessageBox(run.Unhandled, QStringLiteral("Unhandled error occured"), MB_ICONERROR);
        return result;
    }

    result.Converted = run.Converted;
    result.RbdFallback = run.RbdFallback;
    result.ArchiveDir = run.ArchiveDir;
    result.Copied = run.Copied;
    result.ErrorText = run.ErrorText;
    // Converted and Cancelled can both be true, when the cancel came after the conversion had
    // finished its files.
    result.Cancelled = run.Cancelled;
    if (run.Cancelled)
        EventLog::Write(QStringLiteral("Reconversion of ") + (SourceFile.isEmpty() ? run.Mid : SourceFile) +
                        QStringLiteral(" cancelled"));
    if (!run.Converted || run.Cancelled)
        return result;

    // 7. Out-of-range summary, on the GUI thread like every window.
    ShowOorSummary(ConversionResults().TotalDvOorCount, ConversionResults().TotalUvOorCount);

    if (run.StoreCounter) {
        ConversionSettings().ReconversionCounter = static_cast<uint16_t>(run.Counter);
        QString error;
        // Without a recorder name there is no INI file to write to; the new counter then lives in
        // the settings in memory only.
        const QString ini = CurrentLogger->RecorderName.isEmpty() ? QString() : CurrentLogger->GetIniFileName();
        if (!ini.isEmpty() && !WriteSeqReconNr(ini, &error))
            EventLog::Write(error);
    }
    result.CopyMade = run.CopyMade && KeepNumberedCopies;
    // Changed only when a copy was made; otherwise the state of an earlier copy stays.
    TNumberedCopyState& state = CurrentFiles().NumberedCopyState();
    if (result.CopyMade) {
        result.CopyDatFile = run.CopyDat;
        state.NumberedCopy = true;
        state.FileName = run.CopyDat;
        state.CopyCount = run.Counter;
    }

    // 11. Reports.
    const QString shownBase = result.CopyMade ? run.CopyDat : run.Mid;
    result.CitShown = beside(shownBase, QStringLiteral(".CIT"));
    ShellWindow().ViewTextFile(result.CitShown, Skip);
    if (rulesOf(run.Model).GpsCodes) {
        ShellWindow().ViewTextFile(beside(run.Mid, QStringLiteral(".GPS")), Skip);
        ShellWindow().ViewTextFile(beside(run.Mid, QStringLiteral(".POS")), Skip);
    }

    // 12. Data windows.
    auto open = [&result](const QString& File, int Kind) {
        result.DataViews.emplace_back(File, Kind);
        viewData(File, Kind);
    };
    if (ViewAfterConversion.AfterReconversionDat)
        open(beside(shownBase, QStringLiteral(".DAT")), 1);
    // The TSD and ROC windows also require that this run made the file, since one from an earlier
    // run may still lie there.
    if (ViewAfterConversion.AfterReconversionTsd && run.TsdMade)
        open(beside(shownBase, QStringLiteral(".TSD")), 2);
    if (ViewAfterConversion.AfterReconversionRoc && run.RocMade)
        open(beside(shownBase, QStringLiteral(".ROC")), 3);
    return result;
}

TReconversionResult ReconvertPreviousDat(const QString& ChosenDad) {
    // The older report is shown where it lies: copying it over the measurement's would lose
    // the current one.
    ShellWindow().ViewTextFile(beside(ChosenDad, QStringLiteral(".MIT")), false);
    // ChosenDad is passed on as the source only. The current MID still names the measurement, so
    // the results are written under its name.
    return FileReconvertDataExecute(ChosenDad, false);
}
