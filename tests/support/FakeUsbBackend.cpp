/*
 * Plays the part of libusb in memory: device, handle, list and descriptor pointers are addresses
 * inside its own objects, looked up again when a call brings one back. Calls answer under mutex_
 * from the FakeUsbDevice fields, which inject errors and count what happened. Bulk OUT transfers
 * record bytes and pass them to a peer if there is one; bulk IN transfers gather packets from the
 * peer or the queues, waiting on cv_ by the installed clock. QueueIn and RemoveDevice notify cv_
 * so that a waiting transfer looks again.
 */
#include "support/FakeUsbBackend.h"

#include "UsbBox.h"
#include "platform/Clock.h"

#include <algorithm>
#include <limits>

// A node's own address serves as its libusb_device pointer. Nodes are held by unique_ptr, so
// growing nodes_ moves neither that address, the handle, nor the reference AddDevice returned.
struct FakeUsbBackend::Node {
    FakeUsbDevice device;
    char handleTag = 0; // its address is the device's handle
};

// Owns a whole descriptor tree in one allocation. The descriptors point at each other inside it,
// so it must stay where it was built until it is freed.
struct FakeUsbBackend::Config {
    libusb_config_descriptor descriptor{};
    libusb_interface interface{};
    libusb_interface_descriptor setting{};
    std::vector<libusb_endpoint_descriptor> endpoints;
};

namespace {

// Forwards endpoint traffic to a simulated box. It keeps only a reference, so the box must outlive
// its use here.
class BoxPeer final : public IFakeUsbPeer {
public:
    explicit BoxPeer(recsim::UsbBox& box) : box_(box) {}
    void Out(int64_t NowMs, uint8_t Endpoint, std::span<const uint8_t> Data) override { box_.Out(NowMs, Endpoint, Data); }
    std::optional<std::vector<uint8_t>> In(int64_t NowMs, uint8_t Endpoint) override { return box_.In(NowMs, Endpoint); }
    std::optional<int64_t> NextInMs(int64_t NowMs, uint8_t Endpoint) override { return box_.NextInMs(NowMs, Endpoint); }
    bool Gone() const override { return box_.Disconnected(); }

private:
    recsim::UsbBox& box_;
};

} // namespace

FakeUsbBackend::FakeUsbBackend() = default;
FakeUsbBackend::~FakeUsbBackend() = default;

libusb_endpoint_descriptor FakeUsbBackend::Endpoint(uint8_t Address, uint16_t MaxPacket, uint8_t Type) {
    libusb_endpoint_descriptor e{};
    e.bLength = LIBUSB_DT_ENDPOINT_SIZE;
    e.bDescriptorType = LIBUSB_DT_ENDPOINT;
    e.bEndpointAddress = Address;
    e.bmAttributes = Type;
    e.wMaxPacketSize = MaxPacket;
    return e;
}

FakeUsbDevice& FakeUsbBackend::AddDevice(uint16_t BcdDevice, uint16_t VendorId, uint16_t ProductId) {
    std::lock_guard lock(mutex_);
    auto node = std::make_unique<Node>();
    FakeUsbDevice& d = node->device;
    d.descriptor.bLength = LIBUSB_DT_DEVICE_SIZE;
    d.descriptor.bDescriptorType = LIBUSB_DT_DEVICE;
    d.descriptor.idVendor = VendorId;
    d.descriptor.idProduct = ProductId;
    d.descriptor.bcdDevice = BcdDevice;
    d.descriptor.bNumConfigurations = 1;
    d.endpoints = {Endpoint(SmallIn, 8), Endpoint(SmallOut, 8), Endpoint(PacketIn, 64), Endpoint(PacketOut, 64)};
    nodes_.push_back(std::move(node));
    return d;
}

void FakeUsbBackend::RemoveDevice(FakeUsbDevice& Device) {
    {
        // Set under the mutex, so a transfer cannot miss the change between testing gone and
        // starting to wait.
        std::lock_guard lock(mutex_);
        Device.gone = true;
    }
    cv_.notify_all();
}

// Gives the pointer without adding a reference, unlike GetDeviceList and RefDevice. A device that
// is not in nodes_ gives null.
libusb_device* FakeUsbBackend::Handle(FakeUsbDevice& Device) {
    std::lock_guard lock(mutex_);
    for (auto& node : nodes_)
        if (&node->device == &Device)
            return reinterpret_cast<libusb_device*>(node.get());
    return nullptr;
}

// Packets leave in the order queued, not by time: one due at 50 followed by one due at 10 holds
// the second back until 50.
void FakeUsbBackend::QueueIn(FakeUsbDevice& Device, uint8_t Endpoint, std::vector<uint8_t> Packet, int64_t AtMs) {
    {
        std::lock_guard lock(mutex_);
        Device.inQueue[Endpoint].emplace_back(AtMs, std::move(Packet));
    }
    cv_.notify_all();
}

