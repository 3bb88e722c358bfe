#include "app/Reconversion.h"
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "recorder/MemoryImages.h"
#include "link/Delay.h"
#include "platform/IniFile.h"
#include "recorder/IdDecoding.h"
#include "support/FakeShell.h"
#include "support/FakeWaitSink.h"
#include "support/ImageBuilder.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Writes the converted set of a run beside the measurement file, each file naming the run, so
// that a copy can be told from the one before it.
class FakeConversion : public IConversionService {
public:
    bool ConvertData(TRecorder&, const TConvertDataArgs& Args, TConversionOorRecords&) override {
        sources.push_back(Args.SourceName);
        reconversion = Args.Reconversion;
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (fail)
            return false;
        if (waitForCancel) {
            // A long conversion: ends, replacing nothing, once the user cancels.
            for (int i = 0; i < 500 && !Delay.Aborted(); ++i)
                QThread::msleep(10);
            return false;
        }
        ++runs;
        const QString base = QFileInfo(Args.MeasurementFileName).path() + u'/' +
                             QFileInfo(Args.MeasurementFileName).completeBaseName();
        for (const char* ext : {".DAT", ".DAB", ".OOR", ".A90"})
            writeFile(base + QLatin1String(ext), QByteArray("run ") + QByteArray::number(runs.load()) + ext);
        for (const QString& ext : extra)
            writeFile(base + ext, QByteArray("run ") + QByteArray::number(runs.load()) + ext.toLatin1());
        // The report comes with the conversion's files.
        if (Args.WithReport)
            writeFile(base + QStringLiteral(".CIT"), QByteArray("report of run ") + QByteArray::number(runs.load()));
        if (cancelAfterwards)
            Delay.SetAborted(true); // the user's click after the conversion's last look
        return true;
    }
    bool ConvertGpsData(const TRecorder&, const TConvertDataArgs&, TConversionOorRecords&) override { return false; }
    static QString WithCit(const QString& dat) {
        return QFileInfo(dat).path() + u'/' + QFileInfo(dat).completeBaseName() + QStringLiteral(".CIT");
    }
    std::vector<QString> sources;
    QStringList extra; // further extensions a run writes
    std::atomic<int> runs{0};
    bool fail = false;
    bool waitForCancel = false;
    bool cancelAfterwards = false;
    bool reconversion = false;
    bool onGuiThread = true;
};

class ReconversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetConversionState();
        ResetReconversionSettings();
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->Firmware = 14;
        CurrentLogger->SequenceNumber = 7;
        CurrentLogger->RecorderName = QStringLiteral("M1234");
        CurrentRecorder().MidSequenceNumber = 7;
        TypeDataDir = dir.path();
        CurrentRecorder().MidImage.assign(LoggerImageSize(KvoBrivoNr), 0);
        presenter = RecordingPresenter::Install();
        shell.dataPath = dir.path() + u'/';
        shell.files.MidFileName = dir.filePath("7M1234.MID");
        shell.Register();
        conversion = std::make_shared<FakeConversion>();
        SetConversionService(conversion);
        SetReconversionDataViewer([this](const QString& f, int k) { views.emplace_back(f, k); });
        writeFile(dir.filePath("7M1234.DAD"), "raw");
        writeFile(dir.filePath("7M1234.MIT"), "current report");
    }
    void TearDown() override {
        ResetReconversionDataViewer();
        ResetConversionService();
        ResetShellSeams();
        ResetMessagePresenter();
        ResetReconversionSettings();
        ResetConversionState();
        TypeDataDir.clear();
    }
    QString copy(int n, const char* ext) const {
        return dir.filePath(QStringLiteral("7/%1-7M1234.").arg(n) + QLatin1String(ext));
    }
    void useModel(TLoggerType model, uint8_t firmware) {
        ResetCurrentLogger();
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SequenceNumber = 7;
        CurrentLogger->RecorderName = QStringLiteral("M1234");
    }
    int storedCounter() const {
        return IniFile(dir.filePath("M1234.INI")).ReadInteger(QStringLiteral("SeqReconNr"), QStringLiteral("7"), -1);
    }

    QTemporaryDir dir;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<FakeConversion> conversion;
    std::vector<std::pair<QString, int>> views;
};

