// The single-interval and the primary/secondary single dialogs' logic, without windows.
#include "core/EditionNames.h"
#include "core/ProductionMode.h"
#include "platform/DateTime.h"
#include "sequence/DefNMS.h"
#include "sequence/DefNMSTDPS.h"

#include "SequenceDialogFixture.h"
#include "platform/IniFile.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"

#include <QDir>

namespace {

// The tests drive the dialog objects directly: load from the definition, set the fields as a user
// would, then call ValidateOk or StoreToNms and compare the fields, the notices from takeBoxes and
// the definition. Because no window sends events, a test that changes a box or a choice calls the
// matching click handler itself when it needs the follow-up.
class DefNMSTest : public SequenceDialogFixture {
protected:
    // A template file in the sequence folder, selected as NmsTemplateName.
    void writeTemplate(const QString& name, const std::function<void(IniFile&)>& fill) {
        // The folder has to exist before the file is written. mkpath also succeeds when it is
        // already there.
        QDir().mkpath(NmsDir());
        IniFile ini(NmsDir() + "/" + name + ".INI");
        fill(ini);
        // Checked before the name is set, so a template that could not be written is never
        // selected. A failure here ends this helper only, not the test that called it.
        ASSERT_TRUE(ini.UpdateFile());
        // The name is kept without folder and extension; both are added above for the file itself.
        NmsDefinition().NmsTemplateName = name;
    }
};

TEST_F(DefNMSTest, IntervalCorrectionsAndTheirNotices) {
    // h, m, s and the visibility go in; eh, em, es are the values expected after a correction. A
    // null line1 marks an input that has to be accepted without a notice.
    struct Case {
        int h, m, s;
        bool secondsVisible;
        int eh, em, es;
        const char* line1;
        const char* line2;
    };
    // Seconds are allowed only alone, so 1:00:30 and 0:05:20 lose them. An interval of nothing
    // becomes 10 seconds, or 1 minute when the seconds are hidden, since hidden seconds count as 0
    // whatever they hold. 99 seconds alone pass and are not turned into 1:39.
    const Case cases[]{
        {1, 0, 30, true, 1, 0, 0, "Only the combinations hour, min, sec or hour-min is allowed",
         "Sec. was cleared"},
        {0, 5, 20, true, 0, 5, 0, "Only the combinations hour, min, sec or hour-min is allowed",
         "Sec. was cleared"},
        {0, 0, 0, true, 0, 0, 10, "All interval parameters where nill", "Sec. was changed to 10"},
        {0, 0, 30, false, 0, 1, 0, "All interval parameters where nill",
         "Min. was changed to 1"}, // hidden: 0
        {0, 0, 0, false, 0, 1, 0, "All interval parameters where nill", "Min. was changed to 1"},
        {1, 30, 0, true, 1, 30, 0, nullptr, nullptr},
        {0, 0, 99, true, 0, 0, 99, nullptr, nullptr},
    };
    // No case uses 2 minutes, so the 00:02:00 in the notice can come only from the definition.
    NmsDefinition().NmsSingleInterval.Hours = 0;
    NmsDefinition().NmsSingleInterval.Minutes = 2;
    NmsDefinition().NmsSingleInterval.Seconds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.h << ":" << c.m << ":" << c.s << " visible " << c.secondsVisible);
        TDefNMS d;
        d.LoadFromNms();
        d.HSpin = c.h;
        d.MSpin = c.m;
        d.SSpin = c.s;
        // Visibility is set by hand after the load, so both rules for the seconds run without
        // changing the model.
        d.SSpinVisible = c.secondsVisible;
        const bool ok = d.ValidateOk();
        EXPECT_EQ(ok, c.line1 == nullptr);
        // takeBoxes also empties the list, which the check after the second ValidateOk relies on.
        const QStringList boxes = takeBoxes();
        if (!ok) {
            EXPECT_EQ(d.HSpin, c.eh);
            EXPECT_EQ(d.MSpin, c.em);
            EXPECT_EQ(d.SSpin, c.es);
            // The notice shows the dialog's start and the active definition's interval.
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0], QStringLiteral("Interval correction | ") + c.line1 + "\r" + c.line2 +
                                    "\r------------------------\rStart date: 2026-12-20\rStart time: 08:15:00"
                                    "\rMeas. interval: 00:02:00");
            EXPECT_TRUE(d.ValidateOk()); // the corrected values pass
            EXPECT_TRUE(takeBoxes().isEmpty());
        } else {
            EXPECT_TRUE(boxes.isEmpty());
        }
    }
}

