/*
 * Checks how recorder (RID, INI) and measurement (MID) files are opened from a path, the recent
 * list or the browse dialog, and what a refused or failed opening leaves behind. The openers under
 * test get a view whose methods record what they are told, while dialogs and message boxes answer
 * from scripts, so no real window appears. The fixture builds a small register image with a
 * matching CRC, writes it into a temporary folder and passes its path to an opener. Results are
 * then read from three places: the view's records, the files on disk, and the process-wide logger
 * and recorder. Because those globals outlive a test, the fixture resets them before and after it.
 */
#include "app/RecorderFiles.h"
#include "conversion/ConversionSettings.h"
#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/UplDef.h"
#include "support/FakeShell.h"
#include "support/ImageBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"
#include "core/GlobalVariablesReset.h"
#include "core/ViewAfterConversion.h"
#include "core/RecorderBase.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The window as the openers see it: state, recorded views and a scripted settings file.
class RecordingFilesView : public IRecorderFilesView {
public:
    // Returns a reference, so the openers change the very state that a test prepared and later
    // inspects.
    TMainWindowState& WindowState() override { return state; }
    // Hands out whatever the test put into ini, without touching a file. An INI path given to an
    // opener therefore need not exist on disk.
    TRecorderIniSaved ReadRecorderIniSaved() override {
        ++iniReads;
        return ini;
    }
    QString WriteRecorderIni() override {
        ++iniWrites;
        return {};
    }
    void WriteAppSettings() override {}
    void UpdateRecentMenu(const QString& Prefix, const QString& FileName) override {
        recent << Prefix + ":" + FileName;
        // Only the LM prefix also moves the file to the front of the list held in state. Other
        // prefixes leave nothing but their entry in recent.
        if (Prefix == "LM")
            state.RecentMeasurements.MoveToFront(FileName);
    }
    void RefreshRecentMenu(const QString&) override {}
    void SetStatusText(int Panel, const QString& Text) override { status[Panel] = Text; }
    void SetCaption(const QString& Caption) override { caption = Caption; }
    // Keeps the bare file name, because the temporary folder differs from run to run.
    void ViewTextFile(const QString& FileName, bool) override { viewed << QFileInfo(FileName).fileName(); }
    // Joins name and kind into one string, so a chart of kind 1 for 3M0123.MID is recorded as
    // 3M0123.MID#1.
    void ViewDataFile(const QString& FileName, int Kind) override {
        charts << QFileInfo(FileName).fileName() + "#" + QString::number(Kind);
    }
    void EnableReconvertDefinitions() override { reconvertEnabled = true; }

    TMainWindowState state;
    TRecorderIniSaved ini;
    int iniReads = 0;
    int iniWrites = 0;
    QStringList recent, viewed, charts;
    std::map<int, QString> status;
    QString caption;
    bool reconvertEnabled = false;
};

