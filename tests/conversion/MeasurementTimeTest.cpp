// Measurement time stamps: the schedule from the measurement image or the sequence definition,
// the recorder's calendar, the Moorlin two-interval cycle, the time linear adjustment, the
// elapsed and converted counters, the date/time texts, the rotation of a recycled raw file and
// the data sets of a conversion.
#include "conversion/MeasurementTime.h"
#include "conversion/Accel3dRecords.h"
#include "conversion/MagHeading.h"
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/RecorderBase.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include "conversion/ConversionSettings.h"
#include "conversion/ConversionState.h"
#include "conversion/RecordFormats.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "recorder/MemoryImages.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

RArrayOfLoggerType allModels() {
    RArrayOfLoggerType models;
    for (int m = 0; m < LoggerTypeCount; ++m)
        models.push_back(static_cast<TLoggerType>(m));
    return models;
}

class DefinitionFake : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return two; }
    void EstimateNmsDuration(uint8_t) override {}
    bool AskTemplateDescription() override { return true; }
    const TSequenceDefinition& CurrentSequenceDefinition() const override { return definition; }
    TTwoIntervalDefinitions two;
    TSequenceDefinition definition;
};

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MeasurementTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobalVariables();
        ResetLoggerTypeTables();
        ResetIdDecoding();
        ResetMemoryImages();
        ResetConversionSettings();
        ResetDataFileFormat();
        CreateCurrentLogger(allModels());
        SetSequenceServices(&fake);
        useModel(KvoBrivoNr, 10);
    }
    void TearDown() override {
        ResetMessagePresenter();
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetDataFileFormat();
        ResetConversionSettings();
        ResetMemoryImages();
        ResetIdDecoding();
        ResetLoggerTypeTables();
        ResetGlobalVariables();
    }
    void useModel(TLoggerType model, uint8_t firmware) {
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        ResizeMemoryImages(model);
    }
    void setReg(int reg, int value) { ASSERT_TRUE(SetImageByte(CurrentRecorder().MidImage, reg, static_cast<uint8_t>(value))); }
    static void startAt(int y, int m, int d, int h, int n, int s, Extended delay = 0) {
        SetRecorderDateTime(CurrentRecorder().MidSchedule.Start, static_cast<uint8_t>(y), static_cast<uint8_t>(m),
                            static_cast<uint8_t>(d), static_cast<uint8_t>(h), static_cast<uint8_t>(n),
                            static_cast<uint8_t>(s));
        CurrentRecorder().MidSchedule.Start.Second = static_cast<uint16_t>(s);
        CurrentRecorder().MidSchedule.StartDelay = delay;
    }
    // A single interval of Seconds, repeated for ever.
    static void everyInterval(TMeasurementTimeState& S, int32_t seconds) {
        S.IntervalSeconds.fill(seconds);
        S.IntervalCounts.fill(1000000);
        S.IntervalOrder.fill(1);
    }
    static QString stamp(const TMeasurementTimeState& S) { return S.DateText + u' ' + S.TimeText; }

    DefinitionFake fake;
    TMeasurementTimeState S;
};

} // namespace

// A start delay of 90 s becomes 120 s from the firmware that starts on whole minutes.
TEST_F(MeasurementTimeTest, StartDelayRoundsUpToAMinuteByFirmware) {
    for (const auto& [firmware, expected, elapsed] : {std::tuple{uint8_t(11), "01.06.24 10:02:00", 120},
                                                      std::tuple{uint8_t(10), "01.06.24 10:01:30", 90}}) {
        useModel(KvoTarvoNr, firmware);
        startAt(24, 6, 1, 10, 0, 0, 90);
        TMeasurementTimeState s;
        AdvanceMeasurementTime(s, 1);
        EXPECT_EQ(stamp(s), QString::fromLatin1(expected));
        EXPECT_EQ(ElapsedTime.Seconds, elapsed);
        EXPECT_EQ(ElapsedTime.Minutes, elapsed / 60);
    }
}

