// The converters of the other sensors (conductivity family, Fumaro, heart rate, light), end to
// end through ConvertData on small raw files in a temporary folder.
//
// Every recorder gets serial 123, sequence 3 and the schedule of the model-2 fixture (start
// 01.05.24 12:00:00 after a one-minute delay, one interval of 60 s), copied into its own
// image; its constants are exact binary fractions where a value is checked, so no rounding
// tie can occur. Values are worked by hand in each test:
//   temperature  T = -10 + code / 32 (c0 -10, c1 1/32)
//   a three-byte group holds X = b0 + (b2 and 15) * 256 and Y = b1 + (b2 shr 4) * 256.
// The Moorlin models keep their schedule elsewhere: their tests compare values, not times.
#include "ConvertDataFixture.h"
#include "SensorFixtures.h"
#include "app/DataFileReader.h"
#include "conversion/CalibrationConstants.h"
#include "conversion/CondRecords.h"
#include "conversion/Conv.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionReport.h"
#include "conversion/ConversionSettings.h"
#include "conversion/HeartRecords.h"
#include "conversion/LightRecords.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/SoundRecords.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "core/Statistics.h"
#include "core/UnitSettings.h"
#include "core/VornUtils.h"
#include "link/Delay.h"
#include "operations/Connect.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "platform/FileCommit.h"
#include "recorder/IdDecoding.h"
#include "recorder/MemoryImages.h"
#include "support/AllModels.h"
#include "support/CommitStop.h"
#include "support/FakeWaitSink.h"
#include "support/ImageBuilder.h"
#include "support/ProgramState.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include "recsim/Ctd.h"
#include "recsim/Presets.h"
#include "recsim/Variants.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <array>
#include <cmath>
#include <functional>
#include <map>

static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

using namespace convertfixture;
using namespace sensorfixture;

// --- Conductivity family -----------------------------------------------------------------------

TEST_F(CtFixture, Format3GoldenLines) {
    writeDad(groups({{800, 2000}}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 3);
    EXPECT_EQ(dataLines(QStringLiteral("DAT")), QStringList{"1\t01.05.24 12:01:00\t15.00\t35.000"});
    EXPECT_EQ(dataLines(QStringLiteral("DAB")), QStringList{"1\t01.05.24 12:01:00\t800\t2000"});
    EXPECT_EQ(dataLines(QStringLiteral("BCD")), QStringList{"1\t01.05.24 12:01:00\t2000\t0"});
    for (const QString ext : {"DAT", "DAB", "BCD"})
        expectColumnsAsDeclared(ext);
}

// The whole files, byte for byte, against fixtures made by hand from the header rules (see
// tests/data/README: format3-ct.*).
TEST_F(CtFixture, Format3FilesByteForByte) {
    writeDad(groups({{800, 2000}}));
    ASSERT_TRUE(convert());
    expectFilesAsFixtures(QStringLiteral("format3-ct."), {"DAT", "DAB", "BCD", "DAC"});
}

TEST_F(CtFixture, Format3UnitAndZeroing) {
    struct Case {
        const char* Name;
        uint8_t SalUnit;
        bool ZeroOnDv;
        int C;
        QString Value;
    };
    // 4094 is above 4093 and the full-scale upper DV limit 4090: with the zeroing rule on,
    // conductivity and salinity read 0; without it the DV test's "No correction" leaves the
    // code's own value, 11.664 + 4094 / 64 = 75.63275. A code at the limit is zeroed, one
    // below it stays: 11.664 + 4089 / 64 = 75.554625.
    const Case cases[] = {
        {"salinity", 0, false, 2000, "35.000"},
        {"conductivity", 1, false, 2000, "42.914"},
        {"zeroed salinity", 0, true, 4094, "0.000"},
        {"zeroed conductivity", 1, true, 4094, "0.000"},
        {"4094 without the rule", 1, false, 4094, "75.633"},
        {"at the DV limit", 1, true, 4090, "0.000"},
        {"below the DV limit", 1, true, 4089, "75.555"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SalUnitSetting.Unit = c.SalUnit;
        ConversionSettings().CondZeroOnDvOor = c.ZeroOnDv;
        writeDad(groups({{800, c.C}}));
        ASSERT_TRUE(convert());
        EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{QStringLiteral("15.00\t") + c.Value});
    }
}

// Out-of-range lines name the reported quantity: "Conduc" for conductivity, "Salinty" for
// the salinity's UV line. UV limits 0..40 mS/cm and 0..30 PSU put 42.914 and 35.000 above.
TEST_F(CtFixture, OutOfRangeLinesByUnit) {
    ConversionSettings().UvLimits[OorUvChannel::Cond] = {0, 40};
    ConversionSettings().UvLimits[OorUvChannel::Sal] = {0, 30};
    for (const uint8_t unit : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(unit));
        SalUnitSetting.Unit = unit;
        writeDad(groups({{800, 2000}}));
        ASSERT_TRUE(convert());
        const QStringList l = fileLines(QStringLiteral("OOR"));
        const QString line = l.filter(QStringLiteral("UV-max")).value(0);
        EXPECT_TRUE(line.contains(unit == 0 ? QStringLiteral("\tSalinty\t") : QStringLiteral("\tConduc\t")))
            << line.toStdString();
        EXPECT_EQ(oor.CondOor.Uv.Detected, 1);
        EXPECT_TRUE(l.contains(QStringLiteral("\tConductivity OORS")));
    }
}

// The report of a conductivity conversion: the circuit correction's line and the salinity's
// UV pair after the conductivity block (UV limit 0..30 PSU: 35.000 is one event).
TEST_F(CtFixture, ConversionReportConductivityLines) {
    ConversionSettings().UvLimits[OorUvChannel::Sal] = {0, 30};
    writeDad(groups({{800, 2000}}));
    TConvertDataArgs args;
    args.MeasurementFileName = path(QStringLiteral("MID"));
    oor = TConversionOorRecords{};
    ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
    ASSERT_TRUE(CreateConversionReport(CurrentRecorder(), path(QStringLiteral("DAT")), args, oor));
    const QStringList cit = fileLines(QStringLiteral("CIT"));
    EXPECT_TRUE(cit.contains(QStringLiteral(" Salinity circuit temp. corr.   : Disabled")));
    const qsizetype at = cit.indexOf(QStringLiteral(" Conductivity OORS"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(cit.mid(at + 1, 6),
              (QStringList{" DV-OORS detected :  0", " DV-OORS corrected:  0", " UV-OORS detected :  1",
                           " UV-OORS corrected:  0", " UV-OORS detected :  1", " UV-OORS corrected:  0"}));
    ConversionSettings().NoCondTempCorrection = false;
    ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
    ASSERT_TRUE(CreateConversionReport(CurrentRecorder(), path(QStringLiteral("DAT")), args, oor));
    EXPECT_FALSE(fileLines(QStringLiteral("CIT"))
                     .contains(QStringLiteral(" Salinity circuit temp. corr.   : Disabled")));
}

TEST_F(CtdFixture, Format4CycleGivesTwoMeasurements) {
    writeDad(cycle());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 4);
    const QStringList dat = values(QStringLiteral("DAT"));
    ASSERT_EQ(dat.size(), 2);
    EXPECT_TRUE(dat[0].startsWith(QStringLiteral("15.00\t2.000\t"))) << dat[0].toStdString();
    EXPECT_TRUE(dat[1].startsWith(QStringLiteral("16.00\t4.000\t"))) << dat[1].toStdString();
    EXPECT_EQ(values(QStringLiteral("DAB")), (QStringList{"800\t1024\t2000", "832\t2048\t2000"}));
    EXPECT_EQ(values(QStringLiteral("BCD")), (QStringList{"2000\t0", "2000\t0"}));
    for (const QString ext : {"DAT", "DAB", "BCD"})
        expectColumnsAsDeclared(ext);
    // T1 was converted once: no temperature event counted three times.
    EXPECT_EQ(oor.TempOor.Dv.Detected + oor.TempOor.Uv.Detected, 0);
}

// The whole files of the cycle, byte for byte (tests/data/README: format4.*).
TEST_F(CtdFixture, Format4FilesByteForByte) {
    writeDad(cycle());
    ASSERT_TRUE(convert());
    expectFilesAsFixtures(QStringLiteral("format4."), {"DAT", "DAB", "BCD", "DAC"});
}

// The plain CTD at firmware 8 reads its conductivity constants from the degree-5 set at 320
// (the second set at 530 comes with firmware 9): the same cycle gives the files of firmware 9.
TEST_F(SensorRecordsTest, Format4AtFirmware8FilesByteForByte) {
    useCtdAtFirmware8(0);
    writeDad(CtdFixture::cycle());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 4);
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format4."), {"DAT", "DAB", "BCD", "DAC"});
}

// A cycle that ended after its phase 1 leaves the conductivity word in RAM: the end of the
// pass adds it as one more CTD measurement of that record's T1 and P, last in every file.
TEST_F(CtdFixture, PendingConductivityIsTheLastMeasurement) {
    writeDad(cycleThenPhase1());
    CurrentRecorder().PendingValid3 = true;
    CurrentRecorder().PendingValue3 = 2000;
    SalUnitSetting.Unit = 1;
    ASSERT_TRUE(convert());
    const QStringList dat = dataLines(QStringLiteral("DAT"));
    ASSERT_EQ(dat.size(), 3);
    EXPECT_EQ(dat[2], QStringLiteral("3\t01.05.24 12:03:00\t15.00\t2.000\t42.914"));
    EXPECT_EQ(dataLines(QStringLiteral("DAB")).value(2),
              QStringLiteral("3\t01.05.24 12:03:00\t800\t1024\t2000"));
    EXPECT_EQ(values(QStringLiteral("BCD")).size(), 3);
}

// The pending conductivity word is tested as any CTD measurement's: 4095, above the full-scale
// limit 4090, gives its DV line "Conduc", and the salinity of 75.648375 mS/cm at 15 °C and
// 20 dbar, 66.844 above the limit 50, its UV line "Salinty", both under measurement 3 at
// 12:03:00; the summary counts them in the conductivity block (tests/data/README:
// format4-pending.OOR).
TEST_F(CtdFixture, PendingConductivityOutOfRangeReportByteForByte) {
    writeDad(cycleThenPhase1());
    CurrentRecorder().PendingValid3 = true;
    CurrentRecorder().PendingValue3 = 4095;
    ASSERT_TRUE(convert());
    expectFileAsFixture(QStringLiteral("OOR"), "format4-pending.OOR");
}

// A second measurement whose own temperature is outside the calibration range takes the
// no-correction switch from that temperature (T2), not from T1.
// TOCR "No correction"; the circuit correction set is c1 = 1 (r = C + (Tref - T)); Tref code
// c0 = 960 (20 °C); the temperature's full-scale DV range made 100..4095: T1 800 (15 °C)
// inside, T2 50 below it (-10 + 50 / 32 = -8.4375 °C).
TEST_F(CtdFixture, SecondMeasurementReadsItsOwnRangeFlag) {
    ImageBuilder b = useRecorder(KvoCTDNr, 9);
    b.Exts(LoggerTypeTable[KvoCTDNr].PCalReg, {0, 1.0L / 512, 0, 0, 0, 0});
    b.Exts(LoggerTypeTable[KvoCTDNr].TiCalReg, {960, 0, 0, 0, 0, 0});
    b.Exts(380, {960, 1, 0, 0, 0, 0});
    b.Exts(530, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Range points with upper 1 = lower 2: nothing to interpolate, the first set alone.
    b.Pair12(457, 3000, 1000).Pair12(520, 4000, 3000);
    useImage(b);
    ConversionSettings().NoCondTempCorrection = false;
    ConversionSettings().TocrMode.NoCorrection = true;
    SalUnitSetting.Unit = 1;
    ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceFullScale] = 100;
    std::vector<uint8_t> d = groups({{800, 1024}, {50, 2048}});
    d.insert(d.end(), {208, 208, 0x77});
    writeDad(d);
    ASSERT_TRUE(convert());
    const QStringList bcd = values(QStringLiteral("BCD"));
    ASSERT_EQ(bcd.size(), 2);
    // First: 2000 + (20 - 15) = 2005 corrected and converted; second: corrected code
    // 2000 + (20 + 8.4375) = 2028.4 -> 2028 in the BCD, but the value is the raw 2000.
    EXPECT_EQ(bcd[0], QStringLiteral("2005\t5"));
    EXPECT_EQ(bcd[1], QStringLiteral("2028\t28"));
    const QStringList dat = values(QStringLiteral("DAT"));
    EXPECT_TRUE(dat[0].endsWith(QStringLiteral("\t2005.000"))) << dat[0].toStdString();
    EXPECT_TRUE(dat[1].endsWith(QStringLiteral("\t2000.000"))) << dat[1].toStdString();
}

