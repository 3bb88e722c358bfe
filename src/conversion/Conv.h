#pragma once
// The conversion of a recorder's raw data file (.DAD/.DAR) into the converted data file
// (.DAT), its raw-value file (.DAB), the raw listing (.DAC), the out-of-range report (.OOR), the
// model's companion files and the chart data sets (.BPD and the others the model's set-up
// section defines).
//
//     TConversionOorRecords oor;              // zeroed; read afterwards for the report
//     TConvertDataArgs args;
//     args.MeasurementFileName = midFile;     // every output is this name with its extension
//     args.WithReport = true;                 // the .CIT too, committed with the data
//     if (ConvertData(CurrentRecorder(), args, oor))
//         ...                                 // ConversionResults() holds the counts
//
// ConvertData runs one pass (two with the dive shift on a single one-second interval). Every
// output goes to a temporary beside its target; only a finished last pass replaces the earlier
// files, after checking that each target can be replaced. A failed, cancelled or interrupted
// conversion leaves every earlier output as it was and no temporary behind; the temporaries of
// a killed one are removed when the same measurement is converted next.
//
// A pass is one TConversionPass: the set-up reads the run's copy of the conversion settings
// (TConversionRun::Settings, through PassSettings()), the images and the recorder it is given
// (which it hands the record converters in their context), then the main loop reads one record at a time and hands it to the record converter of the
// pass's conversion format (the dispatch table below). Record converters get the pass by
// reference and change it in place; they find everything they need in it.
//
// Runs on whichever thread calls it, touches no widget: boxes go through VornMessageBox, the
// wait window through its any-thread calls, a cancel through Delay's abort flag (checked at
// every progress step). Not re-entrant: one conversion at a time.
#include "conversion/ChannelFile.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ConversionState.h"
#include "conversion/Data.h"
#include "conversion/OorLines.h"
#include "conversion/OutOfRange.h"
#include "conversion/RawReader.h"
#include "conversion/RecordFormats.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/Statistics.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "recorder/Recorder.h"
#include "recorder/families/DecodingRules.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TextWriter;
class TConversionOutputs;

// --- Arguments ---------------------------------------------------------------------------------

struct TConvertDataArgs {
    // The measurement file of the sequence (its .MID); every output name is this name with the
    // extension replaced.
    QString MeasurementFileName;
    // True for the reconvert command, False for the conversion after a download.
    bool Reconversion = false;
    // Raw input chosen by the user; empty: the measurement's own .DAD (.DAR for a recycled
    // memory).
    QString SourceName;
    // Apply the channel's offset record (TempOffset, PressOffset, ...). The reconvert command
    // passes the records' AdjustOn flags, the retrieval their AtRetrieve flags.
    bool TempOffsetOn = false;
    bool PressOffsetOn = false;
    bool TiOffsetOn = false;
    bool LightOffsetOn = false;
    bool SalOffsetOn = false;
    // Linear estimation outside the calibration range (the records' On / AtRetrieve flags).
    bool TempLinearEstimationOn = false;
    bool TiLinearEstimationOn = false;
    // Write the conversion report (.CIT) with the data files, in the same commit: a failed
    // conversion writes none and keeps the earlier one.
    bool WithReport = false;
};

// The out-of-range records of the converted channels. The caller creates them zeroed and reads
// their counters afterwards (conversion report, out-of-range summary).
struct TConversionOorRecords {
    TOOR TempOor;
    TOOR PressOor;
    TOOR TiOor;
    TOOR CondOor;
    TOOR LightOor;
    std::array<TOOR, 3> AngleOor; // X, Y, Z
};

// --- Result of the last conversion (program-wide, read by the reports and the shell) ----------

