/*
 * Answers an on-line poll with the values the simulated recorder would measure at that moment.
 * LiveValueAt gives the physical values from the time alone, LiveAnswer codes them, picks the
 * words by command and model, and fits the bytes to the requested length. No state is changed, so
 * a test can call LiveValueAt with the same time and compare.
 */
#include "recsim/Live.h"

#include "recsim/Ctd.h"
#include "recsim/InnerTemp.h"
#include "recsim/LightMemory.h"
#include "recsim/LoadMemory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace recsim {

// At 150000 ms the temperature wave is at a quarter period and gives 18 °C. The differing periods
// keep most values from moving in step, so swapped channels show up.
PhysicalValue LiveValueAt(int64_t atMs) {
    const double t = static_cast<double>(atMs) / 1000.0;
    const double tau = 2.0 * std::numbers::pi;
    PhysicalValue v;
    v.celsius = 12.0 + 6.0 * std::sin(tau * t / 600.0);
    v.bar = 3.0 + 2.0 * std::sin(tau * t / 900.0);
    v.innerCelsius = 15.0 + 2.0 * std::sin(tau * t / 1200.0);
    v.conductivity = 30.0 + 10.0 * std::sin(tau * t / 800.0);
    v.lux = 2000.0 + 1500.0 * std::sin(tau * t / 1000.0);
    v.load = 100.0 + 50.0 * std::sin(tau * t / 700.0);
    v.angleX = 90.0 + 30.0 * std::sin(tau * t / 700.0);
    v.angleY = 90.0 + 20.0 * std::sin(tau * t / 500.0);
    v.angleZ = 90.0 - 25.0 * std::sin(tau * t / 1100.0);
    return v;
}

// Level (90 degrees) gives 2048 in both forms; at 120 degrees firmware 4 gives 2548 and older
// firmware 2381.
uint16_t TiltAxisCount(double angle, int firmware) {
    const double count = firmware >= 4 ? 2048.0 + 1000.0 * std::sin((angle - 90.0) * std::numbers::pi / 180.0)
                                       : 1048.0 + angle / 0.09;
    return static_cast<uint16_t>(std::clamp(std::lround(count), 1L, 4094L));
}

// The clamp is that of a 16-bit word, wider than the 1..4094 of the memory codes; 15 °C gives 800.
uint16_t InnerTempCode(double celsius) {
    return static_cast<uint16_t>(std::clamp(std::lround((celsius + 10.0) * 32.0), 0L, 65535L));
}

std::vector<uint8_t> LiveAnswer(const RecorderState& state, uint8_t command, uint32_t length, int64_t atMs) {
    const PhysicalValue v = LiveValueAt(atMs);
    const Calibration& cal = BrivoCalibration();
    const uint16_t t = cal.TemperatureCode(v.celsius);
    // The pressure code is chosen at the temperature the same answer's code converts to, as a
    // conversion reads it.
    const uint16_t p = cal.PressureCode(*v.bar, cal.Celsius(t));
    const uint16_t ti = InnerTempCode(*v.innerCelsius);
    const uint16_t c = ConductivityCode(*v.conductivity);
    const int fw = state.firmware;
    const uint16_t x = TiltAxisCount(*v.angleX, fw), y = TiltAxisCount(*v.angleY, fw), z = TiltAxisCount(*v.angleZ, fw);
    std::vector<uint16_t> words;
    const int m = state.model;
    if (command == 2) {
        if (m == 22) {
            words = {BirdTemperatureCode(v.celsius), BirdLightCode(*v.lux)};
        } else if (IsInnerTempModel(m)) {
            const auto codes = InnerTempCodes(m, fw, state.serial, v.celsius, *v.bar, *v.innerCelsius);
            words = {codes[0], codes[1], codes[2]};
        } else {
            words = {t, p};
        }
        // The GT and ES already have their third word; the others get one only when the poll asks
        // for six bytes.
        if (length >= 6 && words.size() < 3)
            words.push_back(m == 6 ? c : ti);
    } else if (command == 1) {
        switch (m) {
        case 35: words = {LoadCode(*v.load)}; break;
        case 31: words = {ti, t, p}; break;
        case 8: words = {t, z, y, x}; break;
        case 32: words = {ti, t, p, static_cast<uint16_t>(std::lround(*v.lux))}; break;
        case 33: words = {t, 0, p, 0}; break;
        case 25:
            // For t = 1000 the sum 8768 (2240 hex) is sent as A240 hex. The conductivity and
            // reference words go out plain because adding 32768 and flipping the sign bit cancel
            // out.
            if (fw < 6) // the older words: the code plus its base, sign bit flipped
                words = {ti, static_cast<uint16_t>((t + 7768) ^ 0x8000), c, kLiveCondReference,
                         static_cast<uint16_t>((p + 7768) ^ 0x8000)};
            else
                words = {ti, t, c, kLiveCondReference, p};
            break;
        default: words = {t, p, ti}; break;
        }
    } else if (command == 40) {
        if (m == 33)
            words = {t, p};
    } else if (command == 43) {
        // The counts take the firmware 4 sine form whatever firmware the recorder's state holds.
        words = {c, TiltAxisCount(*v.angleX, 4), TiltAxisCount(*v.angleY, 4), TiltAxisCount(*v.angleZ, 4)};
    }
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    if (command == 40) { // the echo of the last MES packet sent (zeros before the first)
        const auto& mes = state.mesStore;
        // The last six stored bytes are echoed; with fewer than six stored, model 34 sends its
        // fixed pattern and other models zeros.
        for (std::size_t i = 0; i < 6; ++i)
            out.push_back(mes.size() >= 6 ? mes[mes.size() - 6 + i] : (m == 34 ? kStreamMesPacket[i] : 0));
    }
    // Cuts or pads to the poll's length: command 2 with 2 bytes keeps only T, and a command
    // without words here gives zeros.
    out.resize(length, 0);
    return out;
}

} // namespace recsim
