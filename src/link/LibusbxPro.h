#pragma once
// The USB library in use and the search for recorder devices. The program-wide library is
// made at first use; lists and devices made from it hold a reference, so it lives until the
// last of them is gone, whatever the order of shutdown.
#include "link/Libusbx.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TNotifyList;

// "USB library not loaded" + CR + "Code #" + Code.
QString UsbLibraryNotLoadedText(int Code);

class TLibusbxPro : public std::enable_shared_from_this<TLibusbxPro> {
public:
    // Initialises the backend; a failed Init leaves the library not loaded (no throw), so a
    // machine without a USB subsystem still runs the serial link.
    explicit TLibusbxPro(std::shared_ptr<IUsbBackend> Backend);
    ~TLibusbxPro(); // exits the backend when it was initialised
    TLibusbxPro(const TLibusbxPro&) = delete;
    TLibusbxPro& operator=(const TLibusbxPro&) = delete;

    bool Loaded() const { return loaded_; }
    int InitResult() const { return initResult_; }
    // The backend without the loaded check, for release paths that must not throw.
    IUsbBackend& Backend() const { return *backend_; }

    // The wrappers: each passes its arguments to the library and returns its result; while the
    // library is not loaded each throws AppError(UsbLibraryNotLoadedText(its code)).
    int BulkTransfer(libusb_device_handle* Handle, uint8_t Endpoint, uint8_t* Data, int Length, int* Transferred,
                     unsigned int TimeoutMs) const;                                  // 1
    int ClaimInterface(libusb_device_handle* Handle, int Interface) const;           // 2
    void Close(libusb_device_handle* Handle) const;                                  // 3
    int DetachKernelDriver(libusb_device_handle* Handle, int Interface) const;       // 4
    void FreeDeviceList(libusb_device** List, int UnrefDevices) const;               // 6
    int GetConfigDescriptor(libusb_device* Device, uint8_t ConfigIndex,
                            libusb_config_descriptor** Config) const;                // 8
    int GetConfiguration(libusb_device_handle* Handle, int* Config) const;           // 9
    int GetDeviceDescriptor(libusb_device* Device, libusb_device_descriptor* Descriptor) const; // 10
    ssize_t GetDeviceList(libusb_device*** List) const;                              // 11
    int KernelDriverActive(libusb_device_handle* Handle, int Interface) const;       // 16
    int Open(libusb_device* Device, libusb_device_handle** Handle) const;            // 17
    libusb_device* RefDevice(libusb_device* Device) const;                           // 18
    int ReleaseInterface(libusb_device_handle* Handle, int Interface) const;         // 19
    int ResetDevice(libusb_device_handle* Handle) const;                             // 20
    void UnrefDevice(libusb_device* Device) const;                                   // 23

    // The devices with this vendor and product whose descriptor can be read. Throws
    // "...Code #15" when the library is not loaded.
    TNotifyList FindDevices(uint16_t VendorId, uint16_t ProductId);

private:
    void Require(int Code) const;

    std::shared_ptr<IUsbBackend> backend_;
    int initResult_ = 0;
    bool loaded_ = false;
};

// The program-wide library, the real libusb unless a test installed a backend.
std::shared_ptr<TLibusbxPro> LibusbxPro();
// Tests: use this backend from now on (null: the real library again, made at next use).
// Lists and devices already made keep the library they came from.
void SetLibusbxProBackend(std::shared_ptr<IUsbBackend> Backend);

// Device references that take a reference on every device added and drop it on every device
// deleted (and on destruction).
class TNotifyList {
public:
    explicit TNotifyList(std::shared_ptr<TLibusbxPro> Library);
    ~TNotifyList();
    TNotifyList(TNotifyList&& Other) noexcept;
    TNotifyList& operator=(TNotifyList&& Other) noexcept;
    TNotifyList(const TNotifyList&) = delete;
    TNotifyList& operator=(const TNotifyList&) = delete;

    void Add(libusb_device* Device);
    void Delete(int Index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    libusb_device* Items(int Index) const { return items_.at(static_cast<std::size_t>(Index)); }
    const std::vector<libusb_device*>& Devices() const { return items_; }
    const std::shared_ptr<TLibusbxPro>& Library() const { return library_; }

private:
    std::shared_ptr<TLibusbxPro> library_;
    std::vector<libusb_device*> items_;
};
