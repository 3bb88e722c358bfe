// "Convert All Files In Directory": which measurement of each recorder is converted, what is
// skipped, the two view switches given back, and the wizard through the program's window.
#include "app/WizardConvertDirectory.h"
#include "app/Reconversion.h"
#include "app/RecorderFiles.h"
#include "app/WizardHandler.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/WizardConvertDirectoryForm.h"
#include "app/ui/Wizards.h"
#include "conversion/Conv.h"
#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "operations/Data2PC.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/UplDef.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "support/FakeShell.h"
#include "support/ImageBuilder.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "support/WizardRunner.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"
#include "core/GlobalVariablesReset.h"
#include "core/ViewAfterConversion.h"
#include "core/RecorderBase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cctype>
#include <gtest/gtest.h>

namespace {

// An ID memory of model 2 with a serial number, firmware 14, started 2026-03-15 and a valid CRC
// (the CRC follows the current recorder: call with CurrentLogger made).
std::vector<uint8_t> idImage(uint16_t Serial, uint8_t TypeCode = LoggerEpIdCodesA[KvoBrivoNr]) {
    auto b = ImageBuilder::ForModel(KvoBrivoNr);
    b.Byte(2, TypeCode).Word(4, Serial).Byte(9, 14).Word(16, 0x0102).Word(43, 5);
    b.Byte(18, 15).Byte(19, 3).Byte(20, 26);
    std::vector<uint8_t> image = b.Take();
    const auto crc = CalcRidCrc(image, KvoBrivoNr);
    EXPECT_TRUE(crc.has_value());
    const int pos = LoggerTypeTable[KvoBrivoNr].CrcPos;
    image[pos] = static_cast<uint8_t>(*crc & 0xFF);
    image[pos + 1] = static_cast<uint8_t>(*crc >> 8);
    return image;
}

// The files hold registers 1..n.
void writeImage(const QString& Path, const std::vector<uint8_t>& Image) {
    WriteFileBytes(Path, std::vector<uint8_t>(Image.begin() + 1, Image.end()));
}

void touch(const QString& Path) {
    WriteFileBytes(Path, QByteArray("x"));
}

// --- Choosing the measurement ------------------------------------------------------------------

TEST(ConvertDirectoryChoice, NumbersAreTheDigitsBeforeTheRecorderName) {
    const struct {
        const char* base;
        std::optional<int> number;
    } cases[] = {
        {"10M0123", 10},
        {"2m0123", 2},
        {"007M0123", 7},           // any case; leading zeros are a number
        {"M0123", std::nullopt},   // no number
        {"x5M0123", std::nullopt}, // not a number: ignored
        {"5-M0123", std::nullopt},
        {"1XM0123", std::nullopt},
        {"5M01234", std::nullopt},          // another recorder
        {"99999999999M0123", std::nullopt}, // beyond int
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeasurementNumberOf(c.base, "M0123"), c.number) << c.base;
}

TEST(ConvertDirectoryChoice, TheHighestNumberWithRawDataWins) {
    QTemporaryDir d;
    // 1, 2 and 10 have raw data: 10 (a name order would pick 2). 11 has none; x12 is no number.
    for (const char* n :
         {"1M0123.MID", "1M0123.DAD", "2M0123.MID", "2M0123.DAD", "10M0123.MID", "10m0123.dad", "11M0123.MID",
          "x12M0123.MID", "x12M0123.DAD", "12M0999.MID", "12M0999.DAD"})
        touch(d.filePath(n));
    EXPECT_EQ(NewestConvertibleMeasurement(d.path(), "M0123"), d.filePath("10M0123.MID"));
    EXPECT_EQ(NewestConvertibleMeasurement(d.path(), "M0999"), d.filePath("12M0999.MID"));
    EXPECT_TRUE(NewestConvertibleMeasurement(d.path(), "M0555").isEmpty());
}

TEST(ConvertDirectoryChoice, TheFormTakesOnlyAnExistingFolder) {
    QTemporaryDir d;
    touch(d.filePath("file.txt"));
    EXPECT_TRUE(ConvertDirectoryPathError(d.path()).isEmpty());
    EXPECT_TRUE(ConvertDirectoryPathError(" " + d.path() + " ").isEmpty());
    for (const QString& bad : {QString(), QString("  "), d.filePath("file.txt"), d.filePath("missing")})
        EXPECT_EQ(ConvertDirectoryPathError(bad), "Selected path is not a valid directory")
            << bad.toStdString();
}

// --- The convert step over recorded operations ----------------------------------------------------

class ConvertDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ViewAfterConversion = {};
        ops.OpenRecorder = [this](const QString& f) {
            calls << "rid " + QFileInfo(f).fileName();
            return !refuse.contains(QFileInfo(f).fileName());
        };
        ops.OpenMeasurement = [this](const QString& f) {
            calls << "mid " + QFileInfo(f).fileName();
            switchesWhileOpening.push_back(ViewAfterConversion.AfterSequenceSelection);
            return !refuse.contains(QFileInfo(f).fileName());
        };
        ops.Reconvert = [this] {
            calls << "reconvert";
            switchesWhileConverting.push_back(ViewAfterConversion.AfterReconversionDat);
            if (throwOnReconvert)
                throw AppError("Disk full");
            return true;
        };
        ops.ViewData = [this](const QString& f, int k) {
            calls << QString("view %1 %2").arg(QFileInfo(f).fileName()).arg(k);
        };
    }
    void TearDown() override { ViewAfterConversion = {}; }
    QString path(const char* n) const { return dir.filePath(n); }

    QTemporaryDir dir;
    TConvertDirectoryOperations ops;
    QStringList calls;
    QStringList refuse;
    bool throwOnReconvert = false;
    std::vector<bool> switchesWhileOpening, switchesWhileConverting;
};

