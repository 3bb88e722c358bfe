#pragma once
// Register access to a memory image: register n of an image is index n, index 0 is not used.
#include <cstdint>
#include <optional>
#include <span>

// Register reg of an image; no value for register 0 or a register beyond the image.
std::optional<uint8_t> ImageByte(std::span<const uint8_t> image, int reg);
// Stores value in register reg; false, image unchanged, when the register is not there.
[[nodiscard]] bool SetImageByte(std::span<uint8_t> image, int reg, uint8_t value);
// Registers reg (low byte) and reg + 1 (high byte); no value unless both are there.
std::optional<uint16_t> ImageWordLE(std::span<const uint8_t> image, int reg);
