/*
 * Produces memories of known tilt angles or compass headings, with the calibration that lets a
 * conversion recover them. GenerateTiltMemory sends model 8 to generate3d and model 14 to
 * generateLogic, which both lay their banks through StepBanks; models 11 and 12 go through
 * LayRecords with a callback that supplies one three-byte group at a time. In each path a clamped
 * random walk gives the values, which become 12-bit counts and are reported only for records that
 * fit whole. WriteTiltCalibration must be given the same model and firmware, because they choose
 * the angle formula.
 */
#include "recsim/TiltCompass.h"

#include "recsim/Memory.h"
#include "recsim/ModelFacts.h"
#include "recsim/Random.h"
#include "recsim/StepBanks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace recsim {

namespace {

double radians(double Degrees) {
    return Degrees * std::numbers::pi / 180;
}

// Clamped to 1..4094, so neither end value of a 12-bit count, 0 or 4095, is ever stored for an
// angle.
uint16_t count(double Value) {
    return static_cast<uint16_t>(std::clamp<long>(std::lround(Value), 1, 4094));
}

void putRange(std::span<uint8_t> rid, int reg, int lo, int hi) {
    // Two 12-bit limits share three bytes, the upper limit first; the middle byte holds the top
    // four bits of lo above those of hi. With lo = 0x418 and hi = 0xBE8 the bytes are E8, 4B, 18.
    const uint8_t bytes[3] = {static_cast<uint8_t>(hi & 0xFF),
                              static_cast<uint8_t>(((hi >> 8) & 0x0F) | ((lo >> 8) << 4)),
                              static_cast<uint8_t>(lo & 0xFF)};
    for (int k = 0; k < 3; ++k)
        if (static_cast<std::size_t>(reg + k) < rid.size())
            rid[static_cast<std::size_t>(reg + k)] = bytes[k];
}

// Model 8 below firmware 4: the angle of a count and its inverse.
constexpr long double kAngleSlope = 0.09L;
// Inverts angle = 0.09 * (count - kTiltRangeMin), the line WriteTiltCalibration writes as
// coefficients: 90 degrees lies 1000 counts above kTiltRangeMin.
uint16_t polynomialCount(double angle) {
    return count(kTiltRangeMin + angle / static_cast<double>(kAngleSlope));
}

// Model 8's angles wander about level, away from the ends where a count spans degrees.
struct Wander {
    double x = 100, y = 80, z = 95;
    void Next(Random& r) {
        x = std::clamp(x + r.Symmetric() * 4, 30.0, 150.0);
        y = std::clamp(y + r.Symmetric() * 4, 30.0, 150.0);
        z = std::clamp(z + r.Symmetric() * 4, 30.0, 150.0);
    }
};

CalibratedMemory generate3d(int firmware, uint32_t byteCount, uint64_t seed,
                            std::vector<PhysicalValue>* values) {
    const Calibration& cal = BrivoCalibration();
    Random r{seed};
    double celsius = 15;
    Wander a;
    StepBanks banks = StepBanks::For(8, firmware);
    CalibratedMemory m;
    // From firmware 4 the count follows the sine of the angle from 90 degrees: 90 gives 2048, 30
    // gives 1182 and 150 gives 2914. The firmware test has to match the one in
    // WriteTiltCalibration.
    const auto axis = [&](double angle) {
        if (firmware < 4)
            return polynomialCount(angle);
        return count(2048 + 1000 * std::sin(radians(angle - 90)));
    };
    while (m.bytes.size() < byteCount) {
        celsius = std::clamp(celsius + r.Symmetric() * 0.4, 2.0, 28.0);
        a.Next(r);
        // The order within the record is temperature, Z, Y, X, so the axes run backwards.
        const auto first = PackCountPair({cal.TemperatureCode(celsius), axis(a.z)});
        const auto second = PackCountPair({axis(a.y), axis(a.x)});
        uint8_t record[6];
        std::copy(first.begin(), first.end(), record);
        std::copy(second.begin(), second.end(), record + 3);
        // The six bytes go in with no step between them, so a bank can close only after a whole
        // record. The first bank ends at 32046 bytes, exactly 5341 records.
        banks.Add(m.bytes, record);
        // Tested before the record is counted and before Step, so closing bytes never decide
        // whether a record is whole.
        if (m.bytes.size() > byteCount)
            break;
        ++m.records;
        if (values) {
            PhysicalValue v;
            v.number = static_cast<int32_t>(m.records);
            v.celsius = celsius;
            v.angleX = a.x;
            v.angleY = a.y;
            v.angleZ = a.z;
            values->push_back(v);
        }
        banks.Step(m.bytes);
    }
    // Cuts a record that ran over, and equally a closing byte that Step laid past byteCount.
    m.bytes.resize(byteCount);
    m.measurements = static_cast<int32_t>(m.records);
    return m;
}

// Model 14: full records in the channel cycle.
CalibratedMemory generateLogic(int firmware, uint32_t byteCount, uint64_t seed,
                               std::vector<PhysicalValue>* values) {
    const Calibration& cal = BrivoCalibration();
    const double origin = (kTiltRangeMin + kTiltRangeMax) / 2.0;
    const double half = (kTiltRangeMax - kTiltRangeMin) / 2.0;
    Random r{seed};
    double celsius = 15, bar = 4, pitch = 10, roll = -5;
    StepBanks banks = StepBanks::For(14, firmware);
    CalibratedMemory m;
    int32_t number = 0;
    bool full = true; // every group so far lies inside the memory
    const auto put = [&](std::span<const uint8_t> bytes) {
        // Add throws if a group would pass End() + 2. After a step the count is at most End() - 1,
        // so a group of three bytes just fits: with an end at 32416, 32415 + 3 = 32418. Longer
        // groups, or a missed step, would break this.
        banks.Add(m.bytes, bytes);
        // Once false it stays false, because the memory only grows.
        full = full && m.bytes.size() <= byteCount;
    };
    // Makes and lays one measurement, with the flag byte in front when lead is not empty. The
    // random walk moves on only here, so skipped channels leave it untouched; the number comes
    // from the caller.
    const auto record = [&](std::span<const uint8_t> lead) {
        celsius = std::clamp(celsius + r.Symmetric() * 0.4, 2.0, 28.0);
        bar = std::clamp(bar + r.Symmetric() * 0.1, 0.5, 9.0);
        pitch = std::clamp(pitch + r.Symmetric() * 4, -60.0, 60.0);
        roll = std::clamp(roll + r.Symmetric() * 4, -60.0, 60.0);
        const uint16_t t = cal.TemperatureCode(celsius);
        const auto tp = PackCountPair({t, cal.PressureCode(bar, cal.Celsius(t))});
        // Pitch 0 lies on the origin and a positive pitch below it: 30 degrees gives origin - half
        // / 2.
        const auto xy = PackCountPair({count(origin - half * std::sin(radians(pitch))),
                                       count(origin - half * std::sin(radians(roll)))});
        if (!lead.empty()) {
            put(lead);
            banks.Step(m.bytes);
        }
        put(tp);
        banks.Step(m.bytes);
        put(xy);
        banks.Step(m.bytes);
        if (full) {
            ++m.records;
            if (values) {
                PhysicalValue v;
                v.number = number;
                v.celsius = celsius;
                v.bar = bar;
                v.angleX = pitch;
                v.angleY = roll;
                values->push_back(v);
            }
        }
    };
    number = 1;
    record({}); // channel 8, before any flag byte
    // Cycles of channels, some left out now and then.
    static constexpr uint8_t kFlags[] = {0xFF, 0xFF, 0x7F, 0xF5, 0x81, 0xFE, 0x01, 0xFF};
    while (m.bytes.size() < byteCount) {
        // A step point after the flag byte and after each group: every group fits its bank.
        const uint8_t flags = kFlags[r.Below(static_cast<int>(std::size(kFlags)))];
        bool lead = true;
        for (int k = 0; k < 8 && m.bytes.size() < byteCount; ++k) {
            // Counted before the flag test, so a channel left out still uses up its number. With
            // flags 0xF5, bits 1 and 3 are clear: after number 1 the cycle stores 2, 4, 6, 7, 8
            // and 9.
            ++number;
            if (!(flags & (1 << k)))
                continue;
            // The flag byte goes before the first stored record of the cycle, whichever channel
            // that is; with 0xFE it precedes channel bit 1. Every entry of kFlags has a bit set,
            // since a 0 would lay no flag byte at all.
            if (lead) {
                const uint8_t f[1]{flags};
                record(f);
                lead = false;
            } else {
                record({});
            }
        }
    }
    m.bytes.resize(byteCount);
    m.measurements = static_cast<int32_t>(m.records);
    return m;
}

} // namespace

