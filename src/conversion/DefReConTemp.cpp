/*
 * Loads the temperature settings into a state, lets the registered dialog edit it and stores the
 * result only when the dialog accepts. The logger model decides whether the inner-temperature
 * switch is shown, and the state carries that decision along to the store step.
 */
#include "conversion/DefReConTemp.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"

#include <algorithm>

namespace {
// A function-local static is built on first use, so a dialog can be registered during start-up
// from another source file.
std::shared_ptr<ITempReconvertDialog>& dialogSlot() {
    static std::shared_ptr<ITempReconvertDialog> dialog;
    return dialog;
}
} // namespace

TTempReconvertState LoadTempReconvertDefinition(int32_t Model) {
    TTempReconvertState s;
    s.Offset = ConversionSettings().TempOffset;
    s.LinearEstimation = ConversionSettings().TempLinearEstimation;
    s.InnerOffVisible = Model == MoorlinESnr || Model == MoorlinTDNr;
    s.InnerOff = ConversionSettings().TiCorrectionOffT;
    s.DiveEnabled = ConversionSettings().DiveShift.Enabled;
    // Stored from 0, shown from 1; the spins bound what a hand-edited file holds.
    s.StartTSD = std::clamp(ConversionSettings().DiveShift.StartPoint + 1, 1, DivePointMax);
    s.EndTSD = std::clamp(ConversionSettings().DiveShift.EndPoint + 1, 1, DivePointMax);
    s.ShiftTSD = std::clamp<int32_t>(ConversionSettings().DiveShift.Shift, DiveShiftMin, DiveShiftMax);
    return s;
}

void StoreTempReconvertDefinition(const TTempReconvertState& State) {
    ConversionSettings().TempOffset = State.Offset;
    ConversionSettings().TempLinearEstimation = State.LinearEstimation;
    if (State.InnerOffVisible)
        ConversionSettings().TiCorrectionOffT = State.InnerOff;
    ConversionSettings().DiveShift.Enabled = State.DiveEnabled;
    // Undoes the shift by one made on loading: a shown 1 is stored as 0.
    ConversionSettings().DiveShift.StartPoint = State.StartTSD - 1;
    ConversionSettings().DiveShift.EndPoint = State.EndTSD - 1;
    // Clamping comes before the narrowing cast, since -1 cast to uint16_t would become 65535.
    ConversionSettings().DiveShift.Shift =
        static_cast<uint16_t>(std::clamp(State.ShiftTSD, DiveShiftMin, DiveShiftMax));
}

void SetTempReconvertDialog(std::shared_ptr<ITempReconvertDialog> Dialog) { dialogSlot() = std::move(Dialog); }
void ResetTempReconvertDialog() { dialogSlot().reset(); }

bool EditTemperatureReconvertDefinition() {
    // The copied pointer keeps the dialog alive during Execute even if the slot is reset
    // meanwhile.
    auto dialog = dialogSlot();
    if (!dialog)
        return false;
    const int32_t model = CurrentLogger ? int32_t(CurrentLogger->GetLoggerType()) : 0;
    TTempReconvertState state = LoadTempReconvertDefinition(model);
    if (!dialog->Execute(state))
        return false;
    StoreTempReconvertDefinition(state);
    return true;
}
