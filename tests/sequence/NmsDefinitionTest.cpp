#include "sequence/NmsDefinition.h"
#include "sequence/SequenceServicesImpl.h"

#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "core/SequenceTexts.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class NmsDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        ResetNmsDefinition();
        ApplyEditionModelOverrides(2);
    }
    void TearDown() override {
        ResetNmsDefinition();
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetLoggerTypeTables();
        AppPaths::reset();
    }
    static void useModel(TLoggerType model) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->SetSerialNumber(1234);
        CurrentLogger->UpdateRecorderName();
        CurrentLogger->SetSequenceNumber(7);
    }
    QByteArray templateText(const char* name) const { return ReadFileBytes(dir.path() + "/NMS/" + name); }

    QTemporaryDir dir;
};

TEST_F(NmsDefinitionTest, DefinitionAsTheMainWindowsCreationLeavesIt) {
    // Intervals 1..6: 1 s x 600 k; 7: 24 h x 700; order 1..6, 1..6, 7, 7.
    for (int k = 1; k <= 6; ++k) {
        const TNmsIntervalType& i = NmsIntervals[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(i.Seconds, 1);
        EXPECT_EQ(i.Hours, 0);
        EXPECT_EQ(i.Count, 600 * k);
    }
    EXPECT_EQ(NmsIntervals[6].Hours, 24);
    EXPECT_EQ(NmsIntervals[6].Count, 700);
    EXPECT_EQ(NmsIntervalSequence, (std::array<uint8_t, 14>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 7}));
    EXPECT_EQ(NmsSingleInterval.Seconds, 10);
    EXPECT_EQ(NmsSingleInterval.Count, 65535);
    EXPECT_EQ(NmsIntervalText, "00:00:10");
    EXPECT_EQ(NmsTwoIntervals.N2, 1000);
    EXPECT_EQ(NmsGpsOptions.DigitalFilter, 10);
    EXPECT_EQ(NmsGpsOptions.Stdi.Count, 60);
    EXPECT_EQ(StartMarginSeconds, 10);
    EXPECT_EQ(LastStartMs, 0);
    EXPECT_EQ(NmsTemplateName, "MST121005M1430SI");
}

TEST_F(NmsDefinitionTest, DefaultSettersTouchWhatTheySay) {
    NmsIntervals[2].Blink = true;
    NmsIntervals[2].Count = 1;
    NmsGpsOptions.MgpsPrimary[3] = 1;
    NmsGpsOptions.DigitalFilter = 3;
    NmsGpsOptions.Stdi = {};
    SetDefaultGpsMultiIntervals();
    EXPECT_TRUE(NmsIntervals[2].Blink); // options untouched
    EXPECT_EQ(NmsIntervals[2].Count, 1800);
    EXPECT_EQ(NmsGpsOptions.MgpsPrimary[3], 0);
    EXPECT_EQ(NmsGpsOptions.DigitalFilter, 10);
    EXPECT_EQ(NmsGpsOptions.Stdi.Count, 0);
    SetDefaultMultiIntervals();
    EXPECT_FALSE(NmsIntervals[2].Blink);
    EXPECT_EQ(NmsGpsOptions.Stdi.Seconds, 1);
    EXPECT_EQ(NmsGpsOptions.Stdi.Count, 60);
    SetDefaultNmsSettings();
    EXPECT_EQ(NmsIntervals[0].Hours, 1);
    EXPECT_EQ(NmsIntervals[0].Count, 5400);
    EXPECT_EQ(NmsIntervals[1].Minutes, 10);
    EXPECT_EQ(NmsIntervals[1].Count, 5328);
    EXPECT_EQ(NmsIntervals[2].Count, 102);
    EXPECT_EQ(NmsIntervals[6].Count, 10500);
    EXPECT_EQ(NmsIntervalSequence, (std::array<uint8_t, 14>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7}));
}

