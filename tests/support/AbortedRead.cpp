/*
 * Starts the read on a second thread, aborts it from the calling one, and returns the result with
 * the error that the worker copied right after the read.
 */
#include "support/AbortedRead.h"

#include "link/Delay.h"

#include <chrono>
#include <future>
#include <thread>

std::optional<std::pair<bool, TRecorderComError>> AbortedIdentityRead(int afterMs) {
    auto worker = std::async(std::launch::async, [] {
        const bool ok = ReadAcked(cmdReadEpId, 4);
        return std::make_pair(ok, Form2.LastComError);
    });
    // Gives the read time to get under way before the abort.
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    Delay.Abort();
    if (worker.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        return std::nullopt; // the future's destructor still waits for the worker
    return worker.get();
}
