#include "conversion/ConvDef.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"

namespace {
std::shared_ptr<IViewDataDialog>& dialogSlot() {
    static std::shared_ptr<IViewDataDialog> dialog;
    return dialog;
}
} // namespace

TViewDataContext CurrentViewDataContext() {
    TViewDataContext c;
    if (CurrentLogger)
        c.HasOnline = LoggerHasOnline[CurrentLogger->GetLoggerType()];
    return c;
}

TViewDataState LoadViewDataDefinition(const TViewDataContext& Context) {
    TViewDataState s;
    s.View = ViewAfterConversion;
    s.OnlBinVisible = Context.HasOnline;
    s.OnlBin = Context.HasOnline && OnlineAsBin;
    return s;
}

void StoreViewDataDefinition(const TViewDataState& State) {
    ViewAfterConversion = State.View;
    if (State.OnlBinVisible)
        OnlineAsBin = State.OnlBin;
}

void SetViewDataDialog(std::shared_ptr<IViewDataDialog> Dialog) {
    dialogSlot() = std::move(Dialog);
}
void ResetViewDataDialog() {
    dialogSlot().reset();
}

bool EditViewDataDefinition() {
    auto dialog = dialogSlot();
    if (!dialog)
        return false;
    TViewDataState state = LoadViewDataDefinition(CurrentViewDataContext());
    if (!dialog->Execute(state))
        return false;
    StoreViewDataDefinition(state);
    return true;
}
