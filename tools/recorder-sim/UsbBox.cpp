/*
 * Puts USB endpoints in front of the simulated engine: Out carries the host's writes, and In hands
 * back queued output one byte or one packet per call. In and NextInMs first run Pull, which
 * advances the engine and moves its output into two queues, each entry with its due time.
 */
#include "UsbBox.h"

#include <algorithm>

namespace recsim {

UsbBox::UsbBox(Engine& engine, int64_t nowMs) : engine_(engine) {
    engine_.SetUsbBox(true);
    engine_.SetDtr(nowMs, true);
    engine_.SetRts(nowMs, true);
}

// Only kSmallOut data reaches the engine here; kPacketOut data collects in packetOut_, and other
// endpoints are ignored.
void UsbBox::Out(int64_t nowMs, uint8_t endpoint, std::span<const uint8_t> data) {
    if (endpoint == kSmallOut)
        engine_.Receive(nowMs, data);
    else if (endpoint == kPacketOut)
        packetOut_.insert(packetOut_.end(), data.begin(), data.end());
}

void UsbBox::Pull(int64_t nowMs) {
    engine_.Advance(nowMs);
    for (const OutByte& b : engine_.TakeOutput())
        small_.push_back(b);
    for (const OutPacket& p : engine_.TakePackets())
        QueueBlock(p.atMs, p.data);
}

std::optional<std::vector<uint8_t>> UsbBox::In(int64_t nowMs, uint8_t endpoint) {
    if (endpoint == kSmallIn) {
        Pull(nowMs);
        // Only the front entry is tested, so bytes leave in queue order and a future one holds
        // back those behind it.
        if (small_.empty() || small_.front().atMs > nowMs)
            return std::nullopt;
        const uint8_t byte = small_.front().byte;
        small_.pop_front();
        return std::vector<uint8_t>{byte};
    }
    if (endpoint == kPacketIn) {
        Pull(nowMs);
        if (packets_.empty() || packets_.front().first > nowMs)
            return std::nullopt;
        std::vector<uint8_t> packet = std::move(packets_.front().second);
        packets_.pop_front();
        return packet;
    }
    return std::nullopt;
}

// The result may lie before or after nowMs; nullopt means nothing is queued yet.
std::optional<int64_t> UsbBox::NextInMs(int64_t nowMs, uint8_t endpoint) {
    if (endpoint == kSmallIn) {
        Pull(nowMs);
        if (small_.empty())
            return std::nullopt;
        return small_.front().atMs;
    }
    if (endpoint == kPacketIn) {
        Pull(nowMs);
        if (!packets_.empty())
            return packets_.front().first;
    }
    return std::nullopt;
}

// 2 * kPacketMaxPacket + 5 bytes become two full packets and one of 5, all due at atMs; an empty
// block queues nothing.
void UsbBox::QueueBlock(int64_t atMs, std::span<const uint8_t> data) {
    for (std::size_t pos = 0; pos < data.size(); pos += kPacketMaxPacket) {
        const std::size_t n = std::min<std::size_t>(kPacketMaxPacket, data.size() - pos);
        packets_.emplace_back(atMs, std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(pos),
                                                         data.begin() + static_cast<std::ptrdiff_t>(pos + n)));
    }
}

} // namespace recsim
