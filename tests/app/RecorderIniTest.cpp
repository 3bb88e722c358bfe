/*
 * Checks the settings file kept for a recorder: which keys are written for which model, what a
 * read makes of missing, out-of-range or hand-edited values, and how saving treats content it does
 * not know. A write takes its values from a window record and from the global conversion, sequence
 * and logger settings; a read puts them back into two result records and those same globals. The
 * tests therefore set the model first, then the globals, write, disturb the globals, and read
 * again. As the globals and the file outlive a single step, loops delete or overwrite the file
 * between cases, and tests put back some of what they changed.
 */
#include "app/RecorderIni.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"

#include "SettingsFixture.h"
#include "conversion/ConversionSettings.h"
#include "conversion/DefReConSalt.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "operations/Data2PC.h"
#include "platform/IniFile.h"
#include "sequence/NmsDefinition.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QFile>
#include <QString>
#include <chrono>
#include <cstdint>
#include <future>

namespace {

// Gives the tests one file and one set of records to pass to the reader and the writer. Reading
// and writing use different records on purpose: a value goes from the file back into a write only
// when a test copies it from saved and recent to window, or when it lives in the global settings.
class RecorderIniTest : public SettingsFixture {
protected:
    QString iniName() const { return path("R1234.INI"); }
    // Only the data path, the last sequence's numbers and the recent list come back through saved
    // and recent; offsets, limits and ranges land in the global settings, so a test has to look
    // there for them.
    bool read() { return ReadRecorderIni(iniName(), saved, recent, &error); }
    bool write() { return WriteRecorderIni(iniName(), window, &error); }
    // "Section/Key" of every value of the file, in file order.
    QStringList keys() const {
        // Opens the file afresh on each call, so the list shows what is on disk and not what a
        // writer still holds in memory.
        const IniFile ini(iniName());
        QStringList out;
        for (const QString& section : ini.ReadSections())
            for (const QString& key : ini.ReadSection(section))
                out << section + "/" + key;
        return out;
    }

    TRecorderIniSaved saved;
    TRecentList recent;
    // What write() saves besides the globals. It keeps its content from one write() to the next
    // within a test, so a loop over models has to clear it itself.
    TRecorderIniWindow window;
    QString error;
};

// Builds the expected entries in the form keys() returns: "OOR" with "UOR" and "UDVMax" gives
// "OOR/UOR", "OOR/UDVMax". The order given is kept, because the lists are compared in order.
QStringList prefixed(const QString& section, std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names)
        out << section + "/" + n;
    return out;
}

// The keys that start the expected list of each model in KeySetPerModelGroup. Spellings such as
// "Measurments" and "TAdjusAtRetrieve" are the ones stored in the file; correcting them here would
// make the comparison fail.
const QStringList head = QStringList{"Path/DataPath"} +
                         prefixed("Measurments", {"LastUplSeqNr", "LastUplNrData", "LastUplNrByte",
                                                  "TAdjustOffsetOn", "TempAdjust", "TAdjusAtRetrieve",
                                                  "TempOCRLinCalcOn", "TempOCRLinCalcAtRetrieve"});
// Models expected to have these keys also have the pressure limits and the freeze section below;
// in the table of KeySetPerModelGroup the three go together.
const QStringList pressure =
    prefixed("Measurments", {"PAdjustOffsetOn", "PressAdjust", "PAdjusAtRetrieve", "DensityAdjusAtRetrieve",
                             "UseSWD", "OCRLinCalcOn", "OCRLinCalcAtRetrieve"});
const QStringList oorTemp = prefixed("OOR", {"UOR", "UDVMax", "UDVMin", "UUVMax", "UUVMin"});
const QStringList oorPressure = prefixed("OOR", {"UPDVMax", "UPDVMin", "UPUVMax", "UPUVMin"});
const QStringList oorXY =
    prefixed("OOR", {"UXDVMax", "UXDVMin", "UXUVMax", "UXUVMin", "UYDVMax", "UYDVMin", "UYUVMax", "UYUVMin"});
// Follows the limits in the file for each model tested, and is the last section for the models
// without the freeze keys.
const QStringList recon = prefixed("LastReconUserDef", {"StartNr", "EndNr", "StartDate", "StartTime"});
const QStringList freeze = prefixed("FreezeDef", {"UseFreeze", "From", "To", "Temp"});

