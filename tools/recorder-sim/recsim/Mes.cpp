/*
 * Keeps the 6-byte packets in the recorder state and cuts them into CRC-closed packs. SetMesStore
 * writes the store and its RAM count together, because MesCountOf reads the count from RAM, not
 * from the store's size.
 */
#include "recsim/Mes.h"

#include "recsim/Blocks.h"

#include <algorithm>

namespace recsim {

void SetMesStore(RecorderState& state, std::vector<uint8_t> records) {
    records.resize(records.size() / 6 * 6);
    // Two RAM bytes hold the count, so packets past 65535 are dropped.
    const std::size_t count = std::min<std::size_t>(records.size() / 6, 65535);
    records.resize(count * 6);
    state.mesStore = std::move(records);
    if (state.ram.size() > kMesCountRam + 1u) {
        state.ram[kMesCountRam] = static_cast<uint8_t>(count & 0xFF);
        state.ram[kMesCountRam + 1] = static_cast<uint8_t>(count >> 8);
    }
}

int MesCountOf(const RecorderState& state) {
    if (state.ram.size() <= kMesCountRam + 1u)
        return 0;
    return state.ram[kMesCountRam] + 256 * state.ram[kMesCountRam + 1];
}

// Rounds up: 43 packets are 258 bytes, (258 + 255) / 256 = 2 packs.
int MesPacksFor(int count) { return std::min(kMesMaxPacks, (count * 6 + kMesPackData - 1) / kMesPackData); }

std::vector<uint8_t> MesPack(const std::vector<uint8_t>& store, int k) {
    std::vector<uint8_t> pack(kMesPackData);
    for (int j = 0; j < kMesPackData; ++j) {
        if (k == kMesSkipPack && j == 0) {
            pack[0] = 0; // the byte the PC skips
            continue;
        }
        // After the filler the stream lags by one: pack 84 ends at 21759, and pack 85 at j = 1
        // reads 21760.
        const int64_t at = static_cast<int64_t>(k) * kMesPackData + j - (k >= kMesSkipPack ? 1 : 0);
        pack[static_cast<std::size_t>(j)] = at < static_cast<int64_t>(store.size()) ? store[static_cast<std::size_t>(at)] : 0xFF;
    }
    // Taken before the sequence byte is appended, so it covers the data alone.
    const uint16_t crc = BlockCrc16(pack);
    pack.push_back(static_cast<uint8_t>((k + 171) % 256));
    pack.push_back(static_cast<uint8_t>(crc >> 8));
    pack.push_back(static_cast<uint8_t>(crc & 0xFF));
    return pack;
}

std::vector<uint8_t> MesPattern(int count) {
    std::vector<uint8_t> out(static_cast<std::size_t>(count) * 6);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 1);
    return out;
}

} // namespace recsim