// The logic CTD (type 10): the cycle's first group is the record of one logic channel, its
// second and third groups that of a later one; the first measurement carries the number and
// time taken at the first group although the channels between advanced the count, the second
// continues from the count reached. Before the first flag byte only channel 8 is present;
// the flag byte 0b101 names channels 1 and 3. One minute a measurement:
//   ch 8: phase 1 -> number 1 kept; flag byte; ch 1: phases 2 and 3 -> lines 1 (12:01), 2 (12:02)
//   ch 2 absent -> 3; ch 3: phase 1 -> number 4 kept; ch 4..8 absent -> 5..9; flag byte
//   ch 1: phases 2 and 3 -> lines 4 (12:04) and 10 (12:10)
TEST_F(CtdFixture, LogicCtdNumbersAcrossACycle) {
    useLogicCtd();
    writeDad(logicCycles());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 4);
    QStringList numbersAndTimes;
    for (const QString& l : dataLines(QStringLiteral("DAT")))
        numbersAndTimes << l.section(u'\t', 0, 1);
    EXPECT_EQ(numbersAndTimes, (QStringList{"1\t01.05.24 12:01:00", "2\t01.05.24 12:02:00",
                                            "4\t01.05.24 12:04:00", "10\t01.05.24 12:10:00"}));
    EXPECT_EQ(values(QStringLiteral("DAT")).value(3).left(11), QStringLiteral("16.00\t4.000"));
}

// The logic CTD's two channel cycles, whole files byte for byte (tests/data/README:
// format4-logic.*): the lines of measurements 1, 2, 4 and 10 under the headers of format 4.
TEST_F(CtdFixture, LogicCtdFilesByteForByte) {
    useLogicCtd();
    writeDad(logicCycles());
    ASSERT_TRUE(convert());
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format4-logic."), {"DAT", "DAB", "BCD"});
}

// The Moorlin LC (format 19): A = 232 + 3 * 256 = 1000, B = 88 + 2 * 256 = 600; LCCC
// c0 -100, c1 0.5: B -> 200.00 first, then A -> 400.00.
TEST_F(SensorRecordsTest, Format19SecondSampleFirst) {
    useLoadRecorder();
    writeDad({232, 88, 35});
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 19);
    EXPECT_EQ(values(QStringLiteral("DAT")), (QStringList{"200.00", "400.00"}));
    EXPECT_EQ(values(QStringLiteral("DAB")), (QStringList{"600", "1000"}));
    for (const QString ext : {"DAT", "DAB"})
        expectColumnsAsDeclared(ext);
    const auto& st = ChannelStatistics().Channel[1];
    EXPECT_EQ(st.Count, 2);
}

// The Moorlin CTD: Ti 1000, T 800, C 10000, Ref 9200, P 500 -> reference 9200 - 9118 = 82,
// corrected code 10000 - 82 = 9918. At firmware 6 the words are stored plain; below it bit 15
// is inverted and a zero offset added: T and P by 7768 (800 + 7768 = 8568, stored 8568 + 32768
// = 41336; 500 -> 8268 + 32768 = 41036), C and Ref by 32768 (10000 stored as 10000: inverted
// 42768, less 32768). Ten 255s are an erased record: counted, nothing written.
TEST_F(SensorRecordsTest, Format12ReferenceAndErasedRecord) {
    struct Case {
        uint8_t Firmware;
        std::array<int, 5> Stored; // Ti, T, C, Ref, P
    };
    for (const Case& c :
         {Case{6, {1000, 800, 10000, 9200, 500}}, Case{5, {1000, 41336, 10000, 9200, 41036}}}) {
        SCOPED_TRACE(int{c.Firmware});
        ImageBuilder b = useRecorder(MoorlinCTDnr, c.Firmware);
        useImage(b);
        auto word = [](std::vector<uint8_t>& d, int w) {
            d.push_back(static_cast<uint8_t>(w & 255));
            d.push_back(static_cast<uint8_t>(w >> 8));
        };
        std::vector<uint8_t> d;
        for (const int w : c.Stored)
            word(d, w);
        d.insert(d.end(), 10, 255);
        writeDad(d);
        ASSERT_TRUE(convert());
        EXPECT_EQ(ConversionResults().ConversionFormat, 12);
        EXPECT_EQ(values(QStringLiteral("BCD")), QStringList{"9918\t82"});
        EXPECT_EQ(values(QStringLiteral("DAB")), QStringList{"800\t500\t10000\t1000\t9200"});
        for (const QString ext : {"DAT", "DAB", "BCD"})
            expectColumnsAsDeclared(ext);
        EXPECT_EQ(ConversionResults().MeasurementsConverted, 2);
        EXPECT_EQ(ConversionResults().MeasurementsSaved, 1);
        TearDown();
        SetUp();
    }
}

// --- Fumaro -------------------------------------------------------------------------------------

// 16 bytes 0..15: words w0 = 0 + 1 * 256 = 256, w1 = 2 + 3 * 256 = 770, w2 = 1284, w3 = 1798,
// w4 = 2312, w5 = 2826, w6 = 3340, w7 = 3854; the DAB row takes w1, w2, w0, w3..w7. Every DAT
// channel is missing.
TEST_F(SensorRecordsTest, FumaroRowsFromWholeRecordsOnly) {
    ImageBuilder b = useRecorder(PTFumaroNr, 1);
    useImage(b);
    std::vector<uint8_t> d;
    for (int i = 0; i < 40; ++i)
        d.push_back(static_cast<uint8_t>(i % 16));
    writeDad(d); // two records and 8 bytes
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 18);
    EXPECT_EQ(values(QStringLiteral("DAB")), (QStringList{"770\t1284\t256\t1798\t2312\t2826\t3340\t3854",
                                                          "770\t1284\t256\t1798\t2312\t2826\t3340\t3854"}));
    const QStringList dat = values(QStringLiteral("DAT"));
    ASSERT_EQ(dat.size(), 2);
    EXPECT_EQ(dat[0].split(u'\t'), QStringList(8, MissingValueText));
    // The partial third record is not counted: the last converted time is the second's.
    EXPECT_EQ(ConversionResults().MeasurementsConverted, 2);
    EXPECT_EQ(dataLines(QStringLiteral("DAB")).value(1).section(u'\t', 1, 1),
              FormatDateTime(QStringLiteral("dd.mm.yy hh:nn:ss"), ConversionResults().LastConvertedTime,
                             FormatSettings::System()));
}

// The memory has no bank-end bytes: past the first two banks of the regular map (32034 and
// 32766 bytes) every byte is still data. Record k holds its number in every word.
TEST_F(SensorRecordsTest, FumaroMemoryHasNoBankEnds) {
    ImageBuilder b = useRecorder(PTFumaroNr, 1);
    useImage(b);
    const int records = (32034 + 32766) / 16 + 40;
    std::vector<uint8_t> d;
    for (int k = 1; k <= records; ++k)
        for (int w = 0; w < 8; ++w) {
            d.push_back(static_cast<uint8_t>(k & 255));
            d.push_back(static_cast<uint8_t>(k >> 8));
        }
    writeDad(d);
    ASSERT_TRUE(convert());
    const QStringList dab = values(QStringLiteral("DAB"));
    ASSERT_EQ(dab.size(), records);
    const QString last = QString::number(records);
    EXPECT_EQ(dab.last().split(u'\t'), QStringList(8, last));
}

// --- Heart rate ---------------------------------------------------------------------------------

