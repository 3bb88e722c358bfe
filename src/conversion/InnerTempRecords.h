#pragma once
// The recorders with an inner temperature (Ti): the GT with firmware 1 (model 1, format 11:
// temperature, pressure and Ti codes), the GT from firmware 2 and the ES (models 1 and 30,
// format 16: time-interval "tic" words turned into ohms and volts first) and the TD (model 31,
// format 17: one 16-bit record per measurement, with its bursts).
//
// Each converter is a TRecordConverter (RecordFormats.h). Formats 11 and 16 hold two
// measurements per record in three 12-bit pairs (T2, T1), (P2, P1), (Ti2, Ti1), the first
// sample in the high nibbles; format 11's first pair is read and T1 converted by the pass,
// formats 16 and 17 read their whole record. Besides the .DAT and .DAB lines they write rows
// of the BPD and BPI data sets (formats 11 and 16: the same pair) and, for the tic formats, the
// .BTD line and (format 16) the VOH row. Format 16 writes no out-of-range lines; an erased
// (all-255) format-17 record is counted and timed but writes nothing. Format 17 ends the raw
// listing's line of each measurement itself.
#include "conversion/RecordFormats.h"

// Format 11.
void ConvertTwoSampleRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
// Format 16.
void DoTicRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
// Format 17.
void DoTdTicRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
