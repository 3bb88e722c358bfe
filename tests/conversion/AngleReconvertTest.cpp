// The 3D, pitch-and-roll, tilt and compass reconvert definitions and their shared offset and
// range entries, without a window.
#include "conversion/ConversionSettings.h"
#include "conversion/Def2DRec.h"
#include "conversion/Def3DRec.h"
#include "conversion/DefCompRec.h"
#include "conversion/DefTiltRec.h"
#include "core/LoggerType.h"

#include <gtest/gtest.h>

namespace {

// Checks the rules beneath the reconvert windows with plain state objects instead of widgets. A
// Load function builds a state from the global settings, and for the dialogs with a range also
// from a recorder context; the test edits that state as a user would, and the Store function
// writes it back. Offsets and ranges go through shared helpers that convert, limit and derive
// values. The switches in a state are inverted: NoAdjust and NoNewRange being true means the
// feature is off. Because the settings are global, the fixture resets them before and after each
// test.
class AngleReconvertTest : public ::testing::Test {
protected:
    void SetUp() override { ResetConversionSettings(); }
    void TearDown() override { ResetConversionSettings(); }

    // A recorder whose ID memory gave distinct ranges, so a test sees which set a spin took.
    static TAngleContext context(int32_t model, bool threeAxisTilt = false, int32_t firmware = 1) {
        TAngleContext c;
        c.Model = model;
        c.Firmware = firmware;
        c.ThreeAxisTilt = threeAxisTilt;
        // The minima tell the sources apart: 1100 can only come from the two-axis set and 11000
        // from the three-axis set. The two-axis set has no Z of its own; tilt gets it from ZMin
        // and ZMax.
        c.TwoAxis = {{1100, 1200, 0}, {3100, 3200, 0}};
        c.ThreeAxis = {{11000, 12000, 13000}, {21000, 22000, 23000}};
        c.ZMin = 1300;
        c.ZMax = 3300;
        return c;
    }
};

TEST_F(AngleReconvertTest, AxisOffsetsRoundTripInThousandths) {
    // -1.2345° shows 1234 (|-1.2345| x 1000 = 1234.5, truncated) with "Subtract", back -1.234.
    const TAxisOffsetEntry e = ShowAxisOffset(-1.2345L);
    // The field holds the magnitude, and the sign travels separately in Subtract.
    EXPECT_EQ(e.Thousandths, 1234);
    EXPECT_TRUE(e.Subtract);
    EXPECT_EQ(ReadAxisOffset(e), -1.234L);
    // Every field value comes back as itself, so OK without a change never alters an offset.
    int failures = 0;
    // Covers the whole field range because the conversion truncates: a quotient n / 1000 that came
    // out slightly low would show as n - 1. Counting the failures gives one result instead of a
    // message for each value.
    for (int32_t n = 0; n <= AxisOffsetMax; ++n)
        failures += ShowAxisOffset(ReadAxisOffset({n, false})).Thousandths != n;
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(ShowAxisOffset(5000).Thousandths, AxisOffsetMax); // 5 000 000 m° is beyond the field
    EXPECT_EQ(ShowAxisOffset(150).Thousandths, 150000);         // above the offset frame's 99999
}

TEST_F(AngleReconvertTest, RangeEntryShowsFillsAndDerivesCentreAndSpan) {
    // The odd 1001 makes the halving of the centre visible, and 99999 lies above the limit passed
    // below.
    const TAxisRangeValues user{{1000, 1001, 5}, {3000, 3000, 99999}};
    const TAxisRangeValues calib{{1100, 1200, 1300}, {3100, 3200, 3300}};
    const TAxisRangeValues stats{{0, 900, 1}, {4000, 5000, 2}};
    // The first two arguments are the range switch and the at-retrieve flag, followed by the three
    // sources and the highest value for each axis.
    TAxisRangeState s = ShowAxisRange(false, true, user, calib, stats, {4095, 4095, 4095});
    EXPECT_TRUE(s.NoNewRange);
    EXPECT_EQ(s.Values.Min, calib.Min); // off: the calibration values
    // Sources outside a spin show held: 0 → 1, 5000 → 4095, 99999 → 4095.
    EXPECT_EQ(s.Statistics.Min[0], 1);
    EXPECT_EQ(s.Statistics.Max[1], 4095);
    EXPECT_EQ(s.LastDefined.Max[2], 4095);
    // Filling changes the values but does not switch the range on, which is why the first store
    // below has no effect.
    FillAxisRange(s, s.LastDefined);
    EXPECT_EQ(s.Values.Min[1], 1001);

    // A copy, so the stores below leave the global settings untouched as a reference for the
    // comparisons.
    TAxisUserSettings axes = ConversionSettings().AngleAxisSettings;
    // Starts false although the state holds true, so a later true must have been written by
    // StoreAxisRange.
    bool on = false, atRetrieve = false;
    StoreAxisRange(s, 2, on, atRetrieve, axes);
    EXPECT_FALSE(on); // NewOr still checked: nothing stored
    EXPECT_EQ(axes.UserMin, ConversionSettings().AngleAxisSettings.UserMin);

    s.NoNewRange = false;
    // The 2 is the number of axes to store, here X and Y.
    StoreAxisRange(s, 2, on, atRetrieve, axes);
    EXPECT_TRUE(on);
    EXPECT_TRUE(atRetrieve);
    // X 1000..3000: centre (1000 + 3000) div 2 = 2000, span 2000; Y 1001..3000: 4001 div 2 = 2000,
    // span 1999. Z is not this dialog's: left as it was.
    EXPECT_EQ(axes.UserOrigin[0], 2000);
    EXPECT_EQ(axes.UserSpan[0], 2000);
    EXPECT_EQ(axes.UserOrigin[1], 2000);
    EXPECT_EQ(axes.UserSpan[1], 1999);
    EXPECT_EQ(axes.UserMin[2], ConversionSettings().AngleAxisSettings.UserMin[2]);
    // A maximum below the minimum still gives a positive span: |1000 - 3000|.
    s.Values = {{3000, 1, 1}, {1000, 1, 1}};
    // Swapping the limits does not move the centre: (3000 + 1000) div 2 is still 2000.
    StoreAxisRange(s, 1, on, atRetrieve, axes);
    EXPECT_EQ(axes.UserSpan[0], 2000);
    EXPECT_EQ(axes.UserOrigin[0], 2000);
}

TEST_F(AngleReconvertTest, ThreeDStoresTheHiddenTemperatureBoxAndKeepsOffsetsWhenOff) {
    ConversionSettings().MotionSettings.NoAxisTempCorrection = true;
    ConversionSettings().AngleAxisSettings.Adjust = {0.5L, -0.25L, 0};
    // The argument decides whether the temperature box is visible; its value is loaded either way.
    T3DReconvertState s = Load3DReconvertDefinition(false);
    EXPECT_FALSE(s.TempBoxVisible);
    EXPECT_TRUE(s.TempOff); // loaded although hidden
    EXPECT_TRUE(s.Offsets.NoAdjust);
    // The offsets are loaded even though their switch is off, so the fields already show them when
    // the user turns it on.
    EXPECT_EQ(s.Offsets.Axes[1].Thousandths, 250);
    EXPECT_TRUE(s.Offsets.Axes[1].Subtract);

    s.Offsets.NoAdjust = false;
    s.Offsets.AtRetrieve = true;
    // 1500 thousandths without Subtract is stored as 1.5.
    s.Offsets.Axes[2] = {1500, false};
    Store3DReconvertDefinition(s);
    EXPECT_TRUE(ConversionSettings().MotionSettings.NoAxisTempCorrection); // written back as read
    EXPECT_TRUE(ConversionSettings().AngleSwitches.Adjust3D);
    EXPECT_TRUE(ConversionSettings().AngleAxisSettings.AdjustAtRetrieve);
    // 0.5 and -0.25 are whole numbers of thousandths, 500 and 250, so they pass through the fields
    // unchanged.
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[0], 0.5L);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[1], -0.25L);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[2], 1.5L);

    s.Offsets.NoAdjust = true;
    // Would be stored as 0.009 if the switched-off offsets were written.
    s.Offsets.Axes[0] = {9, false};
    Store3DReconvertDefinition(s);
    EXPECT_FALSE(ConversionSettings().AngleSwitches.Adjust3D);
    // The state still has AtRetrieve set from above, but the stored flag is cleared together with
    // the switch.
    EXPECT_FALSE(ConversionSettings().AngleAxisSettings.AdjustAtRetrieve);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[0], 0.5L); // offsets kept while switched off
    EXPECT_TRUE(Load3DReconvertDefinition(true).TempBoxVisible);
}

