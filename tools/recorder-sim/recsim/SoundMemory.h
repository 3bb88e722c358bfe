#pragma once
// Calibrated memory of the sound recorders (model 13, the sonic, and 21, the Yelka; format 8)
// within their first bank: full records of a (T, P) group through the model-2 calibration
// (BrivoCalibration, registers 140, 200, 260, ranges at 136 and 133) and a status byte, then
// the recordings the status announces: 80 five-byte groups of four 10-bit samples each (the
// high bits in the fifth byte, first sample highest), 320 samples a recording.
//
// The statuses go round: nothing recorded (52: sound 0), no sound processor (0: sound -1),
// every recording valid, and one invalid status among them. The sonic from firmware 9 makes
// four recordings a measurement (internal 101, then fish 102, vessel 103, sonar 104, each after
// its status byte), below it one (101); the Yelka one (201). The sound column counts a valid
// recording 1 and an invalid one -10. The sonic at firmware 8 (its logic firmware) keeps a
// channel-flag byte after each group in place of recordings (37 times the measurement's number,
// modulo 256), its sound column that byte's number.
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

struct SoundRecordingKnown {
    int32_t number = 0; // the measurement's number
    int kind = 1;       // 1 internal (or the Yelka's), 2 fish, 3 vessel, 4 sonar
    std::vector<int> samples;
};

struct SoundMemory {
    std::vector<uint8_t> bytes;
    std::vector<PhysicalValue> values; // PhysicalValue::sound the sound column's number
    std::vector<SoundRecordingKnown> recordings;
};

// The model-2 calibration and schedule go into the ID memory as for model 2 (WriteCalibration,
// WriteSequence). byteCount bytes at most: whole records with their recordings only. Throws
// std::invalid_argument for a memory past the first bank, or another model.
SoundMemory GenerateSoundMemory(int model, int firmware, uint32_t byteCount, uint64_t seed);

} // namespace recsim
