// The multiple-interval dialogs' logic (plain, two-interval, primary/secondary), without windows.
#include "core/ProductionMode.h"
#include "platform/DateTime.h"
#include "sequence/DefDMN.h"
#include "sequence/DefDNMSTdPs.h"
#include "sequence/DefNMS2.h"

#include "SequenceDialogFixture.h"
#include "platform/IniFile.h"
#include "recorder/Recorder.h"
#include "sequence/NmsDefinition.h"

#include <QDir>
#include <numeric>

namespace {

class DefDMNTest : public SequenceDialogFixture {
protected:
    void writeTemplate(const QString& name, const std::function<void(IniFile&)>& fill) {
        QDir().mkpath(NmsDir());
        IniFile ini(NmsDir() + "/" + name + ".INI");
        fill(ini);
        ASSERT_TRUE(ini.UpdateFile());
        NmsDefinition().NmsTemplateName = name;
    }
    // Types 1..7 of 1 min x 600, order 1, 2, 3 then 1.
    static void plainDefinition() {
        for (auto& i : NmsDefinition().NmsIntervals)
            i = TNmsIntervalType{0, 1, 0, 600, 0};
        NmsDefinition().NmsIntervalSequence = {1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    }

    // One case of the radio cycle: interval 1 set in the multiple dialog over a cycle and a
    // minutes shift left from before, OK, and the cycle and shift it stores.
    struct RadioCase {
        bool production;
        uint16_t stale;
        int h, m, primary, counter;
        uint16_t cycle;
        bool shift;
    };
    void expectRadioCycle(TLoggerType model, const RadioCase& c, bool shiftBefore, bool tickShift) {
        useModel(model, 5);
        ProductionMode = c.production;
        NmsDefinition().NmsOptionFlags.RfCycleMinutes = c.stale;
        NmsDefinition().NmsOptionFlags.RfMinuteShift = shiftBefore;
        NmsDefinition().NmsIntervalSequence.fill(1);
        TDefDNMSTdPs d;
        d.LoadFromNms();
        d.Rows[0] = {c.h, c.m, 0, 2040}; // 2040 = 255 x 8 = 3 x 680 = 5 x 408: every counter here
        d.PS[0] = c.primary;
        d.SC[0] = c.counter;
        if (tickShift)
            d.minCross.Checked = true;
        const std::string label = "model " + std::to_string(static_cast<int>(model)) + " case " +
                                  std::to_string(c.h) + ":" + std::to_string(c.m) + " P" +
                                  std::to_string(c.primary) + " C" + std::to_string(c.counter);
        ASSERT_TRUE(d.OkBtnClick()) << label << " " << takeBoxes().join("\n").toStdString();
        TDateTime start = 0;
        d.StoreToNms(0, start);
        EXPECT_EQ(NmsDefinition().NmsOptionFlags.RfCycleMinutes, c.cycle) << label;
        EXPECT_EQ(NmsDefinition().NmsOptionFlags.RfMinuteShift, c.shift) << label;
    }
};

TEST_F(DefDMNTest, IntervalRulesWriteOnlyTheTypesInTheOrder) {
    plainDefinition();
    NmsDefinition().NmsIntervals[6] = TNmsIntervalType{0, 0, 0, 5, 0}; // type 7 is in no step
    TDefDMN d;
    d.LoadFromNms();
    d.Rows[0] = {0, 0, 7, 100}; // 7 x 100 = 700 s: count 120 (7 x 120 = 840 = 14 min)
    d.Rows[1] = {0, 5, 20, 60}; // mixed units: 0 s
    d.Rows[2] = {0, 0, 0, 60};  // no interval: 10 s
    d.Rows[4] = {0, 0, 0, 1};   // type 5 is not in the order either
    ASSERT_FALSE(d.OkBtnClick());
    EXPECT_EQ(NmsDefinition().NmsIntervals[0].Seconds, 7);
    EXPECT_EQ(NmsDefinition().NmsIntervals[0].Count, 120);
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Minutes, 5);
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Seconds, 0);
    EXPECT_EQ(NmsDefinition().NmsIntervals[2].Seconds, 10);
    EXPECT_EQ(NmsDefinition().NmsIntervals[4].Minutes, 1); // untouched
    EXPECT_EQ(NmsDefinition().NmsIntervals[6].Count, 5);
    // The spins keep what was typed.
    EXPECT_EQ(d.Rows[2].Seconds, 0);
    const QStringList boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        "Interval correction | Only the combinations hour, min, sec or hour-min is allowed\r"
        "Sec times number must be multiples of 60\r"));
    // The notice lists the corrected definition.
    EXPECT_TRUE(boxes[0].contains("3. Measurement interval : 00:00:10      60\r"));
    EXPECT_TRUE(boxes[0].contains("1. Measurement interval : 00:00:07      120\r"));

    // Refused, then Cancel: the definition as it was at opening.
    const auto intervals = NmsDefinition().NmsIntervals;
    d.CancelEdit();
    EXPECT_EQ(NmsDefinition().NmsIntervals[0].Count, 600);
    EXPECT_EQ(NmsDefinition().NmsIntervals[2].Minutes, 1);
    EXPECT_EQ(NmsDefinition().NmsIntervals[2].Seconds, 0);
    EXPECT_NE(intervals[2].Seconds, NmsDefinition().NmsIntervals[2].Seconds);
}

