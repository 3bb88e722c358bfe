/*
 * Looks for the sibling server once, at construction, and from then on sends it one 10-byte
 * message for each forwarded packet.
 */
#include "live/CompareTool.h"

#include "core/GroupUtils.h"

QString CompareToolServerName() {
    return QStringLiteral("TVriskCompareMainForm");
}

QByteArray CompareToolMessage(uint32_t Kind, const std::array<uint8_t, 6>& Packet) {
    QByteArray m;
    // Low byte first whatever the host's byte order: 85 goes out as 55 00 00 00 hex.
    for (int i = 0; i < 4; ++i)
        m.append(static_cast<char>((Kind >> (8 * i)) & 0xFF));
    for (uint8_t b : Packet)
        m.append(static_cast<char>(b));
    return m;
}

TCompareTool::TCompareTool() : present_(SiblingLauncher()->FindWindow(CompareToolServerName())) {}

bool TCompareTool::Forward(uint32_t Kind, const std::array<uint8_t, 6>& Packet) const {
    if (!present_)
        return false;
    return SiblingLauncher()->SendMessage(CompareToolServerName(), CompareToolMessage(Kind, Packet),
                                          CompareSendTimeoutMs);
}
