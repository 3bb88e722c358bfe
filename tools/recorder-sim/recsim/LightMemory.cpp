/*
 * Makes a bird recorder's memory from a seeded walk of temperature and light, together with the
 * calibration that converts it back. The forward formulas BirdCelsius and BirdLux have their
 * inverses in the two code functions, and WriteLightCalibration stores the same coefficients in
 * registers, so the three must change together. Values are rounded first and coded afterwards,
 * which keeps the reported values equal to those that were encoded.
 */
#include "recsim/LightMemory.h"

#include "recsim/Extended10.h"
#include "recsim/Memory.h"
#include "recsim/Random.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace recsim {

namespace {

// Coefficients stand ten bytes apart from reg; bytes that fall beyond the image are dropped.
void putSet(std::span<uint8_t> rid, int reg, const CalibCoeffs& set) {
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto bytes = EncodeExtended(set[i]);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(reg) + 10 * i + k;
            if (at < rid.size())
                rid[at] = bytes[k];
        }
    }
}

} // namespace

long double BirdCelsius(uint16_t code) {
    return -10.0L + code / 32.0L;
}
long double BirdLux(uint16_t code) {
    return 2.0L * code + static_cast<long double>(code) * code / 256.0L;
}

// 20 °C gives 30 * 32 = 960; values outside the 10-bit range take the end code.
uint16_t BirdTemperatureCode(long double celsius) {
    return static_cast<uint16_t>(std::clamp<long double>(std::nearbyint((celsius + 10) * 32), 0, 1023));
}

uint16_t BirdLightCode(long double lux) {
    // lux = 2 c + c^2 / 256: c = 256 (sqrt(1 + lux / 256) - 1); then the nearer neighbour.
    const long double c = 256 * (std::sqrt(1 + lux / 256) - 1);
    // Neighbours are compared in lux because the curve's steps widen with the code. For 800 lx, c
    // is about 263.9, so 262..265 are tried and 264 (800.25 lx) wins.
    uint16_t best = 0;
    for (long double k = std::floor(c) - 1; k <= std::floor(c) + 2; ++k) {
        if (k < 0 || k > 1023)
            continue;
        const auto code = static_cast<uint16_t>(k);
        if (std::fabs(BirdLux(code) - lux) < std::fabs(BirdLux(best) - lux))
            best = code;
    }
    return best;
}

long double BirdLightHalfStep(long double lux) {
    const uint16_t c = BirdLightCode(lux);
    const long double here = BirdLux(c);
    const long double up = c < 1023 ? BirdLux(static_cast<uint16_t>(c + 1)) - here : 0;
    const long double down = c > 0 ? here - BirdLux(static_cast<uint16_t>(c - 1)) : 0;
    return std::max(up, down) / 2;
}

void WriteLightCalibration(std::span<uint8_t> rid) {
    putSet(rid, kLightTempReg, {-10.0L, 1.0L / 32, 0, 0, 0, 0});
    putSet(rid, kLightReg, {0, 2, 1.0L / 256, 0, 0, 0});
    putSet(rid, kLightTrefReg, {static_cast<long double>(BirdTemperatureCode(20)), 0, 0, 0, 0, 0});
}

CalibratedMemory GenerateLightMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                     std::vector<PhysicalValue>* values) {
    const BankLayout layout = BankLayoutFor(*FindModel(22), firmware);
    // The limit is the first bank's data room, without its end bytes; a layout without boundaries
    // sets none.
    if (!layout.boundaries.empty() && byteCount > layout.boundaries.front() - layout.EndBytes(0))
        throw std::invalid_argument("the bird recorder's calibrated memory keeps to its first bank (" +
                                    std::to_string(layout.boundaries.front() - layout.EndBytes(0)) +
                                    " bytes)");
    Random r{seed};
    // A day outdoors: 2..18 °C, light 50..5000 lx, read to the hundredth and the tenth.
    double celsius = 9, lux = 800;
    // Light moves by a share of itself, so its steps grow with the level. At 5000 lx the code is
    // 904, still within 10 bits.
    auto measure = [&](uint16_t& t, uint16_t& l) {
        celsius = std::clamp(celsius + r.Symmetric() * 0.3, 2.0, 18.0);
        lux = std::clamp(lux * (1 + r.Symmetric() * 0.05), 50.0, 5000.0);
        PhysicalValue v;
        v.celsius = std::round(celsius * 100) / 100;
        v.lux = std::round(lux * 10) / 10;
        t = BirdTemperatureCode(v.celsius);
        l = BirdLightCode(*v.lux);
        return v;
    };
    CalibratedMemory m;
    std::vector<PhysicalValue> known;
    uint16_t t = 0, l = 0;
    // Below three bytes there is no record at all, only filler.
    if (byteCount >= 3) {
        known.push_back(measure(t, l));
        const auto g = PackCountPair({t, l});
        m.bytes.assign(g.begin(), g.end());
        ++m.records;
    }
    // Only whole groups are laid: 10 bytes take the first 3, one group of 5 and 2 of filler, which
    // makes 2 records and 3 measurements.
    while (m.bytes.size() + 5 <= byteCount) {
        uint16_t w[4];
        for (int k = 0; k < 4; k += 2)
            known.push_back(measure(w[k], w[k + 1]));
        for (uint16_t x : w)
            m.bytes.push_back(static_cast<uint8_t>(x & 0xFF));
        // The first word's high bits go on top. Words 608, 264, 608, 264 leave low bytes 60 08 60
        // 08 (hex) and high bits 2, 1, 2, 1, packed as 99 hex.
        m.bytes.push_back(
            static_cast<uint8_t>((w[0] >> 8) << 6 | (w[1] >> 8) << 4 | (w[2] >> 8) << 2 | (w[3] >> 8)));
        ++m.records;
    }
    // The rest: the first bytes of a group not yet whole.
    while (m.bytes.size() < byteCount)
        m.bytes.push_back(0x10);
    for (std::size_t i = 0; i < known.size(); ++i)
        known[i].number = static_cast<int32_t>(i) + 1;
    // Must be read before the move below empties the list. The caller's vector is replaced, not
    // appended to.
    m.measurements = static_cast<int32_t>(known.size());
    if (values)
        *values = std::move(known);
    return m;
}

} // namespace recsim
