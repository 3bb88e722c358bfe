#pragma once
// The exchanges of the online windows over the command layer; they run on a poller's worker.
#include "live/OnlineMeasurement.h"

#include <cstdint>
#include <vector>

// One poll: the spec's command, its answer bytes (from the first) into Answer.
bool OnlineExchange(const TOnlinePollSpec& Spec, std::vector<uint8_t>& Answer);
// Command 9 (prepare RAM): the plain status form when Unacked, else the acknowledged one.
bool OnlineClearRam(bool Unacked);
