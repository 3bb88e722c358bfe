/*
 * Checks the decisions behind the View and Help menus: which items show, which file a view opens,
 * what a file dialog is asked for, and which dumps are written before they are shown. Most tests
 * run a table of cases through a function that returns a state, a name or a text, so no window is
 * needed. Functions with side effects are handed callbacks that log each call, while real files in
 * a temporary folder decide what counts as present or missing. View hooks are state shared across
 * calls, so their test resets them before and after use.
 */
#include "app/ViewCommands.h"

#include "SettingsFixture.h"
#include "core/Statistics.h"
#include "recorder/RegisterDumps.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each row gives model, recorder loaded and sequence number, then the expected states. The info
// item follows the loaded flag. The measurement items need either a loaded recorder or a nonzero
// sequence, as the row with sequence 3 and no recorder shows. The online and sound columns change
// with the model.
TEST(ViewCommandsTest, ViewMenuFollowsRecorderAndSequence) {
    const struct {
        TLoggerType model;
        bool loaded;
        int sequence;
        // One measurement column covers three flags, because the measurement data, data trend and
        // sound items are enabled together. The sound column is about visibility alone.
        bool info, measurement, online, sound;
    } cases[] = {
        {KvoBrivoNr, false, 0, false, false, true, false},
        {KvoBrivoNr, true, 0, true, true, true, false},
        {KvoBrivoNr, false, 3, false, true, true, false}, // a measurement of a file, no recorder
        {ToLoggerType(3), true, 1, true, true, false, false},
        {ToLoggerType(13), false, 0, false, false, false, true},
        {ToLoggerType(21), false, 0, false, false, false, true},
        {ToLoggerType(35), false, 0, false, false, true, false},
    };
    for (const auto& c : cases) {
        const TViewMenuState s = View1Click({c.model, c.loaded, c.sequence});
        const std::string what = "model " + std::to_string(static_cast<int>(c.model)) + " loaded " +
                                 std::to_string(c.loaded) + " seq " + std::to_string(c.sequence);
        EXPECT_EQ(s.RecorderInfoEnabled, c.info) << what;
        EXPECT_EQ(s.MeasurementDataEnabled, c.measurement) << what;
        EXPECT_EQ(s.DataTrendEnabled, c.measurement) << what;
        // Enabled and visible are separate for the sound items: model 2 with a loaded recorder
        // expects them enabled and still hidden.
        EXPECT_EQ(s.SoundItemsEnabled, c.measurement) << what;
        EXPECT_EQ(s.OnlineMeasurements, c.online) << what;
        EXPECT_EQ(s.SoundItemsVisible, c.sound) << what;
    }
}

// An empty selection means the whole text is taken; otherwise the selection is, and it gets the
// same cleaning. In the second row "sel", CR, LF, TAB, "x" loses the CR and the TAB after the LF
// and ends as "sel", LF, "x".
TEST(ViewCommandsTest, MemoTextIsSelectionOrAllCleaned) {
    const struct {
        const char* selected;
        const char* all;
        const char* memo;
    } cases[] = {
        {"", "\tA\r\n\tB\r\nC", "A\nB\nC"},     // all text; CR gone, LF+TAB -> LF, one leading TAB gone
        {"sel\r\n\tx", "ignored", "sel\nx"},    // the selection wins
        {"", "\t\tdeep", "\tdeep"},              // only one leading TAB
        {"", "a\tb\n\t\tc", "a\tb\n\tc"},        // TABs elsewhere kept, one per LF removed
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoText(c.selected, c.all), c.memo) << c.all;
}

// The tags checked here give the same extensions as the measurement patterns tested further down,
// for instance 3 for DAT in both. Tags 0 and 18 lie just outside the range and give an empty
// string rather than a default extension.
TEST(ViewCommandsTest, ConversionInformationExtensionsByTag) {
    EXPECT_EQ(ConversionInformationExtension(1), ".CIT");
    EXPECT_EQ(ConversionInformationExtension(3), ".DAT");
    EXPECT_EQ(ConversionInformationExtension(13), ".A90");
    EXPECT_EQ(ConversionInformationExtension(17), ".BTD");
    EXPECT_EQ(ConversionInformationExtension(0), "");
    EXPECT_EQ(ConversionInformationExtension(18), "");
}