TEST_F(RecorderIniTest, CurrentFileIsTheRecorderNameInTheTypeDataFolder) {
    TypeDataDir = path("Kvo Brivo PU");
    CurrentLogger->RecorderName = "M1234";
    EXPECT_EQ(CurrentRecorderIniFileName(), path("Kvo Brivo PU/M1234.INI"));
    // A type folder that already ends in a slash must give the same name, without a doubled
    // separator.
    TypeDataDir = path("Kvo Brivo PU") + "/";
    EXPECT_EQ(CurrentRecorderIniFileName(), path("Kvo Brivo PU/M1234.INI"));
    // Without a recorder name, or without a current logger at all, there is no file to name, and
    // the answer is an empty string rather than a bare folder or ".INI".
    CurrentLogger->RecorderName.clear();
    EXPECT_TRUE(CurrentRecorderIniFileName().isEmpty());
    ResetCurrentLogger();
    EXPECT_TRUE(CurrentRecorderIniFileName().isEmpty());
    // Selects a model again, so that the test does not end with the current logger reset.
    UseModel(KvoBrivoNr);
}

TEST_F(RecorderIniTest, KeySetPerModelGroup) {
    // The keys are the whole file in order: a key too many, one missing or two exchanged fails the
    // case, not just the absence of an expected one.
    struct Case {
        TLoggerType model;
        QStringList keys;
    } cases[] = {
        {KvoBrivoNr, head + pressure + oorTemp + oorPressure + recon + freeze},
        {KvoCTDNr, head + pressure +
                       prefixed("Measurments", {"SalAdjustOffsetOn", "SalAdjust", "SalAdjusAtRetrieve",
                                                "SalOffsetFromPoint", "CTPref", "CTPrefOn"}) +
                       oorTemp + oorPressure +
                       prefixed("OOR", {"UCDVMax", "UCDVMin", "UCUVMax", "UCUVMin", "USUVMax", "USUVMin"}) +
                       recon + freeze},
        {Moorlin3DNr,
         head + prefixed("Measurments", {"3D-XAdjust", "3D-YAdjust", "3D-ZAdjust", "3DAdjusAtRetrieve"}) +
             oorTemp + oorXY + prefixed("OOR", {"UZDVMax", "UZDVMin", "UZUVMax", "UZUVMin"}) + recon},
        {KvoCompassNr, head + pressure +
                           prefixed("Measurments",
                                    {"Magnetic-Adjust", "MagneticAdjusAtRetrieve", "MagneticNOrigoAtRetrieve",
                                     "Umin", "Umax", "Vmin", "Vmax", "Wmin", "Wmax"}) +
                           oorTemp + oorPressure + oorXY + recon + freeze},
        {KvoTiltNr,
         head + pressure +
             prefixed("Measurments",
                      {"Tilt-XAdjust", "Tilt-YAdjust", "Tilt-ZAdjust", "TiltAdjusAtRetrieve",
                       "TiltNewOrigoRetrieve", "2D-XAdjust", "2D-YAdjust", "2DAdjusAtRetrieve",
                       "NOrigoAtRetrieve", "N_Xmin", "N_Xmax", "N_Ymin", "N_Ymax", "N_Zmin", "N_Zmax"}) +
             oorTemp + oorPressure + recon + freeze},
        {KvoBirdNr, head +
                        prefixed("Measurments", {"LAdjustOffsetOn", "LightAdjust", "LAdjusAtRetrieve",
                                                 "LightOCRLinCalcOn", "LightOCRLinCalcAtRetrieve"}) +
                        oorTemp + recon},
    };
    for (const Case& c : cases) {
        // The writer keeps keys it does not know, so the keys of the previous model would stay in
        // the file and spoil the comparison if it were not removed.
        QFile::remove(iniName());
        UseModel(c.model);
        ASSERT_TRUE(write()) << error.toStdString();
        EXPECT_EQ(keys(), c.keys) << "model " << c.model;
    }
}