TEST(ReconversionNames, NumberedCopyNamesAndLeadingNumbers) {
    EXPECT_EQ(NumberedCopyName(1, "/d/7M1234.MID"), "1-7M1234.DAT");
    EXPECT_EQ(NumberedCopyName(12, "/d/7M1234.MID"), "12-7M1234.DAT");
    EXPECT_EQ(PreviousDatPattern("/d/7M1234.MID"), "*#7M1234.DAD");
    const struct {
        const char* name;
        int number;
    } cases[] = {{"9#7M1234.DAD", 9},   {"10#7M1234.DAD", 10}, {"3-7M1234.DAT", 3}, {"/a/b/12#x.DAD", 12},
                 {"7M1234.DAD", -1},    {"#7M1234.DAD", -1},   {"x9#7M.DAD", -1},   {"12", -1},
                 {"1234567890#x", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingFileNumber(c.name), c.number) << c.name;
}

// Kept raw files come in the order of their number, "9#" before "10#" (a name sort would put
// "10#" first); other measurements and the measurement's own .DAD are not offered.
TEST(ReconversionNames, PreviousFilesByTheirNumber) {
    QTemporaryDir d;
    for (const char* name : {"10#7M1234.DAD", "9#7M1234.DAD", "2#7m1234.dad", "7M1234.DAD", "1#7M9999.DAD",
                             "3#7M1234.MIT"})
        writeFile(d.filePath(name), "x");
    EXPECT_EQ(PreviousDatFiles(d.path(), "*#7M1234.DAD"),
              (QStringList{"2#7m1234.dad", "9#7M1234.DAD", "10#7M1234.DAD"}));
    EXPECT_TRUE(PreviousDatFiles(d.path(), "*#7M5555.DAD").isEmpty());
}

TEST_F(ReconversionTest, TwoRunsMakeCopiesOneAndTwoWithTheirReportShown) {
    ConversionSettings().ReconversionCounter = 0;
    const TReconversionResult first = FileReconvertDataExecute(QString(), false);
    ASSERT_TRUE(first.Converted);
    EXPECT_FALSE(conversion->onGuiThread);
    EXPECT_TRUE(conversion->reconversion);
    EXPECT_TRUE(first.CopyMade);
    EXPECT_EQ(first.CopyDatFile, copy(1, "DAT"));
    for (const char* ext : {"DAT", "CIT", "DAB", "OOR", "A90"})
        EXPECT_TRUE(QFileInfo::exists(copy(1, ext))) << ext;
    EXPECT_EQ(readAll(copy(1, "DAT")), "run 1.DAT");
    EXPECT_EQ(readAll(copy(1, "CIT")), "report of run 1");
    EXPECT_EQ(shell.viewedFiles, QStringList{copy(1, "CIT")});
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0], std::make_pair(copy(1, "DAT"), 1));
    EXPECT_TRUE(shell.copyState.NumberedCopy);
    EXPECT_EQ(shell.copyState.FileName, copy(1, "DAT"));
    EXPECT_EQ(ConversionSettings().ReconversionCounter, 1);
    EXPECT_EQ(storedCounter(), 1);

    const TReconversionResult second = FileReconvertDataExecute(QString(), false);
    EXPECT_EQ(second.CopyDatFile, copy(2, "DAT"));
    EXPECT_EQ(readAll(copy(2, "DAT")), "run 2.DAT");
    EXPECT_EQ(readAll(copy(1, "DAT")), "run 1.DAT"); // the first copy stays
    EXPECT_EQ(shell.viewedFiles.last(), copy(2, "CIT"));
    EXPECT_EQ(storedCounter(), 2);
    EXPECT_TRUE(presenter->Calls().empty());
}

