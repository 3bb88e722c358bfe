#pragma once
// Live answers: a recorder polled on-line measures at the moment it is asked. Its physical
// values follow slow waves over the simulated time (LiveValueAt) and become codes through the
// calibration its model's `--calibrated` preset writes, so that a test can convert an answer
// back with those constants and compare it with what went in.
//
// Answer layouts (16-bit words, low byte first; T, P: the model-2 calibration's temperature and
// raw pressure codes of the same moment; Ti: the inner temperature as (°C + 10) * 32; C: the
// conductivity, 1/64 mS/cm a code (Ctd.h); L: the bird's light code (LightMemory.h); X, Y, Z:
// the Moorlin 3D's axis counts of the firmware (TiltCompass.h)):
//   command 2, 2 bytes: T; 4 bytes: T, P (model 22: the bird's T and L); 6 bytes: T, P and then
//     C (model 6), or the Moorlin GT's and ES's T, P, Ti through their own sets (InnerTemp.h).
//   command 1: model 35 (2 bytes) the load code (LoadMemory.h); model 31 (6) Ti, T, P; model 8
//     (8) T, Z, Y, X; model 32 (8) Ti, T, P and the light in whole lux; model 33 (8) T in bytes
//     1-2, P in bytes 5-6; model 25 (10) Ti, T, C, the reference word 9200, P, below firmware 6
//     stored as the recorder's older words (T and P + 7768, C and Cr + 32768, sign bit
//     flipped); others (6) T, P, Ti.
//   command 40: model 33 (10) T, P and the MES packet the recorder last sent; model 34 (6) that
//     packet (the "Mo MES" pattern while its store is empty).
//   command 43 (model 32, 8 bytes): C and the X, Y, Z counts of firmware 4 on (the Fumaro keeps
//     no constants: its words are the values).
#include "recsim/Calibration.h"
#include "recsim/Engine.h"

#include <cstdint>
#include <vector>

namespace recsim {

// The Moorlin CTD's reference word.
inline constexpr uint16_t kLiveCondReference = 9200;

// The recorder's physical values atMs into the simulation (t in seconds):
//   celsius = 12 + 6 sin(2 pi t / 600), bar = 3 + 2 sin(2 pi t / 900),
//   inner celsius = 15 + 2 sin(2 pi t / 1200), conductivity = 30 + 10 sin(2 pi t / 800) mS/cm,
//   lux = 2000 + 1500 sin(2 pi t / 1000), load = 100 + 50 sin(2 pi t / 700) kg,
//   angles X = 90 + 30 sin(2 pi t / 700), Y = 90 + 20 sin(2 pi t / 500),
//   Z = 90 - 25 sin(2 pi t / 1100) degrees (level 90).
PhysicalValue LiveValueAt(int64_t atMs);

// The Moorlin 3D's count of an axis angle (degrees, level 90) at the firmware: from firmware 4
// 2048 + 1000 sin(angle - 90), below it the angle polynomial's (angle / 0.09 + 1048).
uint16_t TiltAxisCount(double angle, int firmware);

// The inner temperature code of the Moorlin recorders: (°C + 10) * 32, rounded.
uint16_t InnerTempCode(double celsius);

// The answer of length bytes to a poll (command 1, 2, 40 or 43) measured atMs.
std::vector<uint8_t> LiveAnswer(const RecorderState& state, uint8_t command, uint32_t length, int64_t atMs);

} // namespace recsim
