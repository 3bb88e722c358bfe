#include "app/SequenceCommands.h"

#include "app/RecorderCommands.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/SequenceServices.h"
#include "recorder/families/Family.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

namespace {

std::function<int()> wizardIntervalChoice;

} // namespace

int SelectNmsFormClass(const TNmsFormChoiceInput& In) {
    const TLoggerType m = In.Model;
    const TSequenceDialogKind kind = FamilyOf(m).SequenceDialog(m);
    const bool split = LoggerChannelPerInterval[m];
    if (In.Multi && kind.TwoIntervalsOnly)
        return 4;
    if (kind.Form == TSequenceForm::Gps)
        return 0;
    if (split && (In.IntervalChannelFlags || In.NoRecorder) && !In.TVariant)
        return 1;
    if (split && kind.Form == TSequenceForm::PrimarySecondaryWithChannels)
        return 1;
    if (kind.Form == TSequenceForm::PrimarySecondary)
        return 1;
    if (kind.Form == TSequenceForm::LogicLevel && (In.Online || !In.NoRecorder))
        return 2;
    if (kind.Form == TSequenceForm::Satellite)
        return 5;
    if (kind.Form == TSequenceForm::AcousticTransmitter)
        return 6;
    return 3;
}

int SelectNmsFormClass() {
    TNmsFormChoiceInput in;
    if (CurrentLogger) {
        in.Model = CurrentLogger->GetLoggerType();
        in.NoRecorder = CurrentLogger->NoRecorder;
        in.TVariant = LoggerHasTVariant[in.Model] && CurrentLogger->IsTVariant();
    }
    in.Multi = NmsMultiInterval;
    in.IntervalChannelFlags = HasIntervalChannelFlags();
    in.Online = CurrentRecorder().RecorderOnline;
    return SelectNmsFormClass(in);
}

const char* NmsFormClassName(int Kind, bool Multi) {
    static const char* const names[7][2]{
        {"TDefGPSForm", "TDefMGPSForm"},
        {"TDefNMSTDPSForm", "TDefDNMSTdPsForm"},
        {"TDefNMSLForm", "TDefDNMSLForm"},
        {"TDefNMSForm", "TDefDMNForm"},
        {"", "TDefNMS2Form"},
        {"TDefNMSFumaroForm", ""},
        {"TDefNMSVriskForm", ""},
    };
    if (Kind < 0 || Kind > 6)
        return "";
    return names[Kind][Multi ? 1 : 0];
}

bool RunNmsForm(bool FromMenu) {
    const int kind = SelectNmsFormClass();
    if (*NmsFormClassName(kind, NmsMultiInterval) == '\0')
        return false;
    return SequenceServices().ExecuteNmsForm(kind, NmsMultiInterval, FromMenu);
}

bool DefineMeasurementSequence(IRecorderShellView& View, int& Multi, int Mode) {
    const bool before = NmsMultiInterval;
    if (Mode >= 0) {
        NmsMultiInterval = Multi == 1;
    } else {
        if (MultiStartMode)
            return true; // the previous recorder's sequence is reused
        const int choice = wizardIntervalChoice ? wizardIntervalChoice() : 0;
        if (choice != 1 && choice != 2)
            return false;
        NmsMultiInterval = choice == 2;
    }
    if (!RunNmsForm(Mode >= 0)) {
        NmsMultiInterval = before;
        return false;
    }
    View.WriteAppSettings();
    SequenceServices().CalcNmsBatteryUsage();
    // The report where the estimate wrote it.
    View.ViewTextFile(EstimateReportFileName());
    return true;
}

void SetWizardIntervalChoice(std::function<int()> Choice) {
    wizardIntervalChoice = std::move(Choice);
}
