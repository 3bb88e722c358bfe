#pragma once
// The loaders the main window and the register dumps use to read a recorder's image files
// into the recorder value's images. An ID-type file is loaded only when its size is the current
// model's RidLength or the older, shorter length of its model group; any other size leaves
// the image as it was. Nothing is ever read past an image. The failure reason (path and
// cause) is kept for ImageLoadErrorText().
#include "core/LoggerType.h"
#include "platform/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The OldRidLayoutFlags entry of a model's group for files: model 1 -> 3; models 6 and 10 -> 0;
// model 19 -> 1; models 23 and 29 -> 2. None for the other models.
std::optional<int> OldRidLayoutGroupIndex(TLoggerType model);

// Reads FileName into Image[1..n] when its size n is RidLength of Model or the group's old
// length, and zeroes the image beyond n; the length through Length. False, Image unchanged,
// for a missing or unreadable file, any other size, or an image too short for n.
bool LoadRecorderImage(const QString& FileName, TLoggerType Model, std::vector<uint8_t>& Image,
                       int* Length = nullptr);

// RidImage from an ID-memory file; on success RidFileDate/RidFileDateText := the file's time.
bool LoadRidImage(const QString& FileName);
// MidImage from a measurement's ID file.
bool LoadMidImage(const QString& FileName);
// RbdImage from the recorder's backup image.
bool LoadRbdImage(const QString& FileName);
// MedImage from a .MED, .MDD or .RDD file; sets the group's OldRidLayoutFlags entry for the
// old length and clears it for RidLength.
bool LoadRegisterImage(const QString& FileName);
// IoBuffer from a .MRD file (at most the buffer). False for a missing or unreadable file, and
// then the RAM-state values are cleared. A file of at least RamLength bytes also sets PorFault
// and, for model 32, FumaroRamSettings.
bool LoadRamImage(const QString& FileName);
// PorFault false and FumaroRamSettings zero.
void ResetRamStateValues();

QString ImageLoadErrorText();

// Every variable of this module back to its start value. For tests.
void ResetImageLoad();
