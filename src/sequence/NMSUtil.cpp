#include "sequence/NMSUtil.h"

#include "core/MB.h"
#include "sequence/NmsDefinition.h"

#include <cmath>

TDateTime TNMSUtil::EarliestStart() {
    return std::trunc(Now() * 1440.0 + 4.0) / 1440.0;
}

bool TNMSUtil::CheckStartTime(TDateTime& StartDateTime) {
    const TDateTime earliest = EarliestStart();
    if (StartDateTime >= earliest)
        return false;
    StartDateTime = earliest;
    const double day = std::floor(earliest);
    ShowStartNoticeInterval(QStringLiteral("Start time correction"),
                            QStringLiteral("The Start time must be set to at least 3 minutes future value"),
                            QStringLiteral("The start time was changed to current time + 3 minutes"), day,
                            earliest - day, NmsSingleInterval.Hours, NmsSingleInterval.Minutes,
                            NmsSingleInterval.Seconds);
    return true;
}
