/*
 * Turns the stored retrieve options into the dialog's view and a confirmed choice back into the
 * current recorder's values. EditRetrieveOptions ties the two together: it builds the view, lets
 * the registered dialog edit local copies, then applies them and writes the settings.
 */
#include "operations/UplDef.h"

#include "core/EstimateRecords.h"
#include "recorder/IdDecoding.h"
#include "operations/Connect.h"
#include "operations/RecorderSettingsFiles.h"
#include "recorder/MemoryImages.h"
#include "recorder/Recorder.h"

#include <QString>
#include <algorithm>
#include <cstdint>


namespace {

std::shared_ptr<IRetrieveOptionsDialog> dialog;

} // namespace

TRetrieveOptionsView RetrieveOptionsView() {
    TRetrieveOptionsView v;
    // A stored count outside the spin edit's range is limited for display only; the recorder's
    // value stays as it is.
    v.UND = std::clamp(CurrentRecorder().RetrieveUserByteCount, 0, RetrieveUserByteCountMax);
    if (CurrentRecorder().MemoryUsedBytes == 0) {
        v.Sbyte = QStringLiteral("0");
        v.Smeas = QStringLiteral("0");
    } else {
        v.Sbyte = QString::number(CurrentRecorder().MemoryUsedBytes);
        // The estimate's count is shown only when the recorder reports used bytes; otherwise both
        // texts are "0".
        v.Smeas = EstimateResultsBase().NmsCalcResult.CountText;
    }
    // A whole-memory choice shows as the user's choice with the capacity as count.
    v.Choice = CurrentRecorder().RetrieveUserDefined ? TRetrieveChoice::UserDefined : TRetrieveChoice::LastSaved;
    v.UndEnabled = CurrentRecorder().RetrieveUserDefined;
    int32_t measurements = 0;
    int32_t bytes = 0;
    GetMemoryCapacity(measurements, bytes);
    v.MNM = QString::number(measurements);
    v.MNB = QString::number(bytes);
    v.MNB2 = v.MNB;
    v.CapacityBytes = bytes;
    return v;
}

void ApplyRetrieveOptions(TRetrieveChoice Choice, int32_t SpinValue, int32_t CapacityBytes) {
    switch (Choice) {
    case TRetrieveChoice::UserDefined:
        CurrentRecorder().RetrieveUserDefined = true;
        // The range limit comes first, then the capacity: with 32768 bytes of capacity, 500000 is
        // stored as 32768 and -5 as 0.
        CurrentRecorder().RetrieveUserByteCount = std::min(std::clamp(SpinValue, 0, RetrieveUserByteCountMax), CapacityBytes);
        break;
    case TRetrieveChoice::WholeMemory:
        CurrentRecorder().RetrieveUserDefined = true;
        CurrentRecorder().RetrieveUserByteCount = CapacityBytes;
        break;
    case TRetrieveChoice::LastSaved:
        // Only the flag changes, so the earlier count is there again when the dialog next opens.
        CurrentRecorder().RetrieveUserDefined = false;
        break;
    }
}

void SetRetrieveOptionsDialog(std::shared_ptr<IRetrieveOptionsDialog> Dialog) { dialog = std::move(Dialog); }
void ResetRetrieveOptionsDialog() { dialog.reset(); }

bool EditRetrieveOptions() {
    if (!dialog)
        return false;
    const TRetrieveOptionsView view = RetrieveOptionsView();
    TRetrieveChoice choice = view.Choice;
    int32_t spin = view.UND;
    // Cancelling leaves here with only the local copies touched, so nothing is stored or written.
    if (!dialog->Execute(view, choice, spin))
        return false;
    ApplyRetrieveOptions(choice, spin, view.CapacityBytes);
    RecorderSettingsFiles().WriteAppSettings();
    return true;
}

void ResetUplDef() {
    CurrentRecorder().RetrieveUserByteCount = 0;
    dialog.reset();
}
