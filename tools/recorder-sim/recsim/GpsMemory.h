#pragma once
// Measurement memory of the GPS recorder (model 7): temperature and pressure triples through
// the calibration the recorder keeps, and GPS acquisitions of known positions in the GLOBAL
// code format, laid into the memory banks as the firmware fills them. The encoding is this
// simulator's own, written from the recorder's byte layout.
#include "recsim/Engine.h"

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
    bool flagged = false;     // end marker 105 instead of 5: the after-good rule acts on it
};

// The receive-code format of registers 25..29. Tmode 0 GLOBAL (13-bit words, the hemispheres in
// the code), 1 FPS1 (14-bit words over 90 and 180 degrees), 2 FPS2 (14-bit words over the 10
// degrees from BK and LK), 3 ID; NS 1 north, EW 1 east for the FPS formats.
struct GpsCodeFormatBytes {
    uint8_t ns = 1, ew = 1, bk = 0, lk = 0, tmode = 0;
};

// One interval type repeated; GPS secondary: an acquisition after the triple of every
// everyNth-th slot.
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
};

struct GpsKnownValue {
    int32_t number = 0;
    ClockValue time;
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
};

struct GpsMemory {
    // ID memory of the measurement (index = register), with the recorder's counters of
    // acquisitions (161-162), good ones (163-164) and measurements (191-193).
    std::vector<uint8_t> image;
    std::vector<uint8_t> bytes; // the memory as downloaded, bank ends included
    std::vector<GpsKnownValue> values;
    std::vector<GpsKnownPosition> positions;
};

GpsMemory GenerateGpsMemory(const GpsScenario& scenario);

} // namespace recsim
