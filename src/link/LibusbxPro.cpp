/*
 * Puts a loaded check in front of a USB backend and finds devices by vendor and product. The
 * constructor runs Init once and keeps the outcome; a failure surfaces as an AppError when a
 * wrapper is first called. LibusbxPro hands out one shared library, and each TNotifyList holds a
 * share of it, so the backend's Exit comes after the lists have dropped their device references.
 */
#include "link/LibusbxPro.h"

#include "platform/AppError.h"

#include <mutex>
#include <utility>

QString UsbLibraryNotLoadedText(int Code) {
    return QStringLiteral("USB library not loaded") + QChar('\r') + QStringLiteral("Code #") + QString::number(Code);
}

TLibusbxPro::TLibusbxPro(std::shared_ptr<IUsbBackend> Backend) : backend_(std::move(Backend)) {
    // A null backend counts as a failed Init: loaded_ stays false, so the wrappers throw before
    // they reach backend_.
    if (!backend_) {
        initResult_ = LIBUSB_ERROR_OTHER;
        return;
    }
    initResult_ = backend_->Init();
    loaded_ = initResult_ == 0;
}

TLibusbxPro::~TLibusbxPro() {
    if (loaded_)
        backend_->Exit();
}

// Code only labels the message, telling which call was refused: Open on an unloaded library gives
// "USB library not loaded", CR, "Code #17".
void TLibusbxPro::Require(int Code) const {
    if (!loaded_)
        throw AppError(UsbLibraryNotLoadedText(Code));
}

int TLibusbxPro::BulkTransfer(libusb_device_handle* Handle, uint8_t Endpoint, uint8_t* Data, int Length,
                              int* Transferred, unsigned int TimeoutMs) const {
    Require(1);
    return backend_->BulkTransfer(Handle, Endpoint, Data, Length, Transferred, TimeoutMs);
}

int TLibusbxPro::ClaimInterface(libusb_device_handle* Handle, int Interface) const {
    Require(2);
    return backend_->ClaimInterface(Handle, Interface);
}

void TLibusbxPro::Close(libusb_device_handle* Handle) const {
    Require(3);
    backend_->Close(Handle);
}

int TLibusbxPro::DetachKernelDriver(libusb_device_handle* Handle, int Interface) const {
    Require(4);
    return backend_->DetachKernelDriver(Handle, Interface);
}

void TLibusbxPro::FreeDeviceList(libusb_device** List, int UnrefDevices) const {
    Require(6);
    backend_->FreeDeviceList(List, UnrefDevices);
}

int TLibusbxPro::GetConfigDescriptor(libusb_device* Device, uint8_t ConfigIndex,
                                     libusb_config_descriptor** Config) const {
    Require(8);
    return backend_->GetConfigDescriptor(Device, ConfigIndex, Config);
}

int TLibusbxPro::GetConfiguration(libusb_device_handle* Handle, int* Config) const {
    Require(9);
    return backend_->GetConfiguration(Handle, Config);
}

int TLibusbxPro::GetDeviceDescriptor(libusb_device* Device, libusb_device_descriptor* Descriptor) const {
    Require(10);
    return backend_->GetDeviceDescriptor(Device, Descriptor);
}

ssize_t TLibusbxPro::GetDeviceList(libusb_device*** List) const {
    Require(11);
    return backend_->GetDeviceList(List);
}

int TLibusbxPro::KernelDriverActive(libusb_device_handle* Handle, int Interface) const {
    Require(16);
    return backend_->KernelDriverActive(Handle, Interface);
}

int TLibusbxPro::Open(libusb_device* Device, libusb_device_handle** Handle) const {
    Require(17);
    return backend_->Open(Device, Handle);
}

libusb_device* TLibusbxPro::RefDevice(libusb_device* Device) const {
    Require(18);
    return backend_->RefDevice(Device);
}

int TLibusbxPro::ReleaseInterface(libusb_device_handle* Handle, int Interface) const {
    Require(19);
    return backend_->ReleaseInterface(Handle, Interface);
}

int TLibusbxPro::ResetDevice(libusb_device_handle* Handle) const {
    Require(20);
    return backend_->ResetDevice(Handle);
}