struct TPasteurisationResults {
    bool PuFound = false;         // the pasteurisation recorder: PU values were computed
    bool Co2Found = false;        // ... and CO2 values (not for its temperature-only variant)
    QString PuValueText;          // total PU as the data lines show it
    QString PuTimeAboveLimitText; // minutes at or above PuLimit, 5 wide, 1 decimal ("  2.5")
    QString PuReferenceText;      // the limit temperature PuLimit, decimal
    Extended Co2Max = 0;
    QString Co2MaxText;
};

// Counters of the GPS recorder's conversion (model 7) for the report.
struct TGpsConversionCounters {
    int32_t TdMeasurements = 0;  // measurement triples
    int32_t Attempts = 0;        // acquisitions read
    int32_t SoundDetections = 0; // acquisitions with codes
    int32_t LgReads = 0;         // secondary parts read
    int32_t ReadPositions = 0;   // code records
    int32_t HgCodes = 0;         // acquisitions with primary codes
    int32_t LgCodes = 0;         // acquisitions with secondary codes
    int32_t LcGood = 0;          // acquisitions with a flagged marker
    int32_t CompiledGood = 0;    // code records without an error
};

struct TConversionResults {
    // A conversion has written its files since the last reset.
    bool Valid = false;
    bool Reconversion = false;
    // Final names of the converted data file and the raw input.
    QString DatFileName;
    QString InputName;
    uint8_t ConversionFormat = 0;
    // DV limit set of the conversion (also written back to OorDvSource by an upload).
    uint8_t PassDvSource = 0;
    // Out-of-range detections of temperature, pressure, conductivity and the three angle
    // channels (inner temperature and light are not counted).
    int32_t TotalDvOorCount = 0;
    int32_t TotalUvOorCount = 0;
    // Time of the last converted measurement and the time the next one would have had.
    TDateTime LastConvertedTime = 0;
    TDateTime NextMeasurementTime = 0;
    // Measurements read from the raw data (the loop's last measurement number).
    int32_t MeasurementsRead = 0;
    // Measurement number at the end, pending RAM values included.
    int32_t MeasurementsConverted = 0;
    // Measurements written inside the convert window (range, connection-time filter).
    int32_t MeasurementsSaved = 0;
    // Raw bytes taken into records and bank ends.
    int64_t RawBytesRead = 0;
    // Counters of the unit conversions.
    int32_t TempLinearEstimates = 0;
    int32_t TiLinearEstimates = 0;
    int32_t PressLinearEstimates = 0;
    int32_t LimitTempCorrections = 0;
    // Coefficient sets found corrupted (the user was told of each; the conversion went on).
    int32_t CorruptedConstantSets = 0;
    Extended ReferenceTemperature = 0;
    // Channel captions of the converted data file.
    TDataFileCaptions Captions;
    TPasteurisationResults Pasteurisation;
    TGpsConversionCounters Gps;
};

// The results of the last conversion; ConvertData resets them at its start.
TConversionResults& ConversionResults();
void ResetConversionResults();
// The raw and value statistics per channel of the last conversion (the reconversion stores their
// minima and maxima in the recorder's settings file).
inline const TChannelStatisticsSet& ConversionChannelStats() {
    return ChannelStatistics();
}

// --- The group hand-off -------------------------------------------------------------------------

// Called once after a conversion has replaced its files, with the final .DAT name: the
// recorder-group module offers the new data file to the sequence's group. None by default.
using TGroupHandoff = std::function<void(const QString& DatFileName)>;
void SetConversionGroupHandoff(TGroupHandoff Handoff);
void ResetConversionGroupHandoff();
// The hand-off set now (empty when none), for the conversions that commit their own outputs.
const TGroupHandoff& ConversionGroupHandoff();

// --- A pass that keeps no row ------------------------------------------------------------------

// A pass that read measurements of its input but would write no row of them would replace the
// earlier files with headers alone: every converter fails instead, before its commit, and shows
// this box ("Conversion Error") saying why in words the user can act on.
struct TNoRowKept {
    TConvertWindow Window;
    int32_t LastMeasurement = 0;      // the number of the last measurement read
    int32_t FirstAfterConnection = 0; // the first one the connection time left out; 0: none
    TDateTime FirstAfterConnectionTime = 0;
    QString InputName;
};
void ShowNoRowKept(const TNoRowKept& Facts, const FormatSettings& Settings);

