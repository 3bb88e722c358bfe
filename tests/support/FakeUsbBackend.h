#pragma once
// A libusb stand-in for tests: devices with the descriptors and endpoints a test gives them,
// IN data queued by the test or served by the simulator's USB box, transfers timed on the
// installed clock (a VirtualClock makes a 100 ms time-out take no real time), and failures
// injected per call. Device and handle pointers stay valid for the fake's lifetime.
#include "link/Libusbx.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace recsim {
class UsbBox;
}

// The device end of the endpoints, packet by packet.
class IFakeUsbPeer {
public:
    virtual ~IFakeUsbPeer() = default;
    virtual void Out(int64_t NowMs, uint8_t Endpoint, std::span<const uint8_t> Data) = 0;
    virtual std::optional<std::vector<uint8_t>> In(int64_t NowMs, uint8_t Endpoint) = 0;
    virtual std::optional<int64_t> NextInMs(int64_t NowMs, uint8_t Endpoint) = 0;
    virtual bool Gone() const = 0;
};

struct FakeUsbDevice {
    libusb_device_descriptor descriptor{};
    // Bulk endpoints of interface 0, alternate setting 0.
    std::vector<libusb_endpoint_descriptor> endpoints;
    int interfaces = 1;
    int interfaceNumber = 0;
    int configuration = 1;

    // Injected failures (0: none).
    int descriptorError = 0;
    int openError = 0;
    int configurationError = 0;
    int configDescriptorError = 0;
    int claimError = 0;
    int resetError = 0;
    bool kernelDriverActive = false;
    // OUT transfers take at most this many bytes more, then time out.
    std::optional<int> outLimit;

    // What happened.
    int refs = 0;
    int opens = 0;
    int closes = 0;
    int claims = 0;
    int releases = 0;
    int detaches = 0;
    int resets = 0;
    bool gone = false;
    std::map<uint8_t, int> inTransfers;          // by endpoint
    std::map<uint8_t, std::vector<uint8_t>> out; // bytes the host sent, by endpoint

    // The device side: the fake's own packet queues unless a peer is attached.
    std::map<uint8_t, std::deque<std::pair<int64_t, std::vector<uint8_t>>>> inQueue;
    IFakeUsbPeer* peer = nullptr;
};

class FakeUsbBackend final : public IUsbBackend {
public:
    static constexpr uint8_t SmallIn = 0x81, SmallOut = 0x01, PacketIn = 0x82, PacketOut = 0x02;

    FakeUsbBackend();
    ~FakeUsbBackend() override;

    // A recorder box: vendor 04d8, product f647, small (8) and packet (64) bulk endpoint pairs.
    FakeUsbDevice& AddDevice(uint16_t BcdDevice, uint16_t VendorId = 0x04D8, uint16_t ProductId = 0xF647);
    // Unplugs: no longer listed, every call on it fails with LIBUSB_ERROR_NO_DEVICE.
    void RemoveDevice(FakeUsbDevice& Device);
    static libusb_endpoint_descriptor Endpoint(uint8_t Address, uint16_t MaxPacket, uint8_t Type = 2);
    libusb_device* Handle(FakeUsbDevice& Device);
    // A packet the device sends on Endpoint, ready from AtMs.
    void QueueIn(FakeUsbDevice& Device, uint8_t Endpoint, std::vector<uint8_t> Packet, int64_t AtMs = 0);
    // Routes the device's endpoints into the box (which outlives the routing).
    void AttachUsbBox(FakeUsbDevice& Device, recsim::UsbBox& Box);

    int initError = 0;
    int inits = 0;
    int exits = 0;
    // Config descriptors handed out and not freed.
    int openConfigDescriptors() const;

    int Init() override;
    void Exit() override;
    ssize_t GetDeviceList(libusb_device*** List) override;
    void FreeDeviceList(libusb_device** List, int UnrefDevices) override;
    libusb_device* RefDevice(libusb_device* Device) override;
    void UnrefDevice(libusb_device* Device) override;
    int GetDeviceDescriptor(libusb_device* Device, libusb_device_descriptor* Descriptor) override;
    int GetConfigDescriptor(libusb_device* Device, uint8_t ConfigIndex, libusb_config_descriptor** Config) override;
    void FreeConfigDescriptor(libusb_config_descriptor* Config) override;
    int Open(libusb_device* Device, libusb_device_handle** Handle) override;
    void Close(libusb_device_handle* Handle) override;
    int GetConfiguration(libusb_device_handle* Handle, int* Config) override;
    int KernelDriverActive(libusb_device_handle* Handle, int Interface) override;
    int DetachKernelDriver(libusb_device_handle* Handle, int Interface) override;
    int ClaimInterface(libusb_device_handle* Handle, int Interface) override;
    int ReleaseInterface(libusb_device_handle* Handle, int Interface) override;
    int ResetDevice(libusb_device_handle* Handle) override;
    int BulkTransfer(libusb_device_handle* Handle, uint8_t Endpoint, uint8_t* Data, int Length, int* Transferred,
                     unsigned int TimeoutMs) override;

private:
    struct Node;
    struct Config;
    Node* FromDevice(libusb_device* Device);
    Node* FromHandle(libusb_device_handle* Handle);
    int MaxPacket(const FakeUsbDevice& Device, uint8_t Endpoint) const;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::map<libusb_config_descriptor*, std::unique_ptr<Config>> configs_;
    std::vector<std::unique_ptr<IFakeUsbPeer>> adapters_;
    std::map<libusb_device**, std::vector<libusb_device*>> lists_;
};
