#pragma once
// The rules of the dialog "Pressure Reconvert Definition ": temperature-correction switches,
// gravity and density of the depth, the fixed or variant reference temperature, the drift,
// linear estimation, freeze correction and offset. The spike record is edited in place by the
// window's spike box. The window is conversion/ui/DefReConPres.h.
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/ReconvertBlocks.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct TPresReconvertContext {
    int32_t Model = 0;
    uint8_t PressUnit = 0; // PressUnitSetting.Unit: 0 bar, 1 m, 2 fathom, 3 psi
    bool HasPressure = false;
    bool VariantReference = false; // a temperature-only variant of variant index 2
};
TPresReconvertContext CurrentPresReconvertContext();

// How the reference-temperature box shows.
enum class TRefTempBox { Hidden, Fixed, Variant };

inline constexpr int32_t PressLinearValueMax = 999999;
inline constexpr int32_t FreezePointMax = 9999999;

struct TPresReconvertState {
    bool InnerBoxVisible = false; // "Disable inner temperature correction in pressure calculation"
    bool InnerBox = false;
    bool TempBox = false; // "Disable temperature correction in pressure calculation"
    bool GravityVisible = false;
    bool UserGravity = false; // DUBtn, else DSBtn
    QString GravityText;      // ReDepthG
    bool Seawater = false;    // USWD
    bool SeawaterAtRetrieve = false; // AtRDcb
    TRefTempBox RefBox = TRefTempBox::Hidden;
    bool RefOn = false; // TP
    QString RefText;    // one decimal
    TLinearAdjustState Linear;
    TLinearEstimationRecord LinearEstimation;
    bool FreezeOn = false; // FreezeStep
    int32_t FreezeFrom = 0;
    int32_t FreezeTo = 0;
    QString FreezeText; // FTemp
    TOffsetRecord Offset;
};

TPresReconvertState LoadPresReconvertDefinition(const TPresReconvertContext& Context);

struct TPresFault {
    QString Caption; // the group whose entry does not read
    QString Text;
};
// Every number that OK would store must read; the first that does not refuses OK.
std::optional<TPresFault> ValidatePresReconvertDefinition(const TPresReconvertState& State);

// Stores a validated state. Returns the notices of values stored although outside their
// margins (caption, text), which the caller shows with the error icon.
std::vector<TPresFault> StorePresReconvertDefinition(const TPresReconvertState& State,
                                                     const TPresReconvertContext& Context);

using IPresReconvertDialog = IDefinitionDialog<TPresReconvertState>;
void SetPresReconvertDialog(std::shared_ptr<IPresReconvertDialog> Dialog);
void ResetPresReconvertDialog();
bool EditPressureReconvertDefinition();