// A text window can be printed but has no preview, so the two routes differ for Text; a chart
// takes the chart route in both.
TEST(ViewCommandsTest, OnlyTextAndChartWindowsPrint) {
    EXPECT_EQ(PrintRoute(TActiveChild::None), TPrintRoute::Nothing);
    EXPECT_EQ(PrintRoute(TActiveChild::Text), TPrintRoute::Report);
    EXPECT_EQ(PrintRoute(TActiveChild::Chart), TPrintRoute::Chart);
    EXPECT_EQ(PrintRoute(TActiveChild::Other), TPrintRoute::Nothing);
    EXPECT_EQ(PreviewRoute(TActiveChild::Text), TPrintRoute::Nothing);
    EXPECT_EQ(PreviewRoute(TActiveChild::Chart), TPrintRoute::Chart);
}

// RunViewHook returns whether a callback was there to run, so a caller can tell an unregistered
// command from one that was carried out.
TEST(ViewCommandsTest, HooksRunOnlyOnceRegistered) {
    // Hooks outlive a single test, so one left by earlier code would make the first two
    // expectations fail.
    ResetViewHooks();
    EXPECT_FALSE(HasViewHook(TViewHook::TestControlerClick));
    EXPECT_FALSE(RunViewHook(TViewHook::TestControlerClick));
    int runs = 0;
    SetViewHook(TViewHook::TestControlerClick, [&runs] { ++runs; });
    EXPECT_TRUE(HasViewHook(TViewHook::TestControlerClick));
    // Registering one hook must leave the others empty.
    EXPECT_FALSE(HasViewHook(TViewHook::ZipSend1Click));
    EXPECT_TRUE(RunViewHook(TViewHook::TestControlerClick));
    EXPECT_EQ(runs, 1);
    // The registered lambda refers to the local counter, so it has to be dropped before this test
    // returns.
    ResetViewHooks();
    EXPECT_FALSE(HasViewHook(TViewHook::TestControlerClick));
}

// --- Online, register, text, previous, sound and help views ----------------------------------

TEST(ViewCommandsTest, OnlineAndRegisterDialogsFilterTheRecordersFiles) {
    EXPECT_EQ(OnlineViewKind, 50); // also model 25: no online run writes a ".ONB"
    const QString onl = RecorderFileFilter("ONL", "T1234", 2);
    // The recorder's own files come first in the filter and the catch-all second, ahead of the
    // dialog's fixed list.
    EXPECT_TRUE(onl.startsWith("ONL file(*T1234.ONL) (*T1234.ONL);;All files (*.*);;")) << onl.toStdString();
    EXPECT_TRUE(RecorderFileFilter("MED", "T1234", 2).startsWith("MED file(*T1234.MED) (*T1234.MED);;"));
    // The dialog's own list follows, every pair once.
    EXPECT_EQ(onl.count(";;"), 9);
    // The flag picks between the two folders: true takes the first, the data folder, and false the
    // second, the folder of the type.
    EXPECT_EQ(ViewDialogFolder(true, "/data/", "/type"), "/data/");
    EXPECT_EQ(ViewDialogFolder(false, "/data/", "/type"), "/type");
}

