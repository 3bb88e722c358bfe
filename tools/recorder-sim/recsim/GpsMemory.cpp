/*
 * Builds a simulated recorder's register image and its matching measurement stream, along with the
 * values and positions a reader should find in them. GenerateGpsMemory writes start, program and
 * calibration into the image, then GpsRecorderRun plays the same program slot by slot. Its bytes
 * pass through BankedStream, which inserts the bank ends, while known values and positions go
 * straight into the shared GpsMemory. The counter registers come last because the run determines
 * them.
 */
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
// The bases lie 60 registers apart, so a set of more than six 10-byte coefficients would run into
// the next one.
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

// Seconds must not be negative, since the day loop only counts forward. Two hours after 28 Feb
// 2024 22:00 the total is 86400: one day is carried, the hour becomes 0 and the date 29 Feb.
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
    // The width covers digits, point and decimals but not the letter: 2700 minutes are 45 degrees,
    // giving N4500.000 at width 8 and E04500.000 at width 9.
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
        // count_ holds data bytes only, not the FF pair. The pair follows as soon as a bank is
        // full, even in the middle of a triple or code record, so callers need not align their
        // writes.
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

namespace {

// The code record of a fix in the scenario's format, and its position as the format gives it back.
struct CodeBytes {
    std::array<uint8_t, 8> record{};
    std::string position;
};

// Each position word is split into a high and a low part, held above bit 0 of its byte. Bit 0 is
// the sync bit in d1 to d3 and the parity bit in d4. The text is computed from the rounded word,
// not from the scenario's position, so it matches what a decoder can recover.
CodeBytes encodeFix(const GpsFix& f, const GpsCodeFormatBytes& cf) {
    uint8_t d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    CodeBytes out;
    if (cf.tmode == 0) {
        // 2700 minutes north become word 4096, so d1 is C1 and d2 is 01; the text is N4500.000.
        // One latitude step is 5400 / 8192, about 0.66 minutes.
        const int lat = int(std::lround(f.latitudeMinutes * 8192 / 5400)) & 0x1FFF;
        const int lon = int(std::lround(f.longitudeMinutes * 8192 / 10800)) & 0x1FFF;
        d1 = uint8_t(((lat >> 7) & 63) << 1 | (f.north ? 0x80 : 0) | 1);
        d2 = uint8_t((lat & 127) << 1 | 1);
        d3 = uint8_t(((lon >> 7) & 63) << 1 | (f.east ? 0x80 : 0) | 1);
        d4 = uint8_t((lon & 127) << 1);
        out.position = positionPart(f.north ? 'N' : 'S', lat * 5400.0 / 8192, 8) + " " +
                       positionPart(f.east ? 'E' : 'W', lon * 10800.0 / 8192, 9);
    } else if (cf.tmode == 1 || cf.tmode == 2) {
        // FPS1 spans the hemisphere, FPS2 the 10 degrees (600 minutes) from BK and LK.
        const bool fps2 = cf.tmode == 2;
        const double latSpan = fps2 ? 600 : 5400, lonSpan = fps2 ? 600 : 10800;
        const double latBase = fps2 ? cf.bk * 60.0 : 0, lonBase = fps2 ? cf.lk * 60.0 : 0;
        // Positions outside the span stick at its edge. With BK 45, 2730 minutes give 30 * 16384 /
        // 600 = 819 after rounding, which reads back as N4529.993.
        const int lat = std::clamp(int(std::lround((f.latitudeMinutes - latBase) * 16384 / latSpan)), 0, 16383);
        const int lon = std::clamp(int(std::lround((f.longitudeMinutes - lonBase) * 16384 / lonSpan)), 0, 16383);
        d1 = uint8_t((lat >> 7) << 1 | 1);
        d2 = uint8_t((lat & 127) << 1 | 1);
        d3 = uint8_t((lon >> 7) << 1 | 1);
        d4 = uint8_t((lon & 127) << 1);
        // The 14-bit words leave no room for a hemisphere bit, so the letters come from the format
        // and the fix's own north and east are ignored.
        out.position = positionPart(cf.ns == 1 ? 'N' : 'S', lat * latSpan / 16384 + latBase, 8) + " " +
                       positionPart(cf.ew == 1 ? 'E' : 'W', lon * lonSpan / 16384 + lonBase, 9);
    } else {
        const int id = f.identity & 127;
        d1 = d2 = d3 = uint8_t(id << 1 | 1);
        out.position = id != 0 ? std::to_string(id) : "----";
    }
    // Cleared before the parity is counted, so a sync fault alone still carries a matching parity
    // bit.
    if (f.syncFault)
        d1 &= 0xFE;
    // The count starts at 1, so an odd count means an even number of ones in the data. Setting the
    // parity bit then makes the total over d1 to d4 odd; parityFault inverts this.
    const int count = 1 + (d1 & 1) + (d2 & 1) + (d3 & 1) + std::popcount(unsigned(d1 >> 1)) +
                      std::popcount(unsigned(d2 >> 1)) + std::popcount(unsigned(d3 >> 1)) +
                      std::popcount(unsigned(d4 >> 1));
    const bool parityBit = (count % 2 == 1) != f.parityFault;
    d4 |= parityBit ? 1 : 0;
    out.record = {f.hrs, uint8_t(10), d1, d2, d3, d4, uint8_t(1), uint8_t(2)};
    return out;
}

// The recorder running its program: the slots of the interval types in the cycle's order,
// writing triples and acquisitions as it goes.
class GpsRecorderRun {
public:
    GpsRecorderRun(const GpsScenario& sc, GpsMemory& m)
        : sc_(sc), m_(m), out_(sc.firmware), types_(programTypes(sc)) {
        // Kept apart from types_ because a swap in afterGood must survive until the type is loaded
        // again.
        for (std::size_t k = 0; k < types_.size(); ++k)
            primaryByType_[k] = types_[k].gpsPrimary;
    }

