/*
 * Copies the view options and the online-as-binary setting into a state for the dialog and writes
 * a state back to the same places; the current recorder's online flag decides whether the binary
 * option takes part.
 */
#include "conversion/ConvDef.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/ViewAfterConversion.h"

TViewDataContext CurrentViewDataContext() {
    TViewDataContext c;
    // With no current recorder, HasOnline stays false, which hides the box.
    if (CurrentLogger)
        c.HasOnline = LoggerHasOnline[CurrentLogger->GetLoggerType()];
    return c;
}

TViewDataState LoadViewDataDefinition(const TViewDataContext& Context) {
    TViewDataState s;
    s.View = ViewAfterConversion;
    s.OnlBinVisible = Context.HasOnline;
    s.OnlBin = Context.HasOnline && ConversionSettings().OnlineAsBin;
    return s;
}

// A hidden box loads OnlBin as false even when the setting is true, so storing it unconditionally
// would clear the saved choice.
void StoreViewDataDefinition(const TViewDataState& State) {
    ViewAfterConversion = State.View;
    if (State.OnlBinVisible)
        ConversionSettings().OnlineAsBin = State.OnlBin;
}

void SetViewDataDialog(std::shared_ptr<IViewDataDialog> Dialog) {
    DefinitionDialogSlot<IViewDataDialog>() = std::move(Dialog);
}

void ResetViewDataDialog() {
    DefinitionDialogSlot<IViewDataDialog>().reset();
}

bool EditViewDataDefinition() {
    return RunDefinitionDialog<IViewDataDialog>(LoadViewDataDefinition(CurrentViewDataContext()),
                                                StoreViewDataDefinition);
}
