#pragma once
// The acoustic transmitter's (model 33) test modes, as its test panel drives them.
//
// Mode commands, each an acknowledged read of one byte answering "U" (85): 2 one pulse, 3 a
// pulse train; 31/32 the "Mo MES" packet once or as a train, 35/36 "01 MES", 37/38 "85 MES",
// 33/34 a single byte. A train runs until the PC sends 0x00. Command 20 (5 bytes: pulse and
// pulse interval low byte first, package interval) sets the pulse timing and selects the
// measure-and-transmit packet; command 41 (2 bytes, low byte first) asks for a number of
// stored packets to be sent. Both are kept as they came.
//
// Command 40 measures, transmits and echoes the packet just sent in bytes 5-10 of its answer.
// Once a pattern is selected (a MES mode or Config), that packet follows it: the fixed
// patterns as they are, the measure-and-transmit packet "MAT" with record ID 1, a measurement
// ID rising by one per packet from 1 (wrapping after 0x3FFF to 0) and the answer's
// temperature and pressure codes shifted right by 5 as its two 11-bit values, every flag bit
// set (80 80 80 80 80 20 under the mask 8F 80 80 80 80 E0). Before any pattern the echo is
// the last packet of the MES store (zeros while it is empty).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace recsim {

struct RecorderState;

enum class TxPattern : uint8_t { None, MoMes, ZeroOneMes, EightyFiveMes, Byte, Mat };

struct TxTestState {
    TxPattern pattern = TxPattern::None;
    bool train = false;      // a train runs until 0x00
    uint8_t lastMode = 0;    // the last mode command answered
    uint16_t nextMeasId = 1; // of the next MAT packet
    std::vector<std::array<uint8_t, 6>> sent; // what command 40 transmitted, in order
};

inline constexpr std::array<uint8_t, 6> kTxMoMes{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37};
inline constexpr std::array<uint8_t, 6> kTxZeroOneMes{0x80, 0x80, 0x80, 0x80, 0x80, 0x20};
inline constexpr std::array<uint8_t, 6> kTxEightyFiveMes{0x55, 0x55, 0x55, 0x55, 0x55, 0x35};
inline constexpr std::array<uint8_t, 6> kTxByte{0xE2, 0x01, 0x00, 0x00, 0x00, 0x00};
inline constexpr uint8_t kTxRecordId = 1;

// Commands 2, 3 and 31-38: the transmitter's mode commands.
bool IsTxModeCommand(uint8_t command);
// The mode command answered: pattern and train as it selects.
void TxApplyMode(RecorderState& state, uint8_t command);
// A write finished (20: Config selects the MAT packet).
void TxAfterWrite(RecorderState& state, uint8_t command);
// 0x00 ends a train.
void TxEndTrain(RecorderState& state);
// The packet command 40 transmits now, given the answer's T and P codes; none before a pattern.
std::optional<std::array<uint8_t, 6>> TxTransmit(RecorderState& state, uint16_t t, uint16_t p);

// The MES packet of the given fields (the inverse of the PC's packet decoding): code in the
// low nibble of byte 0; measId 14 bits; v2, v3 11 bits; every flag bit set.
std::array<uint8_t, 6> EncodeMatPacket(uint8_t code, uint16_t measId, uint16_t v2, uint16_t v3);

// What Config and "Transmit MES" stored, as they came.
struct TxConfig {
    uint16_t pulse = 0;
    uint16_t pulseInterval = 0;
    uint8_t packageInterval = 0;
};
std::optional<TxConfig> TxConfigOf(const RecorderState& state);
std::optional<uint16_t> TxTransmitCountOf(const RecorderState& state);

} // namespace recsim
