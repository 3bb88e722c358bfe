#pragma once
// What the tilt, compass and 3-axis converters of a pass keep: the axis samples of the
// current record, the heading and sector, and the results of the last accelerometer and
// magnetometer conversion that the companion lines of later records repeat. A
// value-initialised block is the state at the start of a pass (a pass 2 starts afresh).
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One axis or angle channel of the current record.
struct TAxisSample {
    uint16_t Raw = 0;   // the word as read (the .DAB column)
    Extended Value = 0; // degrees, after adjustment and any UV correction
    QString Text;       // the .DAT column (tilt and compass: of an out-of-range sample only)
    uint8_t DvCode = 0;
    uint8_t UvCode = 0;
    QString DvText;       // the DV replacement as text, empty when none
    Extended UvValue = 0; // the angle the UV test saw
};

// The angle of each 12-bit count an axis has met in this pass: the arcsine in extended
// precision costs more than a line's other columns together, and for a count (not replaced by
// a limit) it comes out the same every time, origins, spans and adjustments being fixed for
// the pass.
struct TAngleMemo {
    static constexpr uint16_t Counts = 4096;
    struct TEntry {
        Extended Value = 0;
        bool ValueMet = false;
    };
    std::array<std::vector<TEntry>, 3> Axis;
};

// The temperature-corrected magnetometer origins met in this pass, by temperature: origins,
// coefficients and reference temperature are fixed for the pass, and the long-double
// polynomial of a temperature met before gives the same origin again.
struct TOriginMemo {
    static constexpr std::size_t Slots = 1024;
    struct TEntry {
        Extended Temperature = 0;
        uint16_t Origin = 0;
        uint16_t Corrected = 0;
        bool Met = false;
    };
    std::array<std::vector<TEntry>, 3> Axis;
};

struct TMotionState {
    // --- Current record -----------------------------------------------------------------------
    std::array<TAxisSample, 3> Axis; // X (pitch, compass X), Y (roll, compass Y), Z
    int64_t Heading = 0;
    int64_t SectorValue = 0;
    int64_t Inclination = 0;
    Extended Field = 0;                      // total field of the last magnetometer group, nT
    std::array<uint16_t, 3> MagRaw{};        // U, V, W as written
    std::array<int32_t, 3> MagCountDiff{};   // Ur, Vr, Wr of the .BMD line
    std::array<int32_t, 3> MagOriginShift{}; // Ud, Vd, Wd
    // Heading of the previous magnetometer record; -1: none yet.
    int64_t LastHeading = -1;

    // --- Accelerometer, kept until the next group -------------------------------------------
    int32_t AccRawMagnitude = 0;
    int32_t AccTotalMg = 1000;
    std::array<int32_t, 3> AccMg{};
    std::array<int32_t, 3> AccDiff{};
    std::array<Extended, 4> AccValues{}; // total, X, Y, Z in m/s² (.ACC, 2 decimals)
    Extended AccTotal = 0;           // m/s²
    // X, Y, Z before and after the 90-degree sum rule (equal without it).
    std::array<Extended, 3> Angles{};
    std::array<Extended, 3> CorrectedAngles{};

    // --- Magnetometer, kept until the next group --------------------------------------------
    int32_t MagTotalScaled = 1000;
    int32_t MagRawMagnitude = 0;
    std::array<int32_t, 3> MagNormScaled{};
    std::array<int32_t, 3> MagDiff{};
    int32_t MagHorizontalScaled = 1000;
    std::array<int32_t, 2> MagHorizontal{};
    std::array<Extended, 4> MagField{}; // total, U, V, W in nT (.MAG, whole)

    TAngleMemo AngleMemo;
    TOriginMemo OriginMemo;
};