TEST_F(DefDMNTest, StoreFillsTemplateReportAndTwoIntervalCopies) {
    plainDefinition();
    NmsDefinition().NmsIntervals[1] = TNmsIntervalType{2, 0, 0, 50, 0};
    NmsDefinition().NmsIntervals[1].Burst10 = true; // not model 31: the store leaves burst flags alone
    TDefDMN d;
    d.LoadFromNms();
    d.IntervalSpn = {2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    ASSERT_TRUE(d.OkBtnClick());
    TDateTime start = 0;
    d.StoreToNms(0, start);
    EXPECT_TRUE(NmsDefinition().NmsIntervals[1].Burst10);
    EXPECT_EQ(NmsDefinition().NmsIntervalSequence[0], 2);
    EXPECT_EQ(NmsDefinition().NmsReportSequence, NmsDefinition().NmsIntervalSequence);
    EXPECT_EQ(NmsDefinition().NmsTemplate.Sequence, NmsDefinition().NmsIntervalSequence);
    EXPECT_EQ(NmsDefinition().NmsReportIntervals[1].LengthSeconds, 7200u);
    EXPECT_EQ(NmsDefinition().NmsReportIntervals[1].HmsSum, 2);
    EXPECT_EQ(NmsDefinition().NmsReportIntervals[1].Count, 50u);
    EXPECT_EQ(NmsDefinition().NmsTemplate.H2, 2);
    EXPECT_EQ(NmsDefinition().NmsTemplate.N2, 50);
    EXPECT_EQ(NmsDefinition().NmsTemplate.M1, 1);
    EXPECT_EQ(NmsDefinition().NmsTemplate.Minutes, 1);
    EXPECT_EQ(NmsDefinition().NmsLastStartDate, NmsDefinition().NmsStartDate);
}

TEST_F(DefDMNTest, Model31BurstChoiceBothWays) {
    // The items are "No", "5x", "10x", "15x" on the flags' mapping (item 1 Burst5, 2 Burst10,
    // 3 Burst15): every flag a definition holds loads as its item and is stored back as it was.
    useModel(MoorlinTDNr, 1);
    plainDefinition();
    NmsDefinition().NmsIntervals[0].Burst5 = true;
    NmsDefinition().NmsIntervals[1].Burst10 = true;
    NmsDefinition().NmsIntervals[2].Burst15 = true;
    NmsDefinition().NmsIntervals[3].Blink = true;
    TDefDMN d;
    d.LoadFromNms();
    EXPECT_TRUE(d.BurstVisible);
    const int loaded[7] = {1, 2, 3, 0, 0, 0, 0};
    for (std::size_t k = 0; k < 7; ++k)
        EXPECT_EQ(d.Rows[k].Burst, loaded[k]) << "type " << k + 1;
    EXPECT_TRUE(d.Rows[3].Blink);
    d.Rows[4].Burst = 2; // "10x": a 10-fold burst
    d.Rows[5].Burst = 3; // "15x"
    ASSERT_TRUE(d.OkBtnClick());
    TDateTime start = 0;
    d.StoreToNms(0, start);
    const struct {
        bool b5, b10, b15;
    } stored[7]{{true, false, false}, {false, true, false}, {false, false, true}, {false, false, false},
                {false, true, false}, {false, false, true}, {false, false, false}};
    for (std::size_t k = 0; k < 7; ++k) {
        const TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        EXPECT_EQ(i.Burst5, stored[k].b5) << "type " << k + 1;
        EXPECT_EQ(i.Burst10, stored[k].b10) << "type " << k + 1;
        EXPECT_EQ(i.Burst15, stored[k].b15) << "type " << k + 1;
        EXPECT_EQ(NmsDefinition().NmsReportIntervals[k].Burst10, stored[k].b10) << "type " << k + 1;
        EXPECT_EQ(NmsDefinition().NmsReportIntervals[k].Burst15, stored[k].b15) << "type " << k + 1;
        EXPECT_EQ(NmsDefinition().NmsTemplate.Intervals[k].Burst15, stored[k].b15) << "type " << k + 1;
    }
    EXPECT_TRUE(NmsDefinition().NmsTemplate.Intervals[3].Blink);

    // The template copy's flags (as a template, the recorder or a measurement leaves them) load
    // the same way: a 15-fold burst stays item 3.
    NmsDefinition().NmsTemplate.Intervals[6].Burst15 = true;
    NmsDefinition().NmsTemplate.Intervals[0] = TNmsIntervalType{0, 1, 0, 600, 0};
    NmsDefinition().NmsTemplate.Intervals[0].Burst10 = true;
    d.LoadTemplate(false);
    EXPECT_EQ(d.Rows[6].Burst, 3);
    EXPECT_EQ(d.Rows[0].Burst, 2);
}

TEST_F(DefDMNTest, SingleTemplateWarnsAndStillFillsTheRows) {
    writeTemplate("S", [](IniFile& ini) {
        ini.WriteInteger("Gen", "PTNr", 3);
        ini.WriteInteger("Gen", "IM", 0);
        ini.WriteInteger("MI", "Dm1", 75); // beyond the spin
        ini.WriteInteger("MI", "Dn1", 0);
        ini.WriteInteger("MI", "DIS5", 9);
    });
    TDefDMN d;
    d.LoadFromNms();
    d.LoadTemplate(true);
    EXPECT_EQ(takeBoxes(), QStringList{" | Template was defined for a Single Interval"});
    EXPECT_EQ(d.Rows[0].Minutes, 59);
    EXPECT_EQ(d.Rows[0].Count, 1);
    EXPECT_EQ(d.IntervalSpn[4], 7);
    d.LoadTemplate(false);
    EXPECT_EQ(takeBoxes(), QStringList{" | Measurement Settings are defined for a Single Interval"});
}

TEST_F(DefDMNTest, UnattendedRunsValidate) {
    CurrentRecorder().RecorderOnline = true;
    writeTemplate("MS-ONL", [](IniFile& ini) {
        ini.WriteInteger("Gen", "PTNr", 3);
        ini.WriteInteger("Gen", "IM", 1);
        for (int k = 1; k <= 7; ++k) {
            ini.WriteInteger("MI", QString("Dm%1").arg(k), 1);
            ini.WriteInteger("MI", QString("Dn%1").arg(k), 600);
        }
        ini.WriteInteger("MI", "Dm2", 10);
        ini.WriteInteger("MI", "Dn2", 144);
        for (int k = 1; k <= 14; ++k)
            ini.WriteInteger("MI", QString("DIS%1").arg(k), k % 2 + 1);
    });
    plainDefinition();
    TDefDMN d;
    // The template's order at OK and its type 2 reach the definition.
    struct Unattended : TNmsFormAdapter<TDefDMN> {
        using TNmsFormAdapter::TNmsFormAdapter;
        bool ShowModalOk() override { return false; }
    } run(d);
    ASSERT_TRUE(TNmsBase::Run(run, 0, true, EncodeDateTime(2026, 12, 24, 6, 30, 0, 0)));
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Minutes, 10);
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Count, 144);
    EXPECT_EQ(NmsDefinition().NmsIntervalSequence[0], 2);
    EXPECT_TRUE(takeBoxes().isEmpty());

    // A used type at 0:0:0 is refused: nothing stored.
    writeTemplate("MS-ONL", [](IniFile& ini) {
        ini.WriteInteger("MI", "Dm2", 0);
        ini.WriteInteger("MI", "Dh2", 0);
        ini.WriteInteger("MI", "Ds2", 0);
    });
    const auto before = NmsDefinition().NmsIntervals;
    const TDateTime startBefore = NmsDefinition().NmsStartDate;
    EXPECT_FALSE(TNmsBase::Run(run, 0, true, EncodeDateTime(2026, 12, 25, 6, 30, 0, 0)));
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Minutes, before[1].Minutes);
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Seconds, before[1].Seconds);
    EXPECT_EQ(NmsDefinition().NmsStartDate, startBefore);
    EXPECT_EQ(takeBoxes().size(), 1);
}

