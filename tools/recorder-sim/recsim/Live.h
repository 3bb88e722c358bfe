#pragma once
// Live answers: a recorder polled on-line measures at the moment it is asked. Its physical
// values follow slow waves over the simulated time (LiveValueAt) and become the codes of the
// model-2 calibration (Calibration.h, the one `--calibrated` writes), so that a test can
// convert an answer back and compare it with what went in.
//
// Answer layouts (16-bit words, low byte first; T, P: the calibration's temperature and raw
// pressure codes of the same moment; Ti: the inner temperature as (°C + 10) * 32):
//   command 2, 2 bytes: T; 4 bytes: T, P; 6 bytes: T, P and then the conductivity code
//     (model 6) or Ti (models 1, 30).
//   command 1: model 35 (2 bytes) the load code; model 31 (6) Ti, T, P; model 8 (8) T and three
//     level axis counts (2048); model 32 (8) Ti, T, P, light; model 33 (8) T in bytes 1-2, P in
//     bytes 5-6; model 25 (10) five fixed words; others (6) T, P, Ti.
//   command 40: model 33 (10) T, P and the MES packet the recorder last sent; model 34 (6) that
//     packet (the "Mo MES" pattern while its store is empty).
//   command 43 (model 32, 8 bytes): four fixed words (conductivity and three tilts).
// Channels without a simulated calibration carry the fixed code kLiveFixedCode.
#include "recsim/Calibration.h"
#include "recsim/Engine.h"

#include <cstdint>
#include <vector>

namespace recsim {

inline constexpr uint16_t kLiveFixedCode = 2048;

// The recorder's physical values atMs into the simulation: celsius = 12 + 6 sin(2 pi t / 600 s),
// bar = 3 + 2 sin(2 pi t / 900 s), inner celsius = 15 + 2 sin(2 pi t / 1200 s).
PhysicalValue LiveValueAt(int64_t atMs);

// The inner temperature code of the Moorlin recorders: (°C + 10) * 32, rounded.
uint16_t InnerTempCode(double celsius);

// The answer of length bytes to a poll (command 1, 2, 40 or 43) measured atMs.
std::vector<uint8_t> LiveAnswer(const RecorderState& state, uint8_t command, uint32_t length, int64_t atMs);

} // namespace recsim
