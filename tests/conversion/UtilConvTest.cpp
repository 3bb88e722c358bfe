#include "conversion/UtilConv.h"
#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ConversionState.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "core/GlobalVariablesReset.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"
#include "recorder/Recorder.h"
#include "recorder/CalibRanges.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

class UtilConvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetCalRanges();
    }
    void TearDown() override {
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetCalRanges();
    }

    static TCalibCoeffs Linear(Extended c0, Extended c1) {
        TCalibCoeffs c{};
        c[0] = c0;
        c[1] = c1;
        return c;
    }

    TConversionState state;
    TOOR oor;
};

void ExpectRelative(Extended actual, double expected) {
    EXPECT_NEAR(static_cast<double>(actual), expected, std::fabs(expected) * 1e-12 + 1e-12);
}

// --- Polynomials, clamp, packing --------------------------------------------------------------

TEST_F(UtilConvTest, PolySumAndPolyDifference) {
    TCalibCoeffs c{};
    c[0] = 99; // never used: the caller passes the constant term
    c[1] = 2;
    c[2] = 3;
    c[3] = 4;
    EXPECT_EQ(TUtilConv::PolySum(c, 0, 5, 7), 7);
    // 1 + 2(-2) + 3(4) + 4(-8): odd powers of a negative x keep their sign.
    EXPECT_EQ(TUtilConv::PolySum(c, 3, -2, 1), 1 - 4 + 12 - 32);
    // Degrees beyond the set's 12 coefficients stop at c11.
    c.fill(1);
    EXPECT_EQ(TUtilConv::PolySum(c, 200, 1, 0), 11);

    const TCalibCoeffs k = Linear(0, 1);
    EXPECT_EQ(TUtilConv::PolyDifference(k, 5, {.X1 = 20, .A1 = 1000, .X2 = 10, .A2 = 0}), 1010);
    EXPECT_EQ(TUtilConv::PolyDifference(k, 5, {.X1 = 1, .A1 = 5, .X2 = 2, .A2 = 3}), (5 + 1) - (3 + 2));
}

TEST_F(UtilConvTest, ClampPutsNaNAtTheLowerBound) {
    const std::vector<std::pair<Extended, Extended>> cases{{-1, 0},
                                                           {70000, 65535},
                                                           {65535, 65535},
                                                           {0, 0},
                                                           {123.5L, 123.5L},
                                                           {std::numeric_limits<Extended>::quiet_NaN(), 0},
                                                           {std::numeric_limits<Extended>::infinity(), 65535},
                                                           {-std::numeric_limits<Extended>::infinity(), 0}};
    for (auto [in, out] : cases) {
        Extended x = in;
        TUtilConv::Clamp(x, 0, 65535);
        EXPECT_EQ(x, out) << static_cast<double>(in);
    }
}

TEST_F(UtilConvTest, TwelveBitPacking) {
    uint16_t w1 = 0, w2 = 0;
    TUtilConv::Unpack12Bit(0x34, 0x12, 0xAB, w1, w2);
    EXPECT_EQ(w1, 0x0A12);
    EXPECT_EQ(w2, 0x0B34);

    // Pack12Bit undoes Unpack12Bit: (lo1, hi1, lo2, hi2) -> the three bytes.
    const std::array<uint8_t, 4> words{0x12, 0x0A, 0x34, 0x0B};
    std::array<uint8_t, 3> packed{};
    TUtilConv::Pack12Bit(words, packed);
    EXPECT_EQ(packed, (std::array<uint8_t, 3>{0x34, 0x12, 0xAB}));

    std::array<uint8_t, 4> split{};
    TUtilConv::Split12Bit(packed, split);
    EXPECT_EQ(split, words);

    // Temperature 07D0h and pressure 0FFFh in the other order: D0h, FFh, F7h.
    TUtilConv::Pack12BitB(std::array<uint8_t, 4>{0xD0, 0x07, 0xFF, 0x0F}, packed);
    EXPECT_EQ(packed, (std::array<uint8_t, 3>{0xD0, 0xFF, 0xF7}));
}

// --- Temperature for the corrections ------------------------------------------------------------

