#pragma once
// Pieces of the command layer shared by its source files (primitives and downloads); not for
// callers outside src/link.
#include "core/LoggerType.h"
#include "link/Com4.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace com4detail {

// The current recorder's model; the edition's model while none is set.
TLoggerType currentModel();
// Models that want the pre-command pause, and those that want the echo pause.
bool isSlow(TLoggerType m);
bool isEchoDelay(TLoggerType m);
void preCommandDelay(TLoggerType m);
void echoDelay(TLoggerType m);
bool sendByte(uint8_t b);
// Reads dest.size() bytes within the read deadlines; returns the bytes read.
std::size_t readInto(std::span<uint8_t> dest);
// LastComError := code (a missing or short answer becomes rceCancelled while aborted); false.
bool fail(TRecorderComError code);

} // namespace com4detail