// --- two intervals ---------------------------------------------------------------------------

TEST_F(DefDMNTest, TwoIntervalValidationAndStore) {
    useModel(MoorlinMiniNr, 13);
    TDefNMS2 d;
    d.LoadFromNms();
    d.Rows[0] = {0, 0, 0, 600};
    d.Rows[1] = {0, 0, 20, 31}; // 620 s: 33 (660 s)
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(d.Validated().S1, 10);
    EXPECT_EQ(d.Validated().N2, 33);
    EXPECT_EQ(d.Rows[0].S, 0); // as typed
    const QStringList boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        "Interval correction | Only the combinations hour, min, sec or hour-min is allowed"));

    d.Rows[0] = {1, 0, 0, 24};
    d.Rows[1] = {0, 0, 20, 33};
    ASSERT_TRUE(d.ValidateOk());
    TDateTime start = 0;
    d.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.H1, 1);
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.N2, 33);
    for (std::size_t k = 0; k < 7; ++k) {
        const bool second = k == 1;
        EXPECT_EQ(NmsDefinition().NmsTemplate.Intervals[k].Hours, second ? 0 : 1);
        EXPECT_EQ(NmsDefinition().NmsTemplate.Intervals[k].Seconds, second ? 20 : 0);
        EXPECT_EQ(NmsDefinition().NmsReportIntervals[k].LengthSeconds, second ? 20u : 3600u);
    }
    for (std::size_t k = 0; k < 14; ++k)
        EXPECT_EQ(NmsDefinition().NmsReportSequence[k], k % 2 + 1);
}

