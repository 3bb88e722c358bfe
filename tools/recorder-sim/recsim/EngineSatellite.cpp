// The engine's part of model 32's chip program store and buffer downloads.
#include "recsim/Engine.h"
#include "recsim/Satellite.h"

namespace recsim {

void Engine::StartProgramStore() {
    SatelliteState& s = state_.satellite;
    s.program.clear();
    s.storeBlock.clear();
    s.storeAwaitsAnswer = false;
    s.storeBlocks = 0;
    // The store's blocks count as download blocks for the block faults (CorruptCheck strikes
    // the CRC's low byte, Silence the "U" after a stored block).
    download_ = DownloadState{};
    download_.block = 1;
    download_.attempt = 1;
}

// Collects 256 bytes, answers with their CRC, then takes the next byte as the verdict on that
// block; only kAck moves it into program.
void Engine::ReceiveStoreByte(int64_t now, uint8_t byte) {
    SatelliteState& s = state_.satellite;
    if (s.storeAwaitsAnswer) {
        s.storeAwaitsAnswer = false;
        if (byte == kAck) {
            // Fixed before the loop grows program, so fault positions count from 1 across the
            // whole store: the second block's first byte is 256 + 0 + 1 = 257.
            const uint32_t base = static_cast<uint32_t>(s.program.size());
            for (std::size_t i = 0; i < s.storeBlock.size(); ++i) {
                uint8_t value = s.storeBlock[i];
                if (const Fault* f = FindFault(FaultKind::StoreOther, static_cast<int>(base + i + 1)))
                    value = static_cast<uint8_t>(value ^ f->xorMask);
                s.program.push_back(value);
            }
            s.storeBlock.clear();
            ++s.storeBlocks;
            // Looked up before the block number moves on, so the fault matches the block just
            // stored, which stays in program although its answer is withheld.
            const bool silent = FindBlockFault(FaultKind::Silence, 0) != nullptr;
            ++download_.block;
            download_.attempt = 1;
            if (silent) {
                ToIdle();
                return;
            }
            RawEmit(now, kAck);
        } else if (byte == kResend) {
            s.storeBlock.clear();
            // A fault set for attempt 1 then spares the repeat.
            ++download_.attempt;
        } else {
            // Drops only the unconfirmed block; those stored earlier stay in program.
            s.storeBlock.clear();
            ToIdle();
        }
        return;
    }
    s.storeBlock.push_back(byte);
    if (s.storeBlock.size() < 256)
        return;
    const uint16_t crc = BlockCrc16(s.storeBlock);
    uint8_t low = static_cast<uint8_t>(crc & 0xFF);
    if (const Fault* f = FindBlockFault(FaultKind::CorruptCheck, 0))
        low = static_cast<uint8_t>(low ^ f->xorMask);
    RawEmit(now, low);
    RawEmit(now, static_cast<uint8_t>(crc >> 8));
    s.storeAwaitsAnswer = true;
}

// Returns a reference into the engine's state, not a copy; a null from SatelliteDownloadSource
// falls back to the measurement memory.
const std::vector<uint8_t>& Engine::DownloadSource() const {
    if (state_.model == 32)
        if (const std::vector<uint8_t>* p = SatelliteDownloadSource(state_.satellite, command_))
            return *p;
    return state_.memory;
}

} // namespace recsim