// The recorder's calendar: every fourth year a leap year (00 too), the year wraps after 99,
// carries through seconds, hours, days and months, and multi-day steps.
TEST_F(MeasurementTimeTest, CalendarOfTheRecorder) {
    const struct {
        int y, m, d, h, n, s;
        int32_t step;
        const char* expected;
    } cases[] = {
        {24, 2, 28, 12, 0, 0, 86400, "29.02.24 12:00:00"},
        {23, 2, 28, 12, 0, 0, 86400, "01.03.23 12:00:00"},
        {0, 2, 28, 0, 0, 0, 86400, "29.02.00 00:00:00"},
        {99, 12, 31, 8, 0, 0, 86400, "01.01.00 08:00:00"},
        {15, 1, 31, 23, 59, 30, 45, "01.02.15 00:00:15"},
        {15, 4, 30, 23, 0, 0, 3600, "01.05.15 00:00:00"},
        {15, 1, 1, 0, 0, 0, 40 * 86400 + 3661, "10.02.15 01:01:01"},
        {24, 12, 1, 0, 0, 0, 45 * 86400, "15.01.25 00:00:00"},
    };
    for (const auto& c : cases) {
        startAt(c.y, c.m, c.d, c.h, c.n, c.s);
        TMeasurementTimeState s;
        everyInterval(s, c.step);
        AdvanceMeasurementTime(s, 1);
        AdvanceMeasurementTime(s, 2);
        EXPECT_EQ(stamp(s), QString::fromLatin1(c.expected)) << c.expected;
        EXPECT_EQ(MeasurementDateTime(s), ParseDateTimeText(s.DateText, s.TimeText, false)) << c.expected;
    }
}

// A start date that no calendar has (31 April): the time stamps and the 3-axis and magnetometer
// time bases all start on the 1st of the month. Day numbers from 30 December 1899: 1 January
// 2024 is 36526 (1 January 2000) + 24 x 365 + 6 leap days = 45292; 1 April 2024 is 45292 + 31 +
// 29 + 31 = 45383; 1 November 2024 is 45292 + 305 = 45597; 1 February 2023 is 45292 - 365 + 31
// = 44958.
TEST_F(MeasurementTimeTest, AStartDateNoCalendarHasStartsEveryTimeBaseOnTheFirst) {
    const struct {
        int y, m, d;
        const char* stamp;
        int64_t day;
    } cases[] = {
        {24, 4, 31, "01.04.24 10:20:00", 45383},
        {24, 11, 31, "01.11.24 10:20:00", 45597},
        {23, 2, 29, "01.02.23 10:20:00", 44958},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        useModel(KvoBrivoNr, 10);
        for (auto [reg, v] : std::initializer_list<std::pair<int, int>>{
                 {18, c.d}, {19, c.m}, {20, c.y}, {21, 0}, {22, 20}, {23, 10}})
            setReg(reg, v);
        DecodeMidSchedule(false);
        TMeasurementTimeState s;
        everyInterval(s, 60);
        AdvanceMeasurementTime(s, 1);
        EXPECT_EQ(stamp(s), QString::fromLatin1(c.stamp));

        // Both drift factors with a slope that makes them the seconds since the 1st, 00:00:
        // 10 h 20 min = 37200 s at the first measurement, 37260 s at the second.
        const Extended first = static_cast<Extended>(c.day) * 86400;
        TMotionSettings o;
        o.DeploymentSeconds = first;
        o.DeploymentGravity = 0;
        o.GravitySlope = 9.80665L;
        o.FieldBaseSeconds = first;
        o.DeploymentField = 0;
        o.FieldSlope = 52379;
        EXPECT_NEAR(double(AccGainFactor(o, s)), 37200, 1e-6);
        EXPECT_NEAR(double(MagFieldDriftFactor(o, s)), 37200, 1e-6);
        AdvanceMeasurementTime(s, 2);
        EXPECT_NEAR(double(AccGainFactor(o, s)), 37260, 1e-6);
        EXPECT_NEAR(double(MagFieldDriftFactor(o, s)), 37260, 1e-6);
    }
}

