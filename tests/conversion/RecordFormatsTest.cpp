// What the record converters share: the raw words of each layout, the interval-pair flags of
// every family, the channel-flag byte of the logic recorders, the per-interval option bits,
// byte pairs and the reference split, the burst time texts and the first temperature sample.
#include "conversion/RecordFormats.h"
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"

#include "conversion/ConversionSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/RawReader.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/Statistics.h"
#include "platform/TextFile.h"
#include "support/RawFileBuilder.h"
#include "recorder/Recorder.h"

#include <QBuffer>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The cast needs the enumerators of TLoggerType to run from 0 to LoggerTypeCount - 1 without a
// gap, because each index becomes a model.
RArrayOfLoggerType allModels() {
    RArrayOfLoggerType models;
    for (int m = 0; m < LoggerTypeCount; ++m)
        models.push_back(static_cast<TLoggerType>(m));
    return models;
}

// Builds the ten-word group the unpackers take. Words not listed stay 0 through the value
// initialisation; the copy has no bounds check, so a list may hold at most ten values.
std::array<uint16_t, 10> bytes(std::initializer_list<uint16_t> b) {
    std::array<uint16_t, 10> a{};
    std::copy(b.begin(), b.end(), a.begin());
    return a;
}

// Three bytes holding X in the low nibble half and Y in the high one.
std::array<uint16_t, 10> pair12(uint16_t x, uint16_t y) {
    // X = 0x123 and Y = 0xABC give 0x23, 0xBC, 0xA1. Both must fit in 12 bits, or the excess of X
    // would run into Y's nibble in the third byte.
    return bytes({uint16_t(x & 0xFF), uint16_t(y & 0xFF), uint16_t(((y >> 8) << 4) | (x >> 8))});
}

class RecordFormatsTest : public ::testing::Test {
protected:
    // The converters work on process-wide settings and the current recorder, so they are reset
    // before and after each test; neither earlier tests nor later ones see leftovers.
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetIdDecoding();
        ResetConversionSettings();
        ResetDataFileFormat();
    }

    // Can be called again within a test: the logger is created only when there is none, then
    // switched to the model. The images are resized last, so a test must write its image bytes
    // after this call.
    static void useModel(TLoggerType model, uint8_t firmware) {
        if (!CurrentLogger)
            CreateCurrentLogger(allModels());
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        ResizeMemoryImages(model);
    }

    // Sets up one interval as the flag functions read it, with n as the N of their rules. An
    // inactive interval gets neither Primary nor Secondary, whatever the primary argument says.
    static void interval(int i, bool active, bool primary, uint8_t n) {
        TIntervalChannel& c = CurrentRecorder().IntervalChannels[static_cast<std::size_t>(i)];
        c.Active = active;
        c.Primary = active && primary;
        c.Secondary = active && !primary;
        c.Channel = n;
    }

    // GoogleTest builds a new fixture object per test, so both start fresh each time; within a
    // test they carry counters from call to call.
    TConversionState state;
    TPassRecord rec;
};

} // namespace

// --- Record layouts --------------------------------------------------------------------------

