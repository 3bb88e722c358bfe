#pragma once
// Ready-made recorders for the tests and the recorder-sim program.
#include "recsim/Engine.h"

#include <optional>
#include <string>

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
};

// The measuring preset's memory use by default: bytes held at data address (0, 12, 248).
inline constexpr int kMeasuringBytes = 3000;

// A new recorder of the model: identity from the model's code, firmware 14 (or the model's
// highest known), serial 1234, sequence 0, battery registers 1000, register 45 = 1, empty
// memory, a valid ID-memory CRC; asleep.
// Measuring: register 45 = 0, register 47 = 7, memory of options.memoryBytes generated from
// options.seed, and the data address for it in RAM and ID registers 48-50 (for the models
// that count their memory by banks; the others keep the address (0, 12, 248) and refuse an
// explicit memory size). Throws std::invalid_argument for a size no address reaches.
RecorderState MakeRecorder(Preset preset, const PresetOptions& options = {});
// Engine options that go with a preset (Silent never answers).
EngineOptions MakeOptions(Preset preset);

} // namespace recsim
