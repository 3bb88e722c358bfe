/*
 * Checks the conversions from raw counts to values and texts by calling them directly, with no raw
 * file and no pass. A test puts calibration coefficients into a conversion state, sets switches
 * and units in the program-wide settings, calls a converter and compares the result with a value
 * worked out by hand. Limit tests also add to counters that the caller owns, and pasteurisation
 * adds to a running total; both carry over from call to call, so the order of calls within a test
 * matters. The shared settings are reset around each test.
 */
#include "conversion/UnitConversions.h"
#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ConversionState.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/Recorder.h"
#include "core/EditionNames.h"
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/UnitSettings.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "recorder/CalibRanges.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Base of the fixtures here. The converters read settings, units, limits and the current logger
// from program-wide state, so it is reset before a test, to start from known values, and after it,
// to leave nothing behind for other tests.
class UnitConversionsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetCalRanges();
        ResetDataFileFormat();
    }

    // Creates the logger before its type and serial number are set on it. The default serial 100
    // lies above 6, from which the Pcor polynomial applies to MoorlinESnr; a test of that border
    // passes its own number.
    static void UseModel(TLoggerType model, uint16_t serial = 100) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->SerialNumber = serial;
    }

    // The value initialisation sets the higher coefficients to 0, so the polynomial is c0 + c1 * x
    // at whatever degree a converter evaluates it.
    static TCalibCoeffs Linear(Extended c0, Extended c1) {
        TCalibCoeffs c{};
        c[0] = c0;
        c[1] = c1;
        return c;
    }

    TConversionState state;
    // Counts limit hits over the whole test, not per call: an expected Detected of 3 means three
    // conversions so far.
    TOOR oor;
};

// The tolerance is 1e-12 of the expected value plus 1e-12. The second part keeps a usable margin
// when the expected value is 0 or close to it.
void ExpectRelative(Extended actual, double expected) {
    EXPECT_NEAR(static_cast<double>(actual), expected, std::fabs(expected) * 1e-12 + 1e-12);
}

// --- Polynomials ---------------------------------------------------------------------------

TEST_F(UnitConversionsTest, CalibrationPolynomials) {
    TCalibCoeffs c{};
    c[0] = 7;
    c[1] = 2;
    c[2] = -3;
    c[3] = 0.5L;
    // Degree 0 gives c0 whatever the argument; 1234 would show at once if a higher term were taken
    // in.
    EXPECT_EQ(EvalCalibPolynomial(c, 0, 1234), 7);
    // 7 + 2(-2) - 3(4) + 0.5(-8)
    EXPECT_EQ(EvalCalibPolynomial(c, 3, -2), 7 - 4 - 12 - 4);
    // Same argument with one degree less: the cubic term of -4 drops out, giving -9 instead of
    // -13.
    EXPECT_EQ(EvalCalibPolynomial(c, 2, -2), 7 - 4 - 12);

    TCalibCoeffsD d{1.5, 2, 0, 0, 0, 100};
    // At degree 1 the c5 of 100 must stay out: 1.5 + 2 * 3 = 7.5. At x = 1 below it does count:
    // 1.5 + 2 + 100 = 103.5.
    EXPECT_EQ(EvalCalibPolynomialD(d, 1, 3), 7.5L);
    EXPECT_EQ(EvalCalibPolynomialD(d, 9, 1), 103.5L); // degrees beyond c5 stop there

    EXPECT_EQ(CelsiusToFahrenheit(100), 212);
    EXPECT_EQ(CelsiusToFahrenheit(-40), -40);
}

// --- FormatValue ---------------------------------------------------------------------------

TEST_F(UnitConversionsTest, FormatValue) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    const Extended inf = std::numeric_limits<Extended>::infinity();
    struct Case {
        int decimals;
        Extended value;
        const char* text;
    };
    // The value is scaled by its decimals, rounded to a whole number with halves going to the even
    // neighbour, and written from its digits: 21.25 at one decimal is 212.5, so 212 and "21.2". A
    // result that rounds to 0 loses its minus sign, and negative decimals count as 0. Beyond one
    // million in size, or when not finite, the text is "____".
    const std::vector<Case> cases{
        {2, 0.125L, "0.12"}, // 12.5 rounds to even
        {2, 0.375L, "0.38"},
        {9, 1.5L, "1.50000"}, // more than 5 decimals count as 5
        {0, 2.5L, "2"},
        {0, 3.5L, "4"},
        {3, -12.3456L, "-12.346"},
        {2, -0.001L, "0.00"},
        {1, 21.25L, "21.2"},
        {4, 0, "0.0000"},
        {-1, 7.6L, "8"},
        {2, 1000000, "1000000.00"}, // the limit itself is written
        {0, -1000000, "-1000000"},
        {2, -0.05L, "-0.05"},            // -5 hundredths: a zero whole part after the sign
        {5, -0.00123L, "-0.00123"},      // -123 at 5 decimals: two zeros in front of the digits
        {5, 1000000, "1000000.00000"},   // 1e11 at 5 decimals: the widest text
        {3, 987654.3125L, "987654.312"}, // exactly 987654312.5 -> 987654312, the even neighbour
        {2, 1000000.01L, "____"}, // beyond it: no value
        {0, -1000001, "____"},
        {2, nan, "____"},
        {2, inf, "____"},
        {2, -inf, "____"},
    };
    for (const Case& c : cases) {
        // The old text must be replaced, not added to.
        QString s = QStringLiteral("old");
        FormatValue(c.decimals, s, c.value);
        EXPECT_EQ(s.toStdString(), c.text) << c.decimals << " " << static_cast<double>(c.value);
        // The byte form the data lines use: separator, then the text with the decimal
        // separator FormatValueFixed gives.
        for (const QChar decimal : {QChar(u'.'), QChar(u','), QChar(u';')}) {
            // Both forms have to agree for each case and separator. The "7" already in the line
            // must stay, as the byte form appends where the QString form overwrites.
            QString fixed;
            FormatValueFixed(c.decimals, fixed, c.value, decimal);
            std::string line = "7";
            AppendValueFixed(line, u'\t', c.decimals, c.value, decimal);
            EXPECT_EQ(line, "7\t" + fixed.toStdString()) << c.decimals << " " << static_cast<double>(c.value);
        }
    }

    QString s;
    FormatValueFixed(2, s, 0.125L, u',');
    EXPECT_EQ(s, QStringLiteral("0,12"));
    // No value means "____" whatever the decimals and the separator.
    FormatValueFixed(2, s, 1e7L, u',');
    EXPECT_EQ(s, QStringLiteral("____"));

    // The unit setting's decimals and the data-file decimal separator (start value ",").
    PressUnitSetting.Decimals = 3;
    // 10.12345 at three decimals is 10123.45, rounded to 10123. The temperature below is -12.5 at
    // one decimal and goes to the even -12.
    FormatPressureText(s, 10.12345L);
    EXPECT_EQ(s, QStringLiteral("10,123"));
    TempUnitSetting.Decimals = 1;
    FormatTemperatureText(s, -1.25L);
    EXPECT_EQ(s, QStringLiteral("-1,2"));
}