// --- The pass ------------------------------------------------------------------------------------

// One pass over the raw data. The record converters get its State, Record and Context.
struct TConversionPass {
    TConversionPass(const TRecorder& Recorder, const TConvertDataArgs& Args, TConversionOorRecords& Oor,
                    std::vector<uint16_t>& History, bool RecordHistory);
    TConversionPass(const TConversionPass&) = delete;
    TConversionPass& operator=(const TConversionPass&) = delete;

    // --- Driver's arguments ------------------------------------------------------------------
    // The recorder the data came from: its images, connect facts and pending values.
    const TRecorder& Recorder;
    const TConvertDataArgs& Args;
    TConversionOorRecords& Oor;
    // Raw temperatures of the dive shift: pass 1 appends (RecordHistory), pass 2 reads.
    std::vector<uint16_t>& History;
    const bool RecordHistory;

    // --- Recorder of the pass (fixed at set-up) -----------------------------------------------
    TLoggerType Model = KvoBrivoNr;
    uint8_t Firmware = 0;
    bool TVariant = false;    // runs as its temperature-only (or other) variant
    uint8_t VariantIndex = 0; // 1 "-T", 2 "-P" (a template variant counts as 1)
    TDecodingRules Rules;     // of Model at Firmware
    bool PuRecorder = false;  // the pasteurisation recorder (model 2 in this edition)
    bool Type0Burst = false;  // model 0 with the burst firmware

    // --- State of the pass --------------------------------------------------------------------
    TConversionState State;
    // The record being converted and the line counters (MeasurementNumber, LineCounter, ...).
    TPassRecord Record;
    // What the record converters reach: switches, out-of-range records, files, data sets.
    TRecordContext Context;
    int32_t ProgressStep = 5000;
    uint8_t ConversionFormat = 20;
    uint8_t ConductivityDegree = 5;
    bool StopFlag = false;
    bool PassFinished = false;

    // --- Files of the pass (owned by the output set; .DAT and .DAB in Context) ----------------
    TextWriter* Dac = nullptr;
    TextWriter* OorFile = nullptr;
    // Name of the input as the messages give it (the final name, never a temporary), and its
    // extension without the dot ("DAD").
    QString InputName;
    QString InputExt;
    // The raw reader over the input; set from the set-up on.
    TRawReader* Reader = nullptr;
    // The measurements that are written (range, connection-time filter).
    TConvertWindow Window;

    // --- Data sets without a converter of their own here (owned by the driver) ----------------
    TData* Voh = nullptr;
    TData* Bpi = nullptr;
    // The angle file of the 3-axis models, saved with the outputs of a finished pass.
    TA90Slot A90;

    // --- Data-file format of the pass (copied at set-up) ---------------------------------------
    TDataFileFormat Format;
    QChar FieldSeparator = u'\t';
};

// Reads the first group of a record into the reader's cells. False at the end of the raw data.
using TFirstGroupReader = bool (*)(TConversionPass& Pass);

// One conversion format of the dispatch table.
struct TConversionFormatEntry {
    uint8_t Code = 0;
    // Null: the format is not converted by this program; the set-up ends with False.
    TRecordConverter Converter = nullptr;
    // What the pass reads before the converter runs; null: the converter reads the whole record.
    TFirstGroupReader ReadFirstGroup = nullptr;
    // The pass converts the first temperature sample before the converter (unless the record
    // holds none: FirstTemperatureSampleDue).
    bool ConvertsT1First = false;
};