void TLibusbxPro::UnrefDevice(libusb_device* Device) const {
    Require(23);
    backend_->UnrefDevice(Device);
}

TNotifyList TLibusbxPro::FindDevices(uint16_t VendorId, uint16_t ProductId) {
    Require(15);
    // shared_from_this needs this object to be owned by a shared_ptr already, or it throws
    // std::bad_weak_ptr.
    TNotifyList result(shared_from_this());
    libusb_device** list = nullptr;
    const ssize_t count = GetDeviceList(&list);
    // A negative count is a libusb error code; the caller gets an empty list, just as when no
    // device matches.
    if (count < 0 || !list)
        return result;
    // The list goes back with its references dropped whatever happens; the kept devices
    // hold their own.
    struct ListGuard {
        // Calls the backend directly, since a wrapper that threw inside this destructor would end
        // the program.
        IUsbBackend& backend;
        libusb_device** list;
        ~ListGuard() { backend.FreeDeviceList(list, 1); }
    } guard{*backend_, list};
    for (ssize_t i = 0; i < count && list[i]; ++i) {
        libusb_device_descriptor descriptor{};
        // An unreadable device is passed over and the search goes on.
        if (GetDeviceDescriptor(list[i], &descriptor) != 0)
            continue;
        // Add takes its reference before the guard drops the enumeration's: a match goes from one
        // to two and back to one, while other devices lose theirs.
        if (descriptor.idVendor == VendorId && descriptor.idProduct == ProductId)
            result.Add(list[i]);
    }
    return result;
}

namespace {

// Guards both pointers below, so threads racing to the first use get the same library.
std::mutex libraryMutex;
std::shared_ptr<TLibusbxPro> library;
std::shared_ptr<IUsbBackend> installedBackend;

} // namespace

std::shared_ptr<TLibusbxPro> LibusbxPro() {
    std::lock_guard lock(libraryMutex);
    // A library whose Init failed is kept too: later calls return it, still not loaded, until
    // SetLibusbxProBackend resets it.
    if (!library)
        library = std::make_shared<TLibusbxPro>(installedBackend ? installedBackend
                                                                 : std::make_shared<TLibusbx>());
    return library;
}

void SetLibusbxProBackend(std::shared_ptr<IUsbBackend> Backend) {
    std::lock_guard lock(libraryMutex);
    installedBackend = std::move(Backend);
    // Drops only this reference; the old library exits its backend when its last holder lets go,
    // which is here if nobody else has it.
    library.reset();
}

TNotifyList::TNotifyList(std::shared_ptr<TLibusbxPro> Library) : library_(std::move(Library)) {}

TNotifyList::~TNotifyList() { Clear(); }

// The source is left with no library and no items, so its destructor releases nothing.
TNotifyList::TNotifyList(TNotifyList&& Other) noexcept
    : library_(std::move(Other.library_)), items_(std::move(Other.items_)) {
    Other.items_.clear();
}

TNotifyList& TNotifyList::operator=(TNotifyList&& Other) noexcept {
    if (this != &Other) {
        // Must come before library_ is replaced, because the present devices have to be released
        // through the backend they came from.
        Clear();
        library_ = std::move(Other.library_);
        items_ = std::move(Other.items_);
        Other.items_.clear();
    }
    return *this;
}

void TNotifyList::Add(libusb_device* Device) {
    // Throws Code #18 while the library is not loaded, before the device enters the list.
    library_->RefDevice(Device);
    items_.push_back(Device);
}

void TNotifyList::Delete(int Index) {
    // A bad index throws std::out_of_range before anything changes; -1 converts to a huge value
    // and is caught as well.
    libusb_device* device = items_.at(static_cast<std::size_t>(Index));
    items_.erase(items_.begin() + Index);
    library_->Backend().UnrefDevice(device);
}

void TNotifyList::Clear() {
    // A moved-from list has no library to release through, and its items have gone to the new
    // owner.
    if (!library_) {
        items_.clear();
        return;
    }
    for (libusb_device* device : items_)
        library_->Backend().UnrefDevice(device);
    items_.clear();
}
