#pragma once
// Calibrated memory of the heart-rate recorders (models 23, 26, 29; format 13 below model 23's
// firmware 5, else 14): one stream of three-byte groups without bank ends. A heart record is
// (T, H) with H = quality index * 1024 + rate; a pair two temperatures (format 14: the later
// one in the high nibbles, as Y). With bursts (interval 1 active, its burst bit and channel byte
// N) the recorder keeps pairs until N is not above the measurements since the last heart
// record plus one, then a heart record with its ECG burst of 150 five-byte groups (600 samples,
// four 10-bit words a group, the high bits in the fifth byte): format 14 before the heart
// record, format 13 after it. Without bursts the interval is inactive: heart records only.
//
// The temperature set is exact: -10 + code / 32 at register 140 (range 1..4094 at 129); a
// temperature comes back within half a code step (1/64 °C), rates, quality indexes and
// samples exactly.
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

inline constexpr int kHeartTempReg = 140;

long double HeartCelsius(uint16_t code);
uint16_t HeartTemperatureCode(long double celsius);

struct HeartBurstKnown {
    int32_t number = 0;       // the heart record's measurement number
    std::vector<int> samples; // in the order the data files list them
};

struct HeartMemory {
    std::vector<uint8_t> bytes;
    std::vector<PhysicalValue> values; // every measurement of the whole records, in order
    std::vector<HeartBurstKnown> bursts;
};

// The temperature set, its range and the schedule (01.10.23 08:00, a minute's delay, the start
// 08:01:00 in registers 24..29, 60 s;
// interval 1 with flags 0x18 and channel byte burstN when burstN is not 0, else inactive) in
// the word-interval layout of these recorders.
void WriteHeartCalibration(std::span<uint8_t> rid, int burstN);
// byteCount bytes of memory in the layout of the format (13 or 14); burstN 0: heart records
// only. The rest after the last whole record or burst is filler that makes no record.
HeartMemory GenerateHeartMemory(int format, int burstN, uint32_t byteCount, uint64_t seed);
// The format the program converts the model's memory with.
int HeartFormatOf(int model, int firmware);

} // namespace recsim
