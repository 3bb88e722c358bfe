// The reconvert definition's rules, without a window.
#include "conversion/ConversionSettings.h"
#include "conversion/DefReCon.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// The measurement file's start, as the main window decodes it into ReconvertStart.
class MidStartShell : public FakeShell {
public:
    // The decoded start goes straight into the shared ReconvertStart and the bool argument is
    // ignored. MidReconvertStart therefore has to pick the value up from the settings and put the
    // earlier one back itself.
    void DecodeMidStartTime(bool) override {
        ConversionSettings().ReconvertStart.Date = EncodeDate(2026, 3, 4);
        ConversionSettings().ReconvertStart.Time = EncodeTime(7, 45, 0, 0);
    }
};

// Settings, clock, presenter and shell hooks are global, so the fixture sets them up before each
// test and puts them back afterwards. The tests work on a TReconvertDefState: Load builds it from
// settings and context, Store writes it back as OK does.
class DefReConTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        // The recorder stands in for message boxes, so a notice raised during a store can be
        // counted and read instead of shown.
        presenter = RecordingPresenter::Install();
        // Noon, so an hour ahead is still today.
        SetNowFunction([] { return EncodeDateTime(2026, 12, 12, 12, 0, 0, 0); });
        // This model keeps the parity of range bounds, so tests that do not choose another model
        // see From and To without odd or even rounding.
        context.Model = KvoBrivoNr;
        // Loading puts this capacity into To when the stored range is 500..500, so the figure
        // turns up again in the loading test.
        context.CapacityMeasurements = 43690;
    }
    // A test's local objects, such as MidStartShell, are already destroyed when this runs, so the
    // shell hooks must not stay in place for the next test. A clock left at noon would leak in the
    // same way.
    void TearDown() override {
        ResetNowFunction();
        ResetMessagePresenter();
        ResetShellSeams();
        ResetConversionSettings();
    }
    // Opens and confirms without a change.
    void LoadAndStore() { StoreReconvertDefinition(LoadReconvertDefinition(context), context); }

    std::shared_ptr<RecordingPresenter> presenter;
    // Tests change this freely; GoogleTest builds a new fixture object for each test, so nothing
    // carries over.
    TReconvertContext context;
};

TEST_F(DefReConTest, RangeRulesOfOk) {
    struct Case {
        int32_t model, from, to, wantFrom, wantTo;
    } cases[] = {
        {KvoBrivoNr, 5, 0, 1, 1},       // To 0 -> 1, then From follows To 1
        {KvoCTDNr, 4, 101, 3, 100},     // even To, odd From
        {KvoLogicCTDNr, 4, 101, 3, 100},
        {KvoCTDNr, 1, 1, 1, 1},         // 1 -> 0 -> 1
        {KvoBrivoNr, 50, 50, 49, 50},
        {KvoBrivoNr, 4, 101, 4, 101},   // other models keep parity
        {KvoBrivoNr, 70, 60, 59, 60},
    };
    // From has to end below To and is pulled down to To - 1 when it does not: 70..60 gives 59..60
    // and 50..50 gives 49..50. To 1 is the exception, because From stops at 1 and does not drop to
    // 0.
    for (const auto& c : cases) {
        int32_t from = c.from, to = c.to;
        // Both bounds are passed by reference and rewritten, so the call gets copies and the
        // failure text can still print the original range.
        NormaliseReconvertRange(c.model, from, to);
        EXPECT_EQ(from, c.wantFrom) << c.model << " " << c.from << ".." << c.to;
        EXPECT_EQ(to, c.wantTo) << c.model << " " << c.from << ".." << c.to;
    }

    // The same rule through OK: 5..0 must come out as 1..1, which shows that storing normalises
    // the range itself and does not rely on the caller.
    TReconvertDefState s = LoadReconvertDefinition(context);
    s.AllData = false;
    s.FromMeasurement = 5;
    s.ToMeasurement = 0;
    StoreReconvertDefinition(s, context);
    EXPECT_EQ(ConversionSettings().ConvertRange.FromMeasurement, 1);
    EXPECT_EQ(ConversionSettings().ConvertRange.ToMeasurement, 1);
    EXPECT_FALSE(ConversionSettings().ConvertRange.AllData);
    // Loading takes the choice from AllDataCopy, so storing has to write both flags; a stale copy
    // would bring the old choice back at the next opening.
    EXPECT_FALSE(ConversionSettings().ConvertRange.AllDataCopy);

    // All data: From 1, To left as it was.
    ConversionSettings().ConvertRange.ToMeasurement = 300;
    s.AllData = true;
    // 7 and 9 differ from the expected 1 and 300, so a store that wrote the typed bounds in spite
    // of AllData would fail here.
    s.FromMeasurement = 7;
    s.ToMeasurement = 9;
    StoreReconvertDefinition(s, context);
    EXPECT_EQ(ConversionSettings().ConvertRange.FromMeasurement, 1);
    EXPECT_EQ(ConversionSettings().ConvertRange.ToMeasurement, 300);
    EXPECT_TRUE(ConversionSettings().ConvertRange.AllData && ConversionSettings().ConvertRange.AllDataCopy);
}

