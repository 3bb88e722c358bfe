#pragma once
// The rules of the dialog "Conductivity / Salinity Reconvert Definition ": circuit temperature
// correction, the user pressure of the salinity, zero conductivity at a low DV, the offset with
// its start point, and the linear adjustment with its start point. The spike record is edited
// in place by the window's spike box. The window is conversion/ui/DefReConSalt.h.
#include "conversion/OffsetSettings.h"
#include "conversion/ReconvertBlocks.h"

struct TSaltReconvertContext {
    int32_t Model = 0;
    bool TVariant = false;
};
TSaltReconvertContext CurrentSaltReconvertContext();

inline constexpr int32_t CondLinearValueMax = 99999;
inline constexpr int32_t CondFromPointMax = 999999;
inline constexpr int32_t SalinityDepthMax = 99999;

struct TSaltReconvertState {
    bool CircuitOff = false;          // "Disable circuit temperature correction in conductivity calculation"
    bool UserPressureVisible = false; // models 6 and 25 that are not variants
    bool UserPressure = false;        // "User defined pressure correction in Salinity calculation"
    int32_t Ctp = 0;                  // CTP "Salinity depth correction (m)", read as dbar
    bool ZeroAtLowDv = false;         // "Set Conductivity to zero when DV is OOR (low end) "
    TOffsetRecord Offset;
    TLinearAdjustState Linear;
    int32_t FromPoint = 1; // CondLinearFromPoint
};

// The reference pressure (bar) as CTP shows it: × 10, whole units. A value within a millionth
// of a whole unit shows as that unit, so what OK stored comes back as typed.
int32_t CtpFromReferencePressure(Extended Bar);

TSaltReconvertState LoadSaltReconvertDefinition(const TSaltReconvertContext& Context);
// The user-pressure flag only where its box showed; elsewhere it is cleared. CTP / 10 into
// the reference pressure.
void StoreSaltReconvertDefinition(const TSaltReconvertState& State);

using ISaltReconvertDialog = IDefinitionDialog<TSaltReconvertState>;
void SetSaltReconvertDialog(std::shared_ptr<ISaltReconvertDialog> Dialog);
bool EditSalinityReconvertDefinition();
