// The converters of formats 1, 2, 15 and 20 and the temperature-only and pressure-only pairs,
// driven record by record the way the pass drives them (pair flags, first group, T1, converter),
// with the model-2 constants of the golden fixture:
//   temperature = -10 + code / 32   (960 -> 20 °C, 1280 -> 30, 2240 -> 60, 2400 -> 65)
//   pressure    = code / 512 bar    (1280 -> 2.5 bar, 1536 -> 3.0)
//   reference temperature = -10 + 960 / 32 = 20 °C; with PressTrefCoeffs c1 = 0.5 the code is
//   corrected by 0.5 * (20 - T): at 60 °C 1280 - 20 = 1260 (2.461 bar), at 65 °C 1257.5.
//   PU step at T >= 60: 1.393^(T - 60) * seconds / 60 (65 °C for 60 s: 5.2451);
//   CO2 = exp(2617.25 / (T + 273.15) - 10.73797) * (bar + 1.013) * 10 (20 °C 2.5 bar: 5.75,
//   60 °C: 1.97, 65 °C: 1.75).
#include "conversion/TempPressureRecords.h"
#include "core/EditionNames.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "core/UnitSettings.h"
#include "platform/DateTime.h"

#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OorLines.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/Statistics.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"

#include <QBuffer>
#include <QString>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <cmath>
#include <functional>
#include <memory>

namespace {

RArrayOfLoggerType allModels() {
    RArrayOfLoggerType models;
    for (int m = 0; m < LoggerTypeCount; ++m)
        models.push_back(static_cast<TLoggerType>(m));
    return models;
}

// A three-byte group holding X = b0 + (b2 and 15) * 256 and Y = b1 + (b2 shr 4) * 256.
std::array<uint16_t, 10> pair12(uint16_t x, uint16_t y) {
    std::array<uint16_t, 10> a{};
    a[0] = x & 0xFF;
    a[1] = y & 0xFF;
    a[2] = static_cast<uint16_t>(((y >> 8) << 4) | (x >> 8));
    return a;
}

uint16_t tempCode(double celsius) {
    return static_cast<uint16_t>((celsius + 10) * 32);
}

// One text output of the pass.
struct Output {
    Output() {
        buffer.open(QIODevice::WriteOnly);
        writer.open(&buffer);
    }
    QStringList lines() {
        writer.close();
        QStringList l = QString::fromLatin1(buffer.data()).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    QBuffer buffer;
    TextWriter writer;
};

class TempPressureRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAll();
        CreateCurrentLogger(allModels());
        EditionIndex = 2;
        useModel(KvoBrivoNr, 12);
        SetRecorderDateTime(CurrentRecorder().MidSchedule.Start, 24, 5, 1, 12, 0, 0);
        CurrentRecorder().MidSchedule.StartDelay = 60;
        everyMinute();

        DataFileFormatSettings() = TDataFileFormatSettings{1, 0, 0, 0, 0, 0}; // point, TAB, one column
        ApplyDateTimeFormat();
        TempUnitSetting = {0, 2};
        PressUnitSetting = {0, 3};
        PuUnitSetting = {2, 2};

        state.TempCoeffs[0] = -10;
        state.TempCoeffs[1] = 0.03125L;
        state.PressCoeffs[1] = 0.001953125L;
        state.PressTrefCoeffs[0] = 960;
        state.ReferenceTemperature = 20;

