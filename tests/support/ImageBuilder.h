#pragma once
// Builds a memory image as the program holds one: register n is element n, element 0 is not
// used. Constants go in as the recorder stores them (10-byte Extended values through the
// platform encoder, 8-byte Doubles, words low byte first). Writing outside the image is a
// fault of the test and throws std::out_of_range.
#include "core/LoggerType.h"
#include "platform/Extended.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

class ImageBuilder {
public:
    // Registers 1..LastRegister, all 0.
    explicit ImageBuilder(int LastRegister);
    // Registers 1..RidLength of the model: the size the program gives its images.
    static ImageBuilder ForModel(TLoggerType Model);

    ImageBuilder& Byte(int Reg, uint8_t Value);
    ImageBuilder& Bytes(int Reg, std::span<const uint8_t> Values);
    // Low byte at Reg, high byte at Reg + 1.
    ImageBuilder& Word(int Reg, uint16_t Value);
    // One 10-byte Extended value at Reg.
    ImageBuilder& Ext(int Reg, Extended Value);
    // Values 10 bytes apart from Reg: a coefficient set c0, c1, ...
    ImageBuilder& Exts(int Reg, std::initializer_list<Extended> Values);
    ImageBuilder& Exts(int Reg, std::span<const Extended> Values);
    // Raw 10-byte patterns (NaN, infinity, unnormals) at Reg.
    ImageBuilder& ExtBytes(int Reg, const std::array<uint8_t, 10>& Pattern);
    // 8-byte IEEE doubles, little-endian, 8 bytes apart from Reg.
    ImageBuilder& Doubles(int Reg, std::initializer_list<double> Values);
    // Two 12-bit values in three bytes: Upper's low byte, the high nibbles (Upper's low,
    // Lower's high), Lower's low byte; the layout of the calibration ranges and range points.
    ImageBuilder& Pair12(int Reg, uint16_t Upper, uint16_t Lower);

    const std::vector<uint8_t>& Image() const { return image_; }
    std::vector<uint8_t> Take() { return std::move(image_); }

    // The 10-byte patterns the platform decoder refuses.
    static std::array<uint8_t, 10> NaNPattern();
    static std::array<uint8_t, 10> InfinityPattern(bool Negative = false);
    // Exponent set, integer bit clear.
    static std::array<uint8_t, 10> UnnormalPattern();

private:
    uint8_t& at(int reg);
    std::vector<uint8_t> image_;
};
