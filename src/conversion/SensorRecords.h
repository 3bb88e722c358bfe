#pragma once
// What the converters of the other sensors share: their per-pass state (kept in
// TConversionState, so a pass starts from a value-initialised one) and what they reach of
// the pass beyond TRecordContext (the raw reader, the companion files, the out-of-range
// records of their channels). The converters themselves are in CondRecords, FumaroRecords,
// HeartRecords and LightRecords.
//
// This header must not include ConversionState.h or RecordFormats.h (both include it).
#include "conversion/MeasurementTime.h"
#include "core/LoggerType.h"
#include "core/Statistics.h"
#include "platform/Extended.h"

#include <QString>
#include <cstdint>
#include <vector>

class TConversionOutputs;
class TData;
class TextWriter;
class TRawReader;
struct TOOR;

// --- Per-pass state ---------------------------------------------------------------------------

// The logic CTD (type 10) stamps the first measurement of a cycle at its phase 1 although
// other channels may advance the count before phase 3.
struct TLogicCtdState {
    int32_t Number = 0;       // LogicCtdNumber
    int32_t ResumeNumber = 0; // LogicCtdResumeNumber
    TMeasurementCalendar Calendar;
    QString DateText;
    QString TimeText;
};

// The heart-rate filter's last good rates, and the pair count of a HeartBurst interval.
struct THeartFilterState {
    uint16_t LastGoodQiHr = 0;
    bool QiHrValid = false;
    uint16_t LastGoodLimitHr = 0;
    bool LimitHrValid = false;
};

// The acoustic summary of the measurement whose sound files are being written.
struct TSoundState {
    TSscSummary Summary;
};

// Format 10's light by code, each worked out at the code's first use (the pass's light
// constants do not change during its loop): the code with the temperature correction's
// polynomial at the reference temperature, and the calibration polynomial at a whole code.
struct TLightCodeState {
    std::vector<Extended> AtReference;
    std::vector<Extended> Calibrated;
    std::vector<uint8_t> Known; // bit 0: AtReference, bit 1: Calibrated
    bool TrefTermsZero = false; // the correction's terms are all 0: it changes no code
};

struct TSensorPassState {
    TLogicCtdState LogicCtd;
    TLightCodeState Light;
    THeartFilterState Heart;
    TSoundState Sound;
};

// Thrown by a converter when the output set has already shown why it gave up its files: the
// pass ends at once, without a further message.
struct TPassAbandoned {};

// --- What the converters reach of the pass ----------------------------------------------------

struct TSensorContext {
    TLoggerType Model = KvoBrivoNr;
    uint8_t Firmware = 0;
    bool CtVariant = false; // model 6 or 25 running as its temperature-and-conductivity variant
    // The pass's raw reader: converters that read their own records (never null in a pass).
    TRawReader* Reader = nullptr;
    // Set to end the pass's loop.
    bool* StopFlag = nullptr;
    // The output set (the sound files join it) and the measurement file the names come from.
    TConversionOutputs* Outputs = nullptr;
    QString MeasurementFileName;
    // Companion files; null when the model has none.
    TextWriter* Bcd = nullptr;
    TextWriter* Hat = nullptr;
    TextWriter* Has = nullptr;
    // Out-of-range records of the channels (never null in a pass).
    TOOR* CondOor = nullptr;
    TOOR* LightOor = nullptr;
    TOOR* TiOor = nullptr;
    // The inner-pressure data set (format 12 writes its BPD row there too).
    TData* BpiSet = nullptr;
    // Arguments of the conversion.
    bool SalOffsetOn = false;
    bool LightOffsetOn = false;
    bool TiOffsetOn = false;
    bool TiLinearEstimationOn = false;
    // Degree of the conductivity polynomial, and the old ID-memory layout of model 6.
    uint8_t ConductivityDegree = 5;
    bool OldCtdLayout = false;
};
