/*
 * Opens a libusb device, picks its bulk endpoints by packet size, claims the interface and then
 * moves bytes through it. Construction either completes all of that or releases what it had taken
 * and throws. Afterwards one mutex serialises transfers, purge, reset and release, and a null
 * handle_ means nothing can be transferred. Transfer errors show as short or zero counts, while a
 * failed reset throws.
 */
#include "link/UsbDevice.h"

#include "link/Delay.h"
#include "platform/AppError.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int BulkTransferType = 2;

// Forces a reported count into 0..Length: 12 of 8 becomes 8, and -1 becomes 0. The inner max keeps
// the bounds in order when Length is negative, as clamp requires.
int Bounded(int Transferred, int Length) { return std::clamp(Transferred, 0, std::max(Length, 0)); }

} // namespace

TUsbDevice::TUsbDevice(libusb_device* Device, std::shared_ptr<TLibusbxPro> Library)
    : library_(std::move(Library)), device_(Device) {
    // Checked before the try block because Release uses library_ and could not run without it.
    if (!device_ || !library_)
        throw AppError(QStringLiteral("USB device not found"));
    try {
        Open();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handle Open may have obtained
        // is closed here.
        Release();
        throw;
    }
}

TUsbDevice::~TUsbDevice() { Release(); }

// Goes from handle to descriptor to endpoints and claims last, so a device without usable
// endpoints is refused before its kernel driver is detached.
void TUsbDevice::Open() {
    const int rc = library_->Open(device_, &handle_);
    if (rc != 0) {
        handle_ = nullptr;
        throw AppError(QStringLiteral("Unable to open USB device: ") + QString::number(rc));
    }
    int configuration = 0;
    if (library_->GetConfiguration(handle_, &configuration) != 0)
        throw AppError(QStringLiteral("Unable to get USB configuration ID"));
    // Value 0 means unconfigured: there is no descriptor at index value - 1.
    libusb_config_descriptor* config = nullptr;
    // The value is turned into an index by subtracting 1: value 1 reads index 0, and 256 gives
    // 255, the largest that fits uint8_t.
    if (configuration < 1 || configuration > 256 ||
        library_->GetConfigDescriptor(device_, static_cast<uint8_t>(configuration - 1), &config) != 0 || !config)
        throw AppError(QStringLiteral("Unable to get USB configuration descriptor"));
    IUsbBackend& backend = library_->Backend();
    // Frees the descriptor on every way out, including the throws below. The setting and endpoint
    // references point into it, so it must outlive the loop.
    const std::unique_ptr<libusb_config_descriptor, std::function<void(libusb_config_descriptor*)>> configGuard(
        config, [&backend](libusb_config_descriptor* c) { backend.FreeConfigDescriptor(c); });

    if (config->bNumInterfaces == 0 || !config->interface || config->interface[0].num_altsetting < 1 ||
        !config->interface[0].altsetting)
        throw AppError(QStringLiteral("No USB interface available"));
    // Only the first alternate setting of the first interface is considered.
    const libusb_interface_descriptor& setting = config->interface[0].altsetting[0];
    interfaceNumber_ = setting.bInterfaceNumber;

    for (int i = 0; setting.endpoint && i < setting.bNumEndpoints; ++i) {
        const libusb_endpoint_descriptor& endpoint = setting.endpoint[i];
        if (EndpointTransferType(endpoint) != BulkTransferType)
            continue;
        // Bits 11-12 of the size are the high-speed transactions per frame.
        const int size = endpoint.wMaxPacketSize & 0x7FF;
        const bool in = EndpointIsIn(endpoint);
        uint8_t& small = in ? smallIn_ : smallOut_;
        uint8_t& packet = in ? packetIn_ : packetOut_;
        // The first match in each direction wins. Size 1 or 8 goes to the byte stream and 64 to
        // packets; other sizes are ignored.
        if ((size == 1 || size == 8) && small == 0)
            small = endpoint.bEndpointAddress;
        else if (size == 64 && packet == 0)
            packet = endpoint.bEndpointAddress;
    }
    // Only the small pair is required. Missing packet endpoints stay 0, and the packet methods
    // then return 0.
    if (smallIn_ == 0 || smallOut_ == 0)
        throw AppError(QStringLiteral("Unable to find endpoints"));

    // A kernel driver bound to the interface would make the claim fail.
    if (library_->KernelDriverActive(handle_, interfaceNumber_) == 1)
        library_->DetachKernelDriver(handle_, interfaceNumber_);
    // The result of the detach is not examined; the claim decides whether the interface can be
    // used.
    if (library_->ClaimInterface(handle_, interfaceNumber_) != 0)
        throw AppError(QStringLiteral("Unable to claim USB interface"));
    claimed_ = true;
}

// Gives the interface back before closing the handle, as the release needs it. The lock waits for
// a running transfer, and clearing both fields makes a second call harmless.
void TUsbDevice::Release() {
    std::lock_guard lock(mutex_);
    IUsbBackend& backend = library_->Backend();
    if (claimed_ && handle_)
        backend.ReleaseInterface(handle_, interfaceNumber_);
    claimed_ = false;
    if (handle_)
        backend.Close(handle_);
    handle_ = nullptr;
}

// Sends the smallest of Count, High + 1 and the buffer size: High 9, Count 4 and 20 bytes send 4.
// Endpoint 0 marks one that was not found.
int TUsbDevice::WriteTo(uint8_t Endpoint, std::span<const uint8_t> Buffer, int High, int Count) {
    const int length = std::min({Count, High + 1, static_cast<int>(std::min<std::size_t>(Buffer.size(), INT32_MAX))});
    if (length <= 0 || Endpoint == 0)
        return 0;
    std::lock_guard lock(mutex_);
    if (!handle_)
        return 0;
    // libusb takes a non-const pointer but does not write to an OUT buffer.
    std::vector<uint8_t> data(Buffer.begin(), Buffer.begin() + length);
    int transferred = 0;
    library_->Backend().BulkTransfer(handle_, Endpoint, data.data(), length, &transferred, WriteTimeoutMs);
    // What went out counts, also when the transfer then timed out or failed.
    return Bounded(transferred, length);
}

