/*
 * Checks how an ini file is read into, and written from, settings held partly in globals and
 * partly in a TAppWindowSettings, and how the recent lists order and caption their names. A test
 * typically prepares a small file or changes values in memory, calls read or write, and compares
 * the result. Where a value must come from the file or from a default, memory is first given a
 * different one, so that a leftover cannot pass the check. The current model and edition decide
 * which keys are used, so they are set before reading or writing.
 */
#include "app/AppSettings.h"
#include "core/ConnectionOptions.h"
#include "core/EditionNames.h"
#include "core/GlobalVariables.h"
#include "core/UnitSettings.h"
#include "core/ViewAfterConversion.h"
#include "platform/DateTime.h"

#include "SettingsFixture.h"
#include "conversion/ConversionSettings.h"
#include "platform/AppError.h"
#include "platform/IniFile.h"
#include "sequence/NmsDefinition.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>

namespace {

// read and write share one file, one window record and one error text, so a test can write, change
// memory and read back without further setup.
class AppSettingsTest : public SettingsFixture {
protected:
    QString iniName() const { return path("KvoM.ini"); }
    bool read() { return ReadAppSettings(iniName(), window, &error); }
    bool write() { return WriteAppSettings(iniName(), window, &error); }
    void writeText(const QByteArray& text) { WriteFileBytes(iniName(), text); }

    TAppWindowSettings window;
    QString error;
};

TEST_F(AppSettingsTest, FileIsNamedAfterTheModelsShortCode) {
    // Applied before the names are asked for: the file and folder names expected below are those
    // under these overrides.
    ApplyEditionModelOverrides(2);
    EXPECT_EQ(AppIniFileNameFor(KvoBrivoNr), dir.path() + "/KvoM.ini");
    EXPECT_EQ(TypeDirFor(KvoBrivoNr), dir.path() + "/Kvo Brivo PU");
}

TEST_F(AppSettingsTest, MissingFileGivesTheDefaultsAndIsCreatedEmpty) {
    // Values a previous model left, which the table's defaults replace.
    Form2.Timings.ConnectPrompts = 9;
    Form2.Timings.PromptDelayMs = 1;
    Form2.Timings.ReadTimeoutMs = 1;
    Form2.Timings.PowerOnDelayMs = 1;
    Form2.Timings.InterruptPulseMs = 1;
    Form2.Timings.InterruptWakeupMs = 1;
    Form2.Timings.CommandDelayMs = 1;
    Form2.ComPortNumber = "ttyUSB3";
    AutoDataRetrieve = 0;
    TempUnitSetting = {1, 5};
    ConversionSettings().PuLimit = 70;
    DataFileFormatSettings().DP = 1;
    // Opposite flags, and 3, 4 and 1 where the defaults checked below are 1, 0 and 1000.
    ConversionSettings().RocSettings = {true, 3, false, 4, 1};

    ASSERT_TRUE(read()) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(iniName()), QByteArray());

