#pragma once
// The texts of the sequence being defined (the sequence services' definitions) that the start
// notices and the sequence dialogs show. They read no recorder image and no model.
#include <QString>
#include <cstdint>

// "1. Measurement interval : hh:mm:ss      count" + CR for interval 1 or 2 of the two-interval
// definition; empty for another index.
QString IntervalLineText(uint8_t Index);
// The same for interval type Index (1..7) of the multi-interval definition; empty otherwise.
QString SequenceIntervalLineText(uint8_t Index);
// The 14 interval-order entries of the current definition joined by "-".
QString SequenceCodesText();
// "hh:mm:ss" of the single interval of the current definition.
QString MakeNmsIntervalText();
