#pragma once
// The satellite recorder's transceiver chip (model 32) as its one-letter commands see it:
// power, status, interrupt lines and register, Rx and Tx buffers, the burn wire, the chip
// program kept in the recorder's flash (header "e"/"f", program "1"/"2") and the recorder's
// processed buffers ("4" to "8").
//
// The interrupt lines and register follow a script over simulated time, counted from the
// chip's last power-on ("/"); an event may also put a downlink message into the Rx buffer.
// "`" clears the lines, "0" powers the chip off (lines and register cleared, script stopped).
#include "recsim/Engine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recsim {

// The forms of the satellite commands; nullopt for a byte that is none of them.
std::optional<CommandForm> SatelliteCommandForm(uint8_t command, const SatelliteState& chip);
// The commands whose answer comes from the chip state (SatelliteAnswer).
bool IsSatelliteAnswer(uint8_t command);
// The chip's answer to command at now, its effect applied; Count bytes.
std::vector<uint8_t> SatelliteAnswer(SatelliteState& chip, uint8_t command, int64_t now);
// Runs the script up to now.
void RunSatelliteScript(SatelliteState& chip, int64_t now);
// The answer to "[": the status after the program load.
std::vector<uint8_t> SatelliteLoadAnswer(SatelliteState& chip);
// A byte written with "e", "b" or 0x12 at index (from 1), acknowledged; false: not one of them.
bool StoreSatelliteWritten(SatelliteState& chip, uint8_t command, uint32_t index, uint8_t value);
// The bytes a block download of command serves ("2" the stored program, "4".."8" the buffers).
const std::vector<uint8_t>* SatelliteDownloadSource(const SatelliteState& chip, uint8_t command);

// "MS:LINES[,MS:LINES]...": events raising the lines (1, 2 or 3) MS after the power-on, the
// interrupt register then holding the lines in its first byte; nullopt when malformed.
std::optional<std::vector<SatelliteEvent>> ParseSatelliteScript(const std::string& text);

} // namespace recsim