    EXPECT_EQ(Form2.ComPortNumber, "0");
    EXPECT_EQ(Form2.Timings.ConnectPrompts, 3);
    EXPECT_EQ(Form2.Timings.PromptDelayMs, 100);
    EXPECT_EQ(Form2.Timings.ReadTimeoutMs, 2000);
    EXPECT_EQ(Form2.Timings.PowerOnDelayMs, 500);
    EXPECT_EQ(Form2.Timings.InterruptPulseMs, 500);
    EXPECT_EQ(Form2.Timings.InterruptWakeupMs, 50);
    EXPECT_EQ(Form2.Timings.CommandDelayMs, 100);
    // This default comes from the model's table entry, not from a fixed number, so the test reads
    // the same entry.
    EXPECT_EQ(NmsDefinition().StartMarginSeconds, LoggerTypeTable[KvoBrivoNr].NmsMeasDD);
    EXPECT_FALSE(ConversionSettings().ZeroNegativePressure);
    EXPECT_EQ(window.UserPathIdentity, "Current user def.");
    EXPECT_EQ(window.UserPathIndex, 0);
    EXPECT_FALSE(CurrentLogger->UserDirectory());
    EXPECT_TRUE(window.UserSubDir);
    EXPECT_FALSE(AfterDataRetrieval);
    EXPECT_FALSE(NmsDefinition().NmsMultiInterval);
    EXPECT_EQ(AutoDataRetrieve, 2);
    EXPECT_TRUE(ViewAfterConversion.AfterRetrieval);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionDat);
    EXPECT_FALSE(ViewAfterConversion.AfterReconversionTsd);
    EXPECT_FALSE(ViewAfterConversion.AfterReconversionRoc);
    EXPECT_TRUE(ViewAfterConversion.AfterSequenceSelection);
    EXPECT_EQ(TempUnitSetting.Unit, 0);
    EXPECT_EQ(TempUnitSetting.Decimals, 2);
    EXPECT_EQ(PuUnitSetting.Unit, 2);
    EXPECT_EQ(PuUnitSetting.Decimals, 2);
    EXPECT_EQ(LightUnitSetting.Decimals, 0);
    EXPECT_EQ(DataFileFormatSettings().DP, 0);
    // DP is the stored choice and DecimalSeparator is derived from it. Checking both shows that
    // the derived format was rebuilt: DP 1 was set above, and DP 0 gives the comma.
    EXPECT_EQ(DataFileFormat().DecimalSeparator, u','); // applied after reading
    EXPECT_FALSE(ConversionSettings().TsdSettings.Make);
    EXPECT_FALSE(ConversionSettings().RocSettings.Make);
    EXPECT_TRUE(ConversionSettings().RocSettings.m);
    EXPECT_EQ(ConversionSettings().RocSettings.Unit, 1);
    EXPECT_EQ(ConversionSettings().RocSettings.TU, 0);
    EXPECT_EQ(ConversionSettings().RocSettings.Factor, 1000);
    EXPECT_EQ(ConversionSettings().PuLimit, 60);
    EXPECT_EQ(window.RecentRecorders.Count(), 0);
}

// Unlike the settings above, these keys take the value in memory as their default. The file names
// only the hours, which become 2, while the seconds stay 33 and the other two entries stay as set.
TEST_F(AppSettingsTest, SequenceKeysKeepTheCurrentDefinitionWhenMissing) {
    NmsDefinition().NmsSingleInterval.Seconds = 33;
    NmsDefinition().NmsIntervals[3].Count = 4321;
    NmsDefinition().NmsIntervalSequence[13] = 5;
    writeText("[SI]\r\nh=2\r\n");
    ASSERT_TRUE(read());
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Hours, 2);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Seconds, 33);
    EXPECT_EQ(NmsDefinition().NmsIntervals[3].Count, 4321);
    EXPECT_EQ(NmsDefinition().NmsIntervalSequence[13], 5);
}

TEST_F(AppSettingsTest, BadNumbersGiveTheirDefaults) {
    // Covers plain text (abc), a number too large (70000), a negative one (-1) and a fraction with
    // a comma (1,5). Numbers outside a setting's range are not clamped: AutoDataRetrieve=7 gives
    // the default 2, not the nearest allowed value.
    writeText("[Communication]\r\nRetrys=abc\r\nDelBRetrys=70000\r\nCommandTout=-1\r\nPowOn=1,5\r\n"
              "[Def]\r\nAutoDataRetrieve=7\r\n[Formats]\r\nTD=99\r\nPU=9\r\n[ROC]\r\nUnit=12\r\n[PU]"
              "\r\nLimit=x\r\n");
    ASSERT_TRUE(read());
    EXPECT_EQ(Form2.Timings.ConnectPrompts, 3);
    EXPECT_EQ(Form2.Timings.PromptDelayMs, 100);
    EXPECT_EQ(Form2.Timings.ReadTimeoutMs, 2000);
    EXPECT_EQ(Form2.Timings.PowerOnDelayMs, 500);
    EXPECT_EQ(AutoDataRetrieve, 2);
    EXPECT_EQ(TempUnitSetting.Decimals, 2);
    EXPECT_EQ(PressUnitSetting.Unit, 0); // the unit in memory
    EXPECT_EQ(ConversionSettings().RocSettings.Unit, 1);
    EXPECT_EQ(ConversionSettings().PuLimit, 60);
}