TEST_F(DefReConTest, LoadingFillsTheRangeWithoutStoringIt) {
    ConversionSettings().ConvertRange.FromMeasurement = 0;
    ConversionSettings().ConvertRange.ToMeasurement = 500;
    EXPECT_EQ(LoadReconvertDefinition(context).FromMeasurement, 1);
    EXPECT_EQ(LoadReconvertDefinition(context).ToMeasurement, 500);

    // With From equal to To, loading keeps From at 500 and raises To to the capacity. Storing
    // settles an equal pair the other way, by lowering From.
    ConversionSettings().ConvertRange.FromMeasurement = 500;
    const TReconvertDefState s = LoadReconvertDefinition(context);
    EXPECT_EQ(s.FromMeasurement, 500);
    EXPECT_EQ(s.ToMeasurement, 43690);
    EXPECT_EQ(ConversionSettings().ConvertRange.ToMeasurement, 500); // only OK stores

    // The flags are made to disagree on purpose: the loaded state must follow AllDataCopy, not
    // AllData.
    ConversionSettings().ConvertRange.AllDataCopy = false;
    ConversionSettings().ConvertRange.AllData = true;
    EXPECT_FALSE(LoadReconvertDefinition(context).AllData);
}

TEST_F(DefReConTest, DvSourceFallsBackToFullScaleWhenItsLimitsAreMissing) {
    struct Case {
        uint8_t stored;
        bool rid, rbd;
        uint8_t shown;
    } cases[] = {
        {DvSourceRid, false, true, DvSourceFullScale}, {DvSourceRid, true, false, DvSourceRid},
        {DvSourceRbd, true, false, DvSourceFullScale}, {DvSourceRbd, false, true, DvSourceRbd},
        {DvSourceUser, false, false, DvSourceUser},    {7, true, true, DvSourceFullScale},
    };
    // The Rid and Rbd sources each need their own limits, the user source needs none, and the
    // unknown value 7 becomes full scale even with both limits present.
    for (const auto& c : cases) {
        ConversionSettings().OorDvSource = c.stored;
        context.RidLimits = c.rid;
        context.RbdLimits = c.rbd;
        const TReconvertDefState s = LoadReconvertDefinition(context);
        // The cast prints the stored source as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(s.OorDvSource, c.shown) << int(c.stored) << c.rid << c.rbd;
        EXPECT_EQ(s.RidVisible, c.rid);
        EXPECT_EQ(s.RbdVisible, c.rbd);
        // Confirming writes the source that was shown. A stored DvSourceRid without its limits is
        // thus replaced by full scale and does not return when the limits do.
        StoreReconvertDefinition(s, context);
        EXPECT_EQ(ConversionSettings().OorDvSource, c.shown);
    }
}

