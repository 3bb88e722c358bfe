/*
 * Exercises the decoding of a recorder's identity images: start times and schedules, measurement
 * counts, memory capacity, interval flags, battery registers and the estimate record. A test picks
 * a model and firmware with useModel, writes registers into one of the current recorder's images,
 * calls a decoding routine and compares the global state or the returned value. The routines work
 * on the global CurrentLogger and CurrentRecorder, so useModel has to come before the registers
 * and flags are set: it resets the globals and resizes the images. Message boxes go to a recording
 * presenter, where the tests count and read them.
 */
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "recorder/IdDecoding.h"
#include "core/ImageBytes.h"
#include "core/RecorderBase.h"
#include "platform/Extended.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Builds expected times to the second, with the milliseconds at 0; hour, minute and second default
// to midnight.
TDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return EncodeDateTime(y, m, d, h, n, s, 0);
}

// Fixture that gives each test fresh globals, a logger that knows the models, a fixed clock and a
// presenter that records message boxes instead of showing them. The state is process-wide, so
// whatever a test changes has to be undone in TearDown or set again in SetUp.
class IdDecodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobalVariables();
        ResetLoggerTypeTables();
        ResetIdDecoding();
        CreateCurrentLogger(AllModels());
        // The clock stands at noon on 15 June 2015. The replacement of years too far ahead depends
        // on it: a stored year of 99 turns into 2015 in the tests below.
        SetNowFunction([] { return at(2015, 6, 15, 12); });
        presenter = RecordingPresenter::Install();
    }
    void TearDown() override {
        ResetMessagePresenter();
        ResetNowFunction();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetIdDecoding();
        ResetSequenceServices();
    }

    // Switches the logger to a model and firmware and starts again from reset globals, with the
    // images sized for that model. Call it before writing registers or setting recorder flags,
    // since anything written earlier is lost in the reset. The loops below rely on this to keep
    // one row's flags out of the next.
    void useModel(TLoggerType model, uint8_t firmware, uint16_t serial = 2000) {
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(serial);
        ResetGlobalVariables();
        ResizeMemoryImages(model);
    }
    // Fails if the image has no such register, which catches a wrong model or a forgotten
    // useModel. ASSERT_TRUE leaves this helper but not the calling test, which runs on with the
    // register unwritten.
    static void put(std::vector<uint8_t>& image, int reg, uint8_t value) { ASSERT_TRUE(SetImageByte(image, reg, value)); }
    // Words lie low byte first: 1000 is 0x03E8, so 0xE8 goes to reg and 0x03 to reg + 1. The
    // memory pointer in registers 36-38 has its address the other way round and is written byte by
    // byte instead.
    static void putWord(std::vector<uint8_t>& image, int reg, uint16_t value) {
        put(image, reg, static_cast<uint8_t>(value & 0xFF));
        put(image, reg + 1, static_cast<uint8_t>(value >> 8));
    }
    // Initiation registers 18-23: day, month, year, second, minute, hour.
    static void putInitiation(std::vector<uint8_t>& image, int y, int mo, int d, int h, int mi, int s) {
        for (auto [reg, v] : std::initializer_list<std::pair<int, int>>{{18, d}, {19, mo}, {20, y}, {21, s}, {22, mi}, {23, h}})
            put(image, reg, static_cast<uint8_t>(v));
    }
    // Returns the texts of the boxes recorded since the presenter was last installed, in the order
    // of the calls, so that one comparison covers both their number and their wording.
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& c : presenter->Calls())
            texts << c.Text;
        return texts;
    }

    std::shared_ptr<RecordingPresenter> presenter;
};

TEST_F(IdDecodingTest, StartDelayKeepsTheFirstMeasurementOnAWholeMinute) {
    struct Case {
        int startSecond, delaySeconds, correction;
    };
    // s = start second + delay seconds: above 60 takes s - 60 off, between 0 and 60 adds 60 - s.
    for (const Case c : {Case{50, 20, -10}, Case{30, 30, 0}, Case{0, 0, 0}, Case{10, 5, 45}, Case{59, 59, -58}}) {
        // The correction brings the first measurement to second 0. With start second 50 and a
        // delay of 1:02:20, the sum 70 takes 10 s off: 10:00:50 plus 1:02:10 is 11:03:00. With 10
        // and 5 the sum 15 adds 45 s, and 10:00:10 plus 1:02:50 is 11:03:00 again. A sum of
        // exactly 0 or 60 needs no correction.
        SCOPED_TRACE(c.startSecond * 100 + c.delaySeconds);
        useModel(KvoBrivoNr, 12); // below both newer encodings
        putInitiation(CurrentRecorder().MidImage, 15, 3, 1, 10, 0, c.startSecond);
        putWord(CurrentRecorder().MidImage, 62, 1); // 1 h
        put(CurrentRecorder().MidImage, 64, 2);     // 2 min
        put(CurrentRecorder().MidImage, 65, static_cast<uint8_t>(c.delaySeconds));
        DecodeMidSchedule(false);
        const Extended expected = 3600 + 120 + c.delaySeconds + c.correction;
        // The delay is a whole number of seconds, so it can be compared exactly. The start second
        // itself stays as it was stored; the correction goes into the delay.
        EXPECT_EQ(CurrentRecorder().MidSchedule.StartDelay, expected);
        EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Second, c.startSecond);

        TDateTime start = 0;
        // GetStartTimes returns the initiation time and hands back the start through its last
        // argument. The start has to include the same corrected delay as the decoded schedule.
        const TDateTime initiation = GetStartTimes(SourceMidImage, false, start);
        EXPECT_EQ(initiation, at(2015, 3, 1, 10, 0, c.startSecond));
        // Times are fractions of a day, so the difference is turned into seconds and compared with
        // a tolerance of a millisecond.
        EXPECT_NEAR((start - initiation) * 86400, static_cast<double>(expected), 1e-3);
    }
}

