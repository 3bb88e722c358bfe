/*
 * Tests raw codes (DV) and engineering values (UV) against lower and upper limits, counts what
 * falls outside and, in an active correction mode, replaces it. The DV tests put the value to use
 * in R.Value, while the UV tests change their argument and keep the tested value in R.Value.
 * LastGood carries over from one measurement to the next, so the tests depend on being run in
 * measurement order. TOorTally can take counts back, and UpdateConstantSourceFlags works out which
 * sources offer limits for the current logger.
 */
#include "conversion/OutOfRange.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "recorder/families/DecodingRules.h"
#include "recorder/Recorder.h"

#include <cmath>

namespace {

// A mode outside 0..2 replaces nothing, so it must not count a correction either.
bool correctionModeActive(uint8_t mode) {
    return mode == OorLastValue || mode == OorLimitValue;
}

// An unknown source falls back to the full-scale column, which also keeps the index within the
// limit rows.
uint8_t dvSourceIndex(uint8_t source) {
    return source < DvSourceCount ? source : DvSourceFullScale;
}

// The bodies of TestDvOOR and TestUvOOR, inlined into the pressure's tests: they run once a
// measurement, and a call from one exported function to another is never inlined here.
inline uint8_t testDv(uint16_t Value, uint8_t Source, TTestOOR& R, const TDvLimitRow& Lower,
                      const TDvLimitRow& Upper) {
    const uint8_t s = dvSourceIndex(Source);
    // Both are set before the tests, so an uncorrected sample leaves its own code and no text from
    // an earlier one.
    R.Value = Value;
    R.ValueText.clear();
    uint8_t result = OorInRange;
    uint16_t limit = 0;
    // A code equal to a limit is in range. With limits 10 and 1000, a 5 gives OorBelow; limit mode
    // then sets R.Value to 10, last-value mode to the latest code that passed.
    if (Value < Lower[s]) {
        result = OorBelow;
        limit = Lower[s];
    } else if (Value > Upper[s]) {
        result = OorAbove;
        limit = Upper[s];
    } else {
        // Only a code in range is remembered, so a run of bad samples is filled with the same last
        // good one.
        R.LastGood = Value;
        return OorInRange;
    }
    ++R.Detected;
    if (correctionModeActive(PassSettings().OorDvCorrection)) {
        R.Value = PassSettings().OorDvCorrection == OorLastValue ? R.LastGood : limit;
        R.ValueText = QString::number(R.Value);
        ++R.Corrected;
    }
    return result;
}

inline uint8_t testUv(Extended& V, TTestOORExt& R, Extended Lower, Extended Upper) {
    R.Value = V;
    uint8_t result = OorInRange;
    Extended limit = 0;
    // Comparisons with NaN are false, so without isnan it would pass both tests and become
    // LastGood. It counts as below, and limit mode turns it into Lower.
    if (std::isnan(V) || V < Lower) {
        result = OorBelow;
        limit = Lower;
    } else if (V > Upper) {
        result = OorAbove;
        limit = Upper;
    } else {
        R.LastGood = V;
        return OorInRange;
    }
    ++R.Detected;
    if (correctionModeActive(PassSettings().OorUvCorrection)) {
        V = PassSettings().OorUvCorrection == OorLastValue ? R.LastGood : limit;
        ++R.Corrected;
    }
    return result;
}

uint8_t testDvRow(uint16_t value, uint8_t source, TTestOOR& r, int row) {
    return TestDvOOR(value, source, r, PassSettings().DvLimitMin[row], PassSettings().DvLimitMax[row]);
}

uint8_t testUvRow(Extended& v, TTestOORExt& r, int row) {
    return TestUvOOR(v, r, static_cast<Extended>(PassSettings().UvLimits[row].Min),
                     static_cast<Extended>(PassSettings().UvLimits[row].Max));
}

} // namespace

// Only the counters go back to 0; LastGood stays as it is.
void ResetOORCounters(TOOR& Oor) {
    Oor.Dv.Detected = 0;
    Oor.Dv.Corrected = 0;
    Oor.Uv.Detected = 0;
    Oor.Uv.Corrected = 0;
}

// The present counts become the first baseline. Only pointers are kept, so the records must
// outlive the tally.
TOorTally::TOorTally(std::initializer_list<TOOR*> Records) {
    entries_.reserve(Records.size());
    for (TOOR* r : Records)
        entries_.push_back({r, r->Dv.Detected, r->Dv.Corrected, r->Uv.Detected, r->Uv.Corrected});
}

// Belongs after the tests of a measurement. With a baseline of 4 and a test that raised the count
// to 5, true makes 5 the new baseline and false sets the count back to 4. LastGood is not
// restored, so a measurement left out can still supply a later replacement.
void TOorTally::Settle(bool Written) {
    for (TEntry& e : entries_) {
        TOOR& r = *e.Record;
        if (Written) {
            e.DvDetected = r.Dv.Detected;
            e.DvCorrected = r.Dv.Corrected;
            e.UvDetected = r.Uv.Detected;
            e.UvCorrected = r.Uv.Corrected;
        } else {
            r.Dv.Detected = e.DvDetected;
            r.Dv.Corrected = e.DvCorrected;
            r.Uv.Detected = e.UvDetected;
            r.Uv.Corrected = e.UvCorrected;
        }
    }
}

uint8_t TestDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R, const TDvLimitRow& Lower,
                  const TDvLimitRow& Upper) {
    return testDv(Value, Source, R, Lower, Upper);
}