TEST_F(DefNMSTest, StoreFillsTheTemplateCopyAndSevenReportRecords) {
    TDefNMS d;
    d.LoadFromNms();
    d.HSpin = 1;
    d.MSpin = 2;
    d.SSpin = 0;
    TDateTime start = 0;
    d.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Hours, 1);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Minutes, 2);
    EXPECT_EQ(NmsDefinition().NmsIntervalText, QStringLiteral("01:02:00"));
    EXPECT_EQ(NmsDefinition().NmsTemplate.N1, 65535);
    EXPECT_EQ(NmsDefinition().NmsTemplate.H2, 1);
    // A single interval fills all seven records, in the template copy and in the report alike, so
    // a reader of any record finds the same 1:02:00. HmsSum merely adds the three numbers;
    // LengthSeconds is the real length.
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(NmsDefinition().NmsTemplate.Intervals[k].Minutes, 2);
        EXPECT_EQ(NmsDefinition().NmsTemplate.Intervals[k].Count, 65535);
        EXPECT_EQ(NmsDefinition().NmsReportIntervals[k].Count, 65535u);
        EXPECT_EQ(NmsDefinition().NmsReportIntervals[k].HmsSum, 3);            // 1 + 2 + 0
        EXPECT_EQ(NmsDefinition().NmsReportIntervals[k].LengthSeconds, 3720u); // 3600 + 120
    }
    for (std::size_t k = 0; k < 14; ++k) {
        EXPECT_EQ(NmsDefinition().NmsTemplate.Sequence[k], 1);
        EXPECT_EQ(NmsDefinition().NmsReportSequence[k], 1);
    }
    EXPECT_EQ(NmsDefinition().NmsStartDate, EncodeDate(2026, 12, 20));
    // The store also remembers the start as the last one. Later loads read it back, as the
    // acoustic transmitter test shows by changing NmsLastStartDate.
    EXPECT_EQ(NmsDefinition().NmsLastStartDate, NmsDefinition().NmsStartDate);
    EXPECT_EQ(NmsDefinition().NmsLastStartTime, NmsDefinition().NmsStartTime);
}

TEST_F(DefNMSTest, TemplateOfAnotherModelWarnsAndStillFillsTheSpins) {
    writeTemplate("T1", [](IniFile& ini) {
        ini.WriteString("Gen", "PT", "Kvo Tarvo");
        ini.WriteInteger("Gen", "PTNr", 5); // model 4 + 1
        ini.WriteInteger("Gen", "IM", 1);
        ini.WriteInteger("I", "h", 2);
        ini.WriteInteger("I", "m", 75); // beyond the minutes spin
        ini.WriteInteger("I", "s", 0);
    });
    TDefNMS d;
    d.LoadFromNms();
    ASSERT_TRUE([&] {
        d.LoadTemplate(true);
        return true;
    }());
    // Each entry is caption, separator, text; the caption is empty here. The model notice comes
    // before the one about the interval mode, and neither stops the values from loading.
    EXPECT_EQ(takeBoxes(), (QStringList{" | Template was defined for Kvo Tarvo",
                                        " | Template was defined for Multible Intervals"}));
    EXPECT_EQ(d.HSpin, 2);
    // 75 is cut to 59 and not carried over, so the hours stay at 2.
    EXPECT_EQ(d.MSpin, 59); // the spin's range
    // With false the same template, still marked IM=1, gets the other wording. Only the last
    // notice is compared, so earlier ones are free to repeat.
    d.LoadTemplate(false);
    EXPECT_EQ(takeBoxes().last(),
              QStringLiteral(" | Measurement Settings are defined in Multi Interval mode"));
}

