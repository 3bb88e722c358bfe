/*
 * Holds the memory size chosen for the battery estimate and drops it once another model is
 * connected. Index and byte count are set as a pair; CurrentBattCalcMemorySize compares the tagged
 * model first, so a direct read of the two globals may still show another model's choice.
 */
#include "sequence/CalcData.h"

#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "recorder/families/Family.h"

#include <QString>
#include <optional>

int32_t BattCalcMemoryIndex = -1;
int32_t BattCalcMemorySize = 0;

namespace {

// The model the choice was made for.
std::optional<TLoggerType> battCalcModel;

int32_t modelMemorySize() {
    return GetMemoryCapacityBytes();
}

} // namespace

TBattCalcMemoryList BattCalcMemoryList(TLoggerType Model) {
    return FamilyOf(Model).BattCalc(Model).Memory;
}

int32_t BattCalcItemBytes(TLoggerType Model, int Item) {
    const TBattCalcMemoryList list = BattCalcMemoryList(Model);
    if (Item < 0 || static_cast<std::size_t>(Item) >= list.Items.size())
        return modelMemorySize();
    // An item with 0 bytes has no size of its own and takes the model's.
    const int32_t bytes = list.Items[static_cast<std::size_t>(Item)].Bytes;
    return bytes != 0 ? bytes : modelMemorySize();
}

QString BattCalcItemText(const TBattCalcMemoryItem& Item, bool TempOnly) {
    return QString::number(Item.SizeKb) + QStringLiteral(" kb / ") +
           QString::number(TempOnly ? Item.TempOnlyKMeas : Item.NormalKMeas) + QStringLiteral(" kmeas");
}

int32_t CurrentBattCalcMemorySize() {
    if (!CurrentLogger)
        return BattCalcMemorySize;
    const TLoggerType model = CurrentLogger->GetLoggerType();
    // An empty tag differs from every model, so the first call with a recorder resets a choice
    // stored without one.
    if (battCalcModel != model) {
        battCalcModel = model;
        BattCalcMemoryIndex = -1;
        BattCalcMemorySize = modelMemorySize();
    }
    return BattCalcMemorySize;
}

void SetBattCalcMemoryChoice(int32_t Index, int32_t Bytes) {
    // Without a recorder the tag stays as it was.
    if (CurrentLogger)
        battCalcModel = CurrentLogger->GetLoggerType();
    BattCalcMemoryIndex = Index;
    BattCalcMemorySize = Bytes;
}

void ResetBattCalcMemory() {
    BattCalcMemoryIndex = -1;
    BattCalcMemorySize = 0;
    battCalcModel.reset();
}
