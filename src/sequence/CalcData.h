#pragma once
// The memory choices of the battery-calculation parameters dialog, by model: what each size
// holds and what choosing it stores, and the chosen memory size the estimate report reads
// when no recorder is connected.
#include "core/LoggerType.h"
#include "recorder/families/BattCalcRules.h"

#include <QString>
#include <cstdint>
#include <span>

// TBattCalcMemoryItem and TBattCalcMemoryList; each model's list is in its family's file.
TBattCalcMemoryList BattCalcMemoryList(TLoggerType Model);

// Bytes an item stands for (the model's memory size for a model without a list, or an item
// beyond it).
int32_t BattCalcItemBytes(TLoggerType Model, int Item);

// The "Memory size" item text: "130 kb / 87 kmeas".
QString BattCalcItemText(const TBattCalcMemoryItem& Item, bool TempOnly);

// The choice of the dialog: item (-1 none yet) and the bytes it stands for. Both follow the
// current model: a model other than the one they were chosen for resets them to -1 and the
// model's memory size.
extern int32_t BattCalcMemoryIndex;
extern int32_t BattCalcMemorySize;
// BattCalcMemorySize for the current recorder, reset first when the model changed.
int32_t CurrentBattCalcMemorySize();
// Records a choice made for the current recorder.
void SetBattCalcMemoryChoice(int32_t Index, int32_t Bytes);
// Back to no choice. For tests.
void ResetBattCalcMemory();
