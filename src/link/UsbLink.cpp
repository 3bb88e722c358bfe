/*
 * Adapts an already opened USB device to the link interface. The open_ flag gates transfers and is
 * true only with a device present, so they need no null check of their own.
 */
#include "link/UsbLink.h"

#include <algorithm>
#include <climits>

UsbLink::UsbLink(std::shared_ptr<ICommunicationDevice> Device)
    : device_(std::move(Device)), open_(device_ != nullptr) {}

// The rate is ignored. Opening again after Close works because the device was kept.
bool UsbLink::Open(uint32_t) {
    open_ = device_ != nullptr;
    return open_;
}

// Only blocks further transfers; the device stays claimed while a pointer to it is held.
void UsbLink::Close() { open_ = false; }

bool UsbLink::IsOpen() const { return open_; }

bool UsbLink::SetBaud(uint32_t) { return true; }

bool UsbLink::SetDtr(bool) { return false; }

bool UsbLink::SetRts(bool) { return false; }

void UsbLink::Purge() {
    if (open_)
        device_->Purge();
}

bool UsbLink::Write(std::span<const uint8_t> Data) {
    if (Data.empty())
        return true;
    if (!open_ || Data.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const int count = static_cast<int>(Data.size());
    // A partial write counts as failure.
    return device_->Write(Data, count - 1, count) == count;
}

std::size_t UsbLink::Read(std::span<uint8_t> Data, int, int) {
    if (!open_ || Data.empty())
        return 0;
    const int high = static_cast<int>(std::min<std::size_t>(Data.size(), INT_MAX) - 1);
    const int got = device_->Read(Data, high);
    // Keeps a negative count from turning into a huge size.
    return static_cast<std::size_t>(std::clamp(got, 0, high + 1));
}

// The device's read checks Delay between its transfers; nothing to cut here.
void UsbLink::Abort() {}

QString UsbLink::ErrorText() const {
    return device_ ? QString() : QStringLiteral("USB device not found");
}