int TUsbDevice::Write(std::span<const uint8_t> Buffer, int High, int Count) {
    return WriteTo(smallOut_, Buffer, High, Count);
}

int TUsbDevice::WritePacket(std::span<const uint8_t> Buffer, int High, int Count) {
    return WriteTo(packetOut_, Buffer, High, Count);
}

int TUsbDevice::Read(std::span<uint8_t> Buffer, int High) {
    // Limiting High first means a buffer under 259 bytes cannot select the block path: High 258
    // with 100 bytes becomes 99 and is read byte by byte. An empty buffer gives -1.
    High = std::min<int64_t>(High, static_cast<int64_t>(Buffer.size()) - 1);
    if (High < 0)
        return 0;
    // Held for the whole read, so a purge, write or release from another thread waits until it
    // ends.
    std::lock_guard lock(mutex_);
    if (!handle_)
        return 0;
    IUsbBackend& backend = library_->Backend();

    if (High == BlockHigh) {
        if (packetIn_ == 0 || Delay.Aborted())
            return 0;
        int transferred = 0;
        // One transfer of up to 400 ms; an abort during it is not noticed. A full 256 bytes are
        // reported as 259, yet the last three places of the buffer are not written.
        backend.BulkTransfer(handle_, packetIn_, Buffer.data(), BlockDataBytes, &transferred, 4 * ReadTimeoutMs);
        transferred = Bounded(transferred, BlockDataBytes);
        // Counted with the block number and check bytes USB does not carry; nothing is nothing.
        return transferred == 0 ? 0 : transferred + 3;
    }

    int received = 0;
    int empty = 0;
    // High is the last index, so up to High + 1 bytes are read, one per transfer.
    while (received <= High && !Delay.Aborted()) {
        int transferred = 0;
        const int rc = backend.BulkTransfer(handle_, smallIn_, Buffer.data() + received, 1, &transferred,
                                            ReadTimeoutMs);
        if (transferred == 1) {
            ++received;
            // Only empty transfers in a row count: 31 of 100 ms end the read after about 3.1 s of
            // silence, however long the whole read takes.
            empty = 0;
            continue;
        }
        if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT)
            break; // device gone or broken: waiting 3 s more would not bring anything
        if (++empty >= MaxEmptyTransfers)
            break;
    }
    return received;
}

// One transfer, no retry. Count 64 asks for 65 bytes from a 128-byte buffer but 64 from a 64-byte
// one, so the result can be Count + 1.
int TUsbDevice::ReadPacket(std::span<uint8_t> Buffer, int Count) {
    // Count + 1 lets a full packet of Count bytes through without an overflow, but never
    // more than the buffer holds.
    const int length = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(Count) + 1,
                                                          static_cast<int64_t>(std::min<std::size_t>(Buffer.size(), INT32_MAX))));
    if (Count <= 0 || length <= 0 || packetIn_ == 0)
        return 0;
    std::lock_guard lock(mutex_);
    if (!handle_)
        return 0;
    int transferred = 0;
    library_->Backend().BulkTransfer(handle_, packetIn_, Buffer.data(), length, &transferred, ReadTimeoutMs);
    return Bounded(transferred, length);
}

void TUsbDevice::Reset() {
    std::lock_guard lock(mutex_);
    // A missing handle is reported in the same way as a failed reset.
    if (!handle_ || library_->ResetDevice(handle_) != 0)
        throw AppError(QStringLiteral("Unable to reset USB device"));
}

// The caller must hold mutex_, which is not recursive; Purge does. Returns the bytes thrown away,
// which can pass MaxDrainBytes by less than one buffer.
int TUsbDevice::DrainEndpoint(uint8_t Endpoint, int BufferSize) {
    std::vector<uint8_t> buffer(static_cast<std::size_t>(BufferSize));
    int discarded = 0;
    // Bounded so that a device that never stops sending cannot hold the purge forever.
    while (discarded < MaxDrainBytes) {
        int transferred = 0;
        const int rc = library_->Backend().BulkTransfer(handle_, Endpoint, buffer.data(), BufferSize, &transferred,
                                                        DrainTimeoutMs);
        transferred = Bounded(transferred, BufferSize);
        discarded += transferred;
        // An empty transfer means the endpoint is drained. A timeout that still brought bytes goes
        // round again.
        if (transferred == 0 || (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT))
            break;
    }
    return discarded;
}

int TUsbDevice::Purge() {
    std::lock_guard lock(mutex_);
    if (!handle_)
        return 0;
    // The buffer sizes are multiples of the packet sizes accepted in Open (8 for 1 or 8, 512 for
    // 64), so whole packets fit.
    int discarded = DrainEndpoint(smallIn_, 8);
    if (packetIn_ != 0)
        discarded += DrainEndpoint(packetIn_, 512);
    return discarded;
}

// Construction does the opening, so a returned pointer holds a claimed device and a failure
// arrives as AppError.
std::shared_ptr<ICommunicationDevice> OpenUsbDevice(libusb_device* Device, std::shared_ptr<TLibusbxPro> Library) {
    return std::make_shared<TUsbDevice>(Device, std::move(Library));
}

std::shared_ptr<ICommunicationDevice> OpenUsbDevice(libusb_device* Device) {
    return OpenUsbDevice(Device, LibusbxPro());
}