// --- Temperature ---------------------------------------------------------------------------

class TemperatureSampleTest : public UnitConversionsTest {
protected:
    // The base resets first, then the line is set. Its slope of 1/32 and the codes used are exact
    // in binary, so many results can be compared with EXPECT_EQ.
    void SetUp() override {
        UnitConversionsTest::SetUp();
        // T = -10 + code / 32: 0 °C at 320, 60 °C at 2240.
        state.TempCoeffs = Linear(-10, 1.0L / 32);
    }

    // Converts one sample with no shift list. It uses the fixture's counters and state, so limit
    // hits and line estimates add up over the calls of a test.
    TTemperatureSample Convert(uint16_t raw, bool linear = false, bool offset = false,
                               bool fixedTref = false) {
        TTemperatureSample s;
        ConvertTemperatureSample(false, nullptr, 0, s, linear, offset, oor, fixedTref, raw, state);
        return s;
    }
};

TEST_F(TemperatureSampleTest, InRangeOffsetAndFahrenheit) {
    TTemperatureSample s = Convert(1000);
    EXPECT_EQ(s.DvResult, OorInRange);
    EXPECT_FALSE(s.DvOut);
    EXPECT_EQ(s.UvResult, OorInRange);
    EXPECT_EQ(s.Raw, 1000);
    EXPECT_EQ(s.RawValue, 1000);
    // -10 + 1000 / 32 = -10 + 31.25 = 21.25.
    EXPECT_EQ(s.Celsius, 21.25L);
    EXPECT_EQ(s.Celsius2, 21.25L);
    EXPECT_EQ(s.Value, 21.25L);
    EXPECT_EQ(s.Value2, 21.25L);
    EXPECT_EQ(s.Tref, 21.25L);
    // With a fixed reference Tref is the setting's start value 20, not the measured 21.25.
    EXPECT_EQ(Convert(1000, false, false, true).Tref, 20); // FixedTref

    ConversionSettings().TempOffset.Value = 0.25L;
    // The offset is subtracted, 21.25 - 0.25 = 21, and only when the call asks for it; the next
    // line has the same setting without the request.
    EXPECT_EQ(Convert(1000, false, true).Celsius, 21);
    EXPECT_EQ(Convert(1000, false, false).Celsius, 21.25L);

    TempUnitSetting.Unit = 1;
    s = Convert(1000, false, true);
    EXPECT_EQ(s.Celsius, 21);
    // 21 * 1.8 + 32 = 69.8. The unit changes Value and Value2, while Celsius stays in °C with the
    // offset taken off.
    ExpectRelative(s.Value, 69.8);
    EXPECT_EQ(s.Value2, s.Value);
}

TEST_F(TemperatureSampleTest, DvAndUvTests) {
    // Selects the limits by which a code counts as out of range, so it must be set before the
    // first conversion.
    state.PassDvSource = DvSourceRbd; // 50..4050
    TTemperatureSample s = Convert(4080);
    EXPECT_EQ(s.DvResult, OorAbove);
    EXPECT_TRUE(s.DvOut);
    // No DV correction: the code itself, 117.5 °C, above the UV range.
    EXPECT_EQ(s.RawValue, 4080);
    EXPECT_EQ(s.Celsius, 117.5L);
    EXPECT_EQ(s.UvResult, OorAbove);

    ConversionSettings().OorDvCorrection = OorLimitValue;
    s = Convert(4080);
    // The limit takes the code's place for the calculation, while Raw keeps what was recorded.
    // 4050 gives 116.5625 °C, still above the UV range, so the UV test counts this call too.
    EXPECT_EQ(s.RawValue, 4050);
    EXPECT_EQ(s.Raw, 4080);

    ConversionSettings().OorUvCorrection = OorLimitValue;
    s = Convert(4080);
    // The upper UV limit of 55 °C replaces the value.
    EXPECT_EQ(s.Celsius, 55);
    // Three conversions, each out of range in both tests. UV correction was on for the last alone,
    // hence one corrected.
    EXPECT_EQ(oor.Dv.Detected, 3);
    EXPECT_EQ(oor.Uv.Detected, 3);
    EXPECT_EQ(oor.Uv.Corrected, 1);
}

