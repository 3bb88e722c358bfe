/*
 * Exercises the out-of-range tests for integer codes (DV) and floating-point values (UV). A test
 * call takes its limits from the tables in the global conversion settings, returns in range, below
 * or above, and updates a record the caller owns: tested value, last good value and two counters.
 * The correction mode in the same settings decides what replaces a bad input: nothing, the last
 * good value or the violated limit. Settings, calibration ranges and the current logger are
 * global, so the fixture restores them around the tests. The last two tests cover the counter
 * reset and the flags derived from the current model's calibration ranges.
 */
#include "conversion/OutOfRange.h"
#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "platform/Extended.h"
#include "recorder/Recorder.h"
#include "recorder/CalibRanges.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

class OutOfRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        ResetCalRanges();
    }
    void TearDown() override {
        ResetConversionSettings();
        ResetCalRanges();
        // GoogleTest runs TearDown even when a failed ASSERT leaves a test early, so a logger
        // created by a test cannot leak into the next one.
        ResetCurrentLogger();
    }
};

TEST_F(OutOfRangeTest, StartTablesAreTheDocumentedOnes) {
    // A row holds one limit per source. The two middle entries, 50 and 4050, serve RBD and RID;
    // the outer ones serve full scale and user.
    const TDvLimitRow stdMin{0, 50, 50, 0}, stdMax{4095, 4050, 4050, 4095};
    for (int ch : {OorDvChannel::Temp, OorDvChannel::Ti, OorDvChannel::Press, OorDvChannel::Light}) {
        EXPECT_EQ(ConversionSettings().DvLimitMin[ch], stdMin) << ch;
        EXPECT_EQ(ConversionSettings().DvLimitMax[ch], stdMax) << ch;
    }
    // Conductivity shares the lower row, but its outer upper limits are 4090 instead of 4095, so
    // code 4091 is above range here and in range for the other non-axis channels.
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Cond], stdMin);
    EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Cond], (TDvLimitRow{4090, 4050, 4050, 4090}));
    for (int ch : {OorDvChannel::Axis1, OorDvChannel::Axis2, OorDvChannel::Axis3}) {
        EXPECT_EQ(ConversionSettings().DvLimitMin[ch], (TDvLimitRow{1, 50, 50, 50})) << ch;
        EXPECT_EQ(ConversionSettings().DvLimitMax[ch], (TDvLimitRow{4094, 4050, 4050, 4050})) << ch;
    }
    const std::vector<std::pair<int, TUvLimit>> uv{
        {OorUvChannel::Temp, {-5, 55}},  {OorUvChannel::Ti, {-5, 55}},    {OorUvChannel::Press, {0, 900}},
        {OorUvChannel::Cond, {0, 70}},   {OorUvChannel::Sal, {0, 50}},    {OorUvChannel::Light, {0, 900}},
        {OorUvChannel::Axis1, {0, 180}}, {OorUvChannel::Axis2, {0, 180}}, {OorUvChannel::Axis3, {0, 180}}};
    for (const auto& [ch, limit] : uv) {
        EXPECT_EQ(ConversionSettings().UvLimits[ch].Min, limit.Min) << ch;
        EXPECT_EQ(ConversionSettings().UvLimits[ch].Max, limit.Max) << ch;
    }
    EXPECT_EQ(ConversionSettings().OorDvCorrection, OorNoCorrection);
    EXPECT_EQ(ConversionSettings().OorUvCorrection, OorNoCorrection);

    // One entry of each kind is changed, so the checks after the reset show that it rewrites
    // values already in use.
    ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceUser] = 77;
    ConversionSettings().UvLimits[OorUvChannel::Sal].Max = 3;
    ConversionSettings().OorDvCorrection = 2;
    ResetConversionSettings();
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Temp], stdMin);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Sal].Max, 50);
    EXPECT_EQ(ConversionSettings().OorDvCorrection, OorNoCorrection);
}