TEST_F(NmsDefinitionTest, MeasurementTemplateInItsFileFormat) {
    useModel(KvoBrivoNr);
    TNmsTemplate& t = NmsTemplate;
    t.IntervalMode = 1;
    t.Minutes = 1;
    t.Seconds = 2;
    t.Primary = 1;
    t.Secondary = 3;
    for (int k = 1; k <= 7; ++k) {
        TNmsIntervalType& i = t.Intervals[static_cast<std::size_t>(k - 1)];
        i = TNmsIntervalType{};
        i.Hours = uint16_t(k);
        i.Count = uint16_t(100 * k);
    }
    t.Intervals[1].Blink = true;
    t.Intervals[6].Burst5 = true;
    t.IntervalPrimary[2] = 2;
    t.Sequence = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7};
    // 10 March 2024 is day 45361 after 30 December 1899.
    ASSERT_TRUE(WriteNmsIni(NmsKindMid, EncodeDateTime(2024, 3, 10, 10, 5, 42, 0)));

    QByteArray mi;
    for (int k = 1; k <= 7; ++k) {
        const QByteArray n = QByteArray::number(k);
        mi += "Dh" + n + "=" + n + "\r\nDm" + n + "=0\r\nDs" + n + "=0\r\nDn" + n + "=" +
              QByteArray::number(100 * k) + "\r\nDg" + n + "=0\r\nPrim" + n + "=" + (k == 3 ? "2" : "0") +
              "\r\nDsb" + n + "=0\r\nDrf" + n + "=0\r\nDBL" + n + "=" + (k == 2 ? "1" : "0") + "\r\nDacc" +
              n + "=0\r\nDB10" + n + "=0\r\nDB15" + n + "=0\r\nDB5" + n + "=" + (k == 7 ? "1" : "0") + "\r\n";
    }
    for (int k = 1; k <= 14; ++k)
        mi += "DIS" + QByteArray::number(k) + "=" + QByteArray::number((k - 1) % 7 + 1) + "\r\n";
    const QByteArray expected = "[Gen]\r\n"
                                "Desc=Selected measurement sequence nr. 7 for Recoder M1234\r\n"
                                "PT=Kvo Brivo PU\r\n"
                                "PTNr=3\r\n"
                                "IM=1\r\n"
                                "\r\n[Start]\r\n"
                                "SDate=45361\r\n"
                                "SHour=10\r\n"
                                "SMin=5\r\n"
                                "\r\n[I]\r\n"
                                "h=0\r\n"
                                "m=1\r\n"
                                "s=2\r\n"
                                "Primary=1\r\n"
                                "Secondary=3\r\n"
                                "\r\n[MI]\r\n" +
                                mi;
    EXPECT_EQ(templateText("MS-MID.INI"), expected);
    EXPECT_EQ(NmsTemplateDesc, "Selected measurement sequence nr. 7 for Recoder M1234");
    EXPECT_EQ(NmsTemplate.TypeName, "Kvo Brivo PU");

    // A rewrite keeps what others put there and the hand-edited spelling of a key.
    QByteArray edited = expected;
    edited.replace("DBL2=1", "Dbl2=1");
    edited += "\r\n[Notes]\r\nMine=1\r\n";
    WriteFileBytes(dir.path() + "/NMS/MS-MID.INI", edited);
    ASSERT_TRUE(WriteNmsIni(NmsKindMid, EncodeDateTime(2024, 3, 10, 10, 5, 42, 0)));
    EXPECT_EQ(templateText("MS-MID.INI"), edited);
}

TEST_F(NmsDefinitionTest, SectionsByModelAndKind) {
    struct Case {
        TLoggerType model;
        uint16_t kind;
        const char* file;
        QStringList sections;
        const char* desc;
    } cases[] = {
        {MoorlinMiniNr,
         NmsKindRid,
         "MS-RID.INI",
         {"Gen", "Start", "I", "I1", "I2"},
         "Selected Recorder T1234 MS-definition"},
        {KvoGPSNr,
         NmsKindOnline,
         "MS-ONL.INI",
         {"Gen", "Start", "I", "MI", "GPS", "GPS-SI", "GPS-FPS", "MGPS"},
         "On line Recorder G1234 MS-definition"},
        {MoorlinCTDnr, NmsKindRid, "MS-RID.INI", {"Gen", "Start", "I"}, nullptr},
        {PTFumaroNr, NmsKindRid, "MS-RID.INI", {"Gen", "Start", "I"}, nullptr},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.path() + "/NMS/" + c.file);
        useModel(c.model);
        ASSERT_TRUE(WriteNmsIni(c.kind, 45000.5));
        const IniFile ini(dir.path() + "/NMS/" + c.file);
        EXPECT_EQ(ini.ReadSections(), c.sections) << c.model;
        EXPECT_EQ(ini.ReadInteger("Gen", "PTNr", -1), int(c.model) + 1);
        if (c.desc) {
            EXPECT_EQ(ini.ReadString("Gen", "Desc", ""),
                      QString(c.desc).replace("G1234", CurrentLogger->RecorderName));
        }
    }
    IniFile gps(dir.path() + "/NMS/MS-ONL.INI");
    EXPECT_EQ(gps.ReadSection("GPS-FPS"), QStringList({"NS", "EW", "BK", "LK", "PRC"}));
    EXPECT_EQ(gps.ReadSection("MGPS").mid(0, 4), QStringList({"Prim1", "SIDef1", "AG1", "Prim2"}));
}