// The key holds milliseconds and the margin is in whole seconds. For the Kvo Brivo rows 1000 to
// 50000 is accepted, so 1999 gives 1 and 50000 gives 50, while 999, 50001 and text fall back to
// the model's table entry. The rows for model 0 show fixed margins that take precedence over the
// value in the file.
TEST_F(AppSettingsTest, StartMarginFromTheMeasuredMs) {
    const uint8_t modelDefault = LoggerTypeTable[KvoBrivoNr].NmsMeasDD;
    const uint8_t model0Default = LoggerTypeTable[MoorlinMiniNr].NmsMeasDD;
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        bool legacy;
        const char* value;
        uint8_t seconds;
    } cases[] = {
        {KvoBrivoNr, 1, false, "0", modelDefault},
        {KvoBrivoNr, 1, false, "999", modelDefault},
        {KvoBrivoNr, 1, false, "1000", 1}, // 1000 div 1000
        {KvoBrivoNr, 1, false, "1999", 1}, // integer division
        {KvoBrivoNr, 1, false, "50000", 50},
        {KvoBrivoNr, 1, false, "50001", modelDefault},
        {KvoBrivoNr, 1, false, "junk", modelDefault},
        {MoorlinMiniNr, 17, true, "999", 5},    // legacy protocol
        {MoorlinMiniNr, 13, false, "60000", 1}, // model 0 above firmware 12
        {MoorlinMiniNr, 12, false, "60000", model0Default},
    };
    for (const Case& c : cases) {
        // Model and firmware must be in place before reading, as they decide which rule and which
        // default apply.
        UseModel(c.model, c.firmware);
        // Set for each row, so that the one legacy row does not carry over into the next.
        CurrentRecorder().LegacyProtocol = c.legacy;
        writeText(QByteArray("[Communication]\r\nNmsMeasDD=") + c.value + "\r\n");
        ASSERT_TRUE(read());
        EXPECT_EQ(NmsDefinition().StartMarginSeconds, c.seconds) << c.model << " " << c.value;
    }
}

TEST_F(AppSettingsTest, BlankFieldSeparatorForcesSeparateDateAndTimeColumns) {
    struct Case {
        const char* fs;
        const char* dtt;
        int expectedDtt;
    } cases[] = {{"1", "0", 1}, {"0", "0", 0}, {"0", "1", 1}, {"1", "1", 1}};
    // Only the first row is changed by the rule: FS=1 with D&TT=0 is read as DTT 1. The other
    // three keep the file's value, and Joined follows the corrected DTT, not the text in the file.
    for (const Case& c : cases) {
        writeText(QByteArray("[Formats]\r\nFS=") + c.fs + "\r\nD&TT=" + c.dtt + "\r\n");
        ASSERT_TRUE(read());
        EXPECT_EQ(DataFileFormatSettings().DTT, c.expectedDtt) << c.fs << c.dtt;
        EXPECT_EQ(DataFileFormat().Joined, c.expectedDtt == 0);
    }
}

