#pragma once
// The recorder's calibration as plain data: coefficient sets, range points and reference
// temperatures (TCalibConstants, which a conversion pass also holds as part of its state), the
// calibration range of each channel, and the sources they are taken from. The recorder value
// holds the connected recorder's (recorder/Recorder.h); the loaders are in conversion/CalibRanges
// and conversion/CalibrationConstants.
#include "platform/Extended.h"

#include <array>
#include <cstdint>

// One calibration polynomial c0..c11, and the 6-Double set ("Pcor").
using TCalibCoeffs = std::array<Extended, 12>;
using TCalibCoeffsD = std::array<double, 6>;

// --- Sources -------------------------------------------------------------------------------

// Values of CalibSource.
inline constexpr uint8_t CalibSourceMid = 0;
inline constexpr uint8_t CalibSourceRid = 1;
inline constexpr uint8_t CalibSourceRbd = 2;
// What ReadRangePoints returns when it took the defaults.
inline constexpr uint8_t RangePointsDefaults = 3;

// --- Calibration constants (filled from the image chosen as calibration source) ---------------

struct TCalibConstants {
    TCalibCoeffs TempCoeffs{};
    TCalibCoeffs PressCoeffs{};
    TCalibCoeffs PressTrefCoeffs{};
    TCalibCoeffs CondCoeffs{};
    TCalibCoeffs CondTrefCoeffs{};
    TCalibCoeffs SalTrefCoeffs{};
    TCalibCoeffs TiCoeffs{};
    TCalibCoeffs LightCoeffs{};
    TCalibCoeffs LightTrefCoeffs{};
    TCalibCoeffs OrsoltCoeffs1{}, OrsoltCoeffs2{}, OrsoltCoeffs3{};
    TCalibCoeffs XAngleCoeffs{}, XAngleTrefCoeffs{}, YAngleCoeffs{}, YAngleTrefCoeffs{}, ZAngleCoeffs{},
        ZAngleTrefCoeffs{};
    TCalibCoeffs LcccCoeffs{};
    TCalibCoeffs TticCoeffs{}, PticCoeffs{}, T2ohmCoeffs{}, P2voltCoeffs{};
    TCalibCoeffsD PcorCoeffs{};
    std::array<TCalibCoeffs, 6> MagneticCoeffs{}; // MagneticCoeffs1..6 at index 0..5
    // First pair (upper, lower) and second pair (upper, lower) of raw calibration range points.
    std::array<uint16_t, 4> CalRangePoints{};
    Extended ReferenceTemperature = 0;
    Extended CondReferenceTemperature = 27;
    std::array<Extended, 3> MagRefTemps{};
    uint16_t MagRefRaw = 0;
    // Reference temperatures of the X, Y and Z tilt axes (Moorlin 3D below firmware 4).
    std::array<Extended, 3> AngleRefTemps{};
    // Sets found corrupted while loading (the user has been told of each); the constants of
    // such a set are 0.
    int32_t CorruptedConstantSets = 0;
};

// --- Calibration ranges ----------------------------------------------------------------------
// The lowest and highest raw count at which a channel was calibrated and the values there.

template <typename V> struct TCalRangeOf {
    uint16_t BinMin = 1;
    uint16_t BinMax = 4094;
    V ValueAtMin = 0;
    V ValueAtMax = 0;
};
// Temperature-like channels keep whole values at the ends.
using TCalRange = TCalRangeOf<int32_t>;
// Light keeps its values unrounded.
using TLightCalRange = TCalRangeOf<float>;
// Pressure keeps its values unrounded, and the ends as depths.
struct TPressCalRange : TCalRangeOf<float> {
    float DepthAtMin = 0;
    float DepthAtMax = 0;
};

// Defaults a range loader starts from (and keeps when no image holds a valid range).
inline constexpr TCalRange TempCalRangeDefault{1, 4094, 100, -5};
inline constexpr TCalRange TempCalRange16Default{1, 65534, 100, -5};
inline constexpr TCalRange TiCalRangeDefault{1, 4094, 100, -5};
inline constexpr TPressCalRange PressCalRangeDefault{{1, 4094, 0.0f, 900.0f}, 1.0f, 10000.0f};
inline constexpr TPressCalRange PressCalRange16Default{{1, 65535, 0.0f, 900.0f}, 1.0f, 10000.0f};
inline constexpr TLightCalRange LightCalRangeDefault{1, 1023, 0.0f, 10000.0f};
inline constexpr TCalRange CondCalRangeDefault{1, 4094, 100, 1};
inline constexpr TCalRange CondCalRange16Default{1, 50000, 100, 1};
inline constexpr TCalRange TiltXYCalRangeDefault{1, 4094, 0, 180};
inline constexpr TCalRange TiltZCalRangeDefault{1, 4095, 0, 180};
// The three accelerometer axes of models 17 to 20.
inline constexpr TCalRange AccCalRangeDefault{1, 32767, -90, 90};
// The magnetic axes use the raw ends only.
inline constexpr TCalRange MagCalRangeDefault{1, 32767, 0, 0};

// Index of a channel in RangeInRid and RangeInRbd.
enum TRangeChannel : int { RangeT, RangeTi, RangeP, RangeC, RangeX, RangeY, RangeZ, RangeL };
inline constexpr int RangeChannelCount = 8;
