/*
 * Builds the packets of a simulated receiver stream and settles how often they come.
 * StreamMesPacket returns constants for the fixed patterns and otherwise packs a counter with the
 * live temperature and pressure codes; StreamPeriodMs reads the stored command 20, and
 * ParseStreamPattern gives nothing for an unknown text.
 */
#include "recsim/Stream.h"

#include "recsim/Calibration.h"
#include "recsim/Live.h"

namespace recsim {

std::array<uint8_t, 6> StreamMesPacket(StreamPattern pattern, int id, uint32_t n, int64_t atMs) {
    switch (pattern) {
    case StreamPattern::MoMes: return kStreamMesPacket;
    case StreamPattern::Ones: return {0x80, 0x80, 0x80, 0x80, 0x80, 0x20};
    case StreamPattern::EightyFive: return {0x55, 0x55, 0x55, 0x55, 0x55, 0x35};
    case StreamPattern::Mat: break;
    }
    const uint32_t v1 = n & 0x3FFF;
    const PhysicalValue v = LiveValueAt(atMs);
    const Calibration& cal = BrivoCalibration();
    const uint16_t t = cal.TemperatureCode(v.celsius);
    const uint32_t v2 = (t >> 1) & 0x7FF;
    const uint32_t v3 = (cal.PressureCode(*v.bar, cal.Celsius(t)) >> 1) & 0x7FF;
    // Each value goes in low bits first: v1 as 3 + 7 + 4 bits, v2 as 3 + 7 + 1, v3 as 6 + 5. With
    // n = 1 and id = 1 the first byte is 0x80 | 1 | 0x10 = 0x91.
    return {static_cast<uint8_t>(0x80 | (id & 0x0F) | ((v1 & 7) << 4)),
            static_cast<uint8_t>(0x80 | ((v1 >> 3) & 0x7F)),
            static_cast<uint8_t>(0x80 | ((v1 >> 10) & 0x0F) | ((v2 & 7) << 4)),
            static_cast<uint8_t>(0x80 | ((v2 >> 3) & 0x7F)),
            static_cast<uint8_t>(0x80 | ((v2 >> 10) & 1) | ((v3 & 0x3F) << 1)),
            static_cast<uint8_t>(0x20 | ((v3 >> 6) & 0x1F))};
}

int StreamPeriodMs(const RecorderState& state, int defaultMs) {
    const auto it = state.received.find(20);
    // A command too short or with interval 0 leaves the default; an interval of 5 gives 500 ms.
    if (it == state.received.end() || it->second.size() < 7 || it->second[4] == 0)
        return defaultMs;
    return it->second[4] * 100;
}

std::optional<StreamPattern> ParseStreamPattern(const std::string& text) {
    if (text == "mo")
        return StreamPattern::MoMes;
    if (text == "01")
        return StreamPattern::Ones;
    if (text == "85")
        return StreamPattern::EightyFive;
    if (text == "mat")
        return StreamPattern::Mat;
    return std::nullopt;
}

} // namespace recsim
