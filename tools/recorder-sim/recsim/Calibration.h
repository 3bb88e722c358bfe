#pragma once
// Calibrated measurement memory of the Kvo Brivo (model 2): known temperatures and pressures
// become the codes the recorder stores, through the calibration it keeps in its ID memory,
// so that a conversion can be checked against the values that went in.
//
// The calibration is what a factory fit gives such a recorder: an NTC thermistor read through
// a 12-bit converter (the temperature falls as the code rises, steeper towards both ends), a
// pressure sensor with a slight curvature, and the sensor's temperature drift of the pressure
// code. Its constants go into the ID memory as 10-byte Extended values, six per set, at the
// registers the conversion reads them from: temperature (°C of the code) at 140, pressure (bar
// of the corrected code) at 200, and at 260 the pressure's temperature reference: c0 the
// temperature code at which the pressure was calibrated, c1..c5 the drift, so that
//     corrected code = raw + sum over i of ci (Tref^i - T^i),  Tref = temperature of code c0.
//
// Inversion: a temperature becomes the code whose value is nearest; a pressure the raw code
// whose corrected value, at the temperature converted from the same record's code, is nearest.
// A conversion therefore gives back each value within half a code step at that value.
#include "recsim/Engine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace recsim {

using CalibCoeffs = std::array<long double, 6>;

// c0 + c1 x + ... + c5 x^5, summed from c0 upward with exact integer powers of x.
long double EvalPolynomial(const CalibCoeffs& c, long double x);

class Calibration {
public:
    Calibration(const CalibCoeffs& temperature, const CalibCoeffs& pressure, const CalibCoeffs& pressureTref);

    const CalibCoeffs& TemperatureSet() const { return temperature_; }
    const CalibCoeffs& PressureSet() const { return pressure_; }
    const CalibCoeffs& PressureTrefSet() const { return pressureTref_; }

    // °C of a temperature code.
    long double Celsius(long double code) const { return EvalPolynomial(temperature_, code); }
    // The temperature at which the pressure was calibrated: that of the code in c0 of the
    // reference set.
    long double ReferenceCelsius() const { return referenceCelsius_; }
    // A raw pressure code read at celsius, corrected for the sensor's drift.
    long double CorrectedPressureCode(long double raw, long double celsius) const;
    // bar of a raw pressure code read at celsius.
    long double Bar(long double raw, long double celsius) const;

    // The temperature code (1..4094) whose value is nearest to celsius.
    uint16_t TemperatureCode(long double celsius) const;
    // The raw pressure code (1..4094) whose value, read at celsius, is nearest to bar.
    uint16_t PressureCode(long double bar, long double celsius) const;
    // Half a code step at a value: the larger of the distances from the nearest code's value
    // to its neighbours' values, halved.
    long double TemperatureHalfStep(long double celsius) const;
    long double PressureHalfStep(long double bar, long double celsius) const;

private:
    // The corrected pressure code at which the pressure is bar (continuous).
    long double CorrectedCodeOf(long double bar) const;

    CalibCoeffs temperature_;
    CalibCoeffs pressure_;
    CalibCoeffs pressureTref_;
    long double referenceCelsius_ = 0;
    std::array<long double, 4096> celsiusOfCode_{};
    std::array<long double, 4096> barOfCode_{}; // bar of each corrected code
};

// The calibration of the simulated Kvo Brivo: temperature -24..115 °C over the codes (falling),
// pressure -0.4..12 bar, calibrated at the code of 20 °C.
const Calibration& BrivoCalibration();

// Model-2 ID-memory registers of the calibration.
inline constexpr int kTempCalReg = 140;
inline constexpr int kPressCalReg = 200;
inline constexpr int kPressTrefCalReg = 260;
inline constexpr int kPressRangeReg = 133;
inline constexpr int kTempRangeReg = 136;
// The ranges the factory calibrated: -2..75 °C and 0..10 bar.
inline constexpr long double kTempRangeLow = -2.0L;
inline constexpr long double kTempRangeHigh = 75.0L;
inline constexpr long double kPressRangeLow = 0.0L;
inline constexpr long double kPressRangeHigh = 10.0L;