// Plays the user at the file dialogs. Answers are used up from the front, one per OpenOne call, so
// a test must list them in the order the dialogs come up.
class ScriptedDialogs : public IFileDialogs {
public:
    QString OpenOne(const QString& Title, const QString& Folder, const QString& Filter, const QString& FileName) override {
        asked << Title + "|" + Filter + "|" + FileName;
        folders << Folder;
        // With no answer left the dialog returns an empty name instead of failing. A test that
        // expects a certain number of dialogs has to check the size of asked itself.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    // This and the folder chooser return nothing and leave no trace in asked, so a call to either
    // would not show up in a test.
    QStringList OpenMany(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    QStringList answers, asked, folders;
};

class RecorderFileOpenersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        ResetGlobalVariables();
        ResetImageLoad();
        // The logger has to exist before the next line uses CurrentLogger, and the memory images
        // are then sized for the same model.
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        ResizeMemoryImages(KvoBrivoNr);
        TypeDataDir = dir.path();
        presenter = RecordingPresenter::Install();
        shell.dataPath = dir.path() + "/";
        shell.Register();
        dialogs = std::make_shared<ScriptedDialogs>();
        SetFileDialogs(dialogs);
        // Only a path is stored here; the fixture does not create the RBD folder.
        view.state.RbdDir = dir.filePath("RBD");
        SetDataPath(view.state, dir.path());
    }
    // Runs before the fixture's members are destroyed, so the shell and the dialogs are withdrawn
    // while they still exist.
    void TearDown() override {
        SetFileDialogs(nullptr);
        ResetShellSeams();
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetImageLoad();
        ResetGlobalVariables();
        ResetUplDef();
        // Some tests switch on AfterSequenceSelection. Without this line the setting would carry
        // over into the next test.
        ViewAfterConversion = {};
    }
    // An ID memory of model 2, serial 123 ("M0123"), firmware 14, with a valid CRC.
    static std::vector<uint8_t> ridImage(uint8_t typeCode = LoggerEpIdCodesA[KvoBrivoNr], uint16_t bp = 0x0102,
                                         uint16_t sequence = 5) {
        auto b = ImageBuilder::ForModel(KvoBrivoNr);
        // The first argument is the register number, which is also the index in the image. The
        // defaults 0x0102 and 5 give an image that the openers store back unchanged, while 1000
        // with sequence 0 or 1 leads to a rewrite.
        b.Byte(2, typeCode).Word(4, 123).Byte(9, 14).Word(16, bp).Word(43, sequence);
        std::vector<uint8_t> image = b.Take();
        // Must come after the last register is set, since the CRC is computed from the image. An
        // image with a foreign type code thus still carries a matching CRC, and only its type can
        // be the cause of a refusal.
        storeCrc(image);
        return image;
    }
    // Kept apart from ridImage because ASSERT_TRUE works only in functions that return void. A
    // failure in here ends this helper, not the test that called it.
    static void storeCrc(std::vector<uint8_t>& image) {
        const auto crc = CalcRidCrc(image, KvoBrivoNr);
        ASSERT_TRUE(crc.has_value());
        const int pos = LoggerTypeTable[KvoBrivoNr].CrcPos;
        // Low byte first: a CRC of 0x1234 is stored as 0x34, then 0x12.
        image[pos] = static_cast<uint8_t>(*crc & 0xFF);
        image[pos + 1] = static_cast<uint8_t>(*crc >> 8);
    }
    // The file holds registers 1..RidLength.
    QString writeImage(const QString& name, const std::vector<uint8_t>& image) {
        const QString path = dir.filePath(name);
        // Slot 0 of the image is no register and is left out, so register n lands at byte n - 1 of
        // the file. The image must not be empty.
        WriteFileBytes(path, std::vector<uint8_t>(image.begin() + 1, image.end()));
        return path;
    }
    // Lists the boxes shown since SetUp, oldest first, so expectations later in a test include the
    // earlier boxes. A box without a caption starts with a bare colon.
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& c : presenter->Calls())
            texts << c.Caption + ": " + c.Text;
        return texts;
    }

    // A new fixture object is built for each test, so each gets its own folder, which is removed
    // again with the object.
    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<ScriptedDialogs> dialogs;
    FakeShell shell;
    RecordingFilesView view;
};

TEST_F(RecorderFileOpenersTest, MeasurementNamesBelongToTheirRecorderOnly) {
    // The digits in front of the recorder's name give the number, and what follows them must be
    // the whole name. An empty optional stands for a name that is refused.
    const struct {
        const char* name;
        std::optional<int> sequence;
    } cases[] = {
        {"3M0123", 3}, {"3m0123", 3}, {"120M0123", 120}, // case does not matter
        {"M0123", std::nullopt},                        // no sequence part
        {"xM0123", std::nullopt},                       // not a number
        {"-1M0123", std::nullopt},                      // negative
        {"3M01234", std::nullopt},                      // another recorder
        {"3M0124", std::nullopt},
        {"99999999999M0123", std::nullopt}, // beyond int
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidSequenceFromName(c.name, KvoBrivoNr, "M0123"), c.sequence) << c.name;
}

TEST_F(RecorderFileOpenersTest, PrefixIsFirstCharacterAndUpToTwoLetters) {
    const struct {
        const char* file;
        const char* prefix;
    } cases[] = {{"/d/m0123.rid", "M"}, {"/d/TTx12.INI", "TTX"}, {"/d/AB9C.RID", "AB"}, {"/d/7M0123.MID", "7M"}};
    for (const auto& c : cases)
        EXPECT_EQ(RecorderFilePrefix(c.file), c.prefix) << c.file;
}