TEST_F(ReconversionTest, AnExistingCopyTwoMakesTheSecondRunNumberThree) {
    QDir(dir.path()).mkpath("7");
    writeFile(copy(2, "DAT"), "older copy");
    ConversionSettings().ReconversionCounter = 0;
    EXPECT_EQ(FileReconvertDataExecute(QString(), true).CopyDatFile, copy(1, "DAT"));
    EXPECT_EQ(FileReconvertDataExecute(QString(), true).CopyDatFile, copy(3, "DAT"));
    EXPECT_EQ(readAll(copy(2, "DAT")), "older copy");
    EXPECT_EQ(storedCounter(), 3);
    EXPECT_TRUE(shell.viewedFiles.isEmpty()); // Skip
}

// A file where the sequence's folder should be: the conversion stands and is shown, no copy is
// made and the counter is not stored.
TEST_F(ReconversionTest, AFolderThatCannotBeMadeStillShowsTheConversion) {
    writeFile(dir.filePath("7"), "in the way");
    ConversionSettings().ReconversionCounter = 4;
    const TReconversionResult r = FileReconvertDataExecute(QString(), false);
    EXPECT_TRUE(r.Converted);
    EXPECT_FALSE(r.CopyMade);
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "Cannot create " + dir.filePath("7") + ": it is a file");
    EXPECT_EQ(shell.viewedFiles, QStringList{dir.filePath("7M1234.CIT")});
    EXPECT_EQ(readAll(dir.filePath("7M1234.CIT")), "report of run 1");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].first, dir.filePath("7M1234.DAT"));
    EXPECT_EQ(ConversionSettings().ReconversionCounter, 4);
    EXPECT_EQ(storedCounter(), -1);
    EXPECT_FALSE(shell.copyState.NumberedCopy);
}

TEST_F(ReconversionTest, ACopyThatFailsIsNamedAndTheOthersAreMade) {
    QDir(dir.path()).mkpath("7/1-7M1234.DAB"); // a folder where the copy goes
    ConversionSettings().ReconversionCounter = 0;
    const TReconversionResult r = FileReconvertDataExecute(QString(), false);
    EXPECT_TRUE(r.CopyMade);
    EXPECT_TRUE(QFileInfo::exists(copy(1, "OOR")));
    EXPECT_TRUE(QFileInfo::exists(copy(1, "A90")));
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_TRUE(presenter->Calls()[0].Text.contains(copy(1, "DAB"))) << presenter->Calls()[0].Text.toStdString();
}

TEST_F(ReconversionTest, AFailedConversionCopiesAndShowsNothing) {
    conversion->fail = true;
    ConversionSettings().ReconversionCounter = 0;
    const TReconversionResult r = FileReconvertDataExecute(QString(), false);
    EXPECT_FALSE(r.Converted);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("7")));
    EXPECT_TRUE(shell.viewedFiles.isEmpty());
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(storedCounter(), -1);
}

TEST_F(ReconversionTest, WithoutNumberedCopiesTheMeasurementIsShown) {
    KeepNumberedCopies = false;
    const TReconversionResult r = FileReconvertDataExecute(QString(), false);
    EXPECT_FALSE(r.CopyMade);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("7")));
    EXPECT_EQ(shell.viewedFiles, QStringList{dir.filePath("7M1234.CIT")});
}

// Backup constants chosen, no backup anywhere: one box, and the choice falls back for good.
TEST_F(ReconversionTest, MissingBackupFallsBackToTheMidConstantsOnce) {
    ConversionSettings().CalibSource = 2;
    shell.files.RbdFileName = dir.filePath("M1234.RBD");
    shell.files.RidFileName = dir.filePath("M1234.RID");
    EXPECT_TRUE(FileReconvertDataExecute(QString(), true).RbdFallback);
    EXPECT_EQ(ConversionSettings().CalibSource, 0);
    EXPECT_FALSE(CurrentRecorder().RbdLoaded);
    EXPECT_FALSE(FileReconvertDataExecute(QString(), true).RbdFallback);
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "RBD-file");
    EXPECT_EQ(presenter->Calls()[0].Text, "The RBD-file was not found in datapath. MID-file used instead!");
}

