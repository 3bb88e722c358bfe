/*
 * Runs a dialog with two pages: tiles for serial ports and USB boxes, and the state of the
 * connected recorder. A 100 ms timer colours the serial tiles from their scanners and, while the
 * ports page shows, looks for changed devices once a second. Selecting a tile enables "Next",
 * which lets the tile accept, frees it and then connects; the result decides which page follows.
 * The USB tiles hold raw device pointers, so the device list they came from is kept in usbDevices_
 * and replaced only after the tiles have been moved to a new one.
 */
#include "app/ui/WizardSimple.h"

#include "app/ComScanner.h"
#include "core/EventLog.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/LibusbxPro.h"
#include "link/UsbDevice.h"
#include "operations/Connect.h"
#include "recorder/Recorder.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int Columns = 4;
const QString Green = QStringLiteral("background-color: rgb(0, 128, 0);");
const QString Maroon = QStringLiteral("background-color: rgb(128, 0, 0);");
} // namespace

const QString TForm1::GreenText = QStringLiteral("Select the green com port");
const QString TForm1::NoneText =
    QStringLiteral("If using a communication box:\nConnect the box to the computer and insert the Kvo\n"
                   "If using a VornCom cable:\nConnect cable between the recorder and computer");

TWizSimpleDevice::TWizSimpleDevice(QWidget* Parent) : QFrame(Parent) {
    setFixedSize(150, 80);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setLineWidth(3);
    Shape1->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    auto* inner = new QVBoxLayout(Shape1);
    inner->setContentsMargins(3, 3, 3, 3);
    Panel1 = new QFrame(Shape1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setStyleSheet(Maroon);
    auto* panelLayout = new QVBoxLayout(Panel1);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    Label1->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(Label1);
    inner->addWidget(Panel1);
    layout->addWidget(Shape1);
    // The selection mark is the frame around the panel, hidden until selected.
    Shape1->setFrameShape(QFrame::NoFrame);
}

void TWizSimpleDevice::Accept() {
    CurrentRecorder().WizardPortChosen = true;
}

void TWizSimpleDevice::setGreen(bool On) {
    Panel1->setStyleSheet(On ? Green : Maroon);
}

// Select is emitted only on the change to selected. The dialog answers it by deselecting the
// previous tile, which emits nothing, so the two cannot call each other in a loop.
void TWizSimpleDevice::SetSelected(bool On) {
    if (On == selected_)
        return;
    selected_ = On;
    Shape1->setFrameShape(On ? QFrame::Box : QFrame::NoFrame);
    if (On)
        emit Select(this);
}

void TWizSimpleDevice::mousePressEvent(QMouseEvent* Event) {
    SetSelected(true);
    QFrame::mousePressEvent(Event);
}

// Qt delivers a press before the double click, so the tile is already selected when Chosen
// arrives. With the tile as context, the queued call is dropped if the tile is deleted first.
void TWizSimpleDevice::mouseDoubleClickEvent(QMouseEvent* Event) {
    QFrame::mouseDoubleClickEvent(Event);
    // Queued, as a posted message: the tile may be freed by the handler.
    QMetaObject::invokeMethod(
        this, [this] { emit Chosen(this); }, Qt::QueuedConnection);
}

// Without a factory the scanner gets one for the real port. That lambda copies PortName because it
// can be called after the constructor's reference has ended.
TWizSimpleDeviceCOM::TWizSimpleDeviceCOM(const QString& PortName, bool Usb, QWidget* Parent,
                                         TProbePortFactory MakePort, int ScannerSettleMs)
    : TWizSimpleDevice(Parent), portName_(PortName),
      scanner_(std::make_unique<TComScanner>(
          MakePort ? std::move(MakePort) : TProbePortFactory([PortName] { return MakeSerialProbePort(PortName); }),
          ScannerSettleMs)) {
    setObjectName(QStringLiteral("Tile_") + PortName);
    Label1->setText(Usb ? PortName + QStringLiteral(" (USB)") : PortName);
}

TWizSimpleDeviceCOM::~TWizSimpleDeviceCOM() = default;

// Gives 0 once Accept has released the scanner.
uint8_t TWizSimpleDeviceCOM::ScannerStatus() const {
    return scanner_ ? scanner_->Status() : 0;
}

bool TWizSimpleDeviceCOM::IsAvailable() {
    const bool on = scanner_ && scanner_->Status() == TComScanner::EchoFound;
    setGreen(on);
    return on;
}

// The working rate is read first, since it goes with the scanner. A tile that is still maroon can
// be accepted too.
void TWizSimpleDeviceCOM::Accept() {
    const int32_t baud = scanner_ ? scanner_->WorkingBaud() : 0;
    // The port is the program's from here on: the scanner lets go of it first.
    scanner_.reset();
    QString name = portName_;
    // "COM7" is stored as "7", while a device path such as "/dev/ttyS0" is stored whole.
    if (name.startsWith(QStringLiteral("COM")))
        name = name.mid(3);
    Form2.ComPortNumber = name;
    // Without a rate from the scanner the program's present rate stays.
    if (baud > 0)
        Form2.ComBaudRate = baud;
    TWizSimpleDevice::Accept();
}

TWizSimpleDeviceUSB::TWizSimpleDeviceUSB(libusb_device* Device, int Index,
                                         std::function<void(TLoggerType)> ChangeModel, QWidget* Parent)
    : TWizSimpleDevice(Parent), device_(Device), index_(Index), changeModel_(std::move(ChangeModel)) {
    // The number is written in decimal and padded to four digits, so a release value of 0x0010
    // reads "D0016".
    Label1->setText(QStringLiteral("D%1").arg(Index, 4, 10, QLatin1Char('0')));
    setObjectName(QStringLiteral("Tile_") + Label1->text());
    Label2 = new QLabel(QStringLiteral("Moorlin TD"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: white;"));
    Label2->setAlignment(Qt::AlignCenter);
    // Goes below Label1, into the layout the base constructor gave Panel1.
    Panel1->layout()->addWidget(Label2);
    // Set once, because a box has no scanner and tick() colours only the serial tiles.
    setGreen(true);
}

// The program's old device is released before this box is opened. If opening throws, the base
// Accept is not reached, so WizardPortChosen is not set here, and next() reports the error.
void TWizSimpleDeviceUSB::Accept() {
    if (changeModel_)
        changeModel_(MoorlinTDNr);
    Form2.ReleaseUsbDevice();
    Form2.SetUsbDevice(OpenUsbDevice(device_));
    TWizSimpleDevice::Accept();
}

TForm1::TForm1(TWizardSimpleServices Services, QWidget* Parent)
    : QDialog(Parent), services_(std::move(Services)) {
    setObjectName(QStringLiteral("WizardSimple"));
    setWindowTitle(QStringLiteral("Connection Wizard"));
    resize(680, 420);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    auto* connectSht = new QWidget(pages_);
    connectSht->setObjectName(QStringLiteral("ConnectSht"));
    auto* c = new QVBoxLayout(connectSht);
    ConnectStatusLbl = new QLabel(NoneText, connectSht);
    ConnectStatusLbl->setObjectName(QStringLiteral("ConnectStatusLbl"));
    c->addWidget(ConnectStatusLbl);
    auto* scroll = new QScrollArea(connectSht);
    scroll->setWidgetResizable(true);
    auto* devices = new QWidget(scroll);
    devices->setObjectName(QStringLiteral("Devices"));
    devices_ = new QGridLayout(devices);
    devices_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(devices);
    c->addWidget(scroll, 1);
    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = new QLabel(QStringLiteral("Device path:"), connectSht);
    TypedPath = new QLineEdit(connectSht);
    TypedPath->setObjectName(QStringLiteral("TypedPath"));
    TypedPath->setPlaceholderText(QStringLiteral("/dev/..."));
    TypedPath->installEventFilter(this);
    pathLabel->setBuddy(TypedPath);
    AddPathBtn = new QPushButton(QStringLiteral("Add"), connectSht);
    AddPathBtn->setObjectName(QStringLiteral("AddPathBtn"));
    // Push buttons in a dialog are auto-default; switched off, so that Enter does not press "Add"
    // by way of the dialog.
    AddPathBtn->setAutoDefault(false);
    connect(AddPathBtn, &QPushButton::clicked, this, &TForm1::AddTypedPath);
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(TypedPath, 1);
    pathRow->addWidget(AddPathBtn);
    c->addLayout(pathRow);
    pages_->addWidget(connectSht);

    auto* actionsSht = new QWidget(pages_);
    actionsSht->setObjectName(QStringLiteral("ActionsSht"));
    auto* a = new QHBoxLayout(actionsSht);
    auto* info = new QVBoxLayout;
    RecorderTypeLbl = new QLabel(actionsSht);
    RecorderTypeLbl->setObjectName(QStringLiteral("RecorderTypeLbl"));
    RecorderSerialLbl = new QLabel(actionsSht);
    RecorderSerialLbl->setObjectName(QStringLiteral("RecorderSerialLbl"));
    BatteryBar = new QProgressBar(actionsSht);
    BatteryBar->setObjectName(QStringLiteral("BatteryBar"));
    BatteryLbl = new QLabel(actionsSht);
    BatteryLbl->setObjectName(QStringLiteral("BatteryLbl"));
    MemoryBar = new QProgressBar(actionsSht);
    MemoryBar->setObjectName(QStringLiteral("MemoryBar"));
    MemoryLbl = new QLabel(actionsSht);
    MemoryLbl->setObjectName(QStringLiteral("MemoryLbl"));
    ModeImage = new QLabel(actionsSht);
    ModeImage->setObjectName(QStringLiteral("ModeImage"));
    StatusImage = new QLabel(actionsSht);
    StatusImage->setObjectName(QStringLiteral("StatusImage"));
    LogMemo = new QPlainTextEdit(actionsSht);
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{RecorderTypeLbl, RecorderSerialLbl, BatteryLbl, BatteryBar,
                                         MemoryLbl, MemoryBar, ModeImage, StatusImage, LogMemo})
        info->addWidget(w);
    a->addLayout(info, 1);
    auto* actions = new QVBoxLayout;
    // Holds pointers to the members of services_, not copies. They stay valid because the buttons
    // call them only while the dialog lives.
    const std::pair<const char*, std::function<void()>*> buttons[] = {
        {"Disconnect recorder", &services_.Disconnect},
        {"Retrieve recorder data", &services_.Retrieve},
        {"Program and start recorder", &services_.ProgramAndStart},
        {"Restart recorder with the same sampling interval", &services_.Restart},
    };
    for (const auto& [text, action] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(text), actionsSht);
        b->setObjectName(QString::fromLatin1(text));
        // A structured binding cannot be captured by a lambda before C++20, so the pointer goes
        // through a plain variable, captured by value.
        std::function<void()>* act = action;
        connect(b, &QPushButton::clicked, this, [this, act] { afterAction(*act); });
        actions->addWidget(b);
    }
    actions->addStretch();
    a->addLayout(actions);
    pages_->addWidget(actionsSht);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    NextBtn = new QPushButton(QStringLiteral("Next"), this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    NextBtn->setEnabled(false);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    bottom->addWidget(NextBtn);
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);
    connect(NextBtn, &QPushButton::clicked, this, &TForm1::next);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);

    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TForm1::tick);
    timer_->start();

    // Must come last: both functions use the widgets made above, and showConnectPage also runs
    // tick() at once.
    if (services_.RecorderOnline && services_.RecorderOnline())
        showRecorderPage();
    else
        showConnectPage();
}

