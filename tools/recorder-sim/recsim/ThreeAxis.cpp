/*
 * Simulates a tilting, turning recorder and writes what its sensors would have stored, as the
 * inverse of the conversion. GenerateThreeAxisMemory takes a state from MotionRun, turns it into
 * temperature, pressure, gravity and field counts, and feeds these group by group to BankedStream,
 * which inserts the bank-closing bytes. WriteThreeAxisCalibration puts the ranges behind those
 * counts into the ID image, so both functions work from the same constants. The same seed and
 * arguments walk through the same states.
 */
#include "recsim/ThreeAxis.h"

#include "recsim/Memory.h"
#include "recsim/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace recsim {

namespace {

constexpr double kPi = std::numbers::pi;

double radians(double Degrees) {
    return Degrees * kPi / 180;
}

// Low byte first. The word is written whole or, where its second byte would lie outside the image,
// not at all.
void putWord(std::span<uint8_t> rid, int reg, int value) {
    const auto at = static_cast<std::size_t>(reg);
    if (at + 1 < rid.size()) {
        rid[at] = static_cast<uint8_t>(value & 0xFF);
        rid[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
}

// The first bank's size as the conversion's 3-axis bank step counts it.
int firstBankSize(int model, int firmware) {
    switch (model) {
    case 19:
        return firmware < 5 ? 64960 : 64704;
    case 20:
        return 64511;
    default:
        return 64960;
    }
}

// Bytes of a memory laid as the recorder fills its banks: the bank step is looked at after
// each group of a record, and where the count has reached the bank's end the bytes the step
// reads there close the bank (none, one or two, by where the count stands).
class BankedStream {
public:
    BankedStream(int firstBank, uint32_t limit) : first_(firstBank), limit_(limit) {}
    bool Full() const { return bytes_.size() >= limit_; }
    // Bytes are taken even beyond the limit, so that a record can be finished and then judged by
    // Size; Take does the cutting.
    void Group(std::span<const uint8_t> bytes) {
        for (uint8_t b : bytes)
            put(b);
    }
    // The bank step after a group.
    void Step() {
        // For a first bank of 64960 the end is 64958. A count of 64958 gets two bytes, 64959 one
        // and 64960 none, so the bank holds 64960 bytes each time. Groups of at most three bytes
        // with a step after each cannot carry the count further than that.
        const int end = bank_ == 1 ? first_ - 2 : 65533;
        if (count_ < end)
            return;
        // put raises count_, so when this test holds the next one holds as well and the second
        // byte follows. The order of the two tests matters.
        if (count_ == end)
            put(kBankEndValue);
        if (count_ == end + 1)
            put(kBankEndValue);
        count_ = 0;
        ++bank_;
    }
    std::vector<uint8_t> Take() {
        // Cuts the surplus of the last record and its closing bytes; the minimum keeps resize from
        // padding a shorter stream with zeros. The bytes are moved out, so this is the last call
        // on the stream.
        bytes_.resize(std::min<std::size_t>(bytes_.size(), limit_));
        return std::move(bytes_);
    }
    std::size_t Size() const { return bytes_.size(); }

private:
    void put(uint8_t b) {
        bytes_.push_back(b);
        ++count_;
    }
    int first_;
    uint32_t limit_;
    int count_ = 0;
    int bank_ = 1;
    std::vector<uint8_t> bytes_;
};

// Rounds to the nearest count and then holds it within Lo..Hi, so an out-of-range value saturates
// and does not wrap in the cast.
uint16_t nearest(double Value, int Lo, int Hi) {
    return static_cast<uint16_t>(std::clamp<long>(std::lround(Value), Lo, Hi));
}

std::array<uint8_t, 2> word(uint16_t w) {
    return {static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)};
}

// A slowly changing attitude, field and water.
struct MotionRun {
    explicit MotionRun(uint64_t seed) : r{seed} {}
    void Next() {
        celsius = std::clamp(celsius + r.Symmetric() * 0.4, 2.0, 28.0);
        bar = std::clamp(bar + r.Symmetric() * 0.1, 0.5, 9.0);
        tilt = std::clamp(tilt + r.Symmetric() * 3, -30.0, 30.0);
        // Adding 360 first keeps the argument of fmod positive: a step of -20 from 5 gives 345,
        // not -15.
        heading = std::fmod(heading + 360 + r.Symmetric() * 20, 360.0);
        // Headings stay within 2..358, clear of the wrap between 360 and 0, where a small count
        // error would look like a whole turn.
        if (heading < 2 || heading > 358)
            heading = 180;
        inclination = std::clamp(inclination + r.Symmetric() * 2, 40.0, 70.0);
        field = std::clamp(field + r.Symmetric() * 300, 42000.0, 58000.0);
        // Flipped before the first record is made, so the first record tilts about X, the second
        // about Y.
        aboutX = !aboutX;
    }
    Random r;
    double celsius = 15, bar = 4, tilt = 10, heading = 90, inclination = 55, field = 48000;
    bool aboutX = false;
};

} // namespace

bool IsThreeAxisModel(int model) {
    return model >= 17 && model <= 20;
}

void WriteThreeAxisCalibration(std::span<uint8_t> rid, int model) {
    WriteCalibration(rid, BrivoCalibration());
    for (int reg : {326, 330, 334})
        putWord(rid, reg, kAccRangeMax);
    for (int reg : {328, 332, 336})
        putWord(rid, reg, kAccRangeMin);
    // Model 17 has no magnetometer words in its records, so it gets no magnetometer ranges or
    // field reference.
    if (model == 17)
        return;
    for (int reg : {344, 348, 352})
        putWord(rid, reg, kMagRangeMax);
    for (int reg : {346, 350, 354})
        putWord(rid, reg, kMagRangeMin);
    putWord(rid, 510, kFieldReference);
}

CalibratedMemory GenerateThreeAxisMemory(int model, int firmware, uint32_t byteCount, uint64_t seed,
                                         std::vector<PhysicalValue>* values) {
    const Calibration& cal = BrivoCalibration();
    const bool magnetometer = model != 17;
    const bool threeMag = model == 19 || model == 20;
    const bool signedAxes = model == 20 || (model == 19 && firmware > 4);
    // The origin is 16384 and the half range 10000: an axis at 0 g stores 16384 and one at 1 g
    // 26384.
    const double accOrigin = (kAccRangeMin + kAccRangeMax) / 2.0;
    const double accHalf = (kAccRangeMax - kAccRangeMin) / 2.0;
    const double magOrigin = (kMagRangeMin + kMagRangeMax) / 2.0;
    const double magHalf = (kMagRangeMax - kMagRangeMin) / 2.0;

    MotionRun run(seed);
    BankedStream stream(firstBankSize(model, firmware), byteCount);
    CalibratedMemory m;
    while (!stream.Full()) {
        run.Next();
        PhysicalValue v;
        // m.records is raised only once the record proves whole, hence the 1 added here.
        v.number = static_cast<int32_t>(m.records) + 1;
        v.celsius = run.celsius;
        v.bar = run.bar;
        const double x = run.aboutX ? run.tilt : 0;
        const double y = run.aboutX ? 0 : run.tilt;
        v.angleX = x;
        v.angleY = y;
        v.angleZ = 90 - std::fabs(run.tilt);

        const uint16_t t = cal.TemperatureCode(run.celsius);
        // Coded at the temperature of the stored word t, the one a conversion will correct the
        // pressure with.
        const uint16_t p = cal.PressureCode(run.bar, cal.Celsius(t));
        const auto first = PackCountPair({t, p});
        // A tilt of 10 degrees about X gives ax = -0.1736, stored as 16384 - 1736 = 14648, and az
        // = 0.9848, stored as 26232. Since x or y is 0, the root never sees a negative number.
        const double ax = -std::sin(radians(x));
        const double ay = -std::sin(radians(y));
        const double az = std::sqrt(1 - ax * ax - ay * ay);
        std::array<uint8_t, 6> acc{};
        const std::array<double, 3> a{ax, ay, az};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto w = word(nearest(accOrigin + a[i] * accHalf, 0, 65535));
            acc[2 * i] = w[0];
            acc[2 * i + 1] = w[1];
        }

        std::array<uint8_t, 6> mag{};
        if (magnetometer) {
            // Two axes: the normalised total is 1, the vertical part what U and V leave.
            const double bn = threeMag ? run.field / kFieldReference : 1.0;
            const double incl = radians(run.inclination);
            const double h = radians(run.heading);
            const double hx = bn * std::cos(incl) * std::cos(h);
            const double hy = -bn * std::cos(incl) * std::sin(h);
            const double vz = bn * std::sin(incl);
            const double sp = std::sin(radians(x)), cp = std::cos(radians(x));
            const double sr = std::sin(radians(y)), cr = std::cos(radians(y));
            // The level field seen from the tilted recorder. With y = 0, sr is 0 and cr is 1,
            // which leaves (cp * hx - sp * vz, hy, sp * hx + cp * vz), a plain turn about one
            // axis.
            const std::array<double, 3> n{cp * hx - sp * vz, -sr * sp * hx + cr * hy + sr * cp * vz,
                                          cr * sp * hx - sr * hy + cr * cp * vz};
            v.heading = run.heading;
            if (threeMag) {
                v.inclination = run.inclination;
                v.field = run.field;
            }
            for (std::size_t i = 0; i < (threeMag ? 3u : 2u); ++i) {
                // The conversion turns V and W of signed axes round.
                const double d = (signedAxes && i > 0 ? -n[i] : n[i]) * magHalf;
                uint16_t count = nearest(magOrigin + d, 0, 4095);
                // The cast stores a negative difference as two's complement: count 1500 becomes
                // -548, the word 0xFDDC.
                const uint16_t w = signedAxes ? static_cast<uint16_t>(count - 2048) : count;
                mag[2 * i] = static_cast<uint8_t>(w & 0xFF);
                mag[2 * i + 1] = static_cast<uint8_t>(w >> 8);
            }
        }

        // The groups as the conversion reads them, the bank step after each half of a word
        // group as after the first group and the record.
        stream.Group(first);
        stream.Step();
        // Three bytes end in the middle of the second word, so a bank may close between the two
        // bytes of one axis.
        stream.Group(std::span(acc).first(3));
        stream.Step();
        stream.Group(std::span(acc).subspan(3));
        stream.Step();
        if (magnetometer) {
            if (threeMag) {
                stream.Group(std::span(mag).first(3));
                stream.Step();
                stream.Group(std::span(mag).subspan(3, 3));
                stream.Step();
            } else {
                stream.Group(std::span(mag).first(3));
                stream.Step();
                // Two axes make four bytes, so the second group is a single byte.
                stream.Group(std::span(mag).subspan(3, 1));
                stream.Step();
            }
        }
        // The step just before left the count below the bank's end or reset it to 0, so this one
        // appends nothing.
        stream.Step();
        // Size includes bank-closing bytes the last step may have added, so a record counts only
        // if those fit too. One that ends exactly at byteCount is kept.
        if (stream.Size() > byteCount)
            break; // this record is cut at the memory's end
        ++m.records;
        // Pushed together with the record count, so values gains one entry for each counted
        // record.
        if (values)
            values->push_back(v);
    }
    m.bytes = stream.Take();
    m.measurements = static_cast<int32_t>(m.records);
    return m;
}

} // namespace recsim