        ResetChannelStatistics();
        tempOor.Dv.LastGood = 1000;
        tempOor.Uv.LastGood = 15;
        pressOor.Dv.LastGood = 1000;
        pressOor.Uv.LastGood = 10;
        bpd.SetChannelCount(2);
    }
    void TearDown() override { resetAll(); }

    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetIdDecoding();
        ResetConversionSettings();
        ResetDataFileFormat();
        ResetChannelStatistics();
    }

    static void useModel(TLoggerType model, uint8_t firmware) {
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        ResizeMemoryImages(model);
    }

    void everyMinute() {
        state.Time.IntervalSeconds.fill(60);
        state.Time.IntervalCounts.fill(100000);
        state.Time.IntervalOrder.fill(1);
    }

    // The pass's context and new outputs; made once the settings of the test are in place.
    void open(uint8_t Format) {
        format = Format;
        dat = std::make_unique<Output>();
        dab = std::make_unique<Output>();
        oor = std::make_unique<Output>();
        oorLines = std::make_unique<TOorLineWriter>(oor->writer, state.Time);
        ctx.TempOor = &tempOor;
        ctx.PressOor = &pressOor;
        ctx.Window = &window;
        ctx.Recorder = &CurrentRecorder();
        ctx.Dat = &dat->writer;
        ctx.Dab = &dab->writer;
        ctx.OorLines = oorLines.get();
        ctx.BpdSet = &bpd;
        ctx.History = &history;
    }

    // Back to the first measurement with new outputs (the dive-shift history is kept).
    void newPass(uint8_t Format) {
        rec = TPassRecord{};
        state.Time = TMeasurementTimeState{};
        state.Pasteurisation = TPasteurisationState{};
        everyMinute();
        ResetChannelStatistics();
        open(Format);
    }

    // One record as the pass hands it over.
    void record(const std::array<uint16_t, 10>& raw) {
        ASSERT_TRUE(oorLines) << "open() first";
        const TLoggerType model = CurrentLogger->GetLoggerType();
        if (HasIntervalChannelFlags() && rec.MeasurementNumber > 0)
            SetIntervalPairFlags(model, state, rec, CurrentRecorder());
        UnpackFirstGroup(format, model, raw, rec);
        if (FirstTemperatureSampleDue(model, CurrentLogger->Firmware, format, rec))
            DoTemperatureSample(state, rec, ctx);
        switch (format) {
        case 1:
            ConvertTemperatureOnly(state, rec, ctx);
            break;
        case 2:
            ConvertPressureOnly(state, rec, ctx);
            break;
        case 15:
            ConvertTemperatureWord(state, rec, ctx);
            break;
        default:
            ConvertTempPressure(state, rec, ctx);
            break;
        }
    }
    void full(double celsius, uint16_t pressureCode) { record(pair12(tempCode(celsius), pressureCode)); }

    static void interval(int i, bool active, bool primary, uint8_t n) {
        TIntervalChannel& c = CurrentRecorder().IntervalChannels[static_cast<std::size_t>(i)];
        c.Active = active;
        c.Primary = active && primary;
        c.Secondary = active && !primary;
        c.Channel = n;
    }

    static const TChannelStatistics& stats(int channel) {
        return ChannelStatistics().Channel[static_cast<std::size_t>(channel)];
    }

    TConversionState state;
    TPassRecord rec;
    TRecordContext ctx;
    TOOR tempOor, pressOor;
    TConvertWindow window;
    std::vector<uint16_t> history;
    std::unique_ptr<Output> dat, dab, oor;
    std::unique_ptr<TOorLineWriter> oorLines;
    TData bpd;
    uint8_t format = 20;
};

} // namespace

// --- Format 20 ---------------------------------------------------------------------------------