TEST_F(DefNMSTest, Model31BurstChoiceBothWays) {
    useModel(MoorlinTDNr, 1);
    // Several flags may be set at once on loading. The first one set in the order 5, 10, 15
    // decides the item: all three give item 1, while 10 and 15 together give item 2.
    const struct {
        bool b5, b10, b15;
        int item;
    } loads[]{
        {false, false, false, 0}, {true, true, true, 1}, {false, true, true, 2}, {false, false, true, 3}};
    for (const auto& c : loads) {
        NmsDefinition().NmsOptionFlags.Burst5 = c.b5;
        NmsDefinition().NmsOptionFlags.Burst10 = c.b10;
        NmsDefinition().NmsOptionFlags.Burst15 = c.b15;
        // Blink is on for item 2 alone, so both of its states are loaded independently of the
        // burst flags.
        NmsDefinition().NmsOptionFlags.BurstBlink = c.item == 2;
        TDefNMS d;
        d.LoadFromNms();
        EXPECT_TRUE(d.VornVisible);
        EXPECT_EQ(d.VornBurst, c.item);
        EXPECT_EQ(d.VornBlink, c.item == 2);
        TDateTime start = 0;
        d.StoreToNms(0, start);
        // After the store at most one flag is left. The row that loaded with all three set comes
        // back with Burst5 only, and item 0 clears them all.
        EXPECT_EQ(NmsDefinition().NmsOptionFlags.Burst5, c.item == 1);
        EXPECT_EQ(NmsDefinition().NmsOptionFlags.Burst10, c.item == 2);
        EXPECT_EQ(NmsDefinition().NmsOptionFlags.Burst15, c.item == 3);
    }
    useModel(KvoBrivoNr, 14);
    TDefNMS other;
    other.LoadFromNms();
    EXPECT_FALSE(other.VornVisible);
}

// --- primary/secondary single dialog ---------------------------------------------------------

TEST_F(DefNMSTest, PrimarySecondaryItemsLabelsAndRulesByModel) {
    const QString odd = "Values allowed are 0,3,5,7,9..255";
    const QString notOne = "Values allowed are 0,2,3,4,5..255";
    // The position in items is the number the other tests put into Psdef: 0 is normal, 1 and 2
    // name the primary. The heart and radio rows have two items, so 2 is no valid choice for them.
    const struct {
        TLoggerType model;
        QStringList items;
        QString label;
    } rows[]{
        {KvoPRNr, {"TD-PR normal", "TD as primary", "PR as primary"}, notOne},
        {KvoCompassNr, {"TD-Compass normal", "TD as primary", "Compass as primary"}, notOne},
        {KvoSonicNr, {"TD-Sonic normal", "TD as primary", "Sonic as primary"}, notOne},
        {KvoTiltNr, {"TD-Tilt normal", "TD as primary", "Tilt as primary"}, notOne},
        {KvoCompTiltNr, {"TD-CompTilt normal", "TD as primary", "CompTilt as primary"}, notOne},
        {KvoMagneticNr, {"TD-CompTilt normal", "TD as primary", "CompTilt as primary"}, notOne},
        {KvoOrsoltNr, {"TD-CompTilt normal", "TD as primary", "CompTilt as primary"}, notOne},
        {KvoYelkaNr, {"TD-Yelka normal", "TD as primary", "Yelka as primary"}, notOne},
        {KvoBirdNr,
         {"TL normal", "Temperature as primary", "Light as primary"},
         "Values allowed are 0,3,7,11,..255"},
        {KvoHeartNr, {"Normal Meas.(T + HR)", "Temperature as primary"}, "Values allowed are 0,3,5..255"},
        {KvoHeartRFnr, {"Normal Meas.(T + HR)", "Temperature as primary"}, "Values allowed are 0,3,5..255"},
        {KvoBrivoHRTnr, {"Normal Meas.(T + HR)", "Temperature as primary"}, "Values allowed are 0,3,5..255"},
        {KvoTarvoRFNr, {"Normal T + RF", "Temperature as primary"}, "Values allowed are 0,1,2..255"},
        {KvoVeskRFnr, {"Normal T + RF", "Temperature as primary"}, "Values allowed are 0,1,2..255"},
        {KvoBrivoNr, {"TD normal", "Temperature as primary", "Pressure/Depth as primary"}, odd},
        {KvoPelorNr, {"TD normal", "Temperature as primary", "Pressure/Depth as primary"}, odd},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.model));
        useModel(r.model, 14);
        TDefNMSTDPS d;
        d.LoadFromNms();
        EXPECT_EQ(d.PsdefItems, r.items);
        EXPECT_EQ(d.Label8, r.label);
    }
    // The multiple dialog gives 24 and 27 the default row.
    EXPECT_EQ(PrimarySecondaryRow(KvoTarvoRFNr, true).Items.size(), 3);
    // Passing true asks for the multiple dialog's row. In the single dialog the same model has two
    // items and accepts a counter of 1, which the odd rule would refuse.
    EXPECT_EQ(PrimarySecondaryRow(KvoTarvoRFNr, true).Rule, TCounterRule::Odd);
    EXPECT_TRUE(PrimarySecondaryRow(KvoPRNr, true).Label32.isEmpty());
    EXPECT_EQ(PrimarySecondaryRow(KvoBrivoNr, true).Label32,
              QStringLiteral("Secondary Counter values allowed are 0,3,5,7,9,11,13 ..255"));
}