// Model 2's schedule registers: hours, minutes and seconds in 67, 69, 70 and the count in 71/72
// of each interval; the order in 115..128, an entry of 0 or above 7 meaning interval 1.
TEST_F(MeasurementTimeTest, ScheduleFromModel2Registers) {
    setReg(69, 1);      // interval 1: 0 h 1 min 0 s
    setReg(71, 2);      // count 2
    setReg(67 + 7, 1);  // interval 2: 1 h
    setReg(70 + 7, 5);  //           5 s
    setReg(71 + 7, 44); // count 300
    setReg(72 + 7, 1);
    setReg(115, 2);
    setReg(116, 0);
    setReg(117, 9);
    EXPECT_EQ(LoadIntervalSchedule(S, CurrentRecorder(), false), 2);
    EXPECT_EQ(S.IntervalSeconds[1], 60);
    EXPECT_EQ(S.IntervalCounts[1], 2);
    EXPECT_EQ(S.IntervalSeconds[2], 3605);
    EXPECT_EQ(S.IntervalCounts[2], 300);
    EXPECT_EQ(S.CurrentInterval, 2);

    for (const auto& [order, first] : {std::pair{0, 1}, std::pair{9, 1}, std::pair{7, 7}}) {
        setReg(115, order);
        EXPECT_EQ(LoadIntervalSchedule(S, CurrentRecorder(), false), first) << order;
    }
}

// The two later encodings: minutes as a word (with seconds) from the first feature level, and
// seconds as a word, in minutes when bit 1 of the flag byte is set, from the word level.
TEST_F(MeasurementTimeTest, ScheduleRegisterEncodingsByFirmware) {
    useModel(KvoTarvoNr, 12);
    setReg(67, 90); // 90 minutes
    setReg(70, 7);
    setReg(67 + 7, 0x2C); // 300 minutes
    setReg(68 + 7, 0x01);
    LoadIntervalSchedule(S, CurrentRecorder(), false);
    EXPECT_EQ(S.IntervalSeconds[1], 5407);
    EXPECT_EQ(S.IntervalSeconds[2], 18000);

    useModel(KvoHeartNr, 1);
    setReg(67, 0x2C);
    setReg(68, 0x01);
    setReg(66 + 7, 2);
    setReg(68 + 7, 0);
    setReg(67 + 7, 5);
    LoadIntervalSchedule(S, CurrentRecorder(), false);
    EXPECT_EQ(S.IntervalSeconds[1], 300);
    EXPECT_EQ(S.IntervalSeconds[2], 300);
}

