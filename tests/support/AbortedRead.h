#pragma once
// Cancel during a read: the identity read (command 10) runs on a worker while the test thread
// presses Cancel (Delay.Abort) after `afterMs`.
#include "link/Com4.h"

#include <optional>
#include <utility>

// What ReadAcked returned and LastComError after it; nothing when the read was still blocked
// 30 s after the abort.
std::optional<std::pair<bool, TRecorderComError>> AbortedIdentityRead(int afterMs = 100);
