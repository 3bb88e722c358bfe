#pragma once
// A recorder data source (operations/LoggerSource implements it): the fixed number of bytes a
// recorder answers to one command.
#include <cstdint>
#include <vector>

class ILoggerSource {
public:
    virtual ~ILoggerSource() = default;
    // The answer's bytes, exactly the source's length; empty when the read failed (LastComError
    // tells why), never a part of an answer. Each result is the caller's own copy.
    virtual std::vector<uint8_t> Read() = 0;
};
