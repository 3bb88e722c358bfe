#pragma once
// A recorder attached through the USB box: an opened, claimed libusb device offering the
// byte-stream interface. The box has small bulk endpoints (1 or 8 bytes) carrying the byte
// protocol, and 64-byte bulk endpoints carrying download blocks without their trailer.
#include "link/CommunicationGeneral.h"
#include "link/LibusbxPro.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

class TUsbDevice final : public ICommunicationDevice {
public:
    static constexpr unsigned int ReadTimeoutMs = 100;
    static constexpr unsigned int WriteTimeoutMs = 100;
    static constexpr unsigned int DrainTimeoutMs = 10;
    // Empty one-byte transfers in a row that end a byte-wise read (3000 ms / 100 ms + 1).
    static constexpr int MaxEmptyTransfers = 3000 / ReadTimeoutMs + 1;
    // A download block over USB: 256 data bytes, the block number and check bytes not sent.
    static constexpr int BlockHigh = 258;
    static constexpr int BlockDataBytes = 256;
    // Purge gives up on an endpoint that keeps sending after this many bytes.
    static constexpr int MaxDrainBytes = 65536;

    // Opens, finds the endpoints and claims the interface; throws AppError with the reason.
    TUsbDevice(libusb_device* Device, std::shared_ptr<TLibusbxPro> Library);
    ~TUsbDevice() override;
    TUsbDevice(const TUsbDevice&) = delete;
    TUsbDevice& operator=(const TUsbDevice&) = delete;

    int Write(std::span<const uint8_t> Buffer, int High, int Count) override;
    int Read(std::span<uint8_t> Buffer, int High) override;
    int WritePacket(std::span<const uint8_t> Buffer, int High, int Count) override;
    int ReadPacket(std::span<uint8_t> Buffer, int Count) override;
    void Reset() override;
    int Purge() override;

    int InterfaceNumber() const { return interfaceNumber_; }
    uint8_t SmallInEndpoint() const { return smallIn_; }
    uint8_t SmallOutEndpoint() const { return smallOut_; }
    uint8_t PacketInEndpoint() const { return packetIn_; }
    uint8_t PacketOutEndpoint() const { return packetOut_; }

private:
    void Open();
    void Release();
    int WriteTo(uint8_t Endpoint, std::span<const uint8_t> Buffer, int High, int Count);
    int DrainEndpoint(uint8_t Endpoint, int BufferSize);

    std::mutex mutex_;
    std::shared_ptr<TLibusbxPro> library_;
    libusb_device* device_ = nullptr;
    bool deviceRef_ = false;
    libusb_device_handle* handle_ = nullptr;
    bool claimed_ = false;
    int interfaceNumber_ = 0;
    uint8_t smallIn_ = 0;
    uint8_t smallOut_ = 0;
    uint8_t packetIn_ = 0;
    uint8_t packetOut_ = 0;
};

// Opens Device through the program-wide library; throws AppError as TUsbDevice does.
std::shared_ptr<ICommunicationDevice> OpenUsbDevice(libusb_device* Device);
std::shared_ptr<ICommunicationDevice> OpenUsbDevice(libusb_device* Device, std::shared_ptr<TLibusbxPro> Library);
