#include "support/CommitStop.h"

#include "platform/FileCommit.h"

#include <memory>

void StopCommitAt(int Stop, bool Links) {
    auto changes = std::make_shared<int>(0);
    SetCommitFaultHook([Stop, Links, changes](TCommitStage Stage, const QString&) {
        if (Stage == TCommitStage::Link)
            return Links;
        return ++*changes != Stop;
    });
}

int KillAtEachChange(bool Links, const std::function<void()>& Restore, const std::function<bool()>& Work,
                     const std::function<void(int Stop)>& Killed) {
    // Far beyond any commit of a measurement: a Work that never completes must not loop for ever.
    constexpr int MostChanges = 1000;
    for (int stop = 1; stop <= MostChanges; ++stop) {
        Restore();
        StopCommitAt(stop, Links);
        const bool completed = Work();
        SetCommitFaultHook({});
        if (completed)
            return stop - 1;
        Killed(stop);
    }
    return -1;
}
