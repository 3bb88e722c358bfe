/*
 * Checks the program-wide sequence definition and the INI templates made from it. A template goes
 * from the definition through WriteNmsIni into a file of the NMS folder and comes back into the
 * same definition through ReadNmsIni, and the current model decides which sections take part. The
 * tests fix the values after a reset, the bytes and sections written, and what reading makes of
 * missing or oversized values. The last one shows the installed sequence services reading and
 * writing that same definition. Definition, logger, type tables and services are shared by the
 * process, so every test starts from a reset and ends with one.
 */
#include "platform/DateTime.h"
#include "sequence/NmsDefinition.h"
#include "sequence/SequenceServicesImpl.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "recorder/SequenceTexts.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <tuple>
#include <gtest/gtest.h>
#include <QString>
#include <array>
#include <cstdint>

namespace {

// Works in a temporary root with a reset definition, but creates no logger. A test that writes or
// reads a template must call useModel first.
class NmsDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        ResetNmsDefinition();
        ApplyEditionModelOverrides(2);
    }
    // Undoes more than SetUp does, because tests also create a logger and install the services.
    // The type tables are reset as well, so the edition chosen in SetUp does not reach other
    // tests.
    void TearDown() override {
        ResetNmsDefinition();
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetLoggerTypeTables();
        AppPaths::reset();
    }
    // Makes the model current with serial number 1234 and sequence 7. Both numbers return in the
    // descriptions that WriteNmsIni composes, such as "nr. 7" and "M1234".
    static void useModel(TLoggerType model) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->SetSerialNumber(1234);
        // The recorder name contains the serial number, so it is updated after type and serial
        // number are set.
        CurrentLogger->UpdateRecorderName();
        CurrentLogger->SetSequenceNumber(7);
    }
    // Returns the raw bytes, so that line ends and the order of keys count in a comparison.
    QByteArray templateText(const char* name) const { return ReadFileBytes(dir.path() + "/NMS/" + name); }

    QTemporaryDir dir;
};

TEST_F(NmsDefinitionTest, DefinitionAsTheMainWindowsCreationLeavesIt) {
    // Intervals 1..6: 1 s x 600 k; 7: 24 h x 700; order 1..6, 1..6, 7, 7.
    for (int k = 1; k <= 6; ++k) {
        // Intervals are numbered from 1 in the order and in the files, but stored from index 0.
        const TNmsIntervalType& i = NmsDefinition().NmsIntervals[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(i.Seconds, 1);
        EXPECT_EQ(i.Hours, 0);
        EXPECT_EQ(i.Count, 600 * k);
    }
    EXPECT_EQ(NmsDefinition().NmsIntervals[6].Hours, 24);
    EXPECT_EQ(NmsDefinition().NmsIntervals[6].Count, 700);
    // The order has 14 places, each with an interval number from 1 to 7 and not an array index.
    EXPECT_EQ(NmsDefinition().NmsIntervalSequence,
              (std::array<uint8_t, 14>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 7}));
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Seconds, 10);
    // The largest count the 16-bit field can hold.
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Count, 65535);
    EXPECT_EQ(NmsDefinition().NmsIntervalText, "00:00:10");
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.N2, 1000);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.DigitalFilter, 10);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.Stdi.Count, 60);
    EXPECT_EQ(NmsDefinition().StartMarginSeconds, 10);
    EXPECT_EQ(NmsDefinition().LastStartMs, 0);
    EXPECT_EQ(NmsDefinition().NmsTemplateName, "MST121005M1430SI");
}

