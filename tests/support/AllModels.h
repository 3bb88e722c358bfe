#pragma once
#include "core/LoggerType.h"

// Every recorder model, in table order: for a CurrentLogger that may take any of them.
RArrayOfLoggerType AllModels();
