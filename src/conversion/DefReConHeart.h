#pragma once
// The rules of the dialog "Heart Rate Reconvert Definition ": the heart-rate filter. The spike
// record is edited in place by the window's spike box. The window is conversion/ui/DefReConHeart.h.
#include "conversion/ReconvertBlocks.h"

inline constexpr int HrLimitMax = 1024;

struct THeartReconvertState {
    bool On = false;    // HRQIon "Use HR correction"
    int LimitsMode = 0; // AndOrLimits: "Disabled", "AND", "OR"
    int QiMode = 0;     // QIdef: "QI=3", "QI=3 and 2", "Limits only"
    int OutputMode = 0; // OUTbox: "As last good HR value", "Remove"
    int HighLimit = 0;  // HighLim
    int LowLimit = 0;   // LowLim
};

// The stored values, an item index beyond its group's items shown as the last item and a
// limit beyond 1024 as 1024, as the controls hold them.
THeartReconvertState LoadHeartReconvertDefinition();
void StoreHeartReconvertDefinition(const THeartReconvertState& State);

using IHeartReconvertDialog = IDefinitionDialog<THeartReconvertState>;
void SetHeartReconvertDialog(std::shared_ptr<IHeartReconvertDialog> Dialog);
bool EditHeartRateReconvertDefinition();