TEST_F(DefDMNTest, TwoIntervalFirstRunUnattendedStoresTheTemplatesIntervals) {
    useModel(MoorlinMiniNr, 13);
    CurrentLogger->NoRecorder = false;
    CurrentLogger->SetSequenceNumber(4);
    writeTemplate("MS-MID", [](IniFile& ini) {
        ini.WriteInteger("Gen", "PTNr", 1);
        ini.WriteInteger("Gen", "IM", 1);
        ini.WriteInteger("I1", "m1", 5);
        ini.WriteInteger("I1", "n1", 100);
        ini.WriteInteger("I2", "h2", 2);
        ini.WriteInteger("I2", "m2", 0);
        ini.WriteInteger("I2", "n2", 7);
    });
    TDefNMS2 d;
    struct Unattended : TNmsFormAdapter<TDefNMS2> {
        using TNmsFormAdapter::TNmsFormAdapter;
        bool ShowModalOk() override { return false; }
    } run(d);
    ASSERT_TRUE(TNmsBase::Run(run, 0, true, EncodeDateTime(2026, 12, 24, 6, 30, 0, 0)));
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.M1, 5);
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.N1, 100);
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.H2, 2);
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.N2, 7);
}

TEST_F(DefDMNTest, IntervalModeQuestion) {
    struct Dialog : IIntervalModeDialog {
        bool answer = false;
        bool choice = true;
        bool shown = false;
        bool Ask(bool& Multi) override {
            shown = Multi;
            Multi = choice;
            return answer;
        }
    } dialog;
    EXPECT_FALSE(AskIntervalMode()); // none registered
    SetIntervalModeDialog(&dialog);
    NmsDefinition().NmsMultiInterval = false;
    EXPECT_FALSE(AskIntervalMode()); // cancelled: unchanged
    EXPECT_FALSE(NmsDefinition().NmsMultiInterval);
    dialog.answer = true;
    EXPECT_TRUE(AskIntervalMode());
    EXPECT_TRUE(NmsDefinition().NmsMultiInterval);
    dialog.choice = false;
    EXPECT_TRUE(AskIntervalMode());
    EXPECT_TRUE(dialog.shown); // preset from the definition
    EXPECT_FALSE(NmsDefinition().NmsMultiInterval);
    SetIntervalModeDialog(nullptr);
}