// The golden fixture's four records, and its variant with a temperature-corrected pressure.
TEST_F(TempPressureRecordsTest, FullRecordsOfThePasteurisationRecorder) {
    open(20);
    for (double t : {20.0, 60.0, 65.0, 20.0})
        full(t, 1280);

    EXPECT_EQ(dat->lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t0.00\t5.75",
                                         "2\t01.05.24 12:02:00\t60.00\t2.500\t1.00\t1.97",
                                         "3\t01.05.24 12:03:00\t65.00\t2.500\t6.25\t1.75",
                                         "4\t01.05.24 12:04:00\t20.00\t2.500\t6.25\t5.75"}));
    EXPECT_EQ(dab->lines(),
              (QStringList{"1\t01.05.24 12:01:00\t960\t1280", "2\t01.05.24 12:02:00\t2240\t1280",
                           "3\t01.05.24 12:03:00\t2400\t1280", "4\t01.05.24 12:04:00\t960\t1280"}));
    EXPECT_EQ(oor->lines(), (QStringList{"\t2\t01.05.24 12:02:00\tTemp\t60.00\tUV-max  \t",
                                         "\t3\t01.05.24 12:03:00\tTemp\t65.00\tUV-max  \t"}));

    ASSERT_EQ(bpd.RowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(bpd.GetMeasNr(row), uint32_t(row + 1));
        EXPECT_EQ(bpd.GetChannelValues(0)[std::size_t(row)], 1280.0);
        EXPECT_EQ(bpd.GetChannelValues(1)[std::size_t(row)], 0.0);
    }
    EXPECT_DOUBLE_EQ(bpd.GetTimes()[0], EncodeDate(2024, 5, 1) + EncodeTime(12, 1, 0, 0));

    EXPECT_EQ(stats(1).Count, 4);
    EXPECT_EQ(stats(1).RawMin, 960);
    EXPECT_EQ(stats(1).RawMax, 2400);
    EXPECT_EQ(stats(2).Count, 4);
    EXPECT_EQ(stats(2).RawMax, 1280);
    EXPECT_NEAR(double(stats(2).ValueMax), 2.5, 1e-12);
    EXPECT_NEAR(double(state.Pasteurisation.PuTotal), 1 + std::pow(1.393, 5), 1e-12);
    EXPECT_EQ(state.Pasteurisation.SecondsAbove, 120);
    EXPECT_EQ(state.Pasteurisation.Co2MaxText, QStringLiteral("5.75"));
    EXPECT_EQ(tempOor.Uv.Detected, 2);
    EXPECT_EQ(rec.MeasurementNumber, 4);
    EXPECT_EQ(rec.LastMeasurementNumber, 4);
    EXPECT_EQ(rec.LastLineCount, 4);
    EXPECT_EQ(rec.SavedMeasurements, 4);
}

TEST_F(TempPressureRecordsTest, PressureCorrectedWithTheRecordsTemperature) {
    state.PressTrefCoeffs[1] = 0.5L;
    open(20);
    full(60, 1280);
    full(20, 1280);
    const QStringList lines = dat->lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1\t01.05.24 12:01:00\t60.00\t2.461\t1.00\t")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2\t01.05.24 12:02:00\t20.00\t2.500\t")))
        << lines[1].toStdString();
    // The raw-value file keeps the code as read; the BPD rows the corrected code.
    EXPECT_EQ(dab->lines().first(), QStringLiteral("1\t01.05.24 12:01:00\t2240\t1280"));
    EXPECT_EQ(bpd.GetChannelValues(0)[0], 1260.0);
    EXPECT_EQ(bpd.GetChannelValues(1)[0], -20.0);
    EXPECT_EQ(bpd.GetChannelValues(0)[1], 1280.0);
}