// One DV test per row, on a record that carries over between rows: limits 50..4050 (RBD source).
TEST_F(OutOfRangeTest, DvTestByCorrectionMode) {
    struct Case {
        uint8_t mode;
        uint16_t code;
        uint8_t result;
        uint16_t value;    // R.Value afterwards
        const char* text;  // R.ValueText afterwards
        uint16_t lastGood; // R.LastGood afterwards
        // Both counters are running totals over the rows, because the record is not cleared
        // between them.
        int detected;
        int corrected;
    };
    // The order of the rows matters: code 1000 becomes the last good code that the later rows
    // expect, so moving or inserting a row shifts the expected values after it.
    const std::vector<Case> cases{
        // Both limits pass and become the last good code.
        {0, 50, 0, 50, "", 50, 0, 0},
        {0, 4050, 0, 4050, "", 4050, 0, 0},
        // Mode 0: counted, not corrected; the tested code stays.
        {0, 49, 1, 49, "", 4050, 1, 0},
        {0, 4051, 2, 4051, "", 4050, 2, 0},
        // Mode 1: a run of bad codes takes the code before the run.
        {1, 1000, 0, 1000, "", 1000, 2, 0},
        {1, 4090, 2, 1000, "1000", 1000, 3, 1},
        {1, 10, 1, 1000, "1000", 1000, 4, 2},
        // Mode 2: the violated limit.
        {2, 4090, 2, 4050, "4050", 1000, 5, 3},
        {2, 3, 1, 50, "50", 1000, 6, 4},
        // A mode outside 0..2 replaces nothing and counts no correction.
        {7, 4090, 2, 4090, "", 1000, 7, 4},
    };
    TTestOOR r;
    for (const Case& c : cases) {
        ConversionSettings().OorDvCorrection = c.mode;
        const uint8_t result = TestTempDvOOR(c.code, DvSourceRbd, r);
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " code " << c.code);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(r.Value, c.value);
        // The text is set only when a code was replaced. The mode 7 row expects it empty right
        // after a row that left "50", so a test must clear the old text.
        EXPECT_EQ(r.ValueText.toStdString(), c.text);
        // A substituted limit does not count as good: after mode 2 puts in 4050 and 50, the last
        // good code is still 1000.
        EXPECT_EQ(r.LastGood, c.lastGood);
        EXPECT_EQ(r.Detected, c.detected);
        EXPECT_EQ(r.Corrected, c.corrected);
    }
}

TEST_F(OutOfRangeTest, DvSourcesAndChannelsPickTheirOwnRows) {
    TTestOOR r;
    // Full scale passes 0 and 4095; the RID and user entries are the channel's own.
    EXPECT_EQ(TestPressDvOOR(0, DvSourceFullScale, r), OorInRange);
    EXPECT_EQ(TestPressDvOOR(4095, DvSourceFullScale, r), OorInRange);
    // Only the pressure entry is lowered, so 3001 is above for pressure while temperature still
    // passes it against 4050.
    ConversionSettings().DvLimitMax[OorDvChannel::Press][DvSourceRid] = 3000;
    EXPECT_EQ(TestPressDvOOR(3001, DvSourceRid, r), OorAbove);
    EXPECT_EQ(TestTempDvOOR(3001, DvSourceRid, r), OorInRange);
    EXPECT_EQ(TestCondDvOOR(4091, DvSourceUser, r), OorAbove);
    EXPECT_EQ(TestTiDvOOR(4091, DvSourceUser, r), OorInRange);
    ConversionSettings().DvLimitMin[OorDvChannel::Light][DvSourceUser] = 200;
    EXPECT_EQ(TestLightDvOOR(199, DvSourceUser, r), OorBelow);
    // A source beyond the table tests against full scale.
    EXPECT_EQ(TestTempDvOOR(4095, 9, r), OorInRange);
    EXPECT_EQ(TestTempDvOOR(0, 9, r), OorInRange);

    // Each axis its own entries.
    ConversionSettings().DvLimitMin[OorDvChannel::Axis1][DvSourceUser] = 100;
    ConversionSettings().DvLimitMin[OorDvChannel::Axis2][DvSourceUser] = 200;
    ConversionSettings().DvLimitMin[OorDvChannel::Axis3][DvSourceUser] = 300;
    // With minimums 100, 200 and 300, code 150 passes axis 1 but not axis 2, and 250 passes axis 2
    // but not axis 3, so a mixed-up axis index would show.
    EXPECT_EQ(TestAngleDvOOR(150, 1, DvSourceUser, r), OorInRange);
    EXPECT_EQ(TestAngleDvOOR(150, 2, DvSourceUser, r), OorBelow);
    EXPECT_EQ(TestAngleDvOOR(250, 2, DvSourceUser, r), OorInRange);
    EXPECT_EQ(TestAngleDvOOR(250, 3, DvSourceUser, r), OorBelow);
    const int detected = r.Detected;
    // There is no axis 4. Code 0 lies below the user minimum of all three axes, so in range with
    // an unchanged count means that no limit was applied.
    EXPECT_EQ(TestAngleDvOOR(0, 4, DvSourceUser, r), OorInRange);
    EXPECT_EQ(r.Detected, detected);
}

