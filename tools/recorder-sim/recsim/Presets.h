#pragma once
// Ready-made recorders for the tests and the recorder-sim program.
#include "recsim/Calibration.h"
#include "recsim/Engine.h"
#include "recsim/GpsMemory.h"
#include "recsim/ModelFacts.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recsim {

enum class Preset { Idle, Measuring, WrongModel, Silent };

std::optional<Preset> ParsePreset(const std::string& name);

struct PresetOptions {
    int model = 2;
    std::optional<uint16_t> serial;
    std::optional<uint8_t> firmware;
    // Measuring preset: bytes of generated memory (default kMeasuringBytes) and the seed of
    // its counts (GenerateMeasurements).
    std::optional<uint32_t> memoryBytes;
    uint64_t seed = 1;
    // Measuring preset of model 2: the memory holds a pasteurisation run of known temperatures
    // and pressures, coded through the calibration and the measurement sequence written into
    // the ID memory (Calibration.h); CalibratedValues gives the values.
    // Model 6 (the CTD) too: known temperatures, pressures and salinities (Ctd.h); the tilt,
    // compass and logic P&R recorders (8, 11, 12, 14: TiltCompass.h), the 3-axis ones (17 to
    // 20: ThreeAxis.h), the Moorlin GT and ES (1, 30: InnerTemp.h) and TD (31: TdMemory.h).
    bool calibrated = false;
    // With calibrated model 6: the conductivity code the recorder's RAM holds as pending value
    // 3 (the variant "pending" writes 1234), so CalibratedValues ends with that measurement
    // when the memory ends after a cycle's first group (the default 3000 bytes do).
    std::optional<uint16_t> pendingConductivity;
    // With calibrated, firmware 13 or later: the channel byte of interval 1, whose records are
    // then temperature-only pairs between full records (CalibratedSequence::channelByte). By
    // default 3 at firmwares 13 to 15 and 1 (full records only) from 16.
    // The heart-rate recorders (23, 26, 29: HeartMemory.h): the burst interval's channel byte N
    // (default 3; 0: heart records only, the interval inactive).
    std::optional<uint8_t> pairChannel;
    // With calibrated, firmware 11 or later: the temperature-only variant (register 1 = 16),
    // every record two temperatures.
    bool temperatureOnly = false;
    // With calibrated model 6 or 25: the temperature-and-conductivity variant (register 1 = 64),
    // records without pressure (model 6: one group of T and C a measurement).
    bool conductivityVariant = false;
    // Flash recorders (models 25, 31): a second flash chip (register 11 = 2, bit 7 of register
    // 55) and the block count B of registers 50-51 (B = register 50 + 1, + 256 when register 51
    // is not 0); without it the registers stay 0 (B = 1).
    bool twoFlashChips = false;
    std::optional<uint16_t> flashBlocks;
    // With calibrated model 7: the recorder's program (CalibratedGpsScenario): "" or "secondary"
    // (the default), "primary", "swap", "sixty", "stdi".
    std::string gpsProgram;
    // The calibration date in ID registers 12-14 (day, month, year - 2000; the time of day is not
    // used). Unset: CalibrationDateBefore the preset's clock (01.01.24), so 09.10.23. A value
    // with day 0 writes zeros, a recorder that holds no calibration date.
    std::optional<ClockValue> calibrationDate;
};

// The simulated recorder was calibrated 12 weeks (84 days) before its clock starts: a date the
// battery's standing drain since then fits well within a full battery.
ClockValue CalibrationDateBefore(const ClockValue& clock);

// The measuring preset's memory use by default: bytes held at data address (0, 12, 248).
inline constexpr int kMeasuringBytes = 3000;

// A new recorder of the model: identity from the model's code, firmware 14 (or the model's
// highest known), serial 1234, sequence 0, battery registers 1000, register 45 = 1, empty
// memory, a valid ID-memory CRC; asleep.
// Measuring: register 45 = 0, register 47 = 7, memory of options.memoryBytes generated from
// options.seed and laid into the model's banks with their bank-end bytes (GenerateMeasurements,
// or GenerateCalibratedMemory when calibrated), and the data address for it in RAM and ID
// registers 48-50 (for the models that count their memory by banks; the others keep the
// address (0, 12, 248) and refuse an explicit memory size). Throws std::invalid_argument for a
// size no address reaches, and for calibrated memory of another model, pairs below firmware 13,
// pairs of the temperature-only variant, or that variant below firmware 11. The schedule is the
// scenario's where a calibrated one writes it, else WriteStartSchedule's.
RecorderState MakeRecorder(Preset preset, const PresetOptions& options = {});
// The sequence a calibrated measuring recorder of these options runs.
CalibratedSequence CalibratedSequenceFor(const PresetOptions& options);
// The known values in the memory of the calibrated measuring preset, measurement n at index
// n - 1: every measurement of its whole records. Throws as MakeRecorder.
std::vector<PhysicalValue> CalibratedValues(const PresetOptions& options);
// The GPS recorder (model 7) of the calibrated measuring preset: its scenario (the firmware of
// the options; 240 measurements 30 minutes apart from 28.02.24 22:00, an acquisition after every
// 3rd slot, good fixes in all four quarters of the globe between spoilt and empty ones; or the
// program options.gpsProgram names, docs/simulator.md) and the memory, ID image, values and
// positions it gives. Throws as MakeRecorder for another model or an unknown program.
GpsScenario CalibratedGpsScenario(const PresetOptions& options);
GpsMemory CalibratedGpsMemory(const PresetOptions& options);
// Engine options that go with a preset (Silent never answers).
// Writes into rid the schedule a start of one 60 s interval, 100 measurements, writes: the
// initiation time 1 January 2000, 00:00:00 (registers 18-23), then the intervals in the
// two-interval cycle (registers 66-72 and 74-80 alike) or in interval definition 1 of the
// firmware's layout (a word of seconds, a word of minutes with seconds, or hours, minutes and
// seconds).
void WriteStartSchedule(std::span<uint8_t> rid, const ModelFacts& facts, int firmware);

EngineOptions MakeOptions(Preset preset);

} // namespace recsim
