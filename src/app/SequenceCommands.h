#pragma once
// The main window's sequence definition: which "Set New Measurement Sequence" dialog serves the
// current model and mode, running it, and the definition step (menu and wizard form).
#include "core/LoggerType.h"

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
