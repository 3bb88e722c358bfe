#pragma once
// "Select USB device": lists the recorder boxes attached by USB and opens the one picked.
// While shown it rescans every second and refreshes the list when the devices changed.
#include "core/ConnectionOptions.h"
#include "core/ui/MasterForm.h"
#include "link/CommunicationGeneral.h"
#include "link/LibusbxPro.h"
#include "link/UsbDevice.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QListWidget;
class QPushButton;
class QTimer;

class TListUsbDevicesForm : public TMasterForm {
    Q_OBJECT
public:
    static constexpr int RescanIntervalMs = 1000;

    explicit TListUsbDevicesForm(QWidget* parent = nullptr, uint16_t VendorId = RecorderUsbVendorId,
                                 uint16_t ProductId = RecorderUsbProductId);
    ~TListUsbDevicesForm() override;

    // Shows the list and returns the opened device, null when cancelled or nothing was chosen.
    // Throws AppError when the USB library is not loaded or the device cannot be opened.
    static std::shared_ptr<ICommunicationDevice> SelectDevice(uint16_t VendorId, uint16_t ProductId,
                                                              QWidget* parent = nullptr);
    std::shared_ptr<ICommunicationDevice> Execute(uint16_t VendorId, uint16_t ProductId);

    // Searches again and shows every device whose descriptor can be read as "D" + its
    // bcdDevice, four digits at least; selects the first. Throws AppError as the search does.
    void RefreshList();
    // The periodic rescan: changes the list only when the devices found differ, and keeps the
    // selected device selected. Never throws.
    void DeviceChange();

    // The device shown in Row; null for no such row.
    libusb_device* DeviceAt(int Row) const;
    int DeviceCount() const { return devices_ ? devices_->Count() : 0; }

    QListWidget* ListBox1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QAction* OKAction = nullptr;
    QTimer* RescanTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Show(TNotifyList Devices, libusb_device* Select);
    void OKActionUpdate();

    uint16_t vendorId_;
    uint16_t productId_;
    std::optional<TNotifyList> devices_;
    std::vector<libusb_device*> rows_; // the device of each list row
};
