#include "app/WizardSteps.h"

#include "app/RecorderCommands.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "operations/NewRBD.h"
#include "operations/WizardChangeBattery.h"

uint8_t InsertRecorderStep(QString&, int) {
    if (RecorderOnline)
        return 1;
    const bool box = CurrentLogger && LoggerBoxFamily[CurrentLogger->GetLoggerType()];
    const QString text = box ? QStringLiteral("Please put the recorder in the box\rAnd make sure the Kvo com light is green")
                             : QStringLiteral("Please connect the recorder with the cable");
    return ThreadSafeMessageBox(QStringLiteral("Wizard: Insert recorder"), text, MB_OKCANCEL | MB_ICONINFORMATION, true) ==
                   IDOK
               ? 1
               : 0;
}

namespace {

TWizardStep connectionStep(IRecorderShellView& View) {
    IRecorderShellView* view = &View;
    return {QStringLiteral("Connection"), [view](QString&, int Mode) -> uint8_t {
                uint8_t option = 0;
                return ConnectRecorderSession(*view, option, Mode) ? 1 : 0;
            }};
}

} // namespace

std::vector<TWizardStep> ChangeBatteryWizardSteps(IRecorderShellView& View, std::function<bool(int Mode)> SelectType) {
    return {
        {QStringLiteral("Recorder Type"), [SelectType](QString&, int Mode) -> uint8_t { return SelectType && SelectType(Mode) ? 1 : 0; }},
        {QStringLiteral("Insert Recorder"), InsertRecorderStep},
        connectionStep(View),
        {QStringLiteral("Set New Battery Life"), SetNewBatteryLifeStep},
        {QStringLiteral("Write Battery Life To Recorder"), WriteBatteryLifeStep},
        {QStringLiteral("Repeat Wizard"), RepeatChangeBatteryWizardStep},
    };
}

std::vector<TWizardStep> NewConstantsWizardSteps(IRecorderShellView& View) {
    IRecorderShellView* view = &View;
    return {
        {QStringLiteral("Moorlin mini Type"), NewConstantsTypeStep},
        {QStringLiteral("Cable Connection"), InsertRecorderStep},
        connectionStep(*view),
        {QStringLiteral("RID + NTC -> RBN"), InsertNctConstants},
        {QStringLiteral("RBN -> Recorder"), RestoreBackupStep},
    };
}