QStringList lines(const QString& path) {
    return QString::fromLatin1(readAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The tables of the calibration in force, from the MID constants.
TEST_F(ReconversionTest, PressureTablesFromTheMidConstants) {
    // Reference code 1999.6 rounds to 2000 = 07D0h: the first .PRD record (p = 1) is the low
    // byte D0h = 208, p's low byte 1, then (1 shr 8) shl 4 or (2000 shr 8) = 7. The last
    // (p = 4095 = 0FFFh): 208, 255, (15 shl 4) or 7 = 247. The .PTR at t = -5 with c1 = 0.5:
    // -2.5, half to even -2; at t = 45: 22.5 -> 22.
    CurrentRecorder().MidImage = ImageBuilder::ForModel(KvoBrivoNr)
                   .Exts(LoggerTypeTable[KvoBrivoNr].TiCalReg, {1999.6L, 0.5L})
                   .Take();
    ASSERT_TRUE(FileReconvertDataExecute(QString(), true).Converted);
    const QStringList prd = lines(dir.filePath("7M1234.PRD"));
    ASSERT_EQ(prd.size(), 3 * 4095);
    EXPECT_EQ(prd.mid(0, 3), (QStringList{"208", "1", "7"}));
    EXPECT_EQ(prd.mid(3 * 4094, 3), (QStringList{"208", "255", "247"}));
    const QStringList ptr = lines(dir.filePath("7M1234.PTR"));
    ASSERT_EQ(ptr.size(), 51);
    EXPECT_EQ(ptr.first(), "-5\t-2");
    EXPECT_EQ(ptr.last(), "45\t22");
}

// Set A at 380 for models 6 and 10; set B at 460 only where the conversion reads it (model 10,
// model 6 of the full layout above firmware 8), else 0. Set A c1 = 0.5, set B c1 = 1: at
// t = -5 -2.5 -> -2 (half to even) and -5; at t = 45 22.5 -> 22 and 45.
TEST_F(ReconversionTest, ConductivityTableFromTheCircuitSetsTheConversionReads) {
    const struct {
        TLoggerType model;
        uint8_t firmware;
        bool oldLayout;
        const char* first;
        const char* last;
    } cases[] = {
        {KvoCTDNr, 9, false, "-5\t-2\t-5", "45\t22\t45"},
        {KvoCTDNr, 8, false, "-5\t-2\t0", "45\t22\t0"},
        {KvoCTDNr, 9, true, "-5\t-2\t0", "45\t22\t0"},
        {KvoLogicCTDNr, 1, false, "-5\t-2\t-5", "45\t22\t45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << int(c.model) << " firmware " << int(c.firmware)
                                        << (c.oldLayout ? " old layout" : ""));
        useModel(c.model, c.firmware);
        CurrentRecorder().OldRidLayoutFlags.fill(false);
        if (c.oldLayout)
            CurrentRecorder().OldRidLayoutFlags[static_cast<size_t>(*OldRidLayoutIndex(c.model))] = true;
        CurrentRecorder().MidImage = ImageBuilder::ForModel(c.model).Exts(380, {0, 0.5L}).Exts(460, {0, 1}).Take();
        QFile::remove(dir.filePath("7M1234.CTR"));
        ASSERT_TRUE(FileReconvertDataExecute(QString(), true).Converted);
        const QStringList ctr = lines(dir.filePath("7M1234.CTR"));
        ASSERT_EQ(ctr.size(), 51);
        EXPECT_EQ(ctr.first(), c.first);
        EXPECT_EQ(ctr.last(), c.last);
    }
    CurrentRecorder().OldRidLayoutFlags.fill(false);

    // A set B that is no number writes no table rather than one with made-up values.
    useModel(KvoCTDNr, 9);
    std::array<uint8_t, 10> nan;
    nan.fill(0xFF);
    CurrentRecorder().MidImage = ImageBuilder::ForModel(KvoCTDNr).Exts(380, {0, 0.5L}).ExtBytes(470, nan).Take();
    QFile::remove(dir.filePath("7M1234.CTR"));
    ASSERT_TRUE(FileReconvertDataExecute(QString(), true).Converted);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("7M1234.CTR")));
}

