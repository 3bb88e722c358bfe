/*
 * Decides, without widgets, what the View menu enables, which file each view command opens and
 * where printing goes. Most functions map their arguments to a name, a filter or a set of flags
 * and keep nothing between calls. The functions that act, RunRegisterViews, RunDownloadViews and
 * the sound commands, reach viewers, message boxes and dump writers through callbacks, so the
 * caller supplies the windows. The register and download views work in a fixed order: build the
 * name, write the file if it is missing, then show it. For sound files, OpenRecentSoundFile checks
 * existence and extension before OpenSoundSummary walks the summary's entries.
 */
#include "app/ViewCommands.h"

#include "app/DataFileReader.h"
#include "app/RecorderFiles.h"
#include "core/EditionNames.h"
#include "core/LoggerType.h"
#include "core/Statistics.h"
#include "core/VornUtils.h"
#include "live/OnlineFrames.h"
#include "recorder/RegisterDumps.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace {

// Compares by the enum's numeric value, so renumbering TLoggerType changes each model list in the
// functions below.
bool isOneOf(TLoggerType Model, std::initializer_list<int> Models) {
    for (int m : Models)
        if (static_cast<int>(Model) == m)
            return true;
    return false;
}

} // namespace

// Visibility and enabling are worked out separately. Model 13 without a recorder but with sequence
// number 5 shows enabled sound items while the recorder information stays disabled.
TViewMenuState View1Click(const TViewMenuInput& In) {
    TViewMenuState s;
    s.SoundItemsVisible = isOneOf(In.Model, {13, 21});
    s.RecorderInfoEnabled = In.RecorderLoaded;
    // A loaded recorder is enough even when the sequence number is still 0; without one, the
    // number must be above 0.
    const bool measurement = In.RecorderLoaded || In.SequenceNumber > 0;
    s.DataTrendEnabled = measurement;
    s.SoundItemsEnabled = measurement;
    s.MeasurementDataEnabled = measurement;
    s.OnlineMeasurements = isOneOf(In.Model, {0, 1, 2, 4, 5, 6, 8, 15, 16, 22, 25, 30, 31, 32, 33, 34, 35});
    return s;
}

QString ConversionInformationExtension(int Tag) {
    // The position is the tag minus 1, so the order must stay fixed: tag 14 gives index 13,
    // ".BMD".
    static const char* const table[] = {".CIT", ".DAB", ".DAT", ".TSD", ".ROC", ".TNR", ".MNR", ".MHN", ".ACC",
                                        ".MAG", ".BPD", ".BCD", ".A90", ".BMD", ".BAD", ".HAT", ".BTD"};
    // The bound 17 is the table's length and must grow with it; the test also keeps 0 and negative
    // tags from indexing outside the table.
    if (Tag < 1 || Tag > 17)
        return {};
    return QString::fromLatin1(table[Tag - 1]);
}

QString MemoText(const QString& Selected, const QString& All) {
    QString text = Selected.isEmpty() ? All : Selected;
    // CRs go first, so that CR + LF + TAB becomes the LF + TAB pair the next step looks for.
    // "\ta\r\n\tb" ends as "a\nb".
    text.remove(u'\r');
    // Takes one TAB per line only: of two TABs after an LF the second stays, so deeper indentation
    // survives.
    text.replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    // The first line has no LF in front of it, so the replacement above can't reach its TAB.
    if (text.startsWith(u'\t'))
        text.remove(0, 1);
    return text;
}

// None and Other both fall into the default and print nothing.
TPrintRoute PrintRoute(TActiveChild Active) {
    switch (Active) {
    case TActiveChild::Text:
        return TPrintRoute::Report;
    case TActiveChild::Chart:
        return TPrintRoute::Chart;
    default:
        return TPrintRoute::Nothing;
    }
}

// Differs from PrintRoute for a text window: it can be printed but has no preview.
TPrintRoute PreviewRoute(TActiveChild Active) {
    return Active == TActiveChild::Chart ? TPrintRoute::Chart : TPrintRoute::Nothing;
}

// --- Online, register, text, previous, sound and help views --------------------------------

