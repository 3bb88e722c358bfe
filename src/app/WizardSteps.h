#pragma once
// The steps the main window lends to the wizards, and the new-constants wizard's step list for
// whatever runs it. A step has the wizard-step form: Options is the wizard's scratch text, Mode
// -1 from a wizard; 0 stops the wizard, 1 goes on, anything else runs the step again.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class IRecorderShellView;

struct TWizardStep {
    QString Caption;
    std::function<uint8_t(QString& Options, int Mode)> Run;
};

// "Insert Recorder": 1 at once with a recorder on-line; otherwise the user is asked to put the
// recorder in the box (box models) or to connect the cable, OK 1, Cancel 0. Any thread.
uint8_t InsertRecorderStep(QString& Options, int Mode);

// "Change Battery Life": the recorder type (SelectType, the shell's "Recorder Type" step), the
// insert and connection steps, then the battery-life steps.
std::vector<TWizardStep> ChangeBatteryWizardSteps(IRecorderShellView& View, std::function<bool(int Mode)> SelectType);


// The task wizards: their menu items, titles and steps.
inline const QString StartRecorderWizardName = QStringLiteral("Wizard_StartRecorder");
inline const QString RetrieveViewWizardName = QStringLiteral("Wizard_RetrieveandViewData");
inline const QString QuickRestartWizardName = QStringLiteral("Wizard_QuickRetrieveandRestartRecorder");
using TSelectTypeStep = std::function<bool(int Mode)>;
// "Recorder Type", "Insert Recorder", "Connection", "Define Measurement Sequence", "Start
// Recorder", "Repeat Wizard" (asked only in multi-start mode).
std::vector<TWizardStep> StartRecorderWizardSteps(IRecorderShellView& View, TSelectTypeStep SelectType);
// "Recorder Type", "Insert Recorder", "Connection", "Retrieve Data", "Disconnect", "Repeat
// Wizard" (asked only in multi-start mode).
std::vector<TWizardStep> RetrieveViewWizardSteps(IRecorderShellView& View, TSelectTypeStep SelectType);
// "Connection", "Retrieve Data" (its questions asked, no report windows), "Define Measurement
// Sequence", "Start Recorder", "Repeat Wizard" (always asked).
std::vector<TWizardStep> QuickRestartWizardSteps(IRecorderShellView& View);
// "Repeat wizard" Yes/No: Yes starts WizardName again once this run has ended. Always 1.
uint8_t AskRepeatWizard(const QString& WizardName);

// "Insert New Calibration Constants": model 0, the cable, the connection, the .NCT merged into a
// new .RBN, and that image written into the recorder.
std::vector<TWizardStep> NewConstantsWizardSteps(IRecorderShellView& View);