TEST_F(HeartFixture, Format14HeartRecordGolden) {
    ImageBuilder b = heartRecorder(KvoBrivoHRTnr, 2, 0, 0);
    useImage(b);
    writeDad(join({heart(), heart()}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 14);
    EXPECT_EQ(values(QStringLiteral("DAT")), (QStringList{"20.00\t72\t3", "20.00\t72\t3"}));
    EXPECT_EQ(values(QStringLiteral("DAB")), (QStringList{"960\t3144", "960\t3144"}));
    EXPECT_EQ(ChannelStatistics().Channel[2].Count, 2);
}

// Two heart records of a recorder that keeps its start in registers 24..29 (01.05.24 12:01:00),
// whole files byte for byte (tests/data/README: format13.*, format14.*); no box.
TEST_F(HeartFixture, Formats13And14FilesByteForByte) {
    struct Case {
        TLoggerType Model;
        uint8_t Firmware;
        const char* Prefix;
    };
    for (const Case& c : {Case{KvoHeartNr, 4, "format13."}, Case{KvoBrivoHRTnr, 2, "format14."}}) {
        SCOPED_TRACE(c.Prefix);
        ImageBuilder b = heartRecorder(c.Model, c.Firmware, 0, 0);
        startInRegisters(b);
        useImage(b);
        writeDad(join({heart(), heart()}));
        ASSERT_TRUE(convert());
        EXPECT_EQ(presenter->CallCount(), 0u);
        expectFilesAsFixtures(QString::fromLatin1(c.Prefix), {"DAT", "DAB", "DAC"});
    }
}

// A reconversion with "QI=3", "Remove", limits "Disabled" writes "____" for a rate of quality
// index 3, except in the first record.
TEST_F(HeartFixture, Format14FilterRemovesBadRatesInAReconversionOnly) {
    ImageBuilder b = heartRecorder(KvoBrivoHRTnr, 2, 0, 0);
    useImage(b);
    writeDad(join({heart(), heart()}));
    ConversionSettings().HrCorrectionOn = true;
    ConversionSettings().HrFilterOption = 0;
    ConversionSettings().HrFilterOutput = 1;
    ConversionSettings().HrLimitsWithQi = 0;
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")).value(1), QStringLiteral("20.00\t72\t3"));
    TConvertDataArgs a;
    a.Reconversion = true;
    ASSERT_TRUE(convert(a));
    EXPECT_EQ(values(QStringLiteral("DAT")), (QStringList{"20.00\t72\t3", "20.00\t____\t3"}));
}

// With N = 3 the records alternate: heart, pair, heart, pair (the pair's two measurements
// reach C + 1 = 3).
TEST_F(HeartFixture, Format14PairsBetweenHeartRecords) {
    ImageBuilder b = heartRecorder(KvoBrivoHRTnr, 2, 0x08, 3);
    useImage(b);
    writeDad(join({heart(), pairRecord(), heart(), pairRecord()}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")),
              (QStringList{"20.00\t72\t3", "21.00\t____\t____", "20.00\t____\t____", "20.00\t72\t3",
                           "21.00\t____\t____", "20.00\t____\t____"}));
    EXPECT_EQ(values(QStringLiteral("DAB")).value(1), QStringLiteral("992\t____"));
    for (const QString ext : {"DAT", "DAB"})
        expectColumnsAsDeclared(ext);
}

// An interval with the burst bit: every heart record after the first reads a burst of 150
// groups first (600 samples to .HAT and .HAS, each group as s4, s3, s2, s1).
TEST_F(HeartFixture, Format14BurstBeforeTheHeartRecord) {
    ImageBuilder b = heartRecorder(KvoBrivoHRTnr, 2, 0x18, 3);
    useImage(b);
    writeDad(join({heart(), pairRecord(), burst(150), heart()}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")).size(), 4);
    QStringList hat = dataLines(QStringLiteral("HAT"));
    QStringList has = dataLines(QStringLiteral("HAS"));
    EXPECT_EQ(hat.size(), 600);
    EXPECT_EQ(has.size(), 600);
    QStringList firstFour;
    for (int i = 0; i < 4 && i < hat.size(); ++i)
        firstFour << hat[i].section(u'\t', -1);
    EXPECT_EQ(firstFour, (QStringList{"4", "3", "2", "1"}));
}

// A burst cut after 100 groups keeps its 400 samples; the pass still commits.
TEST_F(HeartFixture, Format14BurstCutShortKeepsItsSamples) {
    ImageBuilder b = heartRecorder(KvoBrivoHRTnr, 2, 0x18, 3);
    useImage(b);
    writeDad(join({heart(), pairRecord(), burst(100)}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(dataLines(QStringLiteral("HAT")).size(), 400);
    EXPECT_EQ(dataLines(QStringLiteral("HAS")).size(), 400);
    // The heart record after the burst never came: no line for it.
    EXPECT_EQ(values(QStringLiteral("DAT")).size(), 3);
}

// Format 13 (firmware 4) asks the convert window: a reconversion of 10..20 writes those.
// Its DAB line holds H itself, its DAT line the rate.
TEST_F(HeartFixture, Format13RangeAndColumns) {
    ImageBuilder b = heartRecorder(KvoHeartNr, 4, 0, 0);
    useImage(b);
    std::vector<uint8_t> d;
    for (int i = 0; i < 25; ++i)
        d.insert(d.end(), {192, 72, 195});
    writeDad(d);
    ASSERT_TRUE(reconvertRange(10, 20));
    EXPECT_EQ(ConversionResults().ConversionFormat, 13);
    const QStringList dat = dataLines(QStringLiteral("DAT"));
    ASSERT_EQ(dat.size(), 11);
    EXPECT_TRUE(dat.first().startsWith(QStringLiteral("10\t")));
    EXPECT_TRUE(dat.last().startsWith(QStringLiteral("20\t")));
    EXPECT_EQ(dat.first().section(u'\t', 2), QStringLiteral("20.00\t72\t3"));
    EXPECT_EQ(dataLines(QStringLiteral("DAB")).first().section(u'\t', 2), QStringLiteral("960\t3144"));
}

// Format 13 makes no out-of-range tests; format 14 does. Records 192 72 195, 0 72 192,
// 192 72 195: T1 = 192 + 3 * 256 = 960 (20.00), then T1 = 0 + 0 * 256 = 0, -10 + 0 / 32 =
// -10.00, below the limits; H = 72 + 12 * 256 = 3144 (rate 72, QI 3) each.
// Format 13 writes -10.00 as read, also where a correction mode would replace it, and no line
// of the .OOR.
TEST_F(HeartFixture, Format13MakesNoOutOfRangeTests) {
    struct Case {
        TLoggerType Model;
        uint8_t Firmware;
        bool Reconversion;
        bool Tested;
    };
    for (const Case& c : {Case{KvoHeartNr, 4, false, false}, Case{KvoHeartNr, 4, true, false},
                          Case{KvoBrivoHRTnr, 2, false, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.Model) << (c.Reconversion ? " reconversion" : ""));
        ImageBuilder b = heartRecorder(c.Model, c.Firmware, 0, 0);
        useImage(b);
        writeDad({192, 72, 195, 0, 72, 192, 192, 72, 195});
        ConversionSettings().OorDvCorrection = OorLastValue;
        ConversionSettings().OorUvCorrection = OorLimitValue;
        TConvertDataArgs a;
        a.Reconversion = c.Reconversion;
        ASSERT_TRUE(convert(a));
        const QStringList oorLines = fileLines(QStringLiteral("OOR")).filter(QStringLiteral("\tTemp\t"));
        if (c.Tested) {
            EXPECT_TRUE(oorLines.value(0).startsWith(QStringLiteral("\t2\t")))
                << oorLines.join(u'|').toStdString();
            EXPECT_GT(oor.TempOor.Dv.Detected + oor.TempOor.Uv.Detected, 0);
            continue;
        }
        EXPECT_EQ(ConversionResults().ConversionFormat, 13);
        EXPECT_EQ(values(QStringLiteral("DAT")),
                  (QStringList{"20.00\t72\t3", "-10.00\t72\t3", "20.00\t72\t3"}));
        EXPECT_EQ(values(QStringLiteral("DAB")), (QStringList{"960\t3144", "0\t3144", "960\t3144"}));
        EXPECT_EQ(oorLines, QStringList{});
        EXPECT_EQ(oor.TempOor.Dv.Detected + oor.TempOor.Uv.Detected, 0);
    }
}

// Format 13 reads a burst after a heart record (from the second on) when interval 1 has the
// burst bit; an inactive interval makes every record a heart record.
TEST_F(HeartFixture, Format13BurstAfterTheHeartRecord) {
    ImageBuilder b = heartRecorder(KvoHeartNr, 4, 0x10, 0);
    useImage(b);
    writeDad(join({heart(), heart(), burst(150), heart()}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")), (QStringList{"20.00\t72\t3", "20.00\t72\t3", "20.00\t72\t3"}));
    EXPECT_EQ(dataLines(QStringLiteral("HAT")).size(), 600);
    EXPECT_EQ(dataLines(QStringLiteral("HAS")).size(), 600);
    // The burst carries the number of the heart record before it.
    EXPECT_TRUE(dataLines(QStringLiteral("HAT")).first().startsWith(QStringLiteral("2\t")));
}

// Both heart formats with interval 1 active and N = 3: heart, pair, heart, pair, heart are
// measurements 1, 2-3, 4, 5-6, 7. Each pair ends its own listing entry: with the models' 5 values
// a line, the pair ending at measurement 6 (6 - 1 = 5) starts the second line at byte 12 (four
// groups before it), the last heart record is appended and the file ends on the open line.
// Heart group 192 72 195, pair group 192 224 51.
TEST_F(HeartFixture, PairsEndTheirListingEntry) {
    struct Case {
        TLoggerType Model;
        uint8_t Firmware;
        int Format;
    };
    const QByteArray listing = "------------  1  -----------------------------------\r\n"
                               "\t    1       3        192  72 195    192 224  51    192  72 195\r\n"
                               "\t    6      12    192 224  51    192  72 195";
    for (const Case& c : {Case{KvoHeartNr, 4, 13}, Case{KvoBrivoHRTnr, 2, 14}}) {
        SCOPED_TRACE(c.Format);
        ImageBuilder b = heartRecorder(c.Model, c.Firmware, 0x08, 3);
        startInRegisters(b);
        useImage(b);
        writeDad(join({heart(), pairRecord(), heart(), pairRecord(), heart()}));
        ASSERT_TRUE(convert());
        EXPECT_EQ(ConversionResults().ConversionFormat, c.Format);
        EXPECT_EQ(dataLines(QStringLiteral("DAT")).size(), 7);
        EXPECT_EQ(ReadFileBytes(path(QStringLiteral("DAC"))), listing);
    }
}

// A reconversion of measurements 3..5 of heart, pair, heart, pair, heart (N = 3) writes the
// pair's second temperature, the heart record and the next pair's first, and only they reach
// the statistics: channel 1 the three raw temperatures 960, 960, 992 with 20.00 .. 21.00,
// channel 2 the one H 3144 with the rate 72. Format 13 takes the pair as X then Y
// (960 -> 20.00, 992 -> 21.00), format 14 as Y then X.
TEST_F(HeartFixture, WindowLimitsLinesAndStatistics) {
    struct Case {
        TLoggerType Model;
        uint8_t Firmware;
        QStringList Dat;
    };
    const Case cases[] = {
        {KvoHeartNr,
         4,
         {"3\t01.05.24 12:03:00\t21.00\t____\t____", "4\t01.05.24 12:04:00\t20.00\t72\t3",
          "5\t01.05.24 12:05:00\t20.00\t____\t____"}},
        {KvoBrivoHRTnr,
         2,
         {"3\t01.05.24 12:03:00\t20.00\t____\t____", "4\t01.05.24 12:04:00\t20.00\t72\t3",
          "5\t01.05.24 12:05:00\t21.00\t____\t____"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Model);
        ImageBuilder b = heartRecorder(c.Model, c.Firmware, 0x08, 3);
        startInRegisters(b);
        useImage(b);
        writeDad(join({heart(), pairRecord(), heart(), pairRecord(), heart()}));
        ASSERT_TRUE(reconvertRange(3, 5));
        EXPECT_EQ(dataLines(QStringLiteral("DAT")), c.Dat);
        // Channel: count, raw minimum and maximum, value minimum and maximum.
        const auto summary = [](const TChannelStatistics& S) {
            return std::vector<double>{double(S.Count), double(S.RawMin), double(S.RawMax),
                                       double(S.ValueMin), double(S.ValueMax)};
        };
        EXPECT_EQ(summary(ChannelStatistics().Channel[1]), (std::vector<double>{3, 960, 992, 20, 21}));
        EXPECT_EQ(summary(ChannelStatistics().Channel[2]), (std::vector<double>{1, 3144, 3144, 72, 72}));
        TearDown();
        SetUp();
    }
}

// The filter as one table: option x output x limits mode x quality index x rate inside or
// outside (limits 50 < HR < 150), with and without a last good rate, and the first record.
TEST(HeartRateFilterTest, Table) {
    struct Case {
        const char* Name;
        uint16_t Option, Output, WithQi;
        uint16_t Hr;
        uint8_t Qi;
        bool HaveLastGood; // a good rate 80 came before
        bool First;
        const char* Text;
    };
    const Case cases[] = {
        // "Remove"
        {"QI=3 remove bad", 0, 1, 0, 100, 3, true, false, "____"},
        {"QI=3 keeps QI 2", 0, 1, 0, 100, 2, true, false, "100"},
        {"QI=3 and 2 removes QI 2", 1, 1, 0, 100, 2, true, false, "____"},
        {"limits only remove outside", 2, 1, 0, 200, 0, true, false, "____"},
        {"limits only keep inside", 2, 1, 0, 100, 3, true, false, "100"},
        {"AND bad QI inside", 0, 1, 1, 100, 3, true, false, "100"},
        {"AND bad QI outside", 0, 1, 1, 200, 3, true, false, "____"},
        {"OR good QI outside", 0, 1, 2, 200, 0, true, false, "____"},
        {"OR bad QI inside", 0, 1, 2, 100, 3, true, false, "____"},
        {"remove never in first", 0, 1, 0, 100, 3, false, true, "100"},
        // "As last good HR value"
        {"last good replaces bad QI", 0, 0, 0, 100, 3, true, false, "80"},
        {"no last good keeps own", 0, 0, 0, 100, 3, false, false, "100"},
        {"first is never replaced", 0, 0, 0, 100, 3, true, true, "100"},
        {"limits only last good", 2, 0, 0, 200, 0, true, false, "80"},
        {"limits only inside own", 2, 0, 0, 120, 3, true, false, "120"},
        {"AND bad QI inside own", 0, 0, 1, 100, 3, true, false, "100"},
        {"AND bad QI outside last good", 0, 0, 1, 10, 3, true, false, "80"},
        {"OR good QI outside last good", 0, 0, 2, 200, 1, true, false, "80"},
        {"OR good QI inside own", 0, 0, 2, 100, 1, true, false, "100"},
        {"mode out of range acts as 0", 9, 9, 9, 100, 3, true, false, "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetConversionSettings();
        ConversionSettings().HrFilterOption = c.Option;
        ConversionSettings().HrFilterOutput = c.Output;
        ConversionSettings().HrLimitsWithQi = c.WithQi;
        ConversionSettings().HrLowLimit = 50;
        ConversionSettings().HrHighLimit = 150;
        THeartFilterState f;
        if (c.HaveLastGood) {
            f.LastGoodQiHr = 80;
            f.QiHrValid = true;
            f.LastGoodLimitHr = 80;
            f.LimitHrValid = true;
        }
        EXPECT_EQ(FilterHeartRate(c.Hr, c.Qi, c.First, f), QString::fromLatin1(c.Text));
    }
    // A good sample becomes the last good one.
    ResetConversionSettings();
    THeartFilterState f;
    FilterHeartRate(90, 0, false, f);
    EXPECT_TRUE(f.QiHrValid);
    EXPECT_EQ(f.LastGoodQiHr, 90);
    EXPECT_EQ(HeartRateOf(0x0C48), 72);
    EXPECT_EQ(QualityIndexOf(0x0C48), 3);
    ResetConversionSettings();
}

// --- Light ------------------------------------------------------------------------------------

TEST_F(LightFixture, Format10Golden) {
    writeDad({192, 50, 3, 192, 50, 224, 60, 204});
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 10);
    EXPECT_EQ(values(QStringLiteral("DAT")), (QStringList{"20.00\t500.0", "20.00\t500.0", "21.00\t600.0"}));
    EXPECT_EQ(values(QStringLiteral("DAB")), (QStringList{"960\t50", "960\t50", "992\t60"}));
    for (const QString ext : {"DAT", "DAB"})
        expectColumnsAsDeclared(ext);
}

// The golden records with the schedule in the layout of firmware level A (delay: total
// minutes plus one = 2, interval: a word of minutes = 1): whole files byte for byte
// (tests/data/README: format10.*).
TEST_F(LightFixture, Format10FilesByteForByte) {
    useLevelASchedule();
    writeDad({192, 50, 3, 192, 50, 224, 60, 204});
    ASSERT_TRUE(convert());
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format10."), {"DAT", "DAB", "DAC"});
}

// The out-of-range report of the light recorder (tests/data/README: format10.OOR): the first
// record T 96 -> -10 + 96 / 32 = -7.00 below -5, L 100 -> 1000.0 lx above 900; then the
// group 192, 50, 224, 100, 204: 20.00 and 500.0, 21.00 and 100 -> 1000.0 lx again. The summary
// has the temperature block alone (no pressure; light has none).
TEST_F(LightFixture, Format10OutOfRangeReportByteForByte) {
    useLevelASchedule();
    writeDad({96, 100, 0, 192, 50, 224, 100, 204});
    ASSERT_TRUE(convert());
    expectFileAsFixture(QStringLiteral("OOR"), "format10.OOR");
}

// A first-record light count of 255 + 4 * 256 = 1279 is limited to 1023 (10230.0 lux); 500 lx
// in footcandles: 500 * 0.09290226681531029 = 46.45 -> "46.5".
TEST_F(LightFixture, LimitAndFootcandles) {
    writeDad({192, 255, 0x43});
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAB")), QStringList{"960\t1023"});
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t10230.0"});
    LightUnitSetting.Unit = 1;
    writeDad({192, 50, 3});
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t46.5"});
}

// The light's temperature correction c := v - (Lt(T) - Lt(Tref)), Lt(x) the sum of c_k x^k for
// k = 1..5 of the set at 260 (its c0, code 960, gives Tref = 20 °C). The group's first full line
// (20.00) corrects nothing; the second, T 992 (21.00) with L 60 (10 lx a code):
//   c1 = 2:       2 (21 - 20) = 2                              -> 58 -> "580.0"
//   c2 = 0.5:     0.5 (441 - 400) = 20.5                       -> 39.5 -> "395.0"
//   c5 = 2^-20:   (4084101 - 3200000) / 1048576 = 0.843144     -> 59.156856 -> "591.6"
// The correction off, or T outside its DV range (above 970) with the TOCR "No correction",
// leaves the code: "600.0".
TEST_F(LightFixture, TemperatureCorrectionOfTheLight) {
    struct Case {
        const char* Name;
        std::vector<Extended> Correction; // c1..c5
        bool Off;
        bool Outside;
        const char* Light;
    };
    const Case cases[] = {
        {"first power", {2, 0, 0, 0, 0}, false, false, "580.0"},
        {"second power", {0, 0.5L, 0, 0, 0}, false, false, "395.0"},
        {"fifth power", {0, 0, 0, 0, 1.0L / 1048576}, false, false, "591.6"},
        {"switched off", {2, 0, 0, 0, 0}, true, false, "600.0"},
        {"temperature outside, no correction", {2, 0, 0, 0, 0}, false, true, "600.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ImageBuilder b = birdImage();
        std::vector<Extended> set{960};
        set.insert(set.end(), c.Correction.begin(), c.Correction.end());
        b.Exts(LoggerTypeTable[KvoBirdNr].TiCalReg, set);
        useImage(b);
        ConversionSettings().NoLightTempCorrection = c.Off;
        if (c.Outside) {
            ConversionSettings().DvLimitMax[OorDvChannel::Temp][DvSourceFullScale] = 970;
            ConversionSettings().TocrMode.NoCorrection = true;
        }
        writeDad({192, 50, 3, 192, 50, 224, 60, 204});
        ASSERT_TRUE(convert());
        EXPECT_EQ(values(QStringLiteral("DAT")),
                  (QStringList{"20.00\t500.0", "20.00\t500.0", QStringLiteral("21.00\t") + c.Light}));
        TearDown();
        SetUp();
    }
}

// A code's light follows the temperature of its line: with c1 = 2, code 60 at 20.00 (T 960)
// reads 600.0 and at 21.00 (T 992) 60 - 2 (21 - 20) = 58 -> "580.0"; with no correction both
// read 600.0.
TEST_F(LightFixture, SameCodeAtTwoTemperatures) {
    const struct {
        std::vector<Extended> Set; // c0 (Tref code 960), c1
        const char* Second;
    } cases[] = {{{960, 2}, "21.00\t580.0"}, {{960, 0}, "21.00\t600.0"}};
    for (const auto& c : cases) {
        ImageBuilder b = birdImage();
        b.Exts(LoggerTypeTable[KvoBirdNr].TiCalReg, c.Set);
        useImage(b);
        writeDad({192, 50, 3, 192, 60, 224, 60, 204});
        ASSERT_TRUE(convert());
        EXPECT_EQ(values(QStringLiteral("DAT")), (QStringList{"20.00\t500.0", "20.00\t600.0", c.Second}));
        TearDown();
        SetUp();
    }
}

// Estimation: light DV limits 100..900 make code 50 a DV event. The range (100, 2000 lx) to
// (900, 10000 lx) with the polynomial's 5000 lx at 500 gives the least-squares line slope
// (400 * 3666.67 + 400 * 4333.33) / 320000 = 10, intercept 17000 / 3 - 5000 = 666.67: code 50
// -> 1166.7 lx. Without the line the code stays (no DV correction): 500.0.
TEST_F(LightFixture, EstimatedCodeGivesTheLinesLux) {
    ConversionSettings().DvLimitMin[OorDvChannel::Light][DvSourceFullScale] = 100;
    ConversionSettings().DvLimitMax[OorDvChannel::Light][DvSourceFullScale] = 900;
    CurrentRecorder().LightCalRange = {100, 900, 2000.0f, 10000.0f};
    writeDad({192, 50, 3});
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t500.0"});
    EXPECT_EQ(oor.LightOor.Dv.Detected, 1);
    CurrentRecorder().RetrieveSwitches.LightLinearEstimation = true;
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t1166.7"});
    // A reconversion follows the reconvert definition's switch, not the one of the retrieval.
    TConvertDataArgs again;
    again.Reconversion = true;
    ASSERT_TRUE(convert(again));
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t500.0"});
    ConversionSettings().LightLinearEstimation.On = true;
    ASSERT_TRUE(convert(again));
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t1166.7"});
    // The DV line, and the UV line of 1166.7 above the light limit 900.
    EXPECT_EQ(fileLines(QStringLiteral("OOR")).filter(QStringLiteral("\tLight\t")).size(), 2);
}

// The light flags by the interval's primary sensor and channel N (interval 1 of 100
// measurements, no switch). Group 192, 50, 224, 60, 204: w1 = 960, w2 = 50, w3 = 992, w4 = 60;
// as temperatures 20.00, -10 + 50 / 32 = -8.4375 -> -8.44, 21.00, -10 + 60 / 32 = -8.125 ->
// -8.12 (half to even); as light 9600.0, 500.0, 9920.0, 600.0 lx.
//   N = 0: the primary sensor alone, four lines; N = 3 (3 > C + 3 fails at C = 0): two lines of
//   the primary sensor, then a full line of T = w3, L = w4.
TEST_F(LightFixture, RecordsByTheLightFlags) {
    struct Case {
        const char* Name;
        uint8_t Flags;
        uint8_t N;
        QStringList Dat;
    };
    const QString m = MissingValueText;
    const Case cases[] = {
        {"temperature primary", 0x08, 0, {"20.00\t" + m, "-8.44\t" + m, "21.00\t" + m, "-8.12\t" + m}},
        {"light primary", 0x18, 0, {m + "\t9600.0", m + "\t500.0", m + "\t9920.0", m + "\t600.0"}},
        {"temperature full", 0x08, 3, {"20.00\t" + m, "-8.44\t" + m, "21.00\t600.0"}},
        {"light full", 0x18, 3, {m + "\t9600.0", m + "\t500.0", "21.00\t600.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ImageBuilder b = birdImage();
        b.Byte(66, c.Flags).Byte(67, 0).Byte(68, 0).Byte(69, 0).Byte(70, 0);
        if (FirmwareAtLeast(5, LoggerFirmwareMinA[KvoBirdNr]))
            b.Byte(67, 1).Byte(69, c.N);
        else
            b.Byte(69, 1).Byte(68, c.N);
        useImage(b);
        writeDad({192, 50, 3, 192, 50, 224, 60, 204});
        ASSERT_TRUE(convert());
        QStringList expected{"20.00\t500.0"};
        expected << c.Dat;
        EXPECT_EQ(values(QStringLiteral("DAT")), expected);
        expectColumnsAsDeclared(QStringLiteral("DAB"));
    }
}

// Light flags: interval 1 active with the temperature primary and N = 0 (no full record due)
// gives four temperature-only lines per group; an interval switch after the first word
// drops the other three. Interval 1: 1 measurement, then interval 2.
TEST_F(LightFixture, IntervalSwitchDropsTheRestOfTheGroup) {
    ImageBuilder b = birdImage();
    // Interval 1: active, primary, 1 measurement; interval 2: 120 s, active, 100 measurements.
    b.Byte(66, 0x08).Word(71, 1);
    b.Byte(73, 0x08).Byte(74, 0).Byte(76, 2).Byte(77, 0).Word(78, 100);
    b.Byte(115, 1).Byte(116, 2);
    useImage(b);
    writeDad({192, 50, 3, 192, 224, 224, 224, 0xFF});
    ASSERT_TRUE(convert());
    const QStringList dat = values(QStringLiteral("DAT"));
    ASSERT_FALSE(dat.isEmpty());
    // The first record, then the first word (w1 = 192 + 3 * 256 = 960) alone.
    EXPECT_EQ(dat, (QStringList{"20.00\t500.0", QStringLiteral("20.00\t") + MissingValueText}));
}

// --- Sound ------------------------------------------------------------------------------------

TEST_F(SoundFixture, FourValidRecordingsAndTheirFiles) {
    writeDad(record({101, 102, 103, 104}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 8);
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t2.000\t4"});
    EXPECT_EQ(values(QStringLiteral("DAB")), QStringList{"960\t1024\t4"});
    for (const QString ext : {"DAT", "DAB"})
        expectColumnsAsDeclared(ext);

    const QString ssdPath = QDir(ssdFolder()).filePath(QStringLiteral("1_3M0123.SSD"));
    const QStringList ssd = ssdLines(QStringLiteral("1_3M0123.SSD"));
    ASSERT_EQ(ssd.size(), 8 + 4 * 320 + 3);
    EXPECT_EQ(ssd.mid(0, 8),
              (QStringList{QStringLiteral("#M0\tFilename:\t") + ssdPath,
                           "#M1\tTime of Conversion:\t" + ssd[1].section(u'\t', 2),
                           "#M2\tRecorder number:\t0123", "#M3\tMeasurement sequence:\t3",
                           "#M4\tMeasurement Number:\t1", "#M5\tMeasurement Time:\t01.05.24 12:01:00",
                           "#M6\tDSP Sonic Version Nr.:\t7", "#P0\tInternal sound recording LC:\t101"}));
    EXPECT_FALSE(ssd[1].section(u'\t', 2).isEmpty());
    EXPECT_EQ(ssd.mid(8, 320), samples(1));
    EXPECT_EQ(ssd[328], QStringLiteral("#S0\tFish sound recording LC:\t102"));
    EXPECT_EQ(ssd[649], QStringLiteral("#T0\tVessel recording LC:\t103"));
    EXPECT_EQ(ssd[970], QStringLiteral("#Q0\tSonar sound LC:\t104"));

    const QStringList sfs1 = ssdLines(QStringLiteral("1_1_1_3M0123.SFS"));
    EXPECT_EQ(sfs1.mid(0, 3), (QStringList{"320", " 3.20000000000000E+0002", ""}));
    EXPECT_EQ(sfs1.mid(3), samples(1));
    EXPECT_EQ(ssdLines(QStringLiteral("1_3_1_3M0123.SFS")).value(1),
              QStringLiteral(" 1.06666666666667E+0002"));
    EXPECT_EQ(SoundDivisorText(2), QStringLiteral(" 1.60000000000000E+0002"));
    EXPECT_EQ(SoundDivisorText(4), QStringLiteral(" 8.00000000000000E+0001"));

    TSscSummary sum;
    ASSERT_TRUE(ReadSscSummary(QDir(ssdFolder()).filePath(QStringLiteral("1_3M0123.SSC")), sum));
    EXPECT_EQ(sum.SerialText(), QStringLiteral("0123"));
    EXPECT_EQ(sum.SerialNumber(), 123);
    EXPECT_EQ(sum.MeasurementNumber(), 1);
    EXPECT_EQ(sum.ProcessorVersion(), 7);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(sum.EntryFlag(k));
        EXPECT_EQ(sum.SampleCount(k), 320);
        EXPECT_EQ(sum.Divisor(k), k + 1);
    }
    EXPECT_EQ(sum.FileName(1), QStringLiteral("1_2_1_3M0123.SFS"));
    // No temporary left in the folder.
    EXPECT_EQ(QDir(ssdFolder()).entryList(QDir::Files).size(), 6);
}

// The chart opener reads back what the conversion wrote: each recording's 320 samples in
// order as one channel numbered from 1 (the samples worked out above the fixture).
TEST_F(SoundFixture, ConvertedSampleFilesOpenAsCharts) {
    writeDad(record({101, 102, 103, 104}));
    ASSERT_TRUE(convert());
    for (const char* name : {"1_1_1_3M0123.SFS", "1_4_1_3M0123.SFS"}) {
        SCOPED_TRACE(name);
        TDataFileRequest request;
        request.FileName = QDir(ssdFolder()).filePath(QString::fromLatin1(name));
        request.Kind = ViewKindSfs;
        request.Model = KvoSonicNr;
        const TDataFileLoad load = LoadDataFile(request);
        ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();
        ASSERT_EQ(load.Data->ChannelCount(), 1);
        ASSERT_EQ(load.Data->RowCount(), 320);
        const std::vector<double>& v = load.Data->GetChannelValues(0);
        const double cycle[4] = {1, 258, 515, 772};
        for (int r = 0; r < 320; ++r) {
            ASSERT_EQ(load.Data->GetMeasNr(r), static_cast<uint32_t>(r + 1));
            ASSERT_EQ(v[static_cast<std::size_t>(r)], cycle[r % 4]) << "sample " << r + 1;
        }
        EXPECT_EQ(load.Data->GetMissingCount(0), 0);
    }
}

TEST_F(SoundFixture, SoundTextByStatus) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Dad;
        const char* Text;
    };
    std::vector<uint8_t> none = groups({{960, 1024}});
    none.push_back(0);
    std::vector<uint8_t> nothing = groups({{960, 1024}});
    nothing.push_back(52);
    const Case cases[] = {
        {"internal only valid", record({101, 1, 1, 1}), "-29"},
        {"no recording", none, "-1"},
        {"nothing recorded", nothing, "0"},
        {"all invalid", record({9, 9, 9, 9}), "-40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        writeDad(c.Dad);
        ASSERT_TRUE(convert());
        EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{QStringLiteral("20.00\t2.000\t") + c.Text});
    }
}

// Nothing recorded (52), then no sound processor (0): whole files byte for byte
// (tests/data/README: format8.*).
TEST_F(SoundFixture, Format8FilesByteForByte) {
    writeDad(nothingThenNoProcessor());
    ASSERT_TRUE(convert());
    expectFilesAsFixtures(QStringLiteral("format8."), {"DAT", "DAB", "DAC"});
}

// The raw data ends inside the second recording: the SSD is closed with what came, and the
// summary is still written; the pass commits.
TEST_F(SoundFixture, EndInsideARecordingClosesTheFiles) {
    std::vector<uint8_t> d = record({101});
    const auto part = recording(102, 10);
    d.insert(d.end(), part.begin(), part.end());
    writeDad(d);
    ASSERT_TRUE(convert());
    const QStringList ssd = ssdLines(QStringLiteral("1_3M0123.SSD"));
    EXPECT_EQ(ssd.size(), 8 + 320 + 1 + 40);
    TSscSummary sum;
    ASSERT_TRUE(ReadSscSummary(QDir(ssdFolder()).filePath(QStringLiteral("1_3M0123.SSC")), sum));
    EXPECT_TRUE(sum.EntryFlag(1));
    EXPECT_FALSE(sum.EntryFlag(2));
}

// An SSD target that cannot be replaced (a folder of that name) takes the "x" name after the
// box; a failed conversion leaves earlier sound files byte-identical and no temporary.
TEST_F(SoundFixture, UnreplaceableTargetAndFailedPass) {
    writeDad(record({101, 102, 103, 104}));
    ASSERT_TRUE(QDir().mkpath(QDir(ssdFolder()).filePath(QStringLiteral("1_3M0123.SSD"))));
    ASSERT_TRUE(convert());
    ASSERT_GE(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("File handle error"));
    EXPECT_TRUE(presenter->Calls()[0].Text.endsWith(
        QStringLiteral("1_3M0123.SSD is beeing used (by another program)\rAdding X to filename")));
    const QStringList x = ssdLines(QStringLiteral("x1_3M0123.SSD"));
    ASSERT_FALSE(x.isEmpty());
    EXPECT_TRUE(x[0].endsWith(QStringLiteral("x1_3M0123.SSD")));

    // A later conversion whose commit fails keeps every file of the folder as it was.
    std::map<QString, QByteArray> before;
    for (const QString& n : QDir(ssdFolder()).entryList(QDir::Files))
        before[n] = ReadFileBytes(QDir(ssdFolder()).filePath(n));
    writeDad(record({101, 1, 1, 1}));
    SetOutputFaultHook([](TOutputStage Stage, const QString& Target) {
        return !(Stage == TOutputStage::Commit && Target.endsWith(QStringLiteral(".DAT")));
    });
    const bool ok = convert();
    SetOutputFaultHook({});
    EXPECT_FALSE(ok);
    std::map<QString, QByteArray> after;
    for (const QString& n : QDir(ssdFolder()).entryList(QDir::Files))
        after[n] = ReadFileBytes(QDir(ssdFolder()).filePath(n));
    EXPECT_EQ(after, before);
}

// Each sound file whose target cannot be replaced (a folder of that name) takes the "x" name
// after the box, and the pass goes on: the SSD (its "#M0" line names the "x" file), an SFS
// (the summary lists the "x" name) and the summary itself. The other files keep their names.
TEST_F(SoundFixture, EachBlockedSoundFileTakesTheXName) {
    struct Case {
        const char* Blocked;
        QStringList Files; // the folder's files afterwards
    };
    const Case cases[] = {
        {"1_3M0123.SSD", {"1_1_1_3M0123.SFS", "1_3M0123.SSC", "x1_3M0123.SSD"}},
        {"1_1_1_3M0123.SFS", {"1_3M0123.SSC", "1_3M0123.SSD", "x1_1_1_3M0123.SFS"}},
        {"1_3M0123.SSC", {"1_1_1_3M0123.SFS", "1_3M0123.SSD", "x1_3M0123.SSC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Blocked);
        ASSERT_TRUE(QDir(ssdFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(QDir(ssdFolder()).filePath(QString::fromLatin1(c.Blocked))));
        writeDad(record({101}));
        const std::size_t boxes = presenter->CallCount();
        ASSERT_TRUE(convert());
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls()[boxes].Caption, QStringLiteral("File handle error"));
        EXPECT_EQ(presenter->Calls()[boxes].Text,
                  QDir(ssdFolder()).filePath(QString::fromLatin1(c.Blocked)) +
                      QStringLiteral(" is beeing used (by another program)\rAdding X to filename"));
        EXPECT_EQ(QDir(ssdFolder()).entryList(QDir::Files, QDir::Name), c.Files);
        const QString ssd = QDir(ssdFolder()).filePath(c.Files.filter(QStringLiteral(".SSD")).value(0));
        EXPECT_EQ(lines(ReadFileBytes(ssd)).value(0), QStringLiteral("#M0\tFilename:\t") + ssd);
        TSscSummary sum;
        ASSERT_TRUE(
            ReadSscSummary(QDir(ssdFolder()).filePath(c.Files.filter(QStringLiteral(".SSC")).value(0)), sum));
        EXPECT_EQ(sum.FileName(0), c.Files.filter(QStringLiteral(".SFS")).value(0));
        EXPECT_EQ(sum.SampleCount(0), 320);
    }
}


// The commit of a sound model's conversion, as the conversion writes it (the data files beside
// the measurement, the SSD, SFS and summary in 0123/SSD, the summary under its "x" name), killed
// after any change it makes, with and without hard links: the start of the next conversion
// follows its record and ends in the new set, byte for byte.
TEST_F(SoundFixture, AKilledCommitOfTheSoundFilesIsCompletedByTheNextConversion) {
    struct HookReset {
        ~HookReset() { SetCommitFaultHook({}); }
    } reset;
    using Tree = std::map<QString, QByteArray>;
    const auto tree = [this] { return FolderTree(dir.path()); };
    const auto restore = [this](const Tree& T) { RestoreFolder(dir.path(), T); };
    ASSERT_TRUE(QDir().mkpath(QDir(ssdFolder()).filePath(QStringLiteral("1_3M0123.SSC"))));
    writeDad(record({101}));
    ASSERT_TRUE(convert());
    writeDad(record({101, 102}));
    const Tree earlier = tree();
    ASSERT_TRUE(convert());
    const Tree newer = tree();
    // Two recordings now: the SSD and the summary are new, and an SFS is there.
    ASSERT_TRUE(newer.count(QStringLiteral("0123/SSD/1_1_1_3M0123.SFS")));
    for (const char* name : {"0123/SSD/1_3M0123.SSD", "0123/SSD/x1_3M0123.SSC"}) {
        ASSERT_TRUE(newer.count(QLatin1String(name)) && earlier.count(QLatin1String(name))) << name;
        EXPECT_NE(newer.at(QLatin1String(name)), earlier.at(QLatin1String(name))) << name;
    }

    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links" : "no links");
        const int kills = KillAtEachChange(
            links, [&] { restore(earlier); }, [&] { return convert(); },
            [&](int Stop) {
                SCOPED_TRACE(testing::Message() << "stop " << Stop);
                ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("~commit"))));
                TConversionOutputs::RemoveStaleTemporaries(path(QStringLiteral("MID")));
                EXPECT_EQ(tree(), newer);
            });
        EXPECT_EQ(tree(), newer);
        EXPECT_GT(kills, 10);
    }
}

// A conversion killed before its commit wrote its record leaves the temporaries of its sound
// files in 0123/SSD (and of its data files beside the measurement), which no record names. The
// next run's conversion takes every one of them away and writes the sound files whole, as one
// that was not killed does. The kill is real: a child process ends as the summary's temporary
// is asked for, once the SSD and every SFS are written.
TEST_F(SoundFixture, WhatAConversionKilledBeforeItsRecordLeftGoesAtTheNextConversion) {
    using Tree = std::map<QString, QByteArray>;
    const auto tree = [this] { return FolderTree(dir.path()); };
    writeDad(record({101}));
    ASSERT_TRUE(convert());
    writeDad(record({101, 102, 103, 104}));
    const Tree earlier = tree();
    ASSERT_TRUE(convert());
    const Tree newer = tree();
    ASSERT_TRUE(newer.count(QStringLiteral("0123/SSD/1_4_1_3M0123.SFS")));

    ASSERT_NO_FATAL_FAILURE(RestoreFolder(dir.path(), earlier));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetOutputFaultHook([](TOutputStage Stage, const QString& Target) {
            if (Stage == TOutputStage::Create && Target.endsWith(QStringLiteral(".SSC")))
                _exit(42);
            return true;
        });
        convert();
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the child did not reach the summary";

    // The earlier files as they were, and beside them temporaries only: the SSD's and the four
    // SFS' in the sound folder.
    const Tree killed = tree();
    QStringList sound;
    for (const auto& [name, bytes] : killed) {
        if (earlier.count(name)) {
            EXPECT_EQ(bytes, earlier.at(name)) << name.toStdString();
            continue;
        }
        EXPECT_TRUE(name.contains(QStringLiteral(".~tmp"))) << name.toStdString();
        if (name.startsWith(QStringLiteral("0123/SSD/")))
            sound << name;
    }
    EXPECT_EQ(sound.size(), 5) << sound.join(u' ').toStdString();

    ForgetSweptFolders(); // the next run
    ASSERT_TRUE(convert());
    EXPECT_EQ(tree(), newer);
}

// A cancelled conversion (at its progress step, after 5000 measurements) leaves the sound
// folder as it was: the new sound files of measurement 1 are never committed.
TEST_F(SoundFixture, CancelKeepsTheSoundFolder) {
    writeDad(record({101, 102, 103, 104}));
    ASSERT_TRUE(convert());
    auto folderBytes = [this] {
        std::map<QString, QByteArray> m;
        for (const QString& n : QDir(ssdFolder()).entryList(QDir::Files))
            m[n] = ReadFileBytes(QDir(ssdFolder()).filePath(n));
        return m;
    };
    const auto before = folderBytes();
    std::vector<uint8_t> d = record({101, 1, 1, 1});
    for (int i = 0; i < 5000; ++i) {
        const auto more = groups({{960, 1024}});
        d.insert(d.end(), more.begin(), more.end());
        d.push_back(52);
    }
    writeDad(d);
    Delay.SetAborted(true);
    const bool ok = convert();
    Delay.SetAborted(false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(folderBytes(), before);
}

// A folder that cannot be created ends the pass with "Cannot create " + the folder; nothing
// is replaced.
TEST_F(SoundFixture, FolderThatCannotBeCreated) {
    writeDad(record({101}));
    ASSERT_TRUE(convert());
    const QByteArray dat = ReadFileBytes(path(QStringLiteral("DAT")));
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("0123"))).removeRecursively());
    const std::vector<uint8_t> one{1};
    ASSERT_TRUE(RawFileBuilder::WriteBytes(dir.filePath(QStringLiteral("0123")), one)); // a file in the way
    const std::size_t boxes = presenter->CallCount();
    EXPECT_FALSE(convert());
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    EXPECT_EQ(presenter->Calls()[boxes].Text, QStringLiteral("Cannot create ") + dir.filePath(QStringLiteral("0123")) + ": it is a file");
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("DAT"))), dat);
}

// Anything but a folder of its own at the sound folder's name (a link to a folder elsewhere or
// to nothing, a FIFO, a file) ends the pass with its name and what is there: nothing goes where
// a link leads, and nothing is replaced.
TEST_F(SoundFixture, ASoundFolderThatIsNoFolderOfItsOwnIsNamed) {
    writeDad(record({101}));
    ASSERT_TRUE(convert());
    const QByteArray dat = ReadFileBytes(path(QStringLiteral("DAT")));
    QTemporaryDir elsewhere;
    const QByteArray target = QFile::encodeName(elsewhere.path());
    const struct {
        const char* what;
        bool (*plant)(const QByteArray& At, const QByteArray& Elsewhere);
        const char* why;
    } cases[] = {
        {"a link to a folder elsewhere",
         [](const QByteArray& At, const QByteArray& Elsewhere) { return ::symlink(Elsewhere.constData(), At.constData()) == 0; },
         "it is a symbolic link"},
        {"a link to nothing",
         [](const QByteArray& At, const QByteArray& Elsewhere) {
             return ::symlink((Elsewhere + "/SSD").constData(), At.constData()) == 0;
         },
         "it is a symbolic link"},
        {"a FIFO", [](const QByteArray& At, const QByteArray&) { return ::mkfifo(At.constData(), 0600) == 0; },
         "it is a FIFO (named pipe)"},
        {"a file",
         [](const QByteArray& At, const QByteArray&) {
             return RawFileBuilder::WriteBytes(QFile::decodeName(At), std::vector<uint8_t>{1});
         },
         "it is a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(ssdFolder()).removeRecursively());
        ASSERT_TRUE(c.plant(QFile::encodeName(ssdFolder()), target));
        const std::size_t boxes = presenter->CallCount();
        EXPECT_FALSE(convert());
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls()[boxes].Text, QStringLiteral("Cannot create ") + ssdFolder() + ": " + c.why);
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
        EXPECT_EQ(ReadFileBytes(path(QStringLiteral("DAT"))), dat);
        ASSERT_TRUE(QFile::remove(ssdFolder()));
    }

    // The <serial> folder the SSD folder lies in is the program's own too: a link there is
    // named, and nothing goes where it leads.
    const QString serial = dir.filePath(QStringLiteral("0123"));
    ASSERT_TRUE(QDir(serial).removeRecursively());
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(serial).constData()), 0);
    const std::size_t boxes = presenter->CallCount();
    EXPECT_FALSE(convert());
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    EXPECT_EQ(presenter->Calls()[boxes].Text, QStringLiteral("Cannot create ") + serial + ": it is a symbolic link");
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("DAT"))), dat);
}

