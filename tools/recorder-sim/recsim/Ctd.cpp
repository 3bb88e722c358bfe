#include "recsim/Ctd.h"

#include "recsim/Extended10.h"
#include "recsim/Memory.h"
#include "recsim/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace recsim {

namespace {

void putExtendeds(std::span<uint8_t> rid, int reg, std::span<const long double> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto bytes = EncodeExtended(values[i]);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(reg) + 10 * i + k;
            if (at < rid.size())
                rid[at] = bytes[k];
        }
    }
}

// Upper low byte, the high nibbles (upper's low, lower's high), lower low byte.
void putPair12(std::span<uint8_t> rid, int reg, int upper, int lower) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(upper & 0xFF),
                              static_cast<uint8_t>(((upper >> 8) & 0x0F) | ((lower >> 8) << 4)),
                              static_cast<uint8_t>(lower & 0xFF)};
    for (int k = 0; k < 3; ++k)
        if (static_cast<std::size_t>(reg + k) < rid.size())
            rid[static_cast<std::size_t>(reg + k)] = bytes[k];
}

// Water of a CTD cast: temperature 4..24 °C, pressure 0.2..9.5 bar, salinity 30..36 PSU,
// wandering slowly; rounded as a reference instrument reads them.
class CastRun {
public:
    explicit CastRun(uint64_t seed) : random_{seed} {}
    void Next(double& celsius, double& bar, double& salinity) {
        t_ = std::clamp(t_ + random_.Symmetric() * 0.4, 4.0, 24.0);
        p_ = std::clamp(p_ + random_.Symmetric() * 0.3, 0.2, 9.5);
        s_ = std::clamp(s_ + random_.Symmetric() * 0.1, 30.0, 36.0);
        celsius = std::round(t_ * 1000) / 1000;
        bar = std::round(p_ * 10000) / 10000;
        salinity = std::round(s_ * 1000) / 1000;
    }

private:
    Random random_;
    double t_ = 12;
    double p_ = 3;
    double s_ = 34;
};

} // namespace

long double Salinity78(long double c, long double t, long double p) {
    static constexpr long double a[6] = {0.0080L, -0.1692L, 25.3851L, 14.0941L, -7.0261L, 2.7081L};
    static constexpr long double b[6] = {0.0005L, -0.0056L, -0.0066L, -0.0375L, 0.0636L, -0.0144L};
    const long double r = c / 42.914L;
    const long double rt =
        0.6766097L + t * (2.00564e-2L + t * (1.104259e-4L + t * (-6.9698e-7L + t * 1.0031e-9L)));
    const long double rp = 1 + p * (2.070e-5L + p * (-6.370e-10L + p * 3.989e-15L)) /
                                   (1 + t * (3.426e-2L + t * 4.464e-4L) + (4.215e-1L - 3.107e-3L * t) * r);
    const long double x = r / (rp * rt);
    if (!(x > 0))
        return 0;
    const long double root = std::sqrt(x);
    long double sa = 0, sb = 0, power = 1;
    for (int i = 0; i < 6; ++i) {
        sa += a[i] * power;
        sb += b[i] * power;
        power *= root;
    }
    return sa + (t - 15) / (1 + 0.0162L * (t - 15)) * sb;
}

