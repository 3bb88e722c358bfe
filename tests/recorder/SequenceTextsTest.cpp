/*
 * Checks the texts, identifiers and schedule values made from a logger's interval definitions, and
 * the description block decoded from a raw settings image. A test follows one of two paths: it
 * fills a fake service object whose definitions the text functions read, or it writes register
 * bytes into the current recorder's image and compares the described lines. Both paths rest on
 * global state, namely the current logger, the recorder images, the service pointer and the clock,
 * which the fixture sets up before a test and resets after it. The model must be chosen before
 * bytes are written, because that sizes the image.
 */
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/RecorderBase.h"
#include "recorder/SequenceTexts.h"

#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "support/AllModels.h"
#include "recorder/Recorder.h"

#include <QBuffer>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

TDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return EncodeDateTime(y, m, d, h, n, s, 0);
}

// Stands in for the application's sequence services. The definitions are handed out by reference,
// so a test can change them between calls without registering the object again.
class SequenceDefinitionFake : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return two; }
    void EstimateNmsDuration(uint8_t) override {}
    bool AskTemplateDescription() override { return answer; }
    const TSequenceDefinition& CurrentSequenceDefinition() const override { return definition; }
    // Keeps the arguments of the latest call, so a test can compare the identity that
    // MakeMstIdentifier passes on.
    void SetTemplateIdentity(const QString& name, bool multi, const QString& typeName) override {
        templateName = name;
        templateMulti = multi;
        templateType = typeName;
    }

    TTwoIntervalDefinitions two;
    TSequenceDefinition definition;
    // Becomes the result of MakeMstIdentifier: with false that call returns false, yet the new
    // name has already been stored.
    bool answer = true;
    QString templateName;
    bool templateMulti = false;
    QString templateType;
};

class SequenceTextsTest : public ::testing::Test {
protected:
    // The resets come first so that nothing left by an earlier test reaches the new logger. The
    // logger must exist before useModel, which dereferences CurrentLogger.
    void SetUp() override {
        ResetGlobalVariables();
        ResetLoggerTypeTables();
        ResetIdDecoding();
        CreateCurrentLogger(AllModels());
        SetSequenceServices(&fake);
        // A fixed clock makes the generated identifier predictable: this moment supplies its
        // 20150615 and 123456.
        SetNowFunction([] { return at(2015, 6, 15, 12, 34, 56); });
    }
    // The service pointer refers to a member of this fixture, so it has to be dropped here, before
    // the fixture is destroyed.
    void TearDown() override {
        ResetNowFunction();
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetIdDecoding();
    }

    // Call this before put, putInterval, putOrder or putDelay, since they write into the image
    // sized here. Calling it again for the same model with another firmware keeps the bytes, which
    // the firmware 12 check relies on.
    void useModel(TLoggerType model, uint8_t firmware) {
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        ResizeMemoryImages(model);
    }
    // ASSERT_TRUE leaves only this function, so after a failed write the caller still goes on with
    // its next register.
    static void put(int reg, uint8_t value) { ASSERT_TRUE(SetImageByte(CurrentRecorder().SettingsImage, reg, value)); }
    // One model-2 interval record (hours form): flags, hours, secondary counter, minutes,
    // seconds, count low and high.
    static void putInterval(int i, uint8_t flags, uint8_t h, uint8_t m, uint8_t s, uint16_t count,
                            uint8_t secondary = 0) {
        // All offsets count from the flag register of definition i, which is numbered from 1. The
        // count is split low byte first: 360 is 0x0168, so offset 5 gets 0x68 and offset 6 gets
        // 0x01.
        const int r = IntervalFlagRegister(i);
        for (const auto& [offset, value] : std::initializer_list<std::pair<int, uint8_t>>{
                 {0, flags}, {1, h}, {2, secondary}, {3, m}, {4, s}, {5, uint8_t(count & 0xFF)}, {6, uint8_t(count >> 8)}})
            put(r + offset, value);
    }
    // Entries go into consecutive registers and the length is not checked; the tests pass 14, the
    // number the sequence line prints.
    static void putOrder(std::initializer_list<uint8_t> order) {
        int r = IntervalOrderFirstRegister;
        for (const uint8_t entry : order)
            put(r++, entry);
    }

    // The lines WriteSequenceDescription writes for the model-2 image built by the test.
    static QStringList describe(TDateTime start = at(2015, 6, 16, 8), TDateTime programmed = at(2015, 6, 15, 6, 57)) {
        // EXPECT is used throughout because ASSERT cannot be used in a function that returns a
        // value. The buffer is read only after the writer has been closed.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TextWriter writer;
        EXPECT_TRUE(writer.open(&buffer));
        EXPECT_TRUE(WriteSequenceDescription(writer, CurrentRecorder().SettingsImage, start, programmed));
        EXPECT_TRUE(writer.close());
        QString text = QString::fromLatin1(buffer.data());
        EXPECT_TRUE(text.endsWith("\r\n"));
        // Dropping the final line end keeps split from adding an empty last entry, so last() is
        // the sequence line and the line counts hold.
        text.chop(2);
        return text.split("\r\n");
    }