// Interval flags of the sonic recorder, channel N = 2: with the temperature and pressure
// primary, a record between full ones holds no recording (sound "____"); with sound
// secondary, it holds only the status byte (temperature and pressure "____"). Status 52:
// nothing recorded, "0".
TEST_F(SoundFixture, PrimaryAndSecondaryRecords) {
    struct Case {
        const char* Name;
        uint8_t Flags;
        std::vector<uint8_t> Dad;
        QStringList Dat;
    };
    std::vector<uint8_t> full = groups({{960, 1024}});
    full.push_back(52);
    const std::vector<uint8_t> tp = groups({{960, 1024}});
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> d;
        for (const auto& p : parts)
            d.insert(d.end(), p.begin(), p.end());
        return d;
    };
    const Case cases[] = {
        {"temperature and pressure primary",
         0x08,
         join({full, tp, full}),
         {"20.00\t2.000\t0", "20.00\t2.000\t____", "20.00\t2.000\t0"}},
        {"sound secondary",
         0x18,
         join({full, {52}, full}),
         {"20.00\t2.000\t0", "____\t____\t0", "20.00\t2.000\t0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ImageBuilder b = useRecorder(KvoSonicNr, 9);
        b.Exts(LoggerTypeTable[KvoSonicNr].PCalReg, {0, 1.0L / 512, 0, 0, 0, 0});
        b.Byte(66, c.Flags).Byte(68, 2);
        useImage(b);
        writeDad(c.Dad);
        ASSERT_TRUE(convert());
        EXPECT_EQ(values(QStringLiteral("DAT")), c.Dat);
        expectColumnsAsDeclared(QStringLiteral("DAT"));
    }
}

// The Yelka recorder: one recording, status 201 valid.
TEST_F(SensorRecordsTest, YelkaRecording) {
    useYelka();
    std::vector<uint8_t> d = groups({{960, 1024}});
    const auto r = SoundFixture::recording(201);
    d.insert(d.end(), r.begin(), r.end());
    writeDad(d);
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t2.000\t1"});
    const QStringList ssd = lines(ReadFileBytes(dir.filePath(QStringLiteral("0123/SSD/1_3M0123.SSD"))));
    ASSERT_GE(ssd.size(), 8);
    EXPECT_EQ(ssd[6], QStringLiteral("#M6\tDSP Yelka Version Nr.:\t0"));
    EXPECT_EQ(ssd[7], QStringLiteral("#P0\tYelka sound recording LC:\t201"));
    EXPECT_EQ(ssd.size(), 8 + 320);
}

// The sonic recorder's logic firmware stores its channel-flag byte where the recordings
// would be: the sound column is its decimal value.
TEST_F(SoundFixture, LogicFirmwareWritesTheFlagByte) {
    ImageBuilder b = useRecorder(KvoSonicNr, 8);
    b.Exts(LoggerTypeTable[KvoSonicNr].PCalReg, {0, 1.0L / 512, 0, 0, 0, 0});
    useImage(b);
    std::vector<uint8_t> d = groups({{960, 1024}});
    d.push_back(37);
    writeDad(d);
    ASSERT_TRUE(convert());
    EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{"20.00\t2.000\t37"});
}

