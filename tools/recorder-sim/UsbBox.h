#pragma once
// The USB communication box in front of the recorder engine, seen from the USB side: what the
// host's bulk transfers put on the OUT endpoints reaches the recorder, and the recorder's bytes
// come back on the IN endpoints as the box sends them.
//   - Small endpoints (max packet 8): the byte protocol; the box sends every recorder byte in
//     a packet of its own.
//   - Packet endpoints (max packet 64): download blocks of 256 data bytes with a CRC, their data
//     alone (no number, no check bytes), sent as 64-byte packets. Every other block comes byte
//     by byte on the small endpoint, number and check included.
// The box powers the recorder for as long as it exists. Time is passed in, as to the engine;
// callers serialise access.
#include "recsim/Engine.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace recsim {

class UsbBox {
public:
    static constexpr uint8_t kSmallIn = 0x81;
    static constexpr uint8_t kSmallOut = 0x01;
    static constexpr uint8_t kPacketIn = 0x82;
    static constexpr uint8_t kPacketOut = 0x02;
    static constexpr int kSmallMaxPacket = 8;
    static constexpr int kPacketMaxPacket = 64;
    static constexpr int kBlockBytes = 256;

    // The engine outlives the box.
    UsbBox(Engine& engine, int64_t nowMs);

    // A host OUT transfer. Bytes to the small endpoint reach the recorder; packet-endpoint
    // bytes are kept (PacketOutReceived).
    void Out(int64_t nowMs, uint8_t endpoint, std::span<const uint8_t> data);
    // The next packet of an IN endpoint that is ready at nowMs; nullopt when none.
    std::optional<std::vector<uint8_t>> In(int64_t nowMs, uint8_t endpoint);
    // When the next packet of an IN endpoint is ready; nullopt when none is on its way.
    std::optional<int64_t> NextInMs(int64_t nowMs, uint8_t endpoint);
    // Queues a block's data bytes for the packet endpoint, ready from atMs (the recorder's
    // 256-byte CRC blocks come here by themselves).
    void QueueBlock(int64_t atMs, std::span<const uint8_t> data);
    bool Disconnected() const { return engine_.Disconnected(); }

    Engine& engine() { return engine_; }
    const std::vector<uint8_t>& PacketOutReceived() const { return packetOut_; }

private:
    void Pull(int64_t nowMs);

    Engine& engine_;
    std::deque<OutByte> small_;
    std::deque<std::pair<int64_t, std::vector<uint8_t>>> packets_;
    std::vector<uint8_t> packetOut_;
};

} // namespace recsim