// One reset sets back the whole value: what the start left and the template list's counters too,
// which earlier lived in their own modules.
TEST_F(NmsDefinitionTest, ResetSetsBackEveryPartOfTheDefinition) {
    // The reference is used again after the reset, so the reset has to set the existing object
    // back and not replace it by another.
    TNmsDefinition& d = NmsDefinition();
    // Every field gets a value different from its default. One that the reset leaves out then
    // fails its check below.
    d.NewSequenceNumber = 12;
    d.StartTimeInvalid = true;
    d.ArgosOrbitalKept = true;
    d.NmsTemplateCount = 5;
    d.NmsTemplateIndex = 3;
    d.NmsIntervalText = QStringLiteral("01:00:00");
    d.NmsTemplateName = QStringLiteral("OTHER");
    d.MultiStartMode = true;
    d.FumaroOptions.TimeSlot = 8;
    d.VriskTxSettings.Pulse = 4;
    d.TransmissionDateTime = 46000;
    d.StartMarginSeconds = 3;
    d.LastStartMs = 2500;
    d.NmsReportSequence[0] = 7;
    ResetNmsDefinition();
    EXPECT_EQ(d.NewSequenceNumber, 0);
    EXPECT_FALSE(d.StartTimeInvalid);
    EXPECT_FALSE(d.ArgosOrbitalKept);
    EXPECT_EQ(d.NmsTemplateCount, 0);
    EXPECT_EQ(d.NmsTemplateIndex, 0);
    EXPECT_EQ(d.NmsIntervalText, "00:00:10");
    EXPECT_EQ(d.NmsTemplateName, "MST121005M1430SI");
    EXPECT_FALSE(d.MultiStartMode);
    // The default here is 1, so clearing the whole structure to zero would not be a correct reset.
    EXPECT_EQ(d.FumaroOptions.TimeSlot, 1);
    EXPECT_EQ(d.VriskTxSettings.Pulse, 0);
    EXPECT_EQ(d.TransmissionDateTime, 0);
    EXPECT_EQ(d.StartMarginSeconds, 10);
    EXPECT_EQ(d.LastStartMs, 0);
    EXPECT_EQ(d.NmsReportSequence[0], 0);
}

// The three setters overlap, and the changes made first show how far each one reaches. The calls
// build on each other, so their order matters.
TEST_F(NmsDefinitionTest, DefaultSettersTouchWhatTheySay) {
    // An option that the GPS setter must leave alone and the general setter must clear.
    NmsDefinition().NmsIntervals[2].Blink = true;
    NmsDefinition().NmsIntervals[2].Count = 1;
    NmsDefinition().NmsGpsOptions.MgpsPrimary[3] = 1;
    NmsDefinition().NmsGpsOptions.DigitalFilter = 3;
    // Emptied so that the count tells the setters apart: it stays 0 after the GPS setter and
    // becomes 60 after the general one.
    NmsDefinition().NmsGpsOptions.Stdi = {};
    SetDefaultGpsMultiIntervals();
    EXPECT_TRUE(NmsDefinition().NmsIntervals[2].Blink); // options untouched
    // The third interval has 600 x 3 = 1800 again, in place of the 1 set above.
    EXPECT_EQ(NmsDefinition().NmsIntervals[2].Count, 1800);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsPrimary[3], 0);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.DigitalFilter, 10);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.Stdi.Count, 0);
    SetDefaultMultiIntervals();
    EXPECT_FALSE(NmsDefinition().NmsIntervals[2].Blink);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.Stdi.Seconds, 1);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.Stdi.Count, 60);
    SetDefaultNmsSettings();
    EXPECT_EQ(NmsDefinition().NmsIntervals[0].Hours, 1);
    EXPECT_EQ(NmsDefinition().NmsIntervals[0].Count, 5400);
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Minutes, 10);
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Count, 5328);
    EXPECT_EQ(NmsDefinition().NmsIntervals[2].Count, 102);
    EXPECT_EQ(NmsDefinition().NmsIntervals[6].Count, 10500);
    // These defaults repeat intervals 1 to 3 four times, which fills 12 places, and end with 7
    // twice.
    EXPECT_EQ(NmsDefinition().NmsIntervalSequence,
              (std::array<uint8_t, 14>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7}));
}

