/*
 * Makes a TD memory whose contents are known beforehand, and the calibration that turns it back
 * into values. GenerateTdMemory walks three quantities at random within limits, encodes each step
 * as three words and can hand out the values behind them; WriteTdCalibration fills the ID image
 * with the matching coefficients. The two must agree: the inner temperature's scale stands in
 * both.
 */
#include "recsim/TdMemory.h"

#include "recsim/Extended10.h"
#include "recsim/Random.h"

#include <algorithm>
#include <cmath>

namespace recsim {

void WriteTdCalibration(std::span<uint8_t> rid) {
    WriteCalibration(rid, BrivoCalibration());
    // The line -10 + word / 32, whose inverse GenerateTdMemory applies. A change here needs the
    // same change there.
    const CalibCoeffs ti{-10.0L, 0.03125L, 0, 0, 0, 0};
    for (std::size_t i = 0; i < ti.size(); ++i) {
        const auto bytes = EncodeExtended(ti[i]);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(kTdTiCalReg) + 10 * i + k;
            if (at < rid.size())
                rid[at] = bytes[k];
        }
    }
    // The start the TD keeps in registers 24..29 (year, month, day, hour, minute, second): the
    // sequence's initiation plus its delay.
    const uint8_t start[6] = {23, 10, 1, 8, 1, 0};
    for (std::size_t i = 0; i < 6; ++i)
        if (24 + i < rid.size())
            rid[24 + i] = start[i];
}

CalibratedMemory GenerateTdMemory(uint32_t byteCount, uint64_t seed, std::vector<PhysicalValue>* values) {
    const Calibration& cal = BrivoCalibration();
    Random r{seed};
    double celsius = 15, bar = 4, inner = 18;
    CalibratedMemory m;
    while (m.bytes.size() + 6 <= byteCount) {
        celsius = std::clamp(celsius + r.Symmetric() * 0.4, 2.0, 28.0);
        bar = std::clamp(bar + r.Symmetric() * 0.1, 0.5, 9.0);
        inner = std::clamp(inner + r.Symmetric() * 0.2, 5.0, 30.0);
        const uint16_t t = cal.TemperatureCode(celsius);
        // The pressure is coded at the temperature that word t gives back, since a conversion has
        // only the word and not the exact celsius.
        const uint16_t p = cal.PressureCode(bar, cal.Celsius(t));
        // An inner temperature of 18 becomes (18 + 10) * 32 = 896, and -10 + 896 / 32 is 18 again.
        const auto ti = static_cast<uint16_t>(std::lround((inner + 10) * 32));
        for (uint16_t w : {ti, t, p}) {
            m.bytes.push_back(static_cast<uint8_t>(w & 0xFF));
            m.bytes.push_back(static_cast<uint8_t>(w >> 8));
        }
        // Raised before the value is made, so numbers start at 1. With byteCount 20 three records
        // fit and two filler bytes follow.
        ++m.records;
        if (values) {
            PhysicalValue v;
            v.number = static_cast<int32_t>(m.records);
            v.celsius = celsius;
            v.bar = bar;
            v.innerCelsius = inner;
            values->push_back(v);
        }
    }
    // The rest of the memory: the first bytes of a record not yet whole.
    while (m.bytes.size() < byteCount)
        m.bytes.push_back(0x10);
    m.measurements = static_cast<int32_t>(m.records);
    return m;
}

} // namespace recsim