QString OpenDialogFilterList(int Edition) {
    QStringList pairs;
    // Pairs 0 to 8 are asked for in order, and ";;" is the separator Qt's file dialogs expect
    // between filters.
    for (int pair = 0; pair <= 8; ++pair)
        pairs << OpenDialogFilter(pair, Edition);
    return pairs.join(QStringLiteral(";;"));
}

// The pattern is written twice, once as part of the visible label and once in the closing
// parentheses that Qt reads. "MED" with "T1234" starts the list with "MED file(*T1234.MED)
// (*T1234.MED);;".
QString RecorderFileFilter(const QString& Ext, const QString& RecorderName, int Edition) {
    const QString pattern = u'*' + RecorderName + u'.' + Ext;
    return Ext + QStringLiteral(" file(") + pattern + QStringLiteral(") (") + pattern + QStringLiteral(");;") +
           OpenDialogFilterList(Edition);
}

QString ViewDialogFolder(bool UserDirectory, const QString& DataPath, const QString& TypeDataDir) {
    return UserDirectory ? DataPath : TypeDataDir;
}

// Builds both candidate names first, then lets LastWritten win if it equals one of them, and only
// then looks at the disk. A LastWritten that belongs to another recorder matches neither and is
// ignored.
QString CurrentOnlineFileName(const QString& MidFileName, const QString& RidFileName, const QString& LastWritten) {
    // Swaps only the last extension, as completeBaseName keeps earlier dots. An empty name stays
    // empty instead of turning into "./.ONL".
    const auto onl = [](const QString& Base) {
        const QFileInfo f(Base);
        return Base.isEmpty() ? QString() : f.path() + u'/' + f.completeBaseName() + QStringLiteral(".ONL");
    };
    const QString measurement = onl(MidFileName);
    const QString base = OnlineFrameFileBase(RidFileName);
    const QString recorder = base.isEmpty() ? QString() : base + QStringLiteral(".ONL");
    // Paths are compared in cleaned form, so a doubled slash or a "./" does not hide a match.
    const QString last = QDir::cleanPath(LastWritten);
    // The test for an empty LastWritten is needed: with no measurement file both sides would be
    // empty and equal, and the recorder's file would never be tried.
    if (!LastWritten.isEmpty() &&
        (last == QDir::cleanPath(measurement) || (!recorder.isEmpty() && last == QDir::cleanPath(recorder))))
        return LastWritten;
    const auto exists = [](const QString& Path) {
        const QString real = Path.isEmpty() ? QString() : TQvFile::FindExisting(Path);
        return !real.isEmpty() && QFileInfo(real).isFile();
    };
    // When both files exist the measurement's wins. When neither does, its name is still returned,
    // so the result may name a file that is not there, or be empty without a measurement.
    if (!exists(measurement) && exists(recorder))
        return recorder;
    return measurement;
}

QString RegisterViewBase(const QString& MidFileName, const QString& RidFileName, uint16_t RidSequenceNumber,
                         const QString& RecorderName) {
    if (!MidFileName.isEmpty())
        return MidFileName;
    // Sequence 0 is named as 1: "/d/T1234.RID" with recorder name "T1234" gives "/d/1T1234.MID".
    // Only the name is built; the file need not exist.
    const uint16_t sequence = RidSequenceNumber == 0 ? 1 : RidSequenceNumber;
    return QFileInfo(RidFileName).path() + u'/' + QString::number(sequence) + RecorderName + QStringLiteral(".MID");
}

TRegisterWriters StandardRegisterWriters() {
    TRegisterWriters w;
    w.Met = [](const QString& f) { return WriteMetFile(f); };
    w.Mrt = [](const QString& f) { return WriteMrtFile(f); };
    w.Mdr = [](const QString& f) { return WriteMdrFile(f); };
    w.Dmd = [](const QString& f) { return WriteDmdFile(f); };
    // Reads the current recorder when called, not when the set is built, so it gives the count as
    // it stands after the writers have run.
    w.MismatchCount = [] { return CurrentRecorder().MedMddMismatchCount; };
    return w;
}

namespace {

// A folder that happens to carry the name does not count as the file.
bool fileExists(const QString& Path) {
    const QString real = TQvFile::FindExisting(Path);
    return !real.isEmpty() && QFileInfo(real).isFile();
}

} // namespace