// A burst interval of format 20: ten lines in the same second, the ms after the decimal
// separator, then the next second.
TEST_F(TempPressureRecordsTest, TenSampleBurst) {
    useModel(KvoPelorNr, 14);
    DataFileFormatSettings().DP = 0; // comma
    ApplyDateTimeFormat();
    CurrentRecorder().IntervalChannels[1].OptionFlag = true;
    // The pass copies the interval's options, its channel's flag among them, at set-up.
    ReadChannelOptionBits(state, rec, CurrentRecorder());
    open(20);
    for (int i = 0; i < 11; ++i)
        full(20, 1280);
    const QStringList lines = dat->lines();
    ASSERT_EQ(lines.size(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("%1\t01.05.24 12:01:00,%2\t20,00\t2,500")
                                .arg(i + 1)
                                .arg(i * 100, 3, 10, QChar(u'0')));
    EXPECT_EQ(lines[10], QStringLiteral("11\t01.05.24 12:02:00,000\t20,00\t2,500"));
}

// The raw column and the DV line show the code as read (the pressure line the corrected code);
// the replacement appears in the correction column and in the converted value only.
TEST_F(TempPressureRecordsTest, OutOfRangeCodeShownAsRead) {
    ConversionSettings().OorDvCorrection = OorLastValue;
    state.PassDvSource = DvSourceUser;
    ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceUser] = 100;
    ConversionSettings().DvLimitMax[OorDvChannel::Temp][DvSourceUser] = 4000;
    ConversionSettings().DvLimitMin[OorDvChannel::Press][DvSourceUser] = 100;
    ConversionSettings().DvLimitMax[OorDvChannel::Press][DvSourceUser] = 4000;
    open(20);
    full(20, 1280);
    record(pair12(4095, 0));
    EXPECT_EQ(dab->lines().last(), QStringLiteral("2\t01.05.24 12:02:00\t4095\t0"));
    EXPECT_EQ(dat->lines().last().section(u'\t', 2, 3), QStringLiteral("20.00\t2.500"));
    EXPECT_EQ(oor->lines(), (QStringList{"\t2\t01.05.24 12:02:00\tTemp\t4095\tDV-max  \t960",
                                         "\t2\t01.05.24 12:02:00\tPress\t0\tDV-min  \t1280"}));
    // The statistics count the replacement, as they count its value.
    EXPECT_EQ(stats(1).RawMax, 960);
}

// CO2 takes the pressure in bar whatever unit the data file shows.
TEST_F(TempPressureRecordsTest, Co2FromBarInAnyPressureUnit) {
    PressUnitSetting = {1, 2}; // metres of fresh water: 2.5 bar * 10.197162 = 25.49 m
    ConversionSettings().UseSeawaterDensity = false;
    open(20);
    full(20, 1280);
    EXPECT_EQ(dat->lines(), QStringList{"1\t01.05.24 12:01:00\t20.00\t25.49\t0.00\t5.75"});
}

// --- Pairs -------------------------------------------------------------------------------------

// Interval with the temperature as primary sensor, a full record every third measurement. The
// pair holds its earlier sample in the high nibbles: 30 °C first, then 60 °C.
TEST_F(TempPressureRecordsTest, TemperatureOnlyPair) {
    useModel(KvoBrivoNr, 13);
    interval(1, true, true, 3);
    open(20);
    full(20, 1280);
    record(pair12(tempCode(60), tempCode(30)));
    EXPECT_TRUE(rec.TOnlyPair);
    EXPECT_EQ(state.Time.IntervalSampleCounter, 2);
    full(20, 1280);
    EXPECT_FALSE(rec.TOnlyPair);
    EXPECT_EQ(state.Time.IntervalSampleCounter, 0);

    EXPECT_EQ(dat->lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t0.00\t5.75",
                                         "2\t01.05.24 12:02:00\t30.00\t____\t0.00\t____",
                                         "3\t01.05.24 12:03:00\t60.00\t____\t1.00\t____",
                                         "4\t01.05.24 12:04:00\t20.00\t2.500\t1.00\t5.75"}));
    EXPECT_EQ(dab->lines().mid(1, 2),
              (QStringList{"2\t01.05.24 12:02:00\t1280\t____", "3\t01.05.24 12:03:00\t2240\t____"}));
    EXPECT_EQ(bpd.RowCount(), 2); // the full records only
    EXPECT_EQ(stats(1).Count, 4);
    EXPECT_EQ(stats(2).Count, 2);
}