TEST_F(UtilConvTest, LimitTemperatureFreezeAndCalibrationLimits) {
    ConversionSettings().FreezeDef = {true, 5, 8, 12.34L};
    EXPECT_EQ(TUtilConv::LimitTemperature(5, true, 3, state), 12.34L);
    EXPECT_EQ(TUtilConv::LimitTemperature(8, true, 3, state), 12.34L);
    EXPECT_EQ(TUtilConv::LimitTemperature(9, true, 3, state), 3);
    EXPECT_EQ(TUtilConv::LimitTemperature(4, true, 3, state), 3);
    EXPECT_EQ(TUtilConv::LimitTemperature(6, false, 3, state), 3);

    // Calibrated from 30 °C (low code) down to -2 °C (high code).
    CurrentRecorder().TempCalRange = {100, 4000, 30, -2};
    EXPECT_EQ(TUtilConv::LimitTemperature(1, false, 35, state), 35);
    EXPECT_EQ(state.LimitTempCorrections, 0);

    ConversionSettings().TocrMode.LimitCorrection = true;
    struct Case {
        Extended in, out;
        int count;
    };
    const std::vector<Case> cases{{35, 30, 1},       {30, 30, 2}, {29.9L, 29.9L, 2},
                                  {-1.9L, -1.9L, 2}, {-2, -2, 3}, {-5, -2, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(TUtilConv::LimitTemperature(1, false, c.in, state), c.out) << static_cast<double>(c.in);
        EXPECT_EQ(state.LimitTempCorrections, c.count) << static_cast<double>(c.in);
    }

    // The freeze definition goes first and counts nothing.
    EXPECT_EQ(TUtilConv::LimitTemperature(6, true, 35, state), 12.34L);
    EXPECT_EQ(state.LimitTempCorrections, 4);

    Extended replacement = 0;
    EXPECT_TRUE(ClampToOorLimits(30, replacement, state));
    EXPECT_EQ(replacement, 30);
    EXPECT_EQ(state.LimitTempCorrections, 5);
    EXPECT_FALSE(ClampToOorLimits(12.5L, replacement, state));
    EXPECT_EQ(replacement, 12.5L);
}

TEST_F(UtilConvTest, UseTempCorrection) {
    EXPECT_TRUE(TUtilConv::UseTempCorrection(false));
    EXPECT_TRUE(TUtilConv::UseTempCorrection(true));
    ConversionSettings().TocrMode.NoCorrection = true;
    EXPECT_TRUE(TUtilConv::UseTempCorrection(false));
    EXPECT_FALSE(TUtilConv::UseTempCorrection(true));
    ConversionSettings().TocrMode.NoCorrection = false;
    ConversionSettings().PressTempCorrectionOff = true;
    EXPECT_FALSE(TUtilConv::UseTempCorrection(false));
}

// --- Pressure ------------------------------------------------------------------------------

// Code 1000 with c1 0.01 is 10 bar.
TEST_F(UtilConvTest, PressureInEachUnit) {
    const TCalibCoeffs coeffs = Linear(0, 0.01L);
    const TCalibCoeffs noCorrection{};
    struct Case {
        uint8_t unit;
        bool seawater;
        double expected;
    };
    const std::vector<Case> cases{
        {PressUnitBar, true, 10},
        {PressUnitMetre, false, 101.97162129779283},
        {PressUnitMetre, true, 99.38754512455442},
        {PressUnitFathom, true, 54.34577087735795},
        {PressUnitPsi, true, 145.037744},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << int(c.unit) << " seawater " << c.seawater);
        PressUnitSetting.Unit = c.unit;
        ConversionSettings().UseSeawaterDensity = c.seawater;
        TPressureResult res;
        TUtilConv::ConvertPressure(false, noCorrection, 1000, 20, 10, coeffs, false, false, oor, res, state);
        ExpectRelative(res.Value, c.expected);
        EXPECT_EQ(res.Result, res.Value);
        ExpectRelative(res.PressureBar, 10);
        ExpectRelative(res.SalinityPressure, 100);
        EXPECT_EQ(res.CorrectedCode, 1000);
        EXPECT_EQ(res.CodeCorrection, 0);
        EXPECT_EQ(res.DvResult, OorInRange);
        EXPECT_EQ(res.UvResult, OorInRange);
    }
}