// "Current" opens the online file just written, which the frames and three of the routines name
// after the recorder file ("0" + its name), not after the measurement; a file written for
// another recorder is never taken for this one's.
TEST(ViewCommandsTest, CurrentOnlineFileIsTheOneJustWrittenForThisRecorder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The trailing slash lets the names below be joined by plain concatenation, and the cleaned
    // path keeps them comparable as text with the names the function derives.
    const QString d = QDir::cleanPath(dir.path()) + "/";
    const QString mid = d + "3T1234.MID", rid = d + "T1234.RID";
    const QString measurement = d + "3T1234.ONL", recorder = d + "0T1234.ONL", other = d + "0T9999.ONL";
    struct Case {
        const char* name;
        // Name of the online file last written, empty when none has been. It counts only if it is
        // one of the two names that belong to this recorder.
        QString last;
        bool measurementExists, recorderExists;
        QString expected;
    };
    // The order of choice is: the last written file if it is this recorder's, then the
    // measurement's file if it exists, then the recorder's if it exists, and finally the
    // measurement's name even though no such file is there. With 0T9999.ONL as the last file and
    // both others on disk, the first step fails and the second gives 3T1234.ONL.
    const Case cases[] = {
        {"nothing written yet, neither exists: the measurement's (its box names it)", "", false, false, measurement},
        {"nothing written yet, both exist: the measurement's", "", true, true, measurement},
        {"nothing written yet, only the recorder's exists", "", false, true, recorder},
        {"a frame wrote the recorder's (a stale measurement file beside it)", recorder, true, true, recorder},
        {"a window routine wrote the measurement's", measurement, true, true, measurement},
        {"written for another recorder: not this one's", other, true, true, measurement},
    };
    for (const Case& c : cases) {
        // All rows share one folder, so both files are removed first. Row two leaves the
        // measurement's file behind, and row three needs it gone to reach the recorder's.
        QFile::remove(measurement);
        QFile::remove(recorder);
        if (c.measurementExists)
            WriteFileBytes(measurement, QByteArray("#0\r\n"));
        if (c.recorderExists)
            WriteFileBytes(recorder, QByteArray("#0\r\n"));
        EXPECT_EQ(CurrentOnlineFileName(mid, rid, c.last), c.expected) << c.name;
    }
    // Without a measurement file the recorder's; without either, nothing.
    EXPECT_EQ(CurrentOnlineFileName(QString(), rid, recorder), recorder);
    // With no recorder and no measurement there is nothing to derive a name from, and the result
    // is empty.
    EXPECT_EQ(CurrentOnlineFileName(QString(), QString(), QString()), QString());
}

// A measurement name that is not empty is returned unchanged; the sequence number 7 and the
// recorder's name play no part then.
TEST(ViewCommandsTest, RegisterViewBaseWithoutMeasurementFileComesFromTheRecorderFile) {
    EXPECT_EQ(RegisterViewBase("/d/12T1234.MID", "/r/T1234.RID", 7, "T1234"), "/d/12T1234.MID");
    // Sequence 0 in the image counts as 1; 300 is registers 43/44 = 44, 1.
    EXPECT_EQ(RegisterViewBase("", "/r/T1234.RID", 0, "T1234"), "/r/1T1234.MID");
    // Register 43 is the low byte, so 44 + 1 * 256 = 300. The number must come through whole: cut
    // to one byte it would give 44T1234.MID.
    EXPECT_EQ(RegisterViewBase("", "/r/T1234.RID", 300, "T1234"), "/r/300T1234.MID");
}

// Fake writers that create the dump they are asked for and record the name they got.
struct FakeWriters {
    // Entries have the form kind, colon, full name, in the order the writers were called.
    QStringList Calls;
    // Handed out by the last callback as the number of differing registers; it decides whether the
    // comparison is viewed.
    uint16_t Mismatch = 0;
    // The callbacks hold a pointer to this object, so it must outlive the call they are passed to.
    TRegisterWriters writers() {
        const auto writer = [this](const char* kind, const char* ext) {
            return [this, kind, ext](const QString& f) {
                // The name is logged as received, before the extension is replaced, so that a test
                // can check the writers get the base and not a name already altered.
                Calls << QString::fromLatin1(kind) + ":" + f;
                // The dump is really created, so code that looks for it after the call finds it.
                WriteFileBytes(ReplaceFileExt(f, QString::fromLatin1(ext)), QByteArray("dump\r\n"));
                return true;
            };
        };
        // The order is fixed by TRegisterWriters: the four dump writers first, then the mismatch
        // count.
        return {writer("Met", ".MET"), writer("Mrt", ".MRT"), writer("Mdr", ".MDR"), writer("Dmd", ".DMD"),
                [this] { return Mismatch; }};
    }
};