TEST_F(ConvertDirectoryTest, EachRecorderItsNewestMeasurementConvertedOrSkipped) {
    for (const char* n : {"M0001.RID", "1M0001.MID", "1M0001.DAD", "2M0001.MID", "2M0001.DAD", "10M0001.MID",
                          "10M0001.DAD",                                          // converts 10
                          "M0002.RID", "3M0002.MID",                              // no raw data: passed over
                          "M0003.RID", "4M0003.MID", "4M0003.DAD", "4M0003.DAB"}) // converted before
        touch(path(n));
    TConvertDirectoryOptions o;
    o.Path = dir.path();
    o.ViewDat = true;
    const auto done = ConvertDirectory(o, ops);
    EXPECT_EQ(calls, (QStringList{"rid M0001.RID", "mid 10M0001.MID", "reconvert"}));
    ASSERT_EQ(done.size(), 3u);
    EXPECT_TRUE(done[0].Reconverted);
    EXPECT_TRUE(done[1].Skipped);
    EXPECT_TRUE(done[1].MidFile.isEmpty());
    EXPECT_TRUE(done[2].Skipped);

    // The conversion has written its files: the views follow. ViewOld opens the converted one
    // too, without converting it again.
    calls.clear();
    touch(path("10M0001.DAT"));
    touch(path("10M0001.DAB"));
    o.ViewOld = true;
    o.ViewDab = true;
    ConvertDirectory(o, ops);
    EXPECT_EQ(calls,
              (QStringList{"rid M0001.RID", "mid 10M0001.MID", "view 10M0001.DAT 1", "view 10M0001.DAB 4",
                           "rid M0003.RID", "mid 4M0003.MID", "view 4M0003.DAB 4"}));
}