    SequenceDefinitionFake fake;
};

const QString Blank46(46, u' ');

// The head of every block: start time, the rules and the start delay of 1 d 2 h 3 min
// (hours register 26 = 1 day 2 hours, minutes register 3).
QStringList blockHead() {
    // The first line matches the default start of describe and the last one the bytes from
    // putDelay, so a test that uses this head needs both.
    return {" Measurement start time     : 2015-06-16 08:00:00",
            " ----------------------------------------------",
            " Measurement settings:  [dd:hh:mm:ss] x number",
            Blank46,
            QString(58, u'-'),
            " Start delay          :  01:02:03:00"};
}

void putDelay() {
    // Register 62 takes the hours and 64 the minutes. 26 hours carry into the day field, which
    // gives 01:02:03:00.
    ASSERT_TRUE(SetImageByte(CurrentRecorder().SettingsImage, 62, 26));
    ASSERT_TRUE(SetImageByte(CurrentRecorder().SettingsImage, 64, 3));
}

// Counts round up to the next multiple, except near the top, where they fall back to the last one
// that fits: for 30 s the step is 2, and 65535 becomes 65534 because 65536 needs a 17th bit. For
// 40 s the step is 3 and 65535 is itself a multiple. Zero seconds leave the count alone, and -3
// comes out as 0.
TEST(RoundCountToWholeMinutesTest, SmallestWholeMinuteCountWithin16Bits) {
    struct Case {
        uint16_t seconds;
        int32_t count, expected;
    };
    // Whole-minute counts are the multiples of 60 / gcd(seconds, 60): 45 s -> 4, 7 s -> 60,
    // 30 s -> 2; 65535 has no multiple of 60 above it within 16 bits, 65520 is the last below.
    const Case cases[] = {
        {45, 1, 4},        {60, 7, 7},          {7, 65530, 65520}, {7, 60, 60},
        {7, 61, 120},      {0, 5, 5},           {45, -3, 0},       {13, 0, 0},
        {1, 70000, 65520}, {30, 65535, 65534},  {40, 65534, 65535}, {59, 65535, 65520},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundCountToWholeMinutes(c.seconds, c.count), c.expected) << c.seconds << " s x " << c.count;
}

TEST_F(SequenceTextsTest, IntervalAndOptionTexts) {
    fake.two.Interval[0] = {1, 2, 3, 250};
    fake.two.Interval[1] = {0, 0, 5, 65535};
    fake.definition.Intervals[6] = {10, 0, 9, 7, 1, 3};
    fake.definition.SingleInterval = {0, 15, 0, 100};
    fake.definition.Order = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(IntervalLineText(1), "1. Measurement interval : 01:02:03      250\r");
    EXPECT_EQ(IntervalLineText(2), "2. Measurement interval : 00:00:05      65535\r");
    // A number without a definition gives an empty text rather than a numbered line.
    EXPECT_EQ(IntervalLineText(3), "");
    EXPECT_EQ(SequenceIntervalLineText(7), "7. Measurement interval : 10:00:09      7\r");
    EXPECT_EQ(SequenceIntervalLineText(0), "");
    EXPECT_EQ(SequenceCodesText(), "1-2-3-4-5-6-7-1-2-3-4-5-6-7");
    // Only the time of the single interval appears here; its count of 100 is left out.
    EXPECT_EQ(MakeNmsIntervalText(), "00:15:00");

    struct GpsCase {
        uint8_t flags;
        const char* text;
    };
    // The comparison is exact, so the trailing blanks of the last column count. Adding 0x40 to
    // 0x20 turns that column from stop into swap.
    for (const GpsCase c : {GpsCase{0x00, "Off       No       Continue as is"},
                            GpsCase{0x18, "On        Yes      Continue as is"},
                            GpsCase{0x90, "Off       Once     Continue as is"},
                            GpsCase{0x60, "Off       No       Swap P & S     "},
                            GpsCase{0x20, "Off       No       Stop GPS meas. "}})
        EXPECT_EQ(GpsOptionsText(c.flags), c.text) << int(c.flags);

    struct PsCase {
        TLoggerType model;
        uint8_t flags;
        const char* text;
    };
    // Bit 0x08 says that a primary channel was chosen and 0x10 which one, so 0x10 alone still
    // reads as normal. The wording depends on the model.
    for (const PsCase c : {PsCase{KvoBrivoNr, 0x10, "TD normal"}, PsCase{KvoBrivoNr, 0x08, "Temperature as primary"},
                           PsCase{KvoBrivoNr, 0x18, "Pressure/Depth as primary"}, PsCase{KvoPRNr, 0x18, "PR as primary"},
                           PsCase{KvoCompTiltNr, 0x00, "TD-CompTilt normal"},
                           PsCase{KvoCompTiltNr, 0x18, "CompTilt as primary"},
                           PsCase{KvoMagneticNr, 0x00, "TD-Magnetic normal"},
                           PsCase{KvoMagneticNr, 0x08, "TD as primary"},
                           PsCase{KvoMagneticNr, 0x18, "Magnetic as primary"},
                           PsCase{KvoOrsoltNr, 0x10, "TD-Orsolt normal"}, PsCase{KvoOrsoltNr, 0x08, "TD as primary"},
                           PsCase{KvoOrsoltNr, 0x18, "Orsolt as primary"}, PsCase{KvoBirdNr, 0x18, "Light as primary"},
                           PsCase{KvoHeartNr, 0x18, "Temperature as primary"}}) {
        // PrimarySecondaryText takes only the flags and gets the model from the current logger, so
        // the model is switched before each call.
        useModel(c.model, 1);
        EXPECT_EQ(PrimarySecondaryText(c.flags), c.text) << c.model << " " << int(c.flags);
    }
}