TEST_F(RecorderFileOpenersTest, RefusedRidLeavesTheCurrentRecorderWhole) {
    CurrentRecorder().RidImage = ridImage();
    // This mark is not covered by a new CRC and exists only in memory, so the comparisons with
    // before would show if the image had been replaced by one from a file.
    CurrentRecorder().RidImage[100] = 0x5A; // something a reload would lose
    const std::vector<uint8_t> before = CurrentRecorder().RidImage;
    CurrentLogger->RecorderName = "M0007";
    // The next type code up makes the image foreign, although its size and CRC are right.
    const QString wrongType = writeImage("M0123.RID", ridImage(static_cast<uint8_t>(LoggerEpIdCodesA[KvoBrivoNr] + 1)));
    EXPECT_FALSE(OpenRidFile(view, wrongType, true));
    EXPECT_EQ(CurrentRecorder().RidImage, before);
    EXPECT_EQ(CurrentLogger->RecorderName, "M0007");
    EXPECT_TRUE(view.state.Files.RidFileName.isEmpty());

    WriteFileBytes(dir.filePath("short.RID"), QByteArray(10, '\1'));
    EXPECT_FALSE(OpenRidFile(view, dir.filePath("short.RID"), true));
    EXPECT_EQ(CurrentRecorder().RidImage, before);
    // Both refusals are listed because the boxes accumulate: first the wrong type, then the file
    // of only 10 bytes.
    EXPECT_EQ(boxTexts(), (QStringList{"Recorder Type Error: The RID file belongs to a different type",
                                       "File Error: Unable to read from the RID file"}));
}

TEST_F(RecorderFileOpenersTest, RidIsWrittenBackOnlyWhenRepaired) {
    // An intact file: two openings keep its bytes and its time.
    const QString intact = writeImage("M0123.RID", ridImage());
    {
        // The block closes the file before the opener gets it. A file must be open for its time to
        // be set.
        QFile f(intact);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A time years back makes even a rewrite with identical bytes visible, which comparing the
        // contents alone would miss.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
    }
    const QByteArray bytes = ReadFileBytes(intact);
    ASSERT_TRUE(OpenRidFile(view, intact, true));
    ASSERT_TRUE(OpenRidFile(view, intact, true));
    EXPECT_EQ(ReadFileBytes(intact), bytes);
    EXPECT_EQ(QFileInfo(intact).lastModified(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(CurrentLogger->RecorderName, "M0123");
    EXPECT_EQ(CurrentRecorder().RidBase, dir.filePath("M0123"));

    // Registers 16/17 at the factory 1000 (0x03E8) with sequence 1: stored as 255/255, new CRC.
    const QString factory = writeImage("M0124.RID", ridImage(LoggerEpIdCodesA[KvoBrivoNr], 1000, 1));
    ASSERT_TRUE(OpenRidFile(view, factory, true));
    // Built with 0xFFFF from the start, so its CRC already covers the stored 255/255, and
    // comparing whole files checks the new CRC as well.
    std::vector<uint8_t> expected = ridImage(LoggerEpIdCodesA[KvoBrivoNr], 0xFFFF, 1);
    const QByteArray written = ReadFileBytes(factory);
    EXPECT_EQ(written, QByteArray(reinterpret_cast<const char*>(expected.data() + 1), static_cast<int>(expected.size() - 1)));
    // Byte 15 of the file is register 16. The cast is needed because a plain char may be signed,
    // and 0xFF would then compare as -1.
    EXPECT_EQ(static_cast<uint8_t>(written[15]), 255);
    EXPECT_EQ(static_cast<uint8_t>(written[16]), 255);
}

TEST_F(RecorderFileOpenersTest, ForeignMeasurementIsRefusedWithTheRecorderName) {
    CurrentLogger->RecorderName = "M0123";
    const std::vector<uint8_t> mid = CurrentRecorder().MidImage;
    // The image itself is a proper one for this model, so the refusal comes from the 0999 in the
    // file name.
    const QString file = writeImage("3M0999.MID", ridImage());
    EXPECT_FALSE(OpenMidFile(view, file));
    EXPECT_EQ(boxTexts(), (QStringList{": MID-file does not belong to recorder: M0123"}));
    EXPECT_EQ(CurrentRecorder().MidImage, mid);
}

TEST_F(RecorderFileOpenersTest, MeasurementOpensWithItsReportAndChart) {
    CurrentLogger->RecorderName = "M0123";
    QDir().mkpath(dir.filePath("data"));
    const QString file = dir.filePath("data/3M0123.MID");
    const std::vector<uint8_t> image = ridImage();
    WriteFileBytes(file, std::vector<uint8_t>(image.begin() + 1, image.end()));
    WriteFileBytes(dir.filePath("data/3M0123.MIT"), QByteArray("report\r\n"));
    ViewAfterConversion.AfterSequenceSelection = true;
    ASSERT_TRUE(OpenMeasurement(view, file, false));
    EXPECT_EQ(view.state.Files.MidFileName, file);
    // Opening a measurement moves the data path to the folder it lies in, with a closing slash.
    EXPECT_EQ(view.state.DataPath, dir.filePath("data") + "/");
    // The 3 comes from the file name; register 43 of this image holds 5.
    EXPECT_EQ(CurrentLogger->SequenceNumber, 3);
    EXPECT_EQ(view.status[1], "Meas.seq.no: 3");
    EXPECT_EQ(view.viewed, (QStringList{"3M0123.MIT"}));
    EXPECT_EQ(view.charts, (QStringList{"3M0123.MID#1"}));
    EXPECT_TRUE(view.reconvertEnabled);
    EXPECT_EQ(view.recent, (QStringList{"LM:" + file}));
    EXPECT_EQ(view.iniWrites, 1);
}

TEST_F(RecorderFileOpenersTest, RidWayShowsReportsThenBrowsesForTheMeasurement) {
    const QString rid = writeImage("M0123.RID", ridImage());
    const QString mid = writeImage("5M0123.MID", ridImage());
    WriteFileBytes(dir.filePath("M0123.RIT"), QByteArray("rit\r\n"));
    ViewAfterConversion.AfterSequenceSelection = false;
    // The recorder file answers the first dialog and the measurement the second; swapping them
    // would feed the wrong file to each step.
    dialogs->answers = {rid, mid};
    ASSERT_TRUE(BrowseForRecorderFile(view));
    // The second dialog already offers *M0123.mid, so the recorder must have been opened and named
    // before the measurement is asked for.
    EXPECT_EQ(dialogs->asked, (QStringList{"Select a recorder *.INI or *.RID file|Recorder information files(*ini & *.rid)|",
                                           "Select a measurement file (*.MID)|Measurement information data file (*.mid)|*M0123.mid"}));
    EXPECT_EQ(dialogs->folders.value(0), TypeDataDir);
    EXPECT_EQ(CurrentLogger->RecorderName, "M0123");
    EXPECT_FALSE(CurrentLogger->NoRecorder);
    EXPECT_EQ(view.state.Files.RidFileName, rid);
    EXPECT_EQ(view.state.Files.MidFileName, mid);
    // Stops the test here if nothing was viewed, because first() must not be called on an empty
    // list.
    ASSERT_FALSE(view.viewed.isEmpty());
    EXPECT_EQ(view.viewed.first(), "M0123.RIT");
    // No RCI file was written by the test, so the opening itself has to produce it. The RIT was
    // put in place beforehand.
    EXPECT_TRUE(view.viewed.contains("M0123.RCI"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("M0123.RCI")));
    EXPECT_TRUE(view.caption.contains(" - M0123 - "));
}

TEST_F(RecorderFileOpenersTest, MissingRitIsMadeOnRequest) {
    const QString rid = writeImage("M0123.RID", ridImage());
    // The scripted OK answers the question whether to make the missing RIT file.
    presenter->Script({IDOK});
    ASSERT_TRUE(OpenRecentRecorder(view, rid));
    ASSERT_GE(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "*.RIT File Not Found");
    EXPECT_EQ(presenter->Calls()[0].Text, "Make a new RIT file");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("M0123.RIT")));
    EXPECT_TRUE(view.viewed.contains("M0123.RIT"));
}

