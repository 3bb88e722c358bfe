#include "core/EstimateRecords.h"

TCD_SET NmsCalcData;
TMBC_RES NmsCalcResult;
Extended NmsWeeklyUsage = 0;
