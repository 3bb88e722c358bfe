/*
 * Turns raw counts into temperatures, pressures, salinity, CO2 and pasteurisation units, and
 * values into the text of the data files. In the tic conversions the order matters: Ti comes
 * first, its temperature corrects the T count, and the corrected counts then go through their
 * polynomials and range tests. Calibration comes from the TConversionState passed in, options from
 * PassSettings and the unit settings, the model from the global CurrentLogger. Salinity and
 * pasteurisation keep memos per thread, which need no locking. Numbers become text in
 * FormatValueChars, which the other formatting functions wrap.
 */
#include "conversion/UnitConversions.h"

#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "conversion/ExactMemo.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "conversion/PuCalculator.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "platform/Cp1252.h"
#include "recorder/Recorder.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Empty without a current logger. An empty optional compared with a model gives false, so the
// model tests below need no check of their own.
std::optional<TLoggerType> currentModel() {
    if (!CurrentLogger)
        return std::nullopt;
    return CurrentLogger->GetLoggerType();
}

bool isFreezeVariant() {
    return CurrentLogger && CurrentLogger->IsFreezeVariant();
}

bool modelHasPressure() {
    const auto model = currentModel();
    return model && LoggerHasPressure[*model];
}

// A variant recorder's template variant (VariantIndex 0) counts as the temperature-only one.
bool isTemperatureOnlyVariant() {
    return CurrentLogger && CurrentLogger->IsTVariant() && (CurrentRecorder().VariantIndex == 0 || CurrentRecorder().VariantIndex == 1);
}
bool isPressureOnlyVariant() {
    return CurrentLogger && CurrentLogger->IsTVariant() && CurrentRecorder().VariantIndex == 2;
}

bool isPasteurisationRecorder() {
    return currentModel() == KvoBrivoNr && EditionIndex == 2;
}

constexpr uint8_t FahrenheitUnit = 1;

Extended inTemperatureUnit(const TUnitSetting& setting, Extended celsius) {
    return setting.Unit == FahrenheitUnit ? CelsiusToFahrenheit(celsius) : celsius;
}

// S := the characters, in S's own buffer (no allocation once it has the room).
void assignLatin1(QString& S, const char* Text, int Length) {
    S.resize(Length);
    QChar* d = S.data();
    for (int i = 0; i < Length; ++i)
        d[i] = QLatin1Char(Text[i]);
}

// A corrected count of the tic models stays a word.
Extended clampedCount(Extended x) {
    // Keeps the rounding and the casts that follow within uint16_t: -3.2 becomes 0 and 70000
    // becomes 65535.
    TUtilConv::Clamp(x, 0, 65535);
    return x;
}

} // namespace

// --- Polynomials ---------------------------------------------------------------------------

Extended EvalCalibPolynomial(const TCalibCoeffs& Coeffs, uint8_t Degree, Extended X) {
    return TUtilConv::PolySum(Coeffs, Degree, X, Coeffs[0]);
}

Extended EvalCalibPolynomialD(const TCalibCoeffsD& Coeffs, uint8_t Degree, Extended X) {
    // A degree above the set's last coefficient is cut to it, so the loop does not read past the
    // array: with two coefficients, degree 5 counts as 1.
    const uint8_t n = std::min<uint8_t>(Degree, static_cast<uint8_t>(Coeffs.size() - 1));
    Extended sum = Coeffs[0];
    Extended power = 1;
    for (uint8_t i = 1; i <= n; ++i) {
        power *= X;
        sum += static_cast<Extended>(Coeffs[i]) * power;
    }
    return sum;
}

// --- Temperature -----------------------------------------------------------------------------

Extended CelsiusToFahrenheit(Extended X) {
    return X * 1.8L + 32;
}

void ConvertTemperatureValue(TOOR& Oor, Extended& Value, Extended& Celsius, bool SubtractOffset,
                             uint8_t& UvResult, Extended X, const TConversionState& State) {
    // X is not a count: ConvertTicRecord passes the value it got from T2ohmCoeffs.
    Extended v = TUtilConv::PolySum(State.TempCoeffs, 4, X, State.TempCoeffs[0]);
    if (SubtractOffset)
        v -= PassSettings().TempOffset.Value;
    // Tested in °C, after the offset and before the change of unit. Both outputs are set
    // afterwards, so whatever the test leaves in v is what each of them shows.
    UvResult = TestTempUvOOR(v, Oor.Uv);
    Celsius = v;
    Value = inTemperatureUnit(TempUnitSetting, v);
}