// The tiles are child widgets and are deleted by the base class after the members, usbDevices_
// included, are gone. A USB tile's destructor must therefore not use its device.
TForm1::~TForm1() {
    timer_->stop();
    // Each tile's scanner is woken and joined as the tile goes.
}

int TForm1::Page() const {
    return pages_->currentIndex();
}

// Returns a new vector in order of arrival, so callers can add or free tiles while they walk
// through it.
std::vector<TWizSimpleDeviceCOM*> TForm1::Tiles() const {
    std::vector<TWizSimpleDeviceCOM*> out;
    for (TWizSimpleDevice* t : tiles_)
        if (auto* com = qobject_cast<TWizSimpleDeviceCOM*>(t))
            out.push_back(com);
    return out;
}

std::vector<TWizSimpleDeviceUSB*> TForm1::UsbTiles() const {
    std::vector<TWizSimpleDeviceUSB*> out;
    for (TWizSimpleDevice* t : tiles_)
        if (auto* usb = qobject_cast<TWizSimpleDeviceUSB*>(t))
            out.push_back(usb);
    return out;
}

void TForm1::addTile(TWizSimpleDevice* Tile) {
    connect(Tile, &TWizSimpleDevice::Select, this, &TForm1::select);
    // Chosen arrives through the event queue, and the selection may have moved by then; only the
    // tile that is still selected connects.
    connect(Tile, &TWizSimpleDevice::Chosen, this, [this](TWizSimpleDevice* t) {
        if (t == selected_)
            next();
    });
    tiles_.push_back(Tile);
}

