#pragma once
// Talks to a simulator engine directly, without a link: feeds it PC bytes at a time the test
// sets and collects what it answers, with the time of each answer byte.
#include "recsim/Engine.h"

#include <cstdint>
#include <vector>

struct SimWire {
    explicit SimWire(recsim::Engine& engine) : e(engine) {}

    // Each byte reaches the recorder at t; returns the answer bytes it sent meanwhile.
    std::vector<uint8_t> Send(const std::vector<uint8_t>& bytes);
    // The wake byte.
    std::vector<uint8_t> Wake() { return Send({0x00}); }

    recsim::Engine& e;
    int64_t t = 0;
    std::vector<recsim::OutByte> timed; // every answer byte so far
};