void ConvertTemperatureSample(bool RecordRaw, std::vector<uint16_t>* RawList, int32_t Index,
                              TTemperatureSample& Sample, bool LinearEstimation, bool SubtractOffset,
                              TOOR& Oor, bool UseFixedTref, uint16_t Raw, TConversionState& State,
                              bool OutOfRangeTests) {
    Sample = TTemperatureSample{};
    uint16_t raw = Raw;
    if (RawList && Index >= 0) {
        if (RecordRaw) {
            // Appends only when Index is the next free position. A repeated index adds nothing, so
            // the element at position i stays the count recorded for Index i.
            if (static_cast<size_t>(Index) == RawList->size())
                RawList->push_back(raw);
        } else if (PassSettings().DiveShift.Enabled && !RawList->empty() &&
                   Index >= PassSettings().DiveShift.StartPoint &&
                   Index <= PassSettings().DiveShift.EndPoint) {
            // The shifted position is held to the last recorded count: with 100 counts, Index 98
            // and Shift 5, it reads element 99, not 103. The sum is made in 64 bits so that it
            // cannot overflow.
            const int64_t last = static_cast<int64_t>(RawList->size()) - 1;
            raw = (*RawList)[static_cast<size_t>(
                std::min<int64_t>(int64_t{Index} + PassSettings().DiveShift.Shift, last))];
        }
    }
    Sample.Raw = raw;

    if (OutOfRangeTests)
        Sample.DvResult = TestTempDvOOR(raw, State.PassDvSource, Oor.Dv);
    Sample.DvOut = Sample.DvResult != OorInRange;

    const bool freeze = isFreezeVariant();
    Extended c = 0;
    // A count out of range takes one of two ways: the fitted line when the caller allows it and
    // one exists, otherwise the replacement from Oor.Dv, which goes through the polynomials like a
    // count.
    if (Sample.DvOut && LinearEstimation && State.TempLinearLine) {
        // The line maps the code straight to °C.
        Sample.RawValue = raw;
        c = raw * State.TempLinearLine->Slope + State.TempLinearLine->Intercept;
        ++State.TempLinearEstimates;
    } else {
        Sample.RawValue = Sample.DvOut ? static_cast<Extended>(Oor.Dv.Value) : static_cast<Extended>(raw);
        // For a freeze variant PressCoeffs holds a first step of the temperature conversion, so
        // RawValue is then the result of that quadratic and not the count.
        if (freeze)
            Sample.RawValue = EvalCalibPolynomial(State.PressCoeffs, 2, Sample.RawValue);
        c = EvalCalibPolynomial(State.TempCoeffs, 5, Sample.RawValue);
    }
    if (SubtractOffset)
        c -= PassSettings().TempOffset.Value;
    // The limits apply to °C after the offset. A freeze variant is not tested and keeps the
    // UvResult of a new sample.
    if (!freeze && OutOfRangeTests)
        Sample.UvResult = TestTempUvOOR(c, Oor.Uv);

    // Set after the UV test, so without the fixed value the reference temperature is the one the
    // sample finally shows.
    Sample.Tref = UseFixedTref ? PassSettings().FixedTref : c;
    Sample.Celsius = c;
    Sample.Celsius2 = c;
    Sample.Value = inTemperatureUnit(TempUnitSetting, c);
    Sample.Value2 = Sample.Value;
}

Extended ConvertTiSample(uint16_t Raw, Extended& TiCelsius, const TCalibCoeffs& Coeffs, bool LinearEstimation,
                         bool SubtractOffset, uint8_t& UvResult, uint8_t& DvResult, TOOR& Oor,
                         bool UseFixedTref, TConversionState& State) {
    DvResult = TestTiDvOOR(Raw, State.PassDvSource, Oor.Dv);
    Extended v = 0;
    if (DvResult != OorInRange && LinearEstimation && State.TiLinearLine) {
        v = Raw * State.TiLinearLine->Slope + State.TiLinearLine->Intercept;
        ++State.TiLinearEstimates;
    } else {
        const Extended x =
            DvResult != OorInRange ? static_cast<Extended>(Oor.Dv.Value) : static_cast<Extended>(Raw);
        // EvalCalibPolynomial's sum, inline: of the constant degree it unrolls, and a call from
        // one exported function to another is never inlined here.
        v = TUtilConv::PolySum(Coeffs, 5, x, Coeffs[0]);
    }
    if (SubtractOffset)
        v -= PassSettings().TiOffset.Value;
    // Assigned before the UV test, so a change the test makes to v reaches the returned value but
    // not the temperature that corrects T and P. The fixed temperature replaces the sample's only
    // if the caller asks for it, the model has pressure and the setting is on.
    TiCelsius =
        (UseFixedTref && modelHasPressure() && PassSettings().FixedTrefOn) ? PassSettings().FixedTref : v;
    UvResult = TestTiUvOOR(v, Oor.Uv);
    return inTemperatureUnit(TiUnitSetting, v);
}

// --- Pressure of the tic models ----------------------------------------------------------------

void ConvertPressureValue(TPressureResult& Pressure, bool AllowUserGravity, TOOR& Oor, bool SubtractOffset,
                          Extended TempF, Extended Volt, const TConversionState& State) {
    const TCalibCoeffs& a = State.PressCoeffs;
    const Extended f = TempF;
    // The pressure is quadratic in Volt, and each of its three coefficients is quadratic in the
    // Fahrenheit temperature. The set is stored from the highest power down, a[0] belonging to f
    // squared, the reverse of the order EvalCalibPolynomialD uses.
    const Extended k1 = a[2] + a[1] * f + a[0] * f * f;
    const Extended k2 = a[5] + a[4] * f + a[3] * f * f;
    const Extended k3 = a[8] + a[7] * f + a[6] * f * f;
    const Extended psi = k3 + k2 * Volt + k1 * Volt * Volt;
    Extended bar = psi / PsiPerBar;
    // Only the ES model's constants carry the "Pcor" set; any other model would add whatever an
    // earlier recorder left in the slot.
    if (CurrentLogger && CurrentLogger->GetLoggerType() == MoorlinESnr && CurrentLogger->SerialNumber >= 6)
        bar += EvalCalibPolynomialD(State.PcorCoeffs, 1, bar);
    if (SubtractOffset)
        bar -= PassSettings().PressOffset.Value;
    // Reads the global ConvertedTime, which therefore has to stand at this measurement's time
    // before the call. Rate is in bar per second.
    if (PassSettings().PressureDrift.On)
        bar += ConvertedTime.Seconds * PassSettings().PressureDrift.Rate;
    // Taken before the change of unit, the UV test and the zeroing of negative values, so it stays
    // in bar for any display unit and can be negative when the shown value is 0.
    Pressure.PressureBar = bar;

    Extended value = bar;
    switch (PressUnitSetting.Unit) {
    case PressUnitMetre:
    case PressUnitFathom:
        value *= (AllowUserGravity && PassSettings().UseUserGravity) ? PassSettings().UserDepthFactor
                                                                     : StdDepthFactor;
        if (PassSettings().UseSeawaterDensity)
            value *= SeawaterFactor;
        // Depths are tested in metres for both units; fathoms are divided out only afterwards, so
        // one set of limits serves both.
        Pressure.UvResult = TestPressUvOOR(value, Oor.Uv);
        if (PressUnitSetting.Unit == PressUnitFathom)
            value /= MetresPerFathom;
        break;
    default:
        Pressure.UvResult = TestPressBarUvOOR(value, Oor.Uv);
        // In psi the sensor's own reading is shown, before offset, serial correction and drift.
        if (PressUnitSetting.Unit == PressUnitPsi)
            value = psi;
        break;
    }
    if (PassSettings().ZeroNegativePressure && value < 0)
        value = 0;
    Pressure.Value = value;
    Pressure.Result = value;
}