// Tile must be in tiles_, because erasing the end iterator is undefined. The selection is cleared
// before the delete, so that next() and select() cannot reach a freed tile.
void TForm1::freeTile(TWizSimpleDevice* Tile) {
    if (Tile == selected_) {
        selected_ = nullptr;
        NextBtn->setEnabled(false);
    }
    tiles_.erase(std::find(tiles_.begin(), tiles_.end(), Tile));
    devices_->removeWidget(Tile);
    delete Tile;
}

void TForm1::relayout() {
    // The tiles flow in the order they came, without gaps where one went.
    for (TWizSimpleDevice* t : tiles_)
        devices_->removeWidget(t);
    // With four columns, tile 5, counted from 0, lands in row 1, column 1.
    for (std::size_t n = 0; n < tiles_.size(); ++n)
        devices_->addWidget(tiles_[n], static_cast<int>(n) / Columns, static_cast<int>(n) % Columns);
}

// Null means that the boxes could not be asked for, which differs from an empty list: refreshUsb
// then keeps the present USB tiles, while an empty list removes them.
std::unique_ptr<TNotifyList> TForm1::findUsb() {
    if (!services_.FindUsbDevices)
        return nullptr;
    try {
        return std::make_unique<TNotifyList>(services_.FindUsbDevices());
    } catch (const std::exception& e) {
        // No USB library on this machine: the serial ports still work.
        EventLog::Write(QStringLiteral("Connection Wizard: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

// Makes a sorted list that tick() can compare with seen_, so a mere change of order does not count
// as a change. Ports COM5 and COM3 with a box of release 7 give "COM3", "COM5", "usb:7". A box
// whose descriptor does not read is left out.
QStringList TForm1::enumeration(const TPortList& Listed, const TNotifyList* Usb) const {
    QStringList out;
    for (const auto& [name, usb] : Listed)
        out << name;
    if (Usb)
        for (libusb_device* device : Usb->Devices()) {
            libusb_device_descriptor d{};
            if (Usb->Library()->Backend().GetDeviceDescriptor(device, &d) == 0)
                out << QStringLiteral("usb:%1").arg(d.bcdDevice);
        }
    out.sort();
    return out;
}

// Marks every USB tile stale, clears the mark on those whose box is found again, and frees the
// rest. A tile that stays gets the device pointer from the new list, because the old list is
// released at the end.
void TForm1::refreshUsb(std::unique_ptr<TNotifyList> found) {
    if (!found)
        return;
    std::vector<TWizSimpleDeviceUSB*> usb = UsbTiles();
    for (TWizSimpleDeviceUSB* t : usb)
        t->Stale = true;
    for (libusb_device* device : found->Devices()) {
        libusb_device_descriptor d{};
        // A box that cannot be read clears no mark, so a tile it had before is freed below.
        if (found->Library()->Backend().GetDeviceDescriptor(device, &d) != 0)
            continue;
        const auto it = std::find_if(usb.begin(), usb.end(),
                                     [&](const TWizSimpleDeviceUSB* t) { return t->Index() == d.bcdDevice; });
        if (it != usb.end()) {
            (*it)->SetDevice(device);
            (*it)->Stale = false;
            continue;
        }
        auto* tile =
            new TWizSimpleDeviceUSB(device, d.bcdDevice, services_.ChangeModel, devices_->parentWidget());
        addTile(tile);
        // Added to the local list too, so a second box with the same release number updates this
        // tile instead of getting its own.
        usb.push_back(tile);
    }
    // Walks the local copy, since freeTile erases from tiles_.
    for (TWizSimpleDeviceUSB* t : usb)
        if (t->Stale)
            freeTile(t);
    // The tiles now point into the new list; the old one can go.
    usbDevices_ = std::move(found);
}

// Returns the tile that already shows exactly this name, or makes one, so a port that is both
// listed and the program's own appears once. Null is returned only for an empty name.
TWizSimpleDeviceCOM* TForm1::addPortTile(const QString& Name, bool Usb) {
    if (Name.isEmpty())
        return nullptr;
    for (TWizSimpleDeviceCOM* t : Tiles())
        if (t->PortName() == Name)
            return t;
    // An empty factory makes the tile probe the real port.
    TProbePortFactory makePort = services_.MakeProbePort ? services_.MakeProbePort(Name) : nullptr;
    auto* tile =
        new TWizSimpleDeviceCOM(Name, Usb, devices_->parentWidget(), std::move(makePort), services_.ScannerSettleMs);
    addTile(tile);
    return tile;
}

void TForm1::refresh(std::unique_ptr<TNotifyList> Usb, const TPortList& Listed) {
    // Recorded before the next call, which takes over the USB list.
    seen_ = enumeration(Listed, Usb.get());
    refreshUsb(std::move(Usb));
    for (const auto& [name, usb] : Listed)
        addPortTile(name, usb);
    // With no current port the name is empty and addPortTile adds nothing.
    addPortTile(services_.CurrentPort ? services_.CurrentPort() : QString(), false);
    // Brings back a typed path's tile after next() has freed it.
    for (const QString& path : typed_)
        addPortTile(path, false);
    relayout();
}

void TForm1::RefreshDevices() {
    std::unique_ptr<TNotifyList> usb = findUsb();
    refresh(std::move(usb), services_.ListPorts ? services_.ListPorts() : TPortList{});
}

void TForm1::AddTypedPath() {
    const QString path = TypedPath->text().trimmed();
    if (path.isEmpty())
        return;
    // A path is remembered once, but entering it again still selects its tile.
    if (!typed_.contains(path))
        typed_ << path;
    TWizSimpleDeviceCOM* tile = addPortTile(path, false);
    relayout();
    if (tile)
        tile->SetSelected(true);
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    // Enter in the path field adds the path; it must not press "Next" for another tile.
    if (Watched == TypedPath && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddTypedPath();
            // True stops the key here, before the dialog can pass it to its default button.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TForm1::tick() {
    // Ports and boxes that come and go show within a second while the ports page shows; an
    // unchanged system rebuilds nothing.
    if (pages_->currentIndex() == 0 && ++ticks_ % 10 == 0) {
        // Counted only on the ports page: every tenth tick of 100 ms makes one second. When
        // nothing changed, the new USB list is dropped here and the tiles keep pointing into
        // usbDevices_.
        std::unique_ptr<TNotifyList> usb = findUsb();
        const TPortList listed = services_.ListPorts ? services_.ListPorts() : TPortList{};
        if (enumeration(listed, usb.get()) != seen_)
            refresh(std::move(usb), listed);
    }
    bool any = false;
    // IsAvailable stands on the left of the "or" so that it runs for every tile; the other way
    // round, the first green tile would keep the later ones from being recoloured.
    for (TWizSimpleDeviceCOM* t : Tiles())
        any = t->IsAvailable() || any;
    ConnectStatusLbl->setText(any ? GreenText : NoneText);
}

// Called through the Select signal, when the new tile is already marked, so only the previous one
// has to be reset.
void TForm1::select(TWizSimpleDevice* Tile) {
    if (selected_ && selected_ != Tile)
        selected_->SetSelected(false);
    selected_ = Tile;
    NextBtn->setEnabled(true);
}

// Runs in a fixed order: release the USB device, accept the tile, free it, then connect. An
// exception from Accept is kept as text until the tile is gone, and then leads back to the ports
// page without a connect.
void TForm1::next() {
    TWizSimpleDevice* tile = selected_;
    if (!tile)
        return;
    Form2.ReleaseUsbDevice();
    QString error;
    try {
        tile->Accept();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Freed after a failure as well. A serial tile has given up its scanner by now, and
    // addPortTile would find it by name instead of making one that probes again.
    freeTile(tile);
    if (!error.isEmpty()) {
        // A box that cannot be opened: say why and offer the tiles again.
        VornMessageBox(error, QStringLiteral("Connection Wizard"), MB_OK | MB_ICONERROR);
        showConnectPage();
        return;
    }
    QThread::msleep(100);
    // A missing Connect service counts as not online.
    const bool online = services_.Connect && services_.Connect();
    if (online)
        showRecorderPage();
    else
        showConnectPage();
}

// The program's port is closed before the refresh, so that the scanners of new tiles can open it.
// The tick at the end sets the colours and the status text without waiting for the timer.
void TForm1::showConnectPage() {
    pages_->setCurrentIndex(0);
    setWindowTitle(QStringLiteral("Connection Wizard"));
    NextBtn->setVisible(true);
    if (services_.ClosePort)
        services_.ClosePort();
    RefreshDevices();
    tick();
}

void TForm1::showRecorderPage() {
    pages_->setCurrentIndex(1);
    setWindowTitle(QStringLiteral("Recorder Wizard"));
    NextBtn->setVisible(false);
    const TRecorderPageInfo info =
        MakeRecorderPageInfo(services_.PageInput ? services_.PageInput() : TRecorderPageInput{});
    // The page is filled again after each action that leaves the recorder online, so the old log
    // lines go first.
    LogMemo->clear();
    RecorderTypeLbl->setText(info.TypeText);
    RecorderSerialLbl->setText(info.SerialText);
    BatteryBar->setValue(info.BatteryBar);
    BatteryBar->setToolTip(info.BatteryText);
    BatteryLbl->setText(info.BatteryText);
    MemoryBar->setValue(info.MemoryBar);
    MemoryBar->setToolTip(info.MemoryText);
    MemoryLbl->setText(info.MemoryText);
    ModeImage->setText(info.Slumber ? QStringLiteral("Sleep") : QStringLiteral("Measuring"));
    ModeImage->setToolTip(info.ModeHint);
    StatusImage->setText(info.StatusOk ? QStringLiteral("OK") : QStringLiteral("Error"));
    StatusImage->setToolTip(info.StatusHint);
    for (const QString& line : info.Log)
        LogMemo->appendPlainText(line);
}

// Asks for the online state anew, because the action may have changed it: after a successful
// disconnect the ports page comes up. An unset action does nothing but refresh the page.
void TForm1::afterAction(const std::function<void()>& Action) {
    if (Action)
        Action();
    if (services_.RecorderOnline && services_.RecorderOnline())
        showRecorderPage();
    else
        showConnectPage();
}
