/*
 * Holds the program-wide channel descriptions, nine default entries until they are filled.
 */
#include "core/ChannelTitles.h"

std::array<TChT, 9> ChannelTitles;