void ConvertTicRecord(uint16_t RawTi, uint16_t RawT, uint16_t RawP, TTicRecord& Rec, bool TiLinear,
                      bool TiOffset, bool POffset, bool TOffset, bool ApplyPressureDefinitions, TOOR& TiOor,
                      TOOR& POor, TOOR& TOor, TConversionState& State) {
    // Starts from an empty record, so nothing of the previous measurement survives in a field that
    // is not set below.
    Rec = TTicRecord{};
    Rec.Ti = ConvertTiSample(RawTi, Rec.TiCelsius, State.TiCoeffs, TiLinear, TiOffset, Rec.TiUvResult,
                             Rec.TiDvResult, TiOor, ApplyPressureDefinitions, State);

    // The reference temperature's DV test is the record's; its value is UV-tested once, below.
    TTemperatureSample reference;
    TOOR referenceOor = TOor;
    ConvertTemperatureSample(false, nullptr, 0, reference, false, TOffset, referenceOor, false, RawT, State);
    // Only the Dv half goes back. The Uv half of the copy is dropped, so TOor.Uv is first used by
    // ConvertTemperatureValue below.
    TOor.Dv = referenceOor.Dv;
    const Extended tc = reference.Celsius;

    // With the correction switched off the count passes unchanged and CorrTDelta comes out as 0.
    Rec.RawT = RawT;
    Rec.CorrT = PassSettings().TiCorrectionOffT
                    ? static_cast<Extended>(RawT)
                    : TUtilConv::PolyDifference(
                          State.TticCoeffs, 4,
                          {.X1 = tc, .A1 = static_cast<Extended>(RawT), .X2 = Rec.TiCelsius, .A2 = 0});
    Rec.CorrT = clampedCount(Rec.CorrT);
    Rec.CorrTRound = RoundHalfEven(Rec.CorrT);
    // The change in whole counts: 2000 corrected to 2003.4 is rounded to 2003 and gives 3.
    Rec.CorrTDelta = Rec.CorrTRound - RawT;

    Rec.CorrP = PassSettings().TiCorrectionOffP
                    ? static_cast<Extended>(RawP)
                    : TUtilConv::PolyDifference(
                          State.PticCoeffs, 4,
                          {.X1 = tc, .A1 = static_cast<Extended>(RawP), .X2 = Rec.TiCelsius, .A2 = 0});
    Rec.CorrP = clampedCount(Rec.CorrP);
    Rec.Pressure.CorrectedCode = static_cast<int32_t>(RoundHalfEven(Rec.CorrP));
    Rec.Pressure.CodeCorrection = int64_t{Rec.Pressure.CorrectedCode} - RawP;

    // The tic polynomials inline, as EvalCalibPolynomial sums them (see ConvertTiSample).
    Rec.TOhm = TUtilConv::PolySum(State.T2ohmCoeffs, 3, Rec.CorrT, State.T2ohmCoeffs[0]);
    ConvertTemperatureValue(TOor, Rec.T, Rec.TCelsius, TOffset, Rec.TUvResult, Rec.TOhm, State);
    Rec.PVolt = TUtilConv::PolySum(State.P2voltCoeffs, 1, Rec.CorrP, State.P2voltCoeffs[0]);

    // ConvertPressureValue expects °F. The MoorlinESnr model compensates its pressure with the T
    // temperature just computed, the others with the Ti temperature.
    const Extended f = CelsiusToFahrenheit(currentModel() == MoorlinESnr ? Rec.TCelsius : Rec.TiCelsius);
    ConvertPressureValue(Rec.Pressure, ApplyPressureDefinitions, POor, POffset, f, Rec.PVolt, State);
}

