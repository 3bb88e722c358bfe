#pragma once
// The part of the recorder value (recorder/Recorder.h, TRecorder) that the core and the link
// read and set: whether a recorder answers, its variant and memory flags, and its memory images.
// TRecorder derives from it, and the recorder layer hands its one value to RecorderBase(), so
// core and link code reach the same members that the layers above reach through
// CurrentRecorder(). No lock: one recorder operation runs at a time, and its caller joins the
// worker before it reads what the worker left here.
#include "core/LoggerType.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct TRecorderBase {
    bool RecorderOnline = false;

    // The connected variant: 1 "-T", 2 "-P", 3 and 4 the two conductivity-temperature variants.
    uint8_t VariantIndex = 0;
    // The recorder has the older, shorter ID memory. Entries in this order: model 6, 19, 23, 1.
    std::array<bool, 4> OldRidLayoutFlags{};
    // The recorder has the extended memory ("-ex"). Entries: model 5, model 2, model 25,
    // then the two flags of model 0 (indices EepromExtModel5 ... below).
    std::array<bool, 5> EepromExtFlags{};
    // Model 0 with serial number 549 or lower: the legacy protocol.
    bool LegacyProtocol = false;

    // Memory images. Register n of an image is index n; index 0 is not used. Empty until sized
    // for a model (ResizeMemoryImages).
    std::vector<uint8_t> RidImage;     // ID memory of the recorder
    std::vector<uint8_t> MidImage;     // ID memory as stored with the measurement
    std::vector<uint8_t> RidReadImage; // ID memory read back by a start
    std::vector<uint8_t> SettingsImage;
    std::vector<uint8_t> MedImage;
    std::vector<uint8_t> RbdImage; // backup image of the recorder
    std::vector<uint8_t> MddImage;
};

// The recorder value's base part: the recorder layer's CurrentRecorder() once it has registered
// it (before main), else a value of its own for a program without the recorder layer.
TRecorderBase& RecorderBase();
// Called once by the recorder layer with its one value.
void SetRecorderBase(TRecorderBase& Value);

// Sizes every image to the model's RidLength + 1. Existing bytes are kept, new ones are 0.
void ResizeMemoryImages(TLoggerType model);

// Suffix, or for 3 and 4 the replacement name, per VariantIndex.
extern const std::array<QString, 5> VariantSuffixes;
// The VariantSuffixes entry, empty for an index beyond the table.
QString VariantSuffix(int index);

// The ID-memory length for each OldRidLayoutFlags entry, same order.
inline constexpr std::array<uint16_t, 4> OldRidLengths{475, 575, 200, 397};
// The OldRidLayoutFlags entry of a model: only models 6, 19, 23 and 1 have one.
std::optional<int> OldRidLayoutIndex(TLoggerType model);

inline constexpr int EepromExtModel5 = 0;
inline constexpr int EepromExtModel2 = 1;
inline constexpr int EepromExtModel25 = 2;
inline constexpr int EepromExtModel0First = 3;
inline constexpr int EepromExtModel0Second = 4;
