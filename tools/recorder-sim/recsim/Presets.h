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
};

// The measuring preset's memory use: bytes held at data address (0, 12, 248).
inline constexpr int kMeasuringBytes = 3000;

// A new recorder of the model: identity from the model's code, firmware 14 (or the model's
// highest known), serial 1234, sequence 0, battery registers 1000, register 45 = 1, empty
// memory, a valid ID-memory CRC; asleep.
RecorderState MakeRecorder(Preset preset, const PresetOptions& options = {});
// Engine options that go with a preset (Silent never answers).
EngineOptions MakeOptions(Preset preset);

} // namespace recsim