void ConvertTdTicRecord(uint16_t RawTi, uint16_t RawT, uint16_t RawP, TTdTicRecord& Rec, bool TiLinear,
                        bool TLinear, bool TiOffset, bool POffset, bool TOffset,
                        std::vector<uint16_t>* RawList, bool RecordRaw, TOOR& TiOor, TOOR& POor, TOOR& TOor,
                        bool AllowUserGravity, int32_t Index, bool ApplyPressureDefinitions,
                        TConversionState& State) {
    Rec = TTdTicRecord{};
    Rec.RawT = RawT;
    Rec.Ti = ConvertTiSample(RawTi, Rec.TiCelsius, State.TiCoeffs, TiLinear, TiOffset, Rec.TiUvResult,
                             Rec.TiDvResult, TiOor, ApplyPressureDefinitions, State);

    // The uncorrected count only gives the reference temperature; the corrected count's
    // sample below is the one that is tested and counted.
    TTemperatureSample reference;
    TOOR referenceOor = TOor;
    // The reference call can raise the counter of linear estimates. It is put back afterwards, so
    // a record adds at most one, from the sample of the corrected count.
    const int32_t estimates = State.TempLinearEstimates;
    ConvertTemperatureSample(RecordRaw, RawList, Index, reference, TLinear, TOffset, referenceOor,
                             ApplyPressureDefinitions, RawT, State);
    State.TempLinearEstimates = estimates;
    const Extended tc = reference.Celsius;

    // Goes from the reference temperature to the Ti temperature, so both have to be known by now.
    Rec.CorrT = PassSettings().TiCorrectionOffT
                    ? static_cast<Extended>(RawT)
                    : TUtilConv::PolyDifference(
                          State.TticCoeffs, 5,
                          {.X1 = tc, .A1 = static_cast<Extended>(RawT), .X2 = Rec.TiCelsius, .A2 = 0});
    Rec.CorrT = clampedCount(Rec.CorrT);
    Rec.CorrTRound = RoundHalfEven(Rec.CorrT);
    Rec.CorrTDelta = Rec.CorrTRound - RawT;

    // No list is passed: the reference call has dealt with the raw counts already, and a corrected
    // count must not get among them. CorrTRound lies within 0 to 65535, so the cast loses nothing.
    ConvertTemperatureSample(false, nullptr, Index, Rec.Temperature, TLinear, TOffset, TOor,
                             ApplyPressureDefinitions, static_cast<uint16_t>(std::llabs(Rec.CorrTRound)),
                             State);
    // RawValue can be a replacement or the result of a polynomial, so it is clamped and rounded
    // before it becomes a word.
    Rec.RawWord = static_cast<uint16_t>(std::llabs(RoundHalfEven(clampedCount(Rec.Temperature.RawValue))));

    const Extended t = Rec.Temperature.Celsius;
    // The first element of PressTrefCoeffs is used as a count here: the temperature polynomial
    // turns it into the reference temperature the P count is corrected to.
    const Extended tr = EvalCalibPolynomial(State.TempCoeffs, 5, State.PressTrefCoeffs[0]);
    Rec.CorrP =
        PassSettings().TiCorrectionOffP
            ? static_cast<Extended>(RawP)
            : TUtilConv::PolyDifference(State.PressTrefCoeffs, 5,
                                        {.X1 = tr, .A1 = static_cast<Extended>(RawP), .X2 = t, .A2 = 0});
    Rec.CorrP = clampedCount(Rec.CorrP);
    Rec.CorrPRound = RoundHalfEven(Rec.CorrP);
    Rec.CorrPDelta = Rec.CorrPRound - RawP;

    const Extended tcorr =
        TUtilConv::LimitTemperature(Index, PassSettings().FreezeDef.UseFreeze, Rec.TiCelsius, State);
    // This second correction starts from CorrPRound, not from RawP: CorrPDelta tells what the
    // first step changed, while PCount and PCountDelta come from this one.
    TUtilConv::ConvertPressure(Rec.Temperature.DvOut, State.PticCoeffs, static_cast<Extended>(Rec.CorrPRound),
                               t, tcorr, State.PressCoeffs, AllowUserGravity, POffset, POor, Rec.Pressure,
                               State);
    Rec.PCount = Rec.Pressure.CorrectedCode;
    Rec.PCountDelta = Rec.Pressure.CodeCorrection;
}

void UnpackThreeWords(uint8_t B0, uint8_t B1, uint8_t B2, uint8_t B3, uint8_t B4, uint8_t B5, uint16_t& W1,
                      uint16_t& W2, uint16_t& W3) {
    // The first two words have their low byte first, the third its high byte first. B0 = 0x34 and
    // B1 = 0x12 give W1 = 0x1234, but B4 = 0x12 and B5 = 0x34 give W3 = 0x1234.
    W1 = static_cast<uint16_t>(B0 | (B1 << 8));
    W2 = static_cast<uint16_t>(B2 | (B3 << 8));
    W3 = static_cast<uint16_t>((B4 << 8) | B5);
}

// --- Salinity ----------------------------------------------------------------------------------

Extended ConductivityRatio(Extended C) {
    // C has to be in mS/cm, the unit of the constant; 42.914 gives the ratio 1.
    return C / 42.914L;
}

