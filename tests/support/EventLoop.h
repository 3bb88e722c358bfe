#pragma once
// The event loop turned by a test that waits for the program: a poll on a timer, a queued call
// from a worker, a window that frees itself later. Posted deferred deletes run on each turn, as
// in the program's own loop, so a window's "Close" or "Exit" ends it while the test waits.
#include <functional>

// Turns the loop for Ms milliseconds.
void Spin(int Ms);
// Turns it until Done says so or Ms milliseconds have passed; Done's last answer.
bool SpinUntil(const std::function<bool()>& Done, int Ms);
// Turns it until Done says so, or until Progress has given the same count for StallMs: a long
// run on a loaded machine goes on as long as it moves, however slowly. Done's last answer.
bool SpinWhileMoving(const std::function<bool()>& Done, const std::function<long long()>& Progress,
                     int StallMs);