// --- A bad line ---------------------------------------------------------------------------------

// Every file under the test's folder but the raw input, by its path.
std::map<QString, QByteArray> outputsUnder(const QString& Folder) {
    std::map<QString, QByteArray> m;
    QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.endsWith(QStringLiteral(".DAD")))
            m[f] = ReadFileBytes(f);
    }
    return m;
}

// A line that is no byte, inside a later record of each format (inside a recording, an ECG
// burst, a channel cycle, a five-byte light group, a 16-byte record), ends the pass with the
// reader's error naming the raw file, its line and text; every earlier output, sound files
// included, stays byte for byte as the good data's conversion left it, and no temporary is
// left beside them.
TEST_F(SoundFixture, BadLineEndsThePassAndReplacesNothing) {
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        std::vector<uint8_t> Dad;
        int BadIndex; // the byte whose line becomes "x"
    };
    const auto setupHeart = [this](TLoggerType Model, uint8_t Firmware, uint8_t Flags, uint8_t N) {
        return [this, Model, Firmware, Flags, N] {
            ImageBuilder b = heartRecorder(Model, Firmware, Flags, N);
            startInRegisters(b);
            useImage(b);
        };
    };
    using H = HeartFixture;
    std::vector<uint8_t> fumaro = fumaroRecord();
    fumaro.insert(fumaro.end(), fumaro.begin(), fumaro.end());
    const std::vector<int> moorlin{800, 800, 2000, 9200, 500, 800, 800, 2000, 9200, 500};
    const std::vector<Case> cases = {
        {"CT variant", [this] { useCtdAtFirmware8(3); }, groups({{800, 2000}, {800, 2000}}), 4},
        {"CTD cycle", [this] { useCtdAtFirmware8(0); }, H::join({CtdFixture::cycle(), CtdFixture::cycle()}),
         10},
        {"logic CTD cycle", [this] { useLogicCtd(); }, CtdFixture::logicCycles(), 14},
        {"sonic recording", [this] { useSonic(9); }, record({101, 102}), 500},
        {"Yelka recording", [this] { useYelka(); }, yelkaRecords(), 200},
        {"light group",
         [this] {
             ImageBuilder b = birdImage();
             useImage(b);
         },
         {192, 50, 3, 192, 50, 224, 60, 204, 192, 50, 224, 60, 204},
         10},
        {"Moorlin CTD record", [this] { useMoorlinCtd(0); }, littleEndianWords(moorlin), 13},
        {"format 13 burst", setupHeart(KvoHeartNr, 4, 0x10, 0),
         H::join({H::heart(), H::heart(), H::burst(150), H::heart()}), 306},
        {"format 14 burst", setupHeart(KvoBrivoHRTnr, 2, 0x18, 3),
         H::join({H::heart(), H::pairRecord(), H::burst(150), H::heart()}), 106},
        {"Fumaro record",
         [this] {
             ImageBuilder b = useRecorder(PTFumaroNr, 1);
             startInRegisters(b);
             useImage(b);
         },
         fumaro, 20},
        {"load group", [this] { useLoadRecorder(); }, {232, 88, 35, 232, 88, 35}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Setup();
        writeDad(c.Dad);
        ASSERT_TRUE(convert());
        const auto before = outputsUnder(dir.path());
        ASSERT_FALSE(before.empty());
        QStringList lines;
        for (const uint8_t v : c.Dad)
            lines << QString::number(v);
        lines[c.BadIndex] = QStringLiteral("x");
        ASSERT_TRUE(RawFileBuilder::WriteLines(path(QStringLiteral("DAD")), lines));
        const std::size_t boxes = presenter->CallCount();
        EXPECT_FALSE(convert());
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls()[boxes].Caption, QStringLiteral("Conversion Error"));
        EXPECT_EQ(presenter->Calls()[boxes].Text,
                  path(QStringLiteral("DAD")) +
                      QStringLiteral(" line %1: \"x\" is not a byte value\rTerminating conversion!")
                          .arg(c.BadIndex + 1));
        EXPECT_EQ(outputsUnder(dir.path()), before);
        TearDown();
        SetUp();
    }
}