TEST_F(UtilConvTest, PressureUvTestInBarAndMetres) {
    const TCalibCoeffs coeffs = Linear(0, 0.01L);
    const TCalibCoeffs none{};
    TPressureResult res;
    // 100 bar against 0..900 m / 10.197... = 0..88.26 bar.
    PressUnitSetting.Unit = PressUnitPsi;
    TUtilConv::ConvertPressure(false, none, 10000, 0, 0, coeffs, false, false, oor, res, state);
    EXPECT_EQ(res.UvResult, OorAbove);
    ExpectRelative(res.Value, 1450.37744);
    // With the limit as correction the psi value is that of 88.25985 bar.
    ConversionSettings().OorUvCorrection = OorLimitValue;
    TUtilConv::ConvertPressure(false, none, 10000, 0, 0, coeffs, false, false, oor, res, state);
    EXPECT_NEAR(static_cast<double>(res.Value), 900 / 10.197162129779283 * 14.5037744, 1e-9);

    // Depth: tested in metres; the fathom value is divided after the test.
    ConversionSettings().OorUvCorrection = OorNoCorrection;
    PressUnitSetting.Unit = PressUnitFathom;
    ConversionSettings().UseSeawaterDensity = false;
    const TCalibCoeffs to899m = Linear(0, 899 / 10.197162129779283L / 1000);
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, to899m, false, false, oor, res, state);
    EXPECT_EQ(res.UvResult, OorInRange);
    ExpectRelative(res.Value, 899 / 1.8287999879299202);
    const TCalibCoeffs to901m = Linear(0, 901 / 10.197162129779283L / 1000);
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, to901m, false, false, oor, res, state);
    EXPECT_EQ(res.UvResult, OorAbove);
}

TEST_F(UtilConvTest, UserGravityOnlyInAReconversion) {
    const TCalibCoeffs coeffs = Linear(0, 0.01L);
    const TCalibCoeffs none{};
    PressUnitSetting.Unit = PressUnitMetre;
    ConversionSettings().UseSeawaterDensity = false;
    ConversionSettings().UseUserGravity = true;
    ConversionSettings().UserGravity = 9.78L;
    ConversionSettings().UserDepthFactor = 100 / ConversionSettings().UserGravity;
    TPressureResult res;
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, coeffs, false, false, oor, res, state);
    ExpectRelative(res.Value, 101.97162129779283);
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, coeffs, true, false, oor, res, state);
    ExpectRelative(res.Value, 1000 / 9.78);
    // Seawater applies after the gravity factor.
    ConversionSettings().UseSeawaterDensity = true;
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, coeffs, true, false, oor, res, state);
    ExpectRelative(res.Value, 1000 / 9.78 / 1.026);
}

// The correction at the reference temperature is kept between codes; other coefficients (the
// highest one too), another reference temperature or one of another sign must not get the kept
// one. Corrections code + a1 * (Tref - T) + a5 * (Tref^5 - T^5).
TEST_F(UtilConvTest, PressureCorrectionFollowsCoefficientsAndReference) {
    const TCalibCoeffs coeffs = Linear(0, 0.01L);
    struct Case {
        Extended slope;
        Extended reference;
        int32_t corrected;
        Extended fifth = 0;
    };
    const std::vector<Case> cases{
        {1, 20, 1010},   // 1000 + 1 * (20 - 10)
        {1, 20, 1010},   // again, from the kept terms
        {2, 20, 1020},   // 1000 + 2 * (20 - 10)
        {2, 30, 1040},   // 1000 + 2 * (30 - 10)
        {1, 30, 1020},   // 1000 + 1 * (30 - 10)
        {-1, 30, 980},   // 1000 - 1 * (30 - 10)
        {1, -20, 970},   // 1000 + 1 * (-20 - 10)
        {1, 20, 1010},
        // 1000 + (20 - 10) + 1e-4 * (3,200,000 - 100,000) = 1000 + 10 + 310
        {1, 20, 1320, 1e-4L},
        {1, 20, 1010},
        // 1000 - 1e-4 * 3,200,000 + 1e-4 * 100,000 = 1000 - 320 + 10 (the fifth coefficient's
        // sign alone differs from the kept one)
        {0, 20, 690, -1e-4L},
        {0, 20, 1310, 1e-4L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slope " << double(c.slope) << " reference " << double(c.reference)
                                        << " fifth " << double(c.fifth));
        TCalibCoeffs correction = Linear(0, c.slope);
        correction[5] = c.fifth;
        TPressureResult res;
        TUtilConv::ConvertPressure(false, correction, 1000, c.reference, 10, coeffs, false, false, oor, res,
                                   state);
        EXPECT_EQ(res.CorrectedCode, c.corrected);
    }
}