// A reconversion with the current definition: the multi-interval definition with its channel
// flags, or the single interval in all seven places with the order all 1; the MID intervals
// when the user chose them.
TEST_F(MeasurementTimeTest, ScheduleFromTheCurrentDefinition) {
    useModel(KvoBrivoNr, 13); // keeps interval channel flags
    TSequenceDefinition& def = fake.definition;
    def.MultiInterval = true;
    def.Intervals[0] = {0, 0, 10, 5, 1, 3};
    def.Intervals[1] = {1, 2, 3, 7, 2, 4};
    def.Order = {2, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    setReg(69, 1); // the MID image says otherwise

    ConversionSettings().UseMidIntervals = false;
    EXPECT_EQ(LoadIntervalSchedule(S, CurrentRecorder(), true), 2);
    EXPECT_EQ(S.IntervalSeconds[1], 10);
    EXPECT_EQ(S.IntervalCounts[1], 5);
    EXPECT_EQ(S.IntervalSeconds[2], 3723);
    EXPECT_TRUE(CurrentRecorder().IntervalChannels[1].Active);
    EXPECT_TRUE(CurrentRecorder().IntervalChannels[1].Primary);
    EXPECT_EQ(CurrentRecorder().IntervalChannels[1].Channel, 3);
    EXPECT_TRUE(CurrentRecorder().IntervalChannels[2].Secondary);
    EXPECT_FALSE(CurrentRecorder().IntervalChannels[2].Primary);
    EXPECT_FALSE(CurrentRecorder().IntervalChannels[3].Active);

    def.MultiInterval = false;
    def.SingleInterval = {0, 2, 30, 99};
    LoadIntervalSchedule(S, CurrentRecorder(), true);
    for (std::size_t k = 1; k <= 7; ++k) {
        EXPECT_EQ(S.IntervalSeconds[k], 150);
        EXPECT_EQ(S.IntervalCounts[k], 99);
        EXPECT_FALSE(CurrentRecorder().IntervalChannels[k].Active);
    }
    for (std::size_t k = 1; k <= 14; ++k)
        EXPECT_EQ(S.IntervalOrder[k], 1);

    ConversionSettings().UseMidIntervals = true;
    LoadIntervalSchedule(S, CurrentRecorder(), true);
    EXPECT_EQ(S.IntervalSeconds[1], 60);
}

// Counts run through the order: interval 1 twice, then interval 2 once; an order entry of 0
// continues with interval 1, and a count of 0 ends its interval after one measurement.
TEST_F(MeasurementTimeTest, IntervalOrderAndCounts) {
    S.IntervalSeconds = {0, 10, 100, 1000, 0, 0, 0, 0};
    S.IntervalCounts = {0, 2, 1, 0, 0, 0, 0, 0};
    S.IntervalOrder = {0, 1, 2, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    S.IntervalSampleCounter = 9;
    startAt(15, 1, 1, 0, 0, 0);
    AdvanceMeasurementTime(S, 1);
    std::vector<int> steps;
    std::vector<int> switched;
    for (int n = 2; n <= 8; ++n) {
        AdvanceMeasurementTime(S, n);
        steps.push_back(static_cast<int>(S.Step));
        if (S.IntervalSwitched)
            switched.push_back(n);
    }
    // Order 1, 2, (0 ->) 1, 3, 1 ...: 10 10 | 100 | 10 10 | 1000 | 10
    EXPECT_EQ(steps, (std::vector<int>{10, 10, 100, 10, 10, 1000, 10}));
    EXPECT_EQ(switched, (std::vector<int>{3, 4, 6, 7}));
    EXPECT_EQ(S.IntervalSampleCounter, 0);
    EXPECT_EQ(ElapsedTime.Seconds, 1150);
}

// The Kvo Pelor up to firmware 7 keeps its sample counter across an interval change.
TEST_F(MeasurementTimeTest, SampleCounterKeptByOldKvoPelor) {
    for (const auto& [firmware, kept] : {std::pair{uint8_t(7), true}, std::pair{uint8_t(8), false}}) {
        useModel(KvoPelorNr, firmware);
        TMeasurementTimeState s;
        everyInterval(s, 60);
        s.IntervalCounts[1] = 1;
        AdvanceMeasurementTime(s, 1);
        s.IntervalSampleCounter = 4;
        AdvanceMeasurementTime(s, 2);
        EXPECT_TRUE(s.IntervalSwitched);
        EXPECT_EQ(s.IntervalSampleCounter, kept ? 4 : 0) << int(firmware);
    }
}

// While a burst runs in an interval with a burst option no time passes and the schedule holds.
TEST_F(MeasurementTimeTest, BurstHoldsTheClock) {
    everyInterval(S, 600);
    S.IntervalCounts[1] = 3;
    startAt(15, 1, 1, 0, 0, 0);
    AdvanceMeasurementTime(S, 1);
    AdvanceMeasurementTime(S, 2);
    S.BurstActive = true;
    S.IntervalBurst[1] = true;
    for (int n = 3; n <= 6; ++n) {
        AdvanceMeasurementTime(S, n);
        EXPECT_EQ(S.Step, 0);
    }
    EXPECT_EQ(S.CountInInterval, 1);
    EXPECT_EQ(stamp(S), u"01.01.15 00:10:00");
    // Only the option flag of the interval's channel definition: the pass takes it from its
    // recorder with the option bits, and it holds the clock as well.
    TRecorder recorder;
    recorder.IntervalChannels[1].OptionFlag = true;
    TConversionState pass;
    TPassRecord rec;
    ReadChannelOptionBits(pass, rec, recorder);
    EXPECT_FALSE(rec.NmsIntervals[1].Burst5 || rec.NmsIntervals[1].Burst10 || rec.NmsIntervals[1].Burst15);
    S.IntervalBurst = pass.Time.IntervalBurst;
    AdvanceMeasurementTime(S, 7);
    EXPECT_EQ(S.Step, 0);
    S.BurstActive = false;
    AdvanceMeasurementTime(S, 8);
    EXPECT_EQ(stamp(S), u"01.01.15 00:20:00");
}

// The Moorlin layout with Count1 = 3 and Count2 = 2: measurements 2-4 at Interval1, 5-6 at
// Interval2, 7-9 at Interval1 again.
TEST_F(MeasurementTimeTest, MoorlinTwoIntervalCycle) {
    useModel(MoorlinMiniNr, 17);
    CurrentRecorder().MidSchedule.Count1 = 3;
    CurrentRecorder().MidSchedule.Count2 = 2;
    CurrentRecorder().MidSchedule.Interval1 = 10;
    CurrentRecorder().MidSchedule.Interval2 = 100;
    startAt(15, 1, 1, 0, 0, 0);
    AdvanceMeasurementTime(S, 1);
    std::vector<int> steps;
    for (int n = 2; n <= 11; ++n) {
        AdvanceMeasurementTime(S, n);
        steps.push_back(static_cast<int>(S.Step));
    }
    EXPECT_EQ(steps, (std::vector<int>{10, 10, 10, 100, 100, 10, 10, 10, 100, 100}));
}

// A step with a fraction adds its whole seconds (the fraction is dropped, a negative one rounds
// down), a whole step its seconds exactly, large ones too; the texts follow each step.
TEST_F(MeasurementTimeTest, StepsAddTheirWholeSeconds) {
    useModel(MoorlinMiniNr, 17);
    CurrentRecorder().MidSchedule.Count1 = 1;
    CurrentRecorder().MidSchedule.Count2 = 1;
    const struct {
        Extended interval1, interval2;
        const char* after2; // the stamps after measurements 2 and 3
        const char* after3;
    } cases[] = {
        {90.75L, 0.25L, "01.01.15 00:01:30", "01.01.15 00:01:30"},
        {59.999L, 3600, "01.01.15 00:00:59", "01.01.15 01:00:59"},
        {-0.5L, -86400.5L, "31.12.14 23:59:59", "30.12.14 23:59:58"},
        {86400.0L * 400, 1, "05.02.16 00:00:00", "05.02.16 00:00:01"},
        {1e12L + 0.5L, 0, "02.02.03 01:46:40", "02.02.03 01:46:40"}, // 7922 leap cycles and 32 days
    };
    for (const auto& c : cases) {
        CurrentRecorder().MidSchedule.Interval1 = c.interval1;
        CurrentRecorder().MidSchedule.Interval2 = c.interval2;
        startAt(15, 1, 1, 0, 0, 0);
        TMeasurementTimeState s;
        AdvanceMeasurementTime(s, 1);
        AdvanceMeasurementTime(s, 2);
        EXPECT_EQ(stamp(s), QString::fromLatin1(c.after2)) << static_cast<double>(c.interval1);
        AdvanceMeasurementTime(s, 3);
        EXPECT_EQ(stamp(s), QString::fromLatin1(c.after3)) << static_cast<double>(c.interval2);
    }
}

// StepSeconds is |round(span days x 86400 / minutes)|; no minutes or no span switches it off.
TEST_F(MeasurementTimeTest, TimeLinearStepSeconds) {
    const struct {
        bool on;
        int32_t minutes;
        uint16_t span;
        int64_t step;
    } cases[] = {
        {true, 1, 1, 86400}, {true, -1, 1, 86400}, {true, 7, 1, 12343}, {true, -1440, 2, 120},
        {true, 0, 1, 0},     {true, 5, 0, 0},      {false, 1, 1, 0},    {true, 1, 65535, 5662224000}};
    for (const auto& c : cases) {
        ConversionSettings().TimeLinearAdjust.On = c.on;
        ConversionSettings().TimeLinearAdjust.Minutes = c.minutes;
        ConversionSettings().TimeLinearAdjust.SpanDays = c.span;
        EXPECT_EQ(TimeLinearStepSeconds(), c.step) << c.minutes << " " << c.span;
    }
}

// +1 minute a day: the minute comes at the first measurement whose elapsed time reaches one
// day, again at two days; -1 takes it away at the same points (the second one reached an
// hour later, since the taken minute delays it). Without minutes nothing changes.
TEST_F(MeasurementTimeTest, TimeLinearAdjustmentAddsOrTakesAMinute) {
    const struct {
        int32_t minutes;
        std::vector<int> at;
        const char* day2;
    } cases[] = {{1, {25, 49}, "03.01.15 00:02:00"},
                 {-1, {25, 50}, "02.01.15 23:59:00"},
                 {0, {}, "03.01.15 00:00:00"}};
    for (const auto& c : cases) {
        ConversionSettings().TimeLinearAdjust = {true, c.minutes, 1, 0};
        startAt(15, 1, 1, 0, 0, 0);
        TMeasurementTimeState s;
        everyInterval(s, 3600);
        AdvanceMeasurementTime(s, 1);
        std::vector<int> at;
        for (int n = 2; n <= 60; ++n) {
            AdvanceMeasurementTime(s, n);
            if (s.Step != 3600)
                at.push_back(n);
            if (n == 49) {
                EXPECT_EQ(stamp(s), QString::fromLatin1(c.day2)) << c.minutes;
            }
        }
        EXPECT_EQ(at, c.at) << c.minutes;
    }
}

// An adjustment that takes away more than a step moves the calendar back, across midnight and
// into the leap day, instead of writing negative fields.
TEST_F(MeasurementTimeTest, NegativeStepMovesTheCalendarBack) {
    ConversionSettings().TimeLinearAdjust = {true, -8640, 1, 0}; // a minute back every 10 s
    startAt(24, 3, 1, 0, 0, 0);
    everyInterval(S, 10);
    AdvanceMeasurementTime(S, 1);
    AdvanceMeasurementTime(S, 2);
    EXPECT_EQ(S.Step, -50);
    EXPECT_EQ(stamp(S), u"29.02.24 23:59:10");
    startAt(0, 1, 1, 0, 0, 0);
    TMeasurementTimeState s;
    everyInterval(s, 10);
    AdvanceMeasurementTime(s, 1);
    AdvanceMeasurementTime(s, 2);
    EXPECT_EQ(stamp(s), u"31.12.99 23:59:10");
}

// ConvertedTime counts from the first measurement of the converted range; ElapsedTime from the
// start. Without an armed range ConvertedTime is left alone.
TEST_F(MeasurementTimeTest, ElapsedAndConvertedTime) {
    ConvertedTime = {1, 2, 3, 4};
    everyInterval(S, 3600);
    startAt(15, 1, 1, 0, 0, 0, 60);
    for (int n = 1; n <= 30; ++n)
        AdvanceMeasurementTime(S, n);
    EXPECT_EQ(ElapsedTime.Seconds, 60 + 29 * 3600);
    EXPECT_EQ(ElapsedTime.Minutes, 1 + 29 * 60);
    EXPECT_EQ(ElapsedTime.Hours, 29);
    EXPECT_EQ(ElapsedTime.Days, 1);
    EXPECT_EQ(ConvertedTime.Seconds, 1);

    TMeasurementTimeState s;
    everyInterval(s, 3600);
    ArmConversionRange(s, true, false, 3, 28);
    for (int n = 1; n <= 30; ++n) {
        AdvanceMeasurementTime(s, n);
        if (n == 3) {
            EXPECT_EQ(ConvertedTime.Seconds, 0);
        }
    }
    EXPECT_EQ(ConvertedTime.Seconds, 25 * 3600);
    EXPECT_EQ(ConvertedTime.Hours, 25);
    EXPECT_EQ(ConvertedTime.Days, 1);
}

// Texts by the data-file format: month first with "/" and ".", and date and time joined by a
// blank or, in separate columns, by the field separator.
TEST_F(MeasurementTimeTest, DateAndTimeTextsFollowTheFormat) {
    EXPECT_EQ(TwoDigitText(0), u"00");
    EXPECT_EQ(TwoDigitText(9), u"09");
    EXPECT_EQ(TwoDigitText(59), u"59");
    EXPECT_EQ(TwoDigitText(123), u"123");

    DataFileFormatSettings() = TDataFileFormatSettings{1, 1, 1, 1, 0, 1};
    ApplyDateTimeFormat();
    startAt(24, 2, 29, 7, 5, 3);
    AdvanceMeasurementTime(S, 1);
    EXPECT_EQ(S.DateText, u"02/29/24");
    EXPECT_EQ(S.TimeText, u"07.05.03");
    ComposeDateTimeText(S);
    EXPECT_EQ(S.DateTimeText, u"02/29/24\t07.05.03");
    ComposeDateTimeTextFrom(S, S.DateText, S.TimeText + QStringLiteral(",300"));
    EXPECT_EQ(S.DateTimeText, u"02/29/24\t07.05.03,300");

    DataFileFormatSettings() = TDataFileFormatSettings{};
    ApplyDateTimeFormat();
    TMeasurementTimeState s;
    AdvanceMeasurementTime(s, 1);
    ComposeDateTimeText(s);
    EXPECT_EQ(s.DateTimeText, u"29.02.24 07:05:03");
}

TEST_F(MeasurementTimeTest, ParseDateTimeText) {
    const TDateTime leap = EncodeDateTime(2024, 2, 29, 12, 34, 56, 0);
    EXPECT_EQ(ParseDateTimeText(QStringLiteral(" 29.02.24 "), QStringLiteral("12:34:56"), false), leap);
    EXPECT_EQ(ParseDateTimeText(QStringLiteral("02/29/24"), QStringLiteral("12.34.56,300"), true), leap);
    EXPECT_EQ(ParseDateTimeText(QStringLiteral("01.01.91"), QStringLiteral("00:00:00"), false),
              EncodeDate(2091, 1, 1));
    EXPECT_EQ(ParseDateTimeText(QStringLiteral("01.01.92"), QStringLiteral("00:00:00"), false),
              EncodeDate(1992, 1, 1));
    for (const auto& [date, time] : {std::pair{"29.02.23", "12:00:00"}, std::pair{"1.2.2024", "12:00:00"},
                                     std::pair{"01.13.24", "12:00:00"}, std::pair{"01.01.24", "24:00:00"},
                                     std::pair{"01.01.24", "1:2:3"}, std::pair{"ab.01.24", "12:00:00"}})
        EXPECT_FALSE(ParseDateTimeText(QString::fromLatin1(date), QString::fromLatin1(time), false))
            << date << time;
}

// The first record of a rotated Kvo Brivo-R file follows the measurements skipped to reach it.
TEST_F(MeasurementTimeTest, RecycledKvoBrivoRContinuesTheClock) {
    useModel(KvoBrivoRNr, 1);
    CurrentRecorder().Type3MemoryWrapped = 1;
    everyInterval(S, 600);
    startAt(15, 1, 1, 0, 0, 0);
    for (int n = 1; n <= 3; ++n)
        AdvanceMeasurementTime(S, n);
    AdvanceMeasurementTime(S, 1); // the first record of the rotated file
    EXPECT_EQ(stamp(S), u"01.01.15 00:30:00");
    EXPECT_EQ(ElapsedTime.Seconds, 1800);

    CurrentRecorder().Type3MemoryWrapped = 0; // without recycling measurement 1 restarts
    AdvanceMeasurementTime(S, 1);
    EXPECT_EQ(stamp(S), u"01.01.15 00:00:00");
}

// The rotated raw file: the values after the recycle position, then the first ones, each on a
// CR LF line, whatever line ends the raw file had.
TEST_F(MeasurementTimeTest, RotateDadToDar) {
    QTemporaryDir dir;
    const QString dad = dir.filePath(QStringLiteral("5<0012.DAD"));
    writeBytes(dad, "1\r\n2\r\n3\r\n4\r\n5\r\n6");
    ASSERT_TRUE(RotateDadToDar(dad, 2));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("5<0012.DAR"))), "3\r\n4\r\n5\r\n6\r\n1\r\n2\r\n");

    writeBytes(dad, "10\n20\r30\r\n40\n");
    const QString target = dir.filePath(QStringLiteral("pass.tmp"));
    QString error;
    ASSERT_TRUE(RotateDadToDar(dad, 3, target, &error)) << error.toStdString();
    EXPECT_EQ(readBytes(target), "40\r\n10\r\n20\r\n30\r\n");
    ASSERT_TRUE(RotateDadToDar(dad, 0, target));
    EXPECT_EQ(readBytes(target), "10\r\n20\r\n30\r\n40\r\n");
    // The default target was left as the first rotation wrote it.
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("5<0012.DAR"))), "3\r\n4\r\n5\r\n6\r\n1\r\n2\r\n");
}