// Each writer that is reached must be set, as calling an empty std::function throws. The writers'
// results are not looked at: .MET, .MRT and .MDR go to the viewer either way, while .DMD is
// checked again first.
void RunRegisterViews(const QString& Base, const TRegisterWriters& Writers,
                      const std::function<void(const QString&)>& ViewTextFile) {
    const QString met = ReplaceFileExt(Base, QStringLiteral(".MET"));
    if (!fileExists(met))
        Writers.Met(Base);
    ViewTextFile(met);
    const QString mrt = ReplaceFileExt(Base, QStringLiteral(".MRT"));
    if (!fileExists(mrt))
        Writers.Mrt(Base);
    ViewTextFile(mrt);
    // Looked up once for both dumps below, which are written only beside an .MDD.
    const bool mdd = fileExists(ReplaceFileExt(Base, QStringLiteral(".MDD")));
    const QString mdr = ReplaceFileExt(Base, QStringLiteral(".MDR"));
    if (!fileExists(mdr) && mdd)
        Writers.Mdr(Base);
    ViewTextFile(mdr);
    const QString dmd = ReplaceFileExt(Base, QStringLiteral(".DMD"));
    if (!fileExists(dmd) && mdd)
        Writers.Dmd(Base);
    // Existence is tested anew because the file may have been written just above, and the count is
    // asked only now for the same reason. A count of 0 keeps an existing .DMD from being shown.
    if (fileExists(dmd) && Writers.MismatchCount() != 0)
        ViewTextFile(dmd);
}

const QString TextBrowserTitle = QStringLiteral("View a TXT, INI, NMS, CCT, LMT, DAD, CAT, NCT, FPS or CCD file");

QString TextBrowserFilter() {
    // The patterns also in lower case: names on this system are matched by case.
    return QStringLiteral("Text file(*.txt *.ini *.cct *.nct *.lmt *.dad *.fps *.nms *.cat *.ccd) "
                          "(*.INI *.TXT *.CCT *.LMT *.DAD *.FPS *.NMS *.CAT *.CCD "
                          "*.ini *.txt *.cct *.lmt *.dad *.fps *.nms *.cat *.ccd)");
}