TEST_F(DefReConTest, TocrItemMapsToTheFlagsAndShowsByModelAndEdition) {
    // Item 0 means neither flag. Settings are not reset between passes, so storing item 2 must
    // also clear the LimitCorrection flag that item 1 left set.
    for (int item = 0; item < 3; ++item) {
        TReconvertDefState s = LoadReconvertDefinition(context);
        s.TocrItem = item;
        StoreReconvertDefinition(s, context);
        EXPECT_EQ(ConversionSettings().TocrMode.LimitCorrection, item == 1);
        EXPECT_EQ(ConversionSettings().TocrMode.NoCorrection, item == 2);
        EXPECT_EQ(LoadReconvertDefinition(context).TocrItem, item);
    }
    // Both flags set (a hand-edited file): the limit correction wins.
    ConversionSettings().TocrMode.LimitCorrection = ConversionSettings().TocrMode.NoCorrection = true;
    EXPECT_EQ(LoadReconvertDefinition(context).TocrItem, 1);

    struct Case {
        int32_t model;
        bool pressure;
        uint8_t edition;
        bool visible;
    } cases[] = {
        {KvoBirdNr, false, 2, true}, {KvoBirdNr, false, 3, false}, {KvoCTDNr, true, 2, true},
        {KvoCTDNr, true, 3, false},  {KvoBrivoNr, false, 2, false},
    };
    // Edition 3 hides the item for both models that show it at edition 2. KvoBirdNr shows it there
    // without pressure, while KvoBrivoNr without pressure does not.
    for (const auto& c : cases) {
        context.Model = c.model;
        context.HasPressure = c.pressure;
        context.Edition = c.edition;
        EXPECT_EQ(LoadReconvertDefinition(context).TocrVisible, c.visible) << c.model << " " << int(c.edition);
    }
}

TEST_F(DefReConTest, ElapsedDaysLabelShowsOneBelowTwo) {
    const std::pair<int64_t, const char*> cases[] = {{0, "1"}, {1, "1"}, {2, "2"}, {365, "365"}};
    for (const auto& [days, text] : cases) {
        context.ElapsedDays = days;
        EXPECT_EQ(LoadReconvertDefinition(context).LastTimeLabel,
                  QStringLiteral("Last calc. meas. time (days):  ") + QLatin1String(text));
    }
}

TEST_F(DefReConTest, TimeAdjustmentOutsideItsMarginsIsRefusedAndStoresNothing) {
    TReconvertDefState s = LoadReconvertDefinition(context);
    s.LinearOn = true;
    // A span that passes keeps the first loop about the minutes alone.
    s.LinearSpan = 10;
    for (int32_t minutes : {0, 1441, 1500}) {
        s.LinearMinutes = minutes;
        const auto fault = ValidateReconvertDefinition(s);
        // This must be an ASSERT, because the next lines dereference the fault.
        ASSERT_TRUE(fault) << minutes;
        EXPECT_EQ(fault->Caption, QStringLiteral("Time Linear Input Fault"));
        EXPECT_EQ(fault->Text, QStringLiteral("User Time Linear def. outside margins"));
    }
    // The loop left 1500 in the minutes, so a valid value is needed before a span fault can be
    // tested by itself.
    s.LinearMinutes = 30;
    for (int32_t span : {0, 3651}) {
        s.LinearSpan = span;
        const auto fault = ValidateReconvertDefinition(s);
        ASSERT_TRUE(fault) << span;
        EXPECT_EQ(fault->Caption, QStringLiteral("Linear TimeSpan Input Fault"));
        EXPECT_EQ(fault->Text, QStringLiteral("User Linear Pressure TimeSpan outside margins"));
    }
    // Off: the hidden spins are not checked.
    s.LinearOn = false;
    // LinearSpan is still 3651 here, so a missing fault proves that LinearOn decides whether the
    // values are looked at.
    EXPECT_FALSE(ValidateReconvertDefinition(s));

    // EditReconvertDefinition with a dialog that confirms anyway stores nothing.
    class Confirming : public IReconvertDefinitionDialog {
    public:
        bool Execute(const TReconvertContext&, TReconvertDefState& State) override {
            State.LinearOn = true;
            State.LinearMinutes = 1500;
            // The comment is valid by itself; changing it shows that one fault holds back the
            // whole state, not just the adjustment.
            State.Comment = QStringLiteral("changed");
            return true;
        }
    };
    SetReconvertDefinitionDialog(std::make_shared<Confirming>());
    EXPECT_FALSE(EditReconvertDefinition());
    // TearDown does not restore the dialog, so it is done here. The check before it is an EXPECT,
    // which lets a failing run still reach this line.
    ResetReconvertDefinitionDialog();
    EXPECT_FALSE(ConversionSettings().TimeLinearAdjust.On);
    EXPECT_TRUE(ConversionSettings().CitComment.isEmpty());
}