// The first group's words by format: format 1 and a temperature-only pair hold the earlier
// sample in the high nibbles; model 33 swaps format 20's halves.
TEST_F(RecordFormatsTest, FirstGroupWordsByFormat) {
    const auto raw = pair12(0x123, 0xABC); // X = 291, Y = 2748
    struct Case {
        const char* what;
        uint8_t format;
        TLoggerType model;
        bool tOnly, pOnly;
        uint16_t t1, t2, p1, p2;
    };
    // A 0 marks a word the layout does not fill. The T-only and P-only flags outrank format 20's
    // split into one T and one P: both 12-bit words then go to the same sensor.
    const Case cases[] = {
        {"format 1", 1, MoorlinMiniNr, false, false, 0xABC, 0x123, 0, 0},
        {"format 2", 2, KvoBrivoNr, false, false, 0, 0, 0x123, 0xABC},
        {"format 20", 20, KvoBrivoNr, false, false, 0x123, 0, 0xABC, 0},
        {"format 20, model 33", 20, VriskTxNr, false, false, 0xABC, 0, 0x123, 0},
        {"code 0 runs as 20", 0, KvoBrivoNr, false, false, 0x123, 0, 0xABC, 0},
        {"T-only pair", 20, KvoBrivoNr, true, false, 0xABC, 0x123, 0, 0},
        {"P-only pair", 20, KvoBrivoNr, false, true, 0, 0, 0x123, 0xABC},
        {"a family's own layout", 4, KvoCTDNr, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new record per case keeps a word unpacked for one format from passing as the result of
        // the next.
        TPassRecord r;
        r.TOnlyPair = c.tOnly;
        r.POnlyPair = c.pOnly;
        UnpackFirstGroup(c.format, c.model, raw, r);
        EXPECT_EQ(r.T1.Raw, c.t1) << c.what;
        EXPECT_EQ(r.T2.Raw, c.t2) << c.what;
        EXPECT_EQ(r.P1.Raw, c.p1) << c.what;
        EXPECT_EQ(r.P2.Raw, c.p2) << c.what;
    }

    TPassRecord r;
    // The top nibble F must survive: format 15 uses the full 16 bits, not the 12 of the packed
    // pairs.
    UnpackFirstGroup(15, MoorlinMiniNr, bytes({0x34, 0xF2}), r);
    EXPECT_EQ(r.T1.Raw, 0xF234); // 16 bits, low byte first
}

TEST_F(RecordFormatsTest, FirstTemperatureSampleOnlyWhereTheRecordHoldsOne) {
    useModel(KvoBrivoNr, 13);
    TPassRecord plain, pOnly, angleOnly, soundOnly, axesOnly;
    // One flag per record, so that each is shown to suppress the temperature sample by itself,
    // with the model, firmware and format that give true for the plain record.
    pOnly.POnlyPair = true;
    angleOnly.AngleOnlyPair = true;
    soundOnly.SoundOnlyRecord = true;
    axesOnly.AxesOnlyRecord = true;
    EXPECT_TRUE(FirstTemperatureSampleDue(KvoBrivoNr, 13, 20, plain));
    EXPECT_TRUE(FirstTemperatureSampleDue(MoorlinMiniNr, 22, 15, plain));
    // Format 2 fills its first group with two pressure words, so there is no temperature to take.
    EXPECT_FALSE(FirstTemperatureSampleDue(KvoBrivoNr, 13, 2, plain));
    for (const TPassRecord* r : {&pOnly, &angleOnly, &soundOnly, &axesOnly})
        EXPECT_FALSE(FirstTemperatureSampleDue(KvoBrivoNr, 13, 20, *r));
    // Here the model decides: the same plain record at format 20 is due for KvoBrivoNr.
    for (TLoggerType m : {KvoBirdNr, KvoHeartNr, MoorlinCTDnr, KvoHeartRFnr, KvoBrivoHRTnr, MoorlinESnr,
                          MoorlinTDNr, MoorlinLCnr})
        EXPECT_FALSE(FirstTemperatureSampleDue(m, 5, 20, plain)) << m;
    EXPECT_TRUE(FirstTemperatureSampleDue(MoorlinGTnr, 1, 11, plain));
    EXPECT_FALSE(FirstTemperatureSampleDue(MoorlinGTnr, 2, 16, plain));

    // The pressure-only variant has no temperature, whatever its format.
    CurrentLogger->ConnectedTVariant = true;
    // The variant is read from the current logger and recorder, not from the arguments, which is
    // why this test selects a model first.
    CurrentRecorder().VariantIndex = 2;
    EXPECT_FALSE(FirstTemperatureSampleDue(KvoBrivoNr, 13, 20, plain));
    // ConnectedTVariant is still set, so the flag alone does not suppress the sample; the variant
    // index does.
    CurrentRecorder().VariantIndex = 1;
    EXPECT_TRUE(FirstTemperatureSampleDue(KvoBrivoNr, 13, 1, plain));
}

TEST_F(RecordFormatsTest, BytePairsAndReferenceSplit) {
    // Five words, low byte first: 0x01, 0x02 reads as 0x0201. The middle three lie around the sign
    // bit to exercise the flip and the floor at 0.
    const auto raw = bytes({0x01, 0x02, 0x00, 0x80, 0x10, 0x80, 0xFF, 0x7F, 0x05, 0x00});
    const auto plain = UnpackBytePairs(raw, false, true, 0, 0);
    EXPECT_EQ(plain, (std::array<uint16_t, 5>{0x0201, 0x8000, 0x8010, 0x7FFF, 0x0005}));
    // The first flag drops the fifth word: it comes back as 0 although the raw bytes hold 5.
    EXPECT_EQ(UnpackBytePairs(raw, true, true, 0, 0)[4], 0);

    // Flipped: sign bit inverted, minus the base (A for words 2 and 5, B for 3 and 4), never
    // below 0; word 1 stays plain. 0x8000 -> 0 - 10, 0x8010 -> 16 - 100, 0x7FFF -> 65535 - 100,
    // 5 -> 32773 - 10.
    const auto flipped = UnpackBytePairs(raw, false, false, 10, 100);
    // Without the floor the unsigned words would wrap: 0 - 10 would come out as 65526 instead of
    // 0.
    EXPECT_EQ(flipped, (std::array<uint16_t, 5>{0x0201, 0, 0, 65435, 32763}));

    int32_t difference = 0, reference = 0;
    // Both calls fit reference = second argument - 9118 and difference = first argument -
    // reference: 9200 - 9118 = 82, and 10000 - 82 = 9918. The results are signed because a small
    // reference word goes negative.
    SplitReference(10000, 9200, difference, reference);
    EXPECT_EQ(reference, 82);
    EXPECT_EQ(difference, 9918);
    SplitReference(0, 0, difference, reference);
    EXPECT_EQ(reference, -9118);
    EXPECT_EQ(difference, 9118);
}

// --- Interval-pair flags ---------------------------------------------------------------------

// A sample of the primary sensor alone is due while N = 0 or N > C + 1; an inactive interval
// clears both flags and the counter.
TEST_F(RecordFormatsTest, TemperaturePressurePairFlags) {
    struct Case {
        bool active, primary;
        uint8_t n;
        uint16_t c;
        bool tOnly, pOnly;
        uint16_t cAfter;
    };
    // With N = 3 the limit falls between C = 1 (3 > 2, due) and C = 2 (3 > 3 fails, not due). With
    // N = 0 the counter does not matter, as the rows with C = 7 and C = 9 show.
    const Case cases[] = {
        {false, true, 3, 5, false, false, 0}, {true, true, 0, 7, true, false, 7},
        {true, true, 3, 0, true, false, 0},   {true, true, 3, 1, true, false, 1},
        {true, true, 3, 2, false, false, 2},  {true, false, 3, 0, false, true, 0},
        {true, false, 3, 2, false, false, 2}, {true, false, 0, 9, false, true, 9},
    };
    // Selects the entry of IntervalChannels whose flags and N apply; it has to match the index
    // given to interval().
    state.Time.CurrentInterval = 2;
    for (const Case& c : cases) {
        interval(2, c.active, c.primary, c.n);
        TPassRecord r;
        // Both flags start as true, so an expected false proves that the call clears them and does
        // not merely leave them alone.
        r.TOnlyPair = r.POnlyPair = true;
        r.MeasurementNumber = 4;
        state.Time.IntervalSampleCounter = c.c;
        SetTPIntervalFlags(state, r, CurrentRecorder());
        EXPECT_EQ(r.TOnlyPair, c.tOnly) << int(c.n) << " " << c.c;
        EXPECT_EQ(r.POnlyPair, c.pOnly) << int(c.n) << " " << c.c;
        EXPECT_EQ(state.Time.IntervalSampleCounter, c.cAfter);
    }

    // The other two-flag families apply the same rule to their own flags.
    interval(2, true, false, 0);
    // One record passes through all the calls, so the checks also show that a family's call leaves
    // the flags set by the others standing. The interval is secondary with N = 0, hence due at any
    // counter value.
    TPassRecord r;
    r.MeasurementNumber = 1;
    SetIntervalPairFlags(KvoCompassNr, state, r, CurrentRecorder());
    SetIntervalPairFlags(KvoSonicNr, state, r, CurrentRecorder());
    SetIntervalPairFlags(KvoMagneticNr, state, r, CurrentRecorder());
    EXPECT_TRUE(r.AngleOnlyPair && r.SoundOnlyRecord && r.AxesOnlyRecord);
    EXPECT_FALSE(r.TPOnlyRecord || r.TPOnlySoundRecord || r.TPOnly3DRecord || r.POnlyPair);
    SetIntervalPairFlags(KvoBrivoNr, state, r, CurrentRecorder());
    EXPECT_TRUE(r.POnlyPair);
}

// In an active interval after the first measurement one of the four light flags is set: primary or
// secondary picks temperature or level, and the due rule picks the Primary or the Full form. For N
// = 5, C = 1 is due (5 > 4) and C = 2 is not (5 > 5 fails).
TEST_F(RecordFormatsTest, LightAndHeartFlags) {
    struct Case {
        bool active, primary;
        uint8_t n;
        uint16_t c;
        int32_t measurement;
        bool tempPrimary, tempFull, levelPrimary, levelFull;
    };
    // due3: N = 0 or N > C + 3.
    const Case light[] = {
        {true, true, 5, 1, 0, false, false, false, false}, // before the first measurement
        {false, true, 5, 1, 3, false, false, false, false}, {true, true, 5, 1, 3, true, false, false, false},
        {true, true, 5, 2, 3, false, true, false, false},   {true, false, 0, 9, 3, false, false, true, false},
        {true, false, 4, 1, 3, false, false, false, true},
    };
    state.Time.CurrentInterval = 1;
    for (const Case& c : light) {
        interval(1, c.active, c.primary, c.n);
        TPassRecord r;
        // Preset to true so that stale flags from an earlier record would show up.
        r.LightTempPrimary = r.LightTempFull = r.LightLevelPrimary = r.LightLevelFull = true;
        r.MeasurementNumber = c.measurement;
        state.Time.IntervalSampleCounter = c.c;
        SetLightIntervalFlags(state, r, CurrentRecorder());
        EXPECT_EQ(r.LightTempPrimary, c.tempPrimary) << int(c.n) << " " << c.c;
        EXPECT_EQ(r.LightTempFull, c.tempFull) << int(c.n) << " " << c.c;
        EXPECT_EQ(r.LightLevelPrimary, c.levelPrimary) << int(c.n) << " " << c.c;
        EXPECT_EQ(r.LightLevelFull, c.levelFull) << int(c.n) << " " << c.c;
        // The counter survives only in an active interval after the first measurement; otherwise
        // the call zeroes it.
        EXPECT_EQ(state.Time.IntervalSampleCounter, c.active && c.measurement > 0 ? c.c : 0);
    }

    // The burst is due when the temperature sample is not (N <= C + 1), and only then.
    TPassRecord r;
    r.MeasurementNumber = 2;
    interval(1, true, true, 3);
    // 3 > 0 + 1, so the temperature sample is due and the burst is not. With C = 2 below, 3 > 3
    // fails and the burst takes its place.
    state.Time.IntervalSampleCounter = 0;
    SetHeartIntervalFlags(state, r, CurrentRecorder());
    EXPECT_FALSE(r.HeartBurstDue);
    state.Time.IntervalSampleCounter = 2;
    // Goes through the dispatcher instead of the direct call, to show that the heart model reaches
    // the same rule.
    SetIntervalPairFlags(KvoHeartNr, state, r, CurrentRecorder());
    EXPECT_TRUE(r.HeartBurstDue);
    state.Time.IntervalSampleCounter = 0;
    SetHeartIntervalFlags(state, r, CurrentRecorder());
    EXPECT_FALSE(r.HeartBurstDue);
    // Preset, because the flag is already false here and an inactive interval has to clear it
    // actively.
    r.HeartBurstDue = true;
    interval(1, false, true, 3);
    SetHeartIntervalFlags(state, r, CurrentRecorder());
    EXPECT_FALSE(r.HeartBurstDue);
}

// --- Logic channels --------------------------------------------------------------------------

TEST_F(RecordFormatsTest, ChannelFlagByteOfTheLogicRecorders) {
    // Declared before the input so that it is destroyed after it: the directory must outlast the
    // file opened inside it.
    QTemporaryDir dir;
    const QString raw = dir.filePath("x.DAD");
    ASSERT_TRUE(RawFileBuilder::WriteBytes(raw, std::vector<uint8_t>{5, 0, 255}));
    TRawInput input;
    ASSERT_TRUE(input.open(raw));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TextWriter dac;
    ASSERT_TRUE(dac.open(&buffer));
    TRawReader reader(state.RawReader, input, dac, {KvoLogicNr, 10, false});

    // Starting values that show in the output: the position is advanced before it is written, so
    // the first line carries 42, and the pending text must be discarded, not written.
    state.RawReader.DacBytePosition = 41;
    state.RawReader.DacLine = QStringLiteral("pending");
    rec.MeasurementNumber = 12;
    ASSERT_TRUE(ReadChannelFlags(reader, state.RawReader, rec));
    // 5 has bits 0 and 2 set, which are channels 1 and 3: bit k - 1 belongs to channel k, and the
    // array is indexed from 1.
    EXPECT_EQ(rec.LogicChannelCount, 2);
    EXPECT_EQ(rec.LogicChannelIndex, 1);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(rec.LogicChannelPresent[static_cast<std::size_t>(k)], k == 1 || k == 3) << k;
    EXPECT_EQ(state.RawReader.DacBytePosition, 42);
    EXPECT_EQ(state.RawReader.RawByteCount, 1);
    EXPECT_TRUE(state.RawReader.DacLine.isEmpty());

    // A flag byte of 0 is a valid read with no channels; only the end of the data makes the call
    // return false.
    ASSERT_TRUE(ReadChannelFlags(reader, state.RawReader, rec));
    EXPECT_EQ(rec.LogicChannelCount, 0);
    ASSERT_TRUE(ReadChannelFlags(reader, state.RawReader, rec));
    EXPECT_EQ(rec.LogicChannelCount, 8);
    EXPECT_FALSE(ReadChannelFlags(reader, state.RawReader, rec)); // end of the raw data
    ASSERT_TRUE(dac.close());
    // One line per byte read, led by its line break: flag byte, measurement number and byte
    // position, right-aligned to 7, 5 and 8 places. The failed fourth read adds nothing.
    EXPECT_EQ(buffer.data(), QByteArray("\r\n\t      5\t   12      42"
                                        "\r\n\t      0\t   12      43"
                                        "\r\n\t    255\t   12      44"));
}

// --- Option bits -----------------------------------------------------------------------------

TEST_F(RecordFormatsTest, IntervalOptionBitsByModel) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        uint8_t flags;
        TNmsInterval expected;
        bool burst;
    };
    // Sets just the named options through member pointers and leaves the others at their defaults,
    // so a row lists only what its flag byte switches on.
    auto opt = [](std::initializer_list<bool TNmsInterval::*> set) {
        TNmsInterval o;
        for (auto m : set)
            o.*m = true;
        return o;
    };
    // The burst bits form a field, not separate switches: 0x10 is Burst5, 0x20 is Burst10 and 0x30
    // is Burst15 alone. The same bit differs by model (0x20 is UnfilteredAcc for KvoMagneticNr),
    // and neighbouring firmware rows, such as 13 and 14, pin where the options begin.
    const Case cases[] = {
        {MoorlinTDNr, 1, 0x30, opt({&TNmsInterval::Burst15}), true},
        {MoorlinTDNr, 1, 0x10, opt({&TNmsInterval::Burst5}), true},
        {MoorlinTDNr, 1, 0x20, opt({&TNmsInterval::Burst10}), true},
        {MoorlinTDNr, 1, 0x80, opt({&TNmsInterval::Blink}), false},
        {KvoPelorNr, 14, 0x20, opt({&TNmsInterval::Burst10}), true},
        {KvoPelorNr, 13, 0x20, opt({}), false},
        {KvoTiltNr, 5, 0x60, opt({&TNmsInterval::Burst5, &TNmsInterval::UnfilteredAcc}), true},
        {KvoTiltNr, 4, 0x60, opt({}), false},
        {KvoMagneticNr, 5, 0x20, opt({&TNmsInterval::UnfilteredAcc}), false},
        {KvoHeartNr, 5, 0x30, opt({&TNmsInterval::SaveBuffer}), false},
        {KvoHeartRFnr, 5, 0x30, opt({&TNmsInterval::SaveBuffer, &TNmsInterval::Rf}), false},
        {KvoTarvoNr, 18, 0x80, opt({&TNmsInterval::Blink}), false},
        {KvoTarvoNr, 17, 0xFF, opt({}), false},
        {KvoBrivoNr, 16, 0xFF, opt({}), false},
    };
    // Compares field by field; an option added to TNmsInterval goes unchecked until it is added
    // here too.
    auto same = [](const TNmsInterval& a, const TNmsInterval& b) {
        return a.SaveBuffer == b.SaveBuffer && a.Rf == b.Rf && a.Blink == b.Blink &&
               a.UnfilteredAcc == b.UnfilteredAcc && a.Burst10 == b.Burst10 && a.Burst15 == b.Burst15 &&
               a.Burst5 == b.Burst5;
    };
    for (const Case& c : cases) {
        useModel(c.model, c.firmware);
        // Interval 3's flag byte; the backup image and the ID memory say otherwise, but the
        // options belong to the measurement's sequence whatever the constants' source.
        ASSERT_TRUE(SetImageByte(CurrentRecorder().MidImage, IntervalFlagRegister(3), c.flags));
        // All bits set, so reading either of these images by mistake would switch on options the
        // row does not expect.
        CurrentRecorder().RbdImage.assign(CurrentRecorder().MidImage.size(), 0xFF);
        CurrentRecorder().RidImage.assign(CurrentRecorder().MidImage.size(), 0xFF);
        ConversionSettings().CalibSource = 2;
        TPassRecord r;
        TConversionState s;
        ReadChannelOptionBits(s, r, CurrentRecorder());
        EXPECT_TRUE(same(r.NmsIntervals[3], c.expected)) << c.model << " fw " << int(c.firmware);
        EXPECT_EQ(s.Time.IntervalBurst[3], c.burst) << c.model;
        // The neighbouring interval must keep its defaults, which catches an index that is off by
        // one.
        EXPECT_TRUE(same(r.NmsIntervals[2], TNmsInterval{})) << c.model;
        EXPECT_FALSE(s.Time.IntervalBurst[2]);
    }
}