// Missing .MET and .MRT dumps are written in each case, while .MDR and .DMD are written only if
// the settings image .MDD is there. The first three are viewed whether or not they exist; .DMD is
// viewed only with a mismatch count above zero and a comparison on disk.
TEST(ViewCommandsTest, RegisterViewsWriteMissingDumpsAndShowTheComparisonOnlyWithDifferences) {
    struct Case {
        const char* Name;
        QStringList Present; // extensions on disk before
        // In the first row the count is 3 and still no comparison is viewed, because without .MDD
        // none was written.
        uint16_t Mismatch;
        QStringList Written; // writers called
        QStringList Viewed;  // extensions viewed
    };
    const Case cases[] = {
        {"nothing there, no settings image", {}, 3, {"Met", "Mrt"}, {".MET", ".MRT", ".MDR"}},
        {"settings image, differences", {".MDD"}, 3, {"Met", "Mrt", "Mdr", "Dmd"}, {".MET", ".MRT", ".MDR", ".DMD"}},
        {"settings image, no differences", {".MDD"}, 0, {"Met", "Mrt", "Mdr", "Dmd"}, {".MET", ".MRT", ".MDR"}},
        {"all dumps there", {".MDD", ".MET", ".MRT", ".MDR", ".DMD"}, 1, {}, {".MET", ".MRT", ".MDR", ".DMD"}},
        {"old comparison, no differences now", {".MDD", ".DMD"}, 0, {"Met", "Mrt", "Mdr"}, {".MET", ".MRT", ".MDR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString base = dir.filePath("12T1234.MID");
        // The fake writers do not read these files, so one byte is enough: their presence is all
        // that matters.
        for (const QString& ext : c.Present)
            WriteFileBytes(ReplaceFileExt(base, ext), QByteArray("x"));
        FakeWriters fake;
        fake.Mismatch = c.Mismatch;
        QStringList viewed;
        RunRegisterViews(base, fake.writers(), [&](const QString& f) { viewed << "." + QFileInfo(f).suffix(); });
        QStringList written;
        for (const QString& call : fake.Calls) {
            // The part before the first colon is the kind, and everything after it is the name, so
            // a colon inside the path, as in a drive letter, does not cut it short.
            written << call.section(':', 0, 0);
            EXPECT_EQ(call.section(':', 1), base); // every writer gets the base
        }
        // Both lists are compared with their order, so dumps written or shown in another sequence
        // fail as well.
        EXPECT_EQ(written, c.Written);
        EXPECT_EQ(viewed, c.Viewed);
    }
}

// The first file is shown in each case and the .RDR dump only in production. An existing dump is
// shown as it is and not written again.
TEST(ViewCommandsTest, DownloadViewsAddTheDumpInProductionWritingItOnlyWhenMissing) {
    const struct {
        const char* name;
        bool production, dumpThere;
        bool written;
        QStringList viewed;
    } cases[] = {
        {"outside production", false, false, false, {"12T1234.RDT"}},
        {"production, no dump yet", true, false, true, {"12T1234.RDT", "12T1234.RDR"}},
        {"production, dump there", true, true, false, {"12T1234.RDT", "12T1234.RDR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString rid = dir.filePath("12T1234.RID");
        if (c.dumpThere)
            WriteFileBytes(dir.filePath("12T1234.RDR"), QByteArray("kept"));
        bool written = false;
        QStringList viewed;
        // The writer here sets a flag and creates no file, yet the second row expects the dump to
        // be viewed: the view is requested without a second look at the disk.
        RunDownloadViews(rid, ".RDT", ".RDR", c.production, [&] { written = true; },
                         [&](const QString& f) { viewed << QFileInfo(f).fileName(); });
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(viewed, c.viewed);
    }
}

// The copy is taken only when the flag is set and its name is not empty; either one alone falls
// back to the measurement file.
TEST(ViewCommandsTest, DataTrendOpensTheNumberedCopyWhenThereIsOne) {
    const struct {
        bool numbered;
        const char* copy;
        const char* expected;
    } cases[] = {
        {false, "", "/d/12T1234.MID"},
        {false, "/d/12T1234_3.DAT", "/d/12T1234.MID"}, // a name left from an earlier copy
        {true, "", "/d/12T1234.MID"},
        {true, "/d/12T1234_3.DAT", "/d/12T1234_3.DAT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataTrendFileName(c.numbered, c.copy, "/d/12T1234.MID"), c.expected) << c.numbered << c.copy;
}

// Adds nothing to the settings fixture; it gives the register tests a suite name of their own.
class RegisterViewsFixture : public SettingsFixture {};

// Without a measurement file the views show the dumps beside the recorder file's base; the
// settings dump is written there too (an empty measurement name would have named "/.MDR").
TEST_F(RegisterViewsFixture, EmptyMeasurementNameWritesTheSettingsDumpBesideTheBase) {
    UseModel(KvoBrivoNr, 16);
    std::vector<uint8_t> image(319);
    // Registers count from 1 and the image from 0, hence the r - 1. The value wraps at a byte, so
    // register 37 holds 259 - 256 = 3.
    for (int r = 1; r <= 319; ++r)
        image[static_cast<std::size_t>(r - 1)] = static_cast<uint8_t>(r * 7);
    const QString base = RegisterViewBase("", path("T1234.RID"), 0, "T1234");
    ASSERT_EQ(base, path("1T1234.MID"));
    WriteFileBytes(ReplaceFileExt(base, ".MDD"), image);
    WriteFileBytes(ReplaceFileExt(base, ".MED"), image);
    QStringList viewed;
    // The real writers run here, unlike in the table above. Both images hold the same bytes, so
    // the mismatch count is zero and the comparison must stay out of the views.
    RunRegisterViews(base, StandardRegisterWriters(), [&](const QString& f) { viewed << f; });
    EXPECT_TRUE(QFileInfo::exists(path("1T1234.MDR"))) << RegisterDumpErrorText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("1T1234.MET")));
    EXPECT_TRUE(viewed.contains(path("1T1234.MDR")));
    // Equal images: no comparison shown.
    EXPECT_FALSE(viewed.contains(path("1T1234.DMD")));
    EXPECT_FALSE(QFileInfo::exists(path(".MDR")));
}

// The extension is compared without regard to case and as a whole: TX and TXTX are both refused
// although they resemble TXT. A dot in a folder name does not count, so /d.TXT/noext has no
// extension.
TEST(ViewCommandsTest, TextBrowserShowsTheTenExtensionsOnly) {
    for (const char* ext : {"INI", "TXT", "DAD", "CCT", "FPS", "LMT", "CAT", "NMS", "CCD", "NCT"}) {
        EXPECT_TRUE(TextBrowserShows(QStringLiteral("/d/a.") + ext)) << ext;
        EXPECT_TRUE(TextBrowserShows(QStringLiteral("/d/a.") + QString::fromLatin1(ext).toLower())) << ext;
    }
    for (const char* name : {"/d/a.DAT", "/d/a.ONL", "/d/a.MID", "/d/noext", "/d.TXT/noext", "/d/a.TXTX", "/d/a.TX"})
        EXPECT_FALSE(TextBrowserShows(QString::fromLatin1(name))) << name;
    EXPECT_EQ(TextBrowserTitle, "View a TXT, INI, NMS, CCT, LMT, DAD, CAT, NCT, FPS or CCD file");
    EXPECT_TRUE(TextBrowserFilter().startsWith("Text file(*.txt *.ini *.cct *.nct *.lmt *.dad *.fps *.nms *.cat *.ccd) ("));
}

TEST(ViewCommandsTest, PreviousPatternsByTag) {
    // Indexed by tag minus one. Tags 14 and 15 have no pattern and give an empty string, like the
    // out-of-range tags 0 and 18.
    const char* const measurement[] = {"*.CIT", "*.DAB", "*.DAT", "*.TSD", "*.ROC", "*.TNR", "*.MNR", "*.MHN", "*.ACC",
                                       "*.MAG", "*.BPD", "*.BCD", "*.A90", "",      "",      "*.HAT", "*.BTD"};
    for (int tag = 1; tag <= 17; ++tag)
        EXPECT_EQ(PreviousMeasurementPattern(tag), measurement[tag - 1]) << tag;
    EXPECT_EQ(PreviousMeasurementPattern(0), "");
    EXPECT_EQ(PreviousMeasurementPattern(18), "");
    // The Data Trend items: "*" and the kind's extension, without its dot.
    const struct {
        // The Data Trend items number their tags differently: 1 is DAT here and CIT in the table
        // above, so a tag must go to the function of its own menu.
        int Tag;
        const char* Pattern;
    } trend[] = {{1, "*DAT"}, {4, "*DAB"}, {12, "*A90"}, {15, "*HAT"}, {16, "*HAS"}, {17, "*BTD"}, {52, "*VOH"}, {53, "*BPI"}};
    for (const auto& t : trend)
        EXPECT_EQ(PreviousDataTrendPattern(t.Tag), t.Pattern) << t.Tag;
    // The folder named by the current measurement's sequence number.
    EXPECT_EQ(PreviousCopiesFolder("/data/", "/data/12T1234.MID"), "/data/12/");
    // In 3-7T1234.MID the sequence number is the 7 after the dash, not the leading 3. The result
    // is built on the data folder passed in, not on the folder of the measurement file.
    EXPECT_EQ(PreviousCopiesFolder("/data/", "/elsewhere/3-7T1234.MID"), "/data/7/");
}

// A sound shell that records what it is asked to do.
struct SoundRecorder {
    QStringList Boxes;   // caption + "|" + text
    QStringList Charts;  // file + "|" + kind
    // Files handed to the repair, in order, whether or not their count needed mending.
    QStringList Repairs;
    // The callbacks hold a pointer to this recorder, so it must outlive the shell it returns.
    TSoundViewShell shell() {
        TSoundViewShell s;
        s.Warning = [this](const QString& Text, const QString& Caption) { Boxes << Caption + "|" + Text; };
        s.OpenDataChart = [this](const QString& File, int Kind) { Charts << File + "|" + QString::number(Kind); };
        // Logs the name and then runs the real repair, so tests can look at the changed file on
        // disk as well as at the calls.
        s.Repair = [this](const QString& File) {
            Repairs << File;
            return RepairSampleCountHeader(File);
        };
        return s;
    }
};

// A summary beside its sample files, entries by index (0..3) with their names.
void writeSummary(const QString& File, const std::vector<std::pair<int, QString>>& Entries) {
    TSscSummary s;
    s.SetValid(true);
    for (const auto& [i, name] : Entries) {
        s.SetEntryFlag(i, true);
        s.SetFileName(i, name);
    }
    QString error;
    // A failed assertion leaves this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(WriteSscSummary(File, s, &error)) << error.toStdString();
}

TEST(ViewCommandsTest, SoundSummaryReportsAMissingEntryAndOpensTheNext) {
    QTemporaryDir dir;
    const QString folder = QDir::cleanPath(dir.path()) + "/SSD";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Entries 2 and 4 flagged (indices 1 and 3); entry 2's file is missing. Entry 4's count line
    // says 5 but 3 data lines follow: the repair makes it 3 and scales the total 10 to 10 * 3 / 5 = 6.
    writeSummary(folder + "/1T0001.SSC", {{1, "S2.SFS"}, {3, "S4.SFS"}});
    WriteFileBytes(folder + "/S4.SFS", QByteArray("5\r\n10\r\ntext\r\n1\r\n2\r\n3\r\n"));
    SoundRecorder r;
    OpenSoundSummary(folder + "/1T0001.SSC", r.shell());
    // The missing entry gets a box and does not stop the loop: entry 4 is still repaired and
    // opened.
    EXPECT_EQ(r.Boxes, QStringList{"File not found|" + folder + "/S2.SFS"});
    EXPECT_EQ(r.Charts, QStringList{folder + "/S4.SFS|18"});
    EXPECT_EQ(r.Repairs, QStringList{folder + "/S4.SFS"});
    // Only the beginning is compared, which leaves open how the rest of the scaled total is
    // written.
    EXPECT_TRUE(ReadFileBytes(folder + "/S4.SFS").startsWith("3\r\n6")) << ReadFileBytes(folder + "/S4.SFS").toStdString();

    // A summary that does not read: nothing at all.
    SoundRecorder none;
    OpenSoundSummary(folder + "/missing.SSC", none.shell());
    EXPECT_TRUE(none.Boxes.isEmpty());
    EXPECT_TRUE(none.Charts.isEmpty());
}

TEST(ViewCommandsTest, SoundEntryOutsideTheSummarysFolderIsNeverRepaired) {
    QTemporaryDir dir;
    const QString folder = QDir::cleanPath(dir.path()) + "/SSD";
    ASSERT_TRUE(QDir().mkpath(folder));
    // A file beside the folder whose count is wrong: a repair would rewrite it.
    const QByteArray outside("9\r\n90\r\ntext\r\n1\r\n");
    // The count says 9 with one data line, so a repair would turn 9 into 1 and the total 90 into
    // 90 * 1 / 9 = 10. Such a change would show in the byte comparison at the end.
    WriteFileBytes(dir.path() + "/victim.SFS", outside);
    WriteFileBytes(folder + "/ok.SFS", QByteArray("1\r\n5\r\ntext\r\n1\r\n"));
    // Three spellings lead to the same file outside the folder: a step up with a slash, one with a
    // backslash, and the full path. The fourth is a plain name inside it.
    writeSummary(folder + "/1T0001.SSC",
                 {{0, "../victim.SFS"}, {1, "..\\victim.SFS"}, {2, dir.path() + "/victim.SFS"}, {3, "ok.SFS"}});
    SoundRecorder r;
    OpenSoundSummary(folder + "/1T0001.SSC", r.shell());
    // Must be fatal: with an empty list the loop below would check nothing and pass.
    ASSERT_EQ(r.Boxes.size(), 3);
    for (const QString& box : r.Boxes)
        EXPECT_TRUE(box.startsWith("File not found|")) << box.toStdString();
    // The inside file is passed to the repair although its count is already right, since the
    // repair runs before each chart that opens.
    EXPECT_EQ(r.Repairs, QStringList{folder + "/ok.SFS"});
    EXPECT_EQ(r.Charts, QStringList{folder + "/ok.SFS|18"});
    EXPECT_EQ(ReadFileBytes(dir.path() + "/victim.SFS"), outside);
}

TEST(ViewCommandsTest, RecentSoundFileAndExtensionBoxes) {
    QTemporaryDir dir;
    const QString ssd = dir.filePath("1T0001.SSD");
    WriteFileBytes(ssd, QByteArray("x"));
    SoundRecorder r;
    OpenRecentSoundFile("", r.shell()); // an empty entry: nothing
    OpenRecentSoundFile(dir.filePath("gone.SSC"), r.shell());
    // This file exists, so the existence check passes and the extension check is what stops it.
    OpenRecentSoundFile(ssd, r.shell());
    EXPECT_EQ(r.Boxes, (QStringList{"File not found|" + dir.filePath("gone.SSC") + "\rPlease use the browser",
                                    "Wrong file extension: .SSD|" + SoundUseBrowserText}));
    EXPECT_TRUE(CheckSoundExtension("/d/a.ssc", ".SSC", SoundBrowseAgainText, r.shell()));
    EXPECT_FALSE(CheckSoundExtension("/d/a.txt", ".SSC", SoundBrowseAgainText, r.shell()));
    // The caption shows the extension in capitals, whatever the case in the file name.
    EXPECT_EQ(r.Boxes.last(), "Wrong file extension: .TXT|" + SoundBrowseAgainText);
    EXPECT_EQ(SoundDataDir("/data/", 12), "/data/12/SSD");
}

// Edition 2 has its own name for each of the three files. The other editions take the manual from
// a table by model, edition 3 from a different table than edition 1, while troubleshooting may
// depend on the model: 6 and 10 share one file, 2 and 0 have others. An empty name means there is
// no such file for that edition.
TEST(ViewCommandsTest, HelpFilesPerEdition) {
    using H = THelpFile;
    const TLoggerType m2 = KvoBrivoNr, m0 = ToLoggerType(0), m6 = ToLoggerType(6), m10 = ToLoggerType(10);
    const struct {
        H File;
        int Edition;
        TLoggerType Model;
        QString Name;
    } cases[] = {
        {H::UserManual, 2, m2, "Pantrell.pdf"},
        {H::Troubleshooting, 2, m6, "Pw_Tsh.pdf"}, // the edition's own, whatever the model
        {H::ReleaseNotes, 2, m2, "Pw_Notes.pdf"},
        {H::UserManual, 7, m2, "Pebrin.pdf"},
        {H::UserManual, 1, m2, LoggerManualNames[m2] + ".pdf"},
        {H::UserManual, 3, m2, LoggerManualNamesT[m2] + ".pdf"},
        {H::UserManual, 4, m2, ""},
        {H::ReleaseNotes, 1, m2, "Sx_Notes.pdf"},
        {H::ReleaseNotes, 3, m2, "Tq_Notes.pdf"},
        {H::ReleaseNotes, 7, m2, ""},
        {H::Troubleshooting, 3, m2, "Tornelo_Tsh.pdf"},
        {H::Troubleshooting, 1, m6, "CTD_Tsh.pdf"},
        {H::Troubleshooting, 5, m10, "CTD_Tsh.pdf"},
        {H::Troubleshooting, 1, m2, "Box_Tsh.pdf"}, // model 2 is read through the box
        {H::Troubleshooting, 7, m0, "Cab_Tsh.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpFileName(c.File, c.Edition, c.Model), c.Name)
            << int(c.File) << " edition " << c.Edition << " model " << int(c.Model);
}

TEST(ViewCommandsTest, StatusTimerShowsBatteryOnlineAndUsbWhileInUse) {
    const TStatusTimerTexts online = BatteryRemainingTimerTexts(true, 73, false);
    EXPECT_EQ(online.Panel4, "Battery Remaining: 73%");
    EXPECT_FALSE(online.SetPanel3);
    // Offline the text is emptied although 73 is still passed in, so an old reading does not stay
    // on the panel.
    const TStatusTimerTexts offline = BatteryRemainingTimerTexts(false, 73, true);
    EXPECT_EQ(offline.Panel4, "");
    EXPECT_TRUE(offline.SetPanel3);
}

// Model 17 can show ViewBAD, which needs the acceleration flag; model 18 can show ViewBMD, which
// needs the magnetic flag, while model 20 shows it without. Setting the other flag changes nothing
// for 17 and 18. On model 1 ViewBTD appears with firmware 2, not with 1.
TEST(ViewCommandsTest, MeasurementDataMenuByModel) {
    struct Case {
        int Model;
        uint8_t Firmware;
        bool Production, TVariant, Acc, Mag;
        // In the order the function returns the items, so the production items Registers1 and DAC1
        // come before PressCorr1.
        QStringList Shown; // every other item hidden
    };
    const Case cases[] = {
        {2, 1, false, false, false, false, {"PressCorr1"}},
        {2, 1, true, false, false, false, {"Registers1", "DAC1", "PressCorr1"}},
        {2, 1, false, true, false, false, {}}, // the temperature-only variant has no pressure
        {7, 1, false, false, false, false, {"ViewGPS1", "ViewGPS2", "ViewAllGpsCodes", "PressCorr1"}},
        {6, 1, false, false, false, false, {"PressCorr1", "CondCorr1"}},
        {17, 1, false, false, false, true, {"ViewTNRFile", "Acceleration1", "PressCorr1", "ilt90A902"}},
        {17, 1, false, false, true, false, {"ViewTNRFile", "Acceleration1", "ViewBAD", "PressCorr1", "ilt90A902"}},
        {18, 1, false, false, true, false,
         {"ViewTNRFile", "Acceleration1", "ViewMNRfile", "ViewMHNfile", "Magnetic1", "PressCorr1", "ilt90A902"}},
        {18, 1, false, false, false, true,
         {"ViewTNRFile", "Acceleration1", "ViewMNRfile", "ViewMHNfile", "Magnetic1", "ViewBMD", "PressCorr1", "ilt90A902"}},
        {20, 1, false, false, false, false,
         {"ViewTNRFile", "Acceleration1", "ViewMNRfile", "ViewMHNfile", "Magnetic1", "ViewBMD", "PressCorr1", "ilt90A902"}},
        {1, 1, false, false, false, false, {"PressCorr1"}},
        {1, 2, false, false, false, false, {"PressCorr1", "ViewBTD"}},
        {30, 1, false, false, false, false, {"PressCorr1", "ViewBTD"}},
        {23, 1, false, false, false, false, {"HAT2"}},
        {0, 1, false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        TMeasurementMenuInput in;
        in.Model = ToLoggerType(c.Model);
        in.Firmware = c.Firmware;
        in.ProductionMode = c.Production;
        in.TVariantActive = c.TVariant;
        in.AccBinTempCorrection = c.Acc;
        in.MagBinTempCorrection = c.Mag;
        QStringList shown;
        for (const TMeasurementItemState& item : MeasurementData1Click(in)) {
            // Hidden items are returned too, and must be disabled as well, so that an item cannot
            // stay active while out of sight.
            EXPECT_EQ(item.Visible, item.Enabled) << item.Name;
            if (item.Visible)
                shown << QString::fromLatin1(item.Name);
        }
        EXPECT_EQ(shown, c.Shown) << "model " << c.Model << " firmware " << int(c.Firmware);
    }
}

// Choice 1 gives 0 and choice 2 gives 1; anything else gives -1. A caller must test for -1 before
// using the result as a flag, because C++ treats -1 as true.
TEST(ViewCommandsTest, IntervalChoiceKeepsItsMeaning) {
    EXPECT_EQ(MultiFromIntervalChoice(1), 0); // single: the single-interval dialogs
    EXPECT_EQ(MultiFromIntervalChoice(2), 1);
    EXPECT_EQ(MultiFromIntervalChoice(0), -1); // cancelled
    EXPECT_EQ(MultiFromIntervalChoice(3), -1);
}

} // namespace
