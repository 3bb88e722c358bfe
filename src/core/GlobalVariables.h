#pragma once
// The one small program-wide place: the data paths (production mode in ProductionMode.h). The
// edition is in EditionNames, the current model choice in CurrentLogger, the recorder in
// RecorderBase/Recorder.
// No lock: one recorder operation runs at a time, and its caller joins the worker before it
// reads what the worker left here.
#include "core/LoggerType.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// --- Program and paths ------------------------------------------------------------------

extern QString TypeDataDir;   // data folder of the current model, without trailing separator
extern QString StartBasePath; // base path of the sequence just started

