/*
 * Moves the conductivity and salinity settings between the global conversion settings and a state
 * the dialog can edit. The current logger decides whether the user-pressure box exists, so the
 * context is read before loading. The load function and the store function are handed to the
 * shared dialog runner as a pair, and each value converted on loading is converted back on
 * storing.
 */
#include "conversion/DefReConSalt.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"

#include <algorithm>
#include <cmath>

TSaltReconvertContext CurrentSaltReconvertContext() {
    TSaltReconvertContext c;
    if (CurrentLogger) {
        c.Model = CurrentLogger->GetLoggerType();
        c.TVariant = CurrentLogger->IsTVariant();
    }
    return c;
}

int32_t CtpFromReferencePressure(Extended Bar) {
    // The sign is dropped and bar becomes dbar. Decimal fractions are inexact in binary, so 0.7
    // bar may give slightly less than 7, which plain truncation would show as 6; the tolerance
    // keeps it 7. 1.27 bar gives 12.7 and shows 12.
    const Extended dbar = std::fabs(Bar) * 10;
    const Extended whole = std::nearbyint(dbar);
    const Extended shown = std::fabs(dbar - whole) < 1e-6L ? whole : std::trunc(dbar);
    // The limit is applied before the cast so that a huge setting still fits int32_t.
    return int32_t(std::min<Extended>(shown, SalinityDepthMax));
}

TSaltReconvertState LoadSaltReconvertDefinition(const TSaltReconvertContext& Context) {
    TSaltReconvertState s;
    s.CircuitOff = ConversionSettings().NoCondTempCorrection;
    s.UserPressureVisible = (Context.Model == KvoCTDNr || Context.Model == MoorlinCTDnr) && !Context.TVariant;
    s.UserPressure = s.UserPressureVisible && ConversionSettings().UserSalinityPressureOn;
    s.Ctp = CtpFromReferencePressure(ConversionSettings().CtReferencePressure);
    s.ZeroAtLowDv = ConversionSettings().CondZeroOnDvOor;
    s.Offset = ConversionSettings().SalOffset;
    s.Linear = ShowLinearAdjust(ConversionSettings().ConductivityDrift, CondLinearValueMax);
    s.FromPoint = std::clamp(ConversionSettings().ConductivityDrift.FromPoint, 0, CondFromPointMax);
    return s;
}

void StoreSaltReconvertDefinition(const TSaltReconvertState& State) {
    ConversionSettings().NoCondTempCorrection = State.CircuitOff;
    ConversionSettings().UserSalinityPressureOn = State.UserPressureVisible && State.UserPressure;
    ConversionSettings().CtReferencePressure = Extended(State.Ctp) / 10;
    ConversionSettings().CondZeroOnDvOor = State.ZeroAtLowDv;
    ConversionSettings().SalOffset = State.Offset;
    StoreLinearAdjust(State.Linear, ConversionSettings().ConductivityDrift);
    // With the adjustment off, the start point already in the settings is kept.
    if (State.Linear.On)
        ConversionSettings().ConductivityDrift.FromPoint = State.FromPoint;
}

void SetSaltReconvertDialog(std::shared_ptr<ISaltReconvertDialog> Dialog) {
    DefinitionDialogSlot<ISaltReconvertDialog>() = std::move(Dialog);
}

bool EditSalinityReconvertDefinition() {
    const TSaltReconvertContext context = CurrentSaltReconvertContext();
    return RunDefinitionDialog<ISaltReconvertDialog>(LoadSaltReconvertDefinition(context),
                                                     StoreSaltReconvertDefinition);
}
