#include "recsim/TiltCompass.h"

#include "recsim/Memory.h"
#include "recsim/ModelFacts.h"
#include "recsim/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace recsim {

namespace {

double radians(double Degrees) {
    return Degrees * std::numbers::pi / 180;
}

uint16_t count(double Value) {
    return static_cast<uint16_t>(std::clamp<long>(std::lround(Value), 1, 4094));
}

void putRange(std::span<uint8_t> rid, int reg, int lo, int hi) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(hi & 0xFF),
                              static_cast<uint8_t>(((hi >> 8) & 0x0F) | ((lo >> 8) << 4)),
                              static_cast<uint8_t>(lo & 0xFF)};
    for (int k = 0; k < 3; ++k)
        if (static_cast<std::size_t>(reg + k) < rid.size())
            rid[static_cast<std::size_t>(reg + k)] = bytes[k];
}

} // namespace

bool IsTiltCompassModel(int model) {
    return model == 11 || model == 12;
}

void WriteTiltCalibration(std::span<uint8_t> rid) {
    WriteCalibration(rid, BrivoCalibration());
    putRange(rid, 324, kTiltRangeMin, kTiltRangeMax);
    putRange(rid, 327, kTiltRangeMin, kTiltRangeMax);
    if (rid.size() > 15)
        rid[15] = 2; // calibration number: the ranges are read whatever the firmware
}

CalibratedMemory GenerateTiltMemory(int model, int firmware, uint32_t byteCount, uint64_t seed,
                                    std::vector<PhysicalValue>* values) {
    const ModelFacts* facts = FindModel(model);
    if (!facts || !IsTiltCompassModel(model))
        throw std::invalid_argument("tilt memory is made for models 11 and 12");
    const Calibration& cal = BrivoCalibration();
    const double origin = (kTiltRangeMin + kTiltRangeMax) / 2.0;
    const double half = (kTiltRangeMax - kTiltRangeMin) / 2.0;
    Random r{seed};
    double celsius = 15, bar = 4, pitch = 10, roll = -5, heading = 90;

    bool angleGroup = false;
    std::array<uint8_t, 3> pending{};
    std::vector<PhysicalValue> made;
    CalibratedMemory m;
    std::size_t whole = 0;
    m.bytes = LayRecords(
        BankLayoutFor(*facts, firmware), byteCount,
        [&] {
            if (angleGroup) {
                angleGroup = false;
                return pending;
            }
            celsius = std::clamp(celsius + r.Symmetric() * 0.4, 2.0, 28.0);
            bar = std::clamp(bar + r.Symmetric() * 0.1, 0.5, 9.0);
            PhysicalValue v;
            v.number = static_cast<int32_t>(made.size()) + 1;
            v.celsius = celsius;
            v.bar = bar;
            CountPair axes;
            if (model == 11) {
                pitch = std::clamp(pitch + r.Symmetric() * 4, -60.0, 60.0);
                roll = std::clamp(roll + r.Symmetric() * 4, -60.0, 60.0);
                v.angleX = pitch;
                v.angleY = roll;
                axes = {count(origin - half * std::sin(radians(pitch))),
                        count(origin - half * std::sin(radians(roll)))};
            } else {
                heading = std::fmod(heading + 360 + r.Symmetric() * 20, 360.0);
                if (heading < 2 || heading > 358)
                    heading = 180;
                v.heading = heading;
                axes = {count(origin + 0.8 * half * std::cos(radians(heading))),
                        count(origin - 0.8 * half * std::sin(radians(heading)))};
            }
            made.push_back(v);
            const uint16_t t = cal.TemperatureCode(celsius);
            pending = PackCountPair(axes);
            angleGroup = true;
            return PackCountPair({t, cal.PressureCode(bar, cal.Celsius(t))});
        },
        whole);
    // Whole records: both groups laid.
    m.records = whole / 2;
    m.measurements = static_cast<int32_t>(m.records);
    made.resize(m.records);
    if (values)
        *values = std::move(made);
    return m;
}

} // namespace recsim