// --- Bursts and line steps -------------------------------------------------------------------

// The first sample of a burst takes the interval, the others add only their ms text; the
// sample after the burst takes the interval again.
TEST_F(RecordFormatsTest, BurstTimeTexts) {
    useModel(KvoPelorNr, 14);
    SetRecorderDateTime(CurrentRecorder().MidSchedule.Start, 24, 5, 1, 12, 0, 0);
    // One minute after the 12:00:00 start puts the first sample at 12:01:00.
    CurrentRecorder().MidSchedule.StartDelay = 60;
    // Every slot gets the same 60 s and points to interval 1, the one marked as burst; 1000
    // samples per interval keep the 17 measurements below from reaching its end.
    state.Time.IntervalSeconds.fill(60);
    state.Time.IntervalCounts.fill(1000);
    state.Time.IntervalOrder.fill(1);
    state.Time.IntervalBurst[1] = true;
    DataFileFormatSettings().DP = 0; // comma
    ApplyDateTimeFormat();

    QStringList times;
    // Fifteen samples 67 ms apart make one burst, the last at 14 * 67 = 938 ms. The sixteenth call
    // opens the next burst, one interval after the first.
    for (int i = 0; i < 16; ++i) {
        BeginBurstMeasurement(state, rec, 15, 67);
        times << state.Time.TimeText;
    }
    // A plain measurement ends the burst that has just begun: it takes the next full interval,
    // drops the ms text and resets the burst step.
    BeginPlainMeasurement(state, rec);
    times << state.Time.TimeText;
    EXPECT_EQ(times.first(), QStringLiteral("12:01:00,000"));
    EXPECT_EQ(times[1], QStringLiteral("12:01:00,067"));
    EXPECT_EQ(times[14], QStringLiteral("12:01:00,938"));
    EXPECT_EQ(times[15], QStringLiteral("12:02:00,000"));
    EXPECT_EQ(times[16], QStringLiteral("12:03:00"));
    // Burst samples count in full: 16 of them and the plain one make 17 measurements and 17 lines.
    EXPECT_EQ(rec.MeasurementNumber, 17);
    EXPECT_EQ(rec.LineCounter, 17);
    EXPECT_EQ(rec.BurstStep, 0);
    EXPECT_FALSE(state.Time.BurstActive);

    // Carries the running counts over into the Last fields.
    EndRecord(rec);
    EXPECT_EQ(rec.LastMeasurementNumber, 17);
    EXPECT_EQ(rec.LastLineCount, 17);
}