// Once a peer is set, IN transfers no longer look at inQueue. The adapter stays in adapters_ until
// the backend is destroyed, because the device holds only a raw pointer to it.
void FakeUsbBackend::AttachUsbBox(FakeUsbDevice& Device, recsim::UsbBox& Box) {
    std::lock_guard lock(mutex_);
    adapters_.push_back(std::make_unique<BoxPeer>(Box));
    Device.peer = adapters_.back().get();
}

int FakeUsbBackend::openConfigDescriptors() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(configs_.size());
}

// Compares addresses without following the pointer, so a null or unknown one simply gives null.
// The caller must already hold mutex_, which is not recursive and so cannot be locked again here.
FakeUsbBackend::Node* FakeUsbBackend::FromDevice(libusb_device* Device) {
    for (auto& node : nodes_)
        if (reinterpret_cast<libusb_device*>(node.get()) == Device)
            return node.get();
    return nullptr;
}

// Same rules as FromDevice, but matches the address of handleTag.
FakeUsbBackend::Node* FakeUsbBackend::FromHandle(libusb_device_handle* Handle) {
    for (auto& node : nodes_)
        if (reinterpret_cast<libusb_device_handle*>(&node->handleTag) == Handle)
            return node.get();
    return nullptr;
}

int FakeUsbBackend::MaxPacket(const FakeUsbDevice& Device, uint8_t Endpoint) const {
    // The low 11 bits hold the packet size: 0x0840 gives 0x40, or 64. The minimum of 1 makes an
    // empty packet count as short even when the size is given as 0.
    for (const auto& e : Device.endpoints)
        if (e.bEndpointAddress == Endpoint)
            return std::max(1, e.wMaxPacketSize & 0x7FF);
    return 64;
}

int FakeUsbBackend::Init() {
    std::lock_guard lock(mutex_);
    // Counted even when initError makes the call fail.
    ++inits;
    return initError;
}

void FakeUsbBackend::Exit() {
    std::lock_guard lock(mutex_);
    ++exits;
}

ssize_t FakeUsbBackend::GetDeviceList(libusb_device*** List) {
    std::lock_guard lock(mutex_);
    std::vector<libusb_device*> devices;
    for (auto& node : nodes_) {
        // Unplugged devices keep their node, so old pointers can still be looked up, but they drop
        // out of new lists.
        if (node->device.gone)
            continue;
        ++node->device.refs;
        devices.push_back(reinterpret_cast<libusb_device*>(node.get()));
    }
    const auto count = static_cast<ssize_t>(devices.size());
    // The closing null is not part of the count: two devices give a count of 2 and three entries.
    devices.push_back(nullptr);
    std::vector<libusb_device*> stored = std::move(devices);
    // Moving a vector keeps its buffer, so this address remains valid as both the caller's list
    // and the map key after the emplace.
    libusb_device** key = stored.data();
    lists_.emplace(key, std::move(stored));
    *List = key;
    return count;
}

// A list that is not on record, such as one already freed, is ignored, so its references are not
// dropped twice.
void FakeUsbBackend::FreeDeviceList(libusb_device** List, int UnrefDevices) {
    std::lock_guard lock(mutex_);
    const auto it = lists_.find(List);
    if (it == lists_.end())
        return;
    if (UnrefDevices)
        for (libusb_device* d : it->second)
            if (Node* node = d ? FromDevice(d) : nullptr)
                --node->device.refs;
    lists_.erase(it);
}

libusb_device* FakeUsbBackend::RefDevice(libusb_device* Device) {
    std::lock_guard lock(mutex_);
    if (Node* node = FromDevice(Device))
        ++node->device.refs;
    return Device;
}

void FakeUsbBackend::UnrefDevice(libusb_device* Device) {
    std::lock_guard lock(mutex_);
    if (Node* node = FromDevice(Device))
        --node->device.refs;
}

int FakeUsbBackend::GetDeviceDescriptor(libusb_device* Device, libusb_device_descriptor* Descriptor) {
    std::lock_guard lock(mutex_);
    Node* node = FromDevice(Device);
    if (!node)
        return LIBUSB_ERROR_NO_DEVICE;
    if (node->device.descriptorError)
        return node->device.descriptorError;
    *Descriptor = node->device.descriptor;
    return 0;
}