namespace {

// PSS-78's terms, split by what they depend on: a conversion meets the same temperatures (one
// per 12-bit code) and pressures again and again, so SalinityOfConductivity keeps each part.
// PracticalSalinity is the same arithmetic in one go.
constexpr std::array<Extended, 6> salinityA{0.0080L, -0.1692L, 25.3851L, 14.0941L, -7.0261L, 2.7081L};
constexpr std::array<Extended, 6> salinityB{0.0005L, -0.0056L, -0.0066L, -0.0375L, 0.0636L, -0.0144L};

// What depends on T (and T15) alone.
struct TSalinityTempTerms {
    Extended Rt = 0;     // rt(T), 0.0001 for 0
    Extended Base = 0;   // 1 + d0 T + d1 T^2: the pressure term's denominator without R
    Extended Slope = 0;  // d2 + d3 T: its factor of R
    Extended Factor = 0; // (T - T15) / (1 + k (T - T15))
};

TSalinityTempTerms salinityTempTerms(Extended T15, Extended T) {
    static constexpr Extended k = 0.0162L;
    static constexpr std::array<Extended, 5> c{0.6766097L, 2.00564e-2L, 1.104259e-4L, -6.9698e-7L,
                                               1.0031e-9L};
    static constexpr std::array<Extended, 4> d{3.426e-2L, 4.464e-4L, 4.215e-1L, -3.107e-3L};
    TSalinityTempTerms t;
    t.Base = 1 + d[0] * T + d[1] * T * T;
    t.Slope = d[2] + d[3] * T;
    t.Rt = c[0] + c[1] * T + c[2] * T * T + c[3] * T * T * T + c[4] * T * T * T * T;
    // Replaced because salinityOf divides by it.
    if (t.Rt == 0)
        t.Rt = 0.0001L;
    const Extended dt = T - T15;
    t.Factor = dt / (1 + k * dt);
    return t;
}

// The pressure term's numerator: |P| (e0 + e1 |P| + e2 |P|^2).
Extended salinityPressureTerm(Extended P) {
    static constexpr std::array<Extended, 3> e{2.070e-5L, -6.370e-10L, 3.989e-15L};
    const Extended p = std::fabs(P);
    return p * (e[0] + e[1] * p + e[2] * p * p);
}

Extended salinityOf(bool PressureCorrection, Extended PressureTerm, const TSalinityTempTerms& T, Extended R) {
    Extended rp = 1 + PressureTerm / (T.Base + T.Slope * R);
    if (rp == 0)
        rp = 0.0001L;
    const Extended ratio = PressureCorrection ? R / (rp * T.Rt) : R / T.Rt;
    // A negative ratio has no real square root, and NaN or infinity would spread through both
    // sums; such input gives salinity 0.
    if (!std::isfinite(ratio) || ratio < 0)
        return 0;

    const Extended root = std::sqrt(ratio);
    Extended sumA = 0;
    Extended sumB = 0;
    // Multiplying by the root each time gives the half powers without calling pow. At ratio 1
    // every power is 1 and sumA is the plain sum of salinityA, 35.
    Extended power = 1; // ratio^(i/2)
    for (size_t i = 0; i < salinityA.size(); ++i) {
        sumA += salinityA[i] * power;
        sumB += salinityB[i] * power;
        power *= root;
    }
    // Factor is 0 when T equals T15, so sumB counts only away from that temperature.
    const Extended s = sumA + T.Factor * sumB;
    return std::isfinite(s) ? s : 0;
}

// The thread's last values of SalinityOfConductivity, made on first use.
struct TSalinityMemos {
    // Two levels: Salinity answers when P, T and C all repeat, and the other two save their part
    // when only some of the inputs do.
    TExactMemo<3> Salinity;
    TExactMemo<1, TSalinityTempTerms> TempTerms;
    TExactMemo<1> PressureTerm;
};

TSalinityMemos& salinityMemos() {
    thread_local std::unique_ptr<TSalinityMemos> memos;
    if (!memos)
        memos = std::make_unique<TSalinityMemos>();
    return *memos;
}

} // namespace

Extended PracticalSalinity(bool PressureCorrection, Extended P, Extended T15, Extended T, Extended R) {
    return salinityOf(PressureCorrection, salinityPressureTerm(P), salinityTempTerms(T15, T), R);
}

Extended SalinityOfConductivity(Extended P, Extended T, Extended C) {
    TSalinityMemos& m = salinityMemos();
    // The keys are the bits of the inputs, with no tolerance, so a hit gives the same result as
    // computing it again.
    const TExtendedBits p = ExtendedBits(P);
    const TExtendedBits t = ExtendedBits(T);
    return m.Salinity.Get({p, t, ExtendedBits(C)}, [&] {
        // T15 is fixed at 15 here and the pressure correction is on, so neither has to be part of
        // a key.
        const TSalinityTempTerms& terms = m.TempTerms.Get({t}, [&] { return salinityTempTerms(15, T); });
        const Extended pressureTerm = m.PressureTerm.Get({p}, [&] { return salinityPressureTerm(P); });
        return salinityOf(true, pressureTerm, terms, ConductivityRatio(C));
    });
}

// --- Pasteurisation ----------------------------------------------------------------------------