// --- The simulator's calibrated CTD ------------------------------------------------------------

// The simulator's model-6 memory (its own practical-salinity scale, inverted by bisection),
// converted as a retrieval converts it: every known temperature, pressure and salinity back
// within half a code step plus half the last decimal, across the first bank end; with the
// RAM's pending values the conductivity measurement comes last. The logic CTD (model 10) in its
// channel cycle: a flag byte every eight channel slots, a cycle taking three.
TEST_F(SensorRecordsTest, SimulatedCtdRoundTrip) {
    struct Case {
        const char* Name;
        TLoggerType Model;
        uint8_t Firmware;
        uint32_t Bytes;
        bool Pending; // the memory ends after a cycle's first group
        int Banks;
    };
    // 3000 bytes: 1000 groups, 333 cycles and one group. 45003 bytes at firmware 9 reach the
    // second bank of the old map. The logic CTD's 3000 bytes: 81 runs of four cycles and their
    // flag byte (4 x 9 + 1 = 37 bytes), 2997 bytes, 648 measurements.
    const Case cases[] = {{"new map, pending conductivity", KvoCTDNr, 14, 3000, true, 1},
                          {"firmware 8, the degree-5 constants", KvoCTDNr, 8, 3000, true, 1},
                          {"old map past bank 1", KvoCTDNr, 9, 45003, false, 2},
                          {"logic CTD, old map", KvoLogicCTDNr, 3, 3000, false, 1},
                          {"logic CTD, 64K map", KvoLogicCTDNr, 6, 3000, false, 1},
                          // Banks of 32036 then 32767 bytes: past two bank ends; of 64804 then
                          // 65535: past the first.
                          {"logic CTD past bank 2, old map", KvoLogicCTDNr, 3, 70000, false, 3},
                          {"logic CTD past bank 1, 64K map", KvoLogicCTDNr, 6, 66000, false, 2}};
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        recsim::PresetOptions o;
        o.model = c.Model;
        o.calibrated = true;
        o.firmware = c.Firmware;
        o.memoryBytes = c.Bytes;
        o.serial = 123;
        o.seed = 5;
        o.pendingConductivity = 1234;
        recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        recsim::VariantOptions variant;
        variant.pending = true;
        recsim::ApplyVariant(s, variant);
        const std::vector<recsim::PhysicalValue> values = recsim::CalibratedValues(o);
        ASSERT_FALSE(values.empty());
        if (c.Model == KvoLogicCTDNr && c.Bytes == 3000) {
            ASSERT_EQ(values.size(), 648u);
        }
        CurrentLogger->SetLoggerType(c.Model);
        CurrentLogger->Firmware = s.firmware;
        CurrentLogger->SetSerialNumber(123);
        CurrentLogger->SetSequenceNumber(3);
        CurrentLogger->UpdateRecorderName();
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
        CurrentRecorder().MidImage = s.rid;
        CurrentRecorder().RidImage = s.rid;
        const bool pending = c.Pending;
        ASSERT_EQ(values.size() % 2, pending ? 1u : 0u);
        CurrentRecorder().PendingValid1 = CurrentRecorder().PendingValid2 = CurrentRecorder().PendingValid3 = pending;
        CurrentRecorder().PendingValue1 = CurrentRecorder().PendingValue2 = CurrentRecorder().PendingValue3 = 1234;
        ASSERT_TRUE(RawFileBuilder::WriteBytes(path(QStringLiteral("DAD")), s.memory));
        ASSERT_TRUE(convert());
        EXPECT_EQ(presenter->CallCount(), 0u);
        EXPECT_EQ(ConversionResults().ConversionFormat, 4);
        EXPECT_EQ(oor.CondOor.Dv.Detected + oor.TempOor.Dv.Detected + oor.PressOor.Dv.Detected, 0);

        const QStringList dat = dataLines(QStringLiteral("DAT"));
        // Every known value, and with the pending values a temperature and a pressure line
        // before the pending conductivity measurement.
        ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size() + (pending ? 2 : 0)));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const recsim::PhysicalValue& v = values[i];
            const qsizetype line = static_cast<qsizetype>(i) + (pending && i + 1 == values.size() ? 2 : 0);
            const QStringList f = dat[line].split(u'\t');
            ASSERT_EQ(f.size(), 5) << dat[line].toStdString();
            const long double tRead = cal.Celsius(cal.TemperatureCode(v.celsius));
            const long double barRead = cal.Bar(cal.PressureCode(*v.bar, tRead), tRead);
            const bool isPending = pending && i + 1 == values.size();
            ASSERT_LE(std::fabs(f[2].toDouble() - v.celsius),
                      static_cast<double>(isPending ? 0 : cal.TemperatureHalfStep(v.celsius)) + 0.005 + 1e-9)
                << "measurement " << i + 1;
            ASSERT_LE(std::fabs(f[3].toDouble() - *v.bar),
                      static_cast<double>(isPending ? 0 : cal.PressureHalfStep(*v.bar, tRead)) + 0.0005 +
                          1e-9)
                << "measurement " << i + 1;
            const auto code = static_cast<uint16_t>(
                std::lround(*v.conductivity / static_cast<double>(recsim::kCondPerCode)));
            const long double half = isPending ? 0 : recsim::SalinityHalfStep(code, tRead, barRead * 10);
            ASSERT_LE(std::fabs(f[4].toDouble() - *v.salinity), static_cast<double>(half) + 0.0005 + 1e-6)
                << "measurement " << i + 1 << ": " << f[4].toStdString() << " for " << *v.salinity;
        }
        if (pending) {
            EXPECT_EQ(dat[dat.size() - 3].section(u'\t', 3), QStringLiteral("____\t____"));
            EXPECT_EQ(dat[dat.size() - 2].section(u'\t', 4), QStringLiteral("____"));
            EXPECT_EQ(values.back().conductivity, 1234.0 / 64);
        }
        EXPECT_EQ(ReadFileBytes(path(QStringLiteral("DAC")))
                      .contains(QStringLiteral("------------  %1  ------------").arg(c.Banks).toLatin1()),
                  true);
        EXPECT_FALSE(
            ReadFileBytes(path(QStringLiteral("DAC")))
                .contains(QStringLiteral("------------  %1  ------------").arg(c.Banks + 1).toLatin1()));
    }
}

