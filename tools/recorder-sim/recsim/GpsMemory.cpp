#include "recsim/GpsMemory.h"

#include "recsim/Calibration.h"
#include "recsim/Extended10.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace recsim {

namespace {

constexpr int kGpsImageSize = 400;
constexpr int kGpsTempReg = 200, kGpsPressReg = 260, kGpsTrefReg = 320;

void putSet(std::vector<uint8_t>& image, int reg, const CalibCoeffs& set) {
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto bytes = EncodeExtended(set[i]);
        for (std::size_t b = 0; b < bytes.size(); ++b)
            image[std::size_t(reg) + i * 10 + b] = bytes[b];
    }
}

bool leapYear(int year) {
    return year % 4 == 0;
}

ClockValue advance(ClockValue c, int64_t seconds) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int64_t total = c.hour * 3600 + c.minute * 60 + c.second + seconds;
    int64_t dayCount = total / 86400;
    total %= 86400;
    c.hour = int(total / 3600);
    c.minute = int(total / 60 % 60);
    c.second = int(total % 60);
    for (; dayCount > 0; --dayCount) {
        const int length = c.month == 2 && leapYear(c.year) ? 29 : days[c.month - 1];
        if (++c.day > length) {
            c.day = 1;
            if (++c.month > 12) {
                c.month = 1;
                ++c.year;
            }
        }
    }
    return c;
}

// Degrees * 100 + minutes, 3 decimals, zero-padded to Width, the letter in front.
std::string positionPart(char letter, double minutes, int width) {
    const int degrees = int(std::floor(minutes / 60));
    char text[32];
    std::snprintf(text, sizeof text, "%c%0*.3f", letter, width, degrees * 100 + (minutes - degrees * 60.0));
    return text;
}

// Stream bytes with the two bytes after every bank's data.
class BankedStream {
public:
    explicit BankedStream(int firmware)
        : first_(firmware >= 17 ? 65134 : 32366), others_(firmware >= 17 ? 65533 : 32765) {}
    void put(uint8_t b) {
        bytes.push_back(b);
        if (++count_ == (bank_ == 1 ? first_ : others_)) {
            bytes.push_back(0xFF);
            bytes.push_back(0xFF);
            count_ = 0;
            ++bank_;
        }
    }
    std::vector<uint8_t> bytes;

private:
    int first_, others_;
    int count_ = 0, bank_ = 1;
};

} // namespace