// The estimation line is fitted through (code, °C): its value is the temperature.
TEST_F(TemperatureSampleTest, EstimationLineGivesDegreesNotACode) {
    state.PassDvSource = DvSourceRbd;
    ConversionSettings().OorDvCorrection = OorLimitValue;
    // The slope is (60 - 0) / (2240 - 320) = 1 / 32, the same line as the polynomial. An estimate
    // at 4080 therefore gives 117.5, clearly apart from the 116.5625 at the limit 4050.
    state.TempLinearLine = FitEstimationLine(320, 0, 2240, 60, state.TempCoeffs);
    ASSERT_TRUE(state.TempLinearLine);

    // Beyond the DV limit: what the (linear) polynomial gives at the code, not at the limit.
    TTemperatureSample s = Convert(4080, true);
    EXPECT_NEAR(static_cast<double>(s.Celsius), 117.5, 1e-9);
    EXPECT_EQ(s.Raw, 4080);
    EXPECT_EQ(state.TempLinearEstimates, 1);

    ConversionSettings().TempOffset.Value = 0.5L;
    TempUnitSetting.Unit = 1;
    // Code 10 lies below the limit of 50: -10 + 0.3125 - 0.5 = -10.1875 °C, or 13.6625 °F. Offset
    // and unit apply to an estimate as to a normal value.
    s = Convert(10, true, true);
    EXPECT_NEAR(static_cast<double>(s.Celsius), -10 + 10.0 / 32 - 0.5, 1e-9);
    EXPECT_NEAR(static_cast<double>(s.Value), (-10 + 10.0 / 32 - 0.5) * 1.8 + 32, 1e-9);
    EXPECT_EQ(state.TempLinearEstimates, 2);

    // Estimation off, or in range: no line.
    EXPECT_EQ(Convert(4080, false).Celsius, -10 + 4050.0L / 32);
    EXPECT_EQ(Convert(1000, true).Celsius, 21.25L);
    EXPECT_EQ(state.TempLinearEstimates, 2);

    // No usable line: as with estimation off.
    state.TempLinearLine.reset();
    // Without a line the request for an estimate falls back to the limit value, and the estimate
    // counter stays where it was.
    EXPECT_EQ(Convert(4080, true).Celsius, -10 + 4050.0L / 32);
    EXPECT_EQ(state.TempLinearEstimates, 2);
}

// The list is filled first, by calls with the first argument true, and then read by calls with
// false. A sample can take a later entry's code, so the entries must be there before it is
// converted.
TEST_F(TemperatureSampleTest, DiveShiftListAndWindow) {
    ConversionSettings().DiveShift = {true, 2, 3, 1};
    std::vector<uint16_t> list;
    TTemperatureSample s;
    for (int i = 0; i < 5; ++i)
        ConvertTemperatureSample(true, &list, i, s, false, false, oor, false, static_cast<uint16_t>(100 + i),
                                 state);
    // A second call for the same index does not append again.
    ConvertTemperatureSample(true, &list, 4, s, false, false, oor, false, 104, state);
    EXPECT_EQ(list, (std::vector<uint16_t>{100, 101, 102, 103, 104}));

    // Index 2 takes entry 3 and index 3 takes entry 4, one further on. Index 1 keeps its own code,
    // and index 4 gives 104, its own code and the last in the list.
    const std::vector<std::pair<int, uint16_t>> shifted{{1, 101}, {2, 103}, {3, 104}, {4, 104}};
    for (auto [index, raw] : shifted) {
        ConvertTemperatureSample(false, &list, index, s, false, false, oor, false,
                                 static_cast<uint16_t>(100 + index), state);
        EXPECT_EQ(s.Raw, raw) << index;
    }
    // The last entry stands in for codes beyond the list.
    ConversionSettings().DiveShift.Shift = 60;
    // 2 + 60 is far beyond the five entries, so the code is that of the last one.
    ConvertTemperatureSample(false, &list, 2, s, false, false, oor, false, 102, state);
    EXPECT_EQ(s.Raw, 104);
    ConversionSettings().DiveShift.Enabled = false;
    ConvertTemperatureSample(false, &list, 2, s, false, false, oor, false, 102, state);
    EXPECT_EQ(s.Raw, 102);
}

TEST_F(TemperatureSampleTest, FreezeVariantMapsTheCodeFirstAndSkipsTheUvTest) {
    UseModel(MoorlinMiniNr);
    // The images are sized for the model before a byte is set in one; the assertion stops the test
    // if the byte could not be written, as the ordinary path would then be taken.
    ResizeMemoryImages(MoorlinMiniNr);
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 1, 16));
    state.PressCoeffs = Linear(0, 2);
    const TTemperatureSample s = Convert(1200);
    // The code passes through the pressure coefficients first, 2 * 1200 = 2400, and then through
    // the temperature line: -10 + 2400 / 32 = 65. That is above the limit of 55 used elsewhere,
    // yet nothing is counted.
    EXPECT_EQ(s.RawValue, 2400);
    EXPECT_EQ(s.Celsius, 65);
    EXPECT_EQ(s.UvResult, OorInRange);
    EXPECT_EQ(oor.Uv.Detected, 0);
}

TEST_F(TemperatureSampleTest, TemperatureValueUsesDegreeFour) {
    // Degree 5 at code 1000 would add 1000 * 1e15, so the expected 21.25 - 1 = 20.25 holds only if
    // c5 is left out.
    state.TempCoeffs[5] = 1000;
    Extended value = 0, celsius = 0;
    // 9 is a start value the call has to overwrite with its own result.
    uint8_t uv = 9;
    ConversionSettings().TempOffset.Value = 1;
    ConvertTemperatureValue(oor, value, celsius, true, uv, 1000, state);
    EXPECT_EQ(celsius, 20.25L);
    EXPECT_EQ(value, 20.25L);
    EXPECT_EQ(uv, OorInRange);
}

