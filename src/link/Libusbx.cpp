/*
 * Passes each call on to libusb-1.0 with its arguments and result unchanged, so callers see
 * libusb's own error codes. The one piece of state is the context: Init makes it, GetDeviceList
 * enumerates in it and Exit gives it up. The other calls work on the device, handle, list or
 * descriptor handed to them.
 */
#include "link/Libusbx.h"

TLibusbx::~TLibusbx() { Exit(); }

int TLibusbx::Init() {
    // A repeated Init keeps the context and reports success; a second libusb_init would overwrite
    // the pointer, and the first context could no longer be exited.
    if (context_)
        return 0;
    const int rc = libusb_init(&context_);
    // Null after a failure makes Exit and the destructor skip libusb_exit, and lets a later Init
    // try again.
    if (rc != 0)
        context_ = nullptr;
    return rc;
}

void TLibusbx::Exit() {
    if (context_) {
        libusb_exit(context_);
        // Cleared so that an explicit Exit followed by the destructor exits the context once.
        context_ = nullptr;
    }
}

ssize_t TLibusbx::GetDeviceList(libusb_device*** List) { return libusb_get_device_list(context_, List); }

void TLibusbx::FreeDeviceList(libusb_device** List, int UnrefDevices) { libusb_free_device_list(List, UnrefDevices); }

libusb_device* TLibusbx::RefDevice(libusb_device* Device) { return libusb_ref_device(Device); }

void TLibusbx::UnrefDevice(libusb_device* Device) { libusb_unref_device(Device); }

int TLibusbx::GetDeviceDescriptor(libusb_device* Device, libusb_device_descriptor* Descriptor) {
    return libusb_get_device_descriptor(Device, Descriptor);
}

int TLibusbx::GetConfigDescriptor(libusb_device* Device, uint8_t ConfigIndex, libusb_config_descriptor** Config) {
    return libusb_get_config_descriptor(Device, ConfigIndex, Config);
}

void TLibusbx::FreeConfigDescriptor(libusb_config_descriptor* Config) { libusb_free_config_descriptor(Config); }

int TLibusbx::Open(libusb_device* Device, libusb_device_handle** Handle) { return libusb_open(Device, Handle); }

void TLibusbx::Close(libusb_device_handle* Handle) { libusb_close(Handle); }

int TLibusbx::GetConfiguration(libusb_device_handle* Handle, int* Config) {
    return libusb_get_configuration(Handle, Config);
}

int TLibusbx::KernelDriverActive(libusb_device_handle* Handle, int Interface) {
    return libusb_kernel_driver_active(Handle, Interface);
}

int TLibusbx::DetachKernelDriver(libusb_device_handle* Handle, int Interface) {
    return libusb_detach_kernel_driver(Handle, Interface);
}

int TLibusbx::ClaimInterface(libusb_device_handle* Handle, int Interface) {
    return libusb_claim_interface(Handle, Interface);
}

int TLibusbx::ReleaseInterface(libusb_device_handle* Handle, int Interface) {
    return libusb_release_interface(Handle, Interface);
}

int TLibusbx::ResetDevice(libusb_device_handle* Handle) { return libusb_reset_device(Handle); }

int TLibusbx::BulkTransfer(libusb_device_handle* Handle, uint8_t Endpoint, uint8_t* Data, int Length, int* Transferred,
                           unsigned int TimeoutMs) {
    return libusb_bulk_transfer(Handle, Endpoint, Data, Length, Transferred, TimeoutMs);
}