    void Run() {
        clock_ = sc_.start;
        load(1);
        triple(false);
        next();
        // A program that keeps no triples (GPS primary, nothing heard, no every-Nth) ends after
        // a day's worth of empty slots.
        int empty = 0;
        while (triples_ < sc_.measurements && empty < 100000) {
            const int32_t before = triples_;
            // next() may already have loaded another type, so the interval before a slot is that
            // of the type the slot belongs to.
            clock_ = advance(clock_, type().seconds);
            slot();
            next();
            empty = triples_ == before ? empty + 1 : 0;
        }
        m_.bytes = std::move(out_.bytes);
    }

    int acquisitions = 0;
    int triples() const { return triples_; }

    static std::vector<GpsIntervalType> programTypes(const GpsScenario& sc) {
        std::vector<GpsIntervalType> t = sc.types;
        if (t.empty()) {
            GpsIntervalType one;
            one.seconds = sc.intervalMinutes * 60;
            one.count = sc.count;
            one.everyNth = sc.everyNth;
            one.afterGood = sc.cancelAfterGood ? 2 : 0;
            t.push_back(one);
        }
        // Pads with default types, or cuts, to exactly seven, so a type number from 1 to 7 can
        // index the list unchecked.
        t.resize(7);
        return t;
    }

private:
    const GpsIntervalType& type() const { return types_[std::size_t(typeNr_ - 1)]; }

    // Takes a step from 1 to 14; a cycle entry outside 1 to 7 falls back to type 1. Reloading
    // restores the every-Nth value and the special interval, which ends a cancel, while a swap
    // persists through primaryByType_.
    void load(int step) {
        step_ = step;
        const int t = sc_.cycle[std::size_t(step - 1)];
        typeNr_ = t >= 1 && t <= 7 ? t : 1;
        primary_ = primaryByType_[std::size_t(typeNr_ - 1)];
        stdiOn_ = type().stdi;
        everyNthValue_ = type().everyNth;
        swapped_ = false;
    }

    // One measurement: the saw-tooth of 100 steps keeps long runs inside the calibration.
    void triple(bool halfMinute) {
        const Calibration& cal = BrivoCalibration();
        const double celsius = sc_.startCelsius + sc_.stepCelsius * (triples_ % 100);
        const uint16_t t = cal.TemperatureCode(celsius);
        // The pressure code is based on the temperature read back from the code, because that is
        // the only temperature a reader of the stream has.
        const uint16_t p = cal.PressureCode(sc_.bar, cal.Celsius(t));
        // Two 12-bit codes share three bytes: t = 234 and p = 567 in hex give 34 67 52. A wider t
        // would spill into the nibble of p.
        out_.put(uint8_t(t & 0xFF));
        out_.put(uint8_t(p & 0xFF));
        out_.put(uint8_t((p >> 8) << 4 | t >> 8));
        ClockValue shown = clock_;
        if (halfMinute)
            shown.second = 30;
        // Stores the requested temperature, not the one the code gives back, so comparisons must
        // allow for the code's resolution. A half-minute triple shares its slot's number.
        m_.values.push_back({number_, shown, celsius, sc_.bar});
        ++triples_;
    }

    struct Heard {
        bool codes = false, secondary = false, flagged = false;
    };