TEST_F(NmsDefinitionTest, NamedTemplateAndFailure) {
    useModel(KvoBrivoNr);
    NmsTemplateName = "MyTemplate";
    NmsTemplateDesc = "kept as it is";
    ASSERT_TRUE(WriteNmsIni(NmsKindNamed, 45000.0));
    EXPECT_EQ(IniFile(dir.path() + "/NMS/MyTemplate.INI").ReadString("Gen", "Desc", ""), "kept as it is");

    // The NMS folder cannot be made: a file is in its place.
    AppPaths::setRoot(dir.path() + "/sub");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/sub"));
    WriteFileBytes(dir.path() + "/sub/NMS", "x");
    QString error;
    EXPECT_FALSE(WriteNmsIni(NmsKindMid, 45000.0, &error));
    EXPECT_TRUE(error.contains("NMS")) << error.toStdString();
    EXPECT_FALSE(WriteNmsIni(9, 45000.0, &error));
}

TEST_F(NmsDefinitionTest, ServicesViewTheProgramWideDefinition) {
    // The null services keep their own values; none of the new members does anything.
    EXPECT_FALSE(SequenceServices().ExecuteNmsForm(1, true, true));
    SequenceServices().CalcNmsBatteryUsage();
    const TStartSequenceResult none = SequenceServices().StartNewMeasurementSequence();
    EXPECT_FALSE(none.Ok);
    EXPECT_FALSE(none.Cancelled);
    EXPECT_FALSE(none.StartTimeInvalid);

    InstallSequenceServices();
    ISequenceServices& s = SequenceServices();
    NmsMultiInterval = true;
    NmsIntervals[4].Minutes = 17;
    NmsIntervals[4].Secondary = 3;
    NmsIntervalPrimary[4] = 2;
    NmsIntervalSequence[0] = 5;
    NmsSingleInterval.Seconds = 44;
    NmsTwoIntervals.N2 = 9;
    const TSequenceDefinition& d = s.CurrentSequenceDefinition();
    EXPECT_TRUE(d.MultiInterval);
    EXPECT_EQ(d.Intervals[4].Minutes, 17);
    EXPECT_EQ(d.Intervals[4].Channel, 3);
    EXPECT_EQ(d.Intervals[4].Primary, 2);
    EXPECT_EQ(d.Order[0], 5);
    EXPECT_EQ(d.SingleInterval.Seconds, 44);
    EXPECT_EQ(s.TwoIntervalDefinitions().Interval[1].Count, 9);
    EXPECT_EQ(SequenceCodesText().left(2), "5-"); // the shared texts read the same definition

    s.GpsCodeFormat() = {0, 1, 2, 3, 4};
    EXPECT_EQ(NmsGpsOptions.GpsCodeFormat.LK, 3);
    s.GpsReceiveCodes().CorM = 8;
    EXPECT_EQ(NmsGpsOptions.ReceiveCode.CorM, 8);
    s.MgpsReceiveCodes()[6].CorN0 = 5;
    EXPECT_EQ(NmsGpsOptions.MgpsReceiveCode[6].CorN0, 5);
    s.GpsSiInterval().Count = 61;
    EXPECT_EQ(NmsGpsOptions.Stdi.Count, 61);
    s.SetTemplateIdentity("MST1", true, "Kvo Brivo PU");
    EXPECT_EQ(NmsTemplateName, "MST1");
    EXPECT_EQ(NmsTemplate.IntervalMode, 1);
    EXPECT_EQ(NmsTemplate.TypeName, "Kvo Brivo PU");
    EXPECT_EQ(s.LogicLevelFactor(), 33);
}

} // namespace
