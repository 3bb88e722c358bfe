#include "recsim/Calibration.h"

#include "recsim/Extended10.h"
#include "recsim/Memory.h"
#include "recsim/ModelFacts.h"
#include "recsim/Random.h"

#include <algorithm>
#include <cmath>

namespace recsim {

namespace {

constexpr int kMinCode = 1;
constexpr int kMaxCode = 4094;

// Coefficients of a polynomial in the code x from one written around the middle of the
// converter's range: sum of b[j] (x/4096 - 1/2)^j. Integer b gives exact binary fractions.
CalibCoeffs FromCentred(const std::array<long double, 6>& b) {
    CalibCoeffs c{};
    for (int j = 0; j < 6; ++j) {
        long double binomial = 1;
        for (int i = 0; i <= j; ++i) {
            // (u - 1/2)^j = sum over i of C(j, i) u^i (-1/2)^(j - i)
            c[static_cast<std::size_t>(i)] +=
                b[static_cast<std::size_t>(j)] * binomial * std::pow(-0.5L, j - i);
            binomial = binomial * (j - i) / (i + 1);
        }
    }
    for (int i = 0; i < 6; ++i)
        c[static_cast<std::size_t>(i)] /= std::pow(4096.0L, i);
    return c;
}

// Coefficients in x from a polynomial in u = x/4096.
CalibCoeffs FromNormalised(const std::array<long double, 6>& a) {
    CalibCoeffs c{};
    for (int i = 0; i < 6; ++i)
        c[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)] / std::pow(4096.0L, i);
    return c;
}

Calibration MakeBrivoCalibration() {
    // Thermistor: 44 - 118 s + 6 s^2 - 70 s^3 - 60 s^5 with s = x/4096 - 1/2; its slope stays
    // below -112 °C per full scale everywhere, so every code has its own temperature.
    const CalibCoeffs temperature = FromCentred({44, -118, 6, -70, 0, -60});
    // Pressure: -0.4 + 12.1 u + 0.55 u^2 - 0.25 u^3 bar, rising over the whole range.
    const CalibCoeffs pressure = FromNormalised({-0.4L, 12.1L, 0.55L, -0.25L, 0, 0});
    // Calibrated at the code of 20 °C; the raw pressure code drifts up with temperature.
    CalibCoeffs tref{0, 0.85L, -0.0045L, 1.5e-5L, 0, 0};
    const Calibration provisional(temperature, pressure, tref);
    tref[0] = provisional.TemperatureCode(20.0L);
    return Calibration(temperature, pressure, tref);
}

} // namespace

void PutExtendeds(std::span<uint8_t> rid, int reg, std::span<const long double> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto bytes = EncodeExtended(values[i]);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(reg) + 10 * i + k;
            if (at < rid.size())
                rid[at] = bytes[k];
        }
    }
}

// A calibration range as the ID memory keeps it: Max low byte, the high nibbles (Max's low,
// Min's high), Min low byte.
void PutRange(std::span<uint8_t> rid, int reg, int lo, int hi) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(hi & 0xFF),
                              static_cast<uint8_t>(((hi >> 8) & 0x0F) | ((lo >> 8) << 4)),
                              static_cast<uint8_t>(lo & 0xFF)};
    for (int k = 0; k < 3; ++k)
        if (static_cast<std::size_t>(reg + k) < rid.size())
            rid[static_cast<std::size_t>(reg + k)] = bytes[k];
}

namespace {

// A pasteurisation run, one value pair a measurement: bottles come in cool, are heated, held
// above 60 °C, cooled and taken out; the pressure in them follows their temperature. Values are
// rounded as a reference instrument reads them (0.001 °C, 0.0001 bar).
class PasteurisationRun {
public:
    explicit PasteurisationRun(uint64_t seed) : r_{seed ^ 0x5CA1AB1Eull} { NewCycle(); }

