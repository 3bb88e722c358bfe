#pragma once
// The rules of the dialog "View Data Definition": which data files open in a chart window
// after a conversion, a reconversion or a measurement-sequence choice, and whether online
// data is written as raw binary counts. The window is conversion/ui/ConvDef.h.
#include "conversion/ConversionSettings.h"
#include "conversion/ReconvertBlocks.h"
#include "core/ViewAfterConversion.h"

#include <memory>

struct TViewDataContext {
    bool HasOnline = false; // the model table's online flag of the current recorder
};
TViewDataContext CurrentViewDataContext();

struct TViewDataState {
    TViewAfterConversion View; // VDT, VDAT, VTSD, VROC, VDAS
    bool OnlBinVisible = false;
    bool OnlBin = false;
};

TViewDataState LoadViewDataDefinition(const TViewDataContext& Context);
// The five view options always; OnlineAsBin only where its box showed.
void StoreViewDataDefinition(const TViewDataState& State);

using IViewDataDialog = IDefinitionDialog<TViewDataState>;
void SetViewDataDialog(std::shared_ptr<IViewDataDialog> Dialog);
void ResetViewDataDialog();
bool EditViewDataDefinition();