TEST_F(IdDecodingTest, ScheduleEncodingsByFirmware) {
    // Model 2 (hours form): hours word 65535 is held at 60000 = 2500 days; intervals
    // 67/68 hours word, 69 minutes, 70 seconds; counts 71-72 and 79-80.
    useModel(KvoBrivoNr, 12);
    // The minutes, seconds and start second stay at zero here, so neither a remainder nor the
    // whole-minute correction blurs the limit: 65535 hours count as 60000.
    putWord(CurrentRecorder().MidImage, 62, 65535);
    putWord(CurrentRecorder().MidImage, 67, 2);
    put(CurrentRecorder().MidImage, 69, 3);
    put(CurrentRecorder().MidImage, 70, 4);
    putWord(CurrentRecorder().MidImage, 71, 500);
    // The second definition lies eight registers after the first: hours in 75-76, minutes in 77
    // and the count in 79-80. No hours and 1 minute make 60 s.
    putWord(CurrentRecorder().MidImage, 75, 0);
    put(CurrentRecorder().MidImage, 77, 1);
    putWord(CurrentRecorder().MidImage, 79, 7);
    DecodeMidSchedule(false);
    EXPECT_EQ(CurrentRecorder().MidSchedule.StartDelay, 2500.0L * 86400);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Interval1, 2 * 3600 + 3 * 60 + 4);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Interval2, 60);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Count1, 500);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Count2, 7);

    // Model 4 from firmware 11 (minutes form): 1531 stored = 1530 min = 1 d 1 h 30 min;
    // interval words are minutes (125 = 2 h 5 min) plus the seconds register.
    useModel(KvoTarvoNr, 11);
    // The stored minutes are one more than the delay, while the interval word of 125 is taken as
    // it stands. The two must not be decoded by the same rule.
    putWord(CurrentRecorder().MidImage, 62, 1531);
    putWord(CurrentRecorder().MidImage, 67, 125);
    put(CurrentRecorder().MidImage, 70, 9);
    DecodeMidSchedule(false);
    EXPECT_EQ(CurrentRecorder().MidSchedule.StartDelay, 86400 + 3600 + 30 * 60);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Interval1, 2 * 3600 + 5 * 60 + 9);

    // From firmware 17 the start is stored as a date: registers 24-29, no delay.
    useModel(KvoTarvoNr, 17);
    for (auto [reg, v] : std::initializer_list<std::pair<int, int>>{{24, 14}, {25, 12}, {26, 31}, {27, 23}, {28, 59}, {29, 58}})
        put(CurrentRecorder().MidImage, reg, static_cast<uint8_t>(v));
    // The delay word holds the same 1531 as in the block before, to show that it no longer counts:
    // the delay has to come out as 0 although the word is filled.
    putWord(CurrentRecorder().MidImage, 62, 1531);
    DecodeMidSchedule(false);
    EXPECT_EQ(CurrentRecorder().MidSchedule.StartDelay, 0);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Year, 14);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Month, 12);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Day, 31);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Hour, 23);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Minute, 59);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Second, 58);
    TDateTime start = 0;
    // The start now comes from the stored date and not from initiation plus delay. The initiation
    // registers are left unset here, so the returned value is ignored.
    GetStartTimes(SourceMidImage, false, start);
    EXPECT_EQ(start, at(2014, 12, 31, 23, 59, 58));
}

TEST_F(IdDecodingTest, StartDateReplacesOutOfRangeParts) {
    struct Case {
        std::array<int, 6> regs; // 24..29: year, month, day, hour, minute, second
        TDateTime expected;
        bool error;
    };
    // "Now" is 2015-06-15: a year beyond 2016 becomes 2015.
    const Case cases[] = {
        {{14, 5, 6, 7, 8, 9}, at(2014, 5, 6, 7, 8, 9), false},
        {{16, 5, 6, 7, 8, 9}, at(2016, 5, 6, 7, 8, 9), false},
        {{99, 5, 6, 7, 8, 9}, at(2015, 5, 6, 7, 8, 9), true},
        {{14, 0, 6, 7, 8, 9}, at(2014, 1, 6, 7, 8, 9), true},
        {{14, 13, 32, 24, 60, 60}, at(2014, 1, 1), true},
        // A date no calendar has starts on the 1st of its month, as the schedule of registers
        // 18-20 takes it; a leap day stands.
        {{14, 2, 30, 7, 8, 9}, at(2014, 2, 1, 7, 8, 9), true},
        {{14, 4, 31, 7, 8, 9}, at(2014, 4, 1, 7, 8, 9), true},
        {{15, 2, 29, 7, 8, 9}, at(2015, 2, 1, 7, 8, 9), true},
        {{16, 2, 29, 7, 8, 9}, at(2016, 2, 29, 7, 8, 9), false},
        {{99, 2, 29, 24, 8, 9}, at(2015, 2, 1, 0, 8, 9), true}, // 2015 is no leap year
    };
    // Parts out of range are replaced one by one and the good ones kept: 14, 13, 32, 24, 60, 60
    // ends as 1 January 2014, 00:00:00. Year 16 still passes with the clock in 2015, while 99
    // becomes the current year.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regs[0] * 100 + c.regs[1]);
        useModel(KvoTarvoNr, 17);
        for (int i = 0; i < 6; ++i)
            put(CurrentRecorder().RbdImage, 24 + i, static_cast<uint8_t>(c.regs[static_cast<size_t>(i)]));
        const size_t before = presenter->CallCount();
        // The same registers are decoded twice, first silently and then with errors shown. The
        // date must not depend on that choice; just the box does.
        EXPECT_EQ(DecodeStartDateTime(SourceRbdImage, false), c.expected);
        EXPECT_EQ(presenter->CallCount(), before);
        EXPECT_EQ(DecodeStartDateTime(SourceRbdImage, true), c.expected);
        // However many parts were replaced, one box appears. The check is an ASSERT because back()
        // below needs at least one recorded call. The presenter is kept for the whole loop, so the
        // count is taken relative to the one before.
        ASSERT_EQ(presenter->CallCount(), before + (c.error ? 1 : 0));
        if (c.error) {
            EXPECT_EQ(presenter->Calls().back().Text, "Error in recorder start date");
            EXPECT_EQ(presenter->Calls().back().Caption, "");
            EXPECT_EQ(presenter->Calls().back().Flags & MB_ICONMASK, MB_ICONERROR);
        }
    }
    // Source number 4 gives date 0, even with errors asked for.
    EXPECT_EQ(DecodeStartDateTime(4, true), 0);
}