TEST_F(UtilConvTest, PressureTemperatureCorrectionOffsetDriftAndSign) {
    const TCalibCoeffs coeffs = Linear(0, 0.01L);
    const TCalibCoeffs corr = Linear(0, 1);
    TPressureResult res;

    // Code + P(20.25) - P(10): the value uses the unrounded code.
    TUtilConv::ConvertPressure(false, corr, 1000, 20.25L, 10, coeffs, false, false, oor, res, state);
    EXPECT_EQ(res.CorrectedCode, 1010);
    EXPECT_EQ(res.CodeCorrection, 10);
    ExpectRelative(res.Value, 10.1025);

    // Outside the temperature range with "No correction": the raw code.
    ConversionSettings().TocrMode.NoCorrection = true;
    TUtilConv::ConvertPressure(true, corr, 1000, 20.25L, 10, coeffs, false, false, oor, res, state);
    EXPECT_EQ(res.CorrectedCode, 1000);
    ConversionSettings().TocrMode.NoCorrection = false;

    // A correction below code 0 is clamped.
    TUtilConv::ConvertPressure(false, corr, 5, 0, 10, coeffs, false, false, oor, res, state);
    EXPECT_EQ(res.CorrectedCode, 0);
    EXPECT_EQ(res.CodeCorrection, -5);

    // Offset subtracted and drift added in bar, before the unit; drift without a start point.
    ConversionSettings().PressOffset.Value = 0.5L;
    ConversionSettings().PressureDrift.On = true;
    ConversionSettings().PressureDrift.Rate = 0.002L;
    PressUnitSetting.Unit = PressUnitMetre;
    ConversionSettings().UseSeawaterDensity = false;
    ConvertedTime.Seconds = 500;
    const TCalibCoeffs none{};
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, coeffs, false, true, oor, res, state);
    ExpectRelative(res.PressureBar, 10.5);
    ExpectRelative(res.SalinityPressure, 105);
    ExpectRelative(res.Value, 10.5 * 10.197162129779283);
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, coeffs, false, false, oor, res, state);
    ExpectRelative(res.PressureBar, 11);

    // The user's salinity pressure (bar) replaces the measured one.
    ConversionSettings().CtReferencePressure = 3.5L;
    ConversionSettings().UserSalinityPressureOn = true;
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, coeffs, false, false, oor, res, state);
    EXPECT_EQ(res.SalinityPressure, 35);
    ExpectRelative(res.PressureBar, 11);

    // -0.01 bar becomes 0 unless the switch is off.
    ConversionSettings().PressureDrift.On = false;
    PressUnitSetting.Unit = PressUnitBar;
    const TCalibCoeffs negative = Linear(-0.01L, 0);
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, negative, false, false, oor, res, state);
    EXPECT_EQ(res.Value, 0);
    EXPECT_EQ(res.Result, 0);
    ExpectRelative(res.PressureBar, -0.01);
    ConversionSettings().ZeroNegativePressure = false;
    TUtilConv::ConvertPressure(false, none, 1000, 0, 0, negative, false, false, oor, res, state);
    ExpectRelative(res.Value, -0.01);
}

