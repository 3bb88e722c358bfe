#pragma once
// The USB library binding: IUsbBackend is a thin seam over exactly the libusb-1.0 calls the
// program uses, so tests can put a fake device tree behind it; TLibusbx is the real one.
#include <libusb.h>

#include <cstdint>
#include <sys/types.h>

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;

    // Creates the library context; 0 on success, a libusb error code otherwise.
    virtual int Init() = 0;
    virtual void Exit() = 0;
    virtual ssize_t GetDeviceList(libusb_device*** List) = 0;
    virtual void FreeDeviceList(libusb_device** List, int UnrefDevices) = 0;
    virtual libusb_device* RefDevice(libusb_device* Device) = 0;
    virtual void UnrefDevice(libusb_device* Device) = 0;
    virtual int GetDeviceDescriptor(libusb_device* Device, libusb_device_descriptor* Descriptor) = 0;
    virtual int GetConfigDescriptor(libusb_device* Device, uint8_t ConfigIndex, libusb_config_descriptor** Config) = 0;
    virtual void FreeConfigDescriptor(libusb_config_descriptor* Config) = 0;
    virtual int Open(libusb_device* Device, libusb_device_handle** Handle) = 0;
    virtual void Close(libusb_device_handle* Handle) = 0;
    virtual int GetConfiguration(libusb_device_handle* Handle, int* Config) = 0;
    virtual int KernelDriverActive(libusb_device_handle* Handle, int Interface) = 0;
    virtual int DetachKernelDriver(libusb_device_handle* Handle, int Interface) = 0;
    virtual int ClaimInterface(libusb_device_handle* Handle, int Interface) = 0;
    virtual int ReleaseInterface(libusb_device_handle* Handle, int Interface) = 0;
    virtual int ResetDevice(libusb_device_handle* Handle) = 0;
    virtual int BulkTransfer(libusb_device_handle* Handle, uint8_t Endpoint, uint8_t* Data, int Length,
                             int* Transferred, unsigned int TimeoutMs) = 0;
};

// libusb-1.0 itself, linked normally, with a context of its own.
class TLibusbx final : public IUsbBackend {
public:
    TLibusbx() = default;
    ~TLibusbx() override; // exits the context when Init made one
    TLibusbx(const TLibusbx&) = delete;
    TLibusbx& operator=(const TLibusbx&) = delete;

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
    libusb_context* context_ = nullptr;
};

// Direction and transfer type of an endpoint descriptor.
inline bool EndpointIsIn(const libusb_endpoint_descriptor& Endpoint) {
    return (Endpoint.bEndpointAddress & 0x80) != 0;
}
inline int EndpointTransferType(const libusb_endpoint_descriptor& Endpoint) { return Endpoint.bmAttributes & 3; }