// A raw file that ends at or before the recycle position, or is missing: the box, false, and
// an earlier rotated file left as it was.
TEST_F(MeasurementTimeTest, RotateDadToDarRefusesShortOrMissingFiles) {
    QTemporaryDir dir;
    const QString dad = dir.filePath(QStringLiteral("R.DAD"));
    const QString dar = dir.filePath(QStringLiteral("R.DAR"));
    writeBytes(dar, "old\r\n");
    auto presenter = RecordingPresenter::Install();

    for (const auto& [content, position] :
         {std::pair{QByteArray("1\r\n2\r\n3\r\n"), 3}, std::pair{QByteArray("1\r\n2\r\n3"), 3},
          std::pair{QByteArray("1\r\n2\r\n"), 5}, std::pair{QByteArray(), 0}}) {
        writeBytes(dad, content);
        EXPECT_FALSE(RotateDadToDar(dad, position)) << content.constData();
    }
    ASSERT_EQ(presenter->CallCount(), 4u);
    const auto call = presenter->Calls().front();
    EXPECT_EQ(call.Caption, u"Conversion Error");
    EXPECT_EQ(call.Text, u"The DAD file is inconsistent with\rno. of meas. Terminating conversion");
    EXPECT_EQ(call.Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(readBytes(dar), "old\r\n");

    QFile::remove(dad);
    EXPECT_FALSE(RotateDadToDar(dad, 1));
    ASSERT_EQ(presenter->CallCount(), 5u);
    EXPECT_EQ(presenter->Calls().back().Caption, u"DAD File Not Found");
    EXPECT_EQ(presenter->Calls().back().Text,
              QStringLiteral("Not found: ") + dad + QStringLiteral("\rTerminating conversion!"));
    EXPECT_EQ(readBytes(dar), "old\r\n");
}

// One data set per kind the recorder's section holds with channels, in the fixed slots; the
// sets of an earlier call are replaced.
TEST_F(MeasurementTimeTest, CreateConversionDataSets) {
    ApplyEditionModelOverrides(2);
    std::array<std::unique_ptr<TData>, 5> sets;
    CreateConversionDataSets(*CurrentLogger, QStringLiteral("/d/5M0001.MID"), sets);
    ASSERT_TRUE(sets[0]);
    EXPECT_EQ(sets[0]->FileName, u"/d/5M0001.BPD");
    EXPECT_EQ(sets[0]->ChannelCount(), 2);
    for (std::size_t k = 1; k < 5; ++k)
        EXPECT_FALSE(sets[k]) << k;

    // A row in the old set shows whether the new call really made fresh sets (comparing
    // addresses would not: the allocator may hand the same one out again).
    const std::optional<double> row[] = {1.0, 2.0};
    sets[0]->AddRow(1, row, 0);
    useModel(PTFumaroNr, 1);
    CreateConversionDataSets(*CurrentLogger, QStringLiteral("/d/5Z0001.MID"), sets);
    EXPECT_TRUE(sets[0] && !sets[1] && !sets[2] && sets[3] && sets[4]);
    EXPECT_EQ(sets[0]->FileName, u"/d/5Z0001.BPD");
    EXPECT_EQ(sets[0]->RowCount(), 0);
    EXPECT_EQ(sets[3]->FileName, u"/d/5Z0001.DAT");
    EXPECT_EQ(sets[4]->ChannelCount(), 8);

    useModel(MoorlinESnr, 1);
    CreateConversionDataSets(*CurrentLogger, QStringLiteral("/d/5O0001.MID"), sets);
    EXPECT_TRUE(sets[0] && sets[1] && sets[2] && !sets[3] && !sets[4]);
    EXPECT_EQ(sets[1]->GetDecimals(0), 4);
}
