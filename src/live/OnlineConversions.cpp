/*
 * Turns raw recorder counts into temperatures, loads, pressures, light values and tilt angles with
 * the calibration polynomials of the state passed in. Pressure, light and the tilt of older
 * firmware first correct the count for temperature, so the sample's temperature in °C has to be
 * worked out before them. Tilt from firmware 4 on takes its axis ranges from CurrentRecorder()
 * instead of the state.
 */
#include "live/OnlineConversions.h"

#include "conversion/ConversionSettings.h"
#include "conversion/TiltRecords.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/Statistics.h"
#include "recorder/CalibRanges.h"
#include "recorder/Recorder.h"

Extended OnlineTemperatureC(uint16_t Raw, const TConversionState& State) {
    return EvalCalibPolynomial(State.TempCoeffs, 5, Raw);
}

Extended OnlineFreezeTemperatureC(uint16_t Raw, const TConversionState& State) {
    return EvalCalibPolynomial(State.TempCoeffs, 5, EvalCalibPolynomial(State.PressCoeffs, 2, Raw));
}

Extended OnlineTemperatureInUnit(Extended Celsius, uint8_t TempUnit) {
    return TempUnit == 1 ? Celsius * 1.8L + 32 : Celsius;
}

Extended OnlineLoadKg(uint16_t Raw, const TConversionState& State) {
    return EvalCalibPolynomial(State.PressCoeffs, 5, Raw);
}

Extended OnlinePressure(uint16_t Raw, Extended TempC, const TConversionState& State,
                        const TOnlinePressureSwitches& Switches) {
    // The first coefficient is itself a raw temperature code, so it goes through TempCoeffs to
    // become the reference in °C.
    const Extended tref = EvalCalibPolynomial(State.TempCoeffs, 5, State.PressTrefCoeffs[0]);
    Extended r = TUtilConv::PolyDifference(State.PressTrefCoeffs, 5, {tref, Extended(Raw), TempC, 0});
    // This limits the code, not the pressure: the polynomial can still give a negative value at 0,
    // hence the separate ZeroNegative test at the end.
    if (r < 0)
        r = 0;
    Extended p = EvalCalibPolynomial(State.PressCoeffs, 5, r);
    switch (Switches.Unit) {
    case 1:
    // Fathoms share the metre path: bar becomes metres, with the seawater factor if set, and is
    // divided afterwards.
    case 2:
        p *= StdDepthFactor;
        if (Switches.Seawater)
            p *= SeawaterFactor;
        if (Switches.Unit == 2)
            p /= MetresPerFathom;
        break;
    case 3:
        p *= PsiPerBar;
        break;
    default:
        break;
    }
    if (Switches.ZeroNegative && p < 0)
        p = 0;
    return p;
}

Extended OnlineLight(uint16_t Raw, Extended TempC, const TConversionState& State, uint8_t LightUnit) {
    const Extended tl = EvalCalibPolynomial(State.TempCoeffs, 5, State.LightTrefCoeffs[0]);
    Extended d = TUtilConv::PolyDifference(State.LightTrefCoeffs, 5, {tl, Extended(Raw), TempC, 0});
    if (d < 0)
        d = 0;
    const Extended lux = EvalCalibPolynomial(State.LightCoeffs, 5, d);
    return LightUnit == 0 ? lux : lux * LuxToFootcandle;
}

Extended OnlineTiltAngle(int Axis, uint16_t Raw, Extended TempC, uint8_t Firmware, const TConversionState& State) {
    // Axis must be 0 to 2, as it indexes the tables directly.
    const auto i = static_cast<std::size_t>(Axis);
    if (Firmware > 3)
        return Tilt3DAngle(Raw, CurrentRecorder().AxisOrigin[i], CurrentRecorder().AxisMin[i], CurrentRecorder().AxisMax[i]);
    const std::array<const TCalibCoeffs*, 3> angle{&State.XAngleCoeffs, &State.YAngleCoeffs, &State.ZAngleCoeffs};
    const std::array<const TCalibCoeffs*, 3> tref{&State.XAngleTrefCoeffs, &State.YAngleTrefCoeffs,
                                                  &State.ZAngleTrefCoeffs};
    // AngleRefTemps are used as temperatures already, unlike the reference codes of pressure and
    // light.
    const Extended c = TUtilConv::PolyDifference(*tref[i], 5, {State.AngleRefTemps[i], Extended(Raw), TempC, 0});
    return EvalCalibPolynomial(*angle[i], 5, c);
}

std::array<int32_t, 5> OnlineMoorlinCtdWords(std::span<const uint8_t, 10> Answer, uint8_t Firmware) {
    std::array<int32_t, 5> w{};
    for (std::size_t k = 0; k < 5; ++k)
        w[k] = Answer[2 * k] | (Answer[2 * k + 1] << 8);
    if (Firmware < 6) {
        w[1] = FlipSignBitMinusBase(7768, w[1]);
        w[4] = FlipSignBitMinusBase(7768, w[4]);
        w[2] = FlipSignBitMinusBase(32768, w[2]);
        w[3] = FlipSignBitMinusBase(32768, w[3]);
    }
    return w;
}