// A conversion that fails (its message already shown) does not count as converted, and the files
// that lie there from before are not shown as its result; the next recorder still converts.
TEST_F(ConvertDirectoryTest, AFailedConversionIsNoConversion) {
    for (const char* n : {"M0001.RID", "1M0001.MID", "1M0001.DAD", "1M0001.DAT", "M0002.RID", "1M0002.MID",
                          "1M0002.DAD", "1M0002.DAT"})
        touch(path(n));
    TConvertDirectoryOptions o;
    o.Path = dir.path();
    o.ViewDat = true;
    int conversions = 0;
    ops.Reconvert = [this, &conversions] {
        calls << "reconvert";
        return ++conversions > 1;
    };
    const auto done = ConvertDirectory(o, ops);
    EXPECT_EQ(calls, (QStringList{"rid M0001.RID", "mid 1M0001.MID", "reconvert", "rid M0002.RID", "mid 1M0002.MID",
                                  "reconvert", "view 1M0002.DAT 1"}));
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[0].Reconverted);
    EXPECT_TRUE(done[0].Failed);
    EXPECT_TRUE(done[1].Reconverted);
    EXPECT_FALSE(done[1].Failed);
}

TEST_F(ConvertDirectoryTest, AFileThatDoesNotOpenSkipsItsRecorderOnly) {
    for (const char* n : {"M0001.RID", "1M0001.MID", "1M0001.DAD", "M0002.RID", "1M0002.MID", "1M0002.DAD",
                          "M0003.RID", "1M0003.MID", "1M0003.DAD"})
        touch(path(n));
    refuse = {"M0001.RID", "1M0002.MID"};
    TConvertDirectoryOptions o;
    o.Path = dir.path();
    const auto done = ConvertDirectory(o, ops);
    EXPECT_EQ(calls, (QStringList{"rid M0001.RID", "rid M0002.RID", "mid 1M0002.MID", "rid M0003.RID",
                                  "mid 1M0003.MID", "reconvert"}));
    EXPECT_TRUE(done[0].Skipped);
    EXPECT_TRUE(done[1].Skipped);
    EXPECT_TRUE(done[2].Reconverted);
}

TEST_F(ConvertDirectoryTest, TheViewSwitchesAreOffWhileInUseAndBackAfterAThrow) {
    for (const char* n : {"M0001.RID", "1M0001.MID", "1M0001.DAD"})
        touch(path(n));
    TConvertDirectoryOptions o;
    o.Path = dir.path();
    ConvertDirectory(o, ops);
    EXPECT_EQ(switchesWhileOpening, std::vector<bool>{false});
    EXPECT_EQ(switchesWhileConverting, std::vector<bool>{false});
    EXPECT_TRUE(ViewAfterConversion.AfterSequenceSelection);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionDat);

    // Through the wizard's steps: the throw ends the run, the switches are the user's again.
    throwOnReconvert = true;
    int formShown = 0;
    auto steps = ConvertDirectoryWizardSteps(
        [&formShown, this](TConvertDirectoryOptions& Options) {
            ++formShown;
            Options.Path = dir.path();
            return true;
        },
        [this] { return ops; });
    EXPECT_THROW(WizardRunner::FromSteps(steps).Run(), AppError);
    EXPECT_EQ(formShown, 1);
    EXPECT_TRUE(ViewAfterConversion.AfterSequenceSelection);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionDat);
    // A user who switched them off keeps them off.
    ViewAfterConversion.AfterSequenceSelection = false;
    ViewAfterConversion.AfterReconversionDat = false;
    EXPECT_THROW(ConvertDirectory(o, ops), AppError);
    EXPECT_FALSE(ViewAfterConversion.AfterSequenceSelection);
    EXPECT_FALSE(ViewAfterConversion.AfterReconversionDat);

    // The form cancelled: nothing converted.
    calls.clear();
    auto cancelled =
        ConvertDirectoryWizardSteps([](TConvertDirectoryOptions&) { return false; }, [this] { return ops; });
    EXPECT_EQ(WizardRunner::FromSteps(cancelled).Run(), (QStringList{"Settings/Source 0"}));
    EXPECT_TRUE(calls.isEmpty());
}

// --- The real openers: a broken recorder file beside a good one -----------------------------------

