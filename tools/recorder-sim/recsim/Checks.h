#pragma once
// ID-memory CRC, packed BCD and the recorder's 12-hour code of hours.
#include <cstdint>
#include <span>

namespace recsim {

// CRC-16, polynomial 0x1021, initial 0, not reflected (XMODEM), bit by bit.
uint16_t Crc16Xmodem(uint16_t crc, uint8_t byte);

// ID-memory CRC of a recorder of the given model over image (index = register, [0] unused;
// registers past the end count as missing and are skipped). Firmware selects the old layouts.
uint16_t RidCrc(std::span<const uint8_t> image, int model, int firmware);
// Computes and stores the CRC at the model's CRC position (low byte first).
void StoreRidCrc(std::span<uint8_t> image, int model, int firmware);

uint8_t ToBcd(int value);   // last two decimal digits
int FromBcd(uint8_t bcd);

uint8_t Hour24To12Code(int hour);   // 0 -> 12, 12 -> 32, 13..23 -> 21..31
int Hour12CodeTo24(int code);

} // namespace recsim
