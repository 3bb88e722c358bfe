#pragma once
// A recorder data source: the fixed number of bytes a recorder answers to one command, for
// consumers that need not know which read primitive the recorder wants. The acknowledged read
// serves current recorders, the read without acknowledge the legacy model-0 ones.
//
// Read runs the command primitives in the calling thread and goes through the program-wide
// IoBuffer: it must not run while another recorder command is under way.
#include "core/ILoggerSource.h"

#include <cstdint>
#include <memory>
#include <vector>

class TLoggerSource : public ILoggerSource {
public:
    // A negative length counts as 0.
    TLoggerSource(uint8_t Command, int Length);

    std::vector<uint8_t> Read() final;

    uint8_t Command() const { return command_; }
    uint32_t Length() const { return length_; }

protected:
    // Sends the command and reads Length bytes into IoBuffer[1..Length]; true on success.
    virtual bool Transfer() = 0;

private:
    uint8_t command_;
    uint32_t length_;
};

// The read without acknowledge of the legacy protocol.
class TLoggerSourceNoAcknowledge final : public TLoggerSource {
public:
    using TLoggerSource::TLoggerSource;

protected:
    bool Transfer() override;
};

class TLoggerSourceAcknowledge final : public TLoggerSource {
public:
    using TLoggerSource::TLoggerSource;

protected:
    bool Transfer() override;
};

std::unique_ptr<ILoggerSource> NewLoggerSource(uint8_t Command, int Length, bool Acknowledge);

// The source the online measurement of a device code reads: command 2 with 2 bytes for the
// model-0 codes, acknowledged for 28, without acknowledge for 29 (the legacy protocol); none for
// any other code.
std::unique_ptr<ILoggerSource> NewOnlineLoggerSource(uint8_t DeviceCode);