TEST_F(IdDecodingTest, ScheduleStartRegistersOutOfRangeAreReported) {
    // Below feature B the schedule's start is registers 18-23 (model 2 has neither level; model 4
    // has A from 11 and B from 17). A register out of its range is read as its low end, and the
    // one box names the file, the register and the value.
    struct Level {
        TLoggerType model;
        uint8_t firmware;
    };
    // The three levels cover the encoding without feature A, the one with A, and the last firmware
    // before B. The start registers and their messages have to be the same in all three.
    const Level levels[] = {{KvoBrivoNr, 12}, {KvoTarvoNr, 13}, {KvoTarvoNr, 16}};
    struct Case {
        int reg;
        uint8_t value;
        const char* line;
    };
    const Case cases[] = {
        {19, 0, "Register 19 (month) holds 0: taken as 1"},
        {19, 13, "Register 19 (month) holds 13: taken as 1"},
        {18, 0, "Register 18 (day) holds 0: taken as 1"},
        {18, 32, "Register 18 (day) holds 32: taken as 1"},
        {23, 24, "Register 23 (hour) holds 24: taken as 0"},
        {22, 60, "Register 22 (minute) holds 60: taken as 0"},
        {21, 60, "Register 21 (second) holds 60: taken as 0"},
    };
    const QString mid = QStringLiteral("/data/1M1234/5M1234");
    for (const Level& l : levels) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("model %1 fw %2 reg %3 = %4")
                             .arg(static_cast<int>(l.model))
                             .arg(l.firmware)
                             .arg(c.reg)
                             .arg(c.value)
                             .toStdString());
            useModel(l.model, l.firmware);
            // The message names the file by this base plus .MID, so the base has to be set after
            // useModel and before the decoding.
            CurrentRecorder().MidBase = mid;
            // 1 May 2024, 10:20:30; then the one register spoiled.
            putInitiation(CurrentRecorder().MidImage, 24, 5, 1, 10, 20, 30);
            put(CurrentRecorder().MidImage, c.reg, c.value);
            // A new presenter starts the count at zero for this row. The silent decoding comes
            // first and must leave it there, so the one box counted afterwards belongs to the
            // second call.
            presenter = RecordingPresenter::Install();
            DecodeMidSchedule(false);
            EXPECT_EQ(presenter->CallCount(), 0u) << "no box unless asked for";
            DecodeMidSchedule(true);
            ASSERT_EQ(presenter->CallCount(), 1u);
            // The lines of a box are separated by a carriage return: the heading, the file, then a
            // line for the bad register.
            EXPECT_EQ(presenter->Calls()[0].Text,
                      "Error in recorder start date\r" + mid + ".MID\r" + QString::fromLatin1(c.line));
            EXPECT_EQ(presenter->Calls()[0].Caption, "");
            EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);
            // The decoding goes on with the low end, as the start-date decoders do.
            const TRecorderDateTime& st = CurrentRecorder().MidSchedule.Start;
            // Just the spoiled register falls back to its low end; the others keep what
            // putInitiation wrote. The day is 1 in either case, because the date written is the
            // 1st and the low end of the day is 1 as well.
            EXPECT_EQ(st.Month, c.reg == 19 ? 1 : 5);
            EXPECT_EQ(st.Day, 1);
            EXPECT_EQ(st.Hour, c.reg == 23 ? 0 : 10);
            EXPECT_EQ(st.Minute, c.reg == 22 ? 0 : 20);
        }
    }

    // Two bad registers: one box, a line each in register order.
    useModel(KvoBrivoNr, 12);
    CurrentRecorder().MidBase = mid;
    // Month 13 and day 0 are both out of range. The day is reported first because the lines follow
    // the register numbers, 18 before 19, and not the order of the date parts in the call.
    putInitiation(CurrentRecorder().MidImage, 24, 13, 0, 10, 20, 30);
    presenter = RecordingPresenter::Install();
    DecodeMidSchedule(true);
    EXPECT_EQ(boxTexts(), QStringList{"Error in recorder start date\r" + mid +
                                      ".MID\rRegister 18 (day) holds 0: taken as 1\r"
                                      "Register 19 (month) holds 13: taken as 1"});

    // The ends of every range pass silently and are kept.
    for (const Level& l : levels) {
        SCOPED_TRACE(l.firmware);
        // The values stand in the order day, month, hour, minute, second, while putInitiation
        // takes the month before the day; hence v[1] before v[0] below. The upper ends use
        // December, so that day 31 also exists in the calendar.
        for (const std::array<int, 5>& v :
             {std::array<int, 5>{1, 1, 0, 0, 0}, std::array<int, 5>{31, 12, 23, 59, 59}}) {
            useModel(l.model, l.firmware);
            putInitiation(CurrentRecorder().MidImage, 24, v[1], v[0], v[2], v[3], v[4]);
            presenter = RecordingPresenter::Install();
            DecodeMidSchedule(true);
            EXPECT_EQ(presenter->CallCount(), 0u) << boxTexts().join(" | ").toStdString();
            const TRecorderDateTime& st = CurrentRecorder().MidSchedule.Start;
            EXPECT_EQ(st.Day, v[0]);
            EXPECT_EQ(st.Month, v[1]);
            EXPECT_EQ(st.Hour, v[2]);
            EXPECT_EQ(st.Minute, v[3]);
        }
    }

    // From feature B the start is registers 24-29: a spoiled initiation register is no concern
    // of the schedule's.
    useModel(KvoTarvoNr, 17);
    // Month, day, hour, minute and second are all out of range here and would fill a box below
    // feature B. Registers 24-29 hold a good date, so nothing may be reported.
    putInitiation(CurrentRecorder().MidImage, 24, 13, 0, 24, 60, 60);
    for (auto [reg, v] : std::initializer_list<std::pair<int, int>>{
             {24, 14}, {25, 12}, {26, 31}, {27, 23}, {28, 59}, {29, 58}})
        put(CurrentRecorder().MidImage, reg, static_cast<uint8_t>(v));
    presenter = RecordingPresenter::Install();
    DecodeMidSchedule(true);
    EXPECT_EQ(presenter->CallCount(), 0u) << boxTexts().join(" | ").toStdString();
}