TEST_F(RecorderIniTest, VariantKeysAndTransmitterAndLogicLevel) {
    UseModel(KvoBrivoNr);
    // The variant keys depend on this flag together with VariantIndex, so both are set after the
    // model and before the write.
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 2; // pressure-only
    ASSERT_TRUE(write());
    EXPECT_TRUE(keys().contains("Measurments/TempCorPonly"));
    EXPECT_TRUE(keys().contains("Measurments/JustPTref"));

    QFile::remove(iniName());
    UseModel(KvoCTDNr);
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 3;
    ConversionSettings().CtReferencePressure = 10.5L;
    ASSERT_TRUE(write());
    // The pressure is stored as short decimal text, 10.5 and not a padded or rounded form.
    EXPECT_EQ(IniFile(iniName()).ReadString("Measurments", "CTPref", ""), "10.5");

    QFile::remove(iniName());
    // Back to no variant before the next model, since the index is global and would otherwise
    // still be 3 there.
    CurrentRecorder().VariantIndex = 0;
    UseModel(KvoLogicNr);
    NmsDefinition().NmsOptionFlags.LogicLevelOn = true;
    NmsDefinition().NmsOptionFlags.LogicLevel = 17;
    ASSERT_TRUE(write());
    EXPECT_EQ(keys().filter("LogicLevel/"), QStringList({"LogicLevel/Change", "LogicLevel/Value"}));
    // Clears the flags in memory first, so that the on switch and the level 17 checked below can
    // only have come from the file.
    NmsDefinition().NmsOptionFlags = {};
    ASSERT_TRUE(read());
    EXPECT_TRUE(NmsDefinition().NmsOptionFlags.LogicLevelOn);
    EXPECT_EQ(NmsDefinition().NmsOptionFlags.LogicLevel, 17);

    QFile::remove(iniName());
    UseModel(VriskTxNr);
    NmsDefinition().TransmissionDateTime = EncodeDateTime(2023, 7, 1, 8, 30, 0, 0);
    ASSERT_TRUE(write());
    // The transmitter's date and time share one value, in year-month-day order with a 24-hour
    // clock, under the section of the last reconversion.
    EXPECT_EQ(IniFile(iniName()).ReadString("LastReconUserDef", "TransmissionDateTime", ""),
              "2023-07-01 08:30:00");
}

// The conductivity and salinity limits of every conductivity recorder (model 25 too), and the
// salinity's user pressure ("CTPref", in bar) with its switch where the dialog offers them.
TEST_F(RecorderIniTest, ConductivityRecordersKeepTheirLimitsAndTheSalinityPressure) {
    const QStringList ctdOor = prefixed("OOR", {"UCDVMax", "UCDVMin", "UCUVMax", "UCUVMin", "USUVMax", "USUVMin"});
    // The two flags are separate because the CT variant keeps the pressure but not its switch. The
    // pressure-only variant and model 10 keep neither, yet the limits are expected in all six
    // cases.
    struct Case {
        const char* name;
        TLoggerType model;
        bool variant;
        uint8_t variantIndex;
        bool ctPref;   // "CTPref" kept
        bool ctPrefOn; // its switch kept
    } cases[] = {
        {"model 6", KvoCTDNr, false, 0, true, true},
        {"model 25", MoorlinCTDnr, false, 0, true, true},
        {"model 6, CT variant", KvoCTDNr, true, 3, true, false},
        {"model 25, CT variant", MoorlinCTDnr, true, 3, true, false},
        {"model 25, pressure-only variant", MoorlinCTDnr, true, 2, false, false},
        {"model 10", KvoLogicCTDNr, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(iniName());
        UseModel(c.model);
        CurrentLogger->ConnectedTVariant = c.variant;
        CurrentRecorder().VariantIndex = c.variantIndex;
        ConversionSettings().CtReferencePressure = 2.3L; // "Salinity depth correction (m)" 23
        ConversionSettings().UserSalinityPressureOn = true;
        // Values chosen to differ from one another, so that a maximum stored as a minimum, or a
        // conductivity limit as a salinity limit, shows up after the read.
        ConversionSettings().DvLimitMax[OorDvChannel::Cond][DvSourceUser] = 4000;
        ConversionSettings().DvLimitMin[OorDvChannel::Cond][DvSourceUser] = 20;
        ConversionSettings().UvLimits[OorUvChannel::Cond] = {5, 66};
        ConversionSettings().UvLimits[OorUvChannel::Sal] = {3, 41};
        ASSERT_TRUE(write()) << error.toStdString();
        const QStringList written = keys();
        for (const QString& k : ctdOor)
            EXPECT_TRUE(written.contains(k)) << k.toStdString();
        EXPECT_EQ(written.contains("Measurments/CTPref"), c.ctPref);
        EXPECT_EQ(written.contains("Measurments/CTPrefOn"), c.ctPrefOn);
        if (c.ctPref)
            EXPECT_EQ(IniFile(iniName()).ReadString("Measurments", "CTPref", ""), "2.3");

        ResetConversionSettings();
        // Switched on before the read, so that a reader which merely skips a missing key would
        // leave it on and fail the cases where the switch is not kept.
        ConversionSettings().UserSalinityPressureOn = true;
        ASSERT_TRUE(read()) << error.toStdString();
        EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Cond][DvSourceUser], 4000);
        EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Cond][DvSourceUser], 20);
        EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Cond].Min, 5);
        EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Cond].Max, 66);
        EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Sal].Min, 3);
        EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Sal].Max, 41);
        // 2.3 bar comes back as a depth of 23, ten to the bar. Where the key is not written, the
        // reset above leaves nothing to restore and the depth is 0.
        EXPECT_EQ(CtpFromReferencePressure(ConversionSettings().CtReferencePressure), c.ctPref ? 23 : 0);
        // Where the switch is not kept it is off: the dialog hides it there.
        EXPECT_EQ(ConversionSettings().UserSalinityPressureOn, c.ctPrefOn);
    }
    CurrentRecorder().VariantIndex = 0;
}