// What the format rules look at.
struct TFormatQuery {
    TLoggerType Model = KvoBrivoNr;
    uint8_t Firmware = 0;
    bool Type0BurstFirmware = false;
    bool TVariant = false;    // the model has a variant and runs as it
    uint8_t VariantIndex = 0; // as the conversion reads it (a template variant counts as 1)
    bool Has3DTilt = false;
};

// The conversion format code of a recorder: the first rule that applies (20 when none does).
uint8_t ConversionFormatFor(const TFormatQuery& Query);
// The query for a recorder of CurrentLogger's model.
TFormatQuery FormatQueryFor(const TRecorder& Recorder);
// The query for the current recorder.
TFormatQuery CurrentFormatQuery();
// The entry of a code (codes 1..20); 0 and codes above 20 give the entry of 20.
const TConversionFormatEntry& ConversionFormatEntry(uint8_t Code);
// Replaces the converter of a code, returning the one it had (tests, and the formats that plug
// in later).
TRecordConverter SetFormatConverter(uint8_t Code, TRecordConverter Converter);

// The angle switches a pass applies: at an upload the choices made for the retrieval
// (RetrieveSwitches), in a reconversion the reconvert definitions' (AngleSwitches).
TAngleSwitches PassAngleSwitches(const TRecorder& Recorder, bool Reconversion);

// Degree of the conductivity polynomial: 11 for model 10 and for firmware above 8 without the
// old ID-memory layout of model 6, else 5.
uint8_t ConductivityDegreeFor(TLoggerType Model, uint8_t Firmware, bool OldCtdLayout);

// Readers of the first group for the dispatch table.
bool ReadFirstGroup3(TConversionPass& Pass);
bool ReadFirstGroup2(TConversionPass& Pass);
// Format 8: nothing for a record that holds only sound.
bool ReadSoundFirstGroup(TConversionPass& Pass);

// --- Driver ---------------------------------------------------------------------------------------

// What the driver keeps across its passes.
struct TConversionRun {
    TConversionRun(const TConvertDataArgs& Args, TConversionOorRecords& Oor);
    ~TConversionRun();
    TConversionRun(const TConversionRun&) = delete;
    TConversionRun& operator=(const TConversionRun&) = delete;

    const TConvertDataArgs& Args;
    TConversionOorRecords& Oor;
    // The conversion settings of the run, copied from the program's instance when the run is
    // made: its passes and its report read this copy (PassSettings()), whatever changes the
    // program's instance meanwhile.
    TConversionSettings Settings;
    // Raw temperatures of pass 1 for the dive shift of pass 2.
    std::vector<uint16_t> History;
    // BPD, VOH, BPI, DAT, DAB (ConversionDataKinds); empty where the model has none.
    std::array<std::unique_ptr<TData>, 5> DataSets;
    // The output set of the latest pass; the driver commits the last one.
    std::unique_ptr<TConversionOutputs> Outputs;
    // The constants of pass 1 (pass 2 does not load them again, nor repeat their boxes).
    std::optional<TConversionState> Calibration;
    // The schedule of the latest pass.
    TMeasurementTimeState Schedule;
};

// Converts the raw data file of the measurement, read from Recorder. True when the last pass
// finished and every output replaced its earlier file. A failure has shown its message (a
// cancel shows none). The pass decodes the schedule's interval channel flags into Recorder,
// where its converters read them.
bool ConvertData(TRecorder& Recorder, const TConvertDataArgs& Args, TConversionOorRecords& Oor);

// One pass over the data of Recorder; RecordHistory is True in pass 1 (raw temperatures are
// kept for the dive shift), False in pass 2 (they are taken from the history with the shift).
// The pass writes into the run's output set; committing it is the driver's.
bool RunConversionPass(TRecorder& Recorder, TConversionRun& Run, bool RecordHistory);

// A second pass is needed for the dive shift: the schedule uses interval 1 only (every order
// entry 0 or 1) and interval 1 lasts exactly one second.
bool NeedsSecondPass(const TMeasurementTimeState& Schedule);
