#pragma once
// The link over a USB device. The box has no baud rate or power lines to set from here, and
// its reads run on the device's own 100 ms transfers, checking Delay between them, so the
// read deadlines of a serial port do not apply.
#include "link/CommunicationGeneral.h"
#include "link/Link.h"

#include <atomic>
#include <memory>

class UsbLink final : public ILink {
public:
    // Open from the start: the device was opened when it was selected.
    explicit UsbLink(std::shared_ptr<ICommunicationDevice> Device);

    bool Open(uint32_t Baud) override;
    void Close() override;
    bool IsOpen() const override;
    bool SetBaud(uint32_t Baud) override;
    bool SetDtr(bool On) override; // false: no such line
    bool SetRts(bool On) override; // false: no such line
    void Purge() override;
    bool Write(std::span<const uint8_t> Data) override;
    // Reading n bytes is the device's Read of High = n - 1 (259 bytes: one download block).
    std::size_t Read(std::span<uint8_t> Data, int TotalTimeoutMs, int InterByteTimeoutMs) override;
    void Abort() override;
    QString ErrorText() const override;

    const std::shared_ptr<ICommunicationDevice>& Device() const { return device_; }

private:
    std::shared_ptr<ICommunicationDevice> device_;
    std::atomic<bool> open_{false};
};
