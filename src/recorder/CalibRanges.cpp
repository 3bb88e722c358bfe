/*
 * Fills the current recorder's calibration ranges from its memory images and derives minimum,
 * maximum, span and midpoint of each axis from them. The loaders of raw ranges must run before the
 * functions that set the origins, which read what they stored. The range tests and ReadRangePair
 * only compute; the loaders here do not call them. The other functions work on CurrentRecorder(),
 * so the right recorder must be current before a call.
 */
#include "recorder/CalibRanges.h"

#include "core/CurrentLogger.h"
#include "core/ImageBytes.h"
#include "core/SequenceServices.h"
#include "recorder/Recorder.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace {

uint8_t imageByte(std::span<const uint8_t> image, int reg) {
    // A register beyond the image reads as 0, just like a stored 0. A pair wholly beyond it
    // becomes 0, 0, which the three range tests refuse.
    return ImageByte(image, reg).value_or(0);
}

void setOrigins(const TCalRange& range, size_t axis) {
    TRecorder& r = CurrentRecorder();
    // An empty or reversed range leaves the earlier ends of the axis in place; span and origin are
    // then worked out from those. A range of 100 to 900 gives span 800 and origin 500.
    if (range.BinMin < range.BinMax) {
        r.AxisMin[axis] = range.BinMin;
        r.AxisMax[axis] = range.BinMax;
    }
    r.AxisSpan[axis] = static_cast<uint16_t>(std::abs(r.AxisMax[axis] - r.AxisMin[axis]));
    r.AxisOrigin[axis] = static_cast<uint16_t>(r.AxisMin[axis] + r.AxisSpan[axis] / 2);
}

void loadGpsCodeFormat(std::span<const uint8_t> image) {
    TGpsCodeFormat& f = SequenceServices().GpsCodeFormat();
    // Without a current logger the serial number counts as 0, which leads to the fixed format
    // below.
    const uint32_t serial = CurrentLogger ? CurrentLogger->SerialNumber : 0;
    if (serial > 645 && imageByte(image, 29) < 4)
        f = {imageByte(image, 25), imageByte(image, 26), imageByte(image, 27), imageByte(image, 28),
             imageByte(image, 29)};
    else
        f = TGpsCodeFormat{1, 0, 60, 20, 0};
    CurrentRecorder().GpsHemisphereFromFormat = false;
}

} // namespace

// --- Range tests ------------------------------------------------------------------------------

bool IsValid12BitRange(uint16_t Min, uint16_t Max) {
    // Both 0 and 4096 are shut out: 1 to 4095 passes, 0 to 4095 does not.
    return Min > 0 && Min < Max && Max < 4096;
}

bool IsValid10BitRange(uint16_t Min, uint16_t Max) {
    // The upper limit lies below the full 10-bit scale: a maximum of 1019 passes, 1020 does not.
    return Min > 0 && Min < Max && Max < 1020;
}

bool IsValid16BitRange(uint16_t Min, uint16_t Max, uint16_t Low, uint16_t Limit) {
    const int span = int{Max} - int{Min};
    // Low bounds the width as well as the ends. With Low 1000 and Limit 60000, 5000 to 6500
    // passes, but 5000 to 5900 fails because it is only 900 wide.
    return Low < Min && Min < Max && Max < Limit && Low < span && span < Limit;
}

// --- Packed pairs -----------------------------------------------------------------------------

TRangePair ReadRangePair(std::span<const uint8_t> Image, int Register, TRangeLayout Layout) {
    auto word = [&](int r) {
        // Words are stored low byte first.
        return static_cast<uint16_t>(imageByte(Image, r) + 256 * imageByte(Image, r + 1));
    };
    switch (Layout) {
    // Two 12-bit values in three bytes: the outer bytes are the low parts, the middle one holds
    // both high parts. Bytes 0x84, 0x13, 0x2C give {300, 900}: 0x2C + 256 * 1 and 0x84 + 256 * 3.
    case TRangeLayout::Pair12: {
        const uint8_t nibbles = imageByte(Image, Register + 1);
        return {static_cast<uint16_t>(imageByte(Image, Register + 2) + 256 * (nibbles >> 4)),
                static_cast<uint16_t>(imageByte(Image, Register) + 256 * (nibbles & 15))};
    }
    case TRangeLayout::Pair16:
        return {word(Register), word(Register + 2)};
    case TRangeLayout::Pair16MaxFirst:
        return {word(Register + 2), word(Register)};
    }
    return {};
}

// --- Raw ranges and axis origins ----------------------------------------------------------------