TEST_F(RecorderFileOpenersTest, FailedOpeningsRestoreTheSession) {
    CurrentLogger->RecorderName = "M0007";
    view.state.Files.RidFileName = "/old/M0007.RID";
    SetDataPath(view.state, "/old");
    // The %1 in folders and texts stands for the temporary folder, which is known only at run
    // time. The last case names a file that was never written, yet the box speaks of the recorder
    // type: the name is judged before the file is looked for.
    const struct {
        const char* file;
        TRecorderIniSaved ini;
        const char* box;
    } cases[] = {
        {"M0123.INI", {}, "INI file error: Error occured while reading the INI file\rPlease try again"},
        {"M0123.INI", {"%1/elsewhere/", 0, 0, 0}, ": Found the INI file but not the RID file!\rPlease try again"},
        {"M0123.RID", {}, "RID File Error: Error occured while reading the RID file\r%1/M0123.RID\rPlease select a different INI/RID file"},
        {"X0123.RID", {}, ": The selected file is not the right recorder type!\rPlease try again"},
    };
    WriteFileBytes(dir.filePath("M0123.RID"), QByteArray(3, '\0')); // wrong size
    for (const auto& c : cases) {
        // The cases are const, so the placeholder is replaced in the view's copy.
        view.ini = c.ini;
        view.ini.DataPath.replace("%1", dir.path());
        // Counting the boxes beforehand proves that this case showed one of its own; otherwise
        // last() could pick up the box of the case before.
        const int before = static_cast<int>(presenter->CallCount());
        EXPECT_FALSE(OpenRecorderFile(view, dir.filePath(c.file), true, false, true, false)) << c.file;
        EXPECT_EQ(CurrentLogger->RecorderName, "M0007") << c.file;
        EXPECT_EQ(view.state.Files.RidFileName, "/old/M0007.RID") << c.file;
        // SetDataPath was given /old and keeps it with a closing slash, which is the form that has
        // to come back.
        EXPECT_EQ(view.state.DataPath, "/old/") << c.file;
        ASSERT_GT(static_cast<int>(presenter->CallCount()), before);
        EXPECT_EQ(boxTexts().last(), QString(c.box).replace("%1", dir.path())) << c.file;
    }
}

