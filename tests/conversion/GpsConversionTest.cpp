// The GPS conversion's clock and its raw stream across memory banks.
#include "conversion/GpsConversion.h"
#include "conversion/RawReader.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "platform/TextFile.h"
#include "support/ImageBuilder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TGpsClock clockAt(int y, int mo, int d, int h, int mi, int s) {
    return TGpsClock::FromDateTime(EncodeDateTime(y, mo, d, h, mi, s, 0));
}

QString text(const TGpsClock& c) {
    const TDataFileFormat f = MakeDataFileFormat({});
    return c.DateText(f) + u' ' + c.TimeText(f);
}

TEST(GpsClock, Advances) {
    struct Case {
        const char* name;
        TGpsClock start;
        int64_t seconds;
        const char* expected;
    };
    const Case cases[] = {
        {"into 29 February", clockAt(2024, 2, 28, 23, 59, 30), 60, "29.02.24 00:00:30"},
        {"no 29 February", clockAt(2023, 2, 28, 12, 0, 0), 86400, "01.03.23 12:00:00"},
        {"year 99 to 00", clockAt(2099, 12, 31, 23, 0, 0), 3600, "01.01.00 00:00:00"},
        // 90061 s = 1 day 1 hour 1 minute 1 second.
        {"all parts", clockAt(2024, 3, 1, 22, 58, 59), 90061, "03.03.24 00:00:00"},
        {"a month of days", clockAt(2024, 1, 15, 0, 0, 0), 31 * 86400, "15.02.24 00:00:00"},
    };
    for (const Case& c : cases) {
        TGpsClock k = c.start;
        k.Advance(c.seconds);
        EXPECT_EQ(text(k), c.expected) << c.name;
    }
    TDataFileFormatSettings us;
    us.DF = 1;
    us.DS = 1;
    us.TS = 1;
    const TDataFileFormat f = MakeDataFileFormat(us);
    const TGpsClock k = clockAt(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ(k.DateText(f), "03/05/24");
    EXPECT_EQ(k.TimeText(f), "07.08.09");
}

TEST(GpsStream, BankSizesByFirmware) {
    EXPECT_EQ(GpsBankSizes(16).First, 32366);
    EXPECT_EQ(GpsBankSizes(16).Others, 32765);
    EXPECT_EQ(GpsBankSizes(17).First, 65134);
    EXPECT_EQ(GpsBankSizes(17).Others, 65533);
}

TEST(GpsStream, DropsBankEndsAndEndsWithTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Banks of 5 and then 4 data bytes, each followed by two bank-end bytes (200.., not data).
    WriteFileBytes(dir.filePath("G.DAD"),
                   "1\r\n2\r\n3\r\n4\r\n5\r\n200\r\n201\r\n6\r\n7\r\n8\r\n9\r\n202\r\n203\r\n"
                   "10\r\n11\r\n");
    TRawInput input;
    ASSERT_TRUE(input.open(dir.filePath("G.DAD")));
    TextWriter dac;
    ASSERT_TRUE(dac.open(dir.filePath("G.DAC")));
    TGpsByteStream s(input, &dac, {5, 4});
    std::vector<int> bytes;
    while (const auto b = s.Byte()) {
        bytes.push_back(*b);
        if (bytes.size() == 9)
            break;
    }
    EXPECT_EQ(bytes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(s.Bank(), 3);
    // Two bytes left: a triple cannot be made of them.
    EXPECT_FALSE(s.Triple().has_value());
    s.Finish();
    ASSERT_TRUE(dac.close());
    const QByteArray listing = ReadFileBytes(dir.filePath("G.DAC"));
    EXPECT_TRUE(listing.contains("------------  2  -----------------------------------\r\n"))
        << listing.constData();
    EXPECT_TRUE(listing.contains("    203 ------------\r\n------------  3  ")) << listing.constData();
    EXPECT_TRUE(listing.startsWith("     1   1   2   3    ")) << listing.constData();
}

} // namespace

namespace {

// Records what the replay asks for; acquisitions answer from a script (then: no codes), and the
// data end after Budget reads.
class ScriptSink : public IGpsReplaySink {
public:
    struct Event {
        char Kind; // 'M' measurement, 'A' acquisition
        uint32_t MesNr;
        QString Time;
        bool Half = false;
    };
    bool Measurement(uint32_t MesNr, const TGpsClock& Clock, bool HalfMinute) override {
        if (budget-- <= 0)
            return false;
        events.push_back({'M', MesNr, text(Clock), HalfMinute});
        return true;
    }
    std::optional<TGpsAcquisitionResult> Acquisition(uint32_t MesNr, const TGpsClock& Clock) override {
        if (budget-- <= 0)
            return std::nullopt;
        events.push_back({'A', MesNr, text(Clock)});
        if (script.empty())
            return TGpsAcquisitionResult{};
        const TGpsAcquisitionResult r = script.front();
        script.erase(script.begin());
        return r;
    }
    bool AtEnd() override { return budget <= 0; }

    QStringList trace() const {
        QStringList t;
        for (const Event& e : events)
            t << QStringLiteral("%1%2 %3%4")
                     .arg(QChar(e.Kind))
                     .arg(e.MesNr)
                     .arg(e.Time.mid(9))
                     .arg(e.Half ? "h" : "");
        return t;
    }

    int budget = 1000;
    std::vector<TGpsAcquisitionResult> script;
    std::vector<Event> events;
};

TGpsAcquisitionResult withCodes(bool flagged = false, bool secondary = false) {
    TGpsAcquisitionResult r;
    r.HadCodes = r.PrimaryCodes = true;
    r.Flagged = flagged;
    r.SecondaryRan = secondary;
    return r;
}

TGpsSchedule oneType(const TGpsIntervalType& t) {
    TGpsSchedule s;
    s.Types.fill(t);
    s.Cycle.fill(1);
    return s;
}

const TGpsClock Ten = clockAt(2024, 3, 1, 10, 0, 0);

TEST(GpsReplay, EveryThirdSlotReadsAnAcquisitionAfterItsTriple) {
    TGpsIntervalType t;
    t.Seconds = 600;
    t.Count = 100;
    t.EveryNth = 3;
    ScriptSink sink;
    sink.budget = 12;
    const TGpsReplayResult r = ReplayGpsProgram(oneType(t), 14, Ten, 60, 0, sink);
    // The first measurement at 10:01 counts as the run's first: slots 2, 3, 4 ... ; every third
    // slot (measurements 4, 7, 10 ...) is followed by an acquisition.
    EXPECT_EQ(sink.trace(), (QStringList{"M1 10:01:00", "M2 10:11:00", "M3 10:21:00", "M4 10:31:00",
                                         "A4 10:31:00", "M5 10:41:00", "M6 10:51:00", "M7 11:01:00",
                                         "A7 11:01:00", "M8 11:11:00", "M9 11:21:00", "M10 11:31:00"}));
    EXPECT_EQ(r.LastMesNr, 10u);
    EXPECT_EQ(text(r.NextSlot), "01.03.24 11:41:00");
}

TEST(GpsReplay, CancelAfterAGoodAcquisition) {
    TGpsIntervalType t;
    t.Seconds = 60;
    t.Count = 100;
    t.EveryNth = 1;
    t.AfterGood = 2;
    ScriptSink sink;
    sink.budget = 7;
    sink.script = {TGpsAcquisitionResult{}, withCodes(true)};
    ReplayGpsProgram(oneType(t), 14, Ten, 0, 0, sink);
    EXPECT_EQ(sink.trace(), (QStringList{"M1 10:00:00", "M2 10:01:00", "A2 10:01:00", "M3 10:02:00",
                                         "A3 10:02:00", "M4 10:03:00", "M5 10:04:00"}));
}

TEST(GpsReplay, SwapOnceAndSpecialIntervalOnce) {
    TGpsIntervalType t;
    t.Seconds = 600;
    t.Count = 100;
    t.EveryNth = 1;
    t.AfterGood = 1;
    t.Stdi = true;
    t.StdiOnce = true;
    TGpsSchedule s = oneType(t);
    s.StdiSeconds = 10;
    s.StdiCount = 1;
    ScriptSink sink;
    sink.budget = 9;
    sink.script = {withCodes(true), withCodes(true)};
    ReplayGpsProgram(s, 14, Ten, 0, 0, sink);
    // Slot 10:10, GPS secondary: triple, then the flagged acquisition swaps GPS to primary and
    // the special interval runs its once (M3 10 s later; being switched off, the clock stays).
    // Slot 10:20:10, GPS primary: acquisition, its own triple and flag A's half-minute triple;
    // the second good one swaps nothing (once a run) and runs no special interval. Slot
    // 10:30:10: no codes, flag A's triple.
    EXPECT_EQ(sink.trace(),
              (QStringList{"M1 10:00:00", "M2 10:10:00", "A2 10:10:00", "M3 10:10:10", "A4 10:20:10",
                           "M4 10:20:10", "M4 10:20:10h", "A5 10:30:10", "M5 10:30:10"}));
}

TEST(GpsReplay, PrimarySlotsByFirmware) {
    TGpsIntervalType t;
    t.Seconds = 600;
    t.Count = 100;
    t.GpsPrimary = true;
    for (const uint8_t firmware : {13, 14}) {
        ScriptSink sink;
        sink.budget = 5;
        sink.script = {withCodes(), withCodes(), withCodes()};
        ReplayGpsProgram(oneType(t), firmware, Ten, 0, 0, sink);
        if (firmware == 13)
            EXPECT_EQ(sink.trace(), (QStringList{"M1 10:00:00", "A2 10:10:00", "A3 10:20:00", "A4 10:30:00",
                                                 "A5 10:40:00"}));
        else
            EXPECT_EQ(sink.trace(), (QStringList{"M1 10:00:00", "A2 10:10:00", "M2 10:10:00", "A3 10:20:00",
                                                 "M3 10:20:00"}));
    }
}

TEST(GpsReplay, SixtySecondRuleAndRange) {
    TGpsIntervalType t;
    t.Seconds = 60;
    t.Count = 100;
    t.EveryNth = 1;
    ScriptSink sink;
    sink.budget = 6;
    TGpsAcquisitionResult secondary;
    secondary.SecondaryRan = true;
    sink.script = {secondary};
    ReplayGpsProgram(oneType(t), 14, Ten, 0, 0, sink);
    // After a secondary part the next slot is a minute later than the interval gives.
    EXPECT_EQ(sink.trace(), (QStringList{"M1 10:00:00", "M2 10:01:00", "A2 10:01:00", "M3 10:03:00",
                                         "A3 10:03:00", "M4 10:04:00"}));

    ScriptSink range;
    t.EveryNth = 0;
    const TGpsReplayResult r = ReplayGpsProgram(oneType(t), 14, Ten, 0, 20, range);
    EXPECT_EQ(r.LastMesNr, 20u);
    EXPECT_EQ(range.events.size(), 20u);
    EXPECT_EQ(range.events.back().MesNr, 20u);
}

TEST(GpsReplay, CycleAndSpecialInterval) {
    TGpsSchedule s;
    s.Types[0].Seconds = 600;
    s.Types[0].Count = 3;
    s.Types[0].GpsPrimary = true;
    s.Types[0].Stdi = true; // always
    s.Types[1].Seconds = 3600;
    s.Types[1].Count = 2;
    s.Types[1].CorrHours = 1;
    s.Types[1].CorrMinutes = 30;
    s.Types[1].CorrCount = 1;
    s.Cycle = {1, 2, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}; // 9 reads as type 1
    s.StdiSeconds = 10;
    s.StdiCount = 2;
    ScriptSink sink;
    sink.budget = 12;
    sink.script = {withCodes(true), TGpsAcquisitionResult{}};
    ReplayGpsProgram(s, 14, Ten, 0, 0, sink);
    // Type 1 (3 measurements): M1; slot 10:10 good -> its triple, then the special interval 10 s
    // apart (numbers rise), the clock back to 10:10; slot 10:20 no codes; the run ends. Type 2
    // after a special interval: its counter from 1 of 2 and the clock + 1:30 (11:50), so one slot
    // at 12:50. Step 3 names type 9, read as 1: acquisitions without codes every 10 minutes.
    EXPECT_EQ(sink.trace(), (QStringList{"M1 10:00:00", "A2 10:10:00", "M2 10:10:00", "M3 10:10:10",
                                         "M4 10:10:20", "A5 10:20:00", "M6 12:50:00", "A7 13:00:00",
                                         "A8 13:10:00", "A9 13:20:00", "A10 13:30:00", "A11 13:40:00"}));
}

} // namespace

namespace {

TEST(GpsSchedule, FromTheMeasurementImage) {
    // Model 7 keeps the byte layout: flag, hours, every-Nth, minutes, seconds, count (low, high).
    const int t1 = IntervalFlagRegister(1);
    const int t2 = IntervalFlagRegister(2);
    const int t3 = IntervalFlagRegister(3);
    const std::vector<uint8_t> image = ImageBuilder::ForModel(KvoGPSNr)
                                           .Byte(t1, 8 | 16 | 128)
                                           .Byte(t1 + 1, 1)
                                           .Byte(t1 + 2, 3)
                                           .Byte(t1 + 3, 10)
                                           .Byte(t1 + 4, 5)
                                           .Byte(t1 + 5, 44)
                                           .Byte(t1 + 6, 1)
                                           .Byte(t2, 16 | 32 | 64)
                                           .Byte(t3, 64)
                                           .Byte(133, 1)
                                           .Byte(134, 30)
                                           .Byte(135, 4)
                                           .Byte(136, 1)
                                           .Byte(115, 1)
                                           .Byte(116, 2)
                                           .Byte(128, 3)
                                           .Byte(166, 0)
                                           .Byte(168, 5)
                                           .Byte(169, 30)
                                           .Byte(170, 2)
                                           .Take();
    const TGpsSchedule s = GpsScheduleFromImage(image, 14);
    const TGpsIntervalType& a = s.Types[0];
    EXPECT_EQ(a.Seconds, 3600 + 10 * 60 + 5);
    EXPECT_EQ(a.Count, 44 + 256);
    EXPECT_EQ(a.EveryNth, 3);
    EXPECT_TRUE(a.GpsPrimary);
    EXPECT_TRUE(a.Stdi);
    EXPECT_TRUE(a.StdiOnce);
    EXPECT_EQ(a.AfterGood, 0);
    EXPECT_EQ(a.CorrHours, 1);
    EXPECT_EQ(a.CorrMinutes, 30);
    EXPECT_EQ(a.CorrCount, 4 + 256);
    EXPECT_EQ(s.Types[1].AfterGood, 2); // cancel wins over swap
    EXPECT_FALSE(s.Types[1].StdiOnce);
    EXPECT_EQ(s.Types[2].AfterGood, 1);
    EXPECT_EQ(s.Cycle[0], 1);
    EXPECT_EQ(s.Cycle[1], 2);
    EXPECT_EQ(s.Cycle[13], 3);
    EXPECT_EQ(s.StdiSeconds, 5 * 60 + 30);
    EXPECT_EQ(s.StdiCount, 2);
}

} // namespace

namespace {

TEST(GpsSchedule, FromTheUsersDefinition) {
    // The image's own program (type 1: 10 minutes, every 2nd) must not leak into the user's; its
    // STDI time corrections do, as the recorder ran them.
    const int t1 = IntervalFlagRegister(1);
    const std::vector<uint8_t> image = ImageBuilder::ForModel(KvoGPSNr)
                                           .Byte(t1, 8)
                                           .Byte(t1 + 2, 2)
                                           .Byte(t1 + 3, 10)
                                           .Byte(t1 + 5, 100)
                                           .Byte(137, 2) // type 2: 2 h 15 min, 7 measurements
                                           .Byte(138, 15)
                                           .Byte(139, 7)
                                           .Byte(140, 0)
                                           .Byte(168, 59) // the image's special interval
                                           .Take();
    TIntervalDefinition stdi{0, 1, 30, 4};

    TSequenceDefinition multi;
    multi.MultiInterval = true;
    multi.Intervals[0] = {1, 10, 5, 300, 0, 3};
    multi.Intervals[1] = {0, 0, 60, 20, 0, 0};
    multi.IntervalGps[0] = {true, 1, 0};    // primary, special interval once
    multi.IntervalGps[1] = {false, 2, 2};   // always, cancel
    multi.IntervalGps[2] = {false, 255, 1}; // a combo without a choice counts as "always"; swap
    multi.IntervalGps[3] = {false, 0, 255}; // no after-good choice: continue
    multi.Order = {2, 1, 3, 4, 5, 6, 7, 1, 1, 1, 1, 1, 1, 9};
    const TGpsSchedule m = GpsScheduleFromDefinition(multi, stdi, image);
    const TGpsIntervalType& a = m.Types[0];
    EXPECT_EQ(a.Seconds, 3600 + 10 * 60 + 5);
    EXPECT_EQ(a.Count, 300);
    EXPECT_EQ(a.EveryNth, 3);
    EXPECT_TRUE(a.GpsPrimary && a.Stdi && a.StdiOnce);
    EXPECT_EQ(a.AfterGood, 0);
    const TGpsIntervalType& b = m.Types[1];
    EXPECT_EQ(b.Seconds, 60);
    EXPECT_EQ(b.Count, 20);
    EXPECT_TRUE(!b.GpsPrimary && b.Stdi && !b.StdiOnce);
    EXPECT_EQ(b.AfterGood, 2);
    EXPECT_EQ(b.CorrHours, 2);
    EXPECT_EQ(b.CorrMinutes, 15);
    EXPECT_EQ(b.CorrCount, 7);
    EXPECT_TRUE(m.Types[2].Stdi && !m.Types[2].StdiOnce);
    EXPECT_EQ(m.Types[2].AfterGood, 1);
    EXPECT_FALSE(m.Types[3].Stdi);
    EXPECT_EQ(m.Types[3].AfterGood, 0);
    EXPECT_EQ(m.Cycle, multi.Order);
    EXPECT_EQ(m.StdiSeconds, 90);
    EXPECT_EQ(m.StdiCount, 4);

    // A single interval runs in every type with the count 65535 (as a start writes it), type 1
    // in every step.
    TSequenceDefinition single;
    single.SingleInterval = {0, 5, 0, 12};
    single.SingleChannel = 2;
    single.SingleGps = {false, 0, 1};
    single.Order = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    const TGpsSchedule s = GpsScheduleFromDefinition(single, stdi, image);
    for (const TGpsIntervalType& t : s.Types) {
        EXPECT_EQ(t.Seconds, 300);
        EXPECT_EQ(t.Count, 65535);
        EXPECT_EQ(t.EveryNth, 2);
        EXPECT_FALSE(t.GpsPrimary || t.Stdi);
        EXPECT_EQ(t.AfterGood, 1);
    }
    EXPECT_EQ(s.Types[1].CorrHours, 2);
    for (uint8_t step : s.Cycle)
        EXPECT_EQ(step, 1);
}

} // namespace
