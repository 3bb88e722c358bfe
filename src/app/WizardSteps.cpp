/*
 * Builds the step lists of the task wizards out of small shared steps. Each builder returns pairs
 * of caption and function in running order; the helpers wrap a recorder command so that its true
 * becomes 1 and its false 0, which stops the wizard. The lambdas keep a pointer to the shell view,
 * so the view must outlive the list. Where a list has a type step, it comes before the insert
 * step, whose wording depends on the current model.
 */
#include "app/WizardSteps.h"

#include "app/RecorderCommands.h"
#include "app/SequenceCommands.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "operations/NewRBD.h"
#include "operations/SequenceWizards.h"
#include "operations/WizardChangeBattery.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <vector>

uint8_t InsertRecorderStep(QString&, int) {
    if (CurrentRecorder().RecorderOnline)
        return 1;
    // Without a current logger the cable text is used; the test also keeps the model from being
    // read through a null pointer.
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
                // Local to this run of the step: it starts at 0 each time and is dropped when the
                // step returns.
                uint8_t option = 0;
                return ConnectRecorderSession(*view, option, Mode) ? 1 : 0;
            }};
}

TWizardStep typeStep(TSelectTypeStep SelectType) {
    // An empty SelectType gives 0; calling it would throw std::bad_function_call.
    return {QStringLiteral("Recorder Type"),
            [SelectType](QString&, int Mode) -> uint8_t { return SelectType && SelectType(Mode) ? 1 : 0; }};
}

TWizardStep defineStep(IRecorderShellView& View) {
    IRecorderShellView* view = &View;
    return {QStringLiteral("Define Measurement Sequence"), [view](QString&, int Mode) -> uint8_t {
                int multi = 0;
                return DefineMeasurementSequence(*view, multi, Mode) ? 1 : 0;
            }};
}

TWizardStep startStep(IRecorderShellView& View) {
    IRecorderShellView* view = &View;
    return {QStringLiteral("Start Recorder"), [view](QString&, int Mode) -> uint8_t {
                uint8_t option = 0;
                return ConfirmAndStartRecorder(*view, option, Mode) ? 1 : 0;
            }};
}

// Asked in multi-start mode only, or always.
TWizardStep repeatStep(IRecorderShellView& View, const QString& WizardName, bool Always) {
    IRecorderShellView* view = &View;
    // WizardName is captured by value, since the caller's string may be gone when the step runs.
    return {QStringLiteral("Repeat Wizard"), [view, WizardName, Always](QString&, int) -> uint8_t {
                if (Always || view->MultiStartMode())
                    AskRepeatWizard(WizardName);
                // 1 whether or not the question was asked; this is the last step in its lists, so
                // the run ends here.
                return 1;
            }};
}

} // namespace

uint8_t AskRepeatWizard(const QString& WizardName) {
    if (ThreadSafeMessageBox(QStringLiteral("Repeat wizard"), QStringLiteral("Would you like to repeat this wizard for another logger?"),
                             MB_YESNO | MB_ICONQUESTION, true) == IDYES)
        SequenceWizards().RepeatWizard(WizardName);
    return 1;
}

std::vector<TWizardStep> StartRecorderWizardSteps(IRecorderShellView& View, TSelectTypeStep SelectType) {
    return {typeStep(std::move(SelectType)),
            {QStringLiteral("Insert Recorder"), InsertRecorderStep},
            connectionStep(View),
            defineStep(View),
            startStep(View),
            repeatStep(View, StartRecorderWizardName, false)};
}

// The data is fetched before the recorder is put to sleep. A failed retrieval gives 0, so the
// Disconnect step is then not reached.
std::vector<TWizardStep> RetrieveViewWizardSteps(IRecorderShellView& View, TSelectTypeStep SelectType) {
    IRecorderShellView* view = &View;
    return {typeStep(std::move(SelectType)),
            {QStringLiteral("Insert Recorder"), InsertRecorderStep},
            connectionStep(View),
            {QStringLiteral("Retrieve Data"),
             [view](QString&, int Mode) -> uint8_t {
                 uint8_t showReports = 1;
                 return RetrieveAndConvertData(*view, showReports, Mode) ? 1 : 0;
             }},
            {QStringLiteral("Disconnect"),
             [view](QString&, int Mode) -> uint8_t {
                 uint8_t option = 0;
                 // The outcome is not looked at: unless the call throws, the repeat step follows.
                 PutRecorderInSleepMode(*view, option, Mode);
                 return 1;
             }},
            repeatStep(View, RetrieveViewWizardName, false)};
}

// No type or insert step here: the run begins at the connection, with the model already current.
// The retrieval precedes defining and starting, so if it fails the recorder is not started again.
std::vector<TWizardStep> QuickRestartWizardSteps(IRecorderShellView& View) {
    IRecorderShellView* view = &View;
    return {connectionStep(View),
            {QStringLiteral("Retrieve Data"),
             [view](QString&, int) -> uint8_t {
                 // Menu mode, so the retrieval asks its questions; no report or data windows.
                 uint8_t showReports = 0;
                 return RetrieveAndConvertData(*view, showReports, 0) ? 1 : 0;
             }},
            defineStep(View),
            startStep(View),
            repeatStep(View, QuickRestartWizardName, true)};
}

// A false from SelectType or a Cancel in the insert step ends the run early, so the battery steps
// are reached only after a successful connection.
std::vector<TWizardStep> ChangeBatteryWizardSteps(IRecorderShellView& View, std::function<bool(int Mode)> SelectType) {
    return {
        typeStep(std::move(SelectType)),
        {QStringLiteral("Insert Recorder"), InsertRecorderStep},
        connectionStep(View),
        {QStringLiteral("Set New Battery Life"), SetNewBatteryLifeStep},
        {QStringLiteral("Write Battery Life To Recorder"), WriteBatteryLifeStep},
        {QStringLiteral("Repeat Wizard"), RepeatChangeBatteryWizardStep},
    };
}

// InsertRecorderStep serves here under another caption and still picks its text by the current
// model. There is no repeat step, so the run ends once RestoreBackupStep gives 1.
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