TEST_F(OutOfRangeTest, UvTestByCorrectionMode) {
    struct Case {
        uint8_t mode;
        Extended in;
        uint8_t result;
        Extended out; // the caller's variable afterwards
        Extended lastGood;
        int detected;
        int corrected;
    };
    // Temperature limits -5..55.
    const std::vector<Case> cases{
        {0, -5, 0, -5, -5, 0, 0}, {0, 55, 0, 55, 55, 0, 0}, {0, 55.01L, 2, 55.01L, 55, 1, 0},
        {1, 20, 0, 20, 20, 1, 0}, {1, 60, 2, 20, 20, 2, 1}, {1, -6, 1, 20, 20, 3, 2},
        {2, 60, 2, 55, 20, 4, 3}, {2, -6, 1, -5, 20, 5, 4}, {3, 99, 2, 99, 20, 6, 4},
    };
    TTestOORExt r;
    for (const Case& c : cases) {
        ConversionSettings().OorUvCorrection = c.mode;
        // The test writes its correction back into the variable passed in, so each row works on a
        // copy and keeps the input for comparison.
        Extended v = c.in;
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " value " << static_cast<double>(c.in));
        EXPECT_EQ(TestTempUvOOR(v, r), c.result);
        EXPECT_EQ(v, c.out);
        // Unlike the DV record, whose value becomes the replacement, this one keeps the input: 60
        // in mode 1 leaves 60 here and 20 in the caller's variable.
        EXPECT_EQ(r.Value, c.in);
        EXPECT_EQ(r.LastGood, c.lastGood);
        EXPECT_EQ(r.Detected, c.detected);
        EXPECT_EQ(r.Corrected, c.corrected);
    }

    // Not a number counts as below and never becomes the last good value.
    ConversionSettings().OorUvCorrection = OorLastValue;
    // Comparisons with NaN are false, so a plain check against both limits would let it through.
    // The 20 expected below is the last good value left by the table rows.
    Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    EXPECT_EQ(TestTempUvOOR(nan, r), OorBelow);
    EXPECT_EQ(nan, 20);
    EXPECT_EQ(r.LastGood, 20);
}

TEST_F(OutOfRangeTest, PressureLimitsInMetresAndBar) {
    TTestOORExt r;
    Extended v = 900;
    EXPECT_EQ(TestPressUvOOR(v, r), OorInRange);
    v = 900.001L;
    EXPECT_EQ(TestPressUvOOR(v, r), OorAbove);
    // 900 m / 10.197162129779283 = 88.2598... bar.
    v = 88.2598L;
    EXPECT_EQ(TestPressBarUvOOR(v, r), OorInRange);
    v = 88.2599L;
    EXPECT_EQ(TestPressBarUvOOR(v, r), OorAbove);
    ConversionSettings().OorUvCorrection = OorLimitValue;
    v = 100;
    EXPECT_EQ(TestPressBarUvOOR(v, r), OorAbove);
    // The replacement is the limit converted to bar, not the stored 900.
    EXPECT_NEAR(static_cast<double>(v), 88.25985, 1e-5);
    // New limits take effect at once: 450 m / 10.197162129779283 = 44.1299... bar.
    ConversionSettings().OorUvCorrection = OorNoCorrection;
    const TUvLimit kept = ConversionSettings().UvLimits[OorUvChannel::Press];
    // The bar limit has to follow the stored metre limit: 44.1300 bar is about 450.0008 m, above
    // 450 but well inside the restored 900.
    ConversionSettings().UvLimits[OorUvChannel::Press].Max = 450;
    v = 44.1299L;
    EXPECT_EQ(TestPressBarUvOOR(v, r), OorInRange);
    v = 44.1300L;
    EXPECT_EQ(TestPressBarUvOOR(v, r), OorAbove);
    ConversionSettings().UvLimits[OorUvChannel::Press] = kept;
    v = 44.1300L;
    EXPECT_EQ(TestPressBarUvOOR(v, r), OorInRange);

    // The other UV rows.
    ConversionSettings().UvLimits[OorUvChannel::Axis2] = {10, 20};
    v = 5;
    EXPECT_EQ(TestAngleUvOOR(v, r, 1), OorInRange);
    v = 5;
    EXPECT_EQ(TestAngleUvOOR(v, r, 2), OorBelow);
    // This value and those below lie just past their own starting maximums of 70, 50, 900 and 55.
    v = 71;
    EXPECT_EQ(TestCondUvOOR(v, r), OorAbove);
    v = 51;
    EXPECT_EQ(TestSalUvOOR(v, r), OorAbove);
    v = 901;
    EXPECT_EQ(TestLightUvOOR(v, r), OorAbove);
    v = 56;
    EXPECT_EQ(TestTiUvOOR(v, r), OorAbove);
}