namespace {

// A memo of a pure function of a temperature. A pass meets the same few hundred temperatures
// (one per 12-bit code) again and again, so each power or exponential is computed once: the
// value handed out is the very one the function gave, so nothing written changes. Per thread:
// a conversion runs on whichever thread calls it.
class TTemperatureMemo {
public:
    template <class F> Extended get(Extended Key, F Compute) {
        // Mostly the temperature of the measurement before. An empty entry holds a NaN key,
        // which equals nothing (a NaN temperature is computed each time).
        if (last_->Key == Key)
            return last_->Value;
        TEntry& e = entries_[slot(Key)];
        // Temperatures that share a slot push each other out. That costs another computation but
        // cannot give a wrong value, as the key is compared before the entry is used.
        last_ = &e;
        if (e.Key == Key)
            return e.Value;
        e = {Key, Compute(Key)};
        return e.Value;
    }

private:
    // One entry per 12-bit code a temperature can come from.
    static constexpr int Bits = 12;
    struct TEntry {
        Extended Key = std::numeric_limits<Extended>::quiet_NaN();
        Extended Value = 0;
    };
    static std::size_t slot(Extended Key) {
        // The first 8 bytes of the value (the mantissa of the x87 format) and the next 2 (its
        // sign and exponent), where there are that many.
        uint64_t low = 0;
        uint16_t high = 0;
        // Only the bytes that carry the value are hashed: an x87 long double has padding whose
        // contents are not defined, and including it could send equal temperatures to different
        // slots.
        std::memcpy(&low, &Key, sizeof(Extended) < 8 ? sizeof(Extended) : 8);
        if constexpr (sizeof(Extended) >= 10)
            std::memcpy(&high, reinterpret_cast<const unsigned char*>(&Key) + 8, 2);
        // The multiplication carries differences between keys into the upper bits, so the slot is
        // taken from the top 12. That gives 0 to 4095, which fits entries_ exactly.
        const uint64_t h = (low ^ (uint64_t{high} << 48) ^ (low >> 29)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> (64 - Bits));
    }
    std::array<TEntry, std::size_t{1} << Bits> entries_{};
    // Points into this object's own array, so a memo must not be copied or moved; threadMemo keeps
    // each one behind a pointer. Starting at the first entry is fine because its NaN key matches
    // nothing.
    TEntry* last_ = entries_.data();
};

// The thread's memo, made on first use (the tables stay off the threads that never convert).
TTemperatureMemo& threadMemo(int Which) {
    // The pasteurisation powers and the CO2 exponentials need a memo each, since the key is the
    // temperature alone and does not tell which function gave the value.
    thread_local std::array<std::unique_ptr<TTemperatureMemo>, 2> memos;
    auto& m = memos[static_cast<std::size_t>(Which)];
    if (!m)
        m = std::make_unique<TTemperatureMemo>();
    return *m;
}

// The factor is 1 at PuReferenceTemperature, so a minute at that temperature adds one unit.
Extended puFactor(Extended TempC) {
    return threadMemo(0).get(TempC, [](Extended t) { return std::pow(PuBase, t - PuReferenceTemperature); });
}

Extended co2Factor(Extended TempC) {
    // Co2GramsPerLitre holds the same expression; the two have to change together, or the column
    // and that function would disagree.
    return threadMemo(1).get(TempC, [](Extended t) { return std::exp(2617.25L / (t + 273.15L) - 10.73797L); });
}

// The texts of one measurement's pasteurisation columns, as the characters of the data file
// (each of them ASCII).
struct TPuTexts {
    bool Active = false; // the pasteurisation recorder: the columns exist
    bool WithCo2 = false;
    // Points into PuChars of the TPasteurisationState, so it has to be used before that state is
    // updated again or goes away. The CO2 text has a buffer of its own.
    const char* Pu = nullptr;
    int PuLength = 0;
    char Co2[MaxValueChars];
    int Co2Length = 0;
};

// The measurement's time is only needed where the time above the limit starts or ends: TimeOf
// gives it then.
template <class TTimeOf>
TPuTexts updatePasteurisation(TTimeOf TimeOf, bool NoCo2, TPasteurisationState& Pu, int32_t IntervalSeconds,
                              Extended PressureBar, Extended TempC, const TDataFileFormat& Format) {
    TPuTexts t;
    // Another recorder or a pressure-only variant gets no columns, and its totals stay untouched.
    if (!isPasteurisationRecorder() || isPressureOnlyVariant())
        return t;
    t.Active = true;

    const bool above = TempC >= PassSettings().PuLimit;
    if (above) {
        // IntervalSeconds is turned into minutes: at factor 1 an interval of 30 seconds adds 0.5.
        // A temperature equal to the limit counts as above it.
        Pu.PuTotal += puFactor(TempC) * IntervalSeconds / 60;
        Pu.SecondsAbove += IntervalSeconds;
    }
    // Below the limit the total, and so its text, stays as it was: formatted again only when
    // the total or the format differs from the one the kept text was made of.
    const int decimals = PuUnitSetting.Unit;
    const char16_t separator = Format.DecimalSeparator.unicode();
    // A negative length marks that no text has been made yet.
    if (Pu.PuCharsLength < 0 || Pu.PuCharsTotal != Pu.PuTotal || Pu.PuCharsDecimals != decimals ||
        Pu.PuCharsSeparator != separator) {
        Pu.PuCharsLength = FormatValueChars(decimals, Pu.PuTotal, Format.DecimalSeparator, Pu.PuChars.data());
        Pu.PuCharsTotal = Pu.PuTotal;
        Pu.PuCharsDecimals = decimals;
        Pu.PuCharsSeparator = separator;
        assignLatin1(Pu.PuValueText, Pu.PuChars.data(), Pu.PuCharsLength);
    }
    t.Pu = Pu.PuChars.data();
    t.PuLength = Pu.PuCharsLength;

    // A time of 0 means not set. Each time is set once, so the pair frames the first stretch above
    // the limit; later stretches still add to PuTotal and SecondsAbove but leave both times alone.
    if (Pu.StartTime == 0 && above)
        Pu.StartTime = TimeOf();
    else if (Pu.EndTime == 0 && Pu.StartTime > 0 && !above)
        Pu.EndTime = TimeOf();

    if (isTemperatureOnlyVariant())
        return t;
    t.WithCo2 = true;
    if (NoCo2) {
        // The text is cut to the buffer if it is longer. Such a measurement does not take part in
        // the CO2 maximum.
        t.Co2Length = static_cast<int>(std::min<qsizetype>(MissingValueText.size(), MaxValueChars));
        for (int i = 0; i < t.Co2Length; ++i)
            t.Co2[i] = MissingValueText[i].toLatin1();
    } else {
        const Extended co2 = co2Factor(TempC) * (PressureBar + 1.013L) * 10;
        t.Co2Length = FormatValueChars(PuUnitSetting.Decimals, co2, Format.DecimalSeparator, t.Co2);
        // Value and text are kept together, so the maximum reads just as it does in its own line.
        // An equal value later on does not replace it.
        if (co2 > Pu.Co2Max) {
            Pu.Co2Max = co2;
            Pu.Co2MaxText = QString::fromLatin1(t.Co2, t.Co2Length);
        }
    }
    return t;
}

// Separator and PU total, then (unless the temperature-only variant) separator and CO2, in the
// fragment's own buffer: one fragment per measurement must not allocate.
void writeFragment(const TPuTexts& t, QChar FieldSeparator, QString& Fragment) {
    if (!t.Active) {
        Fragment.truncate(0); // emptied in its own buffer
        return;
    }
    // Sized exactly before writing: a total "12.5" with CO2 "4.87" takes 1 + 4 + 1 + 4 = 10
    // characters, and the loops below fill each of them.
    Fragment.resize(1 + t.PuLength + (t.WithCo2 ? 1 + t.Co2Length : 0));
    QChar* f = Fragment.data();
    *f++ = FieldSeparator;
    for (int i = 0; i < t.PuLength; ++i)
        *f++ = QLatin1Char(t.Pu[i]);
    if (!t.WithCo2)
        return;
    *f++ = FieldSeparator;
    for (int i = 0; i < t.Co2Length; ++i)
        *f++ = QLatin1Char(t.Co2[i]);
}

} // namespace