TEST_F(UtilConvTest, PressureDvHitWithAndWithoutEstimationLine) {
    const TCalibCoeffs coeffs = Linear(0, 0.01L);
    const TCalibCoeffs corr = Linear(0, 0.5L);
    state.PassDvSource = DvSourceRbd; // 50..4050
    ConversionSettings().OorDvCorrection = OorLimitValue;
    TPressureResult res;

    // Without a line the DV replacement (the limit) is converted.
    TUtilConv::ConvertPressure(false, corr, 4090, 1, 0, coeffs, false, false, oor, res, state);
    EXPECT_EQ(res.DvResult, OorAbove);
    EXPECT_EQ(res.CorrectedCode, 4090); // 4090.5 rounds to even
    ExpectRelative(res.Value, 40.5);
    EXPECT_EQ(state.PressLinearEstimates, 0);

    // With a line: the line at the clamped, unrounded code; the replacement is not used.
    state.PressLinearLine = TLinearLine{1, 0.02L};
    TUtilConv::ConvertPressure(false, corr, 4090, 1, 0, coeffs, false, false, oor, res, state);
    ExpectRelative(res.Value, 0.02 * 4090.5 + 1);
    EXPECT_EQ(state.PressLinearEstimates, 1);
    EXPECT_EQ(oor.Dv.Detected, 2);

    // In range the line is not used.
    TUtilConv::ConvertPressure(false, corr, 1000, 0, 0, coeffs, false, false, oor, res, state);
    ExpectRelative(res.Value, 10);
    EXPECT_EQ(state.PressLinearEstimates, 1);
}

// --- Conductivity ----------------------------------------------------------------------------

class ConductivityTest : public UtilConvTest {
protected:
    void SetUp() override {
        UtilConvTest::SetUp();
        // 2000 codes are 42.914 mS/cm: the standard seawater ratio 1.
        state.CondCoeffs = Linear(0, 42.914L / 2000);
        // Set A adds 1 code per degree below the reference, set B 2.
        state.CondTrefCoeffs = Linear(0, 1);
        state.SalTrefCoeffs = Linear(0, 2);
    }

    TConductivityResult Convert(bool singleSet, uint16_t ref1, uint16_t ref2, Extended raw,
                                bool disable = false, int32_t measurementNo = 1, int32_t convertedSeconds = 0,
                                bool offsetOn = false) {
        ConvertedTime.Seconds = convertedSeconds;
        TConductivityResult res;
        TUtilConv::ConvertConductivity(singleSet, ref1, 25, raw, 15, 15, ref2, disable, DvSourceFullScale, 5,
                                       measurementNo, 0, offsetOn, oor, res, state);
        return res;
    }
};

TEST_F(ConductivityTest, StandardSeawaterIs35) {
    state.CondTrefCoeffs = {};
    const TConductivityResult res = Convert(true, 0, 0, 2000);
    ExpectRelative(res.Conductivity, 42.914);
    EXPECT_NEAR(static_cast<double>(res.Salinity), 35.0, 1e-6);
    EXPECT_EQ(res.DvResult, OorInRange);
    EXPECT_EQ(res.SalUvResult, OorInRange);
}

TEST_F(ConductivityTest, TwoSetInterpolationAndEqualReferenceCodes) {
    // Set A: +10 codes at RefCode1 1000, set B: +20 at RefCode2 3000; halfway +15.
    EXPECT_EQ(Convert(false, 1000, 3000, 1000).CorrectedCode, 1010);
    EXPECT_EQ(Convert(false, 1000, 3000, 3000).CorrectedCode, 3020);
    EXPECT_EQ(Convert(false, 1000, 3000, 2000).CorrectedCode, 2015);

    // Equal reference codes: the set-A correction, as with a single set (not 2000 twice).
    const TConductivityResult single = Convert(true, 0, 0, 2000);
    const TConductivityResult equal = Convert(false, 0, 0, 2000);
    EXPECT_EQ(single.CorrectedCode, 2010);
    EXPECT_EQ(equal.CorrectedCode, 2010);
    EXPECT_EQ(equal.CodeCorrection, 10);
    EXPECT_EQ(equal.Conductivity, single.Conductivity);
}