TEST_F(IdDecodingTest, ScheduleStartDateThatNoCalendarHasIsReported) {
    // Each register in range, the date not in any calendar: the schedule starts on the 1st of the
    // month (what the conversion's calendar makes of it), the start itself says so, and the
    // box of the out-of-range registers names the three registers and their values.
    struct Case {
        // The year is the stored offset from 2000: 0 is 2000, a leap year because it divides by
        // 400, and 100 is 2100, which is not one.
        int year, month, day;
        bool exists;
    };
    const Case cases[] = {
        {24, 4, 31, false},  {24, 6, 31, false}, {24, 9, 31, false}, {24, 11, 31, false},
        {23, 2, 29, false},  // 2023 is no leap year
        {24, 2, 30, false},  // nor has February a 30th in a leap year
        {100, 2, 29, false}, // 2100: a century not divisible by 400
        {24, 2, 29, true},   {0, 2, 29, true},   {24, 4, 30, true},  {24, 12, 31, true},
    };
    const QString mid = QStringLiteral("/data/1M1234/5M1234");
    for (const TLoggerType model : {KvoBrivoNr, KvoTarvoNr}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("model %1: %2-%3-%4")
                             .arg(static_cast<int>(model))
                             .arg(c.year)
                             .arg(c.month)
                             .arg(c.day)
                             .toStdString());
            useModel(model, model == KvoBrivoNr ? 12 : 13); // below feature B, with and without A
            CurrentRecorder().MidBase = mid;
            // The seconds are 0 here and no delay is written, so the date is the one thing that
            // can go wrong in these rows.
            putInitiation(CurrentRecorder().MidImage, c.year, c.month, c.day, 10, 20, 0);
            presenter = RecordingPresenter::Install();
            DecodeMidSchedule(true);
            const TRecorderDateTime& st = CurrentRecorder().MidSchedule.Start;
            EXPECT_EQ(st.Year, c.year);
            EXPECT_EQ(st.Month, c.month);
            // The year and month survive and just the day changes: 31 April 2024 becomes 1 April
            // 2024, not 1 May.
            EXPECT_EQ(st.Day, c.exists ? c.day : 1);
            EXPECT_EQ(st.Hour, 10);
            EXPECT_EQ(st.Minute, 20);
            // The date time of the start is that day too, never day 0 (30 December 1899).
            EXPECT_EQ(RecorderDateTimeToDateTime(st),
                      EncodeDate(2000 + c.year, c.month, c.exists ? c.day : 1) + EncodeTime(10, 20, 0, 0));
            // Dates that exist must pass without a box, and the checks of the error text below do
            // not apply to them.
            if (c.exists) {
                EXPECT_EQ(presenter->CallCount(), 0u) << boxTexts().join(" | ").toStdString();
                continue;
            }
            ASSERT_EQ(presenter->CallCount(), 1u);
            EXPECT_EQ(presenter->Calls()[0].Text,
                      QStringLiteral(
                          "Error in recorder start date\r%1.MID\rRegisters 18, 19, 20 (day, month, year) "
                          "hold %2, %3, %4: no such date, day taken as 1")
                          .arg(mid)
                          .arg(c.day)
                          .arg(c.month)
                          .arg(c.year));
            EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);

            // Without errors shown the start is the same, silently.
            presenter = RecordingPresenter::Install();
            // Decoding again without errors shown has to replace the day just the same, so the
            // correction cannot hang on the box being displayed.
            DecodeMidSchedule(false);
            EXPECT_EQ(presenter->CallCount(), 0u);
            EXPECT_EQ(CurrentRecorder().MidSchedule.Start.Day, 1);
        }
    }

    // With an out-of-range hour too: one box, the register's line and then the date's.
    useModel(KvoBrivoNr, 12);
    CurrentRecorder().MidBase = mid;
    // Hour 24 is out of range and 29 February 2023 does not exist. Both faults share one box, the
    // single register's line first and the date's line after it, though the date's registers have
    // the lower numbers.
    putInitiation(CurrentRecorder().MidImage, 23, 2, 29, 24, 0, 0);
    presenter = RecordingPresenter::Install();
    DecodeMidSchedule(true);
    EXPECT_EQ(boxTexts(), QStringList{"Error in recorder start date\r" + mid +
                                      ".MID\rRegister 23 (hour) holds 24: taken as 0\r"
                                      "Registers 18, 19, 20 (day, month, year) hold 29, 2, 23: no such date, "
                                      "day taken as 1"});
}

TEST_F(IdDecodingTest, InitiationTimeErrors) {
    useModel(KvoBrivoNr, 12);
    putInitiation(CurrentRecorder().RidImage, 99, 6, 1, 8, 30, 0);
    TDateTime start = 0;
    // Year 99 lies beyond the year after the fixed clock's, so it is read as 2015 while the rest
    // of the time is kept. Asking for no errors suppresses the box but not the replacement.
    EXPECT_EQ(GetStartTimes(SourceRidImage, false, start), at(2015, 6, 1, 8, 30));
    EXPECT_EQ(presenter->CallCount(), 0u);
    GetStartTimes(SourceRidImage, true, start);
    EXPECT_EQ(boxTexts(), QStringList{"Error in recorder Initiation time"});

    // A date that does not exist: the 1st of its month, as the schedule takes it, with its own
    // box; a delay minute of 60 does not encode either.
    presenter = RecordingPresenter::Install();
    putInitiation(CurrentRecorder().RidImage, 15, 2, 31, 8, 30, 0);
    put(CurrentRecorder().RidImage, 64, 60);
    // Two faults give two boxes here, the date's before the delay's. The bad delay does not touch
    // the returned initiation time, which is the 1st of February.
    EXPECT_EQ(GetStartTimes(SourceRidImage, true, start), at(2015, 2, 1, 8, 30));
    EXPECT_EQ(boxTexts(), (QStringList{"Error in recorder start date", "Error in recorder delay time"}));

    // No image to read from.
    EXPECT_EQ(GetStartTimes(0, true, start), at(2000, 1, 1));
    EXPECT_EQ(start, at(2000, 1, 1));
}

