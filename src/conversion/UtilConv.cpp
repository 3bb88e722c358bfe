#include "conversion/UtilConv.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ExactMemo.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "conversion/UnitConversions.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"
#include "recorder/Recorder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

namespace {

// Codes are words; a corrected code is kept inside them before it is rounded or tested.
constexpr int32_t CodeMin = 0;
constexpr int32_t CodeMax = 65535;

Extended clampedCode(Extended r) {
    TUtilConv::Clamp(r, CodeMin, CodeMax);
    return r;
}

// The terms Coeffs[i] * X^i of PolySum(Coeffs, 5, X, A), each as PolySum works it out, kept
// for the last coefficients and X: the pressure correction adds the same terms at the
// reference temperature to every code of a pass, so only the sums are left to do, in
// PolySum's order. Per thread: a conversion runs on whichever thread calls it.
class TPolyTerms {
public:
    Extended Sum(const TCalibCoeffs& Coeffs, const Extended& X, Extended A) {
        if (!valid_ || !sameBits(X, x_) || !sameCoeffs(Coeffs)) {
            Extended power = 1;
            bool numbers = !std::isnan(X);
            for (std::size_t i = 1; i <= Degree; ++i) {
                power *= X;
                terms_[i] = Coeffs[i] * power;
                coeffs_[i] = bitsOf(Coeffs[i]);
                numbers = numbers && !std::isnan(Coeffs[i]);
            }
            x_ = bitsOf(X);
            // A NaN X or coefficient never matches: such a polynomial is worked out each time.
            valid_ = numbers;
        }
        Extended sum = A;
        for (std::size_t i = 1; i <= Degree; ++i)
            sum += terms_[i];
        return sum;
    }

private:
    static constexpr std::size_t Degree = 5;
    // The bytes that hold the value (the x87 format pads 10 to 16). Equal bytes are the same
    // value with the same sign (a zero's sign can reach a sum of zeros); two encodings of one
    // value only cost a recomputation. Compared as integers: a floating-point test of the sign
    // stalls the pipeline on every measurement.
    struct TBits {
        uint64_t Low = 0;
        uint64_t High = 0;
        bool operator==(const TBits&) const = default;
    };
    static constexpr std::size_t ValueBytes = sizeof(Extended) < 10 ? sizeof(Extended) : 10;
    // Read from where the value is stored: a value spilled from the FPU and read back at once
    // as integers waits for the store.
    static TBits bitsOf(const Extended& V) {
        TBits b;
        if constexpr (ValueBytes == 10) {
            uint16_t high = 0;
            std::memcpy(&b.Low, &V, 8);
            std::memcpy(&high, reinterpret_cast<const unsigned char*>(&V) + 8, 2);
            b.High = high;
        } else {
            std::memcpy(&b.Low, &V, ValueBytes < 8 ? ValueBytes : 8);
            if constexpr (ValueBytes > 8)
                std::memcpy(&b.High, reinterpret_cast<const unsigned char*>(&V) + 8, ValueBytes - 8);
        }
        return b;
    }
    static bool sameBits(const Extended& V, const TBits& B) { return bitsOf(V) == B; }
    bool sameCoeffs(const TCalibCoeffs& Coeffs) const {
        for (std::size_t i = 1; i <= Degree; ++i)
            if (!sameBits(Coeffs[i], coeffs_[i]))
                return false;
        return true;
    }
    bool valid_ = false;
    TBits x_;
    std::array<TBits, Degree + 1> coeffs_{};
    std::array<Extended, Degree + 1> terms_{};
};

// Bodies of ClampToOorLimits and UseTempCorrection, inlined into the pressure path that runs
// them once a measurement (a call from one exported function to another is never inlined here).
inline bool clampToOorLimits(Extended Value, Extended& Replacement, TConversionState& State) {
    Replacement = Value;
    if (!PassSettings().TocrMode.LimitCorrection)
        return false;
    const int32_t lower = std::min(CurrentRecorder().TempCalRange.ValueAtMin, CurrentRecorder().TempCalRange.ValueAtMax);
    const int32_t upper = std::max(CurrentRecorder().TempCalRange.ValueAtMin, CurrentRecorder().TempCalRange.ValueAtMax);
    if (Value >= upper)
        Replacement = upper;
    else if (Value <= lower)
        Replacement = lower;
    else
        return false;
    ++State.LimitTempCorrections;
    return true;
}

inline bool useTempCorrection(bool TempOutside) {
    if (PassSettings().PressTempCorrectionOff)
        return false;
    return !(TempOutside && PassSettings().TocrMode.NoCorrection);
}

} // namespace