TEST_F(UnitConversionsTest, InnerTemperatureSample) {
    const TCalibCoeffs ti = Linear(-10, 1.0L / 32);
    uint8_t uv = 0, dv = 0;
    Extended tiCelsius = 0;

    UseModel(KvoBrivoNr); // a model with pressure
    EXPECT_EQ(ConvertTiSample(1000, tiCelsius, ti, false, false, uv, dv, oor, true, state), 21.25L);
    EXPECT_EQ(tiCelsius, 21.25L);
    // The fixed reference changes tiCelsius, the value handed on for compensation, while the
    // returned inner temperature stays the measured 21.25. It takes the setting, the call's last
    // flag and a model with pressure together; the checks below drop the flag, then the model.
    ConversionSettings().FixedTrefOn = true;
    EXPECT_EQ(ConvertTiSample(1000, tiCelsius, ti, false, false, uv, dv, oor, true, state), 21.25L);
    EXPECT_EQ(tiCelsius, 20);
    EXPECT_EQ(ConvertTiSample(1000, tiCelsius, ti, false, false, uv, dv, oor, false, state), 21.25L);
    EXPECT_EQ(tiCelsius, 21.25L);
    UseModel(MoorlinMiniNr); // no pressure: no fixed reference
    ConvertTiSample(1000, tiCelsius, ti, false, false, uv, dv, oor, true, state);
    EXPECT_EQ(tiCelsius, 21.25L);

    // Offset, estimation line in °C, then °F.
    ConversionSettings().TiOffset.Value = 0.25L;
    TiUnitSetting.Unit = 1;
    // Set directly instead of fitted. Code 4080 is above the limit of 4050, so the line gives
    // 117.5, the offset takes it to 117.25 °C, and the return value is that in °F, 243.05.
    state.TiLinearLine = TLinearLine{-10, 1.0L / 32};
    state.PassDvSource = DvSourceRbd;
    const Extended f = ConvertTiSample(4080, tiCelsius, ti, true, true, uv, dv, oor, false, state);
    EXPECT_EQ(dv, OorAbove);
    EXPECT_EQ(uv, OorAbove);
    EXPECT_EQ(tiCelsius, 117.25L);
    ExpectRelative(f, 117.25 * 1.8 + 32);
    EXPECT_EQ(state.TiLinearEstimates, 1);
}

// --- Pressure of the tic models ----------------------------------------------------------------

TEST_F(UnitConversionsTest, TicPressureUnitsOffsetAndSerialCorrection) {
    // k3 alone: 145.037744 psi = 10 bar whatever the temperature and voltage.
    state.PressCoeffs[8] = 145.037744L;
    TPressureResult p;
    ConvertPressureValue(p, false, oor, false, 70, 1.5L, state);
    ExpectRelative(p.Value, 10);
    ExpectRelative(p.PressureBar, 10);

    // Offset and drift correct the bar value; psi shows the sensor's reading without them.
    ConversionSettings().PressOffset.Value = 0.5L;
    // The rate of 0.001 over the 100 s set below adds 0.1 bar: 10 - 0.5 + 0.1 = 9.6.
    ConversionSettings().PressureDrift = {true, 0, 1, 0.001L, 1};
    PressUnitSetting.Unit = PressUnitPsi;
    ConvertedTime.Seconds = 100;
    ConvertPressureValue(p, false, oor, true, 70, 1.5L, state);
    ExpectRelative(p.PressureBar, 9.6);
    ExpectRelative(p.Value, 145.037744);
    EXPECT_EQ(p.Result, p.Value);

    // Metres: the user's g when allowed, then seawater.
    ConversionSettings().PressOffset.Value = 0;
    ConversionSettings().PressureDrift.On = false;
    PressUnitSetting.Unit = PressUnitMetre;
    ConversionSettings().UseUserGravity = true;
    ConversionSettings().UserDepthFactor = 100 / 9.78L;
    ConvertPressureValue(p, true, oor, false, 70, 1.5L, state);
    // The first flag allows the user's factor: 10 bar * 100 / 9.78 = 102.249 m of fresh water,
    // divided by 1.026 for seawater = 99.658 m. Without the flag, below, the standard factor gives
    // 99.388 m, although the setting is still on.
    ExpectRelative(p.Value, 1000 / 9.78 / 1.026);
    ConvertPressureValue(p, false, oor, false, 70, 1.5L, state);
    ExpectRelative(p.Value, 101.97162129779283 / 1.026);

    // From serial number 6 the Pcor polynomial corrects the bar value.
    PressUnitSetting.Unit = PressUnitBar;
    // The polynomial is taken at the bar value and added to it: 0.1 + 0.01 * 10 = 0.2, so 10
    // becomes 10.2. Serial 5 leaves it out, serial 6 applies it.
    state.PcorCoeffs = {0.1, 0.01, 0, 0, 0, 0};
    UseModel(MoorlinESnr, 5);
    ConvertPressureValue(p, false, oor, false, 70, 1.5L, state);
    ExpectRelative(p.Value, 10);
    UseModel(MoorlinESnr, 6);
    ConvertPressureValue(p, false, oor, false, 70, 1.5L, state);
    ExpectRelative(p.Value, 10.2);

    // Negative values become 0.
    state.PressCoeffs[8] = -145;
    ConvertPressureValue(p, false, oor, false, 70, 1.5L, state);
    EXPECT_EQ(p.Value, 0);
}