TEST_F(IdDecodingTest, DurationText) {
    const FormatSettings& fs = FormatSettings::System(); // long time "hh:nn:ss"
    struct Case {
        TDateTime span;
        const char* text;
    };
    const Case cases[] = {
        {0, "    00:00:00"},
        {1 + EncodeTime(2, 3, 4, 0), "  1:02:03:04"},
        {123 + EncodeTime(0, 0, 1, 0), "123:00:00:01"},
        {-0.5, "    00:00:00"},
        {1 - 0.05 / 86400000.0, "  1:00:00:00"}, // a hair below a day rounds to the day
    };
    for (const Case& c : cases) {
        QString s;
        // The end comes before the start in the arguments. Days are padded to three places and
        // followed by a colon; below one day the four places stay blank, so the text keeps its
        // width of 12 characters. A negative span reads as zero.
        DurationText(s, 40000 + c.span, 40000, fs);
        EXPECT_EQ(s, c.text) << c.span;
    }
}

TEST_F(IdDecodingTest, MeasurementsAtAddress) {
    struct Case {
        TLoggerType model;
        uint8_t bank;
        uint16_t address;
        bool tVariant;
        const char* text;
    };
    // Model 2: RidLength 319, r = 32767 - 319 = 32448, 3 bytes per measurement.
    //   bank 0, a 620: 620 - 1 - 319 = 300 -> 100
    //   bank 1, a 1: 32448 -> 10816; doubled for the T variant
    //   bank 2, a 1: 32448 + 32767 - 1 = 65214 -> 21738
    //   bank 3, a 1: 2 * 32767 + 32448 - 2 = 97980 -> 32660
    //   bank 4, a 1: 3 * 32767 + 32448 - 4 + 1 = 130746 -> 43582
    //   bank 15, a 1: 14 * 32767 + 32448 - 14 = 491172 -> 163724
    // Model 0 (two-interval layout): r = 32558, bank 1 less 2: 32556 / 1.5 = 21704.
    // Model 6: 2/9 measurement per byte: bank 1 r = 32036 -> 7119 (7119.1 truncated).
    const Case cases[] = {
        {KvoBrivoNr, 0, 620, false, "100"},      {KvoBrivoNr, 1, 1, false, "10816"},
        {KvoBrivoNr, 1, 1, true, "21632"},       {KvoBrivoNr, 2, 1, false, "21738"},
        {KvoBrivoNr, 3, 1, false, "32660"},      {KvoBrivoNr, 4, 1, false, "43582"},
        {KvoBrivoNr, 15, 1, false, "163724"},    {KvoBrivoNr, 16, 1, false, "1"},
        {KvoBrivoNr, 0, 10, false, "1"},         {MoorlinMiniNr, 1, 1, false, "21704"},
        {KvoCTDNr, 1, 1, false, "7119"},         {ltHoarim, 1, 1, false, "1"},
    };
    // Cases without a usable pointer read as 1 rather than zero or a negative count: bank 16 lies
    // past the last bank, and address 10 in bank 0 comes before the data, as 10 - 1 - 319 is below
    // zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("model %1 bank %2").arg(c.model).arg(c.bank).toStdString());
        useModel(c.model, 1);
        // The connected variant and the variant index are set together, as a connected
        // temperature-only recorder has both. With them the count at bank 1, address 1 goes from
        // 10816 to 21632.
        CurrentLogger->ConnectedTVariant = c.tVariant;
        CurrentRecorder().VariantIndex = c.tVariant ? 1 : 0;
        QString s;
        if (c.model == ltHoarim) { // an image of zero registers holds no pointer
            MeasurementsAtAddressText(SourceRidImage, 1, s);
            EXPECT_EQ(s, c.text);
            continue;
        }
        // The pointer is the bank in register 36 and the address in 37 and 38, high byte first:
        // 620 is 0x026C, so 0x02 goes to 37 and 0x6C to 38. That is the reverse of the words
        // putWord writes.
        put(CurrentRecorder().MidImage, 36, c.bank);
        put(CurrentRecorder().MidImage, 37, static_cast<uint8_t>(c.address >> 8));
        put(CurrentRecorder().MidImage, 38, static_cast<uint8_t>(c.address & 0xFF));
        MeasurementsAtAddressText(SourceMidImage, 2, s);
        EXPECT_EQ(s, c.text);
    }
}

