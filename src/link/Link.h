#pragma once
// A byte link to the communication box: a serial port, a pseudo-terminal, the USB box or,
// in tests, the recorder simulator. Calls come from any one thread at a time, except
// Abort, which comes from the GUI thread while a worker waits in Read or Write.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

enum class TLinkError { Overrun, InputOverflow };

class ILink {
public:
    virtual ~ILink() = default;

    // Opens at Baud, 8 data bits, no parity, one stop bit, no flow control.
    // False with ErrorText() (port name and reason) when the port cannot be opened.
    virtual bool Open(uint32_t Baud) = 0;
    virtual void Close() = 0; // never throws
    virtual bool IsOpen() const = 0;
    virtual bool SetBaud(uint32_t Baud) = 0;
    // False when the line could not be set (a pseudo-terminal has none): not an error.
    virtual bool SetDtr(bool On) = 0;
    virtual bool SetRts(bool On) = 0;
    // Drops unread input and unsent output.
    virtual void Purge() = 0;
    // Sends every byte; false when the link failed (device gone). Writes go out even while
    // the wait is aborted: the abort byte of a download must reach the recorder.
    virtual bool Write(std::span<const uint8_t> Data) = 0;
    // Reads up to Data.size() bytes. Returns when all have come, when TotalTimeoutMs has
    // passed since the call, when InterByteTimeoutMs has passed without a byte, when the
    // device is gone, or at once while Delay is aborted. Returns the bytes read.
    virtual std::size_t Read(std::span<uint8_t> Data, int TotalTimeoutMs, int InterByteTimeoutMs) = 0;
    // Wakes a pending Read so that it notices the abort; called by Delay.Abort.
    virtual void Abort() = 0;
    virtual QString ErrorText() const = 0;

    // Overrun and input-overflow reports of the port, raised on whichever thread noticed them.
    std::function<void(TLinkError)> OnError;
};