TEST_F(SequenceTextsTest, TemplateIdentifierAndSchedule) {
    useModel(KvoBrivoNr, 13);
    CurrentLogger->SetSerialNumber(1234);
    CurrentLogger->UpdateRecorderName();
    // Date "2015-06-15" and time "12:34:56" without separators.
    EXPECT_TRUE(MakeMstIdentifier());
    // The parts are MST, the date, M with serial number 1234, the time 123456, and SI for a single
    // interval or MI for several.
    EXPECT_EQ(fake.templateName, "MST20150615M1234123456SI");
    EXPECT_FALSE(fake.templateMulti);
    EXPECT_EQ(fake.templateType, "Kvo Brivo");
    fake.definition.MultiInterval = true;
    fake.answer = false;
    EXPECT_FALSE(MakeMstIdentifier());
    EXPECT_EQ(fake.templateName, "MST20150615M1234123456MI");

    QString s = "01.02.03.04-05-06-07";
    RemoveDateSeparators(s);
    EXPECT_EQ(s, "010203.040506-07"); // two of each at most

    // With several intervals the schedule takes its time from this second definition: 2 x 60 + 30
    // = 150 s, stored in both interval fields.
    fake.definition.Intervals[1] = {0, 2, 30, 40};
    SetupSequenceIntervalTime();
    EXPECT_EQ(CurrentRecorder().MidSchedule.Interval1, 150);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Interval2, 150);
    EXPECT_EQ(CurrentRecorder().MidSchedule.Count1, 40);
    fake.definition.MultiInterval = false;
    fake.definition.SingleInterval = {1, 0, 0, 9};
    SetupSequenceIntervalTime();
    EXPECT_EQ(CurrentRecorder().MidSchedule.Interval1, 3600);
    // In the single-interval case this field gets 25700, not the definition's count of 9.
    EXPECT_EQ(CurrentRecorder().MidSchedule.Count2, 25700);

    // A leap day with odd seconds shows that the date survives conversion to the recorder's form
    // and back without rounding.
    SetStartFromDataHeader(at(2016, 2, 29, 23, 58, 7));
    EXPECT_EQ(RecorderDateTimeToDateTime(CurrentRecorder().MidSchedule.Start), at(2016, 2, 29, 23, 58, 7));
    EXPECT_EQ(CurrentRecorder().MidSchedule.StartDelay, 0);
}

TEST_F(SequenceTextsTest, Model2DescriptionOfOneInterval) {
    // A single interval of 10 minutes, temperature primary (flags 0x08 + minutes unit 0x02),
    // secondary counter 3, count 65535, order all 1.
    useModel(KvoBrivoNr, 13);
    putDelay();
    // All seven definitions are filled, but the order below uses only the first, so a single
    // interval line is expected.
    for (int i = 1; i <= 7; ++i)
        putInterval(i, 0x0A, 0, 10, 0, 65535, 3);
    putOrder({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});

    // The interval part " 1. interval period   :     00:10:00  x  65535" is 46 wide; the
    // option heads stand at that column, the mode text 16 further.
    QStringList expected = blockHead();
    // The secondary column stays blank although the counter is 3, because the flags lack 0x10.
    expected << Blank46 + "  Secondary     TD-P/S    "
             << Blank46 + "  x primary     Selection "
             << Blank46 + "---------------------------------"
             << " 1. interval period   :     00:10:00  x  65535                Temperature as primary"
             << " Measurement interval sequence: 1-1-1-1-1-1-1-1-1-1-1-1-1-1";
    EXPECT_EQ(describe(), expected);

    // Firmware 12 keeps no interval channel flags: no option columns.
    useModel(KvoBrivoNr, 12);
    // The image is unchanged from above; only the firmware differs, so the missing columns come
    // from that alone.
    expected = blockHead();
    expected << " 1. interval period   :     00:10:00  x  65535"
             << " Measurement interval sequence: 1-1-1-1-1-1-1-1-1-1-1-1-1-1";
    EXPECT_EQ(describe(), expected);
}

