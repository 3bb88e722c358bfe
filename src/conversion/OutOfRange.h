#pragma once
// Out-of-range tests of converted channels. The DV test compares a raw code with the limits
// of a DV limit source; the UV test compares the engineering value with the user's limits.
// Each test counts what it finds and, by the correction mode (OorDvCorrection,
// OorUvCorrection), replaces the value by the last good one or by the violated limit.
// Results: 0 in range, 1 below the lower limit, 2 above the upper limit (limits inclusive).
#include "conversion/ConversionSettings.h"
#include "platform/Extended.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

inline constexpr uint8_t OorInRange = 0;
inline constexpr uint8_t OorBelow = 1;
inline constexpr uint8_t OorAbove = 2;

// DV part of a channel's record.
struct TTestOOR {
    uint16_t LastGood = 0; // last code that passed
    int32_t Detected = 0;  // codes out of range since the last reset
    int32_t Corrected = 0; // codes replaced since the last reset
    uint16_t Value = 0;    // the tested code; after a correction, the replacement
    QString ValueText;     // the replacement as decimal text, empty when none
};

// UV part of a channel's record.
struct TTestOORExt {
    Extended LastGood = 0;
    int32_t Detected = 0;
    int32_t Corrected = 0;
    Extended Value = 0; // the tested value as it came in
};

// One per converted channel; the pass owns them and hands them to the converters.
struct TOOR {
    TTestOOR Dv;
    TTestOORExt Uv;
};

// The four counters to 0; the last good values stay.
void ResetOORCounters(TOOR& Oor);

// Keeps a pass's counters to the measurements it writes. The tests run on every converted
// measurement, since the last good value must follow them all, and count what they find;
// each measurement then settles what its tests counted since the one before: kept when it is
// written, given back when the convert window leaves it out. Last good values stay as tested.
class TOorTally {
public:
    explicit TOorTally(std::initializer_list<TOOR*> Records);
    void Settle(bool Written);

private:
    struct TEntry {
        TOOR* Record;
        // The counters as last settled.
        int32_t DvDetected, DvCorrected, UvDetected, UvCorrected;
    };
    std::vector<TEntry> entries_;
};

// A Source above 3 tests against the full-scale entry.
uint8_t TestDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R, const TDvLimitRow& Lower,
                  const TDvLimitRow& Upper);
uint8_t TestTempDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R);
uint8_t TestTiDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R);
uint8_t TestPressDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R);
uint8_t TestCondDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R);
uint8_t TestLightDvOOR(uint16_t Value, uint8_t Source, TTestOOR& R);
// Axis 1..3; any other axis tests nothing and gives 0.
uint8_t TestAngleDvOOR(uint16_t Value, uint8_t Axis, uint8_t Source, TTestOOR& R);

// V receives the replacement; R.Value keeps the value as it came in. A value that is not a
// number counts as below the lower limit, so it never becomes the last good value.
uint8_t TestUvOOR(Extended& V, TTestOORExt& R, Extended Lower, Extended Upper);
uint8_t TestTempUvOOR(Extended& V, TTestOORExt& R);
uint8_t TestTiUvOOR(Extended& V, TTestOORExt& R);
// Depth in metres against the pressure limits as stored.
uint8_t TestPressUvOOR(Extended& V, TTestOORExt& R);
// Pressure in bar against the metre limits divided by StdDepthFactor.
uint8_t TestPressBarUvOOR(Extended& V, TTestOORExt& R);
uint8_t TestCondUvOOR(Extended& V, TTestOORExt& R);
uint8_t TestSalUvOOR(Extended& V, TTestOORExt& R);
uint8_t TestLightUvOOR(Extended& V, TTestOORExt& R);
// Axis 1..3; any other axis tests nothing and gives 0.
uint8_t TestAngleUvOOR(Extended& V, TTestOORExt& R, uint8_t Axis);

// OorRidLimitsAvailable / OorRbdLimitsAvailable: a calibration range of one of the current
// model's channels was found valid in the ID memory / taken from the backup image
// (RangeInRid, RangeInRbd). Flags of channels the model does not have are left out, so a
// range of an earlier model cannot make limits available.
void UpdateConstantSourceFlags();