TEST_F(IdDecodingTest, MemoryCapacityRowsApplyInTurn) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        uint16_t serial;
        int ext;            // EepromExtFlags entry set, -1 none
        uint8_t variant;    // VariantIndex of a connected temperature-only variant, 0 none
        bool oldLayout;
        int32_t measurements, bytes;
    };
    const Case cases[] = {
        {KvoBrivoNr, 12, 2000, -1, 0, false, 21738, 65214},                 // the table row
        {KvoBrivoNr, 16, 2000, -1, 0, false, 43583, 130751},                // 64K map
        {KvoBrivoNr, 12, 2000, EepromExtModel2, 0, false, 43582, 130749},   // extended
        {KvoBrivoNr, 14, 2000, EepromExtModel2, 0, false, 43582, 130749},
        {KvoBrivoNr, 16, 2000, EepromExtModel2, 0, false, 87273, 261821},   // extended on 64K
        {KvoBrivoNr, 7, 500, -1, 0, false, 10816, 32448},                   // first boards
        {KvoBrivoNr, 8, 2000, -1, 0, false, 10816, 32448},                  // old board: below 9
        {KvoBrivoNr, 9, 500, -1, 0, false, 21738, 65214},                   // new board, any serial
        {KvoBrivoNr, 8, 2000, EepromExtModel2, 0, false, 43582, 130749},    // extended wins
        {KvoBrivoNr, 12, 2000, -1, 1, false, 43476, 65214},                 // T variant doubles
        {KvoBrivoNr, 12, 2000, -1, 3, false, 65374, 65214},                 // CT variant
        {KvoBrivoNr, 16, 2000, -1, 3, false, 130826, 130751},
        {KvoBrivoNr, 16, 2000, EepromExtModel2, 1, false, 174546, 261821},  // extended, doubled
        {MoorlinMiniNr, 13, 2000, EepromExtModel0First, 0, false, 349364, 524063},
        {MoorlinMiniNr, 16, 2000, EepromExtModel0Second, 0, false, 698868, 1048335},
        {MoorlinMiniNr, 22, 2000, -1, 0, false, 262024, 524063},
        {KvoPelorNr, 9, 2000, EepromExtModel5, 0, false, 262033, 786101},
        {MoorlinCTDnr, 1, 2000, EepromExtModel25, 0, false, 6553600, 65536000},
        {MoorlinCTDnr, 1, 2000, EepromExtModel25, 4, false, 8388608, 65536000},
        {KvoTiltNr, 4, 2000, -1, 0, false, 29062, 261575},
        {KvoVeskNr, 8, 2000, -1, 0, false, 5354, 16064},
        {KvoSonicNr, 8, 2000, -1, 0, false, 2090472, 261309},
        {KvoMagneticNr, 4, 2000, -1, 0, true, 17437, 261575},
        {ltHoarim, 1, 2000, -1, 0, false, 0, 0},
    };
    // The rules build on one another, so their order matters: model 2 with extended memory on the
    // 64K map has 87273 measurements, and the temperature-only variant doubles that to 174546. The
    // bytes stay at 261821, since the variant changes what a measurement takes and not the memory.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("model %1 fw %2 ext %3 variant %4")
                         .arg(c.model).arg(c.firmware).arg(c.ext).arg(c.variant).toStdString());
        useModel(c.model, c.firmware, c.serial);
        // The flag is set after useModel, which would otherwise clear it, and it does not carry
        // over to the next row for the same reason.
        if (c.ext >= 0)
            CurrentRecorder().EepromExtFlags[static_cast<size_t>(c.ext)] = true;
        CurrentLogger->ConnectedTVariant = c.variant != 0;
        CurrentRecorder().VariantIndex = c.variant;
        // OldRidLayoutIndex is dereferenced unchecked, so a row may set oldLayout just for a model
        // that has an entry there, as KvoMagneticNr does.
        if (c.oldLayout)
            CurrentRecorder().OldRidLayoutFlags[static_cast<size_t>(*OldRidLayoutIndex(c.model))] = true;
        // Both start at -1, a value no row expects, so a result the routine failed to write is
        // noticed. With 0 the placeholder model's row would pass by accident.
        int32_t measurements = -1, bytes = -1;
        GetMemoryCapacity(measurements, bytes);
        EXPECT_EQ(measurements, c.measurements);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(GetMemoryCapacityBytes(), c.bytes);
    }
}

TEST_F(IdDecodingTest, IntervalChannelFlagsByModel) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        bool tVariant;
        bool expected;
    };
    const Case cases[] = {
        {KvoBrivoNr, 12, false, false}, {KvoBrivoNr, 13, false, true}, {KvoBrivoNr, 13, true, false},
        {KvoPelorNr, 6, false, false},  {KvoPelorNr, 7, false, true},  {KvoTarvoNr, 1, false, true},
        {KvoTarvoNr, 1, true, false},   {KvoPRNr, 1, false, true},     {KvoHeartRFnr, 1, false, true},
        {KvoTarvoRFNr, 7, false, false}, {MoorlinMiniNr, 1, false, false}, {ltHoarim, 1, false, false},
    };
    // The firmware and the variant both decide: model 2 has flags from firmware 13, but not as a
    // temperature-only recorder, which has no second channel to choose. The rows on either side of
    // a limit, 12 and 13 or 6 and 7, hold it in place.
    for (const Case& c : cases) {
        useModel(c.model, c.firmware);
        CurrentLogger->ConnectedTVariant = c.tVariant;
        EXPECT_EQ(HasIntervalChannelFlags(), c.expected) << c.model << " fw " << int(c.firmware);
    }
}

