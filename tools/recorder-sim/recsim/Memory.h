#pragma once
// Measurement memory made from known counts, and the data address that tells the PC how much
// of it is used.
#include "recsim/ModelFacts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace recsim {

// One 3-byte record: two 12-bit counts (the first is the temperature count of a model-2
// recorder, the second its pressure count).
struct CountPair {
    uint16_t first = 0;
    uint16_t second = 0;
    bool operator==(const CountPair&) const = default;
};

// b0 = first low byte, b1 = second low byte, b2 = first high nibble | second high nibble << 4.
std::array<uint8_t, 3> PackCountPair(CountPair pair);

struct GeneratedMemory {
    std::vector<uint8_t> bytes;    // byteCount bytes of memory
    std::vector<CountPair> counts; // the whole records in it, in order; a byteCount that is not
                                   // a multiple of 3 ends with the first bytes of one more record
};

// Records of two slowly wandering 12-bit counts (1..4094), the same for the same seed on
// every platform.
GeneratedMemory GenerateMeasurements(uint32_t byteCount, uint64_t seed);

// Data address (E, P, A) of a banked-memory recorder (RAM and ID registers 48-50) at which the
// PC's banked measurement count gives byteCount used bytes. Nullopt for the models that count
// their memory another way (15, 23, 25, 26, 29, 31, 32, 33) and for counts beyond 32 banks.
std::optional<std::array<uint8_t, 3>> DataAddressFor(const ModelFacts& facts, int firmware, uint32_t byteCount);

} // namespace recsim