// --- Any bytes ----------------------------------------------------------------------------------

// Raw files of arbitrary bytes (seeded), with interval flags and channel counts that switch the
// records' kinds: every converter of these formats ends on them with a result, data lines of
// the columns its header declares, and no more saved measurements than data lines.
TEST_F(SensorRecordsTest, ArbitraryBytesEndCleanly) {
    struct Case {
        TLoggerType Model;
        uint8_t Firmware;
        int Variant;
    };
    const Case cases[] = {
        {KvoCTDNr, 9, 0},     {KvoCTDNr, 9, 3},     {KvoLogicCTDNr, 3, 0}, {KvoSonicNr, 9, 0},
        {KvoSonicNr, 8, 0},   {KvoSonicNr, 6, 0},   {KvoYelkaNr, 1, 0},    {KvoBirdNr, 5, 0},
        {KvoHeartNr, 4, 0},   {KvoHeartNr, 5, 0},   {KvoHeartRFnr, 1, 0},  {KvoBrivoHRTnr, 2, 0},
        {MoorlinCTDnr, 6, 0}, {MoorlinCTDnr, 4, 3}, {PTFumaroNr, 1, 0},    {MoorlinLCnr, 1, 0}};
    uint64_t state = 0x5EED;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint8_t>(state >> 56);
    };
    int converted = 0;
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(::testing::Message() << "model " << int(c.Model) << " firmware " << int(c.Firmware)
                                              << " variant " << c.Variant << " round " << round);
            ResetConversionResults();
            ImageBuilder b = useRecorder(c.Model, c.Firmware);
            // Interval 1 active (and with its burst bit) in two of three rounds, N 0..4.
            if (round > 0)
                b.Byte(66, static_cast<uint8_t>(round == 1 ? 0x08 : 0x18))
                    .Byte(68, next() % 5)
                    .Byte(69, next() % 5 + 1);
            useImage(b);
            CurrentLogger->ConnectedTVariant = c.Variant != 0;
            CurrentRecorder().VariantIndex = static_cast<uint8_t>(c.Variant);
            std::vector<uint8_t> d(2000 + next() * 8);
            for (uint8_t& x : d)
                x = next();
            writeDad(d);
            if (!convert())
                continue;
            ++converted;
            const QStringList dat = dataLines(QStringLiteral("DAT"));
            EXPECT_LE(ConversionResults().MeasurementsSaved,
                      std::max<qsizetype>(dat.size(), values(QStringLiteral("DAB")).size()));
            if (c.Model != PTFumaroNr) {
                expectColumnsAsDeclared(QStringLiteral("DAT"));
                expectColumnsAsDeclared(QStringLiteral("DAB"));
            }
        }
    }
    // Bytes are bytes: each of these files holds whole records, and every conversion finishes.
    EXPECT_EQ(converted, static_cast<int>(std::size(cases)) * 3);
}