TEST_F(AngleReconvertTest, PitchAndRollTakesTheTwoAxisSwitchAndRange) {
    // A marker for Z: the 3D dialog uses the same Adjust array, so the two-axis store must not
    // touch its third element.
    ConversionSettings().AngleAxisSettings.Adjust[2] = 7;
    ConversionSettings().AngleAxisSettings.StatMin = {1500, 1600, 1};
    ConversionSettings().AngleAxisSettings.StatMax = {2500, 2600, 1};
    T2DReconvertState s = Load2DReconvertDefinition(context(KvoPRNr));
    EXPECT_EQ(s.Caption, QStringLiteral("Pitch & Roll Reconvert Definition"));
    EXPECT_EQ(s.FirstAxis, QStringLiteral("Pitch"));
    EXPECT_EQ(s.Range.Values.Max[1], 3200); // range off: the two-axis calibration values
    // Takes X 1500..2500 and Y 1600..2600 from the statistics, replacing the calibration values.
    FillAxisRange(s.Range, s.Range.Statistics);
    s.Range.NoNewRange = false;
    s.Offsets.NoAdjust = false;
    s.Offsets.Axes[0] = {1234, true};
    s.Offsets.Axes[2] = {9000, false}; // no Z in this dialog
    Store2DReconvertDefinition(s);
    EXPECT_TRUE(ConversionSettings().AngleSwitches.Adjust2D);
    // Two-axis and 3D offsets have separate switches, although they share the array of values.
    EXPECT_FALSE(ConversionSettings().AngleSwitches.Adjust3D);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[0], -1.234L);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[2], 7);
    EXPECT_TRUE(ConversionSettings().AngleSwitches.NewOrigin);
    // Y 1600..2600: centre 2100, span 1000.
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserOrigin[1], 2100);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserSpan[1], 1000);
}