uint8_t TestTempDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R) {
    return testDvRow(Value, Source, R, OorDvChannel::Temp);
}
uint8_t TestTiDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R) {
    return testDvRow(Value, Source, R, OorDvChannel::Ti);
}
uint8_t TestPressDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R) {
    return testDv(Value, Source, R, PassSettings().DvLimitMin[OorDvChannel::Press],
                  PassSettings().DvLimitMax[OorDvChannel::Press]);
}
uint8_t TestCondDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R) {
    return testDvRow(Value, Source, R, OorDvChannel::Cond);
}
uint8_t TestLightDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R) {
    return testDvRow(Value, Source, R, OorDvChannel::Light);
}
uint8_t TestAngleDvOOR(uint16_t Value, uint8_t Axis, uint8_t Source, TTestOOR& R) {
    // Any other axis has no limit row. The record is left untouched, so its Value and ValueText
    // are still those of an earlier call.
    if (Axis < 1 || Axis > 3)
        return OorInRange;
    return testDvRow(Value, Source, R, OorDvChannel::Axis1 + Axis - 1);
}

uint8_t TestUvOOR(Extended& V, TTestOORExt& R, Extended Lower, Extended Upper) {
    return testUv(V, R, Lower, Upper);
}

uint8_t TestTempUvOOR(Extended& V, TTestOORExt& R) {
    return testUvRow(V, R, OorUvChannel::Temp);
}
uint8_t TestTiUvOOR(Extended& V, TTestOORExt& R) {
    return testUvRow(V, R, OorUvChannel::Ti);
}
uint8_t TestPressUvOOR(Extended& V, TTestOORExt& R) {
    return testUv(V, R, static_cast<Extended>(PassSettings().UvLimits[OorUvChannel::Press].Min),
                  static_cast<Extended>(PassSettings().UvLimits[OorUvChannel::Press].Max));
}
uint8_t TestPressBarUvOOR(Extended& V, TTestOORExt& R) {
    const TUvLimit& l = PassSettings().UvLimits[OorUvChannel::Press];
    // The limits in bar, divided again only when the settings changed: two divisions in
    // Extended are a good part of a pressure's test.
    struct TBarLimits {
        int32_t Min = 0, Max = 0;
        Extended Lower = 0, Upper = 0;
    };
    // The start values belong to limits of 0 and 0, so the cached pair is right from the first
    // call. Being per thread, it needs no lock.
    thread_local TBarLimits bar{0, 0, 0 / StdDepthFactor, 0 / StdDepthFactor};
    if (bar.Min != l.Min || bar.Max != l.Max)
        bar = {l.Min, l.Max, static_cast<Extended>(l.Min) / StdDepthFactor, static_cast<Extended>(l.Max) / StdDepthFactor};
    return testUv(V, R, bar.Lower, bar.Upper);
}
uint8_t TestCondUvOOR(Extended& V, TTestOORExt& R) {
    return testUvRow(V, R, OorUvChannel::Cond);
}
uint8_t TestSalUvOOR(Extended& V, TTestOORExt& R) {
    return testUvRow(V, R, OorUvChannel::Sal);
}
uint8_t TestLightUvOOR(Extended& V, TTestOORExt& R) {
    return testUvRow(V, R, OorUvChannel::Light);
}
uint8_t TestAngleUvOOR(Extended& V, TTestOORExt& R, uint8_t Axis) {
    // Any other axis changes neither V nor the record.
    if (Axis < 1 || Axis > 3)
        return OorInRange;
    return testUvRow(V, R, OorUvChannel::Axis1 + Axis - 1);
}

namespace {

// The range channels whose limits the model's conversion tests.
std::array<bool, RangeChannelCount> modelRangeChannels(const TCurrentLogger& logger) {
    std::array<bool, RangeChannelCount> channels{};
    const int model = logger.GetLoggerType();
    const TDecodingRules rules = DecodingRulesOf(model, logger.Firmware);
    channels[RangeT] = true;
    channels[RangeTi] = logger.HasInnerTemperature();
    // A light layout takes the place of the pressure channel, so RangeP stays false there whatever
    // the pressure table says.
    if (rules.CalibLayout == TCalibLayout::Light)
        channels[RangeL] = true;
    else
        channels[RangeP] = LoggerHasPressure[model];
    channels[RangeC] = rules.Conductivity;
    // Tilt3D sets X, Y and Z; PitchRoll and Compass set X and Y only; other kinds set none.
    const bool tilt2D = rules.Motion == TMotionKind::Tilt3D || rules.Motion == TMotionKind::PitchRoll ||
                        rules.Motion == TMotionKind::Compass;
    channels[RangeX] = tilt2D;
    channels[RangeY] = tilt2D;
    channels[RangeZ] = rules.Motion == TMotionKind::Tilt3D;
    return channels;
}

} // namespace

void UpdateConstantSourceFlags() {
    // Cleared first, so that without a current logger both stay false and nothing is left from an
    // earlier one.
    ConversionSettings().OorRidLimitsAvailable = false;
    ConversionSettings().OorRbdLimitsAvailable = false;
    if (!CurrentLogger)
        return;
    const auto channels = modelRangeChannels(*CurrentLogger);
    for (int c = 0; c < RangeChannelCount; ++c) {
        // One tested channel with a range from a source is enough to set that source's flag;
        // ranges of channels the model does not test must not count.
        if (!channels[c])
            continue;
        ConversionSettings().OorRidLimitsAvailable =
            ConversionSettings().OorRidLimitsAvailable || CurrentRecorder().RangeInRid[c];
        ConversionSettings().OorRbdLimitsAvailable =
            ConversionSettings().OorRbdLimitsAvailable || CurrentRecorder().RangeInRbd[c];
    }
}