TEST_F(DefNMSTest, PrimarySecondaryCounterCorrections) {
    // Refused counters go up to the next allowed value, never down. Under the odd rule 4 becomes
    // 5, and 1 becomes 3 because 1 itself is excluded. KvoBirdNr allows 3, 7, 11 and so on in
    // steps of 4, so 9 becomes 11 and 12 becomes 15. 255 fits both rules (4 x 63 + 3), so rounding
    // up cannot leave the range. 0 is allowed throughout, and at item 0 it is the only value.
    const struct {
        TLoggerType model;
        int item, counter;
        int corrected; // -1: accepted
        const char* text;
    } cases[]{
        {KvoBrivoNr, 1, 4, 5, "Only values 0,3,5,7,9 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBrivoNr, 2, 1, 3, "Only values 0,3,5,7,9 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBrivoNr, 1, 254, 255, "Only values 0,3,5,7,9 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBrivoNr, 1, 0, -1, nullptr},
        {KvoBrivoNr, 1, 255, -1, nullptr},
        {KvoBirdNr, 1, 6, 7, "Only values 0,3,7,11 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBirdNr, 1, 9, 11, "Only values 0,3,7,11 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBirdNr, 1, 12, 15, "Only values 0,3,7,11 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBirdNr, 1, 2, 3, "Only values 0,3,7,11 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBirdNr, 1, 252, 255, "Only values 0,3,7,11 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBirdNr, 2, 3, -1, nullptr},
        {KvoPRNr, 1, 1, 2, "1 is not allowed \rSecondary counter was changed"},
        {KvoPRNr, 1, 2, -1, nullptr},
        {KvoTarvoRFNr, 1, 1, -1, nullptr}, // no rule
        {KvoHeartNr, 1, 4, 5, "Only values 0,3,5,7,9 -> 255 are allowed \rSecondary counter was changed"},
        {KvoBrivoNr, 0, 5, 0, "With Normal sampling, then no secondary\rSecondary counter was cleared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.model) << " item " << c.item << " counter " << c.counter);
        useModel(c.model, 14);
        ProductionMode = true; // keeps the seconds of the heart and radio models
        TDefNMSTDPS d;
        d.LoadFromNms();
        // One minute is a valid interval by itself, so any notice from ValidateOk has to come from
        // the counter.
        d.HSpin = 0;
        d.MSpin = 1;
        d.SSpin = 0;
        d.Psdef = c.item;
        d.TdSpin = c.counter;
        // Drops whatever the load may have raised, so that the next list holds the notices of
        // ValidateOk alone.
        takeBoxes();
        const bool ok = d.ValidateOk();
        EXPECT_EQ(ok, c.corrected < 0);
        if (!ok) {
            EXPECT_EQ(d.TdSpin, c.corrected);
            EXPECT_EQ(takeBoxes(), QStringList{QStringLiteral("Secondary counter error | ") + c.text});
            EXPECT_TRUE(d.ValidateOk()); // a second OK is accepted
        }
        // Covers both paths: an accepted counter raises no notice, and neither does the second OK
        // after a correction.
        EXPECT_TRUE(takeBoxes().isEmpty());
    }
}

TEST_F(DefNMSTest, PrimarySecondaryCounts) {
    // 65535 = 3 x 5 x 17 x 257: a counter dividing it keeps 65535; 7 gives 7 x 9362 = 65534.
    const struct {
        TLoggerType model;
        int item, counter;
        // The count is the largest multiple of the counter that fits into 16 bits, e.g. 255 x 257
        // = 65535. With a primary chosen and counter 0 there is nothing to divide by: KvoBrivoNr
        // then gets 65534 (2 x 32767) and KvoBirdNr 65532 (4 x 16383). At item 0 the full 65535
        // stays.
        uint16_t count;
        uint16_t secondary;
    } cases[]{
        {KvoBrivoNr, 0, 0, 65535, 0},   {KvoBrivoNr, 1, 7, 65534, 7}, {KvoBrivoNr, 1, 5, 65535, 5},
        {KvoBrivoNr, 2, 0, 65534, 0},   {KvoBirdNr, 1, 0, 65532, 0},  {KvoBirdNr, 1, 255, 65535, 255},
        {KvoBirdNr, 1, 11, 65527, 11},  // 11 x 5957
        {KvoTarvoRFNr, 0, 0, 65535, 1}, // radio models at "normal" store counter 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.model) << " item " << c.item << " counter " << c.counter);
        useModel(c.model, 14);
        TDefNMSTDPS d;
        d.LoadFromNms();
        // ValidateOk is not called, so the store has to work out the count from these two fields
        // by itself.
        d.Psdef = c.item;
        d.TdSpin = c.counter;
        TDateTime start = 0;
        d.StoreToNms(0, start);
        EXPECT_EQ(NmsDefinition().NmsSingleInterval.Count, c.count);
        EXPECT_EQ(NmsDefinition().NmsSingleInterval.Secondary, c.secondary);
        EXPECT_EQ(NmsDefinition().NmsSingleInterval.Primary, c.item);
        EXPECT_EQ(NmsDefinition().NmsTemplate.N1, c.count);
        // Different positions are sampled (6, 3 and 5) to show that count and primary reach more
        // than the first record.
        EXPECT_EQ(NmsDefinition().NmsTemplate.Intervals[6].Count, c.count);
        EXPECT_EQ(NmsDefinition().NmsReportIntervals[3].Count, c.count);
        EXPECT_EQ(NmsDefinition().NmsReportIntervals[3].Primary, c.item);
        EXPECT_EQ(NmsDefinition().NmsTemplate.IntervalPrimary[5], c.item);
    }
}

TEST_F(DefNMSTest, PrimarySecondaryVisibilityByModelFirmwareProductionAndEdition) {
    // Heart model 23: seconds hidden and 0, blink and buffer boxes, sampling from HeartSampling.
    useModel(KvoHeartNr, 12);
    // A value other than 0 is needed here: it shows that the load clears hidden seconds instead of
    // keeping them out of sight.
    NmsDefinition().NmsSingleInterval.Seconds = 30;
    NmsDefinition().NmsOptionFlags.HeartSampling = 4;
    NmsDefinition().NmsOptionFlags.HeartBlink = true;
    {
        TDefNMSTDPS d;
        d.LoadFromNms();
        EXPECT_FALSE(d.SSpinVisible);
        EXPECT_EQ(d.SSpin, 0);
        EXPECT_TRUE(d.HeartBlink.Visible);
        EXPECT_TRUE(d.HeartBlink.Checked);
        EXPECT_EQ(d.HeartBlink.Caption, QStringLiteral("Blink with each HR measurement"));
        EXPECT_EQ(d.SaveBuffer.Caption, QStringLiteral("Save HR Meas. Buffer"));
        EXPECT_TRUE(d.HeartFiltVisible);
        // The stored sampling of 4 appears as 3 in the control, so the two numbers must not be
        // compared directly.
        EXPECT_EQ(d.HeartFiltVal, 3);
        EXPECT_FALSE(d.ExtraMeasChbox.Visible);
        EXPECT_FALSE(d.RFOptionsVisible);
        EXPECT_FALSE(d.MeasPeriodVisible);
    }
    // Radio model 24 outside production: seconds hidden, minutes shift forced on.
    useModel(KvoTarvoRFNr, 3);
    NmsDefinition().NmsOptionFlags.RfMinuteShift = false;
    {
        TDefNMSTDPS d;
        d.LoadFromNms();
        EXPECT_FALSE(d.SSpinVisible);
        EXPECT_TRUE(d.RFOptionsVisible);
        EXPECT_TRUE(d.minCross.Checked);
        EXPECT_FALSE(d.minCross.Enabled);
        // The load itself writes the forced shift into the definition; no store has run at this
        // point.
        EXPECT_TRUE(NmsDefinition().NmsOptionFlags.RfMinuteShift);
        EXPECT_TRUE(d.Blink.Enabled);
    }
    ProductionMode = true;
    // The previous block's load left the shift on. Without this reset the unticked box expected
    // below would not show.
    NmsDefinition().NmsOptionFlags.RfMinuteShift = false;
    useModel(KvoVeskRFnr, 3);
    {
        TDefNMSTDPS d;
        d.LoadFromNms();
        EXPECT_TRUE(d.SSpinVisible);
        EXPECT_TRUE(d.minCross.Enabled);
        EXPECT_FALSE(d.minCross.Checked);
        EXPECT_FALSE(d.Blink.Enabled); // model 27
    }
    // The blocks below check the behaviour outside production again.
    ProductionMode = false;
    // Model 17: the tilt boxes from firmware 5 only.
    for (const uint8_t fw : {4, 5}) {
        useModel(KvoTiltNr, fw);
        TDefNMSTDPS d;
        d.LoadFromNms();
        EXPECT_EQ(d.HeartBlink.Visible, fw >= 5);
        EXPECT_EQ(d.SaveBuffer.Visible, fw >= 5);
        if (fw >= 5) {
            EXPECT_EQ(d.HeartBlink.Caption, QStringLiteral("Tilt-Burst 5/sec ON"));
            // The two tilt boxes are coupled. Ticking the burst also ticks the buffer, and
            // unticking the buffer takes the burst away, so the burst is not left on without its
            // buffer. The field is set before the handler runs, because the handler acts on the
            // new state.
            d.HeartBlink.Checked = true;
            d.HeartBlinkClick();
            EXPECT_TRUE(d.SaveBuffer.Checked);
            d.SaveBuffer.Checked = false;
            d.SaveBufferClick();
            EXPECT_FALSE(d.HeartBlink.Checked);
        }
    }
    // Model 5 from firmware 14: "Burst 10/sec ON", enabled only at "normal".
    useModel(KvoPelorNr, 14);
    {
        TDefNMSTDPS d;
        d.LoadFromNms();
        EXPECT_EQ(d.SaveBuffer.Caption, QStringLiteral("Burst 10/sec ON"));
        EXPECT_TRUE(d.SaveBuffer.Enabled);
        EXPECT_FALSE(d.TdSpinEnabled);
        d.Psdef = 1;
        // The handler brings the enabled states in line with the new item: with a primary chosen,
        // the burst box is locked and the counter opens.
        d.PsdefClick();
        EXPECT_FALSE(d.SaveBuffer.Enabled);
        EXPECT_TRUE(d.TdSpinEnabled);
    }
    // Edition 3 shows the measurement period.
    EditionIndex = 3;
    // The period shown comes from the estimate's results and not from the definition, so it is set
    // there before the load.
    EstimateResults().NmsExperimentDays = 12;
    useModel(KvoBrivoNr, 14);
    {
        TDefNMSTDPS d;
        d.LoadFromNms();
        EXPECT_TRUE(d.MeasPeriodVisible);
        EXPECT_EQ(d.MeasPeriodDays, 12);
    }
    // Leaves edition 2 behind for whatever runs next.
    EditionIndex = 2;
}

TEST_F(DefNMSTest, RadioCycleIsComputedWideAndHeldAtTheFieldsLimit) {
    useModel(KvoTarvoRFNr, 3);
    // Outside production the load forces the minutes shift on for this model, so the shift is
    // tested where the box can be chosen freely.
    ProductionMode = true;
    // The cycle is (h x 60 + m) x counter in minutes. 18:12 gives 1092 x 60 = 65520, just below
    // the limit of the 16-bit field. The product has to be computed in a wider type and then
    // limited: 1529745 cut to 16 bits would leave 22417, a plausible but wrong cycle.
    const struct {
        int h, m, counter;
        uint16_t cycle;
        bool shift;
    } cases[]{
        {0, 1, 1, 1, false},        // 1 min x 1: no shift at 1 minute
        {0, 2, 3, 6, true},         // 2 x 3
        {99, 59, 255, 65535, true}, // 5999 x 255 = 1529745, held at 65535
        {18, 12, 60, 65520, true},  // 1092 x 60
    };
    for (const auto& c : cases) {
        TDefNMSTDPS d;
        d.LoadFromNms();
        d.HSpin = c.h;
        d.MSpin = c.m;
        d.Psdef = 1;
        d.TdSpin = c.counter;
        // Ticked in every case, so the missing shift at 1 minute is the work of the store, not of
        // the box.
        d.minCross.Checked = true;
        TDateTime start = 0;
        d.StoreToNms(0, start);
        EXPECT_EQ(NmsDefinition().NmsOptionFlags.RfCycleMinutes, c.cycle);
        EXPECT_EQ(NmsDefinition().NmsOptionFlags.RfMinuteShift, c.shift);
    }
}

TEST_F(DefNMSTest, OutOfRangeTemplateValuesLoadAsTheControlsCanShowThem) {
    // Model 23 firmware 12, single: [I] Primary=2 names no item (two items): item 0.
    useModel(KvoHeartNr, 12);
    writeTemplate("T23", [](IniFile& ini) {
        // The number is the model plus 1, so 24 matches model 23.
        ini.WriteInteger("Gen", "PTNr", 24);
        ini.WriteInteger("I", "Primary", 2);
        // 300 is held at the counter's upper limit of 255; keeping only the low byte would have
        // given 44.
        ini.WriteInteger("I", "Secondary", 300);
        ini.WriteInteger("I", "m", 5);
    });
    TDefNMSTDPS d;
    d.LoadFromNms();
    d.LoadTemplate(true);
    EXPECT_EQ(d.Psdef, 0);
    EXPECT_EQ(d.TdSpin, 255);
    TDateTime start = 0;
    // The store writes what the controls show, so the template's 2 does not reach the definition
    // by way of the dialog.
    d.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Primary, 0);
    EXPECT_EQ(NmsDefinition().NmsTemplate.Primary, 0);
}

} // namespace

namespace {

// --- satellite recorder and acoustic transmitter -----------------------------------------------

TEST_F(DefNMSTest, SatelliteRecorderOutsideProductionKeeps20Seconds) {
    useModel(PTFumaroNr, 1);
    // The dialog outside production must show 20 seconds in spite of these 5 minutes. As that
    // dialog is not stored, the definition keeps them for the production dialog at the end.
    NmsDefinition().NmsSingleInterval.Minutes = 5;
    NmsDefinition().NmsSingleInterval.Seconds = 0;
    NmsDefinition().FumaroOptions.TiltLimits = {1, 2, 3, 4, 5, 6};
    NmsDefinition().FumaroOptions.Blink = 1;
    TDefNMSFumaro d;
    d.LoadFromNms();
    EXPECT_EQ(d.HSpin, 0);
    EXPECT_EQ(d.MSpin, 0);
    EXPECT_EQ(d.SSpin, 20);
    EXPECT_FALSE(d.IntervalEnabled);
    EXPECT_FALSE(d.BulkEnabled);
    EXPECT_FALSE(d.TiltVisible);
    EXPECT_FALSE(d.RunModeVisible);
    EXPECT_TRUE(d.VornBlinkVisible);
    EXPECT_TRUE(d.VornBlink);
    // The limits are loaded even though their controls are hidden here.
    EXPECT_EQ(d.TiltLimits[5], 6);
    // Release time: now (10:00:30).
    EXPECT_EQ(d.ReleaseDate, EncodeDate(2026, 12, 12));
    EXPECT_EQ(d.ReleaseHour, 10);
    EXPECT_EQ(d.ReleaseMin, 0);
    // A template (and the default button) cannot change the interval either.
    writeTemplate("F", [](IniFile& ini) {
        ini.WriteInteger("Gen", "PTNr", 33);
        ini.WriteInteger("I", "m", 7);
    });
    d.LoadTemplate(true);
    EXPECT_EQ(d.MSpin, 0);
    EXPECT_EQ(d.SSpin, 20);
    d.DefaultBtnClick();
    EXPECT_EQ(d.SSpin, 20);

    ProductionMode = true;
    TDefNMSFumaro p;
    // Only the mode has changed since the first dialog: the interval now comes from the
    // definition, and the locked or hidden parts open up.
    p.LoadFromNms();
    EXPECT_EQ(p.MSpin, 5);
    EXPECT_TRUE(p.IntervalEnabled && p.BulkEnabled && p.TiltVisible && p.RunModeVisible);
}

TEST_F(DefNMSTest, SatelliteRecorderStore) {
    useModel(PTFumaroNr, 1);
    ProductionMode = true;
    // bulk is in minutes, and the count is the number of whole intervals that fit into it. 59 x 60
    // = 3540 s with 7 s gives 505, the remaining 5 s being dropped. The count is never below 1,
    // and a zero interval must be caught before the division.
    const struct {
        int h, m, s, bulk;
        uint16_t count;
    } bulks[]{
        {0, 0, 20, 2, 6},   // 120 s / 20 s
        {0, 5, 0, 2, 1},    // shorter than the interval: 0, stored as 1
        {0, 0, 0, 10, 1},   // no interval: no division, 1
        {0, 0, 7, 59, 505}, // 3540 / 7
    };
    for (const auto& c : bulks) {
        TDefNMSFumaro d;
        d.LoadFromNms();
        d.HSpin = c.h;
        d.MSpin = c.m;
        d.SSpin = c.s;
        d.BulkStorageInterval = c.bulk;
        d.TimeSlot = 2;
        d.TransmitMode = 1;
        // Degrees and minutes are joined into one number: 120 + 30 / 60 = 120.5.
        d.LatLongFrame1.DLonD = 120;
        d.LatLongFrame1.DLonM = 30;
        d.LatLongFrame1.DLatD = 45;
        // The largest 16-bit value has to pass through the store unchanged.
        d.TiltLimits[0] = 65535;
        TDateTime start = 0;
        d.StoreToNms(0, start);
        EXPECT_EQ(NmsDefinition().FumaroOptions.BulkCount, c.count);
        // The dialog's 2 is stored as 4, so the field and the definition use different numbers for
        // the same slot.
        EXPECT_EQ(NmsDefinition().FumaroOptions.TimeSlot, 4);
        EXPECT_EQ(NmsDefinition().FumaroOptions.TransmitMode, 1);
        EXPECT_FLOAT_EQ(NmsDefinition().FumaroOptions.Longitude, 120.5f);
        EXPECT_FLOAT_EQ(NmsDefinition().FumaroOptions.Latitude, 45.0f);
        EXPECT_EQ(NmsDefinition().FumaroOptions.TiltLimits[0], 65535);
        // The loop sets no release date. It comes from the load, which takes the current date,
        // 2026-12-12.
        EXPECT_EQ(NmsDefinition().FumaroOptions.ReleaseYear, 2026);
        EXPECT_EQ(NmsDefinition().FumaroOptions.ReleaseDay, 12);
    }
    // "Simulation" keeps release, transmission and position of the last store.
    TDefNMSFumaro sim;
    sim.LoadFromNms();
    // The loop's last store left slot 4 and longitude 120.5 in the definition. The fields below
    // get other values, so an overwrite in this run mode would show up.
    sim.RunModeCbo = 2;
    sim.TimeSlot = 0;
    sim.LatLongFrame1.DLonD = 1;
    sim.TiltLimits[1] = 9;
    TDateTime start = 0;
    sim.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().FumaroOptions.RunMode, 2);
    EXPECT_EQ(NmsDefinition().FumaroOptions.TimeSlot, 4);
    EXPECT_FLOAT_EQ(NmsDefinition().FumaroOptions.Longitude, 120.5f);
    // Run mode and tilt limits are still written in simulation; only the release, transmission and
    // position parts are passed over.
    EXPECT_EQ(NmsDefinition().FumaroOptions.TiltLimits[1], 9);
}

TEST_F(DefNMSTest, AcousticTransmitterStoreAndItsOwnFrameValues) {
    useModel(VriskTxNr, 1);
    TDefNMSVrisk d;
    d.LoadFromNms();
    // First run: 700/1700/50 and the transmission at the start.
    EXPECT_EQ(d.VriskTxPulseConfigFrame.Pulse, 700);
    EXPECT_EQ(d.VriskTxPulseConfigFrame.PulseInterval, 1700);
    EXPECT_EQ(d.VriskTxPulseConfigFrame.PackageInterval, 50);
    // Date-times are compared as fractions of a day, so 1e-9 allows a difference of less than a
    // tenth of a millisecond.
    EXPECT_NEAR(d.TransmissionTimeConfig.GetStartDateTime(), EncodeDateTime(2026, 12, 20, 8, 15, 0, 0), 1e-9);
    // 300 is 0x12C, so the low byte kept by the store is 0x2C = 44. The other two values fit their
    // fields and stay whole.
    d.VriskTxPulseConfigFrame = {800, 2000, 300}; // the package interval keeps its low byte
    // This lies after the start on the 20th, so the store keeps it as it is.
    d.TransmissionTimeConfig.SetStartDateTime(EncodeDateTime(2026, 12, 21, 9, 30, 0, 0));
    d.TestTPChk = true;
    d.VornBlink = true;
    TDateTime start = 0;
    d.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().VriskTxSettings.Pulse, 800);
    EXPECT_EQ(NmsDefinition().VriskTxSettings.PulseInterval, 2000);
    EXPECT_EQ(NmsDefinition().VriskTxSettings.PackageInterval, 300 & 0xFF);
    EXPECT_EQ(NmsDefinition().VriskTxSettings.TestTp, 1);
    EXPECT_TRUE(NmsDefinition().NmsOptionFlags.VriskBlink);
    EXPECT_NEAR(NmsDefinition().VriskTxSettings.TransmissionTime, EncodeDateTime(2026, 12, 21, 9, 30, 0, 0),
                1e-9);
    // The next run keeps the frame's values; a transmission before the start moves to it.
    NmsDefinition().NmsLastStartDate = EncodeDate(2026, 12, 22);
    d.LoadFromNms();
    // The 800 from the last store shows that the first-run values apply only until something has
    // been stored.
    EXPECT_EQ(d.VriskTxPulseConfigFrame.Pulse, 800);
    EXPECT_NEAR(d.TransmissionTimeConfig.GetStartDateTime(), EncodeDateTime(2026, 12, 22, 8, 15, 0, 0), 1e-9);
}

} // namespace
