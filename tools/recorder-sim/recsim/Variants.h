#pragma once
// Variations of a made recorder for the connect tests: pending values, other type codes, a
// corrupted ID memory, a registered power-down, the model-3 recorder that needs its repair.
// Applied after MakeRecorder; some need faults on the engine as well (VariantFaults).
#include "recsim/Engine.h"

#include <optional>
#include <string>
#include <vector>

namespace recsim {

enum class CorruptId {
    None,
    ReadsEqual,  // one register differs from what the stored CRC covers; every read the same
    ReadsDiffer, // the same, and the second read of the ID memory differs in one more byte
};

enum class PowerDown {
    None,
    Register57, // the power-down count in the ID memory
    RamByte57,  // the power-down flag in RAM
    Register39, // a power-down while connecting, counted by a box recorder
};

struct VariantOptions {
    // RAM FLAG bit 0x40 with the three pending values 1234 (RAM 80/81, 82/83, 84/85).
    bool pending = false;
    std::optional<uint8_t> idCode;      // first byte of the identity reply
    std::optional<uint8_t> confirmCode; // first byte of the confirm reply
    CorruptId corruptId = CorruptId::None;
    PowerDown powerDown = PowerDown::None;
    // A model-3 recorder whose ID memory still says 61 in register 2.
    bool model3Repair = false;
};

// The register a corrupted ID memory has wrong, and the byte the second read garbles.
inline constexpr int kCorruptRegister = 100;
inline constexpr int kUnstableRegister = 120;

// Throws std::invalid_argument where the variant does not fit the recorder (the repair on
// another model than 3).
void ApplyVariant(RecorderState& state, const VariantOptions& options);
// The faults the variant needs on the engine (none for most).
std::vector<Fault> VariantFaults(const VariantOptions& options);

std::optional<CorruptId> ParseCorruptId(const std::string& name); // "equal", "differ"
std::optional<PowerDown> ParsePowerDown(const std::string& name); // "reg57", "ram57", "reg39"

} // namespace recsim
