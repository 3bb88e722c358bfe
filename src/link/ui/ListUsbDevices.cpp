/*
 * Finds the USB devices with a given vendor and product id, lists them and opens the one chosen.
 * Execute fills the list, runs the form modally and then maps the current row to its device; while
 * the form is visible a timer repeats the search. The list widget, rows_ and devices_ must change
 * together, because a row number is the only link from what the user sees to the device pointer.
 * Show is the one place that fills them.
 */
#include "link/ui/ListUsbDevices.h"

#include "platform/AppError.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TListUsbDevicesForm::TListUsbDevicesForm(QWidget* parent, uint16_t VendorId, uint16_t ProductId)
    : TMasterForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), vendorId_(VendorId),
      productId_(ProductId) {
    setWindowTitle(QStringLiteral("Select USB device"));

    ListBox1 = new QListWidget(this);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->installEventFilter(this);
    OKAction = new QAction(QStringLiteral("OK"), this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    RescanTimer = new QTimer(this);
    RescanTimer->setInterval(RescanIntervalMs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);

    // Clicks go through OKAction, whose enabled state the button mirrors below.
    connect(OkBtn, &QPushButton::clicked, OKAction, &QAction::trigger);
    connect(OKAction, &QAction::triggered, this, [this] {
        if (OKAction->isEnabled())
            done(mrOk);
    });
    connect(OKAction, &QAction::changed, this, [this] { OkBtn->setEnabled(OKAction->isEnabled()); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TListUsbDevicesForm::OKActionUpdate);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        if (ListBox1->currentRow() >= 0)
            done(mrOk);
    });
    connect(RescanTimer, &QTimer::timeout, this, &TListUsbDevicesForm::DeviceChange);
    OKActionUpdate();
}

TListUsbDevicesForm::~TListUsbDevicesForm() = default;

std::shared_ptr<ICommunicationDevice> TListUsbDevicesForm::SelectDevice(uint16_t VendorId, uint16_t ProductId,
                                                                        QWidget* parent) {
    TListUsbDevicesForm form(parent, VendorId, ProductId);
    return form.Execute(VendorId, ProductId);
}

std::shared_ptr<ICommunicationDevice> TListUsbDevicesForm::Execute(uint16_t VendorId, uint16_t ProductId) {
    // RefreshList and the timer's rescan read the members, not the arguments.
    vendorId_ = VendorId;
    productId_ = ProductId;
    RefreshList();
    if (ShowModal() != mrOk)
        return nullptr;
    // Closing the form has stopped the timer, so the rows can no longer change under this lookup.
    libusb_device* device = DeviceAt(ListBox1->currentRow());
    if (!device || !devices_)
        return nullptr;
    return OpenUsbDevice(device, devices_->Library());
}

// Emptying everything before the search means that a throwing FindDevices leaves an empty list
// with OK disabled, not old rows.
void TListUsbDevicesForm::RefreshList() {
    ListBox1->clear();
    rows_.clear();
    devices_.reset();
    OKActionUpdate();
    Show(LibusbxPro()->FindDevices(vendorId_, productId_), nullptr);
}

void TListUsbDevicesForm::DeviceChange() {
    try {
        TNotifyList found = LibusbxPro()->FindDevices(vendorId_, productId_);
        if (devices_ && found.Library() == devices_->Library() && found.Devices() == devices_->Devices())
            return; // unchanged: keep the list and what the user selected
        // Read before Show replaces the rows. The pointer is afterwards only compared, never
        // followed, since the old device list is gone by then.
        libusb_device* selected = DeviceAt(ListBox1->currentRow());
        Show(std::move(found), selected);
    } catch (const AppError&) {
        // A failing search shows what was there; the next tick tries again.
    }
}

void TListUsbDevicesForm::Show(TNotifyList Devices, libusb_device* Select) {
    ListBox1->clear();
    rows_.clear();
    devices_.emplace(std::move(Devices));
    // Row 0 is the fallback when Select is null or no longer present.
    int selectRow = 0;
    const TLibusbxPro& library = *devices_->Library();
    for (libusb_device* device : devices_->Devices()) {
        libusb_device_descriptor descriptor{};
        if (library.Backend().GetDeviceDescriptor(device, &descriptor) != 0)
            continue; // no row, and so no row pointing at the wrong device
        // rows_.size() is the row about to be added. With three devices and an unreadable second
        // one, the third becomes row 1, not 2.
        if (device == Select)
            selectRow = static_cast<int>(rows_.size());
        // Padded with zeros to four digits: 256 gives "D0256".
        ListBox1->addItem(QStringLiteral("D%1").arg(descriptor.bcdDevice, 4, 10, QLatin1Char('0')));
        rows_.push_back(device);
    }
    if (!rows_.empty())
        ListBox1->setCurrentRow(selectRow);
    OKActionUpdate();
}

libusb_device* TListUsbDevicesForm::DeviceAt(int Row) const {
    if (Row < 0 || static_cast<std::size_t>(Row) >= rows_.size())
        return nullptr;
    return rows_[static_cast<std::size_t>(Row)];
}

void TListUsbDevicesForm::OKActionUpdate() {
    // A list can have a current row that is not selected, so both are required.
    OKAction->setEnabled(ListBox1->currentRow() >= 0 && !ListBox1->selectedItems().isEmpty());
    OkBtn->setEnabled(OKAction->isEnabled());
}

bool TListUsbDevicesForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (ListBox1->currentRow() >= 0)
                OkBtn->click();
            // Consumed even without a current row, so Enter in the list cannot reach the form's
            // own key handling.
            return true;
        }
    }
    return TMasterForm::eventFilter(watched, event);
}

void TListUsbDevicesForm::showEvent(QShowEvent* event) {
    TMasterForm::showEvent(event);
    RescanTimer->start();
}

void TListUsbDevicesForm::hideEvent(QHideEvent* event) {
    RescanTimer->stop();
    TMasterForm::hideEvent(event);
}
