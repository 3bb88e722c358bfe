#include "recsim/FumaroMemory.h"

#include "recsim/Random.h"

#include <algorithm>

namespace recsim {

void WriteFumaroStart(std::span<uint8_t> rid) {
    const uint8_t start[6] = {23, 10, 1, 8, 1, 0};
    for (std::size_t i = 0; i < 6; ++i)
        if (24 + i < rid.size())
            rid[24 + i] = start[i];
}

CalibratedMemory GenerateFumaroMemory(uint32_t byteCount, uint64_t seed, std::vector<PhysicalValue>* values) {
    Random r{seed};
    // Eight channels wandering over the whole word, so both bytes and the top bit vary.
    std::array<int, 8> level{};
    for (int& l : level)
        l = r.Below(65536);
    CalibratedMemory m;
    m.bytes.reserve(byteCount);
    while (m.bytes.size() + 16 <= byteCount) {
        PhysicalValue v;
        v.number = static_cast<int32_t>(m.records) + 1;
        std::array<uint16_t, 8> words{};
        for (std::size_t k = 0; k < 8; ++k) {
            level[k] = std::clamp(level[k] + r.Below(2049) - 1024, 0, 65535);
            words[k] = static_cast<uint16_t>(level[k]);
            m.bytes.push_back(static_cast<uint8_t>(words[k] & 0xFF));
            m.bytes.push_back(static_cast<uint8_t>(words[k] >> 8));
        }
        v.words = words;
        ++m.records;
        if (values)
            values->push_back(v);
    }
    // The rest: the first bytes of a record not yet whole.
    while (m.bytes.size() < byteCount)
        m.bytes.push_back(0x10);
    m.measurements = static_cast<int32_t>(m.records);
    return m;
}

} // namespace recsim
