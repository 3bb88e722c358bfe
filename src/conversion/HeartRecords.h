#pragma once
// Converters of the heart-rate recorders: format 13 (Tarvo-HRT below firmware 5) and format 14
// (Tarvo-HRT from firmware 5, TarvoRF-HRT, Brivo-HRT). A record is one three-byte group: a heart
// record (temperature and H: the rate in bits 0..9, the quality index in bits 10..11) or a
// temperature-only pair; heart records come first, in an inactive interval, and when the
// interval's pair count has reached its channel count N (HeartBurstDue). ECG bursts go to the
// .HAT and .HAS files through TRawReader::ConvertHeartBurst: format 13 after the heart record
// of a recorder whose first interval has the burst bit, format 14 before the heart record of an
// interval with it.
//
// Pair lines hold the temperature and "____" for rate and quality index. Statistics, inside
// the convert window: channel 1 raw T with T, channel 2 raw H with the rate.
#include "conversion/RecordFormats.h"

#include <QString>

void ConvertHeartRecord13(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
void ConvertHeartRecord14(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);

// The rate and quality index of H.
inline uint16_t HeartRateOf(uint16_t H) {
    return static_cast<uint16_t>(H & 1023);
}
inline uint8_t QualityIndexOf(uint16_t H) {
    return static_cast<uint8_t>((H & 0xC00) >> 10);
}

// The heart-rate filter of a reconversion (HrCorrectionOn and the HR filter settings) on one
// rate: the column's text (the rate, the last good rate or MissingValueText) and the filter's
// last good rates updated. First: the first record only sets the last good rates.
QString FilterHeartRate(uint16_t Hr, uint8_t Qi, bool First, THeartFilterState& Filter);