Extended Co2GramsPerLitre(Extended TempC, Extended PressureBar) {
    return std::exp(2617.25L / (TempC + 273.15L) - 10.73797L) * (PressureBar + 1.013L) * 10;
}

void UpdatePasteurisation(TDateTime Time, bool NoCo2, QString& Fragment, TPasteurisationState& Pu,
                          int32_t IntervalSeconds, Extended PressureBar, Extended TempC,
                          const TDataFileFormat& Format) {
    writeFragment(updatePasteurisation([Time] { return Time; }, NoCo2, Pu, IntervalSeconds, PressureBar, TempC,
                                       Format),
                  Format.FieldSeparator, Fragment);
}

void UpdatePasteurisation(const TMeasurementTimeState& Time, bool NoCo2, QString& Fragment,
                          TPasteurisationState& Pu, int32_t IntervalSeconds, Extended PressureBar,
                          Extended TempC, const TDataFileFormat& Format) {
    // The date and time are computed only if the call sets the start or the end of the stretch
    // above the limit, which few measurements do.
    writeFragment(updatePasteurisation([&Time] { return MeasurementDateTime(Time); }, NoCo2, Pu, IntervalSeconds,
                                       PressureBar, TempC, Format),
                  Format.FieldSeparator, Fragment);
}

void UpdatePasteurisation(const TMeasurementTimeState& Time, bool NoCo2, std::string& Fragment,
                          TPasteurisationState& Pu, int32_t IntervalSeconds, Extended PressureBar,
                          Extended TempC, const TDataFileFormat& Format) {
    const TPuTexts t = updatePasteurisation([&Time] { return MeasurementDateTime(Time); }, NoCo2, Pu,
                                            IntervalSeconds, PressureBar, TempC, Format);
    // Emptied before the test, so a recorder without these columns does not keep the fragment of
    // an earlier measurement.
    Fragment.clear();
    if (!t.Active)
        return;
    // The separator becomes one Windows-1252 byte; the texts are ASCII and need no conversion.
    const char separator = static_cast<char>(Cp1252::fromUnicodeChar(Format.FieldSeparator.unicode()));
    Fragment.push_back(separator);
    Fragment.append(t.Pu, static_cast<std::size_t>(t.PuLength));
    if (!t.WithCo2)
        return;
    Fragment.push_back(separator);
    Fragment.append(t.Co2, static_cast<std::size_t>(t.Co2Length));
}

// --- Compass -----------------------------------------------------------------------------------

namespace {
struct TSector {
    int16_t Upper; // last heading of the sector
    const char* Text;
};
// The tables must stay sorted by Upper, because the first entry that reaches the heading wins.
// Here 45 gives "0", 46 gives "90", and 316 to 360 come back to "0" through the last entry, which
// closes the circle.
constexpr std::array<TSector, 5> fourSectors{
    {{45, "0"}, {135, "90"}, {225, "180"}, {315, "270"}, {360, "0"}}};
constexpr std::array<TSector, 9> eightSectors{{{23, "0"},
                                               {66, "45"},
                                               {113, "90"},
                                               {156, "135"},
                                               {203, "180"},
                                               {246, "225"},
                                               {293, "270"},
                                               {336, "315"},
                                               {360, "0"}}};
constexpr std::array<TSector, 17> sixteenSectors{{{11, "0"},
                                                  {33, "23"},
                                                  {56, "45"},
                                                  {78, "68"},
                                                  {101, "90"},
                                                  {123, "113"},
                                                  {146, "135"},
                                                  {168, "157"},
                                                  {191, "180"},
                                                  {213, "203"},
                                                  {236, "225"},
                                                  {258, "248"},
                                                  {281, "270"},
                                                  {303, "293"},
                                                  {326, "315"},
                                                  {348, "338"},
                                                  {360, "0"}}};

template <size_t N> const char* sectorText(const std::array<TSector, N>& sectors, int64_t heading) {
    for (const TSector& s : sectors)
        if (heading <= s.Upper)
            return s.Text;
    // Reached only by a heading above the last Upper of 360, which HeadingSectorText has already
    // turned away.
    return "0";
}
} // namespace

