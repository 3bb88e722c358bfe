/*
 * Writes recorder settings byte by byte into the current recorder's MidImage, has
 * DecodeMidNmsTemplate turn them into NmsDefinition().NmsTemplate, and checks the template, the
 * returned start time and the message boxes. The model and firmware choose which layout the bytes
 * are read in, so a test calls model() first, which also clears the image, then sets registers,
 * then decodes. The recorder, the template, the clock and the message presenter are shared state
 * that lasts from case to case. One test goes further and reads back the INI file written from the
 * template.
 */
#include "app/MidDecoding.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"

#include "SettingsFixture.h"
#include "platform/IniFile.h"
#include "sequence/NmsDefinition.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"

#include <QFile>
#include <array>
#include <cstdint>

namespace {

class MidDecodingTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        presenter = RecordingPresenter::Install();
        // A fixed clock keeps runs alike, and 6 May 2024 is none of the expected starts, so a time
        // taken from the clock by mistake would show.
        SetNowFunction([] { return EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); });
    }
    void TearDown() override {
        // Clock and presenter are replaced for the whole process, so both go back before the base
        // fixture is taken down.
        ResetNowFunction();
        ResetMessagePresenter();
        SettingsFixture::TearDown();
    }
    // Model with the image cleared.
    void model(TLoggerType m, uint8_t firmware = 1) {
        // The model is chosen first, because the image cleared next is that of the recorder
        // current after the choice.
        UseModel(m, firmware);
        std::fill(CurrentRecorder().MidImage.begin(), CurrentRecorder().MidImage.end(), uint8_t(0));
        // The highest register the tests write is 171, the high byte of the word at 170.
        ASSERT_GT(CurrentRecorder().MidImage.size(), 171u);
    }
    // Keeps the low byte of the value; at() throws on a register beyond the image instead of
    // writing past it.
    void set(int reg, int value) { CurrentRecorder().MidImage.at(static_cast<std::size_t>(reg)) = static_cast<uint8_t>(value); }
    // Words are stored low byte first: 0x1234 at 170 puts 0x34 in 170 and 0x12 in 171.
    void setWord(int reg, int value) {
        set(reg, value & 0xFF);
        set(reg + 1, (value >> 8) & 0xFF);
    }
    // Registers 18..23: day, month, year - 2000, second, minute, hour.
    void programmed(int day, int month, int year, int hour, int minute, int second) {
        set(18, day);
        set(19, month);
        set(20, year - 2000);
        set(21, second);
        set(22, minute);
        set(23, hour);
    }
    // Texts of the boxes shown since SetUp, oldest first, so the newest one is at back().
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& c : presenter->Calls())
            texts << c.Text;
        return texts;
    }

    std::shared_ptr<RecordingPresenter> presenter;
};

// Model 2 never reaches the absolute start time: its images hold the programming time and a delay.
TEST_F(MidDecodingTest, StartDateAndTimeEdgeCases) {
    // The cleared image has a delay of zero, so the start is the programming time itself. Bad
    // values are replaced, not refused: a day missing from its month becomes the 1st, an
    // impossible month or day 0 gives 1 January 2001 whatever the year, and a bad hour or minute
    // replaces the whole time, so 9:60 becomes 12:00. Only the first kind raises a box.
    struct Case {
        const char* name;
        int day, month, hour, minute, second;
        TDateTime start;
        const char* box; // with ShowErrors
    } cases[] = {
        {"valid", 10, 3, 10, 0, 0, EncodeDateTime(2024, 3, 10, 10, 0, 0, 0), nullptr},
        {"31 April: the 1st", 31, 4, 10, 0, 0, EncodeDateTime(2024, 4, 1, 10, 0, 0, 0),
         "Error in MID start date"},
        {"month 13: 1 January 2001", 10, 13, 10, 0, 0, EncodeDateTime(2001, 1, 1, 10, 0, 0, 0), nullptr},
        {"day 0: 1 January 2001", 0, 3, 10, 0, 0, EncodeDateTime(2001, 1, 1, 10, 0, 0, 0), nullptr},
        {"hour 24: noon", 10, 3, 24, 0, 0, EncodeDateTime(2024, 3, 10, 12, 0, 0, 0), nullptr},
        {"minute 60: noon", 10, 3, 9, 60, 0, EncodeDateTime(2024, 3, 10, 12, 0, 0, 0), nullptr},
    };
    for (const Case& c : cases) {
        model(KvoBrivoNr);
        programmed(c.day, c.month, 2024, c.hour, c.minute, c.second);
        // The presenter goes on counting through the loop, so a case is judged by the difference.
        const size_t before = presenter->CallCount();
        // TDateTime counts days, so 1e-8 allows just under a millisecond (86400 s * 1e-8 = 0.86
        // ms).
        EXPECT_NEAR(DecodeMidNmsTemplate(true), c.start, 1e-8) << c.name;
        EXPECT_EQ(presenter->CallCount() - before, c.box ? 1u : 0u) << c.name;
        if (c.box) {
            EXPECT_EQ(boxTexts().back(), c.box) << c.name;
        }
        // Without ShowErrors nothing is shown.
        const size_t quiet = presenter->CallCount();
        DecodeMidNmsTemplate(false);
        EXPECT_EQ(presenter->CallCount(), quiet);
    }
}