TEST_F(UnitConversionsTest, TicRecordTestsEachChannelOnce) {
    UseModel(MoorlinESnr);
    state.TiCoeffs = Linear(-10, 1.0L / 32);
    state.TempCoeffs = Linear(-10, 1.0L / 32);
    state.T2ohmCoeffs = Linear(0, 1);
    state.P2voltCoeffs = Linear(0, 0.001L);
    state.TticCoeffs = Linear(0, 1);
    state.PticCoeffs = Linear(0, 2);
    state.PressCoeffs[8] = 145.037744L;
    state.PassDvSource = DvSourceRbd;
    // Separate counters per channel, so a hit on T cannot hide in, or be taken for, one on Ti or
    // P.
    TOOR tiOor, pOor, tOor;
    TTicRecord rec;
    // The codes are Ti, T and P in that order. Ti and T are converted first; their difference of
    // 96.25 °C then goes through the Ttic and Ptic lines to give the corrections of the two
    // counts.
    ConvertTicRecord(1000, 4080, 2000, rec, false, false, false, false, false, tiOor, pOor, tOor, state);
    // Tc = 117.5, Ti = 21.25: T count + (117.5 - 21.25), P count + 2 (117.5 - 21.25).
    EXPECT_EQ(rec.Ti, 21.25L);
    EXPECT_EQ(rec.TiCelsius, 21.25L);
    EXPECT_EQ(rec.RawT, 4080);
    EXPECT_EQ(rec.CorrT, 4176.25L);
    EXPECT_EQ(rec.CorrTRound, 4176);
    EXPECT_EQ(rec.CorrTDelta, 96);
    EXPECT_EQ(rec.CorrP, 2192.5L);
    // 2000 + 192.5 = 2192.5 lies halfway and rounds to the even 2192, while the unrounded CorrP
    // goes on into the voltage: 2192.5 * 0.001 = 2.1925.
    EXPECT_EQ(rec.Pressure.CorrectedCode, 2192);
    EXPECT_EQ(rec.Pressure.CodeCorrection, 192);
    EXPECT_EQ(rec.TOhm, 4176.25L);
    EXPECT_EQ(rec.TCelsius, -10 + 4176.25L / 32);
    ExpectRelative(rec.PVolt, 2.1925);
    ExpectRelative(rec.Pressure.Value, 10);
    // T is converted twice, from its raw code for the difference and from its corrected count for
    // the result. One of the two has to run without counting, or a record would be reported twice.
    EXPECT_EQ(tOor.Dv.Detected, 1);
    EXPECT_EQ(tOor.Uv.Detected, 1);

    ConversionSettings().TiCorrectionOffT = true;
    ConversionSettings().TiCorrectionOffP = true;
    ConvertTicRecord(1000, 4080, 2000, rec, false, false, false, false, false, tiOor, pOor, tOor, state);
    EXPECT_EQ(rec.CorrT, 4080);
    EXPECT_EQ(rec.CorrP, 2000);
    // The counters went from 1 to 2, one hit for the second record, with the corrections switched
    // off as well.
    EXPECT_EQ(tOor.Dv.Detected, 2);
    EXPECT_EQ(tOor.Uv.Detected, 2);
}

TEST_F(UnitConversionsTest, TdTicRecordCountsTheCorrectedSampleOnly) {
    UseModel(MoorlinTDNr);
    state.TiCoeffs = Linear(-10, 1.0L / 32);
    state.TempCoeffs = Linear(-10, 1.0L / 32);
    state.PressCoeffs = Linear(0, 0.01L);
    state.PassDvSource = DvSourceRbd;
    // With both corrections off, the corrected counts equal the raw ones, so 4080 and 1000 can be
    // followed through. 4080 is above the DV limit and would be counted twice if the first
    // conversion of T were counted too.
    ConversionSettings().TiCorrectionOffT = true;
    ConversionSettings().TiCorrectionOffP = true;
    TOOR tiOor, pOor, tOor;
    TTdTicRecord rec;
    ConvertTdTicRecord(1000, 4080, 1000, rec, false, false, false, false, false, nullptr, false, tiOor, pOor,
                       tOor, false, 1, false, state);
    EXPECT_EQ(rec.CorrTRound, 4080);
    EXPECT_EQ(rec.RawWord, 4080);
    EXPECT_EQ(rec.Temperature.Celsius, 117.5L);
    EXPECT_TRUE(rec.Temperature.DvOut);
    EXPECT_EQ(tOor.Dv.Detected, 1);
    EXPECT_EQ(rec.PCount, 1000);
    EXPECT_EQ(rec.PCountDelta, 0);
    ExpectRelative(rec.Pressure.Value, 10);
}

TEST_F(UnitConversionsTest, UnpackThreeWords) {
    uint16_t w1 = 0, w2 = 0, w3 = 0;
    // The byte order differs within the group: the first two words come low byte first, 0x34 0x12
    // -> 0x1234, the third high byte first, 0x9A 0xBC -> 0x9ABC.
    UnpackThreeWords(0x34, 0x12, 0x78, 0x56, 0x9A, 0xBC, w1, w2, w3);
    EXPECT_EQ(w1, 0x1234);
    EXPECT_EQ(w2, 0x5678);
    EXPECT_EQ(w3, 0x9ABC);
}

// --- Salinity ----------------------------------------------------------------------------------

// Check values of the practical salinity scale (R, T °C, P dbar).
TEST_F(UnitConversionsTest, PracticalSalinityCheckValues) {
    struct Case {
        Extended r, t, p;
        double s, tolerance;
    };
    const std::vector<Case> cases{{1, 15, 0, 35.0, 1e-6},
                                  {1.2L, 20, 2000, 37.245628, 1e-5},
                                  {0.65L, 5, 1500, 27.995347, 1e-5},
                                  {1.888091L, 40, 10000, 40.0000, 1e-4}};
    for (const Case& c : cases)
        EXPECT_NEAR(static_cast<double>(PracticalSalinity(true, c.p, 15, c.t, c.r)), c.s, c.tolerance)
            << static_cast<double>(c.r);
    // Without the pressure term the pressure plays no part.
    EXPECT_EQ(PracticalSalinity(false, 5000, 15, 15, 1), PracticalSalinity(true, 0, 15, 15, 1));
    // Arithmetic faults give 0.
    EXPECT_EQ(PracticalSalinity(true, 0, 15, 15, -1), 0);
    EXPECT_EQ(PracticalSalinity(true, 0, 15, 15, std::numeric_limits<Extended>::quiet_NaN()), 0);
    // 42.914 is the conductivity whose ratio is 1, which with 15 °C and no pressure is the
    // salinity of 35 in the first case.
    EXPECT_EQ(ConductivityRatio(42.914L), 1);
}