TEST_F(AngleReconvertTest, TiltTakesZFromItsOwnCalibrationAndStoresTheSumCorrection) {
    ConversionSettings().MotionSettings.SumCorrection90 = true;
    // The tilt dialog keeps its own at-retrieve flag for the range, loaded into Range.AtRetrieve
    // below.
    ConversionSettings().AngleAxisSettings.TiltNewOriginAtRetrieve = true;
    TTiltReconvertState s = LoadTiltReconvertDefinition(context(KvoTiltNr, true));
    // Although the context says three-axis tilt, X and Y come from the two-axis set and Z from
    // ZMin; the three-axis set would have given 11000, 12000, 13000.
    EXPECT_EQ(s.Range.Values.Min, (std::array<int32_t, 3>{1100, 1200, 1300}));
    EXPECT_EQ(s.Range.Values.Max[2], 3300);
    EXPECT_EQ(s.Range.Limit[2], TiltRangeMax);
    EXPECT_TRUE(s.Range.AtRetrieve);
    s.Range.NoNewRange = false;
    s.Range.AtRetrieve = false;
    // The sum with the minimum, 34067, no longer fits a signed 16-bit integer, so the centre needs
    // wider arithmetic.
    s.Range.Values.Max[2] = 32767;
    s.SumCorrection90 = false;
    StoreTiltReconvertDefinition(s);
    EXPECT_FALSE(ConversionSettings().MotionSettings.SumCorrection90);
    EXPECT_TRUE(ConversionSettings().AngleSwitches.NewOrigin);
    EXPECT_FALSE(ConversionSettings().AngleAxisSettings.TiltNewOriginAtRetrieve);
    // Z 1300..32767: centre 34067 div 2 = 17033, span 31467.
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserOrigin[2], 17033);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserSpan[2], 31467);
    EXPECT_FALSE(ConversionSettings().AngleSwitches.Adjust3D); // offsets left off
}