TEST_F(RecorderIniTest, MissingFileGivesDefaultsAndIsCreated) {
    // Moves settings off their defaults first; the checks after the read then prove that a missing
    // file overwrites old values instead of leaving those of the recorder used before.
    ConversionSettings().UseSeawaterDensity = false;
    ConversionSettings().DensityAdjustAtRetrieve = false;
    ConversionSettings().TempOffset.Value = 3;
    ConversionSettings().FreezeDef.To = 5;
    ConversionSettings().AngleAxisSettings.UserMin = {};
    ASSERT_TRUE(read()) << error.toStdString();
    // Reading alone creates the file, so a first read needs a folder it can write to.
    EXPECT_TRUE(QFile::exists(iniName()));
    EXPECT_EQ(saved.DataPath, "");
    EXPECT_EQ(saved.LastUplSeqNr, 0);
    EXPECT_TRUE(ConversionSettings().UseSeawaterDensity); // model 2 is of the pressure group
    EXPECT_TRUE(ConversionSettings().DensityAdjustAtRetrieve);
    EXPECT_EQ(double(ConversionSettings().TempOffset.Value), 0.0);
    EXPECT_EQ(ConversionSettings().FreezeDef.To, 100);
    EXPECT_DOUBLE_EQ(double(ConversionSettings().FreezeDef.Temp), 12.34);
    EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Temp][DvSourceUser], 4090);
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceUser], 10);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Temp].Max, 55);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Temp].Min, -5);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Press].Max, 900);
    EXPECT_EQ(ConversionSettings().ConvertRange.FromMeasurement, 1);
    // This default and the start margin further down come from the model's table entry, so they
    // change with the model, unlike the fixed limits above.
    EXPECT_EQ(ConversionSettings().ConvertRange.ToMeasurement,
              LoggerTypeTable[KvoBrivoNr].MemoryMeasurements);
    // Dates are day numbers counted from 30 December 1899, so 2000.0 is a day count and not the
    // year 2000.
    EXPECT_EQ(ConversionSettings().ConvertRange.StartDate, 2000.0); // 22 June 1905
    EXPECT_EQ(ConversionSettings().ConvertRange.StartTime, 0.0);
    EXPECT_TRUE(ConversionSettings().ConvertRange.AllDataCopy);
    EXPECT_EQ(NmsDefinition().StartMarginSeconds, LoggerTypeTable[KvoBrivoNr].NmsMeasDD);
}

