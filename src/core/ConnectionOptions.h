#pragma once
// The user's options for talking to a recorder: the command layer's, the USB device's
// identifiers and what the connect checks and does with data it finds.
#include <cstdint>

// Command-layer options.
extern bool VornComCable;     // "Using a VornCom cable"
extern bool DataEchoCheck;    // compare each data echo of an acknowledged write
extern bool DataEchoReadBack; // compare the second echo copy

// USB identifiers of the recorder device.
inline constexpr uint16_t RecorderUsbVendorId = 0x04D8;
inline constexpr uint16_t RecorderUsbProductId = 0xF647;

// "Perform CRC test when retrieving RID"
extern bool RidCrcTest;
// "Perform Comparison test on  RID in SNMS"
extern bool RidCompareTest;
// When the connected recorder holds data: 0 retrieve at once, 1 do not retrieve, 2 ask.
// Settings key "AutoDataRetrieve" of section "Def".
extern uint8_t AutoDataRetrieve;