TEST_F(ConductivityTest, DisabledCorrectionStillReportsTheCorrectedCode) {
    const TConductivityResult res = Convert(true, 0, 0, 2000, true);
    EXPECT_EQ(res.CorrectedCode, 2010);
    EXPECT_EQ(res.CodeCorrection, 10);
    ExpectRelative(res.Conductivity, 42.914);
}

TEST_F(ConductivityTest, DvHitWithoutCorrectionConvertsTheCodeItself) {
    state.CondTrefCoeffs = {};
    const TConductivityResult res = Convert(true, 0, 0, 4095);
    EXPECT_EQ(res.DvResult, OorAbove);
    ExpectRelative(res.Conductivity, 42.914 / 2000 * 4095);
    // With "Last Value" the code before the hit.
    ConversionSettings().OorDvCorrection = OorLastValue;
    Convert(true, 0, 0, 1000);
    ExpectRelative(Convert(true, 0, 0, 4095).Conductivity, 42.914 / 2);
}

TEST_F(ConductivityTest, OffsetAndDriftFromTheirStartPoints) {
    state.CondTrefCoeffs = {};
    ConversionSettings().SalOffset.Value = 1;
    ConversionSettings().SalOffset.FromPoint = 5;
    ExpectRelative(Convert(true, 0, 0, 2000, false, 4, 0, true).Conductivity, 42.914);
    ExpectRelative(Convert(true, 0, 0, 2000, false, 5, 0, true).Conductivity, 41.914);
    ExpectRelative(Convert(true, 0, 0, 2000, false, 5, 0, false).Conductivity, 42.914);

    // The drift runs on the seconds since the first converted measurement.
    ConversionSettings().ConductivityDrift.On = true;
    ConversionSettings().ConductivityDrift.Rate = 0.001L;
    ConversionSettings().ConductivityDrift.FromPoint = 3;
    ExpectRelative(Convert(true, 0, 0, 2000, false, 2, 100).Conductivity, 42.914);
    ExpectRelative(Convert(true, 0, 0, 2000, false, 3, 100).Conductivity, 43.014);
}

TEST_F(ConductivityTest, UvTestOnTheChosenQuantityOnly) {
    state.CondTrefCoeffs = {};
    ConversionSettings().UvLimits[OorUvChannel::Cond].Max = 40;
    ConversionSettings().UvLimits[OorUvChannel::Sal].Max = 30;
    SalUnitSetting.Unit = SalUnitSalinity;
    TConductivityResult res = Convert(true, 0, 0, 2000);
    EXPECT_EQ(res.CondUvResult, OorInRange);
    EXPECT_EQ(res.SalUvResult, OorAbove);
    SalUnitSetting.Unit = SalUnitConductivity;
    res = Convert(true, 0, 0, 2000);
    EXPECT_EQ(res.CondUvResult, OorAbove);
    EXPECT_EQ(res.SalUvResult, OorInRange);
}

