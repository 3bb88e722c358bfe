/*
 * Turns known temperatures, pressures and inner temperatures into recorder codes, and writes the
 * calibration registers from which a conversion can get the values back. Model and firmware choose
 * between the Brivo sets and the resistance and voltage formulas; calibration, codes and generated
 * memory must be made with the same model, firmware and serial, or they disagree. The memory
 * generator wanders the three values, codes them through InnerTempCodes and packs two samples a
 * record.
 */
#include "recsim/InnerTemp.h"

#include "recsim/Memory.h"
#include "recsim/Random.h"
#include "recsim/StepBanks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace recsim {

namespace {

constexpr long double kPsiPerBar = 14.5037744L;

// Chooses the resistance and voltage sets; the calibration writer and InnerTempCodes both branch
// on it, so registers and codes stay in step.
bool ticModel(int model, int firmware) {
    return model == 30 || firmware >= 2;
}

bool pcorOn(int model, uint16_t serial) {
    return model == 30 && serial >= 6;
}

// Clamped to 1..4094, so the ends stand for -9.96875 and 117.9375 °C; 18 °C gives 28 * 32 = 896.
uint16_t innerCode(double celsius) {
    return static_cast<uint16_t>(std::clamp<long>(std::lround((celsius + 10) * 32), 1, 4094));
}

// The code (1..4094) whose value by the rising f is nearest to target.
template <typename F> uint16_t nearestCode(long double target, F f) {
    // Bisection narrows to two neighbouring codes; f must rise over the whole range. A target
    // beyond either end leaves the pair at that end, so the end code comes out.
    int lo = 1, hi = 4094;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (f(mid) < target ? lo : hi) = mid;
    }
    // The pair is compared by value, and a tie takes the lower code. With TicCelsius, 15 °C lies
    // between 2111 (14.989) and 2112 (15.115) and takes 2111.
    return static_cast<uint16_t>(std::fabs(f(lo) - target) <= std::fabs(f(hi) - target) ? lo : hi);
}

// Shifting the bit pattern stores each double low byte first whatever the host's byte order. The
// values lie back to back from reg, and bytes beyond the image are dropped.
void putDoubles(std::span<uint8_t> rid, int reg, std::initializer_list<double> values) {
    std::size_t at = static_cast<std::size_t>(reg);
    for (const double v : values) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 8; ++k, ++at)
            if (at < rid.size())
                rid[at] = static_cast<uint8_t>(bits >> (8 * k));
    }
}

} // namespace

bool IsInnerTempModel(int model) {
    return model == 1 || model == 30;
}

std::array<uint16_t, 3> InnerTempCodes(int model, int firmware, uint16_t serial, double celsius, double bar,
                                       double inner) {
    const uint16_t ti = innerCode(inner);
    if (ticModel(model, firmware)) {
        const bool pcor = pcorOn(model, serial);
        return {nearestCode(celsius, TicCelsius), nearestCode(bar, [&](long double c) { return TicBar(c, pcor); }), ti};
    }
    const Calibration& cal = BrivoCalibration();
    // The pressure is coded at the temperature the rounded inner code stands for, as a conversion
    // reads it: 18.01 °C becomes code 896, so 18.0 is used.
    return {cal.TemperatureCode(celsius), cal.PressureCode(bar, -10 + ti / 32.0L), ti};
}

long double TicCelsius(long double code) {
    const long double ohm = 0.5L * code + 1e-6L * code * code;
    return -250 + ohm / 4;
}

// Code 2000 is 2 volt: psi = -0.2 + 29.0075488 + 0.2, exactly 2 bar, or 2.014 with pcor.
long double TicBar(long double code, bool pcor) {
    const long double volt = 0.001L * code;
    const long double bar = (-0.2L + kPsiPerBar * volt + 0.05L * volt * volt) / kPsiPerBar;
    return pcor ? bar + 0.01L + 0.002L * bar : bar;
}