// The delay is a word of hours in 62 and 63, minutes in 64 and seconds in 65, added to the
// programming time. Then 60 minus the sum of both seconds fields is added, to end on a whole
// minute. A sum of 0 must skip that step: the first case stays at 12:00:00 and does not move to
// 12:01:00.
TEST_F(MidDecodingTest, OlderStartDelayLayout) {
    struct Case {
        const char* name;
        int delayHours, delayMinutes, delaySeconds, startSecond;
        TDateTime start;
        bool box;
    } cases[] = {
        // 10 March 10:00:00 + 50 h (2 days, 2 hours) = 12 March 12:00:00.
        {"50 hours", 50, 0, 0, 0, EncodeDateTime(2024, 3, 12, 12, 0, 0, 0), false},
        // 10:00:20 + 50 h 10 s = 12:00:30, then 60 - 10 - 20 = 30 s more to the whole minute.
        {"to the whole minute", 50, 0, 10, 20, EncodeDateTime(2024, 3, 12, 12, 1, 0, 0), false},
        // 40 + 20 = 60: already a whole minute.
        {"sum 60", 0, 1, 40, 20, EncodeDateTime(2024, 3, 10, 10, 2, 0, 0), false},
        // 10:00:50 + 50 s = 10:01:40; 50 + 50 = 100, so 60 - 100 = -40 s: 10:01:00.
        {"sum above 60", 0, 0, 50, 50, EncodeDateTime(2024, 3, 10, 10, 1, 0, 0), false},
        // Minute 60 of the delay: only the delay's days count.
        {"bad delay minute", 50, 60, 0, 0, EncodeDateTime(2024, 3, 12, 10, 0, 0, 0), true},
        // 31 January 22:00 + 2 days 3 hours = 3 February 01:00.
        {"over a month end", 51, 0, 0, 0, EncodeDateTime(2024, 2, 3, 1, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        model(KvoBrivoNr);
        // Chosen by its name, so the text here and in the table must stay the same.
        if (std::string(c.name) == "over a month end")
            programmed(31, 1, 2024, 22, 0, c.startSecond);
        else
            programmed(10, 3, 2024, 10, 0, c.startSecond);
        // 50 fits in one byte, but the hours are a word: the high byte goes to 63.
        setWord(62, c.delayHours);
        set(64, c.delayMinutes);
        set(65, c.delaySeconds);
        const size_t before = presenter->CallCount();
        EXPECT_NEAR(DecodeMidNmsTemplate(true), c.start, 1e-8) << c.name;
        EXPECT_EQ(presenter->CallCount() - before, c.box ? 1u : 0u) << c.name;
        if (c.box) {
            EXPECT_EQ(boxTexts().back(), "Error in recorder MID start date");
        }
    }
}

TEST_F(MidDecodingTest, AbsoluteStartWithNewerFirmware) {
    model(KvoHeartNr, 1); // absolute start from firmware 1
    // A valid programming time unlike the expected start: a decoder that still used registers 18
    // to 23 would return March 2024 instead of 31 December 2023.
    programmed(10, 3, 2024, 10, 0, 0);
    // Registers 24..29: year - 2000, month, day, hour, minute, second.
    for (auto [reg, value] : {std::pair{24, 23}, {25, 12}, {26, 31}, {27, 23}, {28, 59}, {29, 58}})
        set(reg, value);
    EXPECT_NEAR(DecodeMidNmsTemplate(false), EncodeDateTime(2023, 12, 31, 23, 59, 58, 0), 1e-8);
}

// A date no calendar has in registers 24-29 starts the template on the 1st of its month, as the
// measurement's schedule does, with the start's box; a leap day stands without one.
TEST_F(MidDecodingTest, AbsoluteStartOfNoSuchDateIsTheFirstOfItsMonth) {
    struct Case {
        int year, month, day; // registers 24 (+ 2000), 25, 26
        TDateTime start;
        bool box;
    };
    const Case cases[] = {
        {2025, 4, 31, EncodeDateTime(2025, 4, 1, 12, 23, 0, 0), true},
        {2025, 2, 29, EncodeDateTime(2025, 2, 1, 12, 23, 0, 0), true},
        {2024, 2, 29, EncodeDateTime(2024, 2, 29, 12, 23, 0, 0), false},
    };
    for (const Case& c : cases) {
        // Shows the case as day, month, year: 31 April 2025 gives 310425.
        SCOPED_TRACE(c.day * 10000 + c.month * 100 + c.year % 100);
        model(KvoHeartNr, 1);
        // Day 1 is valid in any month, so a box can come only from registers 24 to 29. The time
        // 10:20 differs from the expected 12:23, which tells the two sources apart.
        programmed(1, c.month, c.year, 10, 20, 0);
        for (auto [reg, value] :
             {std::pair{24, c.year - 2000}, {25, c.month}, {26, c.day}, {27, 12}, {28, 23}, {29, 0}})
            set(reg, value);
        const size_t before = presenter->CallCount();
        EXPECT_NEAR(DecodeMidNmsTemplate(true), c.start, 1e-8);
        // Stops the test on a wrong count, because back() below needs at least one text.
        ASSERT_EQ(presenter->CallCount() - before, c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxTexts().back(), "Error in recorder start date");
        }
    }
}

// The same six bytes mean different things by firmware. In the minute word layout 150 is split
// into 2 h 30 min, and in the oldest layout the count bytes 0x10, 0x27 give 0x2710 = 10000. The
// newest layout reads one word, and its flag says whether that is seconds (0x01), minutes (0x02)
// or hours (0x04); without a flag the time is zero.
TEST_F(MidDecodingTest, IntervalLayoutsByFirmware) {
    struct Case {
        const char* name;
        TLoggerType model;
        uint8_t firmware;
        int flags;
        std::array<int, 6> values; // registers b + 1 .. b + 6
        uint16_t hours, minutes, seconds, secondary, count;
    } cases[] = {
        // Oldest: hours, secondary, minutes, seconds, count word.
        {"oldest", KvoBrivoNr, 1, 0x00, {5, 3, 7, 9, 0x10, 0x27}, 5, 7, 9, 3, 10000},
        // Minute word (below 60 all minutes), secondary, seconds, count word.
        {"minute word 45", KvoTarvoNr, 11, 0x00, {45, 0, 2, 8, 1, 0}, 0, 45, 8, 2, 1},
        {"minute word 150", KvoTarvoNr, 11, 0x00, {150, 0, 2, 8, 1, 0}, 2, 30, 8, 2, 1},
        // Newest: the signed word in the unit the flags name; count and secondary kept.
        {"newest minutes", KvoHeartNr, 1, 0x02, {150, 0, 0, 0, 0, 0}, 2, 30, 0, 11, 22},
        {"newest seconds", KvoHeartNr, 1, 0x01, {45, 0, 0, 0, 0, 0}, 0, 0, 45, 11, 22},
        {"newest hours", KvoHeartNr, 1, 0x04, {3, 0, 0, 0, 0, 0}, 3, 0, 0, 11, 22},
        {"newest no unit", KvoHeartNr, 1, 0x00, {3, 0, 0, 0, 0, 0}, 0, 0, 0, 11, 22},
    };
    for (const Case& c : cases) {
        model(c.model, c.firmware);
        // Marks put in before decoding: the newest layout must leave 11 and 22 alone, while the
        // older ones overwrite them with the values from the image.
        for (TNmsIntervalType& i : NmsDefinition().NmsTemplate.Intervals) {
            i.Secondary = 11;
            i.Count = 22;
        }
        for (int k = 1; k <= 7; ++k) {
            // Seven blocks of seven bytes, flags first: they start at 66, 73 and so on to 108, and
            // the last ends at 114, just below the sequence entries at 115.
            const int b = 66 + 7 * (k - 1);
            set(b, c.flags);
            for (int j = 0; j < 6; ++j)
                set(b + 1 + j, c.values[static_cast<std::size_t>(j)]);
        }
        DecodeMidNmsTemplate(false);
        for (const TNmsIntervalType& i : NmsDefinition().NmsTemplate.Intervals) {
            EXPECT_EQ(i.Hours, c.hours) << c.name;
            EXPECT_EQ(i.Minutes, c.minutes) << c.name;
            EXPECT_EQ(i.Seconds, c.seconds) << c.name;
            EXPECT_EQ(i.Secondary, c.secondary) << c.name;
            EXPECT_EQ(i.Count, c.count) << c.name;
        }
        // The template's own time is checked against the same numbers, which works because all
        // seven blocks were filled alike.
        EXPECT_EQ(NmsDefinition().NmsTemplate.Hours, c.hours) << c.name;
        EXPECT_EQ(NmsDefinition().NmsTemplate.Minutes, c.minutes) << c.name;
        EXPECT_EQ(NmsDefinition().NmsTemplate.Seconds, c.seconds) << c.name;
    }
}

TEST_F(MidDecodingTest, PrimaryDefinitionsAndIntervalMode) {
    model(KvoBrivoNr);
    // 0x08 alone gives 1 and together with 0x10 gives 2; 0x10 without 0x08 counts for nothing, as
    // the third interval shows.
    const int flags[7] = {0x08, 0x18, 0x10, 0x00, 0x08, 0x00, 0x18};
    for (int k = 1; k <= 7; ++k)
        set(66 + 7 * (k - 1), flags[k - 1]);
    // The fourteen sequence entries lie in 115 to 128, so Sequence[13] comes from 128.
    for (int k = 0; k < 14; ++k)
        set(115 + k, 3);
    DecodeMidNmsTemplate(false);
    EXPECT_EQ(NmsDefinition().NmsTemplate.IntervalPrimary, (std::array<uint16_t, 7>{1, 2, 0, 0, 1, 0, 2}));
    EXPECT_EQ(NmsDefinition().NmsTemplate.Primary, 1);
    EXPECT_EQ(NmsDefinition().NmsTemplate.IntervalMode, 0); // all fourteen entries 3
    set(128, 4);
    // One entry that differs from the others is enough to turn IntervalMode to 1. The image is
    // otherwise unchanged, so the second decoding shows the effect of that byte alone.
    DecodeMidNmsTemplate(false);
    EXPECT_EQ(NmsDefinition().NmsTemplate.Sequence[13], 4);
    EXPECT_EQ(NmsDefinition().NmsTemplate.IntervalMode, 1);
}

TEST_F(MidDecodingTest, TwoIntervalModels) {
    model(MoorlinMiniNr, 17);
    // This model has two blocks, eight bytes apart. Both get the same content first, which is what
    // IntervalMode 0 stands for below.
    for (int base : {67, 75}) {
        set(base, 1);     // hours
        set(base + 2, 2); // minutes
        set(base + 3, 3); // seconds
        // The count is a word at 71 in the first block and at 79 in the second.
        setWord(base + 4, 500);
    }
    DecodeMidNmsTemplate(false);
    EXPECT_EQ(NmsDefinition().NmsTemplate.IntervalMode, 0);
    EXPECT_EQ(NmsDefinition().NmsTemplate.Hours, 1);
    EXPECT_EQ(NmsDefinition().NmsTemplate.Minutes, 2);
    EXPECT_EQ(NmsDefinition().NmsTemplate.Seconds, 3);
    EXPECT_EQ(NmsDefinition().NmsTemplate.N2, 500);
    // Changes the count of the second block only (75 + 4 = 79). The blocks now differ, so the mode
    // becomes 1, and N2 turns out to follow the second block: 501, not 500.
    setWord(79, 501);
    DecodeMidNmsTemplate(false);
    EXPECT_EQ(NmsDefinition().NmsTemplate.IntervalMode, 1);
    EXPECT_EQ(NmsDefinition().NmsTemplate.N2, 501);
}

TEST_F(MidDecodingTest, GpsChoices) {
    model(KvoGPSNr);
    set(59, 2);
    set(66, 0x08 | 0x10 | 0x80 | 0x20); // primary, special interval choice 1, after-good
    set(73, 0x10);                      // special interval choice 2
    set(80, 0x40);                      // after-good
    set(166, 1);
    set(168, 2);
    set(169, 3);
    // Reaches register 171, which is why model() asks for an image longer than that.
    setWord(170, 0x1234);
    DecodeMidNmsTemplate(false);
    const TNmsTemplate& t = NmsDefinition().NmsTemplate;
    EXPECT_EQ(t.GoodRule, 2);
    EXPECT_EQ(t.MgpsPrimary, (std::array<uint8_t, 7>{1, 0, 0, 0, 0, 0, 0}));
    // Both intervals have 0x10 set; the first reads as choice 1 because of its further bits, the
    // second, with 0x10 alone, as choice 2.
    EXPECT_EQ(t.MgpsStdi, (std::array<uint8_t, 7>{1, 2, 0, 0, 0, 0, 0}));
    // After-good comes from more than one bit: the third interval has only 0x40, the first gets it
    // without 0x40.
    EXPECT_EQ(t.MgpsAfterGood, (std::array<uint8_t, 7>{1, 0, 1, 0, 0, 0, 0}));
    // The single values for the whole template agree here with those of the first interval.
    EXPECT_TRUE(t.GpsPrimary);
    EXPECT_EQ(t.DoStdi, 1);
    EXPECT_EQ(t.AfterGood, 1);
    EXPECT_EQ(t.Stdi.Hours, 1);
    EXPECT_EQ(t.Stdi.Minutes, 2);
    EXPECT_EQ(t.Stdi.Seconds, 3);
    EXPECT_EQ(t.Stdi.Count, 0x1234);
}

TEST_F(MidDecodingTest, WritesTheKindsTemplate) {
    model(KvoBrivoNr);
    CurrentLogger->SetSequenceNumber(7);
    programmed(10, 3, 2024, 10, 0, 0);
    // The first argument picks the file: 2 writes MS-MID.INI, 1 writes MS-RID.INI. The reads below
    // need the file, hence the assertion.
    ASSERT_TRUE(DecodeMidNmsSettings(2, false));
    const IniFile ini(dir.path() + "/NMS/MS-MID.INI");
    EXPECT_EQ(ini.ReadString("Gen", "Desc", ""),
              "Selected measurement sequence nr. 7 for Recoder " + CurrentLogger->RecorderName);
    // The date is stored as a whole day number, with the hour in a key of its own. The defaults 0
    // and -1 match neither expected value, so a missing key fails.
    EXPECT_EQ(ini.ReadInteger("Start", "SDate", 0), int(EncodeDate(2024, 3, 10)));
    EXPECT_EQ(ini.ReadInteger("Start", "SHour", -1), 10);
    ASSERT_TRUE(DecodeMidNmsSettings(1, false));
    EXPECT_TRUE(QFile::exists(dir.path() + "/NMS/MS-RID.INI"));
}

TEST(LoggerFirmwareLevels, ThirdLevelTable) {
    // Walks the whole table by model number, so a new model also has to be placed in one of the
    // two groups: level 1 for those listed, 255 for the rest.
    for (int m = 0; m < LoggerTypeCount; ++m) {
        const bool fromOne = m == 23 || m == 25 || m == 26 || m == 29 || (m >= 31 && m <= 34);
        EXPECT_EQ(LoggerFirmwareMinC[m], fromOne ? 1 : 255) << m;
    }
}

} // namespace