long double ConductivityOf(long double salinity, long double celsius, long double dbar) {
    // Salinity rises with conductivity: halve the interval until it is a hair wide.
    long double lo = 0;
    long double hi = 100;
    for (int i = 0; i < 100; ++i) {
        const long double mid = (lo + hi) / 2;
        (Salinity78(mid, celsius, dbar) < salinity ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

uint16_t ConductivityCode(long double c) {
    return static_cast<uint16_t>(std::clamp<long double>(std::nearbyint(c / kCondPerCode), 1, 4089));
}

long double SalinityHalfStep(uint16_t code, long double celsius, long double dbar) {
    const long double here = Salinity78(code * kCondPerCode, celsius, dbar);
    return std::max(std::fabs(Salinity78((code + 1) * kCondPerCode, celsius, dbar) - here),
                    std::fabs(Salinity78((code - 1) * kCondPerCode, celsius, dbar) - here)) /
           2;
}

void WriteCtdCalibration(std::span<uint8_t> rid) {
    const Calibration& cal = BrivoCalibration();
    putExtendeds(rid, kTempCalReg, cal.TemperatureSet());
    putExtendeds(rid, kPressCalReg, cal.PressureSet());
    putExtendeds(rid, kPressTrefCalReg, cal.PressureTrefSet());
    const int hot = cal.TemperatureCode(kTempRangeHigh);
    const int cold = cal.TemperatureCode(kTempRangeLow);
    putPair12(rid, kCtdTempRangeReg, std::max(hot, cold), std::min(hot, cold));
    const long double tref = cal.ReferenceCelsius();
    putPair12(rid, kCtdPressRangeReg, cal.PressureCode(kPressRangeHigh, tref),
              cal.PressureCode(kPressRangeLow, tref));
    // Conductivity: the degree-5 set at 320 and the twelve constants at 530 (firmware above 8)
    // alike; the circuit and salinity temperature sets (380, 460) zero except the reference
    // code of 20 °C; the two range-point pairs at 457 and 520.
    const std::array<long double, 6> cond6{0, kCondPerCode, 0, 0, 0, 0};
    std::array<long double, 12> cond12{};
    cond12[1] = kCondPerCode;
    const std::array<long double, 6> tref6{
        static_cast<long double>(cal.TemperatureCode(20.0L)), 0, 0, 0, 0, 0};
    const std::array<long double, 6> zero6{};
    putExtendeds(rid, 320, cond6);
    putExtendeds(rid, 380, tref6);
    putExtendeds(rid, 460, zero6);
    putExtendeds(rid, 530, cond12);
    putPair12(rid, 457, 3000, 1000);
    putPair12(rid, 520, 3500, 1500);
}

namespace {

// A measurement as the recorder codes it: its own temperature and pressure readings decide the
// conductivity code.
struct CodedCtd {
    PhysicalValue value;
    uint16_t t = 0, p = 0, c = 0;
};

CodedCtd measureCtd(CastRun& cast, int32_t& number) {
    const Calibration& cal = BrivoCalibration();
    CodedCtd m;
    double celsius = 0, bar = 0, salinity = 0;
    cast.Next(celsius, bar, salinity);
    m.t = cal.TemperatureCode(celsius);
    const long double tRead = cal.Celsius(m.t);
    m.p = cal.PressureCode(bar, tRead);
    const long double dbar = cal.Bar(m.p, tRead) * 10;
    m.c = ConductivityCode(ConductivityOf(salinity, tRead, dbar));
    m.value = PhysicalValue{++number, celsius, bar, salinity, static_cast<double>(m.c * kCondPerCode)};
    return m;
}

// The cycle's third group: the two conductivity codes, their nibbles the other way.
std::array<uint8_t, 3> conductivityGroup(uint16_t c, uint16_t c2) {
    return {static_cast<uint8_t>(c2 & 0xFF), static_cast<uint8_t>(c & 0xFF),
            static_cast<uint8_t>(((c >> 8) & 0x0F) | ((c2 >> 8) << 4))};
}

} // namespace

CalibratedMemory GenerateCtdMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                   std::vector<PhysicalValue>* values,
                                   std::optional<uint16_t> pendingConductivity, bool ctVariant) {
    const ModelFacts* facts = FindModel(6);
    const Calibration& cal = BrivoCalibration();
    CastRun cast(seed);
    int32_t number = 0;
    if (ctVariant) {
        // One group (T, C) a measurement; the salinity at the reference pressure 0.
        std::vector<PhysicalValue> known;
        auto next = [&]() -> std::array<uint8_t, 3> {
            double celsius = 0, bar = 0, salinity = 0;
            cast.Next(celsius, bar, salinity);
            const uint16_t t = cal.TemperatureCode(celsius);
            const uint16_t c = ConductivityCode(ConductivityOf(salinity, cal.Celsius(t), 0));
            PhysicalValue v{++number, celsius, std::nullopt, salinity, static_cast<double>(c * kCondPerCode)};
            known.push_back(v);
            return PackCountPair({t, c});
        };
        CalibratedMemory m;
        m.bytes = LayRecords(BankLayoutFor(*facts, firmware), byteCount, next, m.records);
        known.resize(m.records);
        m.measurements = static_cast<int32_t>(known.size());
        if (values)
            *values = std::move(known);
        return m;
    }
    using Coded = CodedCtd;
    auto measure = [&]() { return measureCtd(cast, number); };

    std::vector<std::array<Coded, 2>> cycles;
    int phase = 0;
    auto next = [&]() -> std::array<uint8_t, 3> {
        phase = phase % 3 + 1;
        if (phase == 1) {
            cycles.push_back({measure(), measure()});
            return PackCountPair({cycles.back()[0].t, cycles.back()[0].p});
        }
        const auto& cycle = cycles.back();
        if (phase == 2)
            return PackCountPair({cycle[1].t, cycle[1].p});
        return conductivityGroup(cycle[0].c, cycle[1].c);
    };

    CalibratedMemory m;
    m.bytes = LayRecords(BankLayoutFor(*facts, firmware), byteCount, next, m.records);
    std::vector<PhysicalValue> known;
    const std::size_t whole = m.records / 3;
    for (std::size_t k = 0; k < whole; ++k)
        for (const Coded& c : cycles[k])
            known.push_back(c.value);
    if (m.records % 3 == 1 && pendingConductivity) {
        // The recorder still holds the cycle's conductivity in RAM: the converted values are
        // those of the codes it holds.
        const Coded& first = cycles[whole][0];
        const long double tRead = cal.Celsius(first.t);
        const long double bar = cal.Bar(first.p, tRead);
        const long double c = *pendingConductivity * kCondPerCode;
        PhysicalValue v = first.value;
        v.celsius = static_cast<double>(tRead);
        v.bar = static_cast<double>(bar);
        v.conductivity = static_cast<double>(c);
        v.salinity = static_cast<double>(Salinity78(c, tRead, bar * 10));
        v.number = static_cast<int32_t>(known.size()) + 1;
        known.push_back(v);
    }
    m.measurements = static_cast<int32_t>(known.size());
    if (values)
        *values = std::move(known);
    return m;
}

CalibratedMemory GenerateLogicCtdMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                        std::vector<PhysicalValue>* values) {
    // Bank k ends at the layout's boundary k. The recorder writes a group or a flag byte while
    // fewer than the bank's last two bytes are used; the bytes left up to the boundary are its
    // bank-end bytes, none when the last group reached it.
    const BankLayout layout = BankLayoutFor(*FindModel(10), firmware);
    CastRun cast(seed);
    int32_t number = 0;
    CalibratedMemory m;
    std::vector<PhysicalValue> known;
    std::size_t bank = 0;
    auto bankEnd = [&]() -> int64_t {
        return bank < layout.boundaries.size() ? layout.boundaries[bank] : INT64_MAX;
    };
    auto put = [&](std::vector<uint8_t>& bytes, std::initializer_list<std::span<const uint8_t>> unit) {
        if (static_cast<int64_t>(bytes.size()) >= bankEnd() - 2) {
            bytes.resize(static_cast<std::size_t>(bankEnd()), kBankEndValue);
            ++bank;
        }
        for (const auto part : unit)
            bytes.insert(bytes.end(), part.begin(), part.end());
    };
    // Cycle k: (T1, P1), a flag byte with all eight channels before every fourth cycle's second
    // group, (T2, P2), the conductivity group; eight channel slots a flag byte, a cycle taking
    // three of them, the first before any flag byte.
    for (int k = 0;; ++k) {
        const CodedCtd a = measureCtd(cast, number);
        const CodedCtd b = measureCtd(cast, number);
        std::vector<uint8_t> bytes = m.bytes;
        const std::size_t bankBefore = bank;
        const auto first = PackCountPair({a.t, a.p});
        const auto second = PackCountPair({b.t, b.p});
        const auto third = conductivityGroup(a.c, b.c);
        const uint8_t flag[1] = {0xFF};
        put(bytes, {first});
        if (k % 4 == 0)
            put(bytes, {flag});
        put(bytes, {second});
        put(bytes, {third});
        if (bytes.size() > byteCount) {
            bank = bankBefore;
            break;
        }
        m.bytes = std::move(bytes);
        known.push_back(a.value);
        known.push_back(b.value);
        ++m.records;
    }
    m.measurements = static_cast<int32_t>(known.size());
    if (values)
        *values = std::move(known);
    return m;
}

long double MoorlinInnerCelsius(uint16_t code) { return -10.0L + code / 32.0L; }

uint16_t MoorlinInnerCode(long double celsius) {
    return static_cast<uint16_t>(std::clamp<long double>(std::nearbyint((celsius + 10) * 32), 1, 4094));
}

void WriteMoorlinCtdCalibration(std::span<uint8_t> rid) {
    const Calibration& cal = BrivoCalibration();
    WriteCalibration(rid, cal);
    // Its pressure reference is read through the inner-temperature set: the inner code of the
    // reference temperature.
    CalibCoeffs pref = cal.PressureTrefSet();
    pref[0] = (cal.ReferenceCelsius() + 10) * 32;
    putExtendeds(rid, kPressTrefCalReg, pref);
    // The conductivity range points, words low byte first at 841 and 845.
    const uint16_t points[4] = {3000, 1000, 3500, 1500};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t k = 0; k < 2; ++k)
            if (841 + 2 * i + k < rid.size())
                rid[841 + 2 * i + k] = static_cast<uint8_t>(points[i] >> (8 * k));
    const std::array<long double, 6> ti{-10.0L, 1.0L / 32, 0, 0, 0, 0};
    std::array<long double, 12> cond12{};
    cond12[1] = kCondPerCode;
    // The correction sets hold only their reference code (20 °C of the inner temperature).
    const std::array<long double, 6> tref{static_cast<long double>(MoorlinInnerCode(20)), 0, 0, 0, 0, 0};
    putExtendeds(rid, 770, ti);
    putExtendeds(rid, 530, cond12);
    putExtendeds(rid, 650, tref);
    putExtendeds(rid, 710, tref);
    // The start it keeps in registers 24..29 (year, month, day, hour, minute, second): the
    // sequence's initiation plus its delay.
    const uint8_t start[6] = {23, 10, 1, 8, 1, 0};
    for (std::size_t i = 0; i < 6; ++i)
        if (24 + i < rid.size())
            rid[24 + i] = start[i];
}

