#pragma once
// Which online window or frame "&Online Measurements" uses for a model (first match wins).
#include "core/LoggerType.h"
#include "live/OnlineFrames.h"
#include "live/OnlineFile.h"

struct TOnlineChoice {
    bool IsFrame = false;
    TOnlineRoutine Routine = TOnlineRoutine::TempDepth;
    TOnlineFrameKind Frame = TOnlineFrameKind::TD;
};

TOnlineChoice OnlineChoiceFor(int Model, bool TVariant, int Edition);