TEST_F(DefReConTest, SubtractedAdjustmentStoresNegativeMinutesAndItsStep) {
    TReconvertDefState s = LoadReconvertDefinition(context);
    s.LinearOn = true;
    // The state holds positive minutes plus this flag, while the settings hold one signed number;
    // storing and loading convert between the two.
    s.Subtract = true;
    s.LinearMinutes = 30;
    s.LinearSpan = 10;
    // StoreReconvertDefinition is called directly below and the minutes are the divisor of the
    // step, so the state is validated first; 0 minutes would be refused here.
    ASSERT_FALSE(ValidateReconvertDefinition(s));
    StoreReconvertDefinition(s, context);
    EXPECT_TRUE(ConversionSettings().TimeLinearAdjust.On);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.Minutes, -30);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.SpanDays, 10);
    // |10 * 86400 div -30| = 864000 / 30 = 28800
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.StepSeconds, 28800);

    const TReconvertDefState again = LoadReconvertDefinition(context);
    EXPECT_TRUE(again.LinearOn && again.Subtract);
    EXPECT_EQ(again.LinearMinutes, 30);

    s.LinearOn = false;
    StoreReconvertDefinition(s, context);
    EXPECT_FALSE(ConversionSettings().TimeLinearAdjust.On);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.Minutes, -30); // kept for the next time it is switched on
}

TEST_F(DefReConTest, FutureStartTodayMovesToTwoMinutesAgoAcrossMidnight) {
    // A TDateTime counts days, with the time of day as the fraction, so today - 1 is yesterday and
    // a time can simply be added to a date.
    const TDateTime today = EncodeDate(2026, 12, 12);
    struct Case {
        TDateTime now, date, time, wantDate, wantTime;
        bool moved;
    } cases[] = {
        // 00:01 now, 00:30 asked: 00:01 - 00:02 is yesterday 23:59.
        {today + EncodeTime(0, 1, 0, 0), today, EncodeTime(0, 30, 0, 0), today - 1, EncodeTime(23, 59, 0, 0), true},
        {today + EncodeTime(12, 0, 0, 0), today, EncodeTime(13, 0, 0, 0), today, EncodeTime(11, 58, 0, 0), true},
        {today + EncodeTime(12, 0, 0, 0), today, EncodeTime(11, 0, 0, 0), today, EncodeTime(11, 0, 0, 0), false},
        // A future date other than today is kept.
        {today + EncodeTime(12, 0, 0, 0), today + 1, EncodeTime(13, 0, 0, 0), today + 1, EncodeTime(13, 0, 0, 0),
         false},
    };
    for (const auto& c : cases) {
        TDateTime date = c.date, time = c.time;
        EXPECT_EQ(CorrectFutureStart(c.now, date, time), c.moved);
        EXPECT_EQ(date, c.wantDate);
        EXPECT_NEAR(time, c.wantTime, 1e-9);
        // At 00:01 the subtraction gives -1/1440 of a day. It has to be carried into the date,
        // leaving 1439/1440, which is 23:59; a bare subtraction would leave a negative time.
        EXPECT_GE(time, 0.0);
    }

    // Through OK: the notice, and both starts take the moved value.
    SetNowFunction([today] { return today + EncodeTime(0, 1, 0, 0); });
    TReconvertDefState s = LoadReconvertDefinition(context);
    s.StartDate = today;
    s.StartHour = 0;
    s.StartMinute = 30;
    StoreReconvertDefinition(s, context);
    // Exactly one notice is expected, and the ASSERT guards the access to the first call below.
    ASSERT_EQ(presenter->CallCount(), 1u);
    const auto call = presenter->Calls()[0];
    EXPECT_EQ(call.Caption, QStringLiteral("Start time correction"));
    EXPECT_TRUE(call.Text.contains(QStringLiteral("The Start time was in the future")));
    EXPECT_TRUE(call.Text.contains(QStringLiteral("The start time was changed to currenttime - 2min")));
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, today - 1);
    EXPECT_NEAR(ConversionSettings().ReconvertStart.Time, EncodeTime(23, 59, 0, 0), 1e-9);
    // PreviousReconvertStart reads this pair, so it has to hold the corrected start, not the one
    // that was typed.
    EXPECT_EQ(ConversionSettings().ConvertRange.StartDate, today - 1);
    EXPECT_NEAR(ConversionSettings().ConvertRange.StartTime, EncodeTime(23, 59, 0, 0), 1e-9);
}

