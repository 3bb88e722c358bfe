#pragma once
// The state of the satellite recorder's transceiver chip (model 32); its commands: Satellite.h.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recsim {

struct SatelliteEvent {
    int64_t afterMs = 0;             // since the chip's last power-on
    uint8_t lines = 0;               // or'ed into the interrupt lines (bit 0 line 1, bit 1 line 2)
    std::array<uint8_t, 3> intReg{}; // the interrupt register from then on
    std::optional<std::array<uint8_t, 27>> downlink; // a message the chip received
};

struct SatelliteState {
    bool powered = false;
    int64_t powerOnMs = 0;
    std::vector<SatelliteEvent> script;
    std::size_t nextEvent = 0;
    // What power-on, reset and the program load answer.
    std::array<uint8_t, 3> status{0x00, 0x4A, 0x21};
    std::array<uint8_t, 3> intReg{};
    uint8_t lines = 0;
    std::array<uint8_t, 3> rxFilter{0x01, 0x00, 0x03};
    std::array<uint8_t, 27> rx{};
    std::array<uint8_t, 39> tx{};
    std::string version = "SATCHIP 4.1";
    // How long the chip takes to load its program after "[" and "U".
    int loadMs = 2500;
    int loads = 0;
    uint8_t burnOn = 0;
    uint8_t burnCount = 0;
    // The last mode command ("J", "A", "Z", "K", "^", "G"), 0 none.
    uint8_t mode = 0;
    // The chip program in the recorder's flash: header block 0, program block 1.
    std::array<uint8_t, 6> header{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> program;
    std::array<int, 2> blockErases{};
    // The recorder's buffers for "4" to "8" (index 0 for "4").
    std::array<std::vector<uint8_t>, 5> buffers;
    // The program store in progress ("1"): the block being received and whether the PC's
    // answer to its CRC is awaited.
    std::vector<uint8_t> storeBlock;
    bool storeAwaitsAnswer = false;
    int storeBlocks = 0; // blocks acknowledged
};

} // namespace recsim
