#pragma once
// The byte-stream interface of a device the command layer can talk through besides a
// serial port (the USB box). Holders share it through std::shared_ptr; the device closes
// when the last holder lets go.
#include <cstdint>
#include <span>

class ICommunicationDevice {
public:
    virtual ~ICommunicationDevice() = default;

    // Sends Buffer[0..Count-1] (Count is bounded by High + 1 and by the buffer) in one
    // transfer to the small OUT endpoint. Returns the bytes sent, also after a time-out;
    // 0 on a library error.
    virtual int Write(std::span<const uint8_t> Buffer, int High, int Count) = 0;
    // Fills Buffer[0..High] (High bounded by the buffer). High = 258 reads a download block:
    // one 256-byte packet, counted with the 3 bytes USB does not carry (0 when nothing came).
    // Otherwise byte by byte until full or until 31 transfers in a row bring nothing, or at
    // once while Delay is aborted. Returns the bytes received.
    virtual int Read(std::span<uint8_t> Buffer, int High) = 0;
    // As Write, to the 64-byte packet OUT endpoint.
    virtual int WritePacket(std::span<const uint8_t> Buffer, int High, int Count) = 0;
    // One transfer from the packet IN endpoint into Buffer[0..Count-1]; returns the bytes
    // received, never more than fit.
    virtual int ReadPacket(std::span<uint8_t> Buffer, int Count) = 0;
    // Resets the device; throws AppError "Unable to reset USB device".
    virtual void Reset() = 0;
    // Drains both IN endpoints; returns the bytes discarded.
    virtual int Purge() = 0;
};