bool TextBrowserShows(const QString& FileName) {
    static const QStringList shown = {QStringLiteral("INI"), QStringLiteral("TXT"), QStringLiteral("DAD"),
                                      QStringLiteral("CCT"), QStringLiteral("FPS"), QStringLiteral("LMT"),
                                      QStringLiteral("CAT"), QStringLiteral("NMS"), QStringLiteral("CCD"),
                                      QStringLiteral("NCT")};
    // The folder is cut off first, so a dot in a folder name is not taken for an extension.
    // "notes.old.ini" gives "INI" and is shown; a name without a dot is not.
    const QString name = QFileInfo(FileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && shown.contains(name.mid(dot + 1).toUpper());
}

QString PreviousMeasurementPattern(int Tag) {
    // Tags 14 and 15 have extensions in the table (".BMD" and ".BAD") but offer no previous files,
    // so they are stopped before the lookup.
    if (Tag == 14 || Tag == 15)
        return {};
    const QString ext = ConversionInformationExtension(Tag);
    return ext.isEmpty() ? QString() : u'*' + ext;
}

QString PreviousDataTrendPattern(int Tag) { return u'*' + ExtensionFromViewKind(Tag); }

// The number is joined directly to DataPath, which must therefore end in a separator: "/data/" and
// sequence 12 give "/data/12/".
QString PreviousCopiesFolder(const QString& DataPath, const QString& MidFileName) {
    TDataFileNameParts parts;
    ParseDataFileName(MidFileName, parts);
    return DataPath + QString::number(parts.Sequence) + u'/';
}

// DataPath needs its trailing separator here too, but the result has none at its end: "/data/" and
// 12 give "/data/12/SSD".
QString SoundDataDir(const QString& DataPath, int SequenceNumber) {
    return DataPath + QString::number(SequenceNumber) + QStringLiteral("/SSD");
}

const QString SoundBrowseAgainText = QStringLiteral("----------------------- Please try again --------------------");
const QString SoundUseBrowserText =
    QStringLiteral("--------------------- Please use the browser -------------------------");

// Entries are handled one by one, and a bad one does not stop the rest. The folder is made
// absolute and clean first because it serves as the prefix each entry's path is tested against.
void OpenSoundSummary(const QString& SummaryFile, const TSoundViewShell& Shell) {
    TSscSummary summary;
    if (!ReadSscSummary(SummaryFile, summary))
        return;
    const QString folder = QDir::cleanPath(QFileInfo(SummaryFile).absolutePath());
    for (int i = 0; i < TSscSummary::EntryCount; ++i) {
        if (!summary.EntryFlag(i))
            continue;
        // Names are relative to the summary and may carry the other system's separators.
        QString entry = summary.FileName(i);
        // Must come before the path is cleaned: only with forward slashes is a ".." in the name
        // resolved, so that the folder test sees where it leads.
        entry.replace(u'\\', u'/');
        const QString name = folder + u'/' + entry;
        // With folder "/d", the entry "../e/a" cleans to "/e/a", which does not start with "/d/".
        // The slash in the prefix also keeps "/d2/a" from passing as part of "/d".
        const QString clean = QDir::cleanPath(name);
        // The repair rewrites the file: a name that leads out of the folder is not ours to touch.
        const bool inside = !entry.isEmpty() && !QDir::isAbsolutePath(entry) && clean.startsWith(folder + u'/');
        // A name outside the folder is not even looked up; it leaves the path empty and so ends in
        // the same box as a missing file.
        const QString real = inside ? TQvFile::FindExisting(clean) : QString();
        if (real.isEmpty() || !QFileInfo(real).isFile()) {
            Shell.Warning(name, QStringLiteral("File not found"));
            continue;
        }
        // The repair runs before the chart opens, and when it gives false the entry is passed over
        // without a box from here.
        if (Shell.Repair(real))
            Shell.OpenDataChart(real, 18);
    }
}

// File's extension is raised to upper case but Ext is not, so Ext must be given in upper case with
// its dot. Text is the body of the box, and the extension found goes into its caption, empty when
// the name has no dot.
bool CheckSoundExtension(const QString& File, const QString& Ext, const QString& Text, const TSoundViewShell& Shell) {
    const QString name = QFileInfo(File).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? name.mid(dot).toUpper() : QString();
    if (ext == Ext)
        return true;
    Shell.Warning(Text, QStringLiteral("Wrong file extension: ") + ext);
    return false;
}

// An empty name ends silently. A missing file is reported before the extension is tested, so one
// click gives at most one of these two boxes.
void OpenRecentSoundFile(const QString& File, const TSoundViewShell& Shell) {
    if (File.isEmpty())
        return;
    if (!fileExists(File)) {
        Shell.Warning(File + QStringLiteral("\rPlease use the browser"), QStringLiteral("File not found"));
        return;
    }
    if (CheckSoundExtension(File, QStringLiteral(".SSC"), SoundUseBrowserText, Shell))
        OpenSoundSummary(TQvFile::FindExisting(File), Shell);
}

// Model picks the manual only for editions 1 and 3, where it indexes the name tables and must lie
// within them.
QString HelpFileName(THelpFile File, int Edition, TLoggerType Model) {
    switch (File) {
    case THelpFile::UserManual:
        switch (Edition) {
        case 1:
            return LoggerManualNames[Model] + QStringLiteral(".pdf");
        case 3:
            return LoggerManualNamesT[Model] + QStringLiteral(".pdf");
        case 2:
        case 7:
            return EditionName(Edition) + QStringLiteral(".pdf");
        default:
            return {};
        }
    case THelpFile::ReleaseNotes:
        switch (Edition) {
        case 1:
            return QStringLiteral("Sx_Notes.pdf");
        case 2:
            return QStringLiteral("Pw_Notes.pdf");
        case 3:
            return QStringLiteral("Tq_Notes.pdf");
        default:
            return {};
        }
    // Editions other than 2 and 3 get a file here as well, chosen by model. Models 6 and 10 are
    // tested before the box family, so they get the CTD file whichever family they belong to.
    case THelpFile::Troubleshooting:
        if (Edition == 2)
            return QStringLiteral("Pw_Tsh.pdf");
        if (Edition == 3)
            return QStringLiteral("Tornelo_Tsh.pdf");
        if (isOneOf(Model, {6, 10}))
            return QStringLiteral("CTD_Tsh.pdf");
        return LoggerBoxFamily[Model] ? QStringLiteral("Box_Tsh.pdf") : QStringLiteral("Cab_Tsh.pdf");
    }
    // Reached only by a value outside the enum, since each case above returns.
    return {};
}

// Panel4 is left empty off-line, which clears the panel, whereas SetPanel3 false means panel 3 is
// not to be touched.
TStatusTimerTexts BatteryRemainingTimerTexts(bool Online, int BatteryPercent, bool UsesUsbDevice) {
    TStatusTimerTexts t;
    if (Online)
        t.Panel4 = QStringLiteral("Battery Remaining: ") + QString::number(BatteryPercent) + u'%';
    t.SetPanel3 = UsesUsbDevice;
    return t;
}

// Works out one flag per model group and gives it to each item of that group as both visible and
// enabled. Model 18 without the magnetic correction gets the tilt and magnetic items but not
// "ViewBMD".
std::vector<TMeasurementItemState> MeasurementData1Click(const TMeasurementMenuInput& In) {
    const TLoggerType m = In.Model;
    const bool tilt3d = isOneOf(m, {17, 18, 19, 20});
    const bool model17 = isOneOf(m, {17});
    const bool pressure = LoggerHasPressure[m] && !In.TVariantActive;
    const bool gps = isOneOf(m, {7});
    // Model 30 has the item with any firmware, model 1 only from firmware 2.
    const bool btd = isOneOf(m, {30}) || (isOneOf(m, {1}) && In.Firmware >= 2);
    const bool bad = tilt3d && model17 && In.AccBinTempCorrection;
    // Model 20 gets it regardless of the switch, models 18 and 19 only with MagBinTempCorrection
    // on, and model 17 never.
    const bool bmd = tilt3d && !model17 && (In.MagBinTempCorrection || isOneOf(m, {20}));
    const bool magnetic = tilt3d && !model17;
    const bool hat = isOneOf(m, {23, 26, 29});
    const bool ctd = isOneOf(m, {6, 10});
    return {
        {"Registers1", In.ProductionMode, In.ProductionMode},
        {"DAC1", In.ProductionMode, In.ProductionMode},
        {"ViewGPS1", gps, gps},
        {"ViewGPS2", gps, gps},
        {"ViewAllGpsCodes", gps, gps},
        {"ViewTNRFile", tilt3d, tilt3d},
        {"Acceleration1", tilt3d, tilt3d},
        {"ViewMNRfile", magnetic, magnetic},
        {"ViewMHNfile", magnetic, magnetic},
        {"Magnetic1", magnetic, magnetic},
        {"ViewBMD", bmd, bmd},
        {"ViewBAD", bad, bad},
        {"PressCorr1", pressure, pressure},
        {"CondCorr1", ctd, ctd},
        {"HAT2", hat, hat},
        {"ilt90A902", tilt3d, tilt3d},
        {"ViewBTD", btd, btd},
    };
}

// The caller must test for -1 before storing the result, as it means stop and is not a Multi
// value.
int MultiFromIntervalChoice(int Choice) {
    if (Choice == 1)
        return 0;
    if (Choice == 2)
        return 1;
    return -1;
}

// WriteDump gets no name, so it must write the very file that File and DumpExt name here. The
// information file is shown first in both modes.
void RunDownloadViews(const QString& File, const QString& InfoExt, const QString& DumpExt, bool ProductionMode,
                      const std::function<void()>& WriteDump,
                      const std::function<void(const QString&)>& ViewTextFile) {
    ViewTextFile(ReplaceFileExt(File, InfoExt));
    if (!ProductionMode)
        return;
    const QString dump = ReplaceFileExt(File, DumpExt);
    if (!QFileInfo::exists(dump))
        WriteDump();
    ViewTextFile(dump);
}

// Both conditions are needed: a set flag with an empty copy name still falls back to the
// measurement file.
QString DataTrendFileName(bool NumberedCopy, const QString& CopyFileName, const QString& MidFileName) {
    return NumberedCopy && !CopyFileName.isEmpty() ? CopyFileName : MidFileName;
}