// Pressure as primary sensor: the pair is corrected with the temperature of the last full
// record (65 °C: 1280 -> 1257.5), has no temperature and no CO2, adds no PU and, having no
// temperature at or above the limit, ends the time above it at its first sample (12:02).
TEST_F(TempPressureRecordsTest, PressureOnlyPair) {
    useModel(KvoBrivoNr, 13);
    state.PressTrefCoeffs[1] = 0.5L;
    interval(1, true, false, 3);
    open(20);
    full(65, 1280);
    const TPasteurisationState before = state.Pasteurisation;
    record(pair12(1280, 1536));
    EXPECT_TRUE(rec.POnlyPair);
    EXPECT_EQ(state.Time.IntervalSampleCounter, 2);

    const QStringList lines = dat->lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("2\t01.05.24 12:02:00\t____\t2.456\t5.25\t____"));
    // (1536 + 10 - 32.5) / 512
    EXPECT_EQ(lines[2], QStringLiteral("3\t01.05.24 12:03:00\t____\t2.956\t5.25\t____"));
    EXPECT_EQ(dab->lines().mid(1),
              (QStringList{"2\t01.05.24 12:02:00\t____\t1280", "3\t01.05.24 12:03:00\t____\t1536"}));
    EXPECT_EQ(state.Pasteurisation.PuTotal, before.PuTotal);
    EXPECT_EQ(state.Pasteurisation.SecondsAbove, before.SecondsAbove);
    EXPECT_EQ(before.EndTime, 0);
    EXPECT_EQ(state.Pasteurisation.StartTime, EncodeDate(2024, 5, 1) + EncodeTime(12, 1, 0, 0));
    EXPECT_EQ(state.Pasteurisation.EndTime, EncodeDate(2024, 5, 1) + EncodeTime(12, 2, 0, 0));
    ASSERT_EQ(bpd.RowCount(), 3);
    EXPECT_EQ(bpd.GetChannelValues(0)[1], 1258.0); // 1257.5 rounded to even
    EXPECT_EQ(bpd.GetChannelValues(1)[1], -22.0);
    EXPECT_EQ(stats(1).Count, 1);
    EXPECT_EQ(stats(2).Count, 3);
}

// When the first sample of a pair closes its interval, the pair is the first two
// measurements of the next one.
TEST_F(TempPressureRecordsTest, IntervalChangesAtThePairsFirstSample) {
    useModel(KvoBrivoNr, 13);
    // The first measurement opens the schedule; the next one completes interval 1.
    state.Time.IntervalCounts[1] = 1;
    state.Time.IntervalSeconds[2] = 30;
    state.Time.IntervalOrder[2] = 2;
    interval(1, true, true, 0);
    interval(2, true, true, 0);
    open(20);
    full(20, 1280);
    record(pair12(tempCode(20), tempCode(20)));
    EXPECT_TRUE(rec.TOnlyPair);
    EXPECT_EQ(state.Time.CurrentInterval, 2);
    EXPECT_EQ(state.Time.CountInInterval, 2);
    EXPECT_EQ(state.Time.IntervalSampleCounter, 2);
    record(pair12(tempCode(20), tempCode(20)));
    EXPECT_EQ(state.Time.CountInInterval, 4);
    EXPECT_EQ(state.Time.IntervalSampleCounter, 4);

    QStringList times;
    for (const QString& l : dat->lines())
        times << l.section(u'\t', 1, 1);
    EXPECT_EQ(times, (QStringList{"01.05.24 12:01:00", "01.05.24 12:02:00", "01.05.24 12:02:30",
                                  "01.05.24 12:03:00", "01.05.24 12:03:30"}));
}

