#include "core/ChildPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char* what;
    QSize area, wanted, least;
    QList<QPoint> taken;
    QRect expected;
};

// Step 24 throughout. A 592 x 402 report in 954 x 570 keeps its size at positions 0..7:
// min((954 - 592) / 24, (570 - 402) / 24) = min(15, 7) = 7. A chart wanting 1116 x 600 is
// bounded to 954 x 570 and keeps 600 x 400 at positions 0..7: min(354 / 24, 170 / 24) = 7.
const PlacementCase Cases[] = {
    {"the first window at the corner", {954, 570}, {592, 402}, {592, 402}, {}, {0, 0, 592, 402}},
    {"the fourth one step further for each window open",
     {954, 570}, {592, 402}, {592, 402}, {{0, 0}, {24, 24}, {48, 48}}, {72, 72, 592, 402}},
    {"round again after the last position that keeps the size",
     {954, 570}, {592, 402}, {592, 402},
     {{0, 0}, {24, 24}, {48, 48}, {72, 72}, {96, 96}, {120, 120}, {144, 144}, {168, 168}}, {0, 0, 592, 402}},
    {"a position an open window holds is skipped (two open: position 2 held, so 3)",
     {954, 570}, {592, 402}, {592, 402}, {{0, 0}, {48, 48}}, {72, 72, 592, 402}},
    {"a chart wider than the workspace is bounded by it and shrinks with the cascade",
     {954, 570}, {1116, 600}, {600, 400}, {{0, 0}, {24, 24}, {48, 48}, {72, 72}}, {96, 96, 858, 474}},
    {"a workspace smaller than the window: the whole workspace at the corner",
     {300, 200}, {592, 402}, {592, 402}, {{0, 0}, {0, 0}}, {0, 0, 300, 200}},
    // Positions 0..2: min(48 / 24, 48 / 24) = 2; four open, 4 mod 3 = 1.
    {"every position taken: the count goes round", {100, 100}, {52, 52}, {52, 52},
     {{0, 0}, {24, 24}, {48, 48}, {0, 0}}, {24, 24, 52, 52}},
};

TEST(ChildPlacementTest, CascadesInsideTheWorkspace) {
    for (const PlacementCase& c : Cases)
        EXPECT_EQ(NewChildGeometry(c.area, c.wanted, c.least, c.taken, 24), c.expected) << c.what;
}

} // namespace
