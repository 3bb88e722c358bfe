#include "app/ui/WizardSimple.h"

#include "app/ComScanner.h"
#include "link/Com4.h"
#include "operations/Connect.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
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

TWizSimpleDeviceCOM::TWizSimpleDeviceCOM(const QString& PortName, bool Usb, QWidget* Parent)
    : QFrame(Parent), portName_(PortName), scanner_(std::make_unique<TComScanner>(PortName)) {
    setObjectName(QStringLiteral("Tile_") + PortName);
    setFixedSize(150, 80);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setLineWidth(3);
    Shape1->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    auto* inner = new QVBoxLayout(Shape1);
    inner->setContentsMargins(3, 3, 3, 3);
    Panel1 = new QFrame(Shape1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setStyleSheet(Maroon);
    auto* panelLayout = new QVBoxLayout(Panel1);
    Label1 = new QLabel(Usb ? PortName + QStringLiteral(" (USB)") : PortName, Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    Label1->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(Label1);
    inner->addWidget(Panel1);
    layout->addWidget(Shape1);
    // The selection mark is the frame around the panel, hidden until selected.
    Shape1->setFrameShape(QFrame::NoFrame);
}

TWizSimpleDeviceCOM::~TWizSimpleDeviceCOM() = default;

uint8_t TWizSimpleDeviceCOM::ScannerStatus() const { return scanner_ ? scanner_->Status() : 0; }

bool TWizSimpleDeviceCOM::IsAvailable() {
    const bool on = scanner_ && scanner_->Status() == TComScanner::EchoFound;
    Panel1->setStyleSheet(on ? Green : Maroon);
    return on;
}

void TWizSimpleDeviceCOM::Accept() {
    const int32_t baud = scanner_ ? scanner_->WorkingBaud() : 0;
    // The port is the program's from here on: the scanner lets go of it first.
    scanner_.reset();
    QString name = portName_;
    if (name.startsWith(QStringLiteral("COM")))
        name = name.mid(3);
    ComPortNumber = name;
    if (baud > 0)
        ComBaudRate = baud;
    WizardPortChosen = true;
}

void TWizSimpleDeviceCOM::SetSelected(bool On) {
    if (On == selected_)
        return;
    selected_ = On;
    Shape1->setFrameShape(On ? QFrame::Box : QFrame::NoFrame);
    if (On)
        emit Select(this);
}

void TWizSimpleDeviceCOM::mousePressEvent(QMouseEvent* Event) {
    SetSelected(true);
    QFrame::mousePressEvent(Event);
}

void TWizSimpleDeviceCOM::mouseDoubleClickEvent(QMouseEvent* Event) {
    QFrame::mouseDoubleClickEvent(Event);
    // Queued, as a posted message: the tile may be freed by the handler.
    QMetaObject::invokeMethod(this, [this] { emit Chosen(this); }, Qt::QueuedConnection);
}

TForm1::TForm1(TWizardSimpleServices Services, QWidget* Parent) : QDialog(Parent), services_(std::move(Services)) {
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
    for (QWidget* w : std::initializer_list<QWidget*>{RecorderTypeLbl, RecorderSerialLbl, BatteryLbl, BatteryBar,
                                                      MemoryLbl, MemoryBar, ModeImage, StatusImage, LogMemo})
        info->addWidget(w);
    a->addLayout(info, 1);
    auto* actions = new QVBoxLayout;
    const std::pair<const char*, std::function<void()>*> buttons[] = {
        {"Disconnect recorder", &services_.Disconnect},
        {"Retrieve recorder data", &services_.Retrieve},
        {"Program and start recorder", &services_.ProgramAndStart},
        {"Restart recorder with the same sampling interval", &services_.Restart},
    };
    for (const auto& [text, action] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(text), actionsSht);
        b->setObjectName(QString::fromLatin1(text));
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

    if (services_.RecorderOnline && services_.RecorderOnline())
        showRecorderPage();
    else
        showConnectPage();
}

TForm1::~TForm1() {
    timer_->stop();
    // Each tile's scanner is woken and joined as the tile goes.
}

int TForm1::Page() const { return pages_->currentIndex(); }

std::vector<TWizSimpleDeviceCOM*> TForm1::Tiles() const { return tiles_; }

void TForm1::RefreshDevices() {
    if (!services_.ListPorts)
        return;
    for (const auto& [name, usb] : services_.ListPorts()) {
        const bool known = std::any_of(tiles_.begin(), tiles_.end(),
                                       [&](const TWizSimpleDeviceCOM* t) { return t->PortName() == name; });
        if (known || name.isEmpty())
            continue;
        auto* tile = new TWizSimpleDeviceCOM(name, usb, devices_->parentWidget());
        connect(tile, &TWizSimpleDeviceCOM::Select, this, &TForm1::select);
        connect(tile, &TWizSimpleDeviceCOM::Chosen, this, [this](TWizSimpleDeviceCOM* t) {
            if (t == selected_)
                next();
        });
        const int n = static_cast<int>(tiles_.size());
        devices_->addWidget(tile, n / Columns, n % Columns);
        tiles_.push_back(tile);
    }
}

void TForm1::tick() {
    // Ports that come and go show up within a second while the ports page shows.
    if (pages_->currentIndex() == 0 && ++ticks_ % 10 == 0)
        RefreshDevices();
    bool any = false;
    for (TWizSimpleDeviceCOM* t : tiles_)
        any = t->IsAvailable() || any;
    ConnectStatusLbl->setText(any ? GreenText : NoneText);
}

void TForm1::select(TWizSimpleDeviceCOM* Tile) {
    if (selected_ && selected_ != Tile)
        selected_->SetSelected(false);
    selected_ = Tile;
    NextBtn->setEnabled(true);
}

void TForm1::next() {
    TWizSimpleDeviceCOM* tile = selected_;
    if (!tile)
        return;
    tile->Accept();
    selected_ = nullptr;
    NextBtn->setEnabled(false);
    tiles_.erase(std::find(tiles_.begin(), tiles_.end(), tile));
    devices_->removeWidget(tile);
    delete tile;
    QThread::msleep(100);
    const bool online = services_.Connect && services_.Connect();
    if (online)
        showRecorderPage();
    else
        showConnectPage();
}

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
    const TRecorderPageInfo info = MakeRecorderPageInfo(services_.PageInput ? services_.PageInput() : TRecorderPageInput{});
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

void TForm1::afterAction(const std::function<void()>& Action) {
    if (Action)
        Action();
    if (services_.RecorderOnline && services_.RecorderOnline())
        showRecorderPage();
    else
        showConnectPage();
}
