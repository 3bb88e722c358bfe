#pragma once
// A kill in the middle of a commit or a recovery, for the tests of what the next run finds.
#include <functional>

// From now on the Stop-th change on disk (1: the first) stops the commit or recovery as a kill
// there would, on a file system with hard links (Links) or without. SetCommitFaultHook({})
// takes it away.
void StopCommitAt(int Stop, bool Links = true);

// Runs Work killed at the first change its commit makes, then at the second, and so on until a
// run completes (Work returns true). Restore puts the files back before each run; Killed(Stop)
// looks at what a kill left. Returns the number of kills, or -1 when no run completed.
int KillAtEachChange(bool Links, const std::function<void()>& Restore, const std::function<bool()>& Work,
                     const std::function<void(int Stop)>& Killed);