    void Next(double& celsius, double& bar) {
        if (++phase_ >= kCycle)
            NewCycle();
        double target = base_;
        if (phase_ >= 10 && phase_ < 34)
            target = base_ + (hold_ - base_) * (phase_ - 10) / 24.0;
        else if (phase_ >= 34 && phase_ < 64)
            target = hold_;
        else if (phase_ >= 64 && phase_ < 90)
            target = hold_ - (hold_ - cool_) * (phase_ - 64) / 26.0;
        else if (phase_ >= 90)
            target = cool_;
        tNoise_ = 0.8 * tNoise_ + 0.25 * r_.Symmetric();
        pNoise_ = 0.9 * pNoise_ + 0.02 * r_.Symmetric();
        const double t = std::clamp(target + tNoise_, 1.0, 74.0);
        const double p = std::clamp(1.1 + 0.055 * (t - 12.0) + pNoise_, 0.4, 9.5);
        celsius = std::round(t * 1000.0) / 1000.0;
        bar = std::round(p * 10000.0) / 10000.0;
    }

private:
    static constexpr int kCycle = 96;
    void NewCycle() {
        phase_ = 0;
        base_ = 16.0 + 6.0 * (r_.Symmetric() + 1) / 2;
        hold_ = 62.0 + 3.0 * (r_.Symmetric() + 1) / 2;
        cool_ = 22.0 + 5.0 * (r_.Symmetric() + 1) / 2;
    }
    Random r_;
    int phase_ = 0;
    double base_ = 20, hold_ = 63, cool_ = 24;
    double tNoise_ = 0, pNoise_ = 0;
};

// The recorder's side of the measurement sequence: the interval it is in, and whether its
// next record is a temperature-only pair. It keeps the counters exactly as the conversion
// replays them (a change of interval clears the measurements since the last full record; a
// pair whose first sample opens the interval counts as its first two measurements).
class SequenceRun {
public:
    SequenceRun(const CalibratedSequence& s, bool channelFlags)
        : count_(s.intervalCount), flags_(channelFlags && s.channelByte.has_value() && !s.temperatureOnly),
          channel_(s.channelByte.value_or(0)), temperatureOnly_(s.temperatureOnly) {}

    int32_t Number() const { return n_; }
    bool Switched() const { return switched_; }

    // Whether the record that begins now holds a temperature-only pair.
    bool NextIsPair() {
        if (temperatureOnly_)
            return true;
        if (n_ == 0 || !flags_)
            return false;
        return channel_ == 0 || channel_ > sinceFull_ + 1;
    }
    // One measurement further in time.
    void Advance() {
        ++n_;
        switched_ = false;
        if (n_ == 1)
            return;
        if (++countInInterval_ == count_) { // the order holds interval 1 alone: it starts anew
            countInInterval_ = 0;
            sinceFull_ = 0;
            switched_ = true;
        }
    }
    void FullRecordDone() { sinceFull_ = 0; }
    void PairFirstDone(bool switched) {
        if (!switched)
            ++sinceFull_;
    }
    void PairSecondDone(bool firstSwitched) {
        if (firstSwitched) {
            countInInterval_ = 2;
            sinceFull_ += 2;
        } else if (!switched_) {
            ++sinceFull_;
        }
    }

private:
    int32_t count_;
    bool flags_;
    int channel_;
    bool temperatureOnly_;
    int32_t n_ = 0;
    int32_t countInInterval_ = 0;
    int32_t sinceFull_ = 0;
    bool switched_ = false;
};

} // namespace

long double EvalPolynomial(const CalibCoeffs& c, long double x) {
    long double sum = c[0];
    long double power = 1;
    for (std::size_t i = 1; i < c.size(); ++i) {
        power *= x;
        sum += c[i] * power;
    }
    return sum;
}

Calibration::Calibration(const CalibCoeffs& temperature, const CalibCoeffs& pressure,
                         const CalibCoeffs& pressureTref)
    : temperature_(temperature), pressure_(pressure), pressureTref_(pressureTref) {
    for (int k = 0; k < 4096; ++k) {
        celsiusOfCode_[static_cast<std::size_t>(k)] = EvalPolynomial(temperature_, k);
        barOfCode_[static_cast<std::size_t>(k)] = EvalPolynomial(pressure_, k);
    }
    referenceCelsius_ = EvalPolynomial(temperature_, pressureTref_[0]);
}

long double Calibration::CorrectedPressureCode(long double raw, long double celsius) const {
    long double drift = 0;
    long double tr = 1;
    long double t = 1;
    for (std::size_t i = 1; i < pressureTref_.size(); ++i) {
        tr *= referenceCelsius_;
        t *= celsius;
        drift += pressureTref_[i] * (tr - t);
    }
    return raw + drift;
}

long double Calibration::Bar(long double raw, long double celsius) const {
    return EvalPolynomial(pressure_, CorrectedPressureCode(raw, celsius));
}