void WriteInnerTempCalibration(std::span<uint8_t> rid, int model, int firmware, uint16_t serial) {
    const std::array<long double, 6> inner{-10.0L, 0.03125L, 0, 0, 0, 0};
    if (!ticModel(model, firmware)) {
        const Calibration& cal = BrivoCalibration();
        PutExtendeds(rid, 90, cal.TemperatureSet());
        PutExtendeds(rid, 150, cal.PressureSet());
        CalibCoeffs tref = cal.PressureTrefSet();
        // Left unrounded, so the reference is met exactly rather than at the nearest code.
        tref[0] = (cal.ReferenceCelsius() + 10) * 32; // the inner code of the reference temperature
        PutExtendeds(rid, 210, tref);
        PutExtendeds(rid, 270, inner);
        // The temperature codes may fall as the temperature rises, so the two ends are put in
        // order before the range is written.
        const int hot = cal.TemperatureCode(kTempRangeHigh);
        const int cold = cal.TemperatureCode(kTempRangeLow);
        PutRange(rid, 32, std::min(hot, cold), std::max(hot, cold));
        PutRange(rid, 35, cal.PressureCode(kPressRangeLow, cal.ReferenceCelsius()),
                 cal.PressureCode(kPressRangeHigh, cal.ReferenceCelsius()));
        PutRange(rid, 38, innerCode(-5), innerCode(40));
        return;
    }
    const bool pcor = pcorOn(model, serial);
    PutExtendeds(rid, 90, std::array<long double, 5>{}); // no inner-temperature correction
    PutExtendeds(rid, 140, std::array<long double, 5>{});
    PutExtendeds(rid, 190, inner);
    // These registers repeat the constants of TicCelsius and TicBar: volt^2 at index 2, volt at
    // index 5, the constant at index 8. A change to a formula must be made here too, or codes no
    // longer convert back.
    PutExtendeds(rid, 250, std::array<long double, 9>{0, 0, 0.05L, 0, 0, kPsiPerBar, 0, 0, -0.2L});
    PutExtendeds(rid, 340, std::array<long double, 4>{0, 0.5L, 1e-6L, 0});
    PutExtendeds(rid, 380, std::array<long double, 2>{0, 0.001L});
    PutExtendeds(rid, 400, std::array<long double, 4>{-250, 0.25L, 0, 0});
    if (model == 30)
        putDoubles(rid, 455, {pcor ? 0.01 : 0.0, pcor ? 0.002 : 0.0});
    PutRange(rid, 32, nearestCode(-2, TicCelsius), nearestCode(75, TicCelsius));
    // The range ends include the correction: 0 bar is code 14 without pcor but 4 with it.
    PutRange(rid, 35, nearestCode(0, [&](long double c) { return TicBar(c, pcor); }),
             nearestCode(4, [&](long double c) { return TicBar(c, pcor); }));
    PutRange(rid, 38, innerCode(-5), innerCode(40));
}

// Known values are appended to what the caller's vector already holds, two for each whole record.
CalibratedMemory GenerateInnerTempMemory(int model, int firmware, uint16_t serial, uint32_t byteCount,
                                         uint64_t seed, std::vector<PhysicalValue>* values) {
    if (!IsInnerTempModel(model))
        throw std::invalid_argument("inner-temperature memory is made for models 1 and 30");
    Random r{seed};
    double celsius = 15, bar = 2, inner = 18;
    StepBanks banks = StepBanks::For(model, firmware);
    CalibratedMemory m;
    while (m.bytes.size() < byteCount) {
        std::array<PhysicalValue, 2> v{};
        std::array<uint16_t, 2> t{}, p{}, ti{};
        for (std::size_t k = 0; k < 2; ++k) {
            celsius = std::clamp(celsius + r.Symmetric() * 0.4, 2.0, 28.0);
            bar = std::clamp(bar + r.Symmetric() * 0.1, 0.5, 3.8);
            inner = std::clamp(inner + r.Symmetric() * 0.2, 5.0, 30.0);
            const std::array<uint16_t, 3> codes = InnerTempCodes(model, firmware, serial, celsius, bar, inner);
            t[k] = codes[0];
            p[k] = codes[1];
            ti[k] = codes[2];
            // Numbers run from 1 across records: with 5 records done, this one holds measurements
            // 11 and 12.
            v[k].number = static_cast<int32_t>(2 * m.records + k + 1);
            v[k].celsius = celsius;
            v[k].bar = bar;
            v[k].innerCelsius = inner;
        }
        std::array<uint8_t, 9> record{};
        std::size_t at = 0;
        for (const auto& pair : {t, p, ti})
            for (const uint8_t b : PackCountPair({pair[1], pair[0]}))
                record[at++] = b;
        banks.Add(m.bytes, record);
        // A record that runs past byteCount stays in the bytes, to be cut below, but is neither
        // counted nor added to the known values. One that ends exactly at byteCount counts.
        if (m.bytes.size() > byteCount)
            break;
        ++m.records;
        if (values)
            values->insert(values->end(), v.begin(), v.end());
        banks.Step(m.bytes);
    }
    m.bytes.resize(byteCount);
    m.measurements = static_cast<int32_t>(2 * m.records);
    return m;
}

} // namespace recsim