// Compares a written template byte for byte, so section order, key order and line ends are all
// part of the format. A new key in the writer needs its place in the expected text too.
TEST_F(NmsDefinitionTest, MeasurementTemplateInItsFileFormat) {
    useModel(KvoBrivoNr);
    TNmsTemplate& t = NmsDefinition().NmsTemplate;
    t.IntervalMode = 1;
    t.Minutes = 1;
    t.Seconds = 2;
    t.Primary = 1;
    t.Secondary = 3;
    // Hours and count differ for each interval, so a value written under the wrong number is
    // noticed. Interval 3, for example, has 3 hours and count 300.
    for (int k = 1; k <= 7; ++k) {
        TNmsIntervalType& i = t.Intervals[static_cast<std::size_t>(k - 1)];
        // Clears the interval first, so that the keys not set here are expected as 0.
        i = TNmsIntervalType{};
        i.Hours = uint16_t(k);
        i.Count = uint16_t(100 * k);
    }
    // Single marks in different intervals: blink in the second, burst in the seventh, primary in
    // the third. The expected text has its exceptions at k = 2, 7 and 3.
    t.Intervals[1].Blink = true;
    t.Intervals[6].Burst5 = true;
    t.IntervalPrimary[2] = 2;
    t.Sequence = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7};
    // 10 March 2024 is day 45361 after 30 December 1899.
    ASSERT_TRUE(WriteNmsIni(NmsKindMid, EncodeDateTime(2024, 3, 10, 10, 5, 42, 0)));

    // Builds the [MI] section: thirteen keys for each interval, then the fourteen places of the
    // order.
    QByteArray mi;
    for (int k = 1; k <= 7; ++k) {
        const QByteArray n = QByteArray::number(k);
        mi += "Dh" + n + "=" + n + "\r\nDm" + n + "=0\r\nDs" + n + "=0\r\nDn" + n + "=" +
              QByteArray::number(100 * k) + "\r\nDg" + n + "=0\r\nPrim" + n + "=" + (k == 3 ? "2" : "0") +
              "\r\nDsb" + n + "=0\r\nDrf" + n + "=0\r\nDBL" + n + "=" + (k == 2 ? "1" : "0") + "\r\nDacc" +
              n + "=0\r\nDB10" + n + "=0\r\nDB15" + n + "=0\r\nDB5" + n + "=" + (k == 7 ? "1" : "0") + "\r\n";
    }
    // (k - 1) % 7 + 1 runs from 1 to 7 twice: k = 7 gives 7 and k = 8 gives 1 again, the same as
    // the order set above.
    for (int k = 1; k <= 14; ++k)
        mi += "DIS" + QByteArray::number(k) + "=" + QByteArray::number((k - 1) % 7 + 1) + "\r\n";
    // PTNr is the model number plus one, so 3 stands for model 2. The start of 10:05:42 appears as
    // hour 10 and minute 5, as the file has no key for the seconds.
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
    // Writing also changes the definition: the composed description and the type name are put
    // there and not just into the file.
    EXPECT_EQ(NmsDefinition().NmsTemplateDesc, "Selected measurement sequence nr. 7 for Recoder M1234");
    EXPECT_EQ(NmsDefinition().NmsTemplate.TypeName, "Kvo Brivo PU");

    // A rewrite keeps what others put there and the hand-edited spelling of a key.
    QByteArray edited = expected;
    // Keys are matched without regard to case. A writer that compared exactly would add a second
    // DBL2 line beside this one.
    edited.replace("DBL2=1", "Dbl2=1");
    edited += "\r\n[Notes]\r\nMine=1\r\n";
    WriteFileBytes(dir.path() + "/NMS/MS-MID.INI", edited);
    // The same values are written again, so the file must come out unchanged, with the foreign
    // section still at its end.
    ASSERT_TRUE(WriteNmsIni(NmsKindMid, EncodeDateTime(2024, 3, 10, 10, 5, 42, 0)));
    EXPECT_EQ(templateText("MS-MID.INI"), edited);
}

// The model decides the sections and the kind decides the file name and the wording of the
// description. The list is compared in order, so a section in the wrong place fails as well.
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
        // A rewrite keeps sections it does not know, and three cases share MS-RID.INI. Without the
        // removal, I1 and I2 of the first case would still be there in the later ones.
        QFile::remove(dir.path() + "/NMS/" + c.file);
        useModel(c.model);
        ASSERT_TRUE(WriteNmsIni(c.kind, 45000.5));
        const IniFile ini(dir.path() + "/NMS/" + c.file);
        EXPECT_EQ(ini.ReadSections(), c.sections) << c.model;
        // The file counts models from 1 and the program from 0. The -1 for a missing key cannot
        // match any model.
        EXPECT_EQ(ini.ReadInteger("Gen", "PTNr", -1), int(c.model) + 1);
        // Cases without a description check the sections and the type number alone.
        if (c.desc) {
            // G1234 stands for whatever name the GPS model really has, so the test does not depend
            // on its first letter. For the other texts the replacement finds nothing.
            EXPECT_EQ(ini.ReadString("Gen", "Desc", ""),
                      QString(c.desc).replace("G1234", CurrentLogger->RecorderName));
        }
    }
    // Written by the one case that uses this name, so it is still there after the loop.
    IniFile gps(dir.path() + "/NMS/MS-ONL.INI");
    EXPECT_EQ(gps.ReadSection("GPS-FPS"), QStringList({"NS", "EW", "BK", "LK", "PRC"}));
    // The keys are grouped by interval: the three for interval 1 come before the first one for
    // interval 2.
    EXPECT_EQ(gps.ReadSection("MGPS").mid(0, 4), QStringList({"Prim1", "SIDef1", "AG1", "Prim2"}));
}