GpsMemory GenerateGpsMemory(const GpsScenario& sc) {
    GpsMemory m;
    m.image.assign(kGpsImageSize, 0);
    auto put = [&](int reg, int value) { m.image[std::size_t(reg)] = uint8_t(value); };
    put(18, sc.start.day);
    put(19, sc.start.month);
    put(20, sc.start.year % 100);
    put(21, sc.start.second);
    put(22, sc.start.minute);
    put(23, sc.start.hour);
    // Code format NS, EW, BK, LK, Tmode; digital filter 100.
    put(25, sc.format.ns);
    put(26, sc.format.ew);
    put(27, sc.format.bk);
    put(28, sc.format.lk);
    put(29, sc.format.tmode);
    put(60, 100);
    // Interval type 1: flag 0 (GPS secondary), hours 0, every-Nth, minutes, seconds, count.
    put(66, sc.cancelAfterGood ? 32 : 0);
    put(67, 0);
    put(68, sc.everyNth);
    put(69, sc.intervalMinutes);
    put(70, 0);
    put(71, sc.count & 0xFF);
    put(72, sc.count >> 8);
    for (int reg = 115; reg <= 128; ++reg)
        put(reg, 1);
    const Calibration& cal = BrivoCalibration();
    putSet(m.image, kGpsTempReg, cal.TemperatureSet());
    putSet(m.image, kGpsPressReg, cal.PressureSet());
    putSet(m.image, kGpsTrefReg, cal.PressureTrefSet());

    BankedStream out(sc.firmware);
    std::size_t fix = 0;
    bool cancelled = false;
    int acquisitions = 0;
    for (int32_t n = 1; n <= sc.measurements; ++n) {
        const ClockValue time = advance(sc.start, int64_t(n - 1) * sc.intervalMinutes * 60);
        // A saw-tooth of 100 steps keeps long runs inside the calibration.
        const double celsius = sc.startCelsius + sc.stepCelsius * ((n - 1) % 100);
        const uint16_t t = cal.TemperatureCode(celsius);
        const uint16_t p = cal.PressureCode(sc.bar, cal.Celsius(t));
        out.put(uint8_t(t & 0xFF));
        out.put(uint8_t(p & 0xFF));
        out.put(uint8_t((p >> 8) << 4 | t >> 8));
        m.values.push_back({n, time, celsius, sc.bar});
        // Slot n - 1 after the first measurement; every everyNth-th carries an acquisition.
        if (n == 1 || sc.everyNth == 0 || cancelled || (n - 1) % sc.everyNth != 0)
            continue;
        ++acquisitions;
        // Past the scenario's fixes the recorder still listens, and hears nothing.
        const GpsFix f = fix < sc.fixes.size() ? sc.fixes[fix++] : GpsFix{.codes = false};
        if (!f.codes) {
            out.put(0);
            continue;
        }
        uint8_t d1 = 0, d2 = 0, d3 = 0, d4 = 0;
        std::string position;
        const GpsCodeFormatBytes& cf = sc.format;
        if (cf.tmode == 0) {
            const int lat = int(std::lround(f.latitudeMinutes * 8192 / 5400)) & 0x1FFF;
            const int lon = int(std::lround(f.longitudeMinutes * 8192 / 10800)) & 0x1FFF;
            d1 = uint8_t(((lat >> 7) & 63) << 1 | (f.north ? 0x80 : 0) | 1);
            d2 = uint8_t((lat & 127) << 1 | 1);
            d3 = uint8_t(((lon >> 7) & 63) << 1 | (f.east ? 0x80 : 0) | 1);
            d4 = uint8_t((lon & 127) << 1);
            position = positionPart(f.north ? 'N' : 'S', lat * 5400.0 / 8192, 8) + " " +
                       positionPart(f.east ? 'E' : 'W', lon * 10800.0 / 8192, 9);
        } else if (cf.tmode == 1 || cf.tmode == 2) {
            // FPS1 spans the hemisphere, FPS2 the 10 degrees (600 minutes) from BK and LK.
            const bool fps2 = cf.tmode == 2;
            const double latSpan = fps2 ? 600 : 5400, lonSpan = fps2 ? 600 : 10800;
            const double latBase = fps2 ? cf.bk * 60.0 : 0, lonBase = fps2 ? cf.lk * 60.0 : 0;
            const int lat = std::clamp(int(std::lround((f.latitudeMinutes - latBase) * 16384 / latSpan)), 0, 16383);
            const int lon = std::clamp(int(std::lround((f.longitudeMinutes - lonBase) * 16384 / lonSpan)), 0, 16383);
            d1 = uint8_t((lat >> 7) << 1 | 1);
            d2 = uint8_t((lat & 127) << 1 | 1);
            d3 = uint8_t((lon >> 7) << 1 | 1);
            d4 = uint8_t((lon & 127) << 1);
            position = positionPart(cf.ns == 1 ? 'N' : 'S', lat * latSpan / 16384 + latBase, 8) + " " +
                       positionPart(cf.ew == 1 ? 'E' : 'W', lon * lonSpan / 16384 + lonBase, 9);
        } else {
            const int id = f.identity & 127;
            d1 = d2 = d3 = uint8_t(id << 1 | 1);
            position = id != 0 ? std::to_string(id) : "----";
        }
        if (f.syncFault)
            d1 &= 0xFE;
        const int count = 1 + (d1 & 1) + (d2 & 1) + (d3 & 1) + std::popcount(unsigned(d1 >> 1)) +
                          std::popcount(unsigned(d2 >> 1)) + std::popcount(unsigned(d3 >> 1)) +
                          std::popcount(unsigned(d4 >> 1));
        const bool parityBit = (count % 2 == 1) != f.parityFault;
        d4 |= parityBit ? 1 : 0;
        for (uint8_t b :
             {uint8_t(21), f.hrs, uint8_t(10), d1, d2, d3, d4, uint8_t(1), uint8_t(2), uint8_t(f.flagged ? 105 : 5)})
            out.put(b);
        cancelled = f.flagged && sc.cancelAfterGood;
        m.positions.push_back({n, time, position, !f.syncFault && !f.parityFault && f.hrs >= 100});
    }
    // The recorder's own counters (outside the CRC): measurements, acquisitions, good ones.
    int good = 0;
    for (const GpsKnownPosition& p : m.positions)
        good += p.valid ? 1 : 0;
    put(161, acquisitions & 0xFF);
    put(162, acquisitions >> 8 & 0xFF);
    put(163, good & 0xFF);
    put(164, good >> 8 & 0xFF);
    put(191, sc.measurements & 0xFF);
    put(192, sc.measurements >> 8 & 0xFF);
    put(193, sc.measurements >> 16 & 0xFF);
    m.bytes = std::move(out.bytes);
    return m;
}

} // namespace recsim