TEST_F(SequenceTextsTest, Model2DescriptionOfSevenIntervals) {
    useModel(KvoBrivoNr, 13);
    putDelay();
    // Flags: unit bits 1 seconds, 2 minutes, 4 hours; 0x08 a primary choice, 0x10 the
    // second channel primary (the secondary mark).
    putInterval(1, 0x01, 0, 0, 10, 360);
    putInterval(2, 0x0A, 0, 1, 0, 60, 3);
    putInterval(3, 0x19, 0, 5, 30, 12, 5);
    putInterval(4, 0x04, 1, 0, 0, 24);
    putInterval(5, 0x19, 2, 30, 15, 4, 7);
    putInterval(6, 0x04, 12, 0, 0, 2);
    // Hours are not carried into days here. The third digit takes one blank from the padding, so
    // the mode text keeps its column.
    putInterval(7, 0x04, 100, 0, 0, 1);
    putOrder({1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7});

    QStringList expected = blockHead();
    expected << Blank46 + "  Secondary     TD-P/S    "
             << Blank46 + "  x primary     Selection "
             << Blank46 + "---------------------------------"
             << " 1. interval period   :     00:00:10  x  360                  TD normal"
             << " 2. interval period   :     00:01:00  x  60                   Temperature as primary"
             << " 3. interval period   :     00:05:30  x  12     x             Pressure/Depth as primary"
             << " 4. interval period   :     01:00:00  x  24                   TD normal"
             << " 5. interval period   :     02:30:15  x  4      x             Pressure/Depth as primary"
             << " 6. interval period   :     12:00:00  x  2                    TD normal"
             << " 7. interval period   :     100:00:00  x  1                   TD normal"
             << " Measurement interval sequence: 1-2-3-4-5-6-7-1-2-3-4-5-6-7";
    EXPECT_EQ(describe(), expected);
}

TEST_F(SequenceTextsTest, DescriptionEdges) {
    // A start-date model gives the delay as the span from programming to start; an order
    // entry outside 1..7 runs definition 1, and unused definitions are not listed.
    useModel(KvoTarvoNr, 17);
    CurrentLogger->ConnectedTVariant = true; // the T variant keeps no channel flags
    // From firmware level A the first two time bytes are a minute count.
    putInterval(1, 0x02, 1, 0, 0, 5);
    // The hours argument lands in the low byte of the minute count, so 3 reads as 00:03:00 and not
    // as three hours.
    putInterval(3, 0x02, 3, 0, 0, 7);
    // Entries 0 and 9 bring definition 1 into the listing beside 3, while the sequence line still
    // prints them as stored.
    putOrder({3, 0, 9, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
    const QStringList lines = describe(at(2015, 6, 16, 8), at(2015, 6, 15, 6, 57));
    // Six head lines, two intervals and the sequence make nine. ASSERT stops the test before the
    // indexing below could run past a shorter list.
    ASSERT_EQ(lines.size(), 9);
    // From 06:57 on the 15th to 08:00 on the 16th is 1 day, 1 hour and 3 minutes. This form writes
    // the day without a leading zero, unlike the delay read from registers.
    EXPECT_EQ(lines[5], " Start delay          :   1:01:03:00");
    EXPECT_EQ(lines[6], " 1. interval period   :     00:01:00  x  5");
    EXPECT_EQ(lines[7], " 3. interval period   :     00:03:00  x  7");
    EXPECT_EQ(lines[8], " Measurement interval sequence: 3-0-9-3-3-3-3-3-3-3-3-3-3-3");

    // The transmitter adds its transmission time; a closed writer reports failure.
    useModel(VriskTxNr, 1);
    // For this model the second date is printed as the transmission time, directly below the start
    // time.
    const QStringList tx = describe(at(2015, 6, 16, 8), at(2015, 6, 16, 9, 30));
    EXPECT_EQ(tx[1], " Transmission time          : 2015-06-16 09:30:00");
    TextWriter closed;
    EXPECT_FALSE(WriteSequenceDescription(closed, CurrentRecorder().SettingsImage, 0, 0));

    // An empty image (the placeholder model) writes zeros, never reads past it.
    useModel(ltHoarim, 1);
    EXPECT_EQ(describe().last(), " Measurement interval sequence: 0-0-0-0-0-0-0-0-0-0-0-0-0-0");
}

} // namespace
