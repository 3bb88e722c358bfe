#pragma once
// What the simulator knows about the recorder models it can play. Written out on its own
// (not shared with the program) so that a wrong entry on either side shows up in the tests.
#include <cstdint>

namespace recsim {

struct ModelFacts {
    int model;
    uint8_t codeA;             // identity type codes
    uint8_t codeB;
    uint32_t baud;
    uint32_t altBaud;          // 0: none
    uint16_t ridLength;        // ID memory registers 1..ridLength
    uint16_t settingsLength;
    uint16_t ramLength;
    uint8_t crcPos;            // low byte of the ID-memory CRC, high byte follows
    uint8_t confirmCmd;
    uint8_t writeCmd;
    bool boxFamily;            // powered through the box's RTS line
    bool powerCycle;           // woken by an RTS low pulse
    bool ackedIdRead;          // identity read with the acknowledge
    bool moorlinLayout;
    uint8_t firmwareMinA;      // 255: never
    uint8_t wordIntervalMinFirmware;
    uint8_t crc16MinFirmware;
    uint8_t bank64kMinFirmware;
    uint32_t memoryBytes;      // measurement memory of the older memory map (what a dump sends)
};

// Null for a model the simulator does not play.
const ModelFacts* FindModel(int model);

} // namespace recsim