namespace {

// The polynomials of the conductivity chain, kept per thread for the constants they were
// made of. The raw code's side of a circuit correction keeps its terms at the reference
// temperature (PolySum's order: the code, then each term); the temperature's side, the
// calibration of a corrected code and the salinity are mostly what the measurement before
// had (ExactMemo's last values).
struct TConductivityMemos {
    static constexpr std::size_t Degree = 5;
    // The constants the memos were made of, as their bytes.
    TCalibCoeffs CondTref{}, SalTref{}, Cond{};
    Extended RefTemp = 0;
    uint8_t CondDegree = 0;
    bool Valid = false;
    std::array<Extended, Degree + 1> TermsA{}, TermsB{};
    // The calibration's degree without its trailing +0 coefficients (a fit of a lower degree
    // fills the rest of its 12 with zeros).
    uint8_t CondTermsUsed = 0;
    TExactMemo<1> TempSideA, TempSideB, Conductivity;

    bool sameConstants(const TConversionState& S, const Extended& Ref, uint8_t Deg) const {
        return Valid && Deg == CondDegree && ExtendedBits(Ref) == ExtendedBits(RefTemp) &&
               std::memcmp(&S.CondTrefCoeffs, &CondTref, sizeof CondTref) == 0 &&
               std::memcmp(&S.SalTrefCoeffs, &SalTref, sizeof SalTref) == 0 &&
               std::memcmp(&S.CondCoeffs, &Cond, sizeof Cond) == 0;
    }
    static void keepTerms(const TCalibCoeffs& Coeffs, const Extended& X,
                          std::array<Extended, Degree + 1>& Terms) {
        Extended power = 1;
        for (std::size_t i = 1; i <= Degree; ++i) {
            power *= X;
            Terms[i] = Coeffs[i] * power;
        }
    }
    // PolySum(Cond, CondDegree, X, Cond[0]). For a code (0..65535, not -0) each power is finite
    // and not negative, so each trailing term is +0: adding them leaves the sum as it is,
    // except a -0 becomes +0, which one addition of +0 does as well.
    Extended conductivity(Extended X) const {
        if (CondTermsUsed < std::min<uint8_t>(CondDegree, MaxCalibDegree) && X >= 0 && X <= 65535 &&
            !std::signbit(X))
            return TUtilConv::PolySum(Cond, CondTermsUsed, X, Cond[0]) + 0.0L;
        return TUtilConv::PolySum(Cond, CondDegree, X, Cond[0]);
    }
    // PolySum(Coeffs, 5, RefTemp, Code) of the kept terms.
    static Extended codeSide(const std::array<Extended, Degree + 1>& Terms, Extended Code) {
        Extended sum = Code;
        for (std::size_t i = 1; i <= Degree; ++i)
            sum += Terms[i];
        return sum;
    }
};

TConductivityMemos& conductivityMemos(const TConversionState& State, const Extended& RefTemp,
                                      uint8_t Degree) {
    thread_local std::unique_ptr<TConductivityMemos> memos;
    if (!memos)
        memos = std::make_unique<TConductivityMemos>();
    TConductivityMemos& m = *memos;
    if (!m.sameConstants(State, RefTemp, Degree)) {
        std::memcpy(&m.CondTref, &State.CondTrefCoeffs, sizeof m.CondTref);
        std::memcpy(&m.SalTref, &State.SalTrefCoeffs, sizeof m.SalTref);
        std::memcpy(&m.Cond, &State.CondCoeffs, sizeof m.Cond);
        m.RefTemp = RefTemp;
        m.CondDegree = Degree;
        m.CondTermsUsed = std::min<uint8_t>(Degree, MaxCalibDegree);
        while (m.CondTermsUsed > 0 && ExtendedBits(m.Cond[m.CondTermsUsed]) == ExtendedBits(0.0L))
            --m.CondTermsUsed;
        m.Valid = true;
        TConductivityMemos::keepTerms(State.CondTrefCoeffs, RefTemp, m.TermsA);
        TConductivityMemos::keepTerms(State.SalTrefCoeffs, RefTemp, m.TermsB);
        for (auto* memo : {&m.TempSideA, &m.TempSideB, &m.Conductivity})
            memo->Clear();
    }
    return m;
}

} // namespace

