#pragma once
// The acoustic transmitter's (model 33) store of the MES packets it has sent, and the packs it
// hands them over in.
//
// The store counts its packets in RAM bytes 108 (low) and 109 (high). The transfer: the PC
// sends 0x2A, the recorder echoes it and waits for "U"; then pack k (from 0) of the stream:
// 256 data bytes, the sequence byte (k + 171) mod 256 and the CRC-16 of the data (polynomial
// 0x8005, initial 0, high byte first). "U" asks for the next pack, "3" for the same one again,
// 0xCC (or any other byte) ends the transfer. The recorder sends ceil(count * 6 / 256) packs,
// at most 341; a "U" after the last is answered by nothing.
// The PC skips the first data byte of pack 85 (the one whose sequence byte is 0), so the
// recorder puts a filler byte (0) there and the stream goes on after it. Data past the store
// read 0xFF.
#include "recsim/Engine.h"

#include <cstdint>
#include <vector>

namespace recsim {

inline constexpr uint8_t kMesStart = 0x2A;
inline constexpr int kMesPackData = 256;
inline constexpr int kMesPackBytes = 259;
inline constexpr int kMesMaxPacks = 341;
inline constexpr int kMesSkipPack = 85;
inline constexpr int kMesCountRam = 108;

// Stores the packets (6 bytes each, count = records.size() / 6, whole records only) and their
// count in RAM 108-109.
void SetMesStore(RecorderState& state, std::vector<uint8_t> records);
// The count the recorder's RAM holds.
int MesCountOf(const RecorderState& state);
// Packs the recorder sends for its count.
int MesPacksFor(int count);
// Pack k (from 0) on the wire: 256 data bytes, the sequence byte, the CRC high and low byte.
std::vector<uint8_t> MesPack(const std::vector<uint8_t>& store, int k);
// count packets of a test pattern: byte i of packet n is (n * 6 + i) * 7 + 1 mod 256.
std::vector<uint8_t> MesPattern(int count);

} // namespace recsim
