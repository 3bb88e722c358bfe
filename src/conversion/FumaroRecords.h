#pragma once
// Converter of the PT Fumaro recorder (format 18): one 16-byte record per measurement, word k
// = byte 2k + byte 2k+1 * 256, into one row of the model's DAB data set (words 1, 2, 0, 3..7:
// "Tbin", "Pbin", "Tibin", "Light", "Conduct" and the three tilt codes) and one row of its
// DAT data set. No conversion of the words into engineering values is defined: every DAT
// channel stays missing. A record cut short by the end of the raw data is not counted.
#include "conversion/RecordFormats.h"

void ConvertFumaroRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