// When the interval after the pair's first sample holds a single measurement, the second
// sample closes it too: the pair is not counted into the interval after that, which starts
// afresh. Schedule 60 s x 1, 30 s x 1, 10 s x 3, then 60 s (the last two without a primary
// sensor):
//   1 full record 12:01:00 (opens the schedule), 2 pair 12:02:00 (+60, closes interval 1),
//   3 pair 12:02:30 (+30, closes interval 2), 4..6 full 12:02:40, 12:02:50, 12:03:00 (+10 each,
//   the third closes interval 3), 7 full 12:04:00 (+60).
// Counting the pair as two measurements of interval 3 would close it after one (12:02:40, then
// 12:03:40, 12:04:40, 12:05:40).
TEST_F(TempPressureRecordsTest, PairAcrossTwoIntervalsOfOneMeasurement) {
    useModel(KvoBrivoNr, 13);
    state.Time.IntervalCounts[1] = 1;
    state.Time.IntervalCounts[2] = 1;
    state.Time.IntervalSeconds[2] = 30;
    state.Time.IntervalCounts[3] = 3;
    state.Time.IntervalSeconds[3] = 10;
    state.Time.IntervalOrder[2] = 2;
    state.Time.IntervalOrder[3] = 3;
    state.Time.IntervalOrder[4] = 4;
    interval(1, true, true, 0);
    interval(2, true, true, 0);
    interval(3, false, false, 0);
    interval(4, false, false, 0);
    open(20);
    full(20, 1280);
    record(pair12(tempCode(20), tempCode(20)));
    EXPECT_TRUE(rec.TOnlyPair);
    EXPECT_EQ(state.Time.CurrentInterval, 3);
    EXPECT_EQ(state.Time.CountInInterval, 0);
    EXPECT_EQ(state.Time.IntervalSampleCounter, 0);
    for (int i = 0; i < 4; ++i)
        full(20, 1280);

    QStringList times;
    for (const QString& l : dat->lines())
        times << l.section(u'\t', 1, 1);
    EXPECT_EQ(times,
              (QStringList{"01.05.24 12:01:00", "01.05.24 12:02:00", "01.05.24 12:02:30", "01.05.24 12:02:40",
                           "01.05.24 12:02:50", "01.05.24 12:03:00", "01.05.24 12:04:00"}));
}

// --- Formats 1, 2 and 15 -------------------------------------------------------------------------

// The temperature-only variant: the group's high nibbles hold the earlier sample; PU but no CO2.
TEST_F(TempPressureRecordsTest, TemperatureOnlyFormat) {
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 1;
    open(1);
    record(pair12(tempCode(60), tempCode(20)));
    EXPECT_EQ(dat->lines(),
              (QStringList{"1\t01.05.24 12:01:00\t20.00\t0.00", "2\t01.05.24 12:02:00\t60.00\t1.00"}));
    EXPECT_EQ(dab->lines(), (QStringList{"1\t01.05.24 12:01:00\t960", "2\t01.05.24 12:02:00\t2240"}));
    EXPECT_EQ(oor->lines(), QStringList{"\t2\t01.05.24 12:02:00\tTemp\t60.00\tUV-max  \t"});
    EXPECT_EQ(stats(1).Count, 2);
    EXPECT_EQ(rec.LastMeasurementNumber, 2);
}

// The pressure-only variant corrects every pressure with the reference temperature, or with
// the fixed pressure temperature (30 °C: 1280 + 0.5 * (20 - 30) = 1275) when TempCorPonly.
TEST_F(TempPressureRecordsTest, PressureOnlyFormat) {
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 2;
    state.PressTrefCoeffs[1] = 0.5L;
    ConversionSettings().FixedPressureTemperature = 30;
    for (const auto& [corPonly, first, second, pcorbin] :
         {std::tuple{false, "2.500", "3.000", 1536.0}, std::tuple{true, "2.490", "2.990", 1531.0}}) {
        ConversionSettings().TempCorPonly = corPonly;
        newPass(2);
        record(pair12(1280, 1536));
        EXPECT_EQ(dat->lines(), (QStringList{QStringLiteral("1\t01.05.24 12:01:00\t") + first,
                                             QStringLiteral("2\t01.05.24 12:02:00\t") + second}))
            << corPonly;
        EXPECT_EQ(dab->lines(), (QStringList{"1\t01.05.24 12:01:00\t1280", "2\t01.05.24 12:02:00\t1536"}));
        EXPECT_EQ(stats(1).Count, 0);
        EXPECT_EQ(stats(2).Count, 2);
        EXPECT_EQ(bpd.GetChannelValues(0).back(), pcorbin);
    }
}

