/*
 * Picks the dialog for defining a measurement sequence, runs it and, where asked, goes on to start
 * the recorder. SelectNmsFormClass turns model and mode into a dialog kind, and NmsFormClassName
 * tells whether that kind exists for the single or multiple form. The interval mode travels
 * through the shared flag NmsDefinition().NmsMultiInterval, so it must be set before the kind is
 * chosen. Menu and wizard go through DefineMeasurementSequence, while the restart takes the flag
 * as it stands and leaves the dialog out.
 */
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
#include "app/ViewCommands.h"

namespace {

// Empty until SetWizardIntervalChoice fills it; calling an empty std::function throws, so it is
// tested before use.
std::function<int()> wizardIntervalChoice;

} // namespace

// The first rule that matches wins, so the order is part of the result: a GPS model gets 0 even
// when its channels are split per interval and channel flags are set.
int SelectNmsFormClass(const TNmsFormChoiceInput& In) {
    const TLoggerType m = In.Model;
    const TSequenceDialogKind kind = FamilyOf(m).SequenceDialog(m);
    const bool split = LoggerChannelPerInterval[m];
    if (In.Multi && kind.TwoIntervalsOnly)
        return 4;
    if (kind.Form == TSequenceForm::Gps)
        return 0;
    // TVariant blocks only this rule. Such a model can still get 1 from the next two rules by its
    // form alone.
    if (split && (In.IntervalChannelFlags || In.NoRecorder) && !In.TVariant)
        return 1;
    if (split && kind.Form == TSequenceForm::PrimarySecondaryWithChannels)
        return 1;
    if (kind.Form == TSequenceForm::PrimarySecondary)
        return 1;
    // With no recorder loaded and none on-line, a logic level model falls through to the plain
    // dialog, 3.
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
    // Without a current logger the input keeps its defaults: model KvoBrivoNr, NoRecorder false
    // and TVariant false.
    if (CurrentLogger) {
        in.Model = CurrentLogger->GetLoggerType();
        in.NoRecorder = CurrentLogger->NoRecorder;
        in.TVariant = LoggerHasTVariant[in.Model] && CurrentLogger->IsTVariant();
    }
    in.Multi = NmsDefinition().NmsMultiInterval;
    in.IntervalChannelFlags = HasIntervalChannelFlags();
    in.Online = CurrentRecorder().RecorderOnline;
    return SelectNmsFormClass(in);
}

// Never returns null, so callers may test the first character directly. Kind 4 has only a multiple
// form, 5 and 6 only a single one: (5, true) gives an empty name.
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

// False stands both for a pair without a dialog and for a false answer from the dialog's run;
// callers can't tell them apart.
bool RunNmsForm(bool FromMenu) {
    const int kind = SelectNmsFormClass();
    if (*NmsFormClassName(kind, NmsDefinition().NmsMultiInterval) == '\0')
        return false;
    return SequenceServices().ExecuteNmsForm(kind, NmsDefinition().NmsMultiInterval, FromMenu);
}

bool DefineMeasurementSequence(IRecorderShellView& View, int& Multi, int Mode) {
    // RunNmsForm reads the interval mode from the definition, so the new mode is stored before the
    // dialog runs and the old one is kept here for a cancel.
    const bool before = NmsDefinition().NmsMultiInterval;
    if (Mode >= 0) {
        NmsDefinition().NmsMultiInterval = Multi == 1;
    } else {
        if (NmsDefinition().MultiStartMode)
            return true; // the previous recorder's sequence is reused
        const int choice = wizardIntervalChoice ? wizardIntervalChoice() : 0;
        // Nothing has been changed yet at this point, so there is no mode to put back.
        if (choice != 1 && choice != 2)
            return false;
        NmsDefinition().NmsMultiInterval = choice == 2;
    }
    if (!RunNmsForm(Mode >= 0)) {
        NmsDefinition().NmsMultiInterval = before;
        return false;
    }
    View.WriteAppSettings();
    // The estimate must run before the report is opened, as the viewer shows the file it writes.
    SequenceServices().CalcNmsBatteryUsage();
    // The report where the estimate wrote it.
    View.ViewTextFile(EstimateReportFileName(CurrentRecorder()));
    return true;
}

void SetWizardIntervalChoice(std::function<int()> Choice) {
    wizardIntervalChoice = std::move(Choice);
}

bool DefineSequenceFromMenu(IRecorderShellView& View, int Choice) {
    // Only "Multiple recording intervals" asks for the multiple-interval dialogs.
    int multi = MultiFromIntervalChoice(Choice);
    if (multi < 0)
        return false;
    // The on-line test comes after the definition is stored, so false can also mean that it was
    // stored with no recorder on-line.
    return DefineMeasurementSequence(View, multi, 0) && CurrentRecorder().RecorderOnline;
}

bool ProgramAndStartRecorder(IRecorderShellView& View, int Choice) {
    if (Choice == 0)
        return false;
    int multi = Choice == 2 ? 1 : 0;
    if (!DefineMeasurementSequence(View, multi, 0))
        return false;
    uint8_t option = 0;
    return ConfirmAndStartRecorder(View, option, 0);
}

bool RestartWithSameInterval(IRecorderShellView& View, const std::function<bool(TDateTime&)>& AskStart,
                             const std::function<bool(int Kind, bool Multi, TDateTime Start)>& DefineUnattended) {
    const int kind = SelectNmsFormClass();
    if (*NmsFormClassName(kind, NmsDefinition().NmsMultiInterval) == '\0')
        return false;
    // TDateTime counts in days: 6.0 / 1440 is about 0.00417 day, six minutes. The 6.0 keeps the
    // division from being an integer one, which would give 0.
    TDateTime start = Now() + 6.0 / (24 * 60);
    if (!AskStart(start))
        return false;
    if (!DefineUnattended(kind, NmsDefinition().NmsMultiInterval, start))
        return false;
    uint8_t option = 0;
    return ConfirmAndStartRecorder(View, option, 0);
}