// Both files ask for TU=3, so m alone makes the difference: m=1 gives factor 1000 and TU 0, m=0
// gives factor 1 and leaves TU at 3.
TEST_F(AppSettingsTest, RocPerThousandForcesNoDecimals) {
    writeText("[ROC]\r\nm=1\r\nTU=3\r\n");
    ASSERT_TRUE(read());
    EXPECT_EQ(ConversionSettings().RocSettings.TU, 0);
    EXPECT_EQ(ConversionSettings().RocSettings.Factor, 1000);
    writeText("[ROC]\r\nm=0\r\nTU=3\r\n");
    ASSERT_TRUE(read());
    EXPECT_EQ(ConversionSettings().RocSettings.TU, 3);
    EXPECT_EQ(ConversionSettings().RocSettings.Factor, 1);
}

TEST_F(AppSettingsTest, HistoryRefill) {
    // Rows: what the file holds, then the recent recorders read from it.
    struct Case {
        const char* name;
        QByteArray file;
        QStringList expected;
    } cases[] = {
        {"in key order", "[History]\r\nLastRecorder2=b\r\nLastRecorder1=a\r\n", {"a", "b"}},
        {"gaps and empty values skipped",
         "[History]\r\nLastRecorder1=a\r\nLastRecorder3=\r\nLastRecorder4=d\r\n",
         {"a", "d"}},
        {"keys above 20 ignored",
         [] {
             // Built by a lambda called on the spot: the file holds 25 keys, and the expected list
             // ends at f20.
             QByteArray t = "[History]\r\n";
             for (int n = 1; n <= 25; ++n)
                 t += "LastRecorder" + QByteArray::number(n) + "=f" + QByteArray::number(n) + "\r\n";
             return t;
         }(),
         [] {
             QStringList l;
             for (int n = 1; n <= 20; ++n)
                 l << "f" + QString::number(n);
             return l;
         }()},
        {"key case does not matter", "[history]\r\nlastrecorder1=x\r\n", {"x"}},
    };
    for (const Case& c : cases) {
        // An entry from before the reading, which must be gone afterwards: the list is replaced,
        // not added to.
        window.RecentRecorders.MoveToFront("left over");
        writeText(c.file);
        ASSERT_TRUE(read());
        EXPECT_EQ(window.RecentRecorders.Items(), c.expected) << c.name;
    }
}

TEST_F(AppSettingsTest, ShorterHistoryLeavesHigherKeysWhichTheNextReadingTakesBack) {
    // Each name goes in front of the earlier ones, so adding e first and a last gives a, b, c, d,
    // e.
    for (const char* name : {"e", "d", "c", "b", "a"})
        window.RecentRecorders.MoveToFront(name);
    ASSERT_TRUE(write());
    TAppWindowSettings shorter;
    for (const char* name : {"z", "y", "x"})
        shorter.RecentRecorders.MoveToFront(name);
    // Three names overwrite keys 1 to 3 with x, y and z. The writer does not remove keys 4 and 5,
    // so d and e stay in the file and the next reading returns five names.
    ASSERT_TRUE(WriteAppSettings(iniName(), shorter, &error));
    const IniFile ini(iniName());
    EXPECT_EQ(ini.ReadString("History", "LastRecorder3", ""), "z");
    EXPECT_EQ(ini.ReadString("History", "LastRecorder4", ""), "d");
    EXPECT_EQ(ini.ReadString("History", "LastRecorder5", ""), "e");
    TAppWindowSettings again;
    ASSERT_TRUE(ReadAppSettings(iniName(), again, &error));
    EXPECT_EQ(again.RecentRecorders.Items(), QStringList({"x", "y", "z", "d", "e"}));
}