uint16_t Calibration::TemperatureCode(long double celsius) const {
    // The codes' temperatures run one way; find the two codes around celsius and take the nearer.
    const bool falling = celsiusOfCode_[kMaxCode] < celsiusOfCode_[kMinCode];
    int lo = kMinCode;
    int hi = kMaxCode;
    auto before = [&](int k) {
        const long double v = celsiusOfCode_[static_cast<std::size_t>(k)];
        return falling ? v > celsius : v < celsius;
    };
    if (!before(lo))
        return static_cast<uint16_t>(lo);
    if (before(hi))
        return static_cast<uint16_t>(hi);
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (before(mid) ? lo : hi) = mid;
    }
    const long double dLo = std::fabs(celsiusOfCode_[static_cast<std::size_t>(lo)] - celsius);
    const long double dHi = std::fabs(celsiusOfCode_[static_cast<std::size_t>(hi)] - celsius);
    return static_cast<uint16_t>(dHi < dLo ? hi : lo);
}

long double Calibration::CorrectedCodeOf(long double bar) const {
    int lo = 0;
    int hi = 4095;
    if (bar <= barOfCode_[0])
        return 0;
    if (bar >= barOfCode_[4095])
        return 4095;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (barOfCode_[static_cast<std::size_t>(mid)] < bar ? lo : hi) = mid;
    }
    // Within one code the polynomial is nearly straight: a few secant steps settle it.
    long double a = lo, b = hi;
    long double fa = barOfCode_[static_cast<std::size_t>(lo)] - bar;
    long double fb = barOfCode_[static_cast<std::size_t>(hi)] - bar;
    for (int i = 0; i < 4 && fb != fa; ++i) {
        const long double x = b - fb * (b - a) / (fb - fa);
        a = b;
        fa = fb;
        b = x;
        fb = EvalPolynomial(pressure_, x) - bar;
    }
    return b;
}

uint16_t Calibration::PressureCode(long double bar, long double celsius) const {
    const long double drift = CorrectedPressureCode(0, celsius);
    const long double guess = std::nearbyint(CorrectedCodeOf(bar) - drift);
    long double best = guess;
    long double bestError = -1;
    for (long double raw = guess - 1; raw <= guess + 1; raw += 1) {
        if (raw < kMinCode || raw > kMaxCode)
            continue;
        const long double error = std::fabs(EvalPolynomial(pressure_, raw + drift) - bar);
        if (bestError < 0 || error < bestError) {
            best = raw;
            bestError = error;
        }
    }
    return static_cast<uint16_t>(std::clamp<long double>(best, kMinCode, kMaxCode));
}

long double Calibration::TemperatureHalfStep(long double celsius) const {
    const int k = TemperatureCode(celsius);
    const long double here = celsiusOfCode_[static_cast<std::size_t>(k)];
    return std::max(std::fabs(celsiusOfCode_[static_cast<std::size_t>(k - 1)] - here),
                    std::fabs(celsiusOfCode_[static_cast<std::size_t>(k + 1)] - here)) /
           2;
}

long double Calibration::PressureHalfStep(long double bar, long double celsius) const {
    const long double x = CorrectedPressureCode(PressureCode(bar, celsius), celsius);
    const long double here = EvalPolynomial(pressure_, x);
    return std::max(std::fabs(EvalPolynomial(pressure_, x - 1) - here),
                    std::fabs(EvalPolynomial(pressure_, x + 1) - here)) /
           2;
}

const Calibration& BrivoCalibration() {
    static const Calibration calibration = MakeBrivoCalibration();
    return calibration;
}

void WriteCalibration(std::span<uint8_t> rid, const Calibration& calibration) {
    PutExtendeds(rid, kTempCalReg, calibration.TemperatureSet());
    PutExtendeds(rid, kPressCalReg, calibration.PressureSet());
    PutExtendeds(rid, kPressTrefCalReg, calibration.PressureTrefSet());
    const int hot = calibration.TemperatureCode(kTempRangeHigh);
    const int cold = calibration.TemperatureCode(kTempRangeLow);
    PutRange(rid, kTempRangeReg, std::min(hot, cold), std::max(hot, cold));
    const long double tref = calibration.ReferenceCelsius();
    PutRange(rid, kPressRangeReg, calibration.PressureCode(kPressRangeLow, tref),
             calibration.PressureCode(kPressRangeHigh, tref));
}