    Heard acquire() {
        ++acquisitions;
        // Past the scenario's fixes the recorder still listens, and hears nothing.
        const GpsFix f = fix_ < sc_.fixes.size() ? sc_.fixes[fix_++] : GpsFix{.codes = false};
        // Here codes means that either part was heard, so a fix with only a secondary part still
        // counts as received.
        Heard h{f.codes || f.secondary, f.secondary, (f.codes || f.secondary) && f.flagged};
        if (!h.codes) {
            out_.put(0);
            return h;
        }
        const CodeBytes c = encodeFix(f, sc_.format);
        const auto record = [&] {
            for (uint8_t b : c.record)
                out_.put(b);
        };
        const uint8_t flag = f.flagged ? 100 : 0;
        // The stream is 21, record, 5 for a primary part alone; 21, record, 6, 31, record, 15 for
        // both; and 2, 31, record, 15 for a secondary part alone. A flagged fix adds 100 to the
        // last byte.
        if (f.codes) {
            out_.put(21);
            record();
        } else {
            out_.put(2);
        }
        if (f.secondary) {
            if (f.codes)
                out_.put(6);
            out_.put(31);
            record();
            out_.put(uint8_t(15 + flag));
        } else {
            out_.put(uint8_t(5 + flag));
        }
        // The limit of 100 equals the filter value GenerateGpsMemory puts in register 60; the two
        // must change together.
        const bool valid = !f.syncFault && !f.parityFault && f.hrs >= 100;
        m_.positions.push_back(
            {number_, clock_, f.codes ? c.position : std::string(), valid, f.secondary ? c.position : std::string()});
        return h;
    }

    // With a value of 2 the calls return false, true, false, true. A value of 0 returns false
    // without counting.
    bool countEveryNth() {
        if (everyNthValue_ == 0 || ++everyNth_ < everyNthValue_)
            return false;
        everyNth_ = 0;
        return true;
    }

    // A secondary window takes a minute more than a 60-second interval holds: the recorder
    // skips that slot.
    void secondaryMinute(const Heard& h) {
        if (h.secondary && type().seconds == 60) {
            // The skipped slot uses up one of the type's count but gets no measurement number.
            ++counter_;
            clock_ = advance(clock_, 60);
        }
    }

    void afterGood(const Heard& h) {
        if (!h.flagged)
            return;
        // swapped_ allows one swap per load, so a later flagged fix in the same run of the type
        // does not swap back.
        if (type().afterGood == 1 && !swapped_) {
            primary_ = !primary_;
            primaryByType_[std::size_t(typeNr_ - 1)] = primary_;
            swapped_ = true;
        } else if (type().afterGood == 2) {
            primary_ = false;
            everyNthValue_ = 0;
        }
        if (!stdiOn_)
            return;
        // Cleared before the triples are written because the clock test at the end relies on it: a
        // once-only special interval leaves the clock where its triples ended, a repeatable one
        // returns it to the saved time.
        if (type().stdiOnce)
            stdiOn_ = false;
        const ClockValue saved = clock_;
        const int runs = sc_.stdiCount == 0 ? 1 : sc_.stdiCount;
        for (int i = 0; i < runs; ++i) {
            clock_ = advance(clock_, sc_.stdiSeconds);
            ++number_;
            triple(false);
        }
        stdiRan_ = true;
        if (stdiOn_)
            clock_ = saved;
    }

    void slot() {
        if (primary_) {
            const Heard h = acquire();
            // Counted whether or not anything was heard, so a silent slot whose turn it is writes
            // a plain triple.
            const bool extra = countEveryNth();
            if (h.codes) {
                if (sc_.firmware > 13)
                    triple(false);
                if (extra)
                    triple(true);
                // Must follow the triples, since it may move the clock on by a minute.
                secondaryMinute(h);
                afterGood(h);
            } else if (extra) {
                triple(false);
            }
            lastSecondary_ = h.secondary;
        } else {
            triple(false);
            if (countEveryNth()) {
                const Heard h = acquire();
                secondaryMinute(h);
                if (h.codes)
                    afterGood(h);
                lastSecondary_ = h.secondary;
            }
        }
    }

