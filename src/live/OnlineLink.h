#pragma once
// The exchanges of the online windows over the command layer; they run on a poller's worker.
#include "live/OnlineMeasurement.h"

#include <cstdint>
#include <functional>
#include <vector>

// One poll: the routine's command, its answer bytes (from the first) into Answer.
bool OnlineExchange(const TOnlinePollSpec& Spec, std::vector<uint8_t>& Answer);
// Command 9 (prepare RAM): the plain status form when Unacked, else the acknowledged one.
bool OnlineClearRam(bool Unacked);
// An acknowledged read of Count bytes into Answer.
bool OnlineReadAcked(uint8_t Command, uint32_t Count, std::vector<uint8_t>& Answer);
// Count bytes of a stream the recorder sends on its own (no command).
bool OnlineReadStream(uint32_t Count, std::vector<uint8_t>& Answer);
// One byte to the recorder (0x00 ends a stream).
bool OnlineSendByte(uint8_t Byte);

// The exchanges an online frame makes, replaceable for tests.
struct TFrameExchanges {
    std::function<bool(uint8_t, uint32_t, std::vector<uint8_t>&)> ReadAcked = OnlineReadAcked;
    std::function<bool(uint32_t, std::vector<uint8_t>&)> ReadStream = OnlineReadStream;
    std::function<bool(bool)> ClearRam = OnlineClearRam;
    std::function<bool(uint8_t)> SendByte = OnlineSendByte;
};
// Frames clear the RAM of the models of the windows' table and of model 35; the plain status
// form as the windows use it (model 2 with the legacy write).
bool OnlineFrameClearsRam(int Model);