TEST_F(RecorderIniTest, AxisRangesGiveOriginsAndSpans) {
    UseModel(KvoCompTiltNr); // model 18: tilt, 2D and magnetic keys
    // Y has its minimum above its maximum, which must still give a positive span. Umax, the Z keys
    // and the other statistics are left out on purpose, so that given and default values are mixed
    // within one axis group.
    WriteFileBytes(iniName(), "[Measurments]\r\nN_Xmin=1000\r\nN_Xmax=3001\r\nN_Ymin=2600\r\nN_Ymax=1400\r\n"
                              "Umin=14000\r\nStatW_max=16000\r\n");
    ASSERT_TRUE(read());
    // X: (1000 + 3001) div 2 = 2000, |3001 - 1000| = 2001; Y: (2600 + 1400) div 2 = 2000, span 1200.
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserOrigin[0], 2000);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserSpan[0], 2001);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserOrigin[1], 2000);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserSpan[1], 1200);
    // Z defaults 1500..2500: origin 2000, span 1000.
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserOrigin[2], 2000);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserSpan[2], 1000);
    // U: (14000 + 25000) div 2 = 19500, span 11000.
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.UserOrigin[0], 19500);
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.UserSpan[0], 11000);
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.StatMax[2], 16000);
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.StatMax[1], 25000);
    // An empty file must bring the default back; the 16000 read before may not survive. W's
    // default of 17000 differs from V's 25000, so the axes cannot share one constant.
    WriteFileBytes(iniName(), "");
    ASSERT_TRUE(read());
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.StatMax[2], 17000); // W's own default
}

TEST_F(RecorderIniTest, NmsMeasDdAndHistoryLimits) {
    // The file holds a thousand times the margin in seconds: 50000 gives 50. 999 and 50001 lie
    // outside the accepted range and fall back to the model's own margin; they are not clamped to
    // the nearest limit.
    for (auto [value, seconds] :
         {std::pair{"999", LoggerTypeTable[KvoBrivoNr].NmsMeasDD},
          std::pair{"50001", LoggerTypeTable[KvoBrivoNr].NmsMeasDD}, std::pair{"50000", uint8_t(50)}}) {
        WriteFileBytes(iniName(), QByteArray("[Communication]\r\nNmsMeasDD=") + value + "\r\n");
        ASSERT_TRUE(read());
        EXPECT_EQ(NmsDefinition().StartMarginSeconds, seconds) << value;
    }
    // Writes 25 entries where 20 are kept. The ones with the lowest numbers win and keep their
    // order, so m1 is first, m20 is last and m21 to m25 are dropped.
    QByteArray text = "[History]\r\n";
    for (int n = 1; n <= 25; ++n)
        text += "LastMeasurement" + QByteArray::number(n) + "=m" + QByteArray::number(n) + "\r\n";
    WriteFileBytes(iniName(), text);
    ASSERT_TRUE(read());
    ASSERT_EQ(recent.Count(), 20);
    EXPECT_EQ(recent.Item(0), "m1");
    EXPECT_EQ(recent.Item(19), "m20");
}

TEST_F(RecorderIniTest, FileReadAndWrittenUnchangedIsByteIdentical) {
    for (TLoggerType model : {KvoBrivoNr, KvoCTDNr, Moorlin3DNr, KvoCompassNr, KvoTiltNr, KvoBirdNr}) {
        SCOPED_TRACE(model);
        UseModel(model);
        // A file as the writer leaves it, with values off their defaults...
        QFile::remove(iniName());
        // The path ends in a slash, which has to survive the round trip, as the final comparison
        // is byte for byte.
        window.DataPath = dir.path() + "/data/";
        window.SeqNr = 12;
        window.RecentMeasurements.MoveToFront("/d/11R1234.MID");
        // The later call goes to the front, so the history starts with sequence 12 and 11 follows;
        // a reader that rebuilt the list in reverse would change the file.
        window.RecentMeasurements.MoveToFront("/d/12R1234.MID");
        ConversionSettings().TempOffset = {-0.125L, true, true, 1};
        ConversionSettings().PressOffset.Value = 0.1L;
        ConversionSettings().SalOffset = {1.5L, true, false, 40};
        ConversionSettings().AngleAxisSettings.Adjust = {1.25L, -2.5L, 0.001L};
        ConversionSettings().MagneticAxisSettings.Adjust[0] = 7.75L;
        ConversionSettings().FreezeDef = {true, 3, 9, -1.5L};
        ConversionSettings().ConvertRange.StartDate = EncodeDate(2021, 3, 4);
        ConversionSettings().ConvertRange.StartTime = EncodeTime(5, 6, 7, 0);
        ConversionSettings().UvLimits[OorUvChannel::Temp] = {-2, 40};
        ASSERT_TRUE(write());
        // ... and keys and lines the program does not know, in odd places and case.
        QByteArray text = ReadFileBytes(iniName());
        // The foreign key is put first in a section the writer fills, so the writer has to update
        // its own keys in place; rewriting the section from scratch would lose or move it.
        text.replace("[Measurments]\r\n", "[Measurments]\r\nSomeOtherKey=Value With Blanks\r\n");
        text.replace("[OOR]\r\n", "; a comment\r\n[OOR]\r\n");
        text += "\r\n[Sequence12]\r\nGroup=North Pier\r\n[SeqReconNr]\r\n12=3\r\n[MixedCase]\r\nkEy=v\r\n";
        WriteFileBytes(iniName(), text);

        resetAll();
        UseModel(model);
        TRecorderIniWindow back;
        ASSERT_TRUE(read());
        // The window is rebuilt from what the read returned and nothing else, so a value the
        // reader dropped would be missing from the next write and change the text.
        back.DataPath = saved.DataPath;
        back.SeqNr = saved.LastUplSeqNr;
        back.RecentMeasurements = recent;
        EXPECT_EQ(ReadFileBytes(iniName()), text); // the reader writes the file back unchanged
        ASSERT_TRUE(WriteRecorderIni(iniName(), back, &error));
        EXPECT_EQ(ReadFileBytes(iniName()), text);
        // Empties the fixture's window so that the next model starts without this one's path,
        // sequence number and history.
        window = {};
    }
}

