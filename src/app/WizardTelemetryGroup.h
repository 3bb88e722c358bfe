#pragma once
// "RF-Wizard": radio recorders started one after another as members of a new group, and the
// two local messages through which another program asks for this wizard.
#include "app/WizardSteps.h"
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class IRecorderShellView;

inline const QString RfWizardName = QStringLiteral("WizardTelemetry");
inline const QString RfWizardTitle = QStringLiteral("RF-Wizard");

// The models the edition allows that are radio recorders (24, 26, 27), in the allowed order.
std::vector<TLoggerType> RfWizardModels();

// The model choice: Types offered, Model preselected; on OK Model := the choice, true.
using TRfTypeChooser = std::function<bool(std::span<const TLoggerType> Types, TLoggerType& Model)>;

// "Recorder Type": the allowed radio models offered (the current one preselected, else the
// first); none allowed gives 0 without a dialog, Cancel 0; another model is made current with
// the child windows closed; 1.
uint8_t RfSelectRecorderTypeStep(const TRfTypeChooser& Choose);

// "Start Recorder": insert, connect and start in wizard mode; 2 after a start, so the step runs
// again for the next recorder; the first refusal or Cancel gives 0.
uint8_t RfStartRecordersStep(IRecorderShellView& View, int Mode);

struct TRfWizardServices {
    TRfTypeChooser ChooseType;
    // The group viewer's new group (its dialog); false on Cancel.
    std::function<bool()> NewGroup;
};
// "Recorder Type", "Create Group", "Define Measurement Sequence", "Start Recorder".
std::vector<TWizardStep> RfWizardSteps(IRecorderShellView& View, TRfWizardServices Services);

// --- The external start ----------------------------------------------------------------------

inline constexpr uint32_t WM_RFWIZARD_REQUEST = 0x8000;
inline constexpr uint32_t WM_RFWIZARD_RUN = 0x8001;
inline constexpr uint32_t RfWizardBusy = 60;
inline constexpr uint32_t RfWizardQueued = 30;

// 0x8000: Busy (a modal window is open) gives 60 and nothing runs; else QueueRun is called,
// which must start the wizard only after this answer has gone out, and the answer is 30.
uint32_t RfWizardQueryHandler(bool Busy, const std::function<void()>& QueueRun);
// 0x8001: the same refusal while busy; else the run is queued and the answer is 1.
uint32_t RfWizardRunHandler(bool Busy, const std::function<void()>& QueueRun);