    void next() {
        ++number_;
        if (++counter_ < type().count)
            return;
        counter_ = 0;
        everyNth_ = 0;
        // Loaded before the corrections below, which read the new type's fields. Step 14 wraps to
        // step 1.
        load(step_ % 14 + 1);
        if (stdiRan_) {
            // Starting at corrCount shortens the new type's run: with a count of 100 and a
            // correction of 10, 90 slots remain.
            counter_ = type().corrCount;
            clock_ = advance(clock_, int64_t(type().corrHours) * 3600 + int64_t(type().corrMinutes) * 60);
            stdiRan_ = false;
        }
        // A secondary part in the latest acquisition also costs the new type its first slot when
        // its interval is 60 seconds.
        if (lastSecondary_ && type().seconds == 60) {
            ++counter_;
            clock_ = advance(clock_, 60);
        }
    }

    const GpsScenario& sc_;
    GpsMemory& m_;
    BankedStream out_;
    std::vector<GpsIntervalType> types_;
    std::array<bool, 7> primaryByType_{};
    ClockValue clock_;
    std::size_t fix_ = 0;
    int32_t number_ = 1;
    int32_t triples_ = 0;
    int step_ = 1, typeNr_ = 1;
    int counter_ = 0, everyNth_ = 0, everyNthValue_ = 0;
    bool primary_ = false, stdiOn_ = false, stdiRan_ = false, swapped_ = false, lastSecondary_ = false;
};

} // namespace

GpsMemory GenerateGpsMemory(const GpsScenario& sc) {
    GpsMemory m;
    // Sized first because put and putSet index into the image without growing it; registers not
    // written stay 0.
    m.image.assign(kGpsImageSize, 0);
    // Keeps the low byte only, so wider values are split by the caller.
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
    // Each interval type: flag (8 GPS primary, 16 special interval, 128 only once, 32 cancel,
    // 64 swap), hours, every-Nth, minutes, seconds, count; its STDI time correction.
    const std::vector<GpsIntervalType> types = GpsRecorderRun::programTypes(sc);
    for (int k = 1; k <= 7; ++k) {
        const GpsIntervalType& t = types[std::size_t(k - 1)];
        const int r = 66 + 7 * (k - 1);
        // Type 1 is written even when the scenario lists none, as programTypes builds it from the
        // single-interval fields. Padding types stay out of the image.
        if (k > 1 && sc.types.size() < std::size_t(k))
            continue;
        put(r, (t.gpsPrimary ? 8 : 0) | (t.stdi ? 16 : 0) | (t.stdiOnce ? 128 : 0) |
                   (t.afterGood == 2 ? 32 : t.afterGood == 1 ? 64 : 0));
        // An interval of 5400 seconds is stored as 1 hour, 30 minutes and 0 seconds.
        put(r + 1, t.seconds / 3600);
        put(r + 2, t.everyNth);
        put(r + 3, t.seconds / 60 % 60);
        put(r + 4, t.seconds % 60);
        put(r + 5, t.count & 0xFF);
        put(r + 6, t.count >> 8);
        const int c = 133 + 4 * (k - 1);
        put(c, t.corrHours);
        put(c + 1, t.corrMinutes);
        put(c + 2, t.corrCount & 0xFF);
        put(c + 3, t.corrCount >> 8);
    }
    for (int k = 0; k < 14; ++k)
        put(115 + k, sc.cycle[std::size_t(k)]);
    // The special interval: seconds (flag 1) or minutes and hours (2 + 4).
    if (sc.stdiSeconds > 0) {
        put(165, sc.stdiSeconds < 60 ? 1 : 6);
        put(166, sc.stdiSeconds / 3600);
        put(168, sc.stdiSeconds / 60 % 60);
        put(169, sc.stdiSeconds % 60);
        put(170, sc.stdiCount & 0xFF);
        put(171, sc.stdiCount >> 8);
    }
    const Calibration& cal = BrivoCalibration();
    putSet(m.image, kGpsTempReg, cal.TemperatureSet());
    putSet(m.image, kGpsPressReg, cal.PressureSet());
    putSet(m.image, kGpsTrefReg, cal.PressureTrefSet());

    // The run appends to m while the image is already filled; the counters below are valid only
    // after Run returns.
    GpsRecorderRun run(sc, m);
    run.Run();
    // The recorder's own counters (outside the CRC): measurements, acquisitions, good ones.
    int good = 0;
    for (const GpsKnownPosition& p : m.positions)
        good += p.valid ? 1 : 0;
    const int acquisitions = run.acquisitions;
    const int measurements = run.triples();
    put(161, acquisitions & 0xFF);
    put(162, acquisitions >> 8 & 0xFF);
    put(163, good & 0xFF);
    put(164, good >> 8 & 0xFF);
    put(191, measurements & 0xFF);
    put(192, measurements >> 8 & 0xFF);
    put(193, measurements >> 16 & 0xFF);
    return m;
}

} // namespace recsim