// A named template takes its file name and description from the definition, while the other kinds
// use a fixed name and compose the text.
TEST_F(NmsDefinitionTest, NamedTemplateAndFailure) {
    useModel(KvoBrivoNr);
    NmsDefinition().NmsTemplateName = "MyTemplate";
    NmsDefinition().NmsTemplateDesc = "kept as it is";
    ASSERT_TRUE(WriteNmsIni(NmsKindNamed, 45000.0));
    EXPECT_EQ(IniFile(dir.path() + "/NMS/MyTemplate.INI").ReadString("Gen", "Desc", ""), "kept as it is");

    // The NMS folder cannot be made: a file is in its place.
    AppPaths::setRoot(dir.path() + "/sub");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/sub"));
    // A plain file holds the place of the folder, so creating the folder fails even with full
    // rights on the disk.
    WriteFileBytes(dir.path() + "/sub/NMS", "x");
    QString error;
    EXPECT_FALSE(WriteNmsIni(NmsKindMid, 45000.0, &error));
    // The message must name the place that could not be written, so that it is of use to the
    // reader.
    EXPECT_TRUE(error.contains("NMS")) << error.toStdString();
    // A kind that does not exist is refused by the result, like a failed write.
    EXPECT_FALSE(WriteNmsIni(9, 45000.0, &error));
}