Extended TUtilConv::LimitTemperature(int32_t N, bool UseFreeze, Extended T, TConversionState& State) {
    if (UseFreeze && PassSettings().FreezeDef.From <= N && N <= PassSettings().FreezeDef.To)
        return PassSettings().FreezeDef.Temp;
    Extended replacement = T;
    if (clampToOorLimits(T, replacement, State))
        return replacement;
    return T;
}

bool TUtilConv::UseTempCorrection(bool TempOutside) {
    return useTempCorrection(TempOutside);
}

void TUtilConv::ConvertConductivity(bool SingleSet, uint16_t RefCode1, Extended RefTemp, Extended RawCode,
                                    Extended Temp1, Extended Temp2, uint16_t RefCode2,
                                    bool DisableCircuitCorrection, uint8_t DvSource, uint8_t Degree,
                                    int32_t MeasurementNo, Extended Pressure, bool OffsetOn, TOOR& Oor,
                                    TConductivityResult& Res, const TConversionState& State) {
    TConductivityMemos& m = conductivityMemos(State, RefTemp, Degree);
    // PolyDifference(CondTrefCoeffs, 5, {RefTemp, RawCode, Temp1, 0}), each side kept.
    const Extended r1 =
        TConductivityMemos::codeSide(m.TermsA, RawCode) -
        m.TempSideA.Get({ExtendedBits(Temp1)}, [&] { return PolySum(State.CondTrefCoeffs, 5, Temp1, 0); });
    Extended r = r1;
    // Equal reference codes leave nothing to interpolate between: the set-A correction alone,
    // as with one set (a slope of 1 would add the code's distance from RefCode1 twice).
    if (!SingleSet && RefCode1 != RefCode2) {
        const Extended r2 =
            TConductivityMemos::codeSide(m.TermsB, RawCode) -
            m.TempSideB.Get({ExtendedBits(Temp2)}, [&] { return PolySum(State.SalTrefCoeffs, 5, Temp2, 0); });
        const Extended slope =
            (r2 - r1) / (static_cast<Extended>(RefCode2) - static_cast<Extended>(RefCode1));
        r = r1 - slope * RefCode1 + slope * RawCode;
    }

    r = clampedCode(r);
    Res.CorrectedCode = static_cast<int32_t>(RoundHalfEven(r));
    Res.CodeCorrection = static_cast<int32_t>(RoundHalfEven(r - RawCode));

    if (DisableCircuitCorrection)
        r = clampedCode(RawCode);

    Res.DvResult = TestCondDvOOR(static_cast<uint16_t>(RoundHalfEven(r)), DvSource, Oor.Dv);
    if (Res.DvResult != OorInRange)
        r = Oor.Dv.Value;

    Res.Conductivity = m.Conductivity.Get({ExtendedBits(r)}, [&] { return m.conductivity(r); });
    if (Res.Conductivity < 0)
        Res.Conductivity = 0;

    if (OffsetOn && MeasurementNo >= PassSettings().SalOffset.FromPoint)
        Res.Conductivity -= PassSettings().SalOffset.Value;
    if (PassSettings().ConductivityDrift.On && MeasurementNo >= PassSettings().ConductivityDrift.FromPoint)
        Res.Conductivity += ConvertedTime.Seconds * PassSettings().ConductivityDrift.Rate;

    if (SalUnitSetting.Unit == SalUnitConductivity)
        Res.CondUvResult = TestCondUvOOR(Res.Conductivity, Oor.Uv);

    Res.Salinity = SalinityOfConductivity(Pressure, Temp1, Res.Conductivity);
    if (SalUnitSetting.Unit == SalUnitSalinity)
        Res.SalUvResult = TestSalUvOOR(Res.Salinity, Oor.Uv);
    Clamp(Res.Salinity, 0, 100);
}