void HeadingSectorText(uint8_t Mode, QString& S, int64_t Heading) {
    // A heading outside the circle gets the text of heading 0. Any Mode other than 0 and 1 uses
    // the sixteen sectors.
    if (Heading < 0 || Heading > 360) {
        S = QStringLiteral("0");
        return;
    }
    const char* text = Mode == 0   ? sectorText(fourSectors, Heading)
                       : Mode == 1 ? sectorText(eightSectors, Heading)
                                   : sectorText(sixteenSectors, Heading);
    S = QString::fromLatin1(text);
}

// --- Formatting --------------------------------------------------------------------------------

int FormatValueChars(int Decimals, Extended Value, QChar DecimalSeparator, char* Out) {
    // NaN, infinities and values beyond the limit become four underscores, which also keeps the
    // scaling below within int64. Out gets no terminating zero, so callers must use the returned
    // length.
    if (!std::isfinite(Value) || Value > MaxFormattedValue || Value < -MaxFormattedValue) {
        std::memcpy(Out, "____", 4);
        return 4;
    }
    static constexpr std::array<int64_t, MaxValueDecimals + 1> scale{1, 10, 100, 1000, 10000, 100000};
    const int d = std::clamp(Decimals, 0, MaxValueDecimals);
    // At most 1e6 * 1e5, well inside int64.
    const int64_t scaled = RoundHalfEven(Value * static_cast<Extended>(scale[d]));
    // The value is rounded half to even as a whole number of its last decimals: 0.125 with 2
    // decimals is 12.5, then 12, and prints as "0.12".
    const uint64_t magnitude = scaled < 0 ? static_cast<uint64_t>(-scaled) : static_cast<uint64_t>(scaled);
    const auto unit = static_cast<uint64_t>(scale[d]);

    // The whole part (at least one digit, "0" too), then the separator and Decimals digits.
    char* const end = Out + MaxValueChars;
    char* p = Out;
    // The sign is that of the rounded number, so -0.004 with 2 decimals prints as "0.00" without a
    // minus.
    if (scaled < 0)
        *p++ = '-';
    // For -1.05 with 2 decimals the magnitude is 105: 105 / 100 writes "1", the remainder 5 has
    // one digit, and one zero is put before it to give "05".
    p = std::to_chars(p, end, magnitude / unit).ptr;
    if (d > 0) {
        // The formatter writes "." and no ","; FixDecimalSeparator would turn it into "," for
        // the "," separator and leave it for any other.
        *p++ = DecimalSeparator == u',' ? ',' : '.';
        char digits[MaxValueDecimals];
        char* const last = std::to_chars(digits, digits + MaxValueDecimals, magnitude % unit).ptr;
        const auto count = static_cast<int>(last - digits);
        p = std::fill_n(p, d - count, '0'); // the fraction's leading zeros
        p = std::copy(digits, last, p);
    }
    return static_cast<int>(p - Out);
}

void FormatValue(int Decimals, QString& S, Extended Value) {
    char buf[MaxValueChars];
    assignLatin1(S, buf, FormatValueChars(Decimals, Value, u'.', buf));
}

QString FormatValue(int Decimals, Extended Value) {
    QString s;
    FormatValue(Decimals, s, Value);
    return s;
}

void FormatValueFixed(int Decimals, QString& S, Extended Value) {
    FormatValue(Decimals, S, Value);
    // No separator is passed in, so FixDecimalSeparator decides; the overload below writes the
    // caller's at once and needs no second step.
    FixDecimalSeparator(S);
}

void FormatValueFixed(int Decimals, QString& S, Extended Value, QChar DecimalSeparator) {
    char buf[MaxValueChars];
    assignLatin1(S, buf, FormatValueChars(Decimals, Value, DecimalSeparator, buf));
}

void AppendValueFixed(std::string& Line, QChar Separator, int Decimals, Extended Value, QChar DecimalSeparator) {
    // One more character than a value can take, for the separator in front; both go to the line in
    // a single append.
    char text[MaxValueChars + 1];
    text[0] = static_cast<char>(Cp1252::fromUnicodeChar(Separator.unicode()));
    const int n = FormatValueChars(Decimals, Value, DecimalSeparator, text + 1);
    Line.append(text, static_cast<std::size_t>(n + 1));
}

// Here and in the functions below only the decimals come from the unit setting; Value must already
// be in that unit.
void FormatTemperatureText(QString& S, Extended Value) {
    FormatValueFixed(TempUnitSetting.Decimals, S, Value);
}
void FormatTiText(QString& S, Extended Value) {
    FormatValueFixed(TiUnitSetting.Decimals, S, Value);
}
void FormatPressureText(QString& S, Extended Value) {
    FormatValueFixed(PressUnitSetting.Decimals, S, Value);
}
void FormatSalinityText(QString& S, Extended Value) {
    FormatValueFixed(SalUnitSetting.Decimals, S, Value);
}
void FormatLightText(QString& S, Extended Value) {
    FormatValueFixed(LightUnitSetting.Decimals, S, Value);
}