class FilesView : public IRecorderFilesView {
public:
    TMainWindowState& WindowState() override { return state; }
    TRecorderIniSaved ReadRecorderIniSaved() override { return {}; }
    QString WriteRecorderIni() override { return {}; }
    void WriteAppSettings() override {}
    void UpdateRecentMenu(const QString&, const QString&) override {}
    void RefreshRecentMenu(const QString&) override {}
    void SetStatusText(int, const QString&) override {}
    void SetCaption(const QString&) override {}
    void ViewTextFile(const QString&, bool) override {}
    void ViewDataFile(const QString& FileName, int Kind) override {
        views << QFileInfo(FileName).fileName() + "#" + QString::number(Kind);
    }
    void EnableReconvertDefinitions() override {}
    TMainWindowState state;
    QStringList views;
};

TEST(ConvertDirectoryOpeners, ABrokenRecorderFileIsSkippedAndTheGoodOneBesideItConverted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ResetGlobalVariables();
    ResetImageLoad();
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    ResizeMemoryImages(KvoBrivoNr);
    TypeDataDir = dir.path();
    auto presenter = RecordingPresenter::Install();
    presenter->DefaultAnswer = IDOK;
    FakeShell shell;
    shell.dataPath = dir.path() + "/";
    shell.Register();
    FilesView view;
    view.state.RbdDir = dir.filePath("RBD");
    SetDataPath(view.state, dir.path());

    // M0123 is sound. M0124 comes after it and its ID memory names another recorder type: were
    // the failure not seen, M0123's measurement would be converted a second time in its place.
    writeImage(dir.filePath("M0123.RID"), idImage(123));
    writeImage(dir.filePath("10M0123.MID"), idImage(123));
    touch(dir.filePath("10M0123.DAD"));
    writeImage(dir.filePath("M0124.RID"), idImage(124, 0xEE));
    writeImage(dir.filePath("3M0124.MID"), idImage(124));
    touch(dir.filePath("3M0124.DAD"));
    // M0125's measurement is cut short: its recorder opens, the measurement does not.
    writeImage(dir.filePath("M0125.RID"), idImage(125));
    WriteFileBytes(dir.filePath("7M0125.MID"), QByteArray(5, '\0'));
    touch(dir.filePath("7M0125.DAD"));

    TConvertDirectoryOperations ops = DefaultConvertDirectoryOperations(view);
    QStringList converted;
    ops.Reconvert = [&] {
        converted << QFileInfo(view.state.Files.MidFileName).fileName();
        return true;
    };
    TConvertDirectoryOptions o;
    o.Path = dir.path();
    o.ViewDat = true;
    touch(dir.filePath("10M0123.DAT"));
    const auto done = ConvertDirectory(o, ops);
    EXPECT_EQ(converted, QStringList{"10M0123.MID"});
    ASSERT_EQ(done.size(), 3u);
    EXPECT_FALSE(done[0].Skipped);
    EXPECT_TRUE(done[1].Skipped);
    EXPECT_TRUE(done[2].Skipped);
    // "After SS View" was off while the measurement opened: only the asked-for view.
    EXPECT_EQ(view.views, QStringList{"10M0123.DAT#1"});
    // The user was told why each was skipped.
    QStringList boxes;
    for (const auto& c : presenter->Calls())
        boxes << c.Text;
    EXPECT_TRUE(boxes.filter("M0124.RID").size() >= 1) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes.filter("7M0125.MID").size() >= 1) << boxes.join(" | ").toStdString();

    ResetShellSeams();
    ResetMessagePresenter();
    ResetCurrentLogger();
    ResetImageLoad();
    ResetGlobalVariables();
    ResetUplDef();
    ViewAfterConversion = {};
}

// --- Through the program's window -------------------------------------------------------------------

