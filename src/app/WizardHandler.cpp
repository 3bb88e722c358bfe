/*
 * Runs a wizard's steps one after another and works out which items the Wizards menu shows. The
 * window registers its panel through SetWizardView; Run takes that pointer once, shows the
 * captions, and lets each step's result decide whether to stop, go on or repeat. Exceptions from
 * the steps end in a log line and a message box, after the panel is hidden. Wizards1Click works
 * apart from this, on its input and a model table.
 */
#include "app/WizardHandler.h"

#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "operations/BatteryLife.h"
#include "platform/AppError.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace {

IWizardView* view = nullptr;

} // namespace

void SetWizardView(IWizardView* View) { view = View; }

TWizardHandler::TWizardHandler(const QString& MenuItem, std::vector<TWizardStep> Steps, const QString& Title)
    : menuItem_(MenuItem), steps_(std::move(Steps)), title_(Title) {}

QString TWizardHandler::GetStepCaption(int Index) const {
    // The range is checked before the cast, as a negative Index would turn into a huge size_t; out
    // of range gives an empty caption.
    return Index >= 0 && Index < StepCount() ? steps_[static_cast<std::size_t>(Index)].Caption : QString();
}

bool TWizardHandler::Run() {
    QStringList captions;
    for (const TWizardStep& s : steps_)
        captions << s.Caption;
    IWizardView* panel = view;
    if (panel)
        panel->ShowWizard(title_, captions);
    QString error;
    try {
        // One text serves the whole run, so what a step leaves in it reaches the next one.
        QString scratch;
        int i = 0;
        while (i < StepCount()) {
            if (panel)
                panel->HighlightStep(i);
            const TWizardStep& step = steps_[static_cast<std::size_t>(i)];
            // A step without a function counts as 0. With 2, as from RfStartRecordersStep, i stays
            // and the same step is highlighted and run again.
            const uint8_t r = step.Run ? step.Run(scratch, -1) : 0;
            if (r == 0)
                break;
            if (r == 1)
                ++i;
        }
    } catch (const AppError& e) {
        error = e.text();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    if (panel)
        panel->HideWizard();
    BatteryLifeEditing = false;
    // A step that stops with 0 leaves error empty, so a cancelled wizard gives true as well.
    if (error.isEmpty())
        return true;
    // An exception must not reach the event loop: said here, and the wizard ends.
    EventLog::Write(title_ + QStringLiteral(": ") + error);
    VornMessageBox(error, EditionName(EditionIndex), MB_OK | MB_ICONERROR);
    return false;
}

std::vector<TWizardsMenuItem> Wizards1Click(const TWizardsMenuInput& In) {
    const int m = static_cast<int>(In.Model);
    // Models 25, 31 and 32 get this item in production only: model 25 gives false, or true with
    // Production set.
    const bool comBoxShown = In.Production || (m != 25 && m != 31 && m != 32);
    return {
        {QStringLiteral("SimpleWizard1"), In.Online ? QStringLiteral("Recorder Wizard") : QStringLiteral("Connection Wizard"), true},
        {QStringLiteral("Wizard_ComBoxConnection"),
         LoggerPowerCycle[In.Model] ? QStringLiteral("Cable Connection") : QStringLiteral("ComBox Connection"), comBoxShown},
        {QStringLiteral("Wizard_StartRecorder"), QStringLiteral("Start Recorder"), true},
        {QStringLiteral("Wizard_RetrieveandViewData"), QStringLiteral("Retrieve and View Data"), true},
        {QStringLiteral("Wizard_QuickRetrieveandRestartRecorder"), QStringLiteral("Quick Retrieve and Restart Recorder"), true},
        {QStringLiteral("Wizard_ConvertAllFilesInDirectory"), QStringLiteral("Convert All Files In Directory"), In.Production},
        {QStringLiteral("Wizard_ChangeBatteryLife"), QStringLiteral("Change Battery Life"), true},
        {QStringLiteral("InsertNewConstants"), QStringLiteral("Insert New Calibration Constants"), m == 0},
        {QStringLiteral("WizardTelemetry"), QStringLiteral("RF-Wizard"), m == 24 || m == 26 || m == 27},
    };
}
