/*
 * Carries the five GPS code format bytes from SequenceServices() into dialog state and, on OK,
 * back into the same object, with both directions held to the ranges the controls can show.
 */
#include "conversion/DefRGPSC.h"

#include <algorithm>

TGpsCodeFormatState LoadGpsCodeFormat(const TGpsCodeFormat& Format) {
    TGpsCodeFormatState s;
    // The stored bytes are unsigned, so only the upper end needs a limit: a BK of 200 opens as 90.
    s.NS = std::min<int>(Format.NS, 1);
    s.EW = std::min<int>(Format.EW, 1);
    s.BK = std::min<int>(Format.BK, 90);
    s.LK = std::min<int>(Format.LK, 180);
    s.Tmode = std::min<int>(Format.Tmode, 3);
    return s;
}

void StoreGpsCodeFormat(const TGpsCodeFormatState& State, TGpsCodeFormat& Format) {
    // Clamping comes before the narrowing cast, which would otherwise wrap: -1 would become 255
    // and 300 would become 44.
    Format.NS = uint8_t(std::clamp(State.NS, 0, 1));
    Format.EW = uint8_t(std::clamp(State.EW, 0, 1));
    Format.BK = uint8_t(std::clamp(State.BK, 0, 90));
    Format.LK = uint8_t(std::clamp(State.LK, 0, 180));
    Format.Tmode = uint8_t(std::clamp(State.Tmode, 0, 3));
}

std::array<uint8_t, 5> GpsCodeFormatBytes(const TGpsCodeFormat& Format) {
    return {Format.NS, Format.EW, Format.BK, Format.LK, Format.Tmode};
}

void SetGpsCodeFormatDialog(std::shared_ptr<IGpsCodeFormatDialog> Dialog) {
    DefinitionDialogSlot<IGpsCodeFormatDialog>() = std::move(Dialog);
}

bool EditGpsCodeFormats() {
    RunDefinitionDialog<IGpsCodeFormatDialog>(
        LoadGpsCodeFormat(SequenceServices().GpsCodeFormat()),
        [](const TGpsCodeFormatState& s) { StoreGpsCodeFormat(s, SequenceServices().GpsCodeFormat()); });
    return false;
}