TEST_F(RecorderIniTest, OffsetsWrittenWithOneDecimalPointSettingReadBackEqualWithTheOther) {
    UseModel(KvoCTDNr);
    // The decimal sign of the data files must not reach this file: with a comma set there, the
    // offset is still written as -0.125, and the dates keep their fixed form.
    DataFileFormatSettings().DP = 0; // "," in data files
    ApplyDateTimeFormat();
    ConversionSettings().TempOffset = {-0.125L, true, true, 1};
    ConversionSettings().PressOffset = {2.5L, true, false, 1};
    ConversionSettings().SalOffset = {0.035L, true, true, 7};
    ConversionSettings().FreezeDef.Temp = 3.75L;
    ConversionSettings().ConvertRange.StartDate = EncodeDate(2020, 12, 31);
    ConversionSettings().ConvertRange.StartTime = EncodeTime(23, 59, 58, 0);
    ASSERT_TRUE(write());
    const QByteArray text = ReadFileBytes(iniName());
    EXPECT_TRUE(text.contains("TempAdjust=-0.125\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("StartDate=2020-12-31\r\nStartTime=23:59:58\r\n"));

    ResetConversionSettings();
    // The reader runs under the opposite setting from the writer, so a value that depended on it
    // would be misread here.
    DataFileFormatSettings().DP = 1; // "." in data files
    ApplyDateTimeFormat();
    ASSERT_TRUE(read());
    EXPECT_EQ(double(ConversionSettings().TempOffset.Value), -0.125);
    EXPECT_EQ(double(ConversionSettings().PressOffset.Value), 2.5);
    // 0.035 has no exact binary form, so it is compared with a tolerance; -0.125, 2.5 and 3.75 are
    // exact and can be compared for equality.
    EXPECT_DOUBLE_EQ(double(ConversionSettings().SalOffset.Value), 0.035);
    EXPECT_EQ(ConversionSettings().SalOffset.FromPoint, 7);
    EXPECT_EQ(double(ConversionSettings().FreezeDef.Temp), 3.75);
    EXPECT_EQ(ConversionSettings().ConvertRange.StartDate, EncodeDate(2020, 12, 31));
    // The time is a fraction of a day, and 1e-9 of a day is less than a tenth of a millisecond, so
    // a second lost in the text would be noticed.
    EXPECT_NEAR(ConversionSettings().ConvertRange.StartTime, EncodeTime(23, 59, 58, 0), 1e-9);

    // A hand-edited comma reads the same.
    WriteFileBytes(iniName(), "[Measurments]\r\nTempAdjust=-0,125\r\n");
    ASSERT_TRUE(read());
    EXPECT_EQ(double(ConversionSettings().TempOffset.Value), -0.125);
}

TEST_F(RecorderIniTest, ReconversionCounterPerSequenceAndStatistics) {
    // The counter is filed under the sequence number current at the moment of the call, so that
    // number has to be set before each write or read.
    CurrentRecorder().MidSequenceNumber = 12;
    ConversionSettings().ReconversionCounter = 4;
    ASSERT_TRUE(WriteSeqReconNr(iniName(), &error));
    CurrentRecorder().MidSequenceNumber = 13;
    ConversionSettings().ReconversionCounter = 9;
    ASSERT_TRUE(WriteSeqReconNr(iniName(), &error));
    CurrentRecorder().MidSequenceNumber = 12;
    ConversionSettings().ReconversionCounter = 0;
    ASSERT_TRUE(ReadSeqReconNr(iniName(), &error));
    EXPECT_EQ(ConversionSettings().ReconversionCounter, 4);
    // Sequence 14 was never written. The read must set the counter to 0; leaving the 4 from
    // sequence 12 would give this sequence another one's count.
    CurrentRecorder().MidSequenceNumber = 14;
    ASSERT_TRUE(ReadSeqReconNr(iniName(), &error));
    EXPECT_EQ(ConversionSettings().ReconversionCounter, 0);

    // Each slot gets its own number, in the order X, Y, Z, U, V, W. Slot 5 is W, so its maximum is
    // 200 + 5 = 205, the value looked up below.
    for (int i = 0; i < 6; ++i) {
        ConversionStatSettings.Min[i] = uint16_t(100 + i);
        ConversionStatSettings.Max[i] = uint16_t(200 + i);
    }
    ASSERT_TRUE(WriteConversionStatistics(iniName(), &error));
    EXPECT_EQ(keys().filter("Measurments/Stat"),
              prefixed("Measurments",
                       {"StatX_min", "StatX_max", "StatY_min", "StatY_max", "StatZ_min", "StatZ_max",
                        "StatU_min", "StatU_max", "StatV_min", "StatV_max", "StatW_min", "StatW_max"}));
    EXPECT_EQ(IniFile(iniName()).ReadInteger("Measurments", "StatW_max", 0), 205);
    // The regular writer leaves them and the counters alone.
    ASSERT_TRUE(write());
    EXPECT_EQ(IniFile(iniName()).ReadInteger("Measurments", "StatW_max", 0), 205);
    EXPECT_EQ(IniFile(iniName()).ReadInteger("SeqReconNr", "13", 0), 9);
    // The statistics are global; they are cleared so that the values made up here do not reach a
    // later test.
    ConversionStatSettings = {};
}

TEST_F(RecorderIniTest, OneFileIsUsedByOneRoutineAtATime) {
    // The lock is taken under a lower-case spelling of the name that iniName() gives. It sits
    // behind a pointer so that it can be released in mid-test by reset().
    auto held = std::make_unique<std::unique_lock<std::mutex>>(LockIniFile(path("r1234.ini")));
    // The same file by another spelling waits; another file does not.
    auto same = std::async(std::launch::async, [&] { return WriteConversionStatistics(iniName()); });
    // Neither task is given the error string, which both threads would otherwise write to.
    auto other = std::async(std::launch::async, [&] { return WriteConversionStatistics(path("Other.INI")); });
    // The other file is waited for first: once it is done, the 200 ms that follow show a task held
    // up by the lock and not a slow start of threads. These checks must not return early: the
    // futures would be destroyed before the lock, and the destructor of a std::async future waits
    // for its task.
    EXPECT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(same.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    held.reset();
    EXPECT_TRUE(same.get());
    EXPECT_TRUE(other.get());
}

TEST_F(RecorderIniTest, FailedSaveKeepsTheOldFile) {
    ASSERT_TRUE(write());
    const QByteArray before = ReadFileBytes(iniName());
    // Twenty different names of 300 characters add at least 6000 bytes, so the new content cannot
    // fit within the size of the file written before.
    for (int n = 0; n < 20; ++n)
        window.RecentMeasurements.MoveToFront(QString(300, QChar(u'a' + n)));
    {
        // The limit is the old file's own size and lasts only for this block, so the checks after
        // it run without it.
        FileSizeLimit limit(before.size());
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(write());
    }
    // The message has to name the file, and the old bytes must all be there: a failed save may not
    // leave a shortened or half-written file.
    EXPECT_TRUE(error.contains("R1234.INI")) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(iniName()), before);
}

} // namespace
