#pragma once
// The channel descriptions of the data file opened last.
#include <QString>
#include <array>
#include <cstdint>

// One channel description of an opened data file.
struct TChT {
    QString Caption;
    QString ShortCaption;
    uint8_t Decimals = 0;
    bool Inverted = false;
    uint8_t ColorIndex = 0; // index into the chart's channel colours
};

extern std::array<TChT, 9> ChannelTitles;