void WriteSequence(std::span<uint8_t> rid, const CalibratedSequence& s, bool levelA) {
    auto put = [&](int reg, int value) {
        if (static_cast<std::size_t>(reg) < rid.size())
            rid[static_cast<std::size_t>(reg)] = static_cast<uint8_t>(value);
    };
    // Initiation day, month, two-digit year, second, minute, hour.
    put(18, s.initiation.day);
    put(19, s.initiation.month);
    put(20, s.initiation.year % 100);
    put(21, s.initiation.second);
    put(22, s.initiation.minute);
    put(23, s.initiation.hour);
    if (levelA) {
        // Start delay: total minutes plus one (low, high), seconds.
        put(62, (s.delayMinutes + 1) & 0xFF);
        put(63, (s.delayMinutes + 1) >> 8);
        put(64, 0);
        put(65, 0);
        // Interval definition 1: flag byte, minutes (low, high), channel byte, seconds.
        put(66, s.channelByte ? 0x08 : 0x00);
        put(67, (s.intervalSeconds / 60) & 0xFF);
        put(68, (s.intervalSeconds / 60) >> 8);
        put(69, s.channelByte.value_or(0));
        put(70, s.intervalSeconds % 60);
    } else {
        // Start delay: hours (low, high), minutes, seconds.
        put(62, (s.delayMinutes / 60) & 0xFF);
        put(63, (s.delayMinutes / 60) >> 8);
        put(64, s.delayMinutes % 60);
        put(65, 0);
        // Interval definition 1: flag byte, hours, channel byte, minutes, seconds, count.
        put(66, s.channelByte ? 0x08 : 0x00);
        put(67, s.intervalSeconds / 3600);
        put(68, s.channelByte.value_or(0));
        put(69, s.intervalSeconds / 60 % 60);
        put(70, s.intervalSeconds % 60);
    }
    put(71, s.intervalCount & 0xFF);
    put(72, s.intervalCount >> 8);
    // Variant register: 16 the temperature-only variant.
    put(1, s.temperatureOnly ? 16 : 0);
    // The order: interval 1, then nothing (read as interval 1 again).
    put(115, 1);
    for (int reg = 116; reg <= 128; ++reg)
        put(reg, 0);
}

CalibratedMemory GenerateCalibratedMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                          const CalibratedSequence& sequence,
                                          std::vector<PhysicalValue>* values) {
    const ModelFacts* facts = FindModel(2);
    const Calibration& cal = BrivoCalibration();
    // Interval channel flags from firmware 13 on.
    SequenceRun run(sequence, firmware >= 13);
    PasteurisationRun physical(seed);
    std::size_t valuesOfLastRecord = 0;

    auto measure = [&](bool withPressure) {
        double celsius = 0;
        double bar = 0;
        physical.Next(celsius, bar);
        PhysicalValue v;
        v.number = run.Number();
        v.celsius = celsius;
        if (withPressure)
            v.bar = bar;
        if (values)
            values->push_back(v);
        return v;
    };
    auto next = [&]() -> std::array<uint8_t, 3> {
        if (run.NextIsPair()) {
            // Temperature only: the first sample, then the second; stored second sample first.
            run.Advance();
            const bool firstSwitched = run.Switched();
            run.PairFirstDone(firstSwitched);
            const PhysicalValue t1 = measure(false);
            run.Advance();
            run.PairSecondDone(firstSwitched);
            const PhysicalValue t2 = measure(false);
            valuesOfLastRecord = 2;
            return PackCountPair({cal.TemperatureCode(t2.celsius), cal.TemperatureCode(t1.celsius)});
        }
        run.Advance();
        run.FullRecordDone();
        const PhysicalValue v = measure(true);
        const uint16_t t = cal.TemperatureCode(v.celsius);
        // The pressure as the recorder's own temperature reading corrects it.
        const uint16_t p = cal.PressureCode(*v.bar, cal.Celsius(t));
        valuesOfLastRecord = 1;
        return PackCountPair({t, p});
    };

    std::size_t generated = 0;
    CalibratedMemory m;
    m.bytes = LayRecords(
        BankLayoutFor(*facts, firmware), byteCount,
        [&] {
            ++generated;
            return next();
        },
        m.records);
    m.measurements = run.Number();
    if (generated > m.records) {
        // The record cut at the memory's end holds no measurement.
        m.measurements -= static_cast<int32_t>(valuesOfLastRecord);
        if (values)
            values->resize(values->size() - valuesOfLastRecord);
    }
    return m;
}

} // namespace recsim
