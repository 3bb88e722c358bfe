#pragma once
// The rules of the dialog "Set Primary GPS Receive Code Formats": the five bytes of the GPS
// receive-code format (NS, EW, BK, LK, Tmode) as its controls show them.
#include "conversion/ReconvertBlocks.h"
#include "core/SequenceServices.h"

#include <array>
#include <cstdint>

struct TGpsCodeFormatState {
    int NS = 1;    // "S", "N"
    int EW = 0;    // "W", "E"
    int BK = 60;   // "Latitude degrees", 0..90 in steps of 10
    int LK = 20;   // "Longitude degrees", 0..180 in steps of 10
    int Tmode = 0; // "Receive Code Format": Global, FPS-1, FPS-2, Fixed ID code
};

// Stored bytes within the controls: an item beyond its group the last item, degrees within
// their spin.
TGpsCodeFormatState LoadGpsCodeFormat(const TGpsCodeFormat& Format);
void StoreGpsCodeFormat(const TGpsCodeFormatState& State, TGpsCodeFormat& Format);
// The five bytes in register order 25..29.
std::array<uint8_t, 5> GpsCodeFormatBytes(const TGpsCodeFormat& Format);

using IGpsCodeFormatDialog = IDefinitionDialog<TGpsCodeFormatState>;
void SetGpsCodeFormatDialog(std::shared_ptr<IGpsCodeFormatDialog> Dialog);
// Stores into SequenceServices().GpsCodeFormat() on OK, in memory only; always False, so the
// caller saves nothing.
bool EditGpsCodeFormats();
