#pragma once
// Forwarding packets to the acoustic comparison tool when it runs: one message per packet to
// its local server "TVriskCompareMainForm": the kind (85 for MES packets) as 4 bytes
// little-endian, then the 6 packet bytes, within 2000 ms. A missing tool, an error or a
// time-out forwards nothing and fails nothing.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

inline constexpr uint32_t CompareMesKind = 85;
inline constexpr int CompareSendTimeoutMs = 2000;
QString CompareToolServerName();
QByteArray CompareToolMessage(uint32_t Kind, const std::array<uint8_t, 6>& Packet);

class TCompareTool {
public:
    // Looks for the tool once; Forward does nothing when it was not there.
    TCompareTool();
    bool Present() const { return present_; }
    // True when the message was written.
    bool Forward(uint32_t Kind, const std::array<uint8_t, 6>& Packet) const;

private:
    bool present_ = false;
};