// Extended values one after the other (10 bytes each) from reg, and a 12-bit calibration range
// (Max low byte, the high nibbles, Min low byte), into an ID-memory image; registers beyond the
// image are left out.
void PutExtendeds(std::span<uint8_t> rid, int reg, std::span<const long double> values);
void PutRange(std::span<uint8_t> rid, int reg, int lo, int hi);

// The three sets and the two calibration ranges (12-bit code pairs) into an ID-memory image
// (index = register, [0] unused). Registers beyond the image are left out.
void WriteCalibration(std::span<uint8_t> rid, const Calibration& calibration);

// The measurement sequence a calibrated recorder runs: interval definition 1 over and over (the
// order names it alone), started at the initiation time after a delay of whole minutes.
struct CalibratedSequence {
    ClockValue initiation{2023, 10, 1, 8, 0, 0};
    int delayMinutes = 1;
    int intervalSeconds = 60; // below 24 hours
    uint16_t intervalCount = 100;
    // Interval channel flags (firmware 13 and later): interval 1 active with the temperature
    // sensor primary and channel byte N. Between full records the recorder stores
    // temperature-only pairs while N is above the measurements since the last full record plus
    // one (N = 0: pairs only; N = 1: full records only). None: flag byte 0.
    std::optional<uint8_t> channelByte;
    // The temperature-only variant (register 1 = 16): every record holds two temperatures,
    // second sample first, and no pressure.
    bool temperatureOnly = false;
};

// Initiation time, delay, interval definition 1, its flags, the order and the variant register
// into an ID-memory image of model 2; levelA: in the layout of a recorder at its model's
// firmware level A (delay in total minutes plus one, interval minutes as a word).
void WriteSequence(std::span<uint8_t> rid, const CalibratedSequence& sequence, bool levelA = false);

// A measurement's known values.
struct PhysicalValue {
    int32_t number = 0; // measurement number, from 1
    double celsius = 0;
    std::optional<double> bar; // none: the record holds no pressure (a temperature-only pair)
    // The CTD's salinity (PSU) and the conductivity it was coded as (mS/cm).
    std::optional<double> salinity;
    std::optional<double> conductivity;
    // The 3-axis recorders (ThreeAxis.h): the X, Y and Z tilt angles (degrees), the heading
    // (degrees), the inclination (degrees) and the total field (nT), where the model has them.
    std::optional<double> innerCelsius; // the inner temperature (Moorlin TD, TdMemory.h)
    std::optional<double> load;         // the load recorder's value (LoadMemory.h)
    std::optional<double> lux;          // the bird recorder's light (LightMemory.h)
    std::optional<int> heartRate, qualityIndex; // a heart record's (HeartMemory.h)
    std::optional<int> sound;                   // the sound column's number (SoundMemory.h)
    std::optional<std::array<uint16_t, 8>> words; // the Fumaro's record (FumaroMemory.h)
    std::optional<double> angleX, angleY, angleZ;
    std::optional<double> heading;
    std::optional<double> inclination;
    std::optional<double> field;
};

struct CalibratedMemory {
    std::vector<uint8_t> bytes;
    std::size_t records = 0;  // whole records in it
    int32_t measurements = 0; // measurements of the whole records
};

// byteCount bytes of model-2 memory at the firmware, laid into its banks: records of a
// pasteurisation run (seeded), full (temperature, pressure) or temperature-only pairs (second
// sample, first sample) as the sequence's channel flags or its variant ask. values, when given, receives the
// known values of every measurement in a whole record, in order.
CalibratedMemory GenerateCalibratedMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                          const CalibratedSequence& sequence,
                                          std::vector<PhysicalValue>* values = nullptr);

} // namespace recsim