TEST_F(AppSettingsTest, ImportAndSoundHistoriesUseTheWritersKeys) {
    UseModel(KvoSonicNr);
    window.ImportHistory.MoveToFront("/data/one.DAT");
    window.RecentSoundFiles.MoveToFront("/data/s.SSC");
    ASSERT_TRUE(write());
    const QByteArray text = ReadFileBytes(iniName());
    // The line break in front makes the check cover the whole key name, not just its end.
    EXPECT_TRUE(text.contains("\r\nImportfiles1=/data/one.DAT\r\n"));
    EXPECT_TRUE(text.contains("\r\nSonicfiles1=/data/s.SSC\r\n"));
    TAppWindowSettings back;
    ASSERT_TRUE(ReadAppSettings(iniName(), back, &error));
    EXPECT_EQ(back.ImportHistory.Items(), QStringList({"/data/one.DAT"}));
    EXPECT_EQ(back.RecentSoundFiles.Items(), QStringList({"/data/s.SSC"}));

    // Other models keep no sound files.
    UseModel(KvoBrivoNr);
    TAppWindowSettings other;
    ASSERT_TRUE(ReadAppSettings(iniName(), other, &error));
    EXPECT_EQ(other.RecentSoundFiles.Count(), 0);
}

TEST_F(AppSettingsTest, WriterSetsOnlyTheKeysOfTheModelAndEdition) {
    // Zero stands for no measured start, so NmsMeasDD is not written at all; the 2345 set further
    // down is written unchanged.
    NmsDefinition().LastStartMs = 0;
    ASSERT_TRUE(write());
    IniFile box(iniName());
    EXPECT_EQ(box.ReadInteger("Communication", "NmsDD", -1), LoggerTypeTable[KvoBrivoNr].NmsMeasDD);
    EXPECT_FALSE(box.ValueExists("Communication", "NmsMeasDD")); // no start measured a margin
    EXPECT_TRUE(box.ValueExists("MI", "Dh7"));
    EXPECT_TRUE(box.ValueExists("MI", "DIS14"));
    // The models use different key names in the same section: this one writes Dh7 and DIS14 but no
    // h1, while the Moorlin below writes n2 but no Dh1.
    EXPECT_FALSE(box.ValueExists("MI", "h1"));
    EXPECT_FALSE(box.SectionExists("GPS"));
    EXPECT_EQ(box.ReadInteger("PU", "Limit", -1), 60);

    // The writer leaves keys it does not use in the file, so the old file must go before the keys
    // of another model can be judged.
    QFile::remove(iniName());
    UseModel(MoorlinMiniNr);
    EditionIndex = 3;
    NmsDefinition().LastStartMs = 2345;
    ASSERT_TRUE(write());
    IniFile moorlin(iniName());
    EXPECT_EQ(moorlin.ReadInteger("Communication", "NmsMeasDD", -1), 2345);
    EXPECT_TRUE(moorlin.ValueExists("MI", "n2"));
    EXPECT_FALSE(moorlin.ValueExists("MI", "Dh1"));
    EXPECT_FALSE(moorlin.SectionExists("PU"));

    QFile::remove(iniName());
    UseModel(KvoGPSNr);
    NmsDefinition().NmsGpsOptions.Stdi = {1, 2, 3, 4};
    NmsDefinition().NmsGpsOptions.MgpsReceiveCode[6].CorN1 = 77;
    ASSERT_TRUE(write());
    IniFile gps(iniName());
    // The four values of Stdi go out in this key order, so n14 holds 4, and the 3 comes back as
    // Seconds.
    EXPECT_EQ(gps.ReadSection("GPS-SI"), QStringList({"h14", "m14", "s14", "n14"}));
    EXPECT_EQ(gps.ReadInteger("GPS-SI", "n14", -1), 4);
    // Array index 6 is numbered 7 in the file: the key is Cor-N1 followed by 7.
    EXPECT_EQ(gps.ReadInteger("MGPS", "Cor-N17", -1), 77);
    // Cleared so that the values checked below can only come from the file.
    NmsDefinition().NmsGpsOptions = {};
    ASSERT_TRUE(read());
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.Stdi.Seconds, 3);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[6].CorN1, 77);
}