int FakeUsbBackend::GetConfigDescriptor(libusb_device* Device, uint8_t ConfigIndex,
                                        libusb_config_descriptor** Result) {
    std::lock_guard lock(mutex_);
    Node* node = FromDevice(Device);
    if (!node)
        return LIBUSB_ERROR_NO_DEVICE;
    const FakeUsbDevice& d = node->device;
    if (d.configDescriptorError)
        return d.configDescriptorError;
    // The index counts from 0 and the configuration value from 1, so configuration 1 answers to
    // index 0. With configuration 0 the right side is -1 and no index matches.
    if (ConfigIndex != d.configuration - 1)
        return LIBUSB_ERROR_NOT_FOUND;
    auto config = std::make_unique<Config>();
    // Copied before the address is taken below, so the descriptor points at its own endpoints and
    // later changes to the device leave it alone.
    config->endpoints = d.endpoints;
    config->setting.bInterfaceNumber = static_cast<uint8_t>(d.interfaceNumber);
    config->setting.bNumEndpoints = static_cast<uint8_t>(config->endpoints.size());
    config->setting.endpoint = config->endpoints.data();
    config->interface.altsetting = &config->setting;
    config->interface.num_altsetting = 1;
    config->descriptor.bConfigurationValue = static_cast<uint8_t>(d.configuration);
    config->descriptor.bNumInterfaces = static_cast<uint8_t>(d.interfaces);
    config->descriptor.interface = d.interfaces > 0 ? &config->interface : nullptr;
    *Result = &config->descriptor;
    // std::move is only a cast, so the key is read correctly whichever argument is evaluated
    // first.
    configs_.emplace(&config->descriptor, std::move(config));
    return 0;
}

void FakeUsbBackend::FreeConfigDescriptor(libusb_config_descriptor* Config) {
    std::lock_guard lock(mutex_);
    configs_.erase(Config);
}