bool IsTiltCompassModel(int model) {
    return model == 8 || model == 11 || model == 12 || model == 14;
}

void WriteTiltCalibration(std::span<uint8_t> rid, int model, int firmware) {
    if (model == 8) {
        const Calibration& cal = BrivoCalibration();
        PutExtendeds(rid, 90, cal.TemperatureSet());
        const int hot = cal.TemperatureCode(kTempRangeHigh);
        const int cold = cal.TemperatureCode(kTempRangeLow);
        // The code may rise or fall with temperature, so the two limits are sorted before they are
        // written as a range.
        PutRange(rid, 85, std::min(hot, cold), std::max(hot, cold));
        for (const int reg : {510, 513, 516})
            putRange(rid, reg, kTiltRangeMin, kTiltRangeMax);
        if (firmware < 4) {
            // Constant and slope of the line that polynomialCount inverts: the angle is 0 at
            // kTiltRangeMin and grows by 0.09 degrees a count.
            const CalibCoeffs angle{-kAngleSlope * kTiltRangeMin, kAngleSlope, 0, 0, 0, 0};
            const CalibCoeffs none{};
            for (const int reg : {270, 210, 150})
                PutExtendeds(rid, reg, angle);
            for (const int reg : {450, 390, 330})
                PutExtendeds(rid, reg, none);
        }
        return;
    }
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
        throw std::invalid_argument("tilt memory is made for models 8, 11, 12 and 14");
    if (model == 8)
        return generate3d(firmware, byteCount, seed, values);
    if (model == 14)
        return generateLogic(firmware, byteCount, seed, values);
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
            // Every second call returns the angle group kept from the call before, so temperature
            // with pressure and its angles stay in turn even when a bank ends between them.
            if (angleGroup) {
                angleGroup = false;
                return pending;
            }
            celsius = std::clamp(celsius + r.Symmetric() * 0.4, 2.0, 28.0);
            bar = std::clamp(bar + r.Symmetric() * 0.1, 0.5, 9.0);
            PhysicalValue v;
            // made grows by one for each record begun, which numbers the records from 1 while
            // m.records is not yet known.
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
                // Below firmware 2 the compass turns the same counts into the heading + 180,
                // except on the X origin itself, where it gives 0 or 180: keep off it.
                if (firmware < 2 && std::lround(origin + 0.8 * half * std::cos(radians(heading))) == origin)
                    heading += 0.1;
                // Taken after the nudge off the X origin, so that the reported heading is the one
                // the counts are made from.
                v.heading = heading;
                // Below firmware 2 the half turn changes the sign of both sine and cosine, which
                // mirrors the two counts about the origin.
                const double g = firmware < 2 ? heading + 180 : heading;
                // The field fills 0.8 of the half range. At g = 90 the first count is the origin
                // and the second lies 0.8 * half below it.
                axes = {count(origin + 0.8 * half * std::cos(radians(g))),
                        count(origin - 0.8 * half * std::sin(radians(g)))};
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
    // Drops the value of a record begun but not laid whole: with 7 whole groups, 3 records remain
    // of the 4 made.
    made.resize(m.records);
    // Replaces what the caller's vector held, whereas generate3d and generateLogic append to it.
    if (values)
        *values = std::move(made);
    return m;
}

} // namespace recsim