// The chain keeps terms and last values for the constants it saw: every constant changed
// between two codes of one state must show in the next result.
TEST_F(ConductivityTest, ChangedConstantsReachTheNextCode) {
    struct Step {
        const char* what;
        std::function<void()> change;
        Extended refTemp;
        int32_t corrected;
        double conductivity;
    };
    // raw 2000 at 15 degC; set A c1 = 1 adds RefTemp - 15 codes (10 at 25).
    const std::vector<Step> steps{
        {"as set up", [] {}, 25, 2010, 42.914 * 2010 / 2000},
        {"set A c1 = 3: 3 * (25 - 15)", [this] { state.CondTrefCoeffs[1] = 3; }, 25, 2030,
         42.914 * 2030 / 2000},
        {"reference 35: 3 * (35 - 15)", [] {}, 35, 2060, 42.914 * 2060 / 2000},
        {"set A c2 = 0.01: + 0.01 * (35^2 - 15^2)", [this] { state.CondTrefCoeffs[2] = 0.01L; }, 35, 2070,
         42.914 * 2070 / 2000},
        {"calibration twice as steep", [this] { state.CondCoeffs[1] = 42.914L / 1000; }, 35, 2070,
         42.914 * 2070 / 1000},
        {"calibration offset 1", [this] { state.CondCoeffs[0] = 1; }, 35, 2070, 1 + 42.914 * 2070 / 1000},
    };
    for (const Step& step : steps) {
        step.change();
        TConductivityResult res;
        TUtilConv::ConvertConductivity(true, 0, step.refTemp, 2000, 15, 15, 0, false, DvSourceFullScale, 5, 1,
                                       0, false, oor, res, state);
        EXPECT_EQ(res.CorrectedCode, step.corrected) << step.what;
        ExpectRelative(res.Conductivity, step.conductivity);
    }
    // A two-set code after single-set ones: set B (c1 = 2 adds 20 at 25) reaches the slope,
    // halfway between reference codes 1000 and 3000: 2000 + (10 + 20) / 2.
    state = {};
    state.CondCoeffs = Linear(0, 42.914L / 2000);
    state.CondTrefCoeffs = Linear(0, 1);
    state.SalTrefCoeffs = Linear(0, 2);
    EXPECT_EQ(Convert(true, 1000, 3000, 2000).CorrectedCode, 2010);
    EXPECT_EQ(Convert(false, 1000, 3000, 2000).CorrectedCode, 2015);
    state.SalTrefCoeffs = Linear(0, 4); // +40: 2000 + (10 + 40) / 2
    EXPECT_EQ(Convert(false, 1000, 3000, 2000).CorrectedCode, 2025);
}

// A calibration of a lower degree fills its 12 coefficients with zeros; the conversion
// skips those terms, which must not change a bit of the degree-11 sum, nor turn the +0 that
// the sum of a -0 c0 and +0 terms gives into -0.
TEST_F(ConductivityTest, TrailingZeroCoefficientsKeepTheSumsBits) {
    state.CondTrefCoeffs = {}; // the corrected code is the raw code
    struct Case {
        const char* what;
        TCalibCoeffs coeffs;
        Extended raw;
    };
    const std::vector<Case> cases{
        {"cubic", {0.1L, 0.02L, -3e-6L, 7e-10L}, 2000},
        {"cubic at 0", {0.1L, 0.02L, -3e-6L, 7e-10L}, 0},
        {"all eleven",
         {1, 1e-2L, 1e-6L, 1e-10L, 1e-14L, 1e-18L, 1e-22L, 1e-26L, 1e-30L, 1e-34L, 1e-38L, 1e-42L},
         3000},
        {"-0 alone", {-0.0L}, 2000},
        {"-0 and a -0 slope", {-0.0L, -0.0L}, 2000},
    };
    for (const Case& c : cases) {
        state.CondCoeffs = c.coeffs;
        const Extended expected = TUtilConv::PolySum(c.coeffs, 11, c.raw, c.coeffs[0]);
        TConductivityResult res;
        TUtilConv::ConvertConductivity(true, 0, 25, c.raw, 15, 15, 0, false, DvSourceFullScale, 11, 1, 0,
                                       false, oor, res, state);
        const Extended got = res.Conductivity;
        EXPECT_EQ(std::memcmp(&got, &expected, 10), 0)
            << c.what << ": " << static_cast<double>(got) << " " << static_cast<double>(expected);
    }
    // -0 + 0 * 2000 is +0: no "-0" reaches a text.
    state.CondCoeffs = {-0.0L};
    TConductivityResult res;
    TUtilConv::ConvertConductivity(true, 0, 25, 2000, 15, 15, 0, false, DvSourceFullScale, 11, 1, 0, false,
                                   oor, res, state);
    EXPECT_FALSE(std::signbit(res.Conductivity));
}

TEST_F(ConductivityTest, NegativeConductivityAndSalinityBounds) {
    state.CondTrefCoeffs = {};
    state.CondCoeffs[0] = -100;
    const TConductivityResult res = Convert(true, 0, 0, 2000);
    EXPECT_EQ(res.Conductivity, 0);
    EXPECT_GE(res.Salinity, 0);
    EXPECT_LE(res.Salinity, 100);
}

} // namespace
