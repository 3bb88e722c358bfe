/*
 * Keeps the transmitter's test state in RecorderState and builds six-byte packets from it. A mode
 * command or a finished write of command 20 selects a pattern, which TxTransmit later reads to
 * choose, record and return a packet. The two functions at the end decode stored command bytes on
 * demand and change nothing.
 */
#include "recsim/TxTest.h"

#include "recsim/Engine.h"

namespace recsim {

bool IsTxModeCommand(uint8_t command) { return command == 2 || command == 3 || (command >= 31 && command <= 38); }

// Expects a command that IsTxModeCommand accepts, as nothing is checked here. Commands 2 and 3
// leave the earlier pattern in place for TxTransmit.
void TxApplyMode(RecorderState& state, uint8_t command) {
    TxTestState& tx = state.tx;
    tx.lastMode = command;
    tx.train = command == 3 || command == 32 || command == 34 || command == 36 || command == 38;
    switch (command) {
    case 31:
    case 32: tx.pattern = TxPattern::MoMes; break;
    case 33:
    case 34: tx.pattern = TxPattern::Byte; break;
    case 35:
    case 36: tx.pattern = TxPattern::ZeroOneMes; break;
    case 37:
    case 38: tx.pattern = TxPattern::EightyFiveMes; break;
    default: break; // pulses send no packet
    }
}

void TxAfterWrite(RecorderState& state, uint8_t command) {
    if (command == 20)
        state.tx.pattern = TxPattern::Mat;
}

void TxEndTrain(RecorderState& state) { state.tx.train = false; }

// Fields are packed low bits first and masked to their width. With v2 = 1025, byte 2 takes the low
// bits 001, byte 3 seven zeros and byte 4 the top bit 1.
std::array<uint8_t, 6> EncodeMatPacket(uint8_t code, uint16_t measId, uint16_t v2, uint16_t v3) {
    std::array<uint8_t, 6> b{};
    b[0] = static_cast<uint8_t>(0x80 | ((measId & 7) << 4) | (code & 0x0F));
    b[1] = static_cast<uint8_t>(0x80 | ((measId >> 3) & 0x7F));
    b[2] = static_cast<uint8_t>(0x80 | ((v2 & 7) << 4) | ((measId >> 10) & 0x0F));
    b[3] = static_cast<uint8_t>(0x80 | ((v2 >> 3) & 0x7F));
    b[4] = static_cast<uint8_t>(0x80 | ((v3 & 0x3F) << 1) | ((v2 >> 10) & 1));
    b[5] = static_cast<uint8_t>(0x20 | ((v3 >> 6) & 0x1F));
    return b;
}

std::optional<std::array<uint8_t, 6>> TxTransmit(RecorderState& state, uint16_t t, uint16_t p) {
    TxTestState& tx = state.tx;
    std::array<uint8_t, 6> packet{};
    switch (tx.pattern) {
    case TxPattern::None: return std::nullopt;
    case TxPattern::MoMes: packet = kTxMoMes; break;
    case TxPattern::ZeroOneMes: packet = kTxZeroOneMes; break;
    case TxPattern::EightyFiveMes: packet = kTxEightyFiveMes; break;
    case TxPattern::Byte: packet = kTxByte; break;
    case TxPattern::Mat:
        // The shift fits a 16-bit code into 11 bits: 65535 becomes 2047.
        packet = EncodeMatPacket(kTxRecordId, tx.nextMeasId, static_cast<uint16_t>(t >> 5),
                                 static_cast<uint16_t>(p >> 5));
        // Only this pattern uses up an ID, and selecting it again does not restart the count.
        tx.nextMeasId = tx.nextMeasId >= 0x3FFF ? 0 : static_cast<uint16_t>(tx.nextMeasId + 1);
        break;
    }
    tx.sent.push_back(packet);
    return packet;
}

std::optional<TxConfig> TxConfigOf(const RecorderState& state) {
    const auto it = state.received.find(20);
    // A short payload counts as none; bytes past the fifth are ignored.
    if (it == state.received.end() || it->second.size() < 5)
        return std::nullopt;
    const auto& b = it->second;
    return TxConfig{static_cast<uint16_t>(b[0] | b[1] << 8), static_cast<uint16_t>(b[2] | b[3] << 8), b[4]};
}

std::optional<uint16_t> TxTransmitCountOf(const RecorderState& state) {
    const auto it = state.received.find(41);
    if (it == state.received.end() || it->second.size() < 2)
        return std::nullopt;
    return static_cast<uint16_t>(it->second[0] | it->second[1] << 8);
}

} // namespace recsim