TEST_F(OutOfRangeTest, ResetKeepsLastGoodValues) {
    TOOR oor;
    ConversionSettings().OorDvCorrection = OorLastValue;
    ConversionSettings().OorUvCorrection = OorLastValue;
    TestTempDvOOR(1234, DvSourceFullScale, oor.Dv);
    // 4096 exceeds the RBD limit of 4050 and is replaced by the last good code, 1234.
    TestTempDvOOR(4096, DvSourceRbd, oor.Dv);
    Extended v = 12.5L;
    TestTempUvOOR(v, oor.Uv);
    v = 70;
    TestTempUvOOR(v, oor.Uv);
    // Non-zero counts are required first; otherwise the zero checks after the reset would prove
    // nothing.
    ASSERT_EQ(oor.Dv.Detected, 1);
    ASSERT_EQ(oor.Uv.Corrected, 1);

    ResetOORCounters(oor);
    EXPECT_EQ(oor.Dv.Detected, 0);
    EXPECT_EQ(oor.Dv.Corrected, 0);
    EXPECT_EQ(oor.Uv.Detected, 0);
    EXPECT_EQ(oor.Uv.Corrected, 0);
    EXPECT_EQ(oor.Dv.LastGood, 1234);
    EXPECT_EQ(oor.Uv.LastGood, 12.5L);
    // The reset leaves the values alone too: the DV record holds the replacement 1234, the UV
    // record the rejected input 70.
    EXPECT_EQ(oor.Dv.Value, 1234);
    EXPECT_EQ(oor.Uv.Value, 70);
}

TEST_F(OutOfRangeTest, ConstantSourceFlagsFollowTheModelsChannels) {
    CreateCurrentLogger({KvoBrivoNr, KvoCTDNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);

    UpdateConstantSourceFlags();
    EXPECT_FALSE(ConversionSettings().OorRidLimitsAvailable);
    EXPECT_FALSE(ConversionSettings().OorRbdLimitsAvailable);

    // A pressure range in RID raises the RID flag alone; the two sources are tracked separately.
    CurrentRecorder().RangeInRid[RangeP] = true;
    UpdateConstantSourceFlags();
    EXPECT_TRUE(ConversionSettings().OorRidLimitsAvailable);
    EXPECT_FALSE(ConversionSettings().OorRbdLimitsAvailable);

    // Model 2 has no conductivity channel: a leftover conductivity range counts for nothing.
    ResetCalRanges();
    CurrentRecorder().RangeInRbd[RangeC] = true;
    UpdateConstantSourceFlags();
    EXPECT_FALSE(ConversionSettings().OorRidLimitsAvailable);
    EXPECT_FALSE(ConversionSettings().OorRbdLimitsAvailable);
    // The conductivity range is still set, so changing the model alone is enough to make it count
    // at the next update.
    CurrentLogger->SetLoggerType(KvoCTDNr);
    UpdateConstantSourceFlags();
    EXPECT_TRUE(ConversionSettings().OorRbdLimitsAvailable);

    ResetCurrentLogger();
    // The update must also work without a current logger, and it then clears the flag that was
    // just true.
    UpdateConstantSourceFlags();
    EXPECT_FALSE(ConversionSettings().OorRbdLimitsAvailable);
}

} // namespace
