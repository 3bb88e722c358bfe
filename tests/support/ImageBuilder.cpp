/*
 * Fills a register image for tests. The writers encode a value and store its bytes through at(),
 * directly or by way of Bytes, so one bounds check serves them all, and they return the builder so
 * that calls can be chained. A write that runs past the end throws part-way, with the bytes before
 * that point already stored.
 */
#include "support/ImageBuilder.h"

#include <bit>
#include <limits>
#include <stdexcept>
#include <string>

ImageBuilder::ImageBuilder(int LastRegister) {
    if (LastRegister < 0)
        throw std::out_of_range("ImageBuilder: negative register count");
    // One element more than there are registers, because element 0 is unused: LastRegister 100
    // gives 101 bytes.
    image_.assign(static_cast<size_t>(LastRegister) + 1, 0);
}

ImageBuilder ImageBuilder::ForModel(TLoggerType Model) {
    // The image size counts element 0 as well, so one is taken off here and the constructor adds
    // it back.
    return ImageBuilder(static_cast<int>(LoggerImageSize(Model)) - 1);
}

uint8_t& ImageBuilder::at(int reg) {
    // Testing the sign first keeps a negative register from becoming a huge index in the cast.
    if (reg < 1 || static_cast<size_t>(reg) >= image_.size())
        throw std::out_of_range("ImageBuilder: register " + std::to_string(reg) + " is not in the image of " +
                                std::to_string(image_.size() - 1) + " registers");
    return image_[static_cast<size_t>(reg)];
}

ImageBuilder& ImageBuilder::Byte(int Reg, uint8_t Value) {
    at(Reg) = Value;
    return *this;
}

ImageBuilder& ImageBuilder::Bytes(int Reg, std::span<const uint8_t> Values) {
    for (size_t i = 0; i < Values.size(); ++i)
        at(Reg + static_cast<int>(i)) = Values[i];
    return *this;
}

ImageBuilder& ImageBuilder::Word(int Reg, uint16_t Value) {
    at(Reg) = static_cast<uint8_t>(Value & 0xFF);
    at(Reg + 1) = static_cast<uint8_t>(Value >> 8);
    return *this;
}

ImageBuilder& ImageBuilder::Ext(int Reg, Extended Value) {
    const std::array<uint8_t, 10> bytes = EncodeExtended10(Value);
    return Bytes(Reg, bytes);
}

ImageBuilder& ImageBuilder::Exts(int Reg, std::initializer_list<Extended> Values) {
    return Exts(Reg, std::span<const Extended>(Values.begin(), Values.size()));
}

ImageBuilder& ImageBuilder::Exts(int Reg, std::span<const Extended> Values) {
    for (size_t i = 0; i < Values.size(); ++i)
        Ext(Reg + 10 * static_cast<int>(i), Values[i]);
    return *this;
}

ImageBuilder& ImageBuilder::ExtBytes(int Reg, const std::array<uint8_t, 10>& Pattern) {
    return Bytes(Reg, Pattern);
}

ImageBuilder& ImageBuilder::Doubles(int Reg, std::initializer_list<double> Values) {
    int reg = Reg;
    for (double v : Values) {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        // Shifting the bits gives low byte first whatever the host's byte order: 1.0 is
        // 0x3FF0000000000000, so reg + 6 gets 0xF0 and reg + 7 gets 0x3F.
        for (int b = 0; b < 8; ++b)
            at(reg + b) = static_cast<uint8_t>(bits >> (8 * b));
        reg += 8;
    }
    return *this;
}

ImageBuilder& ImageBuilder::Pair12(int Reg, uint16_t Upper, uint16_t Lower) {
    at(Reg) = static_cast<uint8_t>(Upper & 0xFF);
    // Upper 0x123 and Lower 0x456 become 0x23, 0x41, 0x56. Bits above the twelfth are dropped
    // without an error.
    at(Reg + 1) = static_cast<uint8_t>(((Upper >> 8) & 0x0F) | (((Lower >> 8) & 0x0F) << 4));
    at(Reg + 2) = static_cast<uint8_t>(Lower & 0xFF);
    return *this;
}

std::array<uint8_t, 10> ImageBuilder::NaNPattern() {
    return EncodeExtended10(std::numeric_limits<Extended>::quiet_NaN());
}

std::array<uint8_t, 10> ImageBuilder::InfinityPattern(bool Negative) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    return EncodeExtended10(Negative ? -inf : inf);
}

std::array<uint8_t, 10> ImageBuilder::UnnormalPattern() {
    // Mantissa 0x4000... (integer bit clear), exponent 0x3FFF.
    return {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
}