TEST_F(AppSettingsTest, ValuesRoundTripAndUnknownKeysStayInOrderAndCase) {
    // A comment, an unknown key ahead of a known one and an unknown section: they keep their place
    // only if the writer changes single lines and does not build the file anew.
    writeText("; kept comment\r\n[Communication]\r\nMyOwnKey=Keep Me\r\nPort=3\r\n[Zzz]\r\nOddCase=1\r\n");
    ASSERT_TRUE(read());
    EXPECT_EQ(Form2.ComPortNumber, "3");
    Form2.ComPortNumber = "/dev/pts/7"; // a typed path survives
    Form2.Timings.ConnectPrompts = 7;
    ConversionSettings().TsdSettings = {true, true, 2};
    // A leap day, and a time with one-digit parts: 13, 5 and 9 must be written as 13:05:09.
    NmsDefinition().NmsLastStartDate = EncodeDate(2024, 2, 29);
    NmsDefinition().NmsLastStartTime = EncodeTime(13, 5, 9, 0);
    // The blank in the folder name must survive writing and reading.
    window.UserDataDir = dir.path() + "/user data";
    ASSERT_TRUE(write());
    const QByteArray text = ReadFileBytes(iniName());
    EXPECT_TRUE(
        text.startsWith("; kept comment\r\n[Communication]\r\nMyOwnKey=Keep Me\r\nPort=/dev/pts/7\r\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("[Zzz]\r\nOddCase=1\r\n"));
    // Dates and times in the fixed system format, never the data-file format.
    EXPECT_TRUE(text.contains("[NMS]\r\nLSdate=2024-02-29\r\nLStime=13:05:09\r\n")) << text.constData();

    // Memory goes back to other values first, or the reading below would prove nothing.
    Form2.ComPortNumber = "0";
    Form2.Timings.ConnectPrompts = 3;
    ConversionSettings().TsdSettings = {};
    window = {};
    ASSERT_TRUE(read());
    EXPECT_EQ(Form2.ComPortNumber, "/dev/pts/7");
    EXPECT_EQ(Form2.Timings.ConnectPrompts, 7);
    EXPECT_TRUE(ConversionSettings().TsdSettings.Make);
    EXPECT_TRUE(ConversionSettings().TsdSettings.IES);
    EXPECT_EQ(ConversionSettings().TsdSettings.IS, 2);
    EXPECT_EQ(window.UserDataDir, dir.path() + "/user data");
}

TEST_F(AppSettingsTest, EmptyUserDataDirectoryKeepsTheField) {
    window.UserDataDir = "/kept";
    // A key that is present but empty counts like an absent one: the field keeps what it held.
    writeText("[Path]\r\nUserDataDirectory=\r\n");
    ASSERT_TRUE(read());
    EXPECT_EQ(window.UserDataDir, "/kept");
}

TEST_F(AppSettingsTest, FailedSaveNamesTheFileAndKeepsTheOldOne) {
    ASSERT_TRUE(write());
    const QByteArray before = ReadFileBytes(iniName());
    // The letters run from a to t, so the twenty names differ and none is merged as a duplicate.
    // At 200 characters each they add 4000 characters to the file.
    for (int n = 0; n < 20; ++n)
        window.RecentRecorders.MoveToFront(QString(200, QChar(u'a' + n)));
    {
        // Caps file size at that of the present file, which the longer text must exceed. The limit
        // lives only in this block, so the checks after it run without it.
        FileSizeLimit limit(before.size());
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(write());
    }
    EXPECT_TRUE(error.contains("KvoM.ini")) << error.toStdString();
    // Byte for byte the same: the failed save must not leave a shortened or half-written file.
    EXPECT_EQ(ReadFileBytes(iniName()), before);
}

TEST_F(AppSettingsTest, LoadTypeSettingsMakesTheFoldersOrSaysWhichItCannot) {
    ApplyEditionModelOverrides(2);
    // Besides returning the paths, the call creates the type folder and the ini file and sets the
    // global TypeDataDir, all checked below.
    TTypeSettings s = LoadTypeSettings(window);
    EXPECT_EQ(s.TypeDir, dir.path() + "/Kvo Brivo PU");
    EXPECT_EQ(s.DataPath, s.TypeDir);
    EXPECT_EQ(TypeDataDir, s.TypeDir);
    EXPECT_TRUE(QFileInfo(s.TypeDir).isDir());
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/KvoM.ini"));

    // The user-defined folder in use.
    WriteFileBytes(dir.path() + "/KvoM.ini", "[Def]\r\nUserDef=1\r\n[Path]\r\nUserDataDirectory=" +
                                                 (dir.path() + "/mine").toUtf8() + "\r\n");
    // With UserDef=1 the data path is the user's folder, which the call creates too; the type
    // folder is still made and named as before.
    s = LoadTypeSettings(window);
    EXPECT_EQ(s.DataPath, dir.path() + "/mine");
    EXPECT_TRUE(QFileInfo(s.DataPath).isDir());

    // A file where the type folder should be.
    ASSERT_TRUE(QDir(s.TypeDir).removeRecursively());
    WriteFileBytes(s.TypeDir, "x");
    try {
        LoadTypeSettings(window);
        // Reached only if nothing was thrown; without it the test would pass in silence.
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "Cannot create " + dir.path() + "/Kvo Brivo PU: it is a file");
    }
}

TEST_F(AppSettingsTest, StoredModelNumberOutsideTheTableGivesTheFirstAllowedModel) {
    // With these two models allowed, only 7 leads to the second one. The 3 gives the same model as
    // the fallback, so the row with 7 is the one that proves the lookup. Zero, negative and
    // oversized numbers all give KvoBrivoNr.
    CreateCurrentLogger({KvoBrivoNr, KvoCTDNr});
    struct Case {
        long long nr;
        TLoggerType model;
    } cases[] = {{3, KvoBrivoNr},  {7, KvoCTDNr},   {0, KvoBrivoNr},         {37, KvoBrivoNr},
                 {-5, KvoBrivoNr}, {1, KvoBrivoNr}, {1LL << 40, KvoBrivoNr}, {36, KvoBrivoNr}};
    for (const Case& c : cases)
        EXPECT_EQ(ModelFromRegistryNr(c.nr), c.model) << c.nr;
}

TEST(RecentListTest, NewestFirstNoDuplicatesAtMostTwenty) {
    TRecentList list;
    for (int n = 1; n <= 21; ++n)
        list.MoveToFront("f" + QString::number(n));
    ASSERT_EQ(list.Count(), 20);
    EXPECT_EQ(list.Item(0), "f21");
    EXPECT_EQ(list.Item(19), "f2"); // f1, the oldest, dropped
    list.MoveToFront("F5");         // the same file in other case moves, not doubles
    EXPECT_EQ(list.Count(), 20);
    EXPECT_EQ(list.Item(0), "F5");
    // Leaves out the front entry, so a second copy in the old spelling would be found.
    EXPECT_FALSE(list.Items().mid(1).contains("f5", Qt::CaseInsensitive));
    // An empty name is ignored, and F5 stays in front.
    list.MoveToFront("");
    EXPECT_EQ(list.Item(0), "F5");
}

// In menu texts a single & marks the shortcut key and && shows one ampersand. Entries 1 to 9 use
// their digit, 10 uses its 0, and 11 has no shortcut.
TEST(RecentListTest, MenuCaptions) {
    struct Case {
        int n;
        const char* name;
        const char* caption;
    } cases[] = {{1, "a.RID", "&1 a.RID"},
                 {9, "x", "&9 x"},
                 {10, "x", "1&0 x"},
                 {11, "x", "11 x"},
                 {2, "R&D.RID", "&2 R&&D.RID"}};
    for (const Case& c : cases) {
        EXPECT_EQ(RecentMenuCaption(c.n, c.name), c.caption);
        // The way back drops the number and the shortcut mark and turns && into &, so "&2
        // R&&D.RID" gives "R&D.RID" again.
        EXPECT_EQ(RecentNameFromCaption(c.caption), c.name);
    }
}

} // namespace
