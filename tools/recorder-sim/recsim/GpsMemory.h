#pragma once
// Measurement memory of the GPS recorder (model 7): temperature and pressure triples through
// the calibration the recorder keeps, and GPS acquisitions of known positions in the GLOBAL
// code format, laid into the memory banks as the firmware fills them. The encoding is this
// simulator's own, written from the recorder's byte layout.
#include "recsim/Engine.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace recsim {

// One acquisition of the scenario: a primary code of a known position, optionally spoilt.
struct GpsFix {
    bool codes = true; // false: the acquisition received nothing (start marker 0)
    double latitudeMinutes = 0;
    bool north = true;
    double longitudeMinutes = 0;
    bool east = true;
    bool syncFault = false;   // bit 0 of d1 cleared
    bool parityFault = false; // parity bit inverted
    uint8_t hrs = 200;        // signal level (the filter register holds 100)
    int identity = 0;         // ID format: the number (1..127) sent in d1, d2 and d3
    bool flagged = false;     // end marker 105 (115 after a secondary part): the after-good rule acts on it
    // A secondary part with one code of the same position after the primary part (marker 6,
    // then 31, the code, 15); without a primary code the acquisition starts with marker 2.
    bool secondary = false;
};

// The receive-code format of registers 25..29. Tmode 0 GLOBAL (13-bit words, the hemispheres in
// the code), 1 FPS1 (14-bit words over 90 and 180 degrees), 2 FPS2 (14-bit words over the 10
// degrees from BK and LK), 3 ID; NS 1 north, EW 1 east for the FPS formats.
struct GpsCodeFormatBytes {
    uint8_t ns = 1, ew = 1, bk = 0, lk = 0, tmode = 0;
};

// One interval type of the recorder's program (registers 66 + 7(k-1) .. 72 + 7(k-1), the STDI
// time correction at 133 + 4(k-1) .. 136 + 4(k-1)).
struct GpsIntervalType {
    int seconds = 1800;
    uint16_t count = 60000;
    // GPS secondary: an acquisition after the triple of every n-th slot; GPS primary: every n-th
    // slot with codes adds a triple at the half minute. 0 none.
    uint8_t everyNth = 2;
    bool gpsPrimary = false;
    uint8_t afterGood = 0; // after a flagged acquisition: 0 continue, 1 swap primary and secondary, 2 cancel
    bool stdi = false;     // the special interval after a flagged acquisition ...
    bool stdiOnce = false; // ... only once a run
    uint8_t corrHours = 0, corrMinutes = 0;
    uint16_t corrCount = 0;
};

// One interval type repeated (or the program of types); GPS secondary: an acquisition after the
// triple of every everyNth-th slot.
struct GpsScenario {
    ClockValue start{2024, 2, 28, 22, 0, 0};
    int firmware = 14;
    int intervalMinutes = 30; // below 256
    uint16_t count = 60000;
    uint8_t everyNth = 2;
    int32_t measurements = 10;
    double startCelsius = 5.0, stepCelsius = 0.25;
    double bar = 3.0;
    std::vector<GpsFix> fixes; // acquisitions in order; later ones receive nothing
    GpsCodeFormatBytes format;
    // After a flagged acquisition: false continue, true cancel the acquisitions of the rest of
    // the run (flag bit 32 of the interval type; the count keeps the run to the whole memory).
    bool cancelAfterGood = false;
    // The program: when empty, type 1 alone from intervalMinutes, count, everyNth and
    // cancelAfterGood; else types 1.. in order, run as the cycle names them (the cycle names
    // given types only: the image holds no others).
    std::vector<GpsIntervalType> types;
    std::array<uint8_t, 14> cycle{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The special temperature-depth interval: its length (registers 166, 168, 169) and count
    // (170-171; 0 runs once).
    int stdiSeconds = 0;
    uint16_t stdiCount = 0;
};

struct GpsKnownValue {
    int32_t number = 0;
    ClockValue time; // as the data file shows it: a half-minute triple's seconds read 30
    double celsius = 0;
    double bar = 0;
};

struct GpsKnownPosition {
    int32_t number = 0; // the measurement before it
    ClockValue time;
    // "N4500.000 E04500.000" as the format's words give it back; the ID format: the number,
    // "----" for none.
    std::string position;
    bool valid = true;
    std::string secondaryPosition; // the secondary part's, empty without one
};

struct GpsMemory {
    // ID memory of the measurement (index = register), with the recorder's counters of
    // acquisitions (161-162), good ones (163-164) and measurements (191-193).
    std::vector<uint8_t> image;
    std::vector<uint8_t> bytes; // the memory as downloaded, bank ends included
    std::vector<GpsKnownValue> values;
    std::vector<GpsKnownPosition> positions;
};

// Runs the recorder's program until it has written scenario.measurements triples (the slot that
// writes the last one is completed): the first triple at the start, then one slot per interval;
// the recorder's own rules (firmware 13 and lower: a GPS-primary slot with codes keeps no triple
// of its own; the extra minute a secondary window takes in a 60-second interval; the swap, the
// cancel and the special interval after a flagged acquisition; the type's run and the cycle).
GpsMemory GenerateGpsMemory(const GpsScenario& scenario);

} // namespace recsim