TEST_F(IdDecodingTest, DecodesIntervalChannelsAndMarkedIntervals) {
    // Model 2 below firmware level A: the channel byte is register 68 + 7(i - 1).
    useModel(KvoBrivoNr, 13);
    // Bit 3 (0x08) makes a definition active. Alone it means primary; with bit 4, as in 0x18
    // below, secondary. Interval 3 is left at zero and has to stay inactive.
    put(CurrentRecorder().SettingsImage, IntervalFlagRegister(1), 0x08);
    put(CurrentRecorder().SettingsImage, 68, 5);
    put(CurrentRecorder().SettingsImage, IntervalFlagRegister(2), 0x18);
    put(CurrentRecorder().SettingsImage, 75, 3);
    DecodeIntervalChannels(CurrentRecorder(), CurrentRecorder().SettingsImage);
    const TIntervalChannel& one = CurrentRecorder().IntervalChannels[1];
    EXPECT_TRUE(one.Active && one.Primary && !one.Secondary);
    EXPECT_EQ(one.Channel, 5);
    const TIntervalChannel& two = CurrentRecorder().IntervalChannels[2];
    EXPECT_TRUE(two.Active && two.Secondary && !two.Primary);
    EXPECT_EQ(two.Channel, 3);
    EXPECT_FALSE(CurrentRecorder().IntervalChannels[3].Active);

    // Heart-rate radio model (channel byte register 70 + 7(i - 1)): interval 1 has only its
    // heart-burst bit, interval 2 is active, radio and marked.
    useModel(KvoHeartRFnr, 15);
    // On a heart-rate model bit 4 is the burst and no longer the secondary channel, so 0x10 alone
    // sets HeartBurst without making the interval active. The byte for interval 2 joins active,
    // radio (bit 5) and marked (bit 7).
    put(CurrentRecorder().SettingsImage, IntervalFlagRegister(1), 0x10);
    put(CurrentRecorder().SettingsImage, IntervalFlagRegister(2), 0x08 | 0x20 | 0x80);
    put(CurrentRecorder().SettingsImage, 77, 9);
    const std::array<uint8_t, 3> marked{1, 2, 0};
    const std::array<uint8_t, 4> unmarked{1, 0, 9, 255};
    // The sequence 1, 2, 0 uses interval 2, which is marked, so the check returns true. It also
    // decodes the flags on the way, and the lines below read what it stored.
    EXPECT_TRUE(CheckIntervalChannels(CurrentRecorder(), CurrentRecorder().SettingsImage, marked));
    EXPECT_TRUE(CurrentRecorder().IntervalChannels[1].HeartBurst && !CurrentRecorder().IntervalChannels[1].Active);
    EXPECT_TRUE(CurrentRecorder().HeartBurstFirst);
    const TIntervalChannel& radio = CurrentRecorder().IntervalChannels[2];
    EXPECT_TRUE(radio.Active && radio.Primary && radio.RfFlag && radio.Marked && !radio.HeartBurst);
    EXPECT_EQ(radio.Channel, 9);
    // Interval 1 is not marked, and the entries 0, 9 and 255 must not count as marked intervals
    // either.
    EXPECT_FALSE(SequenceUsesMarkedInterval(CurrentRecorder(), unmarked));

    // Model 17 from firmware 5: bit 6 option, bit 5 inverted.
    useModel(KvoTiltNr, 5);
    // 0x60 is bits 6 and 5. The active bit is left out, which shows that the option and the
    // inverted flag are decoded without it.
    put(CurrentRecorder().SettingsImage, IntervalFlagRegister(4), 0x60);
    DecodeIntervalChannels(CurrentRecorder(), CurrentRecorder().SettingsImage);
    EXPECT_TRUE(CurrentRecorder().IntervalChannels[4].OptionFlag && CurrentRecorder().IntervalChannels[4].Inverted);

    // Without flags nothing is decoded; an empty image decodes as all clear.
    useModel(KvoTarvoRFNr, 7);
    // The same sequence that returned true on the heart-rate model gives false here, because this
    // model keeps no channel flags.
    EXPECT_FALSE(CheckIntervalChannels(CurrentRecorder(), CurrentRecorder().SettingsImage, marked));
    DecodeIntervalChannels(CurrentRecorder(), {});
    EXPECT_FALSE(CurrentRecorder().IntervalChannels[1].Active);
}

TEST_F(IdDecodingTest, FixDefaultBatteryRegisters) {
    struct Case {
        uint16_t battery, sequence;
        bool fixed;
    };
    // 1000 = 0x03E8: register 16 0xE8, register 17 0x03.
    for (const Case c : {Case{1000, 0, true}, Case{1000, 1, true}, Case{1000, 2, false}, Case{999, 0, false}}) {
        useModel(KvoBrivoNr, 12);
        putWord(CurrentRecorder().RidImage, 16, c.battery);
        putWord(CurrentRecorder().RidImage, 43, c.sequence);
        // A full copy is kept because an image that is not fixed must stay the same in each byte,
        // its CRC included.
        const std::vector<uint8_t> before = CurrentRecorder().RidImage;
        EXPECT_EQ(FixDefaultBpRegisters(CurrentRecorder().RidImage), c.fixed);
        if (!c.fixed) {
            EXPECT_EQ(CurrentRecorder().RidImage, before);
            continue;
        }
        EXPECT_EQ(*ImageByte(CurrentRecorder().RidImage, 16), 255);
        EXPECT_EQ(*ImageByte(CurrentRecorder().RidImage, 17), 255);
        // The expected CRC is computed over the image after the change. It has to match the word
        // stored at the model's CrcPos, low byte first, so replacing registers 16-17 without
        // storing a new CRC would fail here.
        const auto crc = CalcRidCrc(CurrentRecorder().RidImage, KvoBrivoNr);
        ASSERT_TRUE(crc);
        EXPECT_EQ(*ImageWordLE(CurrentRecorder().RidImage, LoggerTypeTable[KvoBrivoNr].CrcPos), *crc);
    }
    std::vector<uint8_t> tooShort(18, 0);
    tooShort[16] = 0xE8;
    tooShort[17] = 0x03;
    EXPECT_FALSE(FixDefaultBpRegisters(tooShort)); // no room for a CRC: left as it was
    EXPECT_EQ(tooShort[16], 0xE8);
}