// --- primary/secondary multiple --------------------------------------------------------------

TEST_F(DefDMNTest, PrimarySecondaryRowsCorrectCounterAndCount) {
    const struct {
        TLoggerType model;
        int seconds, minutes, p, c, n;
        int ec, en;
        const char* line1;
        const char* line2;
    } cases[]{
        // 1 min, "Temperature as primary", counter 0, 61: an even count, 62.
        {KvoBrivoNr, 0, 1, 1, 0, 61, 0, 62,
         "If not TD-normal and secondary counter = 0 then\rprimary counter should be an equal number.",
         "Primary counter was corrected"},
        // Counter 5 with 62: 60.
        {KvoBrivoNr, 0, 1, 1, 5, 62, 5, 60, "Primary counter must be dividable with secondary counter",
         "Primary counter was corrected"},
        {KvoHeartNr, 0, 1, 1, 4, 60, 5, 60, "Only the 0,3,5,7,9..255 secondary counter values are allowed",
         "Secondary counter was corrected"},
        {KvoBrivoNr, 0, 1, 0, 3, 60, 0, 60, "If Normal then secondary counter should be 0",
         "Secondary counter was corrected"},
        {KvoBirdNr, 0, 1, 1, 6, 63, 7, 63, "Only the 0,3,7,11,15..255 secondary counter values are allowed",
         "Secondary counter was corrected"},
        {KvoBirdNr, 0, 1, 1, 0, 62, 0, 64,
         "If not TL-normal and secondary counter = 0 then\rprimary counter should be dividable by four",
         "Primary counter was corrected"},
        {KvoPRNr, 0, 1, 2, 1, 60, 2, 60, "Secondary counter = 1 not allowed",
         "Secondary counter was corrected"},
        {KvoPRNr, 0, 1, 2, 0, 61, 0, 61, nullptr, nullptr}, // no count rule without a counter
        // 7 s with counter 7 and 120 (whole minutes): 120 would drop to 119 under the cut
        // alone; the count becomes lcm(7, 60) = 420.
        {KvoBrivoNr, 7, 0, 1, 7, 120, 7, 420, "Primary counter must be dividable with secondary counter",
         "Primary counter was corrected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.model) << " P " << c.p << " C " << c.c << " N " << c.n);
        useModel(c.model, 14);
        ProductionMode = true;
        NmsDefinition().NmsIntervalSequence.fill(1);
        TDefDNMSTdPs d;
        d.LoadFromNms();
        d.Rows[0] = {0, c.minutes, c.seconds, c.n};
        d.PS[0] = c.p;
        d.SC[0] = c.c;
        takeBoxes();
        const bool ok = d.OkBtnClick();
        EXPECT_EQ(ok, c.line1 == nullptr);
        EXPECT_EQ(d.SC[0], c.ec);
        EXPECT_EQ(d.Rows[0].Count, c.en);
        EXPECT_EQ(NmsDefinition().NmsIntervals[0].Count, c.en);
        EXPECT_EQ(NmsDefinition().NmsIntervals[0].Secondary, c.ec);
        EXPECT_EQ(NmsDefinition().NmsIntervalPrimary[0], c.p);
        const QStringList boxes = takeBoxes();
        if (!ok) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Interval correction | ") + c.line1 + "\r" +
                                            c.line2 +
                                            "\r------------------------\r  Start date: 2026-12-20\r"));
            EXPECT_TRUE(d.OkBtnClick()); // the corrected row passes
        }
    }
}