// Repeated opens give the same handle, and only successful ones are counted.
int FakeUsbBackend::Open(libusb_device* Device, libusb_device_handle** Handle) {
    std::lock_guard lock(mutex_);
    Node* node = FromDevice(Device);
    if (!node || node->device.gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (node->device.openError)
        return node->device.openError;
    ++node->device.opens;
    *Handle = reinterpret_cast<libusb_device_handle*>(&node->handleTag);
    return 0;
}

// Also counts after an unplug, so opens and closes can still be compared.
void FakeUsbBackend::Close(libusb_device_handle* Handle) {
    std::lock_guard lock(mutex_);
    if (Node* node = FromHandle(Handle))
        ++node->device.closes;
}

int FakeUsbBackend::GetConfiguration(libusb_device_handle* Handle, int* Result) {
    std::lock_guard lock(mutex_);
    Node* node = FromHandle(Handle);
    if (!node || node->device.gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (node->device.configurationError)
        return node->device.configurationError;
    *Result = node->device.configuration;
    return 0;
}

int FakeUsbBackend::KernelDriverActive(libusb_device_handle* Handle, int) {
    std::lock_guard lock(mutex_);
    Node* node = FromHandle(Handle);
    if (!node || node->device.gone)
        return LIBUSB_ERROR_NO_DEVICE;
    return node->device.kernelDriverActive ? 1 : 0;
}

int FakeUsbBackend::DetachKernelDriver(libusb_device_handle* Handle, int) {
    std::lock_guard lock(mutex_);
    Node* node = FromHandle(Handle);
    if (!node || node->device.gone)
        return LIBUSB_ERROR_NO_DEVICE;
    ++node->device.detaches;
    // Lets a later ClaimInterface get past its busy check.
    node->device.kernelDriverActive = false;
    return 0;
}

int FakeUsbBackend::ClaimInterface(libusb_device_handle* Handle, int Interface) {
    std::lock_guard lock(mutex_);
    Node* node = FromHandle(Handle);
    if (!node || node->device.gone)
        return LIBUSB_ERROR_NO_DEVICE;
    FakeUsbDevice& d = node->device;
    // The injected error comes first, then a wrong interface number, then a driver still attached;
    // claims grows only when all three pass.
    if (d.claimError)
        return d.claimError;
    if (Interface != d.interfaceNumber)
        return LIBUSB_ERROR_NOT_FOUND;
    if (d.kernelDriverActive)
        return LIBUSB_ERROR_BUSY;
    ++d.claims;
    return 0;
}

// The release is counted even when the device is gone, though the caller then gets an error.
int FakeUsbBackend::ReleaseInterface(libusb_device_handle* Handle, int) {
    std::lock_guard lock(mutex_);
    Node* node = FromHandle(Handle);
    if (!node)
        return LIBUSB_ERROR_NO_DEVICE;
    ++node->device.releases;
    return node->device.gone ? LIBUSB_ERROR_NO_DEVICE : 0;
}

int FakeUsbBackend::ResetDevice(libusb_device_handle* Handle) {
    std::lock_guard lock(mutex_);
    Node* node = FromHandle(Handle);
    if (!node || node->device.gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (node->device.resetError)
        return node->device.resetError;
    ++node->device.resets;
    return 0;
}

// Runs one transfer to its end on the calling thread. Transferred is set on every return path, so
// bytes moved before a time-out, overflow or unplug are still reported.
int FakeUsbBackend::BulkTransfer(libusb_device_handle* Handle, uint8_t Endpoint, uint8_t* Data, int Length,
                                 int* Transferred, unsigned int TimeoutMs) {
    *Transferred = 0;
    // A unique_lock, since the waits below need a lock they can release while other threads queue
    // packets or unplug the device.
    std::unique_lock lock(mutex_);
    Node* node = FromHandle(Handle);
    if (!node)
        return LIBUSB_ERROR_INVALID_PARAM;
    FakeUsbDevice& d = node->device;
    auto gone = [&d] { return d.gone || (d.peer && d.peer->Gone()); };
    if (gone())
        return LIBUSB_ERROR_NO_DEVICE;
    IClock& clock = Clock();
    const int64_t deadline = clock.NowMs() + TimeoutMs;

    // Bit 7 of the address is the direction: 0x01 is OUT, 0x81 is IN.
    if ((Endpoint & 0x80) == 0) {
        int n = Length;
        // With outLimit 10, a first transfer of 8 passes and leaves 2; a second of 8 sends 2 and
        // ends in a time-out.
        if (d.outLimit) {
            n = std::min(n, *d.outLimit);
            *d.outLimit -= n;
        }
        auto& sent = d.out[Endpoint];
        sent.insert(sent.end(), Data, Data + n);
        // The peer is called with mutex_ held, so it must not call back into the backend's locking
        // methods.
        if (d.peer)
            d.peer->Out(clock.NowMs(), Endpoint, std::span<const uint8_t>(Data, static_cast<std::size_t>(n)));
        *Transferred = n;
        if (n == Length)
            return 0;
        clock.WaitUntil(lock, cv_, deadline, [&] { return gone(); });
        return LIBUSB_ERROR_TIMEOUT;
    }

    // Counts transfers, not packets, including those that end without data.
    ++d.inTransfers[Endpoint];
    const int maxPacket = MaxPacket(d, Endpoint);
    // Map references survive inserts, so this stays good if packets for another endpoint are
    // queued during a wait.
    auto& queue = d.inQueue[Endpoint];
    auto take = [&](int64_t now) -> std::optional<std::vector<uint8_t>> {
        if (d.peer)
            return d.peer->In(now, Endpoint);
        if (queue.empty() || queue.front().first > now)
            return std::nullopt;
        std::vector<uint8_t> packet = std::move(queue.front().second);
        queue.pop_front();
        return packet;
    };
    // Tells when the next packet is due without removing it; the time may already be past.
    auto next = [&](int64_t now) -> std::optional<int64_t> {
        if (d.peer)
            return d.peer->NextInMs(now, Endpoint);
        if (queue.empty())
            return std::nullopt;
        return queue.front().first;
    };

    // Gathers packets until the buffer is full or a short one arrives. With Length 128 and 64-byte
    // packets, 64 then 10 bytes return 74.
    int got = 0;
    for (;;) {
        if (gone()) {
            *Transferred = got;
            return LIBUSB_ERROR_NO_DEVICE;
        }
        const int64_t now = clock.NowMs();
        if (auto packet = take(now)) {
            const int size = static_cast<int>(packet->size());
            // A packet is not split: with Length 100, a second packet of 64 exceeds the 36 bytes
            // left, so the call reports 64 transferred. The packet already taken is lost.
            if (size > Length - got) {
                *Transferred = got;
                return LIBUSB_ERROR_OVERFLOW;
            }
            std::copy(packet->begin(), packet->end(), Data + got);
            got += size;
            // A short packet ends the transfer, as does a full buffer.
            if (got == Length || size < maxPacket) {
                *Transferred = got;
                return 0;
            }
            continue;
        }
        // Tested after take, so a packet that is ready right at the deadline is still delivered.
        if (now >= deadline) {
            *Transferred = got;
            return LIBUSB_ERROR_TIMEOUT;
        }
        // With now 100 and deadline 200, a packet due at 150 wakes at 150, one due at 90 at 101,
        // and one due at 300 at 200. The check above ensures now + 1 does not exceed the deadline,
        // as clamp requires.
        int64_t wake = deadline;
        if (const auto at = next(now))
            wake = std::clamp(*at, now + 1, deadline);
        clock.WaitUntil(lock, cv_, wake, [&] {
            // Asks again rather than using the earlier answer, since a packet may have been queued
            // during the wait.
            const auto at = next(clock.NowMs());
            return gone() || (at && *at <= clock.NowMs());
        });
    }
}