TEST_F(IdDecodingTest, EstimateRecord) {
    useModel(KvoBrivoNr, 12);
    CurrentRecorder().RecorderOnline = true;
    // The battery word is a fraction of 65535, so 0x8000 stands for about half of the full 46750.
    putWord(CurrentRecorder().RidImage, 16, 0x8000);
    // Set beforehand to show that FillTcdSet leaves this field alone, while FillTcdSetDefaults at
    // the end of the test sets it to 60.
    EstimateResultsBase().NmsCalcData.DeckPercent = 33;
    FillTcdSet(at(2015, 7, 1));
    // A reference to the live record, so the later calls show through it without being fetched
    // again. It has to stay valid across useModel, because the last checks still read it.
    const TCD_SET& t = EstimateResultsBase().NmsCalcData;
    EXPECT_EQ(t.MemorySize, 65214);
    EXPECT_EQ(t.BatteryFull, 46750);
    EXPECT_EQ(t.BatteryLeft, 23375); // 46750 * 32768 / 65535 = 23375.36
    EXPECT_EQ(t.CalcStart, at(2015, 7, 1));
    EXPECT_EQ(t.TableValue, 10);
    EXPECT_EQ(t.VariantCode, 0);
    EXPECT_EQ(t.ColumnCaption, " Temp   Depth");
    EXPECT_EQ(t.Caption1, "  Temp.");
    EXPECT_EQ(t.Caption2, "  Depth");
    EXPECT_EQ(t.DeckPercent, 33); // not the routine's field

    // The start report passes the image it wrote: its 16-17, not the recorder's.
    std::vector<uint8_t> written(CurrentRecorder().RidImage.size(), 0);
    putWord(written, 16, 0x4000);
    // The passed image takes the place of the recorder's for the battery word: 0x4000 is about a
    // quarter. 11687.84 becomes 11688, so the result is rounded and not cut off. The next call
    // without an image goes back to the recorder's own registers.
    FillTcdSet(at(2015, 7, 1), written);
    EXPECT_EQ(t.BatteryLeft, 11688); // 46750 * 16384 / 65535 = 11687.84
    FillTcdSet(at(2015, 7, 1));
    EXPECT_EQ(t.BatteryLeft, 23375);

    useModel(KvoTarvoNr, 8);
    // After useModel the recorder is not set online and no battery word is written; the battery
    // left then equals the full capacity, here the smaller 14080 of model 4 below firmware 9.
    FillTcdSet(0);
    EXPECT_EQ(EstimateResultsBase().NmsCalcData.BatteryFull, 14080);
    EXPECT_EQ(EstimateResultsBase().NmsCalcData.BatteryLeft, 14080);

    useModel(KvoSonicNr, 4);
    FillTcdSet(0);
    EXPECT_EQ(EstimateResultsBase().NmsCalcData.Caption1, "     TD");
    EXPECT_EQ(EstimateResultsBase().NmsCalcData.Caption2, "  SONIC");

    // The defaults have to overwrite what the sonic model left, which the captions show: they
    // return from the sonic pair to temperature and depth. The calculation start is the fixed
    // clock's time.
    FillTcdSetDefaults();
    EXPECT_EQ(t.CalcStart, at(2015, 6, 15, 12));
    EXPECT_EQ(t.DeckPercent, 60);
    EXPECT_EQ(t.GpsCount, 100);
    EXPECT_EQ(t.StdiRuns, 100);
    EXPECT_EQ(t.Caption1, "  Temp.");
    EXPECT_EQ(t.Caption2, "  Depth");
    EXPECT_EQ(t.Caption3, "  -----");
    EXPECT_EQ(t.BatteryLeft, 153000);
}

TEST_F(IdDecodingTest, SmallRoutines) {
    // A value outside the range becomes the low end, above it as well as below: 13 in the range 1
    // to 12 gives 1, not 12.
    EXPECT_EQ(ByteInRangeOrLow(5, 1, 12), 5);
    EXPECT_EQ(ByteInRangeOrLow(0, 1, 12), 1);
    EXPECT_EQ(ByteInRangeOrLow(13, 1, 12), 1);
    EXPECT_EQ(DhmsToSeconds(1, 2, 3, 4), 86400 + 7200 + 180 + 4);

    TRecorderDateTime r;
    // The seconds are dropped on the way in: 13:14:15 is kept as 13:14:00. The year is held as an
    // offset from 2000, hence 0.
    DateTimeToRecorderDateTime(r, at(2000, 2, 29), EncodeTime(13, 14, 15, 0));
    EXPECT_EQ(r.Year, 0);
    EXPECT_EQ(r.Second, 0);
    EXPECT_EQ(RecorderDateTimeToDateTime(r), at(2000, 2, 29, 13, 14));
    // 30 February 2001 at hour 25: the conversion gives 0 instead of throwing, so a caller has to
    // treat 0 as no date.
    SetRecorderDateTime(r, 1, 2, 30, 25, 0, 0);
    EXPECT_EQ(RecorderDateTimeToDateTime(r), 0); // neither part encodes

    Extended a, b, c, d, e;
    SetMagneticBatteryConstants(a, b, c, d, e);
    EXPECT_EQ(a, 0.0193L);
    EXPECT_EQ(b, 1.68L);
    EXPECT_EQ(c, 0.0028L);
    EXPECT_EQ(d, 0.0028L);
    EXPECT_EQ(e, 0.0088L);

    // Filled with other values first, so that the 60 and 20 expected below can come just from the
    // call.
    SequenceServices().GpsCodeFormat() = {0, 1, 2, 3, 4};
    SetDefaultRfSettings();
    const TGpsCodeFormat& f = SequenceServices().GpsCodeFormat();
    EXPECT_EQ((std::array{f.NS, f.EW, f.BK, f.LK, f.Tmode}), (std::array<uint8_t, 5>{1, 0, 60, 20, 0}));

    useModel(KvoBrivoNr, 12);
    // The conditions are added one after another and a later one outranks those before it: no
    // recorder gives 0, a recorder 1, a sequence number 2, and a recorder online 3 although the
    // sequence number is still set.
    CurrentLogger->NoRecorder = true;
    EXPECT_EQ(GetRecorderDataSource(), 0);
    CurrentLogger->NoRecorder = false;
    EXPECT_EQ(GetRecorderDataSource(), 1);
    CurrentLogger->SetSequenceNumber(4);
    EXPECT_EQ(GetRecorderDataSource(), 2);
    CurrentRecorder().RecorderOnline = true;
    EXPECT_EQ(GetRecorderDataSource(), 3);
}

TEST_F(IdDecodingTest, PlaceholderModelAndEmptyImagesDecodeToZeros) {
    // With no registers to read, the decoders have to return without failing and fall back to
    // fixed values: zero counts and delay, 1 January 2000 as the start date, and a measurement
    // text of 1 where a division by zero bytes per measurement would threaten.
    useModel(ltHoarim, 1); // images of zero registers, no bytes per measurement
    DecodeMidSchedule(true);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Count1, 0);
    EXPECT_EQ(CurrentRecorder().MidSchedule.StartDelay, 0);
    TDateTime start = 0;
    GetStartTimes(SourceRidImage, false, start);
    EXPECT_EQ(DecodeStartDateTime(SourceMidImage, false), at(2000, 1, 1));
    QString s;
    MeasurementsAtAddressText(SourceMidImage, 1, s);
    EXPECT_EQ(s, "1");
    // An empty image holds neither the battery word nor a CRC, so nothing is fixed and the result
    // is false.
    EXPECT_FALSE(FixDefaultBpRegisters(CurrentRecorder().RidImage));
    FillTcdSet(0);
    EXPECT_EQ(EstimateResultsBase().NmsCalcData.MemorySize, 0);
}

} // namespace