TEST_F(DefDMNTest, CorrectedCountsPassTheNextValidationUnchanged) {
    // Over the seconds 0..99, every counter the model allows and the hard counts.
    for (const TLoggerType model : {KvoBrivoNr, KvoBirdNr, KvoPRNr}) {
        useModel(model, 14);
        const TPrimarySecondaryRow row = PrimarySecondaryRow(model, true);
        const int zero = model == KvoBirdNr ? 4 : row.Rule == TCounterRule::Odd ? 2 : 0;
        for (int s = 0; s <= 99; ++s) {
            for (int c = 0; c <= 255; ++c) {
                if (CorrectMultipleCounter(row.Rule, c) >= 0)
                    continue; // not an allowed counter
                for (const int n0 : {1, c - 1, 61, 65534, 65535}) {
                    if (n0 < 1)
                        continue;
                    int h = 0, m = 0, sec = s, n = n0;
                    TIntervalFlags f;
                    ApplyIntervalRules(h, m, sec, n, f);
                    const int n1 = CorrectCountForCounter(sec, c, n, zero);
                    ASSERT_GE(n1, 1);
                    ASSERT_LE(n1, 65535);
                    // The next validation: the interval rules and the count rule change nothing.
                    int h2 = h, m2 = m, s2 = sec, n2 = n1;
                    TIntervalFlags again;
                    ApplyIntervalRules(h2, m2, s2, n2, again);
                    ASSERT_FALSE(again.Any()) << "s " << s << " c " << c << " n " << n0 << " -> " << n1;
                    ASSERT_EQ(CorrectCountForCounter(s2, c, n2, zero), n1)
                        << "model " << int(model) << " s " << s << " c " << c << " n " << n0;
                }
            }
        }
    }
}

