#pragma once
// Checksums of download blocks and of the ID memory, packed-BCD encoding of
// numbers and dates written to recorders, the acoustic receiver's six-byte
// measurement packets and the default settings block of model 32.
//
// Images are indexed by register (register n at index n, index 0 unused).
// Every routine that takes a position or a length checks it against the
// buffer it is given and refuses the call rather than read or write beyond it.
#include "core/LoggerType.h"
#include "platform/DateTime.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ChecksumsDetail {

// Entry i is the CRC of the single byte i (MSB first, initial 0, no final xor).
template <typename T>
constexpr std::array<T, 256> makeMsbFirstTable(unsigned poly, unsigned width)
{
    std::array<T, 256> table{};
    const unsigned top = 1u << (width - 1);
    const unsigned mask = (width == 16) ? 0xFFFFu : 0xFFu;
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << (width - 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & top) ? ((crc << 1) ^ poly) : (crc << 1);
        table[i] = static_cast<T>(crc & mask);
    }
    return table;
}

inline constexpr std::array<uint16_t, 256> Crc8005 = makeMsbFirstTable<uint16_t>(0x8005, 16);

constexpr std::array<uint8_t, 256> byteOf(const std::array<uint16_t, 256>& t, bool high)
{
    std::array<uint8_t, 256> out{};
    for (std::size_t i = 0; i < 256; ++i)
        out[i] = static_cast<uint8_t>(high ? (t[i] >> 8) : (t[i] & 0xFF));
    return out;
}

} // namespace ChecksumsDetail

// CRC-8, polynomial 0x07, not reflected.
inline constexpr std::array<uint8_t, 256> T8 = ChecksumsDetail::makeMsbFirstTable<uint8_t>(0x07, 8);
// High and low bytes of the CRC-16 table, polynomial 0x8005, not reflected.
inline constexpr std::array<uint8_t, 256> THi = ChecksumsDetail::byteOf(ChecksumsDetail::Crc8005, true);
inline constexpr std::array<uint8_t, 256> TLo = ChecksumsDetail::byteOf(ChecksumsDetail::Crc8005, false);
// CRC-16, polynomial 0x1021, not reflected.
inline constexpr std::array<uint16_t, 256> TCcitt = ChecksumsDetail::makeMsbFirstTable<uint16_t>(0x1021, 16);

inline constexpr uint8_t Crc8TableXor(uint8_t Index, uint8_t Crc) { return Crc ^ T8[Index]; }
inline constexpr uint8_t Crc16HiTableXor(uint8_t Index, uint8_t Value) { return Value ^ THi[Index]; }
inline constexpr uint8_t Crc16LoTableXor(uint8_t Index, uint8_t Value) { return Value ^ TLo[Index]; }

// CRC-16 (polynomial 0x8005, initial 0, not reflected, no final xor) of Count
// bytes from Buffer[Offset]; download blocks send it high byte first.
// No value when Offset + Count lies beyond the buffer.
std::optional<uint16_t> CalcCrc16Block(std::span<const uint8_t> Buffer, std::size_t Count, std::size_t Offset);

// One byte of CRC-16 with polynomial 0x1021; from 0 the fold is the XMODEM CRC.
inline constexpr uint16_t Crc16CcittStep(uint8_t B, uint16_t Crc)
{
    return static_cast<uint16_t>((Crc << 8) ^ TCcitt[((Crc >> 8) ^ B) & 0xFF]);
}

// What the ID-memory CRC needs to know of the recorder the program works with:
// the image is sized for this model, and a few register ranges depend on it.
struct RidCrcModelState {
    TLoggerType CurrentModel{};
    uint8_t Firmware = 1;
    bool OldLayoutModel6 = false;  // the model-6 recorder has the shorter ID memory
    bool OldLayoutModel19 = false; // the model-19 recorder has the shorter ID memory
};

// The state above taken from CurrentLogger and the program-wide layout flags;
// no value before CurrentLogger exists.
std::optional<RidCrcModelState> CurrentRidCrcModelState();

// ID-memory CRC of the registers model LoggerType protects, CCITT steps from 0.
// No value when a register to be covered lies beyond Image (an image sized
// for another model, or the placeholder model).
std::optional<uint16_t> CalcRidCrc(std::span<const uint8_t> Image, TLoggerType LoggerType, const RidCrcModelState& state);
// The same for the current recorder (no value before CurrentLogger exists).
std::optional<uint16_t> CalcRidCrc(std::span<const uint8_t> Image, TLoggerType LoggerType);

// Image[Pos] := low byte, Image[Pos + 1] := high byte. False, Image unchanged,
// when Pos + 1 lies beyond Image.
[[nodiscard]] bool StoreWordLE(std::span<uint8_t> Image, uint16_t Value, std::size_t Pos);
// The same on the raw read image of the ID memory.
[[nodiscard]] bool StoreWordInRidReadImage(uint16_t Value, std::size_t Pos);

// Last two decimal digits as packed BCD, tens in the high nibble.
inline constexpr uint8_t IntToBcd(uint16_t Value)
{
    const unsigned v = Value % 100u;
    return static_cast<uint8_t>(((v / 10u) << 4) | (v % 10u));
}

// Year (last two digits), month, day, hour, minute as packed BCD. The date
// and time are rounded to the millisecond first, so 10:59:59.9996 gives 11:00.
// No value for a date-time outside the years 1 to 9999 (or not a number).
std::optional<std::array<uint8_t, 5>> DateTimeToBcd(TDateTime DateTime);
// Writes the five bytes at Dest[Pos]; false, Dest unchanged, when they do not
// fit or the date-time is invalid.
[[nodiscard]] bool DateTimeToBcd(std::span<uint8_t> Dest, std::size_t Pos, TDateTime DateTime);

struct TMesPacket {
    uint8_t Code = 0;
    uint16_t Value1 = 0;
    uint16_t Value2 = 0;
    uint16_t Value3 = 0;
    std::array<bool, 6> Flags{};
    std::array<uint8_t, 6> Raw{};
};

void DecodeMesPacket(TMesPacket& Packet, const std::array<uint8_t, 6>& Bytes);
// False, Packet unchanged, unless Bytes holds exactly six bytes.
[[nodiscard]] bool DecodeMesPacket(TMesPacket& Packet, std::span<const uint8_t> Bytes);

// The six raw bytes as twelve upper-case hex digits, last byte first.
void MesPacketRawToHex(const TMesPacket& Packet, QString& Text);
QString MesPacketRawToHex(const TMesPacket& Packet);

// Size of the default settings block of model 32 (does not fit 16 bits).
inline constexpr int32_t FumaroDefaultImageSize = 103680;

// Would copy the default settings block of model 32 to Image[1..103680].
// Its content is not available to this program: returns 0 and leaves Image
// untouched, so a caller must treat 0 as "no block" and not write anything.
int32_t LoadFumaroDefaultImage(std::vector<uint8_t>& Image);
