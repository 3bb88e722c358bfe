/*
 * Hands the caller ownership of the source NewOnlineLoggerSource returns.
 */
#include "sequence/OnlineFactory.h"

std::unique_ptr<ILoggerSource> TOnlineFactory::CreateOnline(uint8_t RecorderType) {
    return NewOnlineLoggerSource(RecorderType);
}
