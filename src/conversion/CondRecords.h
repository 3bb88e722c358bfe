#pragma once
// Converters of the conductivity family: format 3 (the CTD as its temperature-and-
// conductivity variant), format 4 (the CTD and the logic CTD: T1 and P, T2 and P2, then
// C and C2, in a cycle of three groups), format 12 (the Moorlin CTD's 10- or 8-byte record
// with an inner temperature and a reference word) and format 19 (the Moorlin LC: two linear
// samples per group). Conductivity and salinity come from TUtilConv::ConvertConductivity;
// the reported quantity is the salinity with SalUnitSetting 0, else the conductivity.
// Each writes its .DAB, .DAT and .BCD lines inside the convert window.
#include "conversion/RecordFormats.h"

void ConvertCtRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);         // 3
void ConvertCtdRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);        // 4
void ConvertMoorlinCtdRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx); // 12
void ConvertLcRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);         // 19

// The conductivity word the recorder still held in RAM at the connection (format 4 with the
// cycle ended after phase 1): one more CTD measurement of the record's last T1 and P words.
void ConvertPendingConductivity(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx,
                                uint16_t Conductivity);

// The zeroing rule: with CondZeroOnDvOor, a corrected code at or above the upper DV limit of
// the conductivity (limit set DvSource) or a raw count above 4093 reads as no conductivity.
bool ZeroesConductivity(int32_t CorrectedCode, uint16_t RawCode, uint8_t DvSource);
