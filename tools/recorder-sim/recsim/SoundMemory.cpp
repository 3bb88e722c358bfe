/*
 * Builds sound recorder memory together with the values a reader should get back from it.
 * Temperature and pressure follow a seeded random walk, are coded through the calibration and
 * packed, and are followed by either a flag byte or status bytes with recordings, depending on
 * model and firmware. Each measurement is assembled apart and added only when it fits whole, so
 * bytes, values and recordings stay in step, and a larger byteCount with the same seed only
 * extends the memory.
 */
#include "recsim/SoundMemory.h"

#include "recsim/Memory.h"
#include "recsim/ModelFacts.h"
#include "recsim/Random.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace recsim {

SoundMemory GenerateSoundMemory(int model, int firmware, uint32_t byteCount, uint64_t seed) {
    if (model != 13 && model != 21)
        throw std::invalid_argument("sound memory is made for models 13 and 21");
    const BankLayout layout = BankLayoutFor(*FindModel(model), firmware);
    if (!layout.boundaries.empty() && byteCount > layout.boundaries.front() - layout.EndBytes(0))
        throw std::invalid_argument("the sound recorders' calibrated memory keeps to their first bank (" +
                                    std::to_string(layout.boundaries.front() - layout.EndBytes(0)) +
                                    " bytes)");
    const Calibration& cal = BrivoCalibration();
    const bool yelka = model == 21;
    const bool logicFirmware = !yelka && firmware == 8;
    const int recordingsPerMeasurement = !yelka && firmware >= 9 ? 4 : 1;
    const uint8_t firstValid = yelka ? 201 : 101;
    Random r{seed};
    double celsius = 8, bar = 3;
    int phase = 0;
    SoundMemory m;
    for (int32_t number = 1;; ++number) {
        std::vector<uint8_t> unit;
        std::vector<SoundRecordingKnown> made;
        celsius = std::clamp(celsius + r.Symmetric() * 0.3, 2.0, 20.0);
        bar = std::clamp(bar + r.Symmetric() * 0.2, 0.5, 9.0);
        PhysicalValue v;
        v.number = number;
        v.celsius = std::round(celsius * 1000) / 1000;
        v.bar = std::round(bar * 10000) / 10000;
        const uint16_t t = cal.TemperatureCode(v.celsius);
        // The pressure code is worked out at the temperature that code t decodes to, not at the
        // unrounded walk value, so that a reader holding only the codes uses the same temperature.
        const auto group = PackCountPair({t, cal.PressureCode(*v.bar, cal.Celsius(t))});
        unit.assign(group.begin(), group.end());
        if (logicFirmware) {
            // A channel-flag byte in place of the recordings, written as its number.
            const auto flags = static_cast<uint8_t>((number * 37) & 0xFF);
            // Measurement 7 gives 259, stored as 3. The factor is odd, so 256 consecutive
            // measurements take 256 different values.
            unit.push_back(flags);
            v.sound = flags;
            if (m.bytes.size() + unit.size() > byteCount)
                break;
            m.bytes.insert(m.bytes.end(), unit.begin(), unit.end());
            m.values.push_back(v);
            continue;
        }
        // One recording after its status byte: 80 groups of a known wave.
        auto recording = [&](uint8_t status, int kind) {
            unit.push_back(status);
            SoundRecordingKnown k;
            k.number = number;
            k.kind = kind;
            // A recording takes 401 bytes: the status, then 80 groups of 5 bytes holding 4 samples
            // each. phase runs on across recordings, so successive ones differ.
            for (int g = 0; g < 80; ++g) {
                int w[4];
                for (int& x : w) {
                    x = (512 + static_cast<int>(std::lround(400 * std::sin(phase * 0.37))) + phase % 5) & 1023;
                    ++phase;
                    k.samples.push_back(x);
                }
                for (const int x : w)
                    unit.push_back(static_cast<uint8_t>(x & 255));
                // The fifth byte collects the top two bits of the four samples, the first sample
                // highest. The very first group is 512, 658, 784, 873: low bytes 0, 146, 16, 105,
                // then 2, 2, 3, 3 packed as 175.
                unit.push_back(static_cast<uint8_t>((w[0] >> 8) << 6 | (w[1] >> 8) << 4 | (w[2] >> 8) << 2 | (w[3] >> 8)));
            }
            made.push_back(std::move(k));
        };
        switch (number % 4) {
        case 1: // nothing recorded
            unit.push_back(52);
            v.sound = 0;
            break;
        case 2: // every recording valid
            for (int kind = 1; kind <= recordingsPerMeasurement; ++kind)
                recording(static_cast<uint8_t>(firstValid + kind - 1), kind);
            v.sound = recordingsPerMeasurement;
            break;
        case 3: // no sound processor
            unit.push_back(0);
            v.sound = -1;
            break;
        default: // the last recording's status is not its valid one
            for (int kind = 1; kind <= recordingsPerMeasurement; ++kind)
                recording(static_cast<uint8_t>(kind == recordingsPerMeasurement ? 99 : firstValid + kind - 1), kind);
            // The offset of -10 marks a failed recording while keeping the count of valid ones:
            // four recordings give -7, a single one -10, both distinct from the -1 above. The
            // failed recording's samples are still stored and listed.
            v.sound = recordingsPerMeasurement - 1 - 10;
            break;
        }
        if (m.bytes.size() + unit.size() > byteCount)
            break;
        m.bytes.insert(m.bytes.end(), unit.begin(), unit.end());
        m.values.push_back(v);
        for (SoundRecordingKnown& k : made)
            m.recordings.push_back(std::move(k));
    }
    return m;
}

} // namespace recsim
