/*
 * Turns one command and a fixed reply length into a byte vector: Read calls the subclass's
 * Transfer, which fills IoBuffer, and copies the reply out. The factories pick the subclass by the
 * acknowledge flag or the device code.
 */
#include "operations/LoggerSource.h"

#include "link/Com4.h"

#include <algorithm>

TLoggerSource::TLoggerSource(uint8_t Command, int Length)
    : command_(Command), length_(static_cast<uint32_t>(std::max(Length, 0))) {}

std::vector<uint8_t> TLoggerSource::Read() {
    // The reply starts at IoBuffer[1], so the buffer must be longer than the length: 2 bytes need
    // at least 3. A failed or short read gives an empty vector.
    if (!Transfer() || Form2.IoBuffer.size() <= length_)
        return {};
    return {Form2.IoBuffer.begin() + 1, Form2.IoBuffer.begin() + 1 + static_cast<std::ptrdiff_t>(length_)};
}

bool TLoggerSourceNoAcknowledge::Transfer() {
    return ReadNoAck(Command(), Length());
}

bool TLoggerSourceAcknowledge::Transfer() {
    return ReadAcked(Command(), Length(), 0, false);
}

std::unique_ptr<ILoggerSource> NewLoggerSource(uint8_t Command, int Length, bool Acknowledge) {
    if (Acknowledge)
        return std::make_unique<TLoggerSourceAcknowledge>(Command, Length);
    return std::make_unique<TLoggerSourceNoAcknowledge>(Command, Length);
}

std::unique_ptr<ILoggerSource> NewOnlineLoggerSource(uint8_t DeviceCode) {
    constexpr int sampleLength = 2;
    switch (DeviceCode) {
    case 28:
        return NewLoggerSource(cmdOnlineSample2, sampleLength, true);
    case 29:
        return NewLoggerSource(cmdOnlineSample2, sampleLength, false);
    default:
        return nullptr;
    }
}