// --- Whole files of the other formats, byte for byte -----------------------------------------
// Each against a fixture made by hand (tests/data/README: format12.*, format12-ct.*, format18.*,
// format19.*, format14-burst.*, format8-cut.*).

// The Moorlin LC: the group 232, 88, 35 gives B = 88 + 2 * 256 = 600 -> -100 + 600 / 2 = 200.00
// first, then A = 232 + 3 * 256 = 1000 -> 400.00.
TEST_F(SensorRecordsTest, Format19FilesByteForByte) {
    useLoadRecorder();
    writeDad({232, 88, 35});
    ASSERT_TRUE(convert());
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format19."), {"DAT", "DAB", "DAC"});
}

// The Moorlin CTD at firmware 6 (plain words), the circuit correction off, reference pressure
// 0: Ti 800 and T 800 -> -10 + 800 / 32 = 15.00 °C; C 2000 -> 11.664 + 2000 / 64 = 42.914
// mS/cm at Ti 15 °C and 0 dbar: salinity 35.000; Ref 9200 -> 9200 - 9118 = 82, corrected
// 2000 - 82 = 1918; P 500 with zero pressure constants -> 0.000 bar. The CT variant's record
// lacks P.
TEST_F(SensorRecordsTest, Format12FilesByteForByte) {
    struct Case {
        const char* Prefix;
        uint8_t Variant;
        std::vector<int> Words; // Ti, T, C, Ref, P
        std::initializer_list<const char*> Files;
    };
    const Case cases[] = {
        {"format12.", 0, {800, 800, 2000, 9200, 500}, {"DAT", "DAB", "BCD", "DAC"}},
        {"format12-ct.", 4, {800, 800, 2000, 9200}, {"DAT", "DAB", "BCD", "DAC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Prefix);
        useMoorlinCtd(c.Variant);
        writeDad(littleEndianWords(c.Words));
        ASSERT_TRUE(convert());
        EXPECT_EQ(presenter->CallCount(), 0u);
        expectFilesAsFixtures(QString::fromLatin1(c.Prefix), c.Files);
        TearDown();
        SetUp();
    }
}

// Format 12 takes the salinity at the reference pressure (bar x 10 dbar) in both variants, never
// at the pressure it measured: Ti 800 (15 °C), C 2000 (42.914 mS/cm, R = 1), the measured
// P 500 x 0.01 = 5.000 bar. At the reference 0 the salinity is 35.000; at 2 bar (20 dbar)
// Rp = 1 + 20 (2.070e-5 - 20 x 6.370e-10) / 1.98924 = 1.000208, S = 34.9919 -> "34.992"; at the
// measured 50 dbar it would be 34.9797 -> "34.980".
TEST_F(SensorRecordsTest, Format12SalinityAtTheReferencePressure) {
    struct Case {
        uint8_t Variant;
        long double Reference; // bar
        std::vector<int> Words;
        const char* Values;
    };
    const Case cases[] = {
        {0, 0, {800, 800, 2000, 9200, 500}, "15.00\t5.000\t35.000"},
        {0, 2, {800, 800, 2000, 9200, 500}, "15.00\t5.000\t34.992"},
        {4, 2, {800, 800, 2000, 9200}, "15.00\t34.992"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "variant " << int(c.Variant) << ", " << double(c.Reference) << " bar");
        useMoorlinCtd(c.Variant, 0.01L);
        ConversionSettings().CtReferencePressure = c.Reference;
        writeDad(littleEndianWords(c.Words));
        ASSERT_TRUE(convert());
        EXPECT_EQ(values(QStringLiteral("DAT")), QStringList{QString::fromLatin1(c.Values)});
        TearDown();
        SetUp();
    }
}

// The Fumaro: the record 0..15 holds the words 256, 770, 1284, 1798, 2312, 2826, 3340, 3854.
TEST_F(SensorRecordsTest, Format18FilesByteForByte) {
    ImageBuilder b = useRecorder(PTFumaroNr, 1);
    startInRegisters(b);
    useImage(b);
    writeDad(fumaroRecord());
    ASSERT_TRUE(convert());
    expectFilesAsFixtures(QStringLiteral("format18."), {"DAT", "DAB", "DAC"});
}

// A heart record, a pair, then a burst cut after two groups 1, 2, 3, 4, 0: eight samples in
// the order 4, 3, 2, 1, 4, 3, 2, 1 in both ECG files.
TEST_F(HeartFixture, Format14EcgFilesByteForByte) {
    ImageBuilder b = heartRecorder(KvoBrivoHRTnr, 2, 0x18, 3);
    startInRegisters(b);
    useImage(b);
    writeDad(join({heart(), pairRecord(), burst(2)}));
    ASSERT_TRUE(convert());
    expectFilesAsFixtures(QStringLiteral("format14-burst."), {"HAT", "HAS", "DAC"});
}

// A sonic record whose internal recording (status 101) ends after two groups 1, 2, 3, 4, 0x1B:
// the SSD file with its header and eight samples 1, 258, 515, 772, 1, 258, 515, 772, and the
// SFS file with its count, divisor and empty line before the same samples, the summary record
// of that one recording, and the listing's status line with the samples' groups. @DIR@ in a
// fixture stands for the test's folder.
TEST_F(SoundFixture, SoundFilesOfACutRecordingByteForByte) {
    std::vector<uint8_t> d = groups({{960, 1024}});
    const auto cut = recording(101, 2);
    d.insert(d.end(), cut.begin(), cut.end());
    writeDad(d);
    ASSERT_TRUE(convert());
    expectSoundFilesAsFixtures("format8-cut.");
    expectFilesAsFixtures(QStringLiteral("format8-cut."), {"DAC"});
}

// The sonic at firmware 7, one recording a measurement: the internal recording of
// format8-fw7.*'s first record gives the three sound files of a whole recording, the second
// record (nothing recorded) none (tests/data/README: format8-fw7.SSD, .SFS, .SSC).
TEST_F(SoundFixture, Firmware7SoundFilesByteForByte) {
    useSonic(7);
    writeDad(firmware7Records());
    ASSERT_TRUE(convert());
    expectSoundFilesAsFixtures("format8-fw7.");
    EXPECT_EQ(QDir(ssdFolder()).entryList(QDir::Files).size(), 3);
}

// The Yelka's valid recording (201) of format8-yelka.*: its SSD with the Yelka's labels and the
// version byte 0 (register 325 left 0), the SFS of kind 1 and the summary (tests/data/README:
// format8-yelka.SSD, .SFS, .SSC).
TEST_F(SoundFixture, YelkaSoundFilesByteForByte) {
    useYelka();
    writeDad(yelkaRecords());
    ASSERT_TRUE(convert());
    expectSoundFilesAsFixtures("format8-yelka.");
}

// The CTD at firmware 8 keeps its conductivity constants in the degree-5 set at 320 (no second
// set at 530): the CT variant's group 32, 208, 115 gives the same files as at firmware 9
// (tests/data/README: format3-ct.*).
TEST_F(SensorRecordsTest, Format3AtFirmware8FilesByteForByte) {
    useCtdAtFirmware8(3);
    writeDad(groups({{800, 2000}}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 3);
    expectFilesAsFixtures(QStringLiteral("format3-ct."), {"DAT", "DAB", "BCD"});
}

// The sonic below firmware 9: at 7 one recording a measurement, so the second record's group
// follows the first recording directly; at 8 a channel-flag byte (37) in place of recordings,
// written as its number. Both keep the three channel lines (tests/data/README: format8-fw7.*,
// format8-fw8.*).
TEST_F(SoundFixture, EarlierFirmwaresFilesByteForByte) {
    struct Case {
        uint8_t Firmware;
        std::vector<uint8_t> Dad;
        const char* Prefix;
    };
    for (const Case& c :
         {Case{7, firmware7Records(), "format8-fw7."}, Case{8, logicRecord(), "format8-fw8."}}) {
        SCOPED_TRACE(c.Prefix);
        useSonic(c.Firmware);
        writeDad(c.Dad);
        ASSERT_TRUE(convert());
        EXPECT_EQ(presenter->CallCount(), 0u);
        expectFilesAsFixtures(QString::fromLatin1(c.Prefix), {"DAT", "DAB"});
    }
}

// The Kvo Tarvo-HRT from firmware 5 converts as format 14: interval 1 active (0x08) with N = 3
// gives heart record, pair (T1 = Y = 992 -> 21.00 first, then T2 = X = 960 -> 20.00, heart
// rate and quality index missing), heart record (tests/data/README: format14-model23.*).
TEST_F(HeartFixture, Format14OfModel23FilesByteForByte) {
    ImageBuilder b = heartRecorder(KvoHeartNr, 5, 0x08, 3);
    startInRegisters(b);
    useImage(b);
    writeDad(join({heart(), pairRecord(), heart()}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 14);
    expectFilesAsFixtures(QStringLiteral("format14-model23."), {"DAT", "DAB"});
}

// The CT variant with a second group whose conductivity count 4095 is above the full-scale
// limit: one "Conduc" DV line in the salinity's report, and the summary with its conductivity
// block and no pressure block (tests/data/README: format3-ct.OOR; @DIR@ the test's folder).
TEST_F(CtFixture, OutOfRangeReportByteForByte) {
    writeDad(groups({{800, 2000}, {800, 4095}}));
    ASSERT_TRUE(convert());
    expectFileAsFixture(QStringLiteral("OOR"), "format3-ct.OOR");
}

// The conversion report of the CT variant's one group, byte for byte (tests/data/README:
// format3-ct.CIT; @DIR@ the test's folder, @VERSION@ the program's version).
TEST_F(CtFixture, ConversionReportByteForByte) {
    writeDad(groups({{800, 2000}}));
    TConvertDataArgs args;
    args.MeasurementFileName = path(QStringLiteral("MID"));
    oor = TConversionOorRecords{};
    ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
    ASSERT_TRUE(CreateConversionReport(CurrentRecorder(), path(QStringLiteral("DAT")), args, oor));
    const QByteArray got = ReadFileBytes(path(QStringLiteral("CIT")));
    QByteArray want = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/format3-ct.CIT"));
    ASSERT_FALSE(want.startsWith("<missing"));
    want.replace("@DIR@", dir.path().toUtf8());
    want.replace("@VERSION@", GetFileVersionText().toUtf8());
    EXPECT_EQ(got, want) << got.toStdString();
}

// The Yelka (firmware 5, "Ö0123"): one recording a measurement; a valid recording (201) then
// nothing recorded (52) in the next record (tests/data/README: format8-yelka.*).
TEST_F(SensorRecordsTest, YelkaFilesByteForByte) {
    useYelka();
    writeDad(SoundFixture::yelkaRecords());
    ASSERT_TRUE(convert());
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format8-yelka."), {"DAT", "DAB"});
}

// The Kvo TarvoRF-HRT (model 26, firmware 1) with the records of format14-model23.*
// (tests/data/README: format14-model26.*).
TEST_F(HeartFixture, Format14OfModel26FilesByteForByte) {
    ImageBuilder b = heartRecorder(KvoHeartRFnr, 1, 0x08, 3);
    startInRegisters(b);
    useImage(b);
    writeDad(join({heart(), pairRecord(), heart()}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 14);
    expectFilesAsFixtures(QStringLiteral("format14-model26."), {"DAT", "DAB"});
}

} // namespace