TEST_F(DefDMNTest, PrimarySecondaryLoadShowsTheModelsColumns) {
    useModel(KvoHeartNr, 11);
    NmsDefinition().NmsOptionFlags.HeartSampling = 7;
    NmsDefinition().NmsOptionFlags.ExtraMeasurements = true;
    NmsDefinition().NmsIntervals[2].SaveBuffer = true;
    NmsDefinition().NmsIntervals[2].Blink = true;
    NmsDefinition().NmsIntervalPrimary[2] = 1;
    NmsDefinition().NmsIntervals[2].Secondary = 5;
    {
        TDefDNMSTdPs d;
        d.LoadFromNms();
        EXPECT_EQ(d.PSItems.size(), 2);
        EXPECT_EQ(d.GroupWidth, 705);
        EXPECT_EQ(d.AGLabel, QStringLiteral("Save Buffer    Blink on HR"));
        EXPECT_TRUE(d.Sb[0].Visible);
        EXPECT_TRUE(d.Sb[2].Checked);
        EXPECT_TRUE(d.B[2].Checked);
        EXPECT_EQ(d.HeartFiltVal, 6);
        EXPECT_TRUE(d.ExtraMeasChbox.Visible); // model 23 above firmware 10
        EXPECT_TRUE(d.ExtraMeasChbox.Checked);
        EXPECT_FALSE(d.SecondsVisible);
        EXPECT_EQ(d.Label32, QStringLiteral("Secondary Counter values allowed are 0,3,5..255"));
        EXPECT_EQ(d.PS[2], 1);
        EXPECT_EQ(d.SC[2], 5);
        EXPECT_TRUE(d.SCEnabled[2]);
        EXPECT_FALSE(d.SCEnabled[0]);
    }
    useModel(KvoPelorNr, 14);
    {
        TDefDNMSTdPs d;
        d.LoadFromNms();
        EXPECT_EQ(d.GroupWidth, 650);
        EXPECT_EQ(d.AGLabel, QStringLiteral("Burst 10/sec"));
        EXPECT_TRUE(d.Sb[0].Visible);
        EXPECT_FALSE(d.B[0].Visible);
    }
    useModel(KvoPRNr, 14);
    {
        TDefDNMSTdPs d;
        d.LoadFromNms();
        EXPECT_FALSE(d.Label32Visible);
        EXPECT_EQ(d.GroupWidth, 617);
        EXPECT_FALSE(d.AGLabelVisible);
    }
}

TEST_F(DefDMNTest, RadioHeartCycleIsTheMultipleDialogsOwn) {
    // Model 26: the cycle is interval 1's (hours x 60 + minutes) x its secondary counter, 1 at
    // "normal" sampling (the radio sends with every measurement); the minutes shift only on a
    // cycle above 1 minute. A cycle left over from the single dialog ("stale") plays no part.
    const RadioCase cases[]{
        {false, 1, 0, 5, 0, 0, 5, true},      // 5 min x 1: the stale 1 would have cleared it
        {false, 120, 0, 1, 0, 0, 1, false},   // 1 min x 1: no shift, whatever was stale
        {false, 1, 0, 1, 1, 3, 3, true},      // 1 min x 3
        {false, 120, 0, 2, 1, 0, 0, false},   // counter 0 as primary: no transmission, cycle 0
        {false, 0, 2, 30, 1, 5, 750, true},   // 150 min x 5
        {false, 0, 99, 59, 1, 255, 65535, true}, // 5999 x 255 = 1529745, held at 65535
        {true, 1, 2, 0, 0, 0, 120, true},     // production: 2 h x 1, box ticked
        {true, 120, 0, 1, 1, 5, 5, false},    // production rule: interval 1 under 2 minutes
    };
    for (const auto& c : cases)
        expectRadioCycle(KvoHeartRFnr, c, false, true);
}

TEST_F(DefDMNTest, RadioCycleOfModels24And27IsTheMultipleDialogsOwn) {
    // The radio models without heart rate take the cycle the same way: interval 1's (hours x 60
    // + minutes) x its secondary counter, 1 at "normal" sampling. Their minutes-shift box is
    // hidden and keeps what was set (here: ticked); a cycle of a minute or less clears it, and in
    // production mode the shift is model 26's alone.
    const RadioCase cases[]{
        {false, 1, 0, 5, 0, 0, 5, true},    // 5 min x 1: the stale 1 would have cleared it
        {false, 120, 0, 1, 0, 0, 1, false}, // 1 min x 1: no shift, whatever was stale
        {false, 0, 0, 2, 1, 3, 6, true},    // 2 min x 3
        {false, 120, 0, 2, 1, 0, 0, false}, // counter 0 as primary: no transmission, cycle 0
        {false, 7, 1, 30, 1, 5, 450, true}, // 90 min x 5
        {true, 1, 2, 0, 0, 0, 120, false},  // production: 2 h x 1, no shift for this model
    };
    for (const TLoggerType model : {KvoTarvoRFNr, KvoVeskRFnr})
        for (const auto& c : cases)
            expectRadioCycle(model, c, true, false);
}

} // namespace
