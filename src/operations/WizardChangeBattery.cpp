#include "operations/WizardChangeBattery.h"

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

// The update shows the value written on the status bar as soon as the recorder holds it.
uint8_t WriteBatteryLifeStep(QString&, int) {
    return UpdateSettingsAndSleep(false, false, ChangeBatteryModeByte(), true, ChangeBatteryValue) ? 1 : 0;
}

uint8_t RepeatChangeBatteryWizardStep(QString&, int) {
    if (ThreadSafeMessageBox(QStringLiteral("Repeat wizard"),
                             QStringLiteral("Would you like to repeat this wizard for another logger?"),
                             MB_YESNO | MB_ICONQUESTION, true) == IDYES)
        SequenceWizards().RepeatWizard(ChangeBatteryWizardName);
    return 1;
}