TEST_F(TempPressureRecordsTest, SixteenBitTemperatureFormat) {
    useModel(MoorlinMiniNr, 22);
    open(15);
    std::array<uint16_t, 10> raw{};
    raw[0] = 0xC0; // 960, low byte first
    raw[1] = 0x03;
    record(raw);
    EXPECT_EQ(dat->lines(), QStringList{"1\t01.05.24 12:01:00\t20.00"});
    EXPECT_EQ(dab->lines(), QStringList{"1\t01.05.24 12:01:00\t960"});
    EXPECT_EQ(stats(1).Count, 1);
}

// --- Convert window and statistics ---------------------------------------------------------------

// Outside the window a measurement is counted and timed but writes nothing, and adds nothing
// to the statistics: in format 20's full record as in format 1's two samples.
TEST_F(TempPressureRecordsTest, MeasurementsOutsideTheWindow) {
    window.Ranged = true;
    window.From = 2;
    window.To = 3;
    open(20);
    for (int i = 0; i < 4; ++i)
        full(20, 1280);
    const QStringList lines = dat->lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2\t01.05.24 12:02:00\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\t01.05.24 12:03:00\t")));
    EXPECT_EQ(stats(1).Count, 2);
    EXPECT_EQ(bpd.RowCount(), 2);
    EXPECT_EQ(rec.SavedMeasurements, 2);

    // Format 1: measurements 1..4, the window 2..3 cuts through both records.
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 1;
    newPass(1);
    record(pair12(tempCode(20), tempCode(20)));
    record(pair12(tempCode(20), tempCode(20)));
    EXPECT_EQ(dat->lines().size(), 2);
    EXPECT_EQ(stats(1).Count, 2);
    EXPECT_EQ(rec.SavedMeasurements, 2);
}

// --- Pasteurisation at an interval change ----------------------------------------------------