// The conversion's salinity keeps terms of T and P and its last result: in any order of
// inputs, repeated or not, it gives the bits of the plain formula.
TEST_F(UnitConversionsTest, SalinityOfConductivityHasTheFormulasBits) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    struct Input {
        Extended p, t, c;
    };
    // Neighbours often differ in one value, or in none, so a term kept for an old T or P would
    // show. -0.0 and 0.0 compare equal though their bits differ, and NaN is unequal even to
    // itself: the awkward keys for a kept result. Returning to the first input tests that it is
    // found or computed afresh.
    const std::vector<Input> inputs{
        {0, 15, 42.914L}, {0, 15, 42.914L},   {100, 15, 42.914L}, {100, 20, 42.914L}, {100, 20, 30},
        {0, 15, 42.914L}, {-100, 20, 30},     {2000, 5, 27.9L},   {2000, 5, 27.9L},   {2000, 5, 0},
        {2000, -0.0L, 0}, {2000, 0.0L, 0},    {0, 15, -1},        {0, 15, nan},       {nan, 15, 30},
        {0, 15, 42.914L}, {1e4L, 40, 81.03L}, {0, -2, 1e-30L},
    };
    for (const Input& in : inputs) {
        const Extended expected = PracticalSalinity(true, in.p, 15, in.t, ConductivityRatio(in.c));
        const Extended got = SalinityOfConductivity(in.p, in.t, in.c);
        // An x87 extended value has 10 bytes of content, and the rest of its storage is padding
        // with no defined value. Comparing bytes also tells -0 from 0, which EXPECT_EQ would not.
        EXPECT_EQ(std::memcmp(&got, &expected, 10), 0)
            << static_cast<double>(in.p) << " " << static_cast<double>(in.t) << " "
            << static_cast<double>(in.c) << ": " << static_cast<double>(got) << " "
            << static_cast<double>(expected);
    }
}

// --- Pasteurisation ----------------------------------------------------------------------------

class PasteurisationTest : public UnitConversionsTest {
protected:
    // Model and edition are both needed for a pasteurisation text;
    // OnlyThePasteurisationRecorderAndItsVariants changes one at a time and gets an empty one.
    void SetUp() override {
        UnitConversionsTest::SetUp();
        UseModel(KvoBrivoNr);
        EditionIndex = 2;
        TDataFileFormatSettings fs;
        fs.DP = 1; // "."
        format = MakeDataFileFormat(fs);
        PuUnitSetting = {2, 2}; // PU and CO2 decimals
    }

    // Feeds one measurement into the running state and returns its text. Calls in a test are
    // therefore consecutive measurements of one pass, and their order counts.
    QString Update(Extended tempC, int32_t seconds = 60, Extended bar = 2.5L, bool noCo2 = false,
                   TDateTime time = 45000) {
        QString fragment = QStringLiteral("old");
        UpdatePasteurisation(time, noCo2, fragment, pu, seconds, bar, tempC, format);
        return fragment;
    }

    TPasteurisationState pu;
    TDataFileFormat format;
};

TEST_F(PasteurisationTest, UnitsAtAndAboveTheLimit) {
    // 1.393^(60 - 60) * 60 s / 60 = 1 unit. The limit itself counts as reached.
    EXPECT_EQ(Update(60), QStringLiteral("\t1.00\t1.97"));
    ExpectRelative(pu.PuTotal, 1);
    EXPECT_EQ(pu.SecondsAbove, 60);

    // 1.393^5 per minute at 65 °C.
    Update(65);
    EXPECT_NEAR(static_cast<double>(pu.PuTotal - 1), 5.2451, 5e-5);
    EXPECT_EQ(pu.SecondsAbove, 120);

    // 0.1 °C below the limit adds nothing; 30 s at the limit half a unit.
    const Extended before = pu.PuTotal;
    Update(59.9L);
    EXPECT_EQ(pu.PuTotal, before);
    EXPECT_EQ(pu.SecondsAbove, 120);
    // The time weighs in proportion: 1 unit per minute * 30 / 60 = 0.5.
    Update(60, 30);
    ExpectRelative(pu.PuTotal - before, 0.5);
    EXPECT_EQ(pu.SecondsAbove, 150);
    EXPECT_EQ(pu.PuValueText, FormatValue(2, pu.PuTotal));

    // The limit is a setting.
    ConversionSettings().PuLimit = 70;
    const Extended atSeventy = pu.PuTotal;
    // 65 °C added 5.2451 before; below a limit of 70 it adds nothing.
    Update(65);
    EXPECT_EQ(pu.PuTotal, atSeventy);
}

// A measurement below the limit leaves the total; its text still follows the decimals and the
// decimal separator in force, and the byte form of a pass's lines is the same fragment.
TEST_F(PasteurisationTest, TotalTextFollowsTheFormatWhenTheTotalStays) {
    EXPECT_EQ(Update(60), QStringLiteral("\t1.00\t1.97"));
    EXPECT_EQ(Update(20), QStringLiteral("\t1.00\t5.75"));
    PuUnitSetting = {1, 2};
    // The total did not change, but its decimals did. A text kept from the last change of the
    // total would still read "1.00".
    EXPECT_EQ(Update(20), QStringLiteral("\t1.0\t5.75"));
    EXPECT_EQ(pu.PuValueText, QStringLiteral("1.0"));
    TDataFileFormatSettings fs;
    fs.DP = 0; // ","
    format = MakeDataFileFormat(fs);
    EXPECT_EQ(Update(20), QStringLiteral("\t1,0\t5,75"));

    TMeasurementTimeState time;
    std::string bytes = "old";
    // The form for data lines takes the time state and a byte string. The old content is replaced,
    // and with CO2 refused by the flag its column stays, filled with "____".
    UpdatePasteurisation(time, true, bytes, pu, 60, 0, 20, format);
    EXPECT_EQ(bytes, "\t1,0\t____");
    EXPECT_EQ(pu.PuValueText, QStringLiteral("1,0"));
}

