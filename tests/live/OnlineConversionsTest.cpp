#include "live/OnlineConversions.h"

#include "recorder/CalibRanges.h"
#include "recorder/Recorder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Temperature: c0 -10, c1 0.01, so code 3000 is 20 °C and code 3500 25 °C.
TConversionState state() {
    TConversionState s;
    s.TempCoeffs[0] = -10;
    s.TempCoeffs[1] = 0.01L;
    return s;
}

constexpr double tol = 1e-9;

TEST(OnlineConversionsTest, TemperatureLoadAndTheFreezeTwoStep) {
    TConversionState s = state();
    EXPECT_NEAR(double(OnlineTemperatureC(3000, s)), 20.0, tol);
    // 20 °C x 1.8 + 32 = 68 °F.
    EXPECT_NEAR(double(OnlineTemperatureInUnit(20, 1)), 68.0, tol);
    EXPECT_NEAR(double(OnlineTemperatureInUnit(20, 0)), 20.0, tol);

    // Freeze: PressCoeffs of degree 2 first (100 + 2 x 1000 + 0.001 x 1000^2 = 3100; the
    // degree-3 term must not count), then TempCoeffs: -10 + 31 = 21.
    s.PressCoeffs = {};
    s.PressCoeffs[0] = 100;
    s.PressCoeffs[1] = 2;
    s.PressCoeffs[2] = 0.001L;
    s.PressCoeffs[3] = 1;
    EXPECT_NEAR(double(OnlineFreezeTemperatureC(1000, s)), 21.0, tol);

    // Load: PressCoeffs (degree 5) at the code: 100 + 2000 + 1000 + 1e9.
    EXPECT_NEAR(double(OnlineLoadKg(1000, s)), 100 + 2000 + 1000 + 1e9, 1e-3);
}

