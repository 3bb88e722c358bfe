#pragma once
// Measurement memory of the PT Fumaro (model 32, format 18): whole 16-byte records of eight
// 16-bit words (low byte first), one stream without bank ends (the recorder downloads through
// the linear map). No conversion is defined for its channels, so the known values are the
// words themselves: a conversion gives every one back exactly, in its data set's order.
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

// The start the Fumaro keeps in registers 24..29 (year - 2000, month, day, hour, minute,
// second): 01.10.23 08:01:00, the calibrated recorders' initiation plus their delay.
void WriteFumaroStart(std::span<uint8_t> rid);
// byteCount bytes: the whole records, then the first bytes of one more. values, when given,
// receives the words of each whole record (PhysicalValue::words, w0..w7 as stored).
CalibratedMemory GenerateFumaroMemory(uint32_t byteCount, uint64_t seed,
                                      std::vector<PhysicalValue>* values = nullptr);

} // namespace recsim