TEST_F(PasteurisationTest, Co2TextsAndMaximum) {
    EXPECT_EQ(Update(20, 60), QStringLiteral("\t0.00\t5.75"));
    EXPECT_EQ(Update(60, 60), QStringLiteral("\t1.00\t1.97"));
    // The text begins with the separator, so section 0 is empty, 1 is the PU total and 2 is CO2.
    EXPECT_EQ(Update(65, 60).section(u'\t', 2), QStringLiteral("1.75"));
    // The highest value came with the first measurement at 20 °C; the lower ones at 60 and 65 °C
    // must not replace it.
    EXPECT_NEAR(static_cast<double>(pu.Co2Max), 5.7495, 5e-4);
    EXPECT_EQ(pu.Co2MaxText, QStringLiteral("5.75"));
    EXPECT_EQ(Update(20, 60, 0, true).section(u'\t', 2), QStringLiteral("____"));

    // The decimals are the pasteurisation unit setting's: PU in Unit, CO2 in Decimals.
    PuUnitSetting = {0, 3};
    // With 0 seconds the total stays at 1 + 5.2451 = 6.2451, shown as "6", so the new decimals are
    // the one thing that changes.
    EXPECT_EQ(Update(60, 0), QStringLiteral("\t6\t1.968"));
    PuUnitSetting = {2, 2};

    // The data-file separators.
    TDataFileFormatSettings fs;
    fs.DP = 0;
    fs.FS = 1;
    format = MakeDataFileFormat(fs);
    EXPECT_EQ(Update(20, 0), QStringLiteral(" 6,25 5,75"));
}

// Many temperatures, each met again and again and in any order: the total and the CO2 texts are
// those of the formulas computed afresh every time (the powers and exponentials are kept per
// temperature, and a kept one must never stand in for another temperature).
TEST_F(PasteurisationTest, RepeatedTemperaturesGiveTheFormulasValues) {
    PuUnitSetting = {5, 5};
    Extended total = 0;
    // A fixed seed repeats the same sequence on each run, and unsigned overflow wraps by
    // definition. 30000 draws from 6000 temperatures meet a temperature about five times on
    // average, with others in between.
    uint32_t x = 12345;
    for (int i = 0; i < 30000; ++i) {
        x = x * 1103515245u + 12345u;
        const Extended tempC = 55 + static_cast<Extended>((x >> 8) % 6000) / 512; // 55 .. 66.7 °C
        const Extended bar = static_cast<Extended>((x >> 20) % 50) / 10;
        const QString fragment = Update(tempC, 60, bar);
        // PuLimit decides whether a measurement counts, while the exponent is measured from 60
        // whatever the limit.
        if (tempC >= ConversionSettings().PuLimit)
            total += std::pow(1.393L, tempC - 60) * 60 / 60;
        // Compared exactly: the sum is built in the same order with the same operations, so a kept
        // power that is off in its last bit would show. ASSERT stops at the first step that
        // differs.
        ASSERT_EQ(pu.PuTotal, total) << i;
        QString co2;
        FormatValueFixed(5, co2, Co2GramsPerLitre(tempC, bar), u'.');
        ASSERT_EQ(fragment.section(u'\t', 2), co2) << i;
    }
}

TEST_F(PasteurisationTest, StartAndEndOfTheTimeAboveTheLimit) {
    Update(50, 60, 2.5L, false, 100);
    EXPECT_EQ(pu.StartTime, 0);
    Update(61, 60, 2.5L, false, 101);
    Update(62, 60, 2.5L, false, 102);
    // The start is the first measurement at or above the limit, 101, and the next one does not
    // move it. The end stays 0 until the temperature falls.
    EXPECT_EQ(pu.StartTime, 101);
    EXPECT_EQ(pu.EndTime, 0);
    Update(55, 60, 2.5L, false, 103);
    Update(61, 60, 2.5L, false, 104);
    Update(55, 60, 2.5L, false, 105);
    EXPECT_EQ(pu.StartTime, 101);
    // The end is the first measurement below the limit after the start, 103. The second rise at
    // 104 and fall at 105 change neither time.
    EXPECT_EQ(pu.EndTime, 103);
}

// At a pass's measurement the start and end are the measurement's own time stamps.
TEST_F(PasteurisationTest, StartAndEndAtTheMeasurementsOfAPass) {
    TMeasurementTimeState time;
    time.Calendar = {24, 5, 1, 10, 0, 0};
    QString fragment;
    UpdatePasteurisation(time, false, fragment, pu, 60, 2.5L, 50, format);
    EXPECT_EQ(pu.StartTime, 0);
    time.Calendar.Minute = 1;
    UpdatePasteurisation(time, false, fragment, pu, 60, 2.5L, 61, format);
    // The expected time is built from the same calendar fields, so the stamp must be the
    // measurement's own, exact to the bit.
    EXPECT_EQ(pu.StartTime, MeasurementDateTime(time));
    EXPECT_EQ(fragment.section(u'\t', 1, 1), QStringLiteral("1.39")); // 1.393^1 for the minute
    time.Calendar.Minute = 2;
    UpdatePasteurisation(time, false, fragment, pu, 60, 2.5L, 50, format);
    EXPECT_EQ(pu.EndTime, MeasurementDateTime(time));
    EXPECT_GT(pu.EndTime, pu.StartTime);
}

