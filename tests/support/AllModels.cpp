/*
 * Casts each index below LoggerTypeCount, so the enum's values must run from 0 without gaps.
 */
#include "support/AllModels.h"

RArrayOfLoggerType AllModels() {
    RArrayOfLoggerType models;
    for (int m = 0; m < LoggerTypeCount; ++m)
        models.push_back(static_cast<TLoggerType>(m));
    return models;
}