// The copy's files by model. Model 19's set-up section ("Kvo magnetic") lists DAT TSD ROC DAB
// TNR MNR MHN ACC MAG BPD A90 BMD; TSD, ROC and BMD follow their own rules, so with the
// magnetic bin correction applying and switched on: DAT CIT DAB OOR, the section's TNR MNR MHN
// ACC MAG BPD A90, BMD, HAT HAS.
TEST_F(ReconversionTest, CopyExtensionsByModel) {
    useModel(KvoMagneticNr, 5);
    CurrentRecorder().MagBinTempCorrection = true;
    ConversionSettings().MotionSettings.MagTempCorrectionOn = true;
    EXPECT_EQ(ReconversionCopyExtensions(*CurrentLogger, false, false),
              (QStringList{"DAT", "CIT", "DAB", "OOR", "TNR", "MNR", "MHN", "ACC", "MAG", "BPD", "A90", "BMD",
                           "HAT", "HAS"}));
    EXPECT_TRUE(ReconversionCopyExtensions(*CurrentLogger, true, true).contains("TSD"));
    EXPECT_TRUE(ReconversionCopyExtensions(*CurrentLogger, true, true).contains("ROC"));

    const struct {
        TLoggerType model;
        uint8_t firmware;
        bool binFlag;
        bool correctionOn;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {KvoMagneticNr, 5, false, true, {"MNR", "MHN", "MAG"}, {"BMD", "TSD", "ROC"}},
        {KvoMagneticNr, 5, true, false, {"MNR"}, {"BMD"}},
        {KvoOrsoltNr, 1, false, true, {"MNR", "BMD"}, {}},
        {KvoOrsoltNr, 1, false, false, {"MAG"}, {"BMD"}},
        {KvoTiltNr, 1, true, true, {"TNR", "ACC", "A90"}, {"MNR", "MHN", "MAG", "BMD"}},
        {MoorlinGTnr, 2, false, true, {"BTD"}, {"TNR"}},
        {MoorlinESnr, 1, false, true, {"BTD"}, {}},
        {KvoCTDNr, 9, false, true, {"BCD"}, {"BTD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << int(c.model) << " firmware " << int(c.firmware));
        useModel(c.model, c.firmware);
        CurrentRecorder().MagBinTempCorrection = c.binFlag;
        ConversionSettings().MotionSettings.MagTempCorrectionOn = c.correctionOn;
        const QStringList list = ReconversionCopyExtensions(*CurrentLogger, false, false);
        for (const QString& e : c.present)
            EXPECT_TRUE(list.contains(e)) << e.toStdString();
        for (const QString& e : c.absent)
            EXPECT_FALSE(list.contains(e)) << e.toStdString();
    }
}

// A model-19 run with the correction copies the magnetic files and the .BMD; with the
// correction switched off a .BMD of the earlier run stays out, and a .TSD this run did not
// make never goes in.
TEST_F(ReconversionTest, TheCopyTakesTheMagneticFilesOfThisRun) {
    useModel(KvoMagneticNr, 5);
    CurrentRecorder().MidImage.assign(LoggerImageSize(KvoMagneticNr), 0);
    CurrentRecorder().MagBinTempCorrection = true;
    ConversionSettings().MotionSettings.MagTempCorrectionOn = true;
    writeFile(dir.filePath("7M1234.TSD"), "stale");
    conversion->extra = {".TNR", ".ACC", ".MNR", ".MHN", ".MAG", ".BMD"};
    ConversionSettings().ReconversionCounter = 0;
    ASSERT_TRUE(FileReconvertDataExecute(QString(), true).CopyMade);
    for (const char* ext : {"TNR", "ACC", "MNR", "MHN", "MAG"})
        EXPECT_EQ(readAll(copy(1, ext)), QByteArray("run 1.") + ext);
    EXPECT_EQ(readAll(copy(1, "BMD")), "run 1.BMD");
    EXPECT_FALSE(QFileInfo::exists(copy(1, "TSD")));

    ConversionSettings().MotionSettings.MagTempCorrectionOn = false;
    conversion->extra = {".TNR", ".ACC", ".MNR", ".MHN", ".MAG"};
    ASSERT_TRUE(FileReconvertDataExecute(QString(), true).CopyMade);
    EXPECT_EQ(readAll(copy(2, "MNR")), "run 2.MNR");
    EXPECT_FALSE(QFileInfo::exists(copy(2, "BMD")));
}

// Cancel in the wait window while the conversion runs: it replaces nothing, the copy made
// before stays, no copy, counter, box or window follows, and Cancel is withdrawn afterwards.
TEST_F(ReconversionTest, CancelDuringTheConversionKeepsTheEarlierFiles) {
    auto sink = FakeWaitSink::Install();
    ConversionSettings().ReconversionCounter = 0;
    ASSERT_TRUE(FileReconvertDataExecute(QString(), true).CopyMade);
    EXPECT_FALSE(sink->OnCancel);
    shell.viewedFiles.clear();
    views.clear();

    conversion->waitForCancel = true;
    bool offered = false;
    QTimer::singleShot(30, [&] {
        offered = static_cast<bool>(sink->OnCancel);
        if (offered)
            sink->OnCancel();
    });
    const TReconversionResult r = FileReconvertDataExecute(QString(), false);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Converted);
    EXPECT_FALSE(r.CopyMade);
    EXPECT_EQ(readAll(dir.filePath("7M1234.DAT")), "run 1.DAT");
    EXPECT_EQ(readAll(copy(1, "DAT")), "run 1.DAT");
    EXPECT_FALSE(QFileInfo::exists(copy(2, "DAT")));
    EXPECT_EQ(storedCounter(), 1);
    EXPECT_EQ(ConversionSettings().ReconversionCounter, 1);
    EXPECT_TRUE(shell.viewedFiles.isEmpty());
    EXPECT_TRUE(views.empty());
    EXPECT_TRUE(presenter->Calls().empty());
    EXPECT_FALSE(sink->OnCancel);
    EXPECT_FALSE(Delay.Aborted());
}

// A cancel that lands after the conversion finished: its files stand, but the derived passes,
// the copy and the windows do not follow.
TEST_F(ReconversionTest, CancelAfterTheConversionStopsWhatFollows) {
    ConversionSettings().TsdSettings.Make = true;
    conversion->cancelAfterwards = true;
    ConversionSettings().ReconversionCounter = 0;
    const TReconversionResult r = FileReconvertDataExecute(QString(), false);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_TRUE(r.Converted);
    EXPECT_FALSE(r.CopyMade);
    EXPECT_EQ(readAll(dir.filePath("7M1234.DAT")), "run 1.DAT");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("7M1234.TSD")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("7")));
    EXPECT_EQ(storedCounter(), -1);
    EXPECT_TRUE(shell.viewedFiles.isEmpty());
    EXPECT_TRUE(views.empty());
    EXPECT_FALSE(Delay.Aborted());
}

