// A silence fault with a length: the recorder falls silent at the chosen poll and listens
// again after that time, even while the PC keeps polling.
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "support/SimWire.h"

#include <gtest/gtest.h>

using namespace recsim;

TEST(SimulatorSilence, ABoundedSilenceEndsWhileThePcKeepsPolling) {
    PresetOptions o;
    RecorderState s = MakeRecorder(Preset::Idle, o);
    s.live = true;
    EngineOptions eo = MakeOptions(Preset::Idle);
    eo.alwaysPowered = true;
    Engine e(std::move(s), eo);
    e.AddFault(Fault{FaultKind::Silence, 2, 2, 0, 2500});
    SimWire w(e);
    w.Wake();
    const auto poll = [&] {
        std::vector<uint8_t> got = w.Send({2});
        if (got.size() == 1)
            got = w.Send({kAck});
        return got;
    };
    EXPECT_EQ(poll().size(), 4u) << "poll 1";
    w.t = 1000;
    EXPECT_EQ(w.Send({2}), std::vector<uint8_t>{}) << "poll 2 silent from its echo";
    w.t = 2000;
    EXPECT_EQ(w.Send({2}), std::vector<uint8_t>{}) << "still silent a second later";
    w.t = 3000;
    EXPECT_EQ(w.Send({2}), std::vector<uint8_t>{}) << "and two seconds later";
    w.t = 3600; // 2.6 s after the silence began, the line never quiet for 3 s
    EXPECT_EQ(poll().size(), 4u) << "it answers again";
}
