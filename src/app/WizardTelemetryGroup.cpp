/*
 * Puts together the RF wizard and answers the two messages that ask for it from outside. A run
 * picks a radio model, makes a group and defines the sequence; then the last step repeats, one
 * recorder per round, until something gives 0 or throws. The two message handlers share queue and
 * differ in their answer and in the number logged.
 */
#include "app/WizardTelemetryGroup.h"

#include "app/RecorderCommands.h"
#include "app/SequenceCommands.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ShellWindow.h"

#include <algorithm>

std::vector<TLoggerType> RfWizardModels() {
    std::vector<TLoggerType> models;
    if (!CurrentLogger)
        return models;
    for (int i = 0; i < CurrentLogger->AllowedTypeCount(); ++i) {
        const TLoggerType m = CurrentLogger->GetAllowedType(i);
        const int n = static_cast<int>(m);
        // Duplicates are dropped and the order kept: allowed types 26, 3, 24, 26 give 26, 24.
        if ((n == 24 || n == 26 || n == 27) && std::find(models.begin(), models.end(), m) == models.end())
            models.push_back(m);
    }
    return models;
}

uint8_t RfSelectRecorderTypeStep(const TRfTypeChooser& Choose) {
    const std::vector<TLoggerType> models = RfWizardModels();
    // An empty choice would be a dialog with nothing to pick.
    if (models.empty() || !Choose)
        return 0;
    // CurrentLogger is not null here, because RfWizardModels gives an empty list without it.
    const TLoggerType current = CurrentLogger->GetLoggerType();
    TLoggerType chosen =
        std::find(models.begin(), models.end(), current) != models.end() ? current : models.front();
    if (!Choose(models, chosen))
        return 0;
    // Choosing the current model again skips the change, so the child windows are left as they
    // are.
    if (chosen != current)
        ShellWindow().ChangeRecorderType(chosen, true);
    return 1;
}

uint8_t RfStartRecordersStep(IRecorderShellView& View, int Mode) {
    QString scratch;
    if (InsertRecorderStep(scratch, Mode) != 1)
        return 0;
    uint8_t option = 0;
    if (!ConnectRecorderSession(View, option, Mode))
        return 0;
    // Back to 0, so the start begins from the same value as the connection did.
    option = 0;
    if (!ConfirmAndStartRecorder(View, option, Mode))
        return 0;
    // Neither 0 nor 1, so Run stays on this step instead of reaching the end of the list.
    return 2;
}

std::vector<TWizardStep> RfWizardSteps(IRecorderShellView& View, TRfWizardServices Services) {
    IRecorderShellView* view = &View;
    // Copied into the lambdas, so Services itself need not outlive this call.
    const TRfTypeChooser choose = Services.ChooseType;
    const std::function<bool()> newGroup = Services.NewGroup;
    return {
        {QStringLiteral("Recorder Type"),
         [choose](QString&, int) -> uint8_t { return RfSelectRecorderTypeStep(choose); }},
        {QStringLiteral("Create Group"),
         [newGroup](QString&, int) -> uint8_t { return newGroup && newGroup() ? 1 : 0; }},
        {QStringLiteral("Define Measurement Sequence"),
         [view](QString&, int Mode) -> uint8_t {
             int multi = 0;
             return DefineMeasurementSequence(*view, multi, Mode) ? 1 : 0;
         }},
        {QStringLiteral("Start Recorder"),
         [view](QString&, int Mode) -> uint8_t { return RfStartRecordersStep(*view, Mode); }},
    };
}

namespace {

uint32_t queue(bool Busy, const std::function<void()>& QueueRun, uint32_t Answer, uint32_t Message) {
    // Busy is tested first, so QueueRun is not called. For 0x8000 the log reads "RF-Wizard
    // requested (0x8000) while busy" and the answer is 60.
    if (Busy) {
        EventLog::Write(QStringLiteral("RF-Wizard requested (0x%1) while busy").arg(Message, 0, 16));
        return RfWizardBusy;
    }
    if (QueueRun)
        QueueRun();
    return Answer;
}

} // namespace

uint32_t RfWizardQueryHandler(bool Busy, const std::function<void()>& QueueRun) {
    return queue(Busy, QueueRun, RfWizardQueued, WM_RFWIZARD_REQUEST);
}

uint32_t RfWizardRunHandler(bool Busy, const std::function<void()>& QueueRun) {
    return queue(Busy, QueueRun, 1, WM_RFWIZARD_RUN);
}