// Writes a template, empties the definition and reads it back for three models. A field the model
// does not store has to come back with its default and not with the written value.
TEST_F(NmsDefinitionTest, TemplateReadsBackWhatWasWritten) {
    // A box-family model and the GPS model: every field set away from its reading default.
    for (TLoggerType model : {KvoBrivoNr, KvoGPSNr, MoorlinMiniNr}) {
        useModel(model);
        NmsDefinition().NmsTemplateName = "Round";
        NmsDefinition().NmsTemplateDesc = "round trip";
        // Kept apart from the definition, which is emptied before reading, so that the result has
        // something to be compared with.
        TNmsTemplate w;
        w.IntervalMode = 1;
        w.Hours = 2, w.Minutes = 3, w.Seconds = 4, w.Primary = 2, w.Secondary = 5;
        // Four-part intervals with a different value in each part. 65535 checks that the largest
        // 16-bit count survives the way through text.
        w.H1 = 1, w.M1 = 2, w.S1 = 3, w.N1 = 400, w.H2 = 5, w.M2 = 6, w.S2 = 7, w.N2 = 65535;
        for (int k = 0; k < 7; ++k) {
            TNmsIntervalType& i = w.Intervals[std::size_t(k)];
            i.Hours = uint16_t(k), i.Minutes = uint16_t(10 + k), i.Seconds = uint16_t(20 + k);
            i.Count = uint16_t(1000 * k + 7), i.Secondary = uint16_t(k + 1);
            // One option for each interval. If two option keys were swapped, the flag would turn
            // up in the wrong interval.
            i.SaveBuffer = k == 0, i.Rf = k == 1, i.Blink = k == 2, i.UnfilteredAcc = k == 3;
            i.Burst10 = k == 4, i.Burst15 = k == 5, i.Burst5 = k == 6;
            w.IntervalPrimary[std::size_t(k)] = uint16_t(k % 3);
            w.MgpsPrimary[std::size_t(k)] = uint8_t(k % 2);
            w.MgpsStdi[std::size_t(k)] = uint8_t(k % 3);
            // Counts down 2, 1, 0 where MgpsStdi counts up 0, 1, 2, so exchanging the two arrays
            // would show.
            w.MgpsAfterGood[std::size_t(k)] = uint8_t(2 - k % 3);
        }
        w.Sequence = {7, 6, 5, 4, 3, 2, 1, 1, 2, 3, 4, 5, 6, 7};
        w.GoodRule = 2, w.AfterGood = 1, w.DoStdi = 2, w.GpsPrimary = false;
        w.ReceiveCode = {11, 12, 13, 14};
        w.Stdi = {1, 2, 3, 444};
        w.CodeFormat = {0, 1, 45, 170, 2};
        NmsDefinition().NmsTemplate = w;
        const TDateTime start = EncodeDateTime(2024, 3, 10, 10, 5, 42, 0);
        ASSERT_TRUE(WriteNmsIni(NmsKindNamed, start));

        // Without clearing, values left from writing would pass for values read from the file.
        NmsDefinition().NmsTemplate = {};
        NmsDefinition().NmsTemplateDesc.clear();
        TDateTime read = 0;
        // The template goes into the definition, while the start comes back through the argument.
        ASSERT_TRUE(ReadNmsIni(read));
        EXPECT_EQ(read, EncodeDateTime(2024, 3, 10, 10, 5, 0, 0)); // seconds are not kept
        const TNmsTemplate& t = NmsDefinition().NmsTemplate;
        EXPECT_EQ(NmsDefinition().NmsTemplateDesc, "round trip");
        // Reading takes off the one that writing added, so the program's own model number returns.
        EXPECT_EQ(t.TypeNr, int(model));
        EXPECT_EQ(t.TypeName, LoggerTypeTable[model].DisplayName);
        EXPECT_EQ(t.IntervalMode, 1);
        EXPECT_EQ(std::tie(t.Hours, t.Minutes, t.Seconds, t.Primary, t.Secondary),
                  std::tie(w.Hours, w.Minutes, w.Seconds, w.Primary, w.Secondary));
        // Only this model has the sections I1 and I2. For the others the two-interval fields were
        // emptied above and stay 0.
        const bool moorlin = model == MoorlinMiniNr;
        EXPECT_EQ(t.N1, moorlin ? 400 : 0) << model;
        EXPECT_EQ(t.N2, moorlin ? 65535 : 0);
        EXPECT_EQ(t.S2, moorlin ? 7 : 0);
        // This model's template has no [MI] section, so there are no seven intervals to compare.
        if (moorlin)
            continue;
        for (std::size_t k = 0; k < 7; ++k) {
            const TNmsIntervalType& a = t.Intervals[k];
            const TNmsIntervalType& b = w.Intervals[k];
            EXPECT_EQ(std::tie(a.Hours, a.Minutes, a.Seconds, a.Count, a.Secondary),
                      std::tie(b.Hours, b.Minutes, b.Seconds, b.Count, b.Secondary)) << k;
            EXPECT_EQ(std::tie(a.SaveBuffer, a.Rf, a.Blink, a.UnfilteredAcc, a.Burst10, a.Burst15, a.Burst5),
                      std::tie(b.SaveBuffer, b.Rf, b.Blink, b.UnfilteredAcc, b.Burst10, b.Burst15, b.Burst5))
                << k;
        }
        EXPECT_EQ(t.IntervalPrimary, w.IntervalPrimary);
        EXPECT_EQ(t.Sequence, w.Sequence);
        // The checks below concern the GPS sections, which of these models only the GPS one
        // writes.
        if (model != KvoGPSNr)
            continue;
        EXPECT_EQ(std::tie(t.GoodRule, t.AfterGood, t.DoStdi, t.GpsPrimary),
                  std::tie(w.GoodRule, w.AfterGood, w.DoStdi, w.GpsPrimary));
        // The four codes are filled in the order of the structure, so the first one, 11, is CorH
        // and the last one, 14, is CorN1.
        EXPECT_EQ(t.ReceiveCode.CorN1, 14);
        EXPECT_EQ(t.ReceiveCode.CorH, 11);
        EXPECT_EQ(t.Stdi.Count, 444);
        EXPECT_EQ(t.Stdi.Seconds, 3);
        EXPECT_EQ(std::tie(t.CodeFormat.NS, t.CodeFormat.EW, t.CodeFormat.BK, t.CodeFormat.LK, t.CodeFormat.Tmode),
                  std::tie(w.CodeFormat.NS, w.CodeFormat.EW, w.CodeFormat.BK, w.CodeFormat.LK, w.CodeFormat.Tmode));
        EXPECT_EQ(t.MgpsPrimary, w.MgpsPrimary);
        EXPECT_EQ(t.MgpsStdi, w.MgpsStdi);
        EXPECT_EQ(t.MgpsAfterGood, w.MgpsAfterGood);
    }
}

