#pragma once
// Converter of the Kvo bird recorder (format 10): temperature and light. The first record of a
// file is one three-byte group (T and L, each limited to 1023); every later one a five-byte
// group of four 10-bit words, read by the interval's light flags as temperature-only,
// light-only or full lines. ConvertLight turns a light code into lux (or footcandles): the
// temperature correction of the code, the DV test, the estimation line (its value is the
// light value) or the calibration polynomial, offset, drift, UV test.
#include "conversion/RecordFormats.h"

struct TLightResult {
    uint16_t Raw = 0;
    Extended Value = 0; // in the light unit, never negative
    uint8_t DvCode = 0;
    uint8_t UvCode = 0;
    QString DvText;
    Extended UvValue = 0;
};

// Light of code Raw at the temperature T (°C) kept from the last temperature sample.
TLightResult ConvertLight(TConversionState& State, const TPassRecord& Rec, const TRecordContext& Ctx,
                          uint16_t Raw, Extended T);

void ConvertLightRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
