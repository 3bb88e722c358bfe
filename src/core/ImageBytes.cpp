/*
 * Reads and writes single registers and little-endian words of a memory image, refusing any
 * register the image does not hold.
 */
#include "core/ImageBytes.h"

#include <cstddef>
#include <cstdint>

std::optional<uint8_t> ImageByte(std::span<const uint8_t> image, int reg) {
    if (reg < 1 || static_cast<std::size_t>(reg) >= image.size())
        return std::nullopt;
    return image[static_cast<std::size_t>(reg)];
}

bool SetImageByte(std::span<uint8_t> image, int reg, uint8_t value) {
    if (reg < 1 || static_cast<std::size_t>(reg) >= image.size())
        return false;
    image[static_cast<std::size_t>(reg)] = value;
    return true;
}

std::optional<uint16_t> ImageWordLE(std::span<const uint8_t> image, int reg) {
    const auto low = ImageByte(image, reg);
    // Without the INT32_MAX test reg + 1 would overflow; registers holding 0x34 and 0x12 give
    // 0x1234.
    const auto high = reg < INT32_MAX ? ImageByte(image, reg + 1) : std::nullopt;
    if (!low || !high)
        return std::nullopt;
    return static_cast<uint16_t>(*low | (*high << 8));
}
