#pragma once
// What every record converter of the conversion pass shares: the per-record state
// (TPassRecord), the pass's context the converters read and write through (TRecordContext),
// the raw words of each record layout, the interval-pair and logic-channel flags, the
// per-interval option bits, the bursts, and the steps of one measurement line.
//
// How the pass uses it, per record:
//
//     state.RawReader.RecordFilled = true;
//     if (HasIntervalChannelFlags() && rec.MeasurementNumber > 0)
//         SetIntervalPairFlags(model, state, rec);            // the family's routine
//     ... read the first group into state.RawReader.RawBytes ...
//     UnpackFirstGroup(format, model, state.RawReader.RawBytes, rec);
//     if (FirstTemperatureSampleDue(model, firmware, format, rec))
//         DoTemperatureSample(state, rec, ctx);               // T1, before the converter
//     converter(state, rec, ctx);                             // TRecordConverter
//
// A converter is a plain function over the pass's state: TRecordConverter below. The
// converters of formats 1, 2, 15 and 20 are in TempPressureRecords.h.
//
// Ownership: the pass owns one TConversionState, one TPassRecord and one TRecordContext for
// the whole pass; the context only points at what the pass owns (files, data sets, the
// out-of-range records and line writer, the convert window, the dive-shift history). The
// counters MeasurementNumber, LineCounter, LastLineCount, LastMeasurementNumber and
// SavedMeasurements live in TPassRecord; the calendar, the interval, IntervalSwitched,
// IntervalSampleCounter and BurstActive in State.Time.
#include "conversion/ConversionSettings.h"
#include "conversion/ConversionState.h"
#include "conversion/OorLines.h"
#include "conversion/OutOfRange.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "recorder/families/DecodingRules.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TData;
class TextWriter;
struct TA90Slot;
struct TRecorder;

// --- Per-record state ------------------------------------------------------------------------

// One channel sample of a record.
struct TPassSample {
    // The word as read (after the dive shift). The data lines and the DV line show it; a DV
    // replacement shows only in the out-of-range line's correction column.
    uint16_t Raw = 0;
    // The word the channel statistics count: a temperature's DV replacement where the test
    // made one, else Raw.
    uint16_t StatRaw = 0;
    Extended Value = 0;     // in the output unit: data-file text and data-set rows
    Extended StatValue = 0; // for the channel statistics
    Extended CorrValue = 0; // for the corrections of other channels (temperature: °C, or FixedTref)
    uint8_t DvCode = 0;     // 0 in range, 1 below, 2 above
    uint8_t UvCode = 0;
    QString DvText;       // the DV replacement as text, empty when none
    Extended UvValue = 0; // the value the UV test saw, before any correction
};

// Per-interval option bits (ReadChannelOptionBits).
struct TNmsInterval {
    bool SaveBuffer = false;
    bool Rf = false;
    bool Blink = false;
    bool UnfilteredAcc = false;
    bool Burst10 = false;
    bool Burst15 = false;
    bool Burst5 = false;
};

// The per-record state and the line counters of one pass. A value-initialised record is
// the state after set-up (the option bits are then read into NmsIntervals).
struct TPassRecord {
    // --- Samples of the current record ---------------------------------------------------
    TPassSample T1, T2; // two temperature samples (format 1, temperature-only pairs)
    TPassSample P1, P2; // two pressure samples (format 2, pressure-only pairs); P1 is format 20's P
    // ConvertTemperatureSample's results of T1 and T2.
    TTemperatureSample T1Sample, T2Sample;
    // The pressure conversion's result of the sample last converted.
    TPressureResult Pressure;
    // The temperature was outside its calibration range (the pressure correction reads it).
    bool TempOutsideCalRange1 = false;
    bool TempOutsideCalRange2 = false;
    // The temperature of the last converted T1 kept for the corrections of later samples
    // (°C, or FixedTref): pressure-only samples are corrected with it.
    Extended KeptTemperature = 0;

    // --- Interval-pair flags (recomputed per record by the family's routine) --------------
    bool TOnlyPair = false, POnlyPair = false;               // temperature and pressure
    bool TPOnlyRecord = false, AngleOnlyPair = false;        // P&R, compass
    bool TPOnlySoundRecord = false, SoundOnlyRecord = false; // sonic, Yelka
    bool TPOnly3DRecord = false, AxesOnlyRecord = false;     // 3-axis
    bool LightTempPrimary = false, LightTempFull = false;    // bird, light
    bool LightLevelPrimary = false, LightLevelFull = false;
    bool HeartBurstDue = false; // heart rate

    // --- Logic channels (models 9, 10, 14), index 1..8: before the first flag byte only
    // channel 8 is present
    std::array<bool, 9> LogicChannelPresent{false, false, false, false, false, false, false, false, true};
    uint8_t LogicChannelIndex = 8;
    uint8_t LogicChannelCount = 1;

