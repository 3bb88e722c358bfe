#include "operations/WizardChangeBattery.h"

#include "core/EstimateRecords.h"
#include "core/VornMessage.h"
#include "operations/BatteryLife.h"
#include "operations/Connect.h"
#include "operations/ESM.h"
#include "operations/SequenceWizards.h"
#include "recorder/Recorder.h"

uint16_t ChangeBatteryValue = 0;

uint8_t SetNewBatteryLifeStep(QString&, int) {
    return ShowBatteryLifeForm(ChangeBatteryValue) ? 1 : 0;
}

uint8_t ChangeBatteryModeByte() {
    // Mode 1 would let the next connect take the data as retrieved, and a start would then
    // overwrite it unasked.
    return CurrentRecorder().DataInRecorder && !CurrentRecorder().NoDataToRetrieve ? 3 : 1;
}

uint8_t WriteBatteryLifeStep(QString&, int) {
    if (!UpdateSettingsAndSleep(false, false, ChangeBatteryModeByte(), true, ChangeBatteryValue))
        return 0;
    // The status bar's "Battery Remaining" shows the value now in the recorder, not the one the
    // connect estimated.
    EstimateResultsBase().NmsCalcResult.BatteryNow = BatteryValuePercent(ChangeBatteryValue);
    return 1;
}

uint8_t RepeatChangeBatteryWizardStep(QString&, int) {
    if (ThreadSafeMessageBox(QStringLiteral("Repeat wizard"),
                             QStringLiteral("Would you like to repeat this wizard for another logger?"),
                             MB_YESNO | MB_ICONQUESTION, true) == IDYES)
        SequenceWizards().RepeatWizard(ChangeBatteryWizardName);
    return 1;
}