// "Previous" shows the older report where it lies and converts the older raw file; the
// measurement's own report is not touched.
TEST_F(ReconversionTest, PreviousKeepsTheCurrentReport) {
    writeFile(dir.filePath("3#7M1234.DAD"), "older raw");
    writeFile(dir.filePath("3#7M1234.MIT"), "older report");
    const QByteArray before = readAll(dir.filePath("7M1234.MIT"));
    ConversionSettings().ReconversionCounter = 0;
    const TReconversionResult r = ReconvertPreviousDat(dir.filePath("3#7M1234.DAD"));
    EXPECT_TRUE(r.Converted);
    EXPECT_EQ(readAll(dir.filePath("7M1234.MIT")), before);
    ASSERT_EQ(conversion->sources.size(), 1u);
    EXPECT_EQ(conversion->sources[0], dir.filePath("3#7M1234.DAD"));
    ASSERT_GE(shell.viewedFiles.size(), 2);
    EXPECT_EQ(shell.viewedFiles[0], dir.filePath("3#7M1234.MIT"));
    EXPECT_EQ(shell.viewedFiles[1], copy(1, "CIT"));
}

// The GPS recorder (model 7, firmware 14) reconverted for real through the command. Its MID:
// start 01.05.24 12:00, interval type 1 of 10 minutes (100 measurements, an acquisition after
// every 2nd slot) named by every cycle step, T = -10 + code / 32, bar = code / 512, no pressure
// correction. The raw file holds four triples and one acquisition (a code record between the
// markers 21 and 5) after the second slot's (the third measurement's) triple: measurements 1 to 4.
TEST_F(ReconversionTest, AGpsRangeThatKeepsNoRowReplacesNothing) {
    useModel(KvoGPSNr, 14);
    const TRec& rec = LoggerTypeTable[KvoGPSNr];
    ImageBuilder image = ImageBuilder::ForModel(KvoGPSNr);
    image.Byte(18, 1).Byte(19, 5).Byte(20, 24).Byte(23, 12);
    const int t1 = IntervalFlagRegister(1);
    image.Byte(t1 + 2, 2).Byte(t1 + 3, 10).Word(t1 + 5, 100);
    for (int k = 0; k < 14; ++k)
        image.Byte(IntervalOrderFirstRegister + k, 1);
    image.Exts(rec.TCalReg, {-10.0L, 0.03125L})
        .Exts(rec.PCalReg, {0, 0.001953125L})
        .Exts(rec.TiCalReg, {960.0L});
    CurrentRecorder().MidImage = image.Take();
    QByteArray raw;
    for (const int b :
         {192, 0, 83, 192, 0, 88, 96, 0, 89, 21, 200, 10, 0x81, 0x01, 0x81, 0x00, 0x01, 0x02, 5, 192, 0, 83})
        raw += QByteArray::number(b) + "\r\n";
    writeFile(dir.filePath("7M1234.DAD"), raw);
    ResetConversionService(); // the program's own conversion
    ConversionSettings().UseMidIntervals = true;
    ConversionSettings().ReconversionCounter = 0;

    // Every measurement: the set and its first numbered copy.
    ConversionSettings().ConvertRange = {true, 1, 1};
    ASSERT_TRUE(FileReconvertDataExecute(QString(), true).Converted);
    ASSERT_TRUE(QFileInfo::exists(copy(1, "DAT")));
    const auto files = [this] {
        std::map<QString, QByteArray> m;
        for (const QString& sub : {QString(), QStringLiteral("7/")})
            for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files))
                m[sub + name] = readAll(dir.filePath(sub + name));
        return m;
    };
    const auto before = files();
    for (const char* ext : {"DAT", "DAB", "DAC", "OOR", "GPS", "POS", "AGF", "CIT"})
        ASSERT_TRUE(before.count(QStringLiteral("7M1234.") + QLatin1String(ext))) << ext;
    const QStringList dat = lines(dir.filePath("7M1234.DAT"));
    ASSERT_EQ(std::count_if(dat.begin(), dat.end(), [](const QString& l) { return !l.startsWith(u'#'); }), 4);
    const std::size_t boxes = presenter->Calls().size();
    views.clear();

    // Measurements 50 to 60 of four: no row, so nothing is replaced, copied or shown.
    ConversionSettings().ConvertRange = {false, 50, 60};
    const TReconversionResult r = FileReconvertDataExecute(QString(), false);
    EXPECT_FALSE(r.Converted);
    EXPECT_FALSE(r.CopyMade);
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(storedCounter(), 1);
    ASSERT_EQ(presenter->Calls().size(), boxes + 1);
    EXPECT_EQ(presenter->Calls().back().Caption, "Conversion Error");
    EXPECT_EQ(presenter->Calls().back().Text, "The range from 50 to 60 lies beyond the 4 measurements in " +
                                                  dir.filePath("7M1234.DAD") +
                                                  ", so none is written.\rTerminating conversion!");
    ConversionSettings().ConvertRange = {};
}

} // namespace