    // Position in the three-record cycle of the CTD models.
    uint8_t CtdPhase = 0;

    // --- Counters of the pass ------------------------------------------------------------
    int32_t MeasurementNumber = 0;
    int32_t LineCounter = 0;
    int32_t LastLineCount = 0;
    int32_t LastMeasurementNumber = 0;
    // Measurements written inside the convert window.
    int32_t SavedMeasurements = 0;
    // The first measurement the window left out for its stamp at or after the connection time
    // (0: none) and that stamp: what a pass that writes no row tells the user.
    int32_t FirstAfterConnection = 0;
    TDateTime FirstAfterConnectionTime = 0;
    // Samples of the running burst (BurstActive is in State.Time).
    uint16_t BurstStep = 0;

    // Option bits of interval i at index i (1..7).
    std::array<TNmsInterval, 8> NmsIntervals{};

    // Scratch reused for every line, so a record allocates nothing: the line being built and
    // the pasteurisation columns, as the Windows-1252 bytes they are written as.
    std::string Line;
    std::string PuText;
};

// --- What the converters need of the pass ----------------------------------------------------

// Filled by the pass at set-up. Pointers the pass does not have stay null; a converter then
// writes nothing there (the files of a pass are always set; the data sets only for the
// models whose set-up section defines them).
struct TRecordContext {
    // Arguments of the conversion.
    bool Reconversion = false;
    bool TempOffsetOn = false;
    bool PressOffsetOn = false;
    bool TempLinearEstimationOn = false;
    // Dive temperature response shift: pass 1 records raw temperatures into History, pass 2
    // takes them from there.
    bool RecordHistory = true;
    std::vector<uint16_t>* History = nullptr;
    // Out-of-range records of the temperature and pressure channels (never null in a pass).
    TOOR* TempOor = nullptr;
    TOOR* PressOor = nullptr;
    // Off for a format that makes no out-of-range tests: its temperatures are written as read.
    bool OutOfRangeTests = true;

    // The measurements written (null: every one).
    const TConvertWindow* Window = nullptr;
    // Keeps the out-of-range counters to the measurements written (null: every test counts).
    TOorTally* OorTally = nullptr;
    // Output text files and the out-of-range report's line writer.
    TextWriter* Dat = nullptr;
    TextWriter* Dab = nullptr;
    TOorLineWriter* OorLines = nullptr;
    // Data sets of the pass (BPD: corrected pressure code and its correction; DAT, DAB: rows
    // in place of the text lines of format 20's full record).
    TData* BpdSet = nullptr;
    TData* DatSet = nullptr;
    TData* DabSet = nullptr;
    // Light, conductivity and heart-rate converters (SensorRecords.h); null for the others.
    TSensorContext* Sensors = nullptr;

    // Formats that read the rest of their record themselves (5, 6, 7, 9, 11, 16, 17) and their
    // channels and companions. A null file or set is not written.
    TRawReader* Reader = nullptr;
    bool TiOffsetOn = false;
    bool TiLinearEstimationOn = false;
    TOOR* TiOor = nullptr;
    std::array<TOOR, 3>* AngleOor = nullptr; // X, Y, Z (pitch, roll; compass X, Y)
    TextWriter* Tnr = nullptr;
    TextWriter* Acc = nullptr;
    TextWriter* Mnr = nullptr;
    TextWriter* Mhn = nullptr;
    TextWriter* Mag = nullptr;
    TextWriter* Bmd = nullptr;
    TextWriter* Btd = nullptr;
    TData* BpiSet = nullptr;
    TData* VohSet = nullptr;
    // The angle file of the 3-axis models, made at the first accelerometer group.
    TA90Slot* A90 = nullptr;
    // Angle switches and options of the pass (copied at set-up, values within their ranges).
    TAngleSwitches AngleSwitches;
    TMotionSettings Motion;
    // The model's rules, taken once when the pass is set up rather than per record.
    TDecodingRules Rules;
    // The recorder the data came from (never null in a pass).
    const TRecorder* Recorder = nullptr;
};

// One format's converter: called once per record, after the first group was read and
// unpacked (and T1 converted when FirstTemperatureSampleDue).
using TRecordConverter = void (*)(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);

// --- Record layouts --------------------------------------------------------------------------

// The raw words of the first group by conversion format (the pair flags must be set first).
// X = b0 + (b2 and 15) * 256 and Y = b1 + (b2 shr 4) * 256 are the group's 12-bit pair:
//   1: T2 = X, T1 = Y (T1 is the earlier sample);
//   2: P1 = X, P2 = Y;
//   15: T1 = b0 + b1 * 256;
//   3: T1 = X (C = Y is read by its converter);
//   8: T1 = X, P = Y;
//   5: T1 = X (Z = Y); 6, 7, 9: T1 = X, P = Y unless an angle- or axes-only record;
//   11: T2 = X, T1 = Y;
//   20 (and every code outside 1..19): a temperature-only pair T1 = Y, T2 = X as in format 1; a
//       pressure-only pair P1 = X, P2 = Y; else T1 = X, P = Y (model 33: T1 = Y, P = X).
// Other codes leave the words alone: their converters read RawBytes themselves.
void UnpackFirstGroup(uint8_t ConversionFormat, TLoggerType Model, const std::array<uint16_t, 10>& RawBytes,
                      TPassRecord& Rec);