TEST_F(DefReConTest, MidAndPreviousFillTheStateOnly) {
    MidStartShell shell;
    shell.Register();
    // Three different starts are in play, 2025 in ReconvertStart, 2024 in ConvertRange and 2026
    // from the shell, so each check shows which source filled the state.
    ConversionSettings().ReconvertStart.Date = EncodeDate(2025, 1, 2);
    ConversionSettings().ReconvertStart.Time = EncodeTime(3, 4, 0, 0);
    ConversionSettings().ConvertRange.StartDate = EncodeDate(2024, 5, 6);
    ConversionSettings().ConvertRange.StartTime = EncodeTime(22, 10, 0, 0);

    TReconvertDefState s = LoadReconvertDefinition(context);
    EXPECT_EQ(s.StartDate, EncodeDate(2025, 1, 2));
    EXPECT_EQ(s.StartHour, 3);
    EXPECT_EQ(s.StartMinute, 4);

    MidReconvertStart(s);
    EXPECT_EQ(s.StartDate, EncodeDate(2026, 3, 4));
    EXPECT_EQ(s.StartHour, 7);
    EXPECT_EQ(s.StartMinute, 45);
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, EncodeDate(2025, 1, 2)); // Cancel would leave it

    PreviousReconvertStart(s);
    EXPECT_EQ(s.StartDate, EncodeDate(2024, 5, 6));
    EXPECT_EQ(s.StartHour, 22);
    EXPECT_EQ(s.StartMinute, 10);
}

TEST_F(DefReConTest, OkWithoutAChangeKeepsTheSettings) {
    // Both flags are off because all data would force From to 1 and hide whether 11 survives.
    ConversionSettings().ConvertRange.AllDataCopy = ConversionSettings().ConvertRange.AllData = false;
    ConversionSettings().ConvertRange.FromMeasurement = 11;
    ConversionSettings().ConvertRange.ToMeasurement = 900;
    // This lies before the fixture's clock of 12 December 2026, so the future correction stays out
    // and no notice is expected at the end.
    ConversionSettings().ReconvertStart.Date = EncodeDate(2025, 6, 7);
    ConversionSettings().ReconvertStart.Time = EncodeTime(8, 9, 0, 0);
    ConversionSettings().UseMidIntervals = true;
    ConversionSettings().CalibSource = 2;
    ConversionSettings().OorDvSource = DvSourceUser;
    ConversionSettings().CitComment = QStringLiteral("dock 4");
    // The order is on, minutes, span in days, step in seconds. The step must equal what storing
    // computes from the other two, or the round trip would change it.
    ConversionSettings().TimeLinearAdjust = {true, 45, 20, 38400};
    ConversionSettings().DisableFutureTimestamps = true;
    ConversionSettings().TocrMode.NoCorrection = true;

    LoadAndStore();
    EXPECT_FALSE(ConversionSettings().ConvertRange.AllData);
    EXPECT_EQ(ConversionSettings().ConvertRange.FromMeasurement, 11);
    EXPECT_EQ(ConversionSettings().ConvertRange.ToMeasurement, 900);
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, EncodeDate(2025, 6, 7));
    // The time is split into hour and minute and put together again, so it is compared with a
    // tolerance.
    EXPECT_NEAR(ConversionSettings().ReconvertStart.Time, EncodeTime(8, 9, 0, 0), 1e-9);
    EXPECT_TRUE(ConversionSettings().UseMidIntervals);
    EXPECT_EQ(ConversionSettings().CalibSource, 2);
    EXPECT_EQ(ConversionSettings().OorDvSource, DvSourceUser);
    EXPECT_EQ(ConversionSettings().CitComment, QStringLiteral("dock 4"));
    // 20 * 86400 / 45 = 1728000 / 45 = 38400
    EXPECT_TRUE(ConversionSettings().TimeLinearAdjust.On);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.Minutes, 45);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.StepSeconds, 38400);
    EXPECT_TRUE(ConversionSettings().DisableFutureTimestamps);
    EXPECT_TRUE(ConversionSettings().TocrMode.NoCorrection && !ConversionSettings().TocrMode.LimitCorrection);
    EXPECT_EQ(presenter->CallCount(), 0u);
}

} // namespace