// Writes a .DAT and .DAB for each conversion, naming the measurement it converted.
class RecordingConversion : public IConversionService {
public:
    bool ConvertData(TRecorder&, const TConvertDataArgs& Args, TConversionOorRecords&) override {
        converted << QFileInfo(Args.MeasurementFileName).fileName();
        const QFileInfo mid(Args.MeasurementFileName);
        for (const char* ext : {".DAT", ".DAB"})
            WriteFileBytes(mid.path() + u'/' + mid.completeBaseName() + QLatin1String(ext),
                           QByteArray("converted"));
        return true;
    }
    bool ConvertGpsData(const TRecorder&, const TConvertDataArgs&, TConversionOorRecords&) override { return false; }
    QStringList converted;
};

class FolderDialog : public IFileDialogs {
public:
    QString OpenOne(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QStringList OpenMany(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString& Title, const QString&) override {
        titles << Title;
        return folder;
    }
    QString folder;
    QStringList titles;
};

class ConvertDirectoryWindow : public WindowTest {
protected:
    void SetUp() override {
        // An earlier conversion's out-of-range counts would show their box when the files open
        // (the stand-in conversion leaves the results alone).
        ResetConversionState();
        WindowTest::SetUp();
    }
    void TearDown() override {
        session.reset();
        ResetConversionService();
        WindowTest::TearDown();
    }
};

TEST_F(ConvertDirectoryWindow, ProductionModeConvertsTheFolderFromTheWizardsMenu) {
    const QString folder = dir.filePath("Batch");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto dialogs = std::make_shared<FolderDialog>();
    dialogs->folder = folder;
    TApplicationOptions options;
    options.FileDialogs = dialogs;
    StartProgram(options, {"pantrell", "KIRVON"});
    ASSERT_FALSE(HasFatalFailure());
    for (int n : {1, 2, 10}) {
        writeImage(QDir(folder).filePath(QString("%1M0123.MID").arg(n)), idImage(123));
        touch(QDir(folder).filePath(QString("%1M0123.DAD").arg(n)));
    }
    writeImage(QDir(folder).filePath("M0123.RID"), idImage(123));
    auto conversion = std::make_shared<RecordingConversion>();
    SetConversionService(conversion);
    TMainForm& form = Form();
    OpenMenu("Wizards1");
    QAction* item = Action("Wizard_ConvertAllFilesInDirectory");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    ASSERT_TRUE(item->isEnabled());

    bool checked = false;
    AnswerModal("WizardConvertDirectoryForm", [&](QWidget* w) {
        auto* f = static_cast<TWizardConvertDirectoryForm*>(w);
        EXPECT_EQ(f->windowTitle(), "Source path");
        EXPECT_FALSE(f->ViewDAB->isChecked() || f->ViewDAT->isChecked() || f->ViewOld->isChecked());
        // No folder yet: the form says so and stays.
        f->PathTxt->setText(QDir(folder).filePath("missing"));
        f->Button1->click();
        EXPECT_TRUE(f->isVisible());
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Text, "Selected path is not a valid directory");
        // "..." takes the chosen folder.
        f->Button2->click();
        EXPECT_EQ(dialogs->titles, QStringList{"Select a directory"});
        EXPECT_EQ(f->PathTxt->text(), folder);
        checked = true;
        f->Button1->click();
    });
    item->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(conversion->converted, QStringList{"10M0123.MID"});
    EXPECT_EQ(form.State.Files.MidFileName, QDir(folder).filePath("10M0123.MID"));
    EXPECT_TRUE(ViewAfterConversion.AfterSequenceSelection);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionDat);
    // Only the form's own box: the files opened quietly.
    for (std::size_t i = 1; i < presenter->CallCount(); ++i)
        ADD_FAILURE() << presenter->Calls()[i].Caption.toStdString() << ": "
                      << presenter->Calls()[i].Text.toStdString();

    // A second run: measurement 10 is converted now and not done again.
    AnswerModal("WizardConvertDirectoryForm", [&](QWidget* w) {
        auto* f = static_cast<TWizardConvertDirectoryForm*>(w);
        EXPECT_EQ(f->PathTxt->text(), folder); // the form is kept
        f->Button1->click();
    });
    item->trigger();
    EXPECT_EQ(conversion->converted, QStringList{"10M0123.MID"});
}