// A measurement's PU step counts the interval in force once it is stamped: the gap to the next
// measurement. Schedule: interval 1 60 s x 1, interval 2 30 s x 2, interval 3 120 s x 1, order
// 1, 2, 3 and then unprogrammed entries (0), which continue with interval 1. Stamping measurement
// n > 1 steps by the current interval and counts it; reaching the count moves to the next entry:
//   n  time      stepped by  in force after  T (°C)  PU step (limit 60 °C)              total
//   1  12:01:00  start delay  1: 60 s        65      1.393^5  * 60/60  = 5.245122         5.25
//   2  12:02:00  1 (1 of 1)   2: 30 s        65      1.393^5  * 30/60  = 2.622561         7.87
//   3  12:02:30  2 (1 of 2)   2: 30 s        70      1.393^10 * 30/60  = 13.755652       21.62
//   4  12:03:00  2 (2 of 2)   3: 120 s       60      1.393^0  * 120/60 = 2               23.62
//   5  12:05:00  3 (1 of 1)   1: 60 s        65      1.393^5  * 60/60  = 5.245122        28.87
//   6  12:06:00  1 (1 of 1)   1: 60 s        20      below the limit: 0                  28.87
// (1.393^5 = 5.2451218540, 1.393^10 = 27.5113032632.) Seconds at or above the limit:
// 60 + 30 + 30 + 120 + 60 = 300. The length in force before the stamp would give 60, 60, 30,
// 30, 120: 25.87 and 300 s, counting the first gap twice.
TEST_F(TempPressureRecordsTest, PasteurisationCountsTheIntervalInForceAfterTheStamp) {
    const std::array<double, 6> celsius{65, 65, 70, 60, 65, 20};
    const QStringList totals{"5.25", "7.87", "21.62", "23.62", "28.87", "28.87"};
    const QStringList times{"01.05.24 12:01:00", "01.05.24 12:02:00", "01.05.24 12:02:30",
                            "01.05.24 12:03:00", "01.05.24 12:05:00", "01.05.24 12:06:00"};
    struct Case {
        const char* name;
        uint8_t format;
        int puColumn;
        std::function<void()> setUp;
        std::function<void()> feed;
    };
    const Case cases[] = {
        {"format 20, full records", 20, 4, [] {},
         [&] {
             for (double t : celsius)
                 full(t, 1280);
         }},
        {"format 1, two samples a record", 1, 3,
         [] {
             CurrentLogger->ConnectedTVariant = true;
             CurrentRecorder().VariantIndex = 1;
         },
         [&] {
             for (std::size_t i = 0; i < 6; i += 2)
                 record(pair12(tempCode(celsius[i + 1]), tempCode(celsius[i])));
         }},
        {"format 20, temperature-only pairs after a full record", 20, 4,
         [] {
             useModel(KvoBrivoNr, 13);
             for (int i = 1; i <= 3; ++i)
                 interval(i, true, true, 0);
         },
         [&] {
             full(celsius[0], 1280);
             record(pair12(tempCode(celsius[2]), tempCode(celsius[1])));
             record(pair12(tempCode(celsius[4]), tempCode(celsius[3])));
             record(pair12(tempCode(20), tempCode(celsius[5])));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the fixture's own start.
        TearDown();
        SetUp();
        c.setUp();
        newPass(c.format);
        state.Time.IntervalSeconds = {0, 60, 30, 120, 60, 60, 60, 60};
        state.Time.IntervalCounts = {0, 1, 2, 1, 1, 1, 1, 1};
        state.Time.IntervalOrder.fill(0);
        state.Time.IntervalOrder[1] = 1;
        state.Time.IntervalOrder[2] = 2;
        state.Time.IntervalOrder[3] = 3;
        c.feed();

        const QStringList lines = dat->lines();
        ASSERT_GE(lines.size(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(lines[i].section(u'\t', 1, 1), times[i]) << i + 1;
            EXPECT_EQ(lines[i].section(u'\t', c.puColumn, c.puColumn), totals[i]) << i + 1;
        }
        EXPECT_NEAR(double(state.Pasteurisation.PuTotal),
                    std::pow(1.393, 5) * (1 + 0.5 + 1) + std::pow(1.393, 10) * 0.5 + 2, 1e-12);
        EXPECT_EQ(state.Pasteurisation.SecondsAbove, 300);
    }
}

// --- Dive shift ----------------------------------------------------------------------------------

// Pass 1 keeps one raw temperature per measurement, pass 2 takes each one Shift later: both
// halves of a format-1 record move by the same count.
TEST_F(TempPressureRecordsTest, DiveShiftMovesBothSamplesOfARecord) {
    ConversionSettings().DiveShift = TDiveShift{true, 0, 100, 1};
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 1;
    open(1);
    for (uint16_t k = 0; k < 3; ++k)
        record(pair12(uint16_t(1001 + 2 * k), uint16_t(1000 + 2 * k)));
    EXPECT_EQ(history, (std::vector<uint16_t>{1000, 1001, 1002, 1003, 1004, 1005}));

    // Pass 2 over the same records.
    newPass(1);
    ctx.RecordHistory = false;
    for (uint16_t k = 0; k < 3; ++k)
        record(pair12(uint16_t(1001 + 2 * k), uint16_t(1000 + 2 * k)));
    QStringList raws;
    for (const QString& l : dab->lines())
        raws << l.section(u'\t', 2, 2);
    EXPECT_EQ(raws, (QStringList{"1001", "1002", "1003", "1004", "1005", "1005"}));
    EXPECT_EQ(history.size(), 6u);
}

// Pressure-only measurements keep the history in step, so the temperatures after them are
// still taken from the right measurement.
TEST_F(TempPressureRecordsTest, DiveShiftHistoryStaysInStepOverPressurePairs) {
    useModel(KvoBrivoNr, 13);
    ConversionSettings().DiveShift = TDiveShift{true, 0, 100, 1};
    interval(1, true, false, 3);
    open(20);
    full(20, 1280);
    record(pair12(1280, 1280));
    EXPECT_TRUE(rec.POnlyPair);
    full(30, 1280);
    EXPECT_EQ(history, (std::vector<uint16_t>{960, 960, 960, 1280}));
}