TEST_F(PasteurisationTest, OnlyThePasteurisationRecorderAndItsVariants) {
    // Temperature-only variant (and its template): PU without CO2.
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 1;
    EXPECT_EQ(Update(60), QStringLiteral("\t1.00"));
    CurrentRecorder().VariantIndex = 0;
    // The total goes on from 1 to 2, so the template variant counts like the variant itself.
    EXPECT_EQ(Update(60), QStringLiteral("\t2.00"));
    // The pressure-only variant has no pasteurisation at all.
    CurrentRecorder().VariantIndex = 2;
    // The text is emptied, not left at "old", and the total does not move.
    EXPECT_EQ(Update(60), QString());
    ExpectRelative(pu.PuTotal, 2);

    CurrentLogger->ConnectedTVariant = false;
    EditionIndex = 3;
    EXPECT_EQ(Update(60), QString());
    EditionIndex = 2;
    UseModel(KvoTarvoNr);
    EXPECT_EQ(Update(60), QString());
    // Still 2 after the refused edition and the refused model, so neither added to the total.
    ExpectRelative(pu.PuTotal, 2);
}

// --- Compass -----------------------------------------------------------------------------------

TEST_F(UnitConversionsTest, HeadingSectors) {
    struct Case {
        uint8_t mode;
        int64_t heading;
        const char* text;
    };
    // The values sit on both sides of the sector borders: with four sectors 45 is still "0" and 46
    // is "90"; with eight, 23 is "0" and 24 is "45". Mode 9 gives the sixteen sectors of mode 2.
    // Headings outside 0..360, here -1, 361 and 400, give "0". The texts are to be taken as they
    // stand: 22.5 appears as "23" but 157.5 as "157".
    const std::vector<Case> cases{
        {0, 0, "0"},    {0, 45, "0"},    {0, 46, "90"},   {0, 135, "90"}, {0, 136, "180"}, {0, 315, "270"},
        {0, 316, "0"},  {0, 360, "0"},   {0, 361, "0"},   {0, -1, "0"},   {1, 23, "0"},    {1, 24, "45"},
        {1, 113, "90"}, {1, 114, "135"}, {1, 336, "315"}, {1, 337, "0"},  {2, 11, "0"},    {2, 12, "23"},
        {2, 57, "68"},  {2, 237, "248"}, {2, 348, "338"}, {2, 349, "0"},  {9, 147, "157"}, {9, 400, "0"},
    };
    for (const Case& c : cases) {
        QString s = QStringLiteral("x");
        HeadingSectorText(c.mode, s, c.heading);
        EXPECT_EQ(s.toStdString(), c.text) << int(c.mode) << " " << c.heading;
    }
}

// --- Drift, time adjustment and measurement-time resets -----------------------------------------

TEST_F(UnitConversionsTest, DriftTimeAndMeasurementTimeResets) {
    // Values unlike the reset ones throughout, so a field the reset forgets is noticed.
    ConversionSettings().PressureDrift = {true, 250, 7, 0.5L, 9};
    ConversionSettings().ConductivityDrift = {true, 40, 3, 0.25L, 12};
    ResetPressureDrift();
    ResetConductivityDrift();
    for (const TDriftSetting* d :
         {&ConversionSettings().PressureDrift, &ConversionSettings().ConductivityDrift}) {
        EXPECT_FALSE(d->On);
        EXPECT_EQ(d->Drift, 0);
        // The span goes back to 1, not to 0 like the drift and the rate.
        EXPECT_EQ(d->SpanDays, 1);
        EXPECT_EQ(d->Rate, 0);
    }
    // FromPoint is not part of the reset and keeps the 12 set above.
    EXPECT_EQ(ConversionSettings().ConductivityDrift.FromPoint, 12);

    ConversionSettings().TimeLinearAdjust = {true, -5, 30, 518400};
    ResetTimeLinearAdjust();
    EXPECT_FALSE(ConversionSettings().TimeLinearAdjust.On);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.Minutes, 1);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.SpanDays, 1);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.StepSeconds, 0);

    // The default is one day in four units, 86400 s = 1440 min = 24 h = 1 day, held side by side
    // in both counters; clearing sets them to 0 instead.
    SetDefaultMeasurementTime();
    for (const TMeasurementTimeCounters* t :
         {&ConversionSettings().MeasurementTimeTotal, &ConversionSettings().MeasurementTimeLast}) {
        EXPECT_EQ(t->Seconds, 86400);
        EXPECT_EQ(t->Minutes, 1440);
        EXPECT_EQ(t->Hours, 24);
        EXPECT_EQ(t->Days, 1);
    }
    ClearMeasurementTime();
    EXPECT_EQ(ConversionSettings().MeasurementTimeTotal.Seconds, 0);
    EXPECT_EQ(ConversionSettings().MeasurementTimeLast.Days, 0);

    // Start values of the switches the conversion reads.
    ConversionSettings().ZeroNegativePressure = false;
    ConversionSettings().UseSeawaterDensity = false;
    ConversionSettings().FixedTref = 3;
    // The three settings above were moved off their start values first, so the checks show that
    // the reset restores them and does not merely find them untouched.
    ResetConversionSettings();
    EXPECT_TRUE(ConversionSettings().ZeroNegativePressure);
    EXPECT_TRUE(ConversionSettings().UseSeawaterDensity);
    EXPECT_EQ(ConversionSettings().FixedTref, 20);
    EXPECT_EQ(ConversionSettings().UserDepthFactor, StdDepthFactor);
    EXPECT_EQ(MetresPerFathom, 1.8287999879299202L);
    EXPECT_EQ(ConversionSettings().PuLimit, 60);
}

} // namespace
