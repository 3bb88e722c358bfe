/*
 * Turns a finished recorder into a test variant by editing its ID memory, RAM and reply codes.
 * ApplyVariant changes the stored state, while VariantFaults returns what must happen during
 * communication, so a caller wanting differing reads needs both. The parsers map option names to
 * the enums.
 */
#include "recsim/Variants.h"

#include "recsim/Checks.h"
#include "recsim/ModelFacts.h"

#include <stdexcept>

namespace recsim {

namespace {

// An index past the end is ignored, so a variant leaves a smaller image at its size.
void set(std::vector<uint8_t>& image, std::size_t index, uint8_t value) {
    if (index < image.size())
        image[index] = value;
}

} // namespace

void ApplyVariant(RecorderState& state, const VariantOptions& options) {
    const ModelFacts* facts = FindModel(state.model);
    if (!facts)
        throw std::invalid_argument("recorder model not simulated: " + std::to_string(state.model));
    // Both checks come before the first change, so a rejected variant leaves the state as it was.
    if (options.model3Repair && state.model != 3)
        throw std::invalid_argument("the model-3 repair needs model 3");
    if (options.idCode)
        state.idCode = *options.idCode;
    if (options.confirmCode)
        state.confirmCode = *options.confirmCode;
    if (options.pending) {
        // FLAG is register 55 of the RAM for the models played here.
        set(state.ram, 55, static_cast<uint8_t>((state.ram.size() > 55 ? state.ram[55] : 0) | 0x40));
        // Low byte first: 1234 is 0x04D2, so 0xD2 goes to register 80 and 0x04 to 81.
        for (std::size_t low : {80u, 82u, 84u}) {
            set(state.ram, low, 1234 & 0xFF);
            set(state.ram, low + 1, 1234 >> 8);
        }
    }
    switch (options.powerDown) {
    case PowerDown::Register57:
        set(state.rid, 57, 1);
        break;
    case PowerDown::RamByte57:
        set(state.ram, 57, 1);
        break;
    case PowerDown::Register39:
        set(state.rid, 39, 1);
        break;
    case PowerDown::None:
        break;
    }
    if (options.model3Repair)
        set(state.rid, 2, 61);
    // Every change above keeps the ID memory consistent; the corruption comes last.
    StoreRidCrc(state.rid, state.model, state.firmware);
    // Must follow StoreRidCrc, or the new CRC would cover the wrong byte. XOR with a nonzero mask
    // changes the register whatever it held; both corrupt kinds take this step.
    if (options.corruptId != CorruptId::None && kCorruptRegister < static_cast<int>(state.rid.size()))
        state.rid[kCorruptRegister] ^= 0x5A;
}

std::vector<Fault> VariantFaults(const VariantOptions& options) {
    std::vector<Fault> faults;
    if (options.corruptId == CorruptId::ReadsDiffer) {
        Fault f;
        // Flips the lowest bit of one byte in the second answer to command 6; the stored memory
        // stays unchanged.
        f.kind = FaultKind::GarbleOut;
        f.command = 6;
        f.occurrence = 2;
        f.byteIndex = kUnstableRegister;
        f.xorMask = 0x01;
        faults.push_back(f);
    }
    return faults;
}

// Names match exactly, case included; others give nullopt, not None.
std::optional<CorruptId> ParseCorruptId(const std::string& name) {
    if (name == "equal")
        return CorruptId::ReadsEqual;
    if (name == "differ")
        return CorruptId::ReadsDiffer;
    return std::nullopt;
}

std::optional<PowerDown> ParsePowerDown(const std::string& name) {
    if (name == "reg57")
        return PowerDown::Register57;
    if (name == "ram57")
        return PowerDown::RamByte57;
    if (name == "reg39")
        return PowerDown::Register39;
    return std::nullopt;
}

} // namespace recsim
