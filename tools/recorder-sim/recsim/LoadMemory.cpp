/*
 * Makes load-cell memory and its linear calibration from a seeded walk of loads. The generator
 * hands LayRecords a callback that draws two loads, notes them and packs their codes, while
 * LayRecords places the groups in the banks and counts the whole ones.
 */
#include "recsim/LoadMemory.h"

#include "recsim/Extended10.h"
#include "recsim/Memory.h"
#include "recsim/Random.h"

#include <algorithm>
#include <cmath>

namespace recsim {

// A load of 60 gives (60 + 20) / 0.0625 = 1280; the clamp limits codes to loads of -19.9375 to
// 235.875.
uint16_t LoadCode(long double load) {
    return static_cast<uint16_t>(
        std::clamp<long double>(std::nearbyint((load - kLoadOffset) / kLoadPerCode), 1, 4094));
}

void WriteLoadCalibration(std::span<uint8_t> rid) {
    const long double set[2] = {kLoadOffset, kLoadPerCode};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto bytes = EncodeExtended(set[i]);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(kLcccReg) + 10 * i + k;
            if (at < rid.size())
                rid[at] = bytes[k];
        }
    }
}

CalibratedMemory GenerateLoadMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                    std::vector<PhysicalValue>* values) {
    const ModelFacts* facts = FindModel(35);
    Random r{seed};
    // A line under a slowly changing pull: 0..200, read to the hundredth.
    double load = 60;
    std::vector<double> loads;
    // Runs once for each group laid, also for a last one that is cut short, so loads can hold one
    // pair more than the whole records.
    auto next = [&]() -> std::array<uint8_t, 3> {
        double pair[2];
        for (double& v : pair) {
            load = std::clamp(load + r.Symmetric() * 3, 0.0, 200.0);
            v = std::round(load * 100) / 100;
            loads.push_back(v);
        }
        // X holds the later sample, Y the earlier.
        return PackCountPair({LoadCode(pair[1]), LoadCode(pair[0])});
    };
    CalibratedMemory m;
    m.bytes = LayRecords(BankLayoutFor(*facts, firmware), byteCount, next, m.records);
    // Uses the count LayRecords has just set. Without a bank end in the way, 100 bytes draw 34
    // groups, 33 of them whole: 66 measurements, and the last two loads go unreported.
    m.measurements = static_cast<int32_t>(2 * m.records);
    if (values)
        for (int32_t n = 0; n < m.measurements; ++n) {
            PhysicalValue v;
            v.number = n + 1;
            v.load = loads[static_cast<std::size_t>(n)];
            values->push_back(v);
        }
    return m;
}

} // namespace recsim