TEST(OnlineConversionsTest, PressureChain) {
    TConversionState s = state();
    // Reference code 3000 is 20 °C; correction c1 = 2. At 25 °C:
    // r = (raw + 2 x 20) - (0 + 2 x 25) = raw - 10. PressCoeffs -1 + 0.002 r: raw 1010 gives 1 bar.
    s.PressTrefCoeffs[0] = 3000;
    s.PressTrefCoeffs[1] = 2;
    s.PressCoeffs[0] = -1;
    s.PressCoeffs[1] = 0.002L;
    struct Row {
        TOnlinePressureSwitches sw;
        uint16_t raw;
        double expected;
    };
    const Row rows[] = {
        {{0, false, false}, 1010, 1.0},
        {{1, false, false}, 1010, 10.197162129779283},                   // x depth factor
        {{1, true, false}, 1010, 9.938754512455441},                     // x 0.9746588693957114
        {{2, false, false}, 1010, 5.575876092016925},                    // / 1.8287999879299202
        {{2, true, false}, 1010, 5.434577087735795},                     // both
        {{3, false, false}, 1010, 14.5037744},                           // psi
        {{0, false, false}, 5, -1.0},      // r = -5 is held at 0: c0 alone, -1 bar
        {{0, false, true}, 5, 0.0},        // and set to zero when asked
        {{1, false, true}, 5, 0.0},
        {{1, false, false}, 5, -10.197162129779283},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(double(OnlinePressure(r.raw, 25, s, r.sw)), r.expected, tol)
            << int(r.sw.Unit) << r.sw.Seawater << r.sw.ZeroNegative << " raw " << r.raw;
}

TEST(OnlineConversionsTest, LightInLuxAndFootcandles) {
    TConversionState s = state();
    // Reference code 3000: 20 °C; correction c1 = -4. At 25 °C:
    // d = (raw - 4 x 20) - (0 - 4 x 25) = raw + 20; raw 980 gives 1000; LightCoeffs 1 + 0.5 d.
    s.LightTrefCoeffs[0] = 3000;
    s.LightTrefCoeffs[1] = -4;
    s.LightCoeffs[0] = 1;
    s.LightCoeffs[1] = 0.5L;
    EXPECT_NEAR(double(OnlineLight(980, 25, s, 0)), 501.0, tol);
    // 501 x 0.09290226681531029.
    EXPECT_NEAR(double(OnlineLight(980, 25, s, 1)), 46.54403567447046, tol);
    // At 15 °C: d = raw - 80 + 60 = raw - 20; raw 10 gives -10, held at 0: c0 alone.
    EXPECT_NEAR(double(OnlineLight(10, 15, s, 0)), 1.0, tol);
}

class OnlineTiltTest : public ::testing::Test {
protected:
    void TearDown() override { ResetCalibRanges(); }
};

TEST_F(OnlineTiltTest, RangeOriginPathFromFirmware4) {
    // X: low 1000, high 3000, origin 2000. H = 2000 x 2500 / 4095 / 2 = 610.5006...;
    // the ratio (raw - 2000) x 2500 / 4095 / H = (raw - 2000) / 1000.
    CurrentRecorder().AxisMin[0] = 1000;
    CurrentRecorder().AxisMax[0] = 3000;
    CurrentRecorder().AxisOrigin[0] = 2000;
    // Y: high equals low, H counts as 1: one count off the origin is 2500/4095 = 0.6105.
    CurrentRecorder().AxisMin[1] = CurrentRecorder().AxisMax[1] = CurrentRecorder().AxisOrigin[1] = 2000;
    const TConversionState s = state();
    struct Row {
        int axis;
        uint16_t raw;
        double expected;
    };
    const Row rows[] = {
        {0, 2000, 90.0},
        {0, 2500, 120.0}, // asin(0.5) = 30
        {0, 1500, 60.0},
        {0, 3000, 180.0},
        {0, 3900, 180.0}, // clipped at 1
        {0, 0, 0.0},      // clipped at -1
        {1, 2001, 127.6257091710616},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(double(OnlineTiltAngle(r.axis, r.raw, 25, 4, s)), r.expected, 1e-9) << r.axis << " " << r.raw;
}

TEST_F(OnlineTiltTest, CompensationPathBelowFirmware4) {
    TConversionState s = state();
    // Z axis: compensation c1 = 2 at reference 20 °C; at 25 °C c - d = raw + 40 - 50 = raw - 10;
    // ZAngleCoeffs -90 + 0.1 x: raw 1010 gives 10°. The range values play no part.
    s.ZAngleTrefCoeffs[0] = 12345; // replaced by the raw code
    s.ZAngleTrefCoeffs[1] = 2;
    s.AngleRefTemps[2] = 20;
    s.ZAngleCoeffs[0] = -90;
    s.ZAngleCoeffs[1] = 0.1L;
    CurrentRecorder().AxisMin[2] = 0;
    CurrentRecorder().AxisMax[2] = 4095;
    EXPECT_NEAR(double(OnlineTiltAngle(2, 1010, 25, 3, s)), 10.0, tol);
    EXPECT_NEAR(double(OnlineTiltAngle(2, 1010, 20, 1, s)), 10.0 + 0.1 * 10, tol); // no change at Tref
}

TEST(OnlineConversionsTest, MoorlinCtdWords) {
    // Ti 0x1234, T 0x0000, C 0x8000, Cr 0xFFFF, P 0x2000.
    const uint8_t a[10] = {0x34, 0x12, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x20};
    // Firmware 5: Ti as it is; T 0 + 32768 - 7768 = 25000; C 0x8000 - 32768 = 0;
    // Cr 0x7FFF - 32768 = -1, held at 0; P 0x2000 + 32768 - 7768 = 33192.
    EXPECT_EQ(OnlineMoorlinCtdWords(a, 5), (std::array<int32_t, 5>{0x1234, 25000, 0, 0, 33192}));
    // From firmware 6 the words are taken as they are.
    EXPECT_EQ(OnlineMoorlinCtdWords(a, 6), (std::array<int32_t, 5>{0x1234, 0, 0x8000, 0xFFFF, 0x2000}));
}

} // namespace