TEST_F(RecorderFileOpenersTest, MeasurementIsWrittenBackOnlyWhenRepaired) {
    // OpenMidFile compares the file name with this name, so it must be set before a measurement
    // can be opened directly.
    CurrentLogger->RecorderName = "M0123";
    ViewAfterConversion.AfterSequenceSelection = false;
    const QString intact = writeImage("4M0123.MID", ridImage());
    {
        QFile f(intact);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)), QFileDevice::FileModificationTime));
    }
    const QByteArray bytes = ReadFileBytes(intact);
    ASSERT_TRUE(OpenMidFile(view, intact));
    ASSERT_TRUE(OpenMidFile(view, intact));
    EXPECT_EQ(ReadFileBytes(intact), bytes);
    EXPECT_EQ(QFileInfo(intact).lastModified(), QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));

    // Factory 1000 in registers 16/17 with sequence 0: 255/255 and the CRC of that image.
    const QString factory = writeImage("1M0123.MID", ridImage(LoggerEpIdCodesA[KvoBrivoNr], 1000, 0));
    ASSERT_TRUE(OpenMidFile(view, factory));
    const std::vector<uint8_t> expected = ridImage(LoggerEpIdCodesA[KvoBrivoNr], 0xFFFF, 0);
    EXPECT_EQ(ReadFileBytes(factory),
              QByteArray(reinterpret_cast<const char*>(expected.data() + 1), static_cast<int>(expected.size() - 1)));
    // The image in memory must carry the repair too, not just the file. This comparison includes
    // slot 0, which the file does not hold.
    EXPECT_EQ(CurrentRecorder().MidImage, expected);
}

TEST_F(RecorderFileOpenersTest, IniWayOpensTheRecorderInItsDataFolder) {
    QDir().mkpath(dir.filePath("data"));
    const QString rid = dir.filePath("data/M0123.RID");
    const std::vector<uint8_t> image = ridImage();
    WriteFileBytes(rid, std::vector<uint8_t>(image.begin() + 1, image.end()));
    // The first value leads to the folder with the RID file, 17 arrives in SeqNr and 1500 in
    // RetrieveUserByteCount.
    view.ini = {dir.filePath("data") + "/", 17, 250, 1500};
    presenter->DefaultAnswer = IDOK; // "Make a new RIT file"
    // The INI name is in small letters and no such file exists; the opener still finds M0123.RID
    // in the folder that the settings name.
    ASSERT_TRUE(OpenRecorderFile(view, dir.filePath("m0123.ini"), true, false, true, false));
    EXPECT_EQ(CurrentLogger->RecorderName, "M0123");
    EXPECT_EQ(view.state.Files.RidFileName, rid);
    EXPECT_EQ(view.state.DataPath, dir.filePath("data") + "/");
    EXPECT_EQ(view.state.Files.SeqNr, 17);
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, 1500); // the count itself is taken from the ID image afterwards
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("data/M0123.RIT")));
    EXPECT_TRUE(view.viewed.contains("M0123.RIT"));
    EXPECT_GE(view.iniWrites, 1);
    // The settings file named no measurement: the user is offered the browser.
    EXPECT_EQ(dialogs->asked.size(), 1);
    EXPECT_TRUE(dialogs->asked.value(0).startsWith("Select a measurement file (*.MID)|"));
}

TEST_F(RecorderFileOpenersTest, MissingRecentFilesPointToTheBrowser) {
    // The ampersand here and the leading space in the next name must appear unchanged in the
    // message.
    EXPECT_FALSE(OpenRecentRecorder(view, dir.filePath("a&b.RID")));
    EXPECT_FALSE(OpenRecentMeasurement(view, dir.filePath(" x.MID")));
    EXPECT_EQ(boxTexts(), (QStringList{"RID file not found: " + dir.filePath("a&b.RID") + "\rPlease use the browser",
                                       "MID File Not Found: " + dir.filePath(" x.MID") + "\rPlease use the browser"}));
}

} // namespace