TEST_F(AngleReconvertTest, CompassLabelsRowsAndCalibrationByModel) {
    struct Case {
        int32_t model;
        bool threeAxisTilt;
        const char* uLabel;
        int32_t limit;
        size_t axes;
        // Kept apart from buttonMinX because the values shown with the range off and those behind
        // the button can come from different sets, as in the last case.
        int32_t shownMinX;  // range off
        int32_t buttonMinX; // "Calibration values from recorder "
    };
    const Case cases[] = {
        {KvoCompassNr, false, "X: (1-4095)", 4095, 2, 1100, 1100},
        {KvoCompTiltNr, true, "U: (1-32767)", 32767, 2, 11000, 11000},
        {KvoMagneticNr, true, "U: (1-32767)", 32767, 3, 11000, 11000},
        {KvoOrsoltNr, true, "U: (1-32767)", 32767, 3, 11000, 11000},
        // A compass without three-axis tilt other than 12 shows the two-axis values but its button
        // takes the three-axis ones, held to the 4095 of its spins.
        {21, false, "X: (1-4095)", 4095, 2, 1100, 4095},
    };
    for (const Case& c : cases) {
        // Adds the model to a failure message, since the cases share the same check lines.
        SCOPED_TRACE(c.model);
        // The context defaults to firmware 1, so the position box is expected hidden in these
        // cases, model 12 included.
        const TCompassReconvertState s = LoadCompassReconvertDefinition(context(c.model, c.threeAxisTilt));
        EXPECT_EQ(s.ULabel, QLatin1String(c.uLabel));
        EXPECT_EQ(s.Range.Limit[0], c.limit);
        EXPECT_EQ(s.RangeAxes, c.axes);
        EXPECT_EQ(s.Range.Values.Min[0], c.shownMinX);
        EXPECT_EQ(s.Range.Calibration.Min[0], c.buttonMinX);
        EXPECT_EQ(s.OptionsVisible, c.threeAxisTilt);
        EXPECT_FALSE(s.PositionVisible);
    }
    // 13000 shows that W comes from the three-axis set; ZMin would have given 1300.
    EXPECT_EQ(LoadCompassReconvertDefinition(context(KvoMagneticNr, true)).Range.Values.Min[2], 13000); // W
    // The same model as in the first case, but firmware 2 brings up the position box.
    EXPECT_TRUE(LoadCompassReconvertDefinition(context(KvoCompassNr, false, 2)).PositionVisible);
}

TEST_F(AngleReconvertTest, CompassOffsetInWholeDegreesAndPosition) {
    ConversionSettings().MagneticAxisSettings.Adjust[0] = -12;
    ConversionSettings().AngleAxisSettings.Adjust[0] = 0.5L; // the angle offsets are not the heading's
    ConversionSettings().MotionSettings.CompassPitch = 200;  // outside the spin: shows held
    TCompassReconvertState s = LoadCompassReconvertDefinition(context(KvoCompassNr, false, 2));
    // Despite the field's name, the compass entry counts whole degrees: -12 shows as 12 with
    // Subtract, not as 12000.
    EXPECT_EQ(s.Offsets.Axes[0].Thousandths, 12);
    EXPECT_TRUE(s.Offsets.Axes[0].Subtract);
    // The stored 200 is held to 90, the highest value the state gives the spin.
    EXPECT_EQ(s.PCorr, 90);

    s.Offsets.NoAdjust = false;
    s.Offsets.Axes[0] = {45, false};
    s.Boundary = 30;
    s.UPR2CC = true;
    s.PCorr = -20;
    s.RCorr = 15;
    s.Range.NoNewRange = false;
    // X has centre 2000 and span 2000, Y has span 3000 - 1001 = 1999. The 9s sit in the third
    // place, for which this model has no row.
    s.Range.Values = {{1000, 1001, 9}, {3000, 3000, 9}};
    StoreCompassReconvertDefinition(s);
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.Adjust[0], 45); // no division by 1000
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[0], 0.5L);
    // The compass shares this switch with pitch and roll, but keeps its offset in
    // MagneticAxisSettings.
    EXPECT_TRUE(ConversionSettings().AngleSwitches.Adjust2D);
    EXPECT_EQ(ConversionSettings().MotionSettings.CompassBoundary, 30);
    EXPECT_TRUE(ConversionSettings().MotionSettings.CompassTiltOn);
    EXPECT_EQ(ConversionSettings().MotionSettings.CompassPitch, -20);
    EXPECT_EQ(ConversionSettings().MotionSettings.CompassRoll, 15);
    // The range, in contrast, has its own switch, separate from the NewOrigin used by pitch and
    // roll and tilt.
    EXPECT_TRUE(ConversionSettings().AngleSwitches.CompassNewOrigin);
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.UserOrigin[0], 2000);
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.UserSpan[1], 1999);

    // Stores the same state again with the box unchecked: the switch is cleared, and the new pitch
    // of 5 is ignored in favour of the earlier -20.
    s.UPR2CC = false;
    s.PCorr = 5;
    StoreCompassReconvertDefinition(s);
    EXPECT_FALSE(ConversionSettings().MotionSettings.CompassTiltOn);
    EXPECT_EQ(ConversionSettings().MotionSettings.CompassPitch,
              -20); // angles stored only with the box checked
}

} // namespace