CalibratedMemory GenerateMoorlinCtdMemory(uint32_t byteCount, uint64_t seed, std::vector<PhysicalValue>* values,
                                          int firmware, bool ctVariant) {
    const Calibration& cal = BrivoCalibration();
    CastRun cast(seed);
    CalibratedMemory m;
    std::vector<PhysicalValue> known;
    const std::size_t recordBytes = ctVariant ? 8 : 10;
    // Below firmware 6 a word is kept as code + zero offset with bit 15 inverted.
    const bool plain = firmware >= 6;
    auto stored = [plain](uint16_t code, uint16_t zero) {
        return plain ? code : static_cast<uint16_t>((code + zero) ^ 0x8000);
    };
    while (m.bytes.size() + recordBytes <= byteCount) {
        double celsius = 0, bar = 0, salinity = 0;
        cast.Next(celsius, bar, salinity);
        // The housing lags the water by half a degree; to the hundredth.
        const double inner = std::round((celsius + 0.5) * 100) / 100;
        const uint16_t t = cal.TemperatureCode(celsius);
        const uint16_t p = cal.PressureCode(bar, cal.Celsius(t));
        const uint16_t ti = MoorlinInnerCode(inner);
        // Salinity at the recorder's inner temperature and the fixed reference pressure (0).
        const uint16_t c = ConductivityCode(ConductivityOf(salinity, MoorlinInnerCelsius(ti), 0));
        const uint16_t words[5] = {ti, stored(t, 7768), stored(c, 32768), stored(9200, 32768), stored(p, 7768)};
        for (std::size_t k = 0; k < recordBytes / 2; ++k) {
            m.bytes.push_back(static_cast<uint8_t>(words[k] & 0xFF));
            m.bytes.push_back(static_cast<uint8_t>(words[k] >> 8));
        }
        PhysicalValue v{static_cast<int32_t>(known.size()) + 1, celsius, bar, salinity,
                        static_cast<double>(c * kCondPerCode)};
        if (ctVariant)
            v.bar.reset();
        v.innerCelsius = inner;
        known.push_back(v);
        ++m.records;
    }
    // The rest: an erased record's first bytes.
    while (m.bytes.size() < byteCount)
        m.bytes.push_back(0xFF);
    m.measurements = static_cast<int32_t>(known.size());
    if (values)
        *values = std::move(known);
    return m;
}

} // namespace recsim