// --- A user's run: a retrieval from recorder-sim, its files as a folder of three measurements -----

class ConvertDirectoryEndToEndTest : public WindowTest {
protected:
    QStringList ChartTitles() {
        QStringList titles;
        for (TDataChart* c : Charts())
            titles << c->parentWidget()->windowTitle();
        return titles;
    }
    static int DataLines(const QString& File) {
        int n = 0;
        for (const QByteArray& line : ReadFileBytes(File).split('\n'))
            n += !line.isEmpty() && std::isdigit(static_cast<unsigned char>(line[0]));
        return n;
    }
};

TEST_F(ConvertDirectoryEndToEndTest, TheNewestOfThreeIsConvertedAndShown) {
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
    const QString port = QString::fromStdString(sim.Path());
    ASSERT_FALSE(port.isEmpty());
    OpenProgram(port);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Connect());
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    const QString mid = Form().State.Files.MidFileName;
    const QString rid = Form().State.Files.RidFileName;
    ASSERT_TRUE(QFileInfo(mid).isFile() && QFileInfo(rid).isFile());
    const QFileInfo m(mid);
    const QString retrievedDat = m.path() + "/" + m.completeBaseName() + ".DAT";
    const int rows = DataLines(retrievedDat);
    ASSERT_GT(rows, 0);

    // The recorder's files in a folder of their own as measurements 1, 2 and 10 (same data).
    const QString batch = dir.filePath("Batch");
    ASSERT_TRUE(QDir().mkpath(batch));
    ASSERT_TRUE(QFile::copy(rid, batch + "/M1234.RID"));
    for (int n : {1, 2, 10}) {
        ASSERT_TRUE(QFile::copy(mid, batch + QString("/%1M1234.MID").arg(n)));
        ASSERT_TRUE(QFile::copy(m.path() + "/" + m.completeBaseName() + ".DAD",
                                batch + QString("/%1M1234.DAD").arg(n)));
    }
    const int chartsBefore = static_cast<int>(ChartTitles().size());
    const std::size_t boxesBefore = presenter->CallCount();

    AnswerModal("WizardConvertDirectoryForm", [batch](QWidget* w) {
        auto* f = static_cast<TWizardConvertDirectoryForm*>(w);
        f->PathTxt->setText(batch);
        f->ViewDAT->setChecked(true);
        f->Button1->click();
    });
    TWizardHandler* wizard = InstalledWizard("Wizard_ConvertAllFilesInDirectory");
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(wizard->Run());

    // Only measurement 10 was converted, from its own raw file, into the same rows.
    EXPECT_TRUE(QFileInfo(batch + "/10M1234.DAT").isFile());
    EXPECT_FALSE(QFileInfo(batch + "/2M1234.DAT").exists());
    EXPECT_FALSE(QFileInfo(batch + "/1M1234.DAT").exists());
    EXPECT_EQ(DataLines(batch + "/10M1234.DAT"), rows);
    EXPECT_EQ(Form().State.Files.MidFileName, batch + "/10M1234.MID");
    // One chart: the asked-for .DAT (neither "After SS View" nor "After Recon View DAT" added one).
    const QStringList charts = ChartTitles().mid(chartsBefore);
    ASSERT_EQ(charts.size(), 1) << charts.join(", ").toStdString();
    EXPECT_TRUE(charts[0].contains("10M1234.DAT")) << charts[0].toStdString();
    EXPECT_TRUE(ViewAfterConversion.AfterSequenceSelection);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionDat);
    // No box: nothing was missing, nothing failed, and the recorder's start lies in range.
    for (std::size_t i = boxesBefore; i < presenter->CallCount(); ++i)
        ADD_FAILURE() << presenter->Calls()[i].Caption.toStdString() << ": "
                      << presenter->Calls()[i].Text.toStdString();
}

} // namespace