void TUtilConv::ConvertPressure(bool TempOutside, const TCalibCoeffs& CorrCoeffs, Extended RawCode,
                                Extended RefTemp, Extended Temp, const TCalibCoeffs& Coeffs,
                                bool Reconversion, bool OffsetOn, TOOR& Oor, TPressureResult& Res,
                                TConversionState& State) {
    Extended r = RawCode;
    if (useTempCorrection(TempOutside)) {
        // PolyDifference(CorrCoeffs, 5, {RefTemp, RawCode, Temp, 0}), the reference side's terms kept.
        thread_local TPolyTerms reference;
        r = reference.Sum(CorrCoeffs, RefTemp, RawCode) - PolySum(CorrCoeffs, 5, Temp, 0);
    }
    r = clampedCode(r);
    Res.CorrectedCode = static_cast<int32_t>(RoundHalfEven(r));
    Res.CodeCorrection = RoundHalfEven(static_cast<Extended>(Res.CorrectedCode) - RawCode);

    Res.DvResult = TestPressDvOOR(static_cast<uint16_t>(Res.CorrectedCode), State.PassDvSource, Oor.Dv);
    // Worked out in a local and stored once: each store of an Extended to the result is slow.
    Extended value;
    if (Res.DvResult != OorInRange && State.PressLinearLine) {
        value = State.PressLinearLine->Slope * r + State.PressLinearLine->Intercept;
        ++State.PressLinearEstimates;
    } else {
        if (Res.DvResult != OorInRange)
            r = Oor.Dv.Value;
        value = PolySum(Coeffs, 5, r, Coeffs[0]);
    }

    if (OffsetOn)
        value -= PassSettings().PressOffset.Value;
    if (PassSettings().PressureDrift.On)
        value += ConvertedTime.Seconds * PassSettings().PressureDrift.Rate;

    Res.PressureBar = value;
    Res.SalinityPressure =
        (PassSettings().UserSalinityPressureOn ? PassSettings().CtReferencePressure : value) * 10;

    switch (PressUnitSetting.Unit) {
    case PressUnitMetre:
    case PressUnitFathom:
        value *=
            (Reconversion && PassSettings().UseUserGravity) ? PassSettings().UserDepthFactor : StdDepthFactor;
        if (PassSettings().UseSeawaterDensity)
            value *= SeawaterFactor;
        Res.UvResult = TestPressUvOOR(value, Oor.Uv);
        if (PressUnitSetting.Unit == PressUnitFathom)
            value /= MetresPerFathom;
        break;
    default:
        Res.UvResult = TestPressBarUvOOR(value, Oor.Uv);
        if (PressUnitSetting.Unit == PressUnitPsi)
            value *= PsiPerBar;
        break;
    }

    if (PassSettings().ZeroNegativePressure && value < 0)
        value = 0;
    Res.Value = value;
    Res.Result = value;
}

void TUtilConv::Unpack12Bit(uint8_t B0, uint8_t B1, uint8_t B2, uint16_t& W1, uint16_t& W2) {
    const std::array<uint8_t, 3> src{B0, B1, B2};
    std::array<uint8_t, 4> dst{};
    Split12Bit(src, dst);
    W1 = static_cast<uint16_t>(dst[0] | (dst[1] << 8));
    W2 = static_cast<uint16_t>(dst[2] | (dst[3] << 8));
}

void TUtilConv::Split12Bit(std::span<const uint8_t, 3> Src, std::span<uint8_t, 4> Dst) {
    Dst[0] = Src[1];
    Dst[1] = static_cast<uint8_t>(Src[2] >> 4);
    Dst[2] = Src[0];
    Dst[3] = static_cast<uint8_t>(Src[2] & 15);
}

void TUtilConv::Pack12Bit(std::span<const uint8_t, 4> Src, std::span<uint8_t, 3> Dst) {
    Dst[0] = Src[2];
    Dst[1] = Src[0];
    Dst[2] = static_cast<uint8_t>((Src[1] << 4) | (Src[3] & 15));
}

void TUtilConv::Pack12BitB(std::span<const uint8_t, 4> Src, std::span<uint8_t, 3> Dst) {
    Dst[0] = Src[0];
    Dst[1] = Src[2];
    Dst[2] = static_cast<uint8_t>((Src[3] << 4) | (Src[1] & 15));
}

bool ClampToOorLimits(Extended Value, Extended& Replacement, TConversionState& State) {
    return clampToOorLimits(Value, Replacement, State);
}