// The pass converts T1 before the converter (DoTemperatureSample), except for format 2, the
// pressure-only variant, the records without a temperature (pressure-, angle-, sound- and
// axis-only), and the models that convert their own temperatures (1 from firmware 2, 22, 23,
// 25, 26, 29, 30, 31, 35).
bool FirstTemperatureSampleDue(TLoggerType Model, uint8_t Firmware, uint8_t ConversionFormat,
                               const TPassRecord& Rec);

// Five 16-bit words from b0..b9, each byte pair low byte first (word 5 only without
// SkipFifth, else 0). Unless Plain, words 2 and 5 become FlipSignBitMinusBase(BaseA, w) and
// words 3 and 4 FlipSignBitMinusBase(BaseB, w).
std::array<uint16_t, 5> UnpackBytePairs(const std::array<uint16_t, 10>& RawBytes, bool SkipFifth, bool Plain,
                                        uint16_t BaseA, uint16_t BaseB);
// The zero offsets of the Moorlin CTD's words below firmware 6 (temperature and pressure, then
// conductivity and its reference), as its on-line readings turn them too.
inline constexpr uint16_t MoorlinCtdBaseA = 7768;
inline constexpr uint16_t MoorlinCtdBaseB = 32768;

// Reference := B - 9118, Difference := A - Reference.
void SplitReference(uint16_t A, uint16_t B, int32_t& Difference, int32_t& Reference);

// --- Interval-pair flags ---------------------------------------------------------------------
// Read Recorder's IntervalChannels[State.Time.CurrentInterval] (the pass's recorder, into which
// its schedule was decoded), State.Time.IntervalSampleCounter and Rec.MeasurementNumber; write
// their flags (an inactive interval also clears the counter).

void SetTPIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder);
void SetTiltIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder);
void SetSoundIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder);
void Set3DIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder);
void SetLightIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder);
// HeartBurstDue := the temperature sample is not due (N <= C + 1): a burst record follows
// the temperature-only records of its interval.
void SetHeartIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder);
// The routine of the model's family: 11, 12 tilt; 13, 21 sound; the 3-axis models 3D; 22
// light; 23, 26, 29 heart; every other model temperature and pressure.
void SetIntervalPairFlags(TLoggerType Model, TConversionState& State, TPassRecord& Rec,
                          const TRecorder& Recorder);

// --- Logic channels --------------------------------------------------------------------------

// Reads the channel-flag byte of the logic models and echoes it to the raw listing. False
// at the end of the raw data (the pass stops); else LogicChannelIndex 1 and the channels of
// the byte's set bits present (bit k: channel k + 1).
bool ReadChannelFlags(TRawReader& Reader, TRawReaderState& Raw, TPassRecord& Rec);

// --- Option bits -----------------------------------------------------------------------------

// The option flags of the seven intervals from the flag bytes of the measurement's settings
// (Recorder's MidImage, register 66 + 7 (i - 1) for interval i), into Rec.NmsIntervals;
// State.Time.IntervalBurst[i] := interval i has a 5-, 10- or 15-sample burst or the option
// flag of its channel definition (Recorder's IntervalChannels, decoded before).
void ReadChannelOptionBits(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder);

// --- Steps of one measurement line -----------------------------------------------------------

// MeasurementNumber + 1, LineCounter + 1, AdvanceMeasurementTime.
void BeginMeasurement(TConversionState& State, TPassRecord& Rec);
// LastLineCount := LineCounter, LastMeasurementNumber := MeasurementNumber.
void EndRecord(TPassRecord& Rec);

// A burst sample: BeginMeasurement (the first sample of a burst advances the time, the
// others not), then TimeText + the decimal separator + the three-digit ms of BurstStep
// (BurstStep * StepMs); after Length samples the burst ends and the next sample advances the
// time again. Burst5: 5 of 200 ms, Burst10: 10 of 100 ms, Burst15: 15 of 67 ms.
void BeginBurstMeasurement(TConversionState& State, TPassRecord& Rec, int Length, int StepMs);
// A record without a burst: BeginMeasurement with BurstActive and BurstStep cleared.
void BeginPlainMeasurement(TConversionState& State, TPassRecord& Rec);

// T1 (DoTemperatureSample) and T2 (DoTemperatureSample2) through ConvertTemperatureSample.
// Call each before the MeasurementNumber increment of its own measurement: the dive-shift
// history is indexed by the sample's measurement number - 1.
void DoTemperatureSample(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
void DoTemperatureSample2(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
