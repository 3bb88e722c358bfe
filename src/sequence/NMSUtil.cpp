#include "sequence/NMSUtil.h"

#include "core/MB.h"
#include "sequence/NmsDefinition.h"

#include <cmath>

TDateTime TNMSUtil::EarliestStart() {
    return std::trunc(Now() * 1440.0 + 4.0) / 1440.0;
}

bool TNMSUtil::CheckStartTime(TDateTime& StartDateTime) {
    const TDateTime earliest = EarliestStart();
    // Compared in milliseconds: the frame's whole minute and the earliest one are built by
    // different sums and may differ in the last bit.
    if (std::llround(StartDateTime * 86400000.0) >= std::llround(earliest * 86400000.0))
        return false;
    StartDateTime = earliest;
    const double day = std::floor(earliest);
    ShowStartNoticeInterval(QStringLiteral("Start time correction"),
                            QStringLiteral("The Start time must be set to at least 3 minutes future value"),
                            QStringLiteral("The start time was changed to current time + 3 minutes"), day,
                            earliest - day, NmsDefinition().NmsSingleInterval.Hours,
                            NmsDefinition().NmsSingleInterval.Minutes,
                            NmsDefinition().NmsSingleInterval.Seconds);
    return true;
}
