#include "recsim/HeartMemory.h"

#include "recsim/Memory.h"
#include "recsim/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace recsim {

long double HeartCelsius(uint16_t code) { return -10.0L + code / 32.0L; }

uint16_t HeartTemperatureCode(long double celsius) {
    return static_cast<uint16_t>(std::clamp<long double>(std::nearbyint((celsius + 10) * 32), 1, 4094));
}

int HeartFormatOf(int model, int firmware) { return model == 23 && firmware < 5 ? 13 : 14; }

void WriteHeartCalibration(std::span<uint8_t> rid, int burstN) {
    const std::array<long double, 6> set{-10.0L, 1.0L / 32, 0, 0, 0, 0};
    PutExtendeds(rid, kHeartTempReg, set);
    PutRange(rid, 129, 1, 4094);
    auto put = [&](std::size_t reg, int v) {
        if (reg < rid.size())
            rid[reg] = static_cast<uint8_t>(v);
    };
    // 01.10.23 08:00:00, one minute's delay (total minutes plus one), 60 s as a word.
    put(18, 1), put(19, 10), put(20, 23), put(21, 0), put(22, 0), put(23, 8);
    put(62, 2), put(63, 0), put(64, 0), put(65, 0);
    // The start these recorders keep themselves (year - 2000, month, day, hour, minute, second):
    // the initiation plus the delay.
    put(24, 23), put(25, 10), put(26, 1), put(27, 8), put(28, 1), put(29, 0);
    put(66, burstN ? 0x18 : 0x00);
    put(67, 60), put(68, 0), put(69, 0), put(70, burstN);
    put(71, 0xFF), put(72, 0xFF);
    put(115, 1);
    for (std::size_t reg = 116; reg <= 128; ++reg)
        put(reg, 0);
}

HeartMemory GenerateHeartMemory(int format, int burstN, uint32_t byteCount, uint64_t seed) {
    if (format != 13 && format != 14)
        throw std::invalid_argument("the heart-rate recorders store formats 13 and 14");
    Random r{seed};
    HeartMemory m;
    // A resting animal: 30..40 °C to the hundredth, 50..120 beats, quality 0..3.
    double celsius = 36;
    int rate = 70;
    int32_t number = 0;
    auto temperature = [&] {
        celsius = std::clamp(celsius + r.Symmetric() * 0.2, 30.0, 40.0);
        PhysicalValue v;
        v.number = ++number;
        v.celsius = std::round(celsius * 100) / 100;
        return v;
    };
    auto group = [](std::vector<uint8_t>& out, uint16_t x, uint16_t y) {
        const auto g = PackCountPair({x, y});
        out.insert(out.end(), g.begin(), g.end());
    };
    // (T, H) and its values.
    auto heart = [&](std::vector<uint8_t>& out, std::vector<PhysicalValue>& known) {
        PhysicalValue v = temperature();
        rate = std::clamp(rate + static_cast<int>(r.Below(11)) - 5, 50, 120);
        v.heartRate = rate;
        v.qualityIndex = static_cast<int>(r.Below(4));
        group(out, HeartTemperatureCode(v.celsius), static_cast<uint16_t>(*v.qualityIndex * 1024 + rate));
        known.push_back(v);
    };
    // 150 groups of a known wave; the data files list a group's words last first.
    int phase = 0;
    auto ecg = [&](std::vector<uint8_t>& out, HeartBurstKnown& b) {
        for (int g = 0; g < 150; ++g) {
            std::array<int, 4> w{};
            for (int& x : w) {
                x = (512 + static_cast<int>(std::lround(300 * std::sin(phase * 0.21))) + phase % 7) & 1023;
                ++phase;
                b.samples.push_back(x);
            }
            // Listed first: b3 with bits 0-1, then b2 (2-3), b1 (4-5), b0 (6-7).
            out.push_back(static_cast<uint8_t>(w[3] & 255));
            out.push_back(static_cast<uint8_t>(w[2] & 255));
            out.push_back(static_cast<uint8_t>(w[1] & 255));
            out.push_back(static_cast<uint8_t>(w[0] & 255));
            out.push_back(static_cast<uint8_t>((w[3] >> 8) << 6 | (w[2] >> 8) << 4 | (w[1] >> 8) << 2 | (w[0] >> 8)));
        }
    };

    // Each unit (a record with its burst) is kept only when it fits whole.
    auto keep = [&](std::vector<uint8_t>& unit, std::vector<PhysicalValue>& known, HeartBurstKnown* b) {
        if (m.bytes.size() + unit.size() > byteCount)
            return false;
        m.bytes.insert(m.bytes.end(), unit.begin(), unit.end());
        m.values.insert(m.values.end(), known.begin(), known.end());
        if (b)
            m.bursts.push_back(std::move(*b));
        return true;
    };

    // The first record is a heart record, with no burst.
    {
        std::vector<uint8_t> unit;
        std::vector<PhysicalValue> known;
        heart(unit, known);
        if (!keep(unit, known, nullptr))
            return m;
    }
    int since = 0; // measurements since the last heart record
    for (;;) {
        std::vector<uint8_t> unit;
        std::vector<PhysicalValue> known;
        const int32_t before = number;
        // Pairs while N is above the count plus one (N = 0: never a heart record again).
        const bool heartDue = burstN != 0 && burstN <= since + 1;
        if (burstN != 0 && !heartDue) {
            PhysicalValue a = temperature();
            PhysicalValue b = temperature();
            const uint16_t ta = HeartTemperatureCode(a.celsius), tb = HeartTemperatureCode(b.celsius);
            if (format == 14)
                group(unit, tb, ta);
            else
                group(unit, ta, tb);
            known = {a, b};
            if (!keep(unit, known, nullptr))
                break;
            since += 2;
            continue;
        }
        HeartBurstKnown burst;
        if (burstN != 0 && format == 14)
            ecg(unit, burst);
        heart(unit, known);
        if (burstN != 0 && format == 13)
            ecg(unit, burst);
        burst.number = known.front().number;
        if (!keep(unit, known, burstN != 0 ? &burst : nullptr)) {
            number = before;
            break;
        }
        since = 0;
    }
    return m;
}

} // namespace recsim
