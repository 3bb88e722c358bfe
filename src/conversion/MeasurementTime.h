#pragma once
// Measurement time stamps. The recorders store no times: a conversion rebuilds each one from
// the start, the start delay and the programmed interval schedule, with the recorder's own
// calendar (two-digit years, every year divisible by 4 a leap year, 00 included). Also the
// date and time texts of the data lines, the rotation of a recycled raw file and the data
// sets of a conversion.
//
// The schedule and the running clock belong to one conversion pass (TMeasurementTimeState, a
// member of TConversionState). Program-wide inputs: CurrentLogger, MidImage, MidSchedule,
// IntervalChannels, the current sequence definition, UseMidIntervals and TimeLinearAdjust.
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "core/Formatting.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class TCurrentLogger;
struct TRecorder;

// The measurement-time counters under the names the conversion uses: time since the start,
// and time since the first measurement of the converted range (the drifts use its seconds).
inline TMeasurementTimeCounters& ElapsedTime = ConversionSettings().MeasurementTimeTotal;
inline TMeasurementTimeCounters& ConvertedTime = ConversionSettings().MeasurementTimeLast;

// Calendar of the current measurement. Year has two digits (0..99).
struct TMeasurementCalendar {
    int Year = 0;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

struct TMeasurementTimeState {
    // --- Schedule of the multi-interval models ---------------------------------------------
    // Interval definition i at index i (1..7), order entry k at index k (1..14); index 0 unused.
    std::array<int32_t, 8> IntervalSeconds{};
    std::array<int32_t, 8> IntervalCounts{};
    std::array<uint8_t, 15> IntervalOrder{};
    uint8_t OrderPos = 1;
    uint8_t CurrentInterval = 1;
    uint8_t FirstInterval = 1;
    // Measurements taken in the current interval (a record converter may set it).
    int32_t CountInInterval = 0;
    // Set by the advance at which the interval changed, cleared by the next.
    bool IntervalSwitched = false;

    // --- Two-interval cycle of the Moorlin register layout (MidSchedule) --------------------
    uint16_t Cycles1 = 1;
    uint16_t Cycles2 = 0;
    bool InFirst = true;

    // --- Shared with the record converters ---------------------------------------------------
    // A burst is running: no time passes while the current interval has a burst option.
    bool BurstActive = false;
    // Interval i takes its samples in bursts: one of the burst options (5, 10 or 15 samples)
    // or the option flag of its channel definition. The pass fills it from the interval option
    // bits and the channel flags of its recorder (ReadChannelOptionBits).
    std::array<bool, 8> IntervalBurst{};
    // Measurements since the last full record of the interval; cleared at an interval change.
    uint16_t IntervalSampleCounter = 0;

    // --- Running clock ------------------------------------------------------------------------
    TMeasurementCalendar Calendar;
    Extended Step = 0;    // seconds added for the current measurement
    Extended Elapsed = 0; // seconds since the start, fractions kept
    int32_t AdjustCount = 1;
    // Seconds of elapsed time per minute of time linear adjustment; 0: no adjustment.
    int64_t AdjustStepSeconds = 0;
    // Measurement 1 has been stamped in this pass.
    bool ClockRunning = false;
    // The first interval (1..7; 1 or 2 in the two-interval cycle) that stamped a measurement
    // after the first with a 0 s step: a corrupt schedule. 0: none so far.
    uint8_t ZeroInterval = 0;

    // --- The converted range (ConvertedTime counts from its first measurement) --------------
    bool RangeActive = false;
    bool RangeAllData = true;
    int32_t RangeFrom = 1;
    int32_t RangeTo = 0;
    bool RangeBaseTaken = false;
    int64_t RangeBase = 0;

    // --- Texts of the current measurement -----------------------------------------------------
    QString DateText;
    QString TimeText;
    QString DateTimeText;
    // The data-file format the texts are written with (copied at measurement 1).
    TDataFileFormat Format;
};

// Loads the interval schedule of a pass (multi-interval models): from Recorder's MidImage at
// retrieval or when a reconversion uses the MID intervals, else from the current sequence
// definition. Clears and fills Recorder's IntervalChannels: the recorder of the pass, whose
// flags its converters read. Returns the first interval.
uint8_t LoadIntervalSchedule(TMeasurementTimeState& S, TRecorder& Recorder, bool Reconversion);
// Moorlin register layout: the current definition's intervals into MidSchedule when a
// reconversion does not use the MID intervals.
void ApplyNmsIntervalTime(bool Reconversion);
// Arms ConvertedTime for a pass: Active in a reconversion; with AllData the range starts at
// the first measurement, else at the first one within From..To.
void ArmConversionRange(TMeasurementTimeState& S, bool Active, bool AllData, int32_t From, int32_t To);

// Seconds of elapsed time per minute of the time linear adjustment: |round(SpanDays * 86400 /
// Minutes)|. 0 when the adjustment is off, Minutes is 0 or the step rounds to 0; the pass
// then adjusts nothing and the header says nothing of it.
int64_t TimeLinearStepSeconds();

// Advances the clock to measurement Index (1 = the first) and sets the date and time texts,
// ElapsedTime and ConvertedTime. Records in ZeroInterval the first interval whose 0 s step
// stamps a measurement (a burst's steps excepted: they take no time by design).
void AdvanceMeasurementTime(TMeasurementTimeState& S, int32_t Index);

// The decimal text of Value, a single digit preceded by "0".
QString TwoDigitText(int Value);
// DateTimeText := DateText, the field separator (date and time in separate columns) or a
// blank, TimeText.
void ComposeDateTimeTextFrom(TMeasurementTimeState& S, const QString& DateText, const QString& TimeText);
void ComposeDateTimeText(TMeasurementTimeState& S);

// A date text "dd?mm?yy" (or "mm?dd?yy" with MonthFirst) and a time text "hh?nn?ss" (anything
// after the seconds ignored), trimmed; years below 92 are 20xx. Nothing when a field is not
// two digits or the date or time does not exist.
std::optional<TDateTime> ParseDateTimeText(const QString& DateText, const QString& TimeText, bool MonthFirst);
// The current measurement's calendar as a date-time (same century rule as ParseDateTimeText);
// what the pass stores, instead of re-reading its own texts.
TDateTime MeasurementDateTime(const TMeasurementTimeState& S);

// Recycled memory of the Kvo Brivo-R: writes the values of the raw file DadName from line
// OldestPosition + 1 to the end, then its first OldestPosition lines, one per CR LF line, to
// TargetPath (when empty, atomically to DadName with the extension ".DAR"). OldestPosition
// counts lines, that is bytes of memory: the recorder writes over its oldest bytes at the used
// byte count, three bytes per measurement. A missing file or one that ends within the first
// OldestPosition lines shows its box and writes nothing; a failed read or write sets ErrorText
// (path and reason). True when the rotated file was written.
bool RotateDadToDar(const QString& DadName, int64_t OldestPosition, const QString& TargetPath = {},
                    QString* ErrorText = nullptr);

// The data sets of a conversion, in the order of ConversionDataKinds: one for each kind the
// recorder's set-up section holds that defines channels; the other slots stay empty. Earlier
// sets in Sets are freed first.
void CreateConversionDataSets(const TCurrentLogger& Logger, const QString& FileBase,
                              std::array<std::unique_ptr<TData>, 5>& Sets);
