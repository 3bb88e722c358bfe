#pragma once
// The data source of an on-line recorder for the sequence dialogs: the device-code table of the
// online measurement, so there is one table of commands 28/29.
#include "operations/LoggerSource.h"

#include <cstdint>
#include <memory>

class TOnlineFactory {
public:
    // Model 28: command 2, two bytes, acknowledged; 29 the same without acknowledge; else none.
    static std::unique_ptr<ILoggerSource> CreateOnline(uint8_t RecorderType);
};
