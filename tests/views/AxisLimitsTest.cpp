// The axis dialog's check boxes, limit texts and what OK applies.
#include "views/AxisLimits.h"

#include "ViewsTestData.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

using namespace ViewsTest;

// Exercises the axis dialog's rules without a window, as plain functions over check box states,
// limit texts and a TAxisState. A click is a function from one TAxisChecks to the next, and the
// first test walks these as a table of transitions. Typed texts are then checked by
// CheckChangedMax and CheckChangedMin, which return a message. ApplyAxisLimits joins both parts:
// the boxes decide which texts are read, and the state changes only if what is read is acceptable.
TEST(AxisLimitsTest, CheckBoxStateTable) {
    enum Step { Open, Auto, NoAuto, MaxOn, MaxOff, MinOn, MinOff };
    struct Case {
        const char* name;
        TAxisChecks from;
        Step step;
        // Automatic, AutoMax, AutoMin, AutoMax enabled, AutoMin enabled, Change Max, Change Min
        TAxisChecks to;
    };
    const TAxisChecks automatic{true, true, true, false, false, false, false};
    const TAxisChecks fixed{false, false, false, true, true, true, true};
    // With one end automatic both end boxes stay enabled and only that end's Change button is
    // locked, so here Change Max is false and Change Min true.
    const TAxisChecks maxAuto{false, true, false, true, true, false, true};
    const TAxisChecks minAuto{false, false, true, true, true, true, false};
    const Case cases[] = {
        {"automatic axis opens locked", {}, Open, automatic},
        {"unchecking frees and unchecks both ends", automatic, NoAuto, fixed},
        {"checking locks both ends", fixed, Auto, automatic},
        {"auto max disables Change Max", fixed, MaxOn, maxAuto},
        {"auto min disables Change Min", fixed, MinOn, minAuto},
        {"second auto end makes the axis automatic", maxAuto, MinOn, automatic},
        {"first auto end the other way round", minAuto, MaxOn, automatic},
        {"unchecking an end enables its button", maxAuto, MaxOff, fixed},
        {"min off again", minAuto, MinOff, fixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAxisChecks got;
        switch (c.step) {
        // Open takes no earlier state, which is why its row leaves from empty.
        case Open: got = AxisChecks(true, true, true); break;
        case Auto: got = CheckAutomatic(c.from, true); break;
        case NoAuto: got = CheckAutomatic(c.from, false); break;
        case MaxOn: got = CheckAutoMax(c.from, true); break;
        case MaxOff: got = CheckAutoMax(c.from, false); break;
        case MinOn: got = CheckAutoMin(c.from, true); break;
        case MinOff: got = CheckAutoMin(c.from, false); break;
        }
        EXPECT_EQ(got, c.to);
    }
    // An axis that opens with Automatic off takes its state from the two end flags, and lands in
    // the same states the clicks lead to.
    EXPECT_EQ(AxisChecks(false, false, false), fixed);
    EXPECT_EQ(AxisChecks(false, true, false), maxAuto);
}

TEST(AxisLimitsTest, ChangeMessagesAndLimitTexts) {
    const QString notFloat = "'abc' is not a valid floating point value!";
    // Both checks take the maximum text first and the minimum second, so 'abc' is the maximum here
    // and the minimum in the next call.
    EXPECT_EQ(CheckChangedMax(false, "abc", "1"), notFloat);
    EXPECT_EQ(CheckChangedMin(false, "5", "abc"), notFloat);
    EXPECT_EQ(CheckChangedMax(false, "0.5", "1"), "Maximum value must be greater than or equal to minimum value!");
    EXPECT_EQ(CheckChangedMin(false, "0.5", "1"), "Minimum value must be less than or equal to maximum value!");
    // Equal limits are accepted; an empty message means no objection.
    EXPECT_EQ(CheckChangedMax(false, "1", "1"), "");
    // The leading true switches the parsing to date-time. The minimum is a valid text, so the
    // message can only come from 'yesterday'.
    EXPECT_EQ(CheckChangedMax(true, "yesterday", AxisLimitText(true, At(0))),
              "'yesterday' is not a valid date/time value!");
    // Date-time texts go out and back to the second.
    double t = 0;
    QString message;
    ASSERT_TRUE(ReadAxisLimit(true, AxisLimitText(true, At(3725)), t, message)) << message.toStdString();
    // Times count in days, so 1e-9 is under a tenth of a millisecond.
    EXPECT_NEAR(t, At(3725), 1e-9);
    // The expected text is formatted with the system's settings because a literal would match on
    // some machines only.
    EXPECT_EQ(AxisLimitText(true, At(5)), FormatDateTime(u"ddddd tt", At(5), FormatSettings::System()));
    ASSERT_TRUE(ReadAxisLimit(false, AxisLimitText(false, -12.75), t, message));
    EXPECT_EQ(t, -12.75);
}

TEST(AxisLimitsTest, OkAppliesAllOrNothing) {
    // The first flag marks a time axis: false here, so limits are read as numbers, and true for e
    // below, whose limits are date-time texts.
    const TAxisState before{"Temp", false, true, true, true, 20, 10, false};
    QString message;
    // Unchecking "Automatic" and OK without changes fixes the axis at its current limits.
    TAxisState a = before;
    // Unchecking Automatic clears both end flags too, so both texts are read.
    ASSERT_TRUE(ApplyAxisLimits(a, CheckAutomatic(AxisChecks(true, true, true), false), "20", "10", message));
    EXPECT_FALSE(a.Automatic);
    EXPECT_EQ(a.Max, 20);
    EXPECT_EQ(a.Min, 10);

    struct Case {
        const char* name;
        const char *maxText, *minText;
        const char* message;
    };
    // An empty text counts as unreadable, not as zero. In the last row both texts are readable,
    // and only their order is refused.
    const Case refused[] = {
        {"unreadable maximum", "x", "10", "'x' is not a valid floating point value!"},
        {"unreadable minimum", "20", "", "'' is not a valid floating point value!"},
        {"maximum below minimum", "5", "10", "Maximum value must be greater than or equal to minimum value!"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        TAxisState b = before;
        // The boxes ask for a fixed axis, so a flag taken over before the texts were checked would
        // show up as Automatic turned false.
        EXPECT_FALSE(ApplyAxisLimits(b, AxisChecks(false, false, false), c.maxText, c.minText, message));
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(b.Automatic);  // nothing applied
        EXPECT_EQ(b.Max, 20);
        EXPECT_EQ(b.Min, 10);
    }
    // An automatic end is not read: its text may be anything.
    TAxisState c = before;
    ASSERT_TRUE(ApplyAxisLimits(c, AxisChecks(false, true, false), "junk", "12", message));
    EXPECT_TRUE(c.AutoMax);
    EXPECT_EQ(c.Min, 12);
    // Equal limits: 7 +- 0.5; on a time axis +- 1 second.
    TAxisState d = before;
    // Equal limits pass the order check but would leave an axis of no width, so they are spread.
    ASSERT_TRUE(ApplyAxisLimits(d, AxisChecks(false, false, false), "7", "7", message));
    EXPECT_EQ(d.Max, 7.5);
    EXPECT_EQ(d.Min, 6.5);
    TAxisState e{"", true, true, true, true, At(10), At(0), true};
    const QString at5 = AxisLimitText(true, At(5));
    ASSERT_TRUE(ApplyAxisLimits(e, AxisChecks(false, false, false), at5, at5, message));
    // One second each way makes 2 s, hence the factor 86400 from days. The numeric rule of 0.5
    // each way would give a whole day, 86400.
    EXPECT_NEAR((e.Max - e.Min) * 86400, 2, 1e-6);
}
