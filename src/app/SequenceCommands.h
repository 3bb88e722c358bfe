#pragma once
// The main window's sequence definition: which "Set New Measurement Sequence" dialog serves the
// current model and mode, running it, and the definition step (menu and wizard form).
#include "core/LoggerType.h"
#include "platform/DateTime.h"

#include <functional>

class IRecorderShellView;

// What the dialog choice reads.
struct TNmsFormChoiceInput {
    TLoggerType Model = KvoBrivoNr;
    bool Multi = false;                // NmsMultiInterval
    bool IntervalChannelFlags = false; // HasIntervalChannelFlags
    bool NoRecorder = false;
    bool TVariant = false; // LoggerHasTVariant and IsTVariant
    bool Online = false;
};

// The dialog kind (0 GPS, 1 primary/secondary, 2 logic level, 3 plain, 4 two-interval,
// 5 satellite, 6 acoustic transmitter) by the rules in their order.
int SelectNmsFormClass(const TNmsFormChoiceInput& In);
// The same for the current recorder and definition.
int SelectNmsFormClass();
// The dialog class's name of a kind and form; empty where the pair has none.
const char* NmsFormClassName(int Kind, bool Multi);

// The chosen dialog's Execute (FromMenu, not unattended, now) through the sequence services.
bool RunNmsForm(bool FromMenu);

// Menu (Mode >= 0): Multi = 1 asks for the multiple-interval dialogs. Wizard (Mode < 0): true at
// once in multi-start mode, else the wizard's interval question decides. Cancel, or no dialog for
// the pair: NmsMultiInterval gets its old value back, false. OK: the application settings, the
// estimate report, and the report shown.
bool DefineMeasurementSequence(IRecorderShellView& View, int& Multi, int Mode);

// The wizard's single-or-multiple question: 0 stop, 1 single, 2 multiple. Until the wizards
// register theirs the answer is 0.
void SetWizardIntervalChoice(std::function<int()> Choice);

// Edit > "New Measurement Seq. Def.": Choice is the single-or-multiple answer (1 single,
// 2 multiple, anything else stops). True when a definition was stored while a recorder is
// on-line: the window then reminds how to start it.
bool DefineSequenceFromMenu(IRecorderShellView& View, int Choice);

// The connection wizard's "Program and start": Choice as above but only 0 stops (2 multiple,
// else single); the definition, then the start with its confirmations. True when started.
bool ProgramAndStartRecorder(IRecorderShellView& View, int Choice);

// The Recorder page's "Restart recorder with the same sampling interval": the current model's
// dialog for the current interval mode (nothing when the pair has none); AskStart asks for
// the start, offered six minutes from now (false: cancelled); DefineUnattended stores the
// definition without showing the dialog (false: refused, and then nothing starts, so the
// previous definition is never programmed); then the start with its confirmations. True when
// started.
bool RestartWithSameInterval(IRecorderShellView& View, const std::function<bool(TDateTime&)>& AskStart,
                             const std::function<bool(int Kind, bool Multi, TDateTime Start)>& DefineUnattended);
