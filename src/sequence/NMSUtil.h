#pragma once
// The start-time rule every sequence dialog applies when it stores its start.
#include "platform/DateTime.h"

class TNMSUtil {
public:
    // The earliest start is now cut to the whole minute plus 4 minutes. An earlier start is
    // replaced by it and the "Start time correction" notice shows the new start with the single
    // interval; true when corrected.
    static bool CheckStartTime(TDateTime& StartDateTime);
    // trunc(now x 1440 + 4) / 1440.
    static TDateTime EarliestStart();
};