// Reads two files, one that does not exist and one with values too large for their fields. Each
// key falls back by itself, so a bad one does not spoil its neighbours.
TEST_F(NmsDefinitionTest, TemplateDefaultsAndBadValues) {
    // The default start is on the current day, so the clock has to be fixed to know the expected
    // date.
    SetNowFunction([] { return EncodeDateTime(2024, 5, 6, 14, 0, 0, 0); });
    useModel(KvoGPSNr);
    // The active definition supplies some of the defaults: this flag becomes interval mode 1
    // below, and the receive codes come from the next line.
    NmsDefinition().NmsMultiInterval = true;
    NmsDefinition().NmsGpsOptions.ReceiveCode = {1, 2, 3, 4};
    NmsDefinition().NmsTemplateName = "Missing";
    TDateTime start = 0;
    // A missing file is no failure. The result is true and the template consists of defaults.
    ASSERT_TRUE(ReadNmsIni(start));
    ResetNowFunction();
    // Missing: today 23:50, 1 minute, counts 10000, order all 1, the active receive codes.
    EXPECT_EQ(start, EncodeDateTime(2024, 5, 6, 23, 50, 0, 0));
    EXPECT_TRUE(QFile::exists(dir.path() + "/NMS/Missing.INI")); // left behind empty
    // A reference to the definition's own template, so after the second read the same name shows
    // the values of the other file.
    const TNmsTemplate& t = NmsDefinition().NmsTemplate;
    EXPECT_EQ(NmsDefinition().NmsTemplateDesc, "Default");
    EXPECT_EQ(t.TypeNr, int(KvoGPSNr));
    EXPECT_EQ(t.IntervalMode, 1);
    EXPECT_EQ(std::tie(t.Hours, t.Minutes, t.Seconds), std::make_tuple(uint16_t(0), uint16_t(1), uint16_t(0)));
    EXPECT_EQ(t.Intervals[6].Minutes, 1);
    EXPECT_EQ(t.Intervals[6].Count, 10000);
    EXPECT_EQ(t.Sequence, (std::array<uint8_t, 14>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(t.GpsPrimary);
    // The third of the active codes 1, 2, 3, 4 set above, which shows that a constant is not used
    // here.
    EXPECT_EQ(t.ReceiveCode.CorN0, 3);
    EXPECT_EQ(t.Stdi.Count, 1);
    EXPECT_EQ(std::tie(t.CodeFormat.NS, t.CodeFormat.BK, t.CodeFormat.LK, t.CodeFormat.Tmode),
              std::make_tuple(uint8_t(1), uint8_t(60), uint8_t(20), uint8_t(3)));

    // Values beyond their fields take the key's default; the rest is read as written.
    WriteFileBytes(dir.path() + "/NMS/Bad.INI",
                   QByteArray("[Gen]\r\nPTNr=3\r\n[Start]\r\nSDate=45000\r\nSHour=24\r\nSMin=7\r\n"
                              "[I]\r\nh=70000\r\nm=-1\r\ns=65535\r\n[MI]\r\nDn1=65536\r\nDIS2=256\r\nDIS3=7\r\n"
                              "Dbl4=0\r\nDBL4=5\r\n[GPS-FPS]\r\nBK=300\r\n"));
    NmsDefinition().NmsTemplateName = "Bad";
    ASSERT_TRUE(ReadNmsIni(start));
    // The minute 7 is kept although the hour beside it is refused, so the start is 23:07 on day
    // 45000.
    EXPECT_EQ(start, 45000 + EncodeTime(23, 7, 0, 0)); // hour 24: default 23
    EXPECT_EQ(t.TypeNr, 2);       // PTNr 3 belongs to model 2
    EXPECT_EQ(t.Hours, 0);        // 70000: default 0
    EXPECT_EQ(t.Minutes, 1);      // -1: default 1
    // The largest value of a 16-bit field is still accepted, while the 65536 given for Dn1 is one
    // too many and becomes the default count of 10000.
    EXPECT_EQ(t.Seconds, 65535);  // fits
    EXPECT_EQ(t.Intervals[0].Count, 10000);
    // Places in the order are bytes, so 256 does not fit and the default 1 is taken. The 7 in the
    // next place is read as written.
    EXPECT_EQ(t.Sequence[1], 1);
    EXPECT_EQ(t.Sequence[2], 7);
    // The deciding value is 5, so any number other than 0 counts as set.
    EXPECT_TRUE(t.Intervals[3].Blink); // one key, the later line decides
    // 300 does not fit into a byte either, so the default of 60 applies.
    EXPECT_EQ(t.CodeFormat.BK, 60);
}

// First the null services, which the reset of an earlier test leaves in place, then the installed
// ones. Values are set on one side and read on the other, in both directions.
TEST_F(NmsDefinitionTest, ServicesViewTheProgramWideDefinition) {
    // The null services keep their own values; none of the new members does anything.
    EXPECT_FALSE(SequenceServices().ExecuteNmsForm(1, true, true));
    SequenceServices().CalcNmsBatteryUsage();
    const TStartSequenceResult none = SequenceServices().StartNewMeasurementSequence();
    // Neither success nor cancelling is reported, so a caller must not take a result that is not
    // cancelled for a started sequence.
    EXPECT_FALSE(none.Ok);
    EXPECT_FALSE(none.Cancelled);
    EXPECT_FALSE(none.StartTimeInvalid);

    InstallSequenceServices();
    // Fetched after the installation, since a reference taken earlier would still mean the null
    // services.
    ISequenceServices& s = SequenceServices();
    NmsDefinition().NmsMultiInterval = true;
    NmsDefinition().NmsIntervals[4].Minutes = 17;
    // The service structure names and groups things differently: Secondary appears as Channel, and
    // the separate array of primaries becomes a member of each interval.
    NmsDefinition().NmsIntervals[4].Secondary = 3;
    NmsDefinition().NmsIntervalPrimary[4] = 2;
    NmsDefinition().NmsIntervalSequence[0] = 5;
    NmsDefinition().NmsSingleInterval.Seconds = 44;
    NmsDefinition().NmsTwoIntervals.N2 = 9;
    const TSequenceDefinition& d = s.CurrentSequenceDefinition();
    EXPECT_TRUE(d.MultiInterval);
    EXPECT_EQ(d.Intervals[4].Minutes, 17);
    EXPECT_EQ(d.Intervals[4].Channel, 3);
    EXPECT_EQ(d.Intervals[4].Primary, 2);
    EXPECT_EQ(d.Order[0], 5);
    EXPECT_EQ(d.SingleInterval.Seconds, 44);
    // The second interval's count N2 is found at index 1.
    EXPECT_EQ(s.TwoIntervalDefinitions().Interval[1].Count, 9);
    EXPECT_EQ(SequenceCodesText().left(2), "5-"); // the shared texts read the same definition

    // The accessors return references into the definition, so an assignment through them changes
    // it at once. The 3 is the fourth value of the list, which is LK.
    s.GpsCodeFormat() = {0, 1, 2, 3, 4};
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.GpsCodeFormat.LK, 3);
    s.GpsReceiveCodes().CorM = 8;
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.ReceiveCode.CorM, 8);
    s.MgpsReceiveCodes()[6].CorN0 = 5;
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[6].CorN0, 5);
    s.GpsSiInterval().Count = 61;
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.Stdi.Count, 61);
    // One call sets the name, the interval mode and the type name. The true arrives in the
    // template as mode 1.
    s.SetTemplateIdentity("MST1", true, "Kvo Brivo PU");
    EXPECT_EQ(NmsDefinition().NmsTemplateName, "MST1");
    EXPECT_EQ(NmsDefinition().NmsTemplate.IntervalMode, 1);
    EXPECT_EQ(NmsDefinition().NmsTemplate.TypeName, "Kvo Brivo PU");
    EXPECT_EQ(s.LogicLevelFactor(), 33);
}

} // namespace