namespace {

// The maximum's register comes first, as in the memory, where the minimum follows two bytes later.
// Swapping the two numbers would swap the ends.
struct TRawAxis {
    TCalRange* Range;
    int MaxRegister;
    int MinRegister;
};

// Each axis from its default, then the ends the ID memory holds, without a test.
void loadRawAxes(std::initializer_list<TRawAxis> axes, const TCalRange& defaults) {
    const std::vector<uint8_t>& rid = CurrentRecorder().RidImage;
    for (const TRawAxis& a : axes) {
        *a.Range = defaults;
        // Each end is replaced on its own, so an image that stops between the two keeps the
        // default for the missing one.
        if (const std::optional<uint16_t> max = ImageWordLE(rid, a.MaxRegister))
            a.Range->BinMax = *max;
        if (const std::optional<uint16_t> min = ImageWordLE(rid, a.MinRegister))
            a.Range->BinMin = *min;
    }
}

} // namespace

void LoadAccRangesFromRid() {
    TRecorder& r = CurrentRecorder();
    loadRawAxes({{&r.TiltXCalRange, 326, 328}, {&r.TiltYCalRange, 330, 332}, {&r.TiltZCalRange, 334, 336}},
                AccCalRangeDefault);
}

void LoadMagRangesFromRid() {
    TRecorder& r = CurrentRecorder();
    loadRawAxes({{&r.MagUCalRange, 344, 346}, {&r.MagVCalRange, 348, 350}, {&r.MagWCalRange, 352, 354}},
                MagCalRangeDefault);
}

void SetTiltRangeOrigins() {
    const TRecorder& r = CurrentRecorder();
    setOrigins(r.TiltXCalRange, 0);
    setOrigins(r.TiltYCalRange, 1);
    setOrigins(r.TiltZCalRange, 2);
}

// Sets two axes only; the third keeps what an earlier call or reset left there.
void SetCompassRangeOrigins() {
    const TRecorder& r = CurrentRecorder();
    setOrigins(r.TiltXCalRange, 0);
    setOrigins(r.TiltYCalRange, 1);
}

void SetMagRangeOrigins() {
    TRecorder& r = CurrentRecorder();
    const std::array<const TCalRange*, 3> ranges{&r.MagUCalRange, &r.MagVCalRange, &r.MagWCalRange};
    for (size_t i = 0; i < ranges.size(); ++i) {
        // Unlike setOrigins, this takes the ends over without comparing them, so no earlier value
        // survives a call.
        r.MagAxisMin[i] = ranges[i]->BinMin;
        r.MagAxisMax[i] = ranges[i]->BinMax;
        r.MagAxisSpan[i] = static_cast<uint16_t>(std::abs(r.MagAxisMax[i] - r.MagAxisMin[i]));
        r.MagAxisOrigin[i] = static_cast<uint16_t>(r.MagAxisMin[i] + r.MagAxisSpan[i] / 2);
    }
}

// --- GPS receive-code format ------------------------------------------------------------------

void LoadGpsCodeFormatFromRid() {
    // Both images hold the format in the same registers, 25 to 29, and fill the same shared
    // format, so the later of the two calls decides.
    loadGpsCodeFormat(CurrentRecorder().RidImage);
}

void LoadGpsCodeFormatFromMid() {
    loadGpsCodeFormat(CurrentRecorder().MidImage);
}

// --- Resets -----------------------------------------------------------------------------------

void ResetCalRanges() {
    // Resets the ranges and their flags but not the axis values derived from them;
    // ResetCalibRanges does both.
    TRecorder& r = CurrentRecorder();
    r.TempCalRange = TempCalRangeDefault;
    r.TiCalRange = TiCalRangeDefault;
    r.PressCalRange = PressCalRangeDefault;
    r.CondCalRange = CondCalRangeDefault;
    r.LightCalRange = LightCalRangeDefault;
    // These defaults differ by name from AccCalRangeDefault, with which LoadAccRangesFromRid
    // starts the same three ranges.
    r.TiltXCalRange = TiltXYCalRangeDefault;
    r.TiltYCalRange = TiltXYCalRangeDefault;
    r.TiltZCalRange = TiltZCalRangeDefault;
    r.MagUCalRange = MagCalRangeDefault;
    r.MagVCalRange = MagCalRangeDefault;
    r.MagWCalRange = MagCalRangeDefault;
    r.RangeInRid.fill(false);
    r.RangeInRbd.fill(false);
}

void ResetCalibRanges() {
    TRecorder& r = CurrentRecorder();
    r.CalibSlots = TCalibConstants{};
    r.CondRangeSource = RangePointsDefaults;
    // Clearing matters because setOrigins keeps old ends when a range is unusable; after this
    // reset such an axis gets span 0 and origin 0.
    r.AxisMin = r.AxisMax = r.AxisOrigin = r.AxisSpan = {};
    r.MagAxisMin = r.MagAxisMax = r.MagAxisOrigin = r.MagAxisSpan = {};
    // Only the flag is reset here; the GPS code format itself stays until one of its loaders runs.
    r.GpsHemisphereFromFormat = false;
    ResetCalRanges();
}
