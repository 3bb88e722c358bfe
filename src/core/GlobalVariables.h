#pragma once
// Program-wide plain data: production mode and the data paths; for now also the memory images
// and the flags the connect sequence derives from a recorder.
// No lock: one recorder operation runs at a time, and its caller joins the worker before it
// reads what the worker left here.
#include "core/LoggerType.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// --- State of the connected recorder ---------------------------------------------------

extern bool RecorderOnline;

// The connected variant: 1 "-T", 2 "-P", 3 and 4 the two conductivity-temperature variants.
extern uint8_t VariantIndex;
// Suffix, or for 3 and 4 the replacement name, per VariantIndex.
extern const std::array<QString, 5> VariantSuffixes;
// The VariantSuffixes entry, empty for an index beyond the table.
QString VariantSuffix(int index);

// The recorder has the older, shorter ID memory. Entries in this order: model 6, 19, 23, 1.
extern std::array<bool, 4> OldRidLayoutFlags;
// The ID-memory length for each OldRidLayoutFlags entry, same order.
inline constexpr std::array<uint16_t, 4> OldRidLengths{475, 575, 200, 397};
// The OldRidLayoutFlags entry of a model: only models 6, 19, 23 and 1 have one.
std::optional<int> OldRidLayoutIndex(TLoggerType model);

// The recorder has the extended memory ("-ex"). Entries: model 5, model 2, model 25,
// then the two flags of model 0.
extern std::array<bool, 5> EepromExtFlags;
inline constexpr int EepromExtModel5 = 0;
inline constexpr int EepromExtModel2 = 1;
inline constexpr int EepromExtModel25 = 2;
inline constexpr int EepromExtModel0First = 3;
inline constexpr int EepromExtModel0Second = 4;

// Model 0 with serial number 549 or lower: the legacy protocol.
extern bool LegacyProtocol;

// --- Program and paths ------------------------------------------------------------------

extern bool ProductionMode;
extern QString TypeDataDir;   // data folder of the current model, without trailing separator
extern QString StartBasePath; // base path of the sequence just started

// --- Memory images ----------------------------------------------------------------------
// Register n of an image is index n; index 0 is not used. Empty until sized for a model.

extern std::vector<uint8_t> RidImage;     // ID memory of the recorder
extern std::vector<uint8_t> MidImage;     // ID memory as stored with the measurement
extern std::vector<uint8_t> RidReadImage; // ID memory read back by a start
extern std::vector<uint8_t> SettingsImage;
extern std::vector<uint8_t> MedImage;
extern std::vector<uint8_t> RbdImage; // backup image of the recorder
extern std::vector<uint8_t> MddImage;

// Sizes every image to the model's RidLength + 1. Existing bytes are kept, new ones are 0.
void ResizeMemoryImages(TLoggerType model);
