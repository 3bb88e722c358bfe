#pragma once
// What the acoustic receiver (model 34) passes on while it streams: after command 1 a 6-byte
// MES packet each period, after command 2 the 2-byte single byte.
//
// The MES packets follow the transmitter's test pattern the receiver was set to hear: the
// fixed patterns "Mo MES" (FA E3 E9 DD B8 37), "01 MES" (80 80 80 80 80 20) and "85 MES"
// (55 55 55 55 55 35), or "MAT": measurement packets of record ID `id` (1..15, in the code
// nibble) whose measurement ID (Value1, 14 bits) rises by one a packet from 1 and wraps from
// 0x3FFF to 0, Value2 and Value3 (11 bits, halved) the live temperature and pressure codes
// (Live.h) of the packet's moment; every flag bit set, byte 5's top bits 001, as the pattern's
// masks want them. A packet the stream loses (a gap) still takes its measurement ID.
//
// Packet n counts from 1 at each mode command. Faults strike packets as download faults strike
// blocks, with the mode command (1 or 2) as command and `@PACKET` the packet: short-block (BYTE
// 0: the packet is lost, a gap), drop-byte, stray-byte, garble-out (a byte error) and delay (the
// packet's bytes from BYTE come MS late); `@PACKET*M` strikes M packets from PACKET.
//
// A packet comes every period: the engine option's, until command 20 (seven bytes: pulse and
// pulse interval low byte first, package interval, clocking, S-pulse factor) sets a package
// interval above 0, in tenths of a second; the next stream takes it.
#include "recsim/Engine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace recsim {

// Packet n (from 1) of the MES stream at atMs.
std::array<uint8_t, 6> StreamMesPacket(StreamPattern pattern, int id, uint32_t n, int64_t atMs);
// The period of the next stream: the package interval of the last command 20, else DefaultMs.
int StreamPeriodMs(const RecorderState& state, int defaultMs);
// "mo", "01", "85", "mat".
std::optional<StreamPattern> ParseStreamPattern(const std::string& text);

} // namespace recsim
