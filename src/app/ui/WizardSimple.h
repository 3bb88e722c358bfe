#pragma once
// "Connection Wizard": a tile per serial port, each probed by its own scanner thread and green
// once something echoes; "Next" connects through the selected tile and turns the window into
// the "Recorder Wizard" page with the recorder's state and four actions.
#include "app/ComScanner.h"
#include "app/RecorderPageInfo.h"
#include "core/LoggerType.h"

#include <QDialog>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QPlainTextEdit;
class QTimer;
class QGridLayout;
class TComScanner;
class TNotifyList;
struct libusb_device;

// What the window asks of the program; the main window wires these.
struct TWizardSimpleServices {
    // The serial ports the system lists: name (or a device path) and whether it is a USB adapter.
    std::function<std::vector<std::pair<QString, bool>>()> ListPorts;
    // The program's port when it names a device (a typed path is never listed); empty for none.
    std::function<QString()> CurrentPort;
    // Connects after a tile's Accept; true when a recorder is on-line.
    std::function<bool()> Connect;
    std::function<bool()> RecorderOnline;
    // Frees the program's port before the tiles probe again (the ports page shows).
    std::function<void()> ClosePort;
    std::function<TRecorderPageInput()> PageInput;
    std::function<void()> Disconnect, Retrieve, ProgramAndStart, Restart;
    // The USB boxes (vendor 04d8, product f647) whose descriptor reads; none when unset.
    std::function<TNotifyList()> FindUsbDevices;
    // The main window's model change (message 0x402).
    std::function<void(TLoggerType)> ChangeModel;
    // The serial port a tile's scanner probes; the real port when unset.
    std::function<TProbePortFactory(const QString& PortName)> MakeProbePort;
    // The scanners' wait after a change of rate; tests widen it.
    int ScannerSettleMs = TComScanner::SettleMs;
};

// A selectable tile: maroon until its device is known to answer, green when it does.
class TWizSimpleDevice : public QFrame {
    Q_OBJECT
public:
    explicit TWizSimpleDevice(QWidget* Parent);
    // The base tile is always available.
    virtual bool IsAvailable() { return true; }
    // Marks the port as chosen by a wizard, so the connect wakes the recorder by reconnecting.
    virtual void Accept();
    void SetSelected(bool On);
    bool Selected() const { return selected_; }

    QFrame* Panel1;
    QLabel* Label1;
    QFrame* Shape1;

signals:
    void Select(TWizSimpleDevice* Tile);
    void Chosen(TWizSimpleDevice* Tile);

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void setGreen(bool On);

private:
    bool selected_ = false;
};

// One port's tile, green once its scanner hears an echo.
class TWizSimpleDeviceCOM : public TWizSimpleDevice {
    Q_OBJECT
public:
    TWizSimpleDeviceCOM(const QString& PortName, bool Usb, QWidget* Parent,
                        TProbePortFactory MakePort = nullptr, int ScannerSettleMs = TComScanner::SettleMs);
    ~TWizSimpleDeviceCOM() override;
    // True when the scanner found an echo; colours the tile.
    bool IsAvailable() override;
    // Stores the port and its working rate, then the base's mark.
    void Accept() override;
    const QString& PortName() const { return portName_; }
    uint8_t ScannerStatus() const;

private:
    QString portName_;
    std::unique_ptr<TComScanner> scanner_;
};

// One USB communication box, named by its release number ("D0007"); always green.
class TWizSimpleDeviceUSB : public TWizSimpleDevice {
    Q_OBJECT
public:
    TWizSimpleDeviceUSB(libusb_device* Device, int Index, std::function<void(TLoggerType)> ChangeModel,
                        QWidget* Parent);
    // Asks for the box's model (the main window keeps its own when the edition lacks it), opens
    // this box as the program's device and marks it chosen. Throws AppError when the box cannot
    // be opened.
    void Accept() override;
    int Index() const { return index_; }
    libusb_device* Device() const { return device_; }
    void SetDevice(libusb_device* Device) { device_ = Device; }

    QLabel* Label2;
    bool Stale = false;

private:
    libusb_device* device_;
    int index_;
    std::function<void(TLoggerType)> changeModel_;
};

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(TWizardSimpleServices Services, QWidget* Parent = nullptr);
    ~TForm1() override;

    // USB boxes: a tile per box by release number, gone when the box is; serial ports (the
    // listed ones and the program's own): tiles for ports not shown yet, never removed. Runs
    // when the ports page shows and, on the timer, only when a port or box came or went, so
    // that the port a connect has just taken does not come back as a tile meanwhile.
    void RefreshDevices();
    // A tile for the path in TypedPath (unless one shows it), selected.
    void AddTypedPath();
    std::vector<TWizSimpleDeviceCOM*> Tiles() const;
    std::vector<TWizSimpleDeviceUSB*> UsbTiles() const;
    TWizSimpleDevice* SelectedTile() const { return selected_; }
    int Page() const;

    QLabel* ConnectStatusLbl;
    // A device the system does not list (a pseudo-terminal), typed as in "Communication
    // Definition".
    QLineEdit* TypedPath;
    QPushButton* AddPathBtn;
    QPushButton* NextBtn;
    QPushButton* CloseBtn;
    QLabel* RecorderTypeLbl;
    QLabel* RecorderSerialLbl;
    QProgressBar* BatteryBar;
    QLabel* BatteryLbl;
    QProgressBar* MemoryBar;
    QLabel* MemoryLbl;
    QLabel* ModeImage;
    QLabel* StatusImage;
    QPlainTextEdit* LogMemo;

    static const QString GreenText;
    static const QString NoneText;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    using TPortList = std::vector<std::pair<QString, bool>>;
    void tick();
    std::unique_ptr<TNotifyList> findUsb();
    // What the system shows now: the listed ports and the boxes' release numbers.
    QStringList enumeration(const TPortList& Listed, const TNotifyList* Usb) const;
    void refresh(std::unique_ptr<TNotifyList> Usb, const TPortList& Listed);
    void refreshUsb(std::unique_ptr<TNotifyList> Found);
    TWizSimpleDeviceCOM* addPortTile(const QString& Name, bool Usb);
    void addTile(TWizSimpleDevice* Tile);
    void freeTile(TWizSimpleDevice* Tile);
    void relayout();
    void select(TWizSimpleDevice* Tile);
    void next();
    void showConnectPage();
    void showRecorderPage();
    void afterAction(const std::function<void()>& Action);

    TWizardSimpleServices services_;
    QStackedWidget* pages_;
    QGridLayout* devices_;
    QTimer* timer_;
    std::vector<TWizSimpleDevice*> tiles_; // in the order they came
    TWizSimpleDevice* selected_ = nullptr;
    std::unique_ptr<TNotifyList> usbDevices_; // holds the USB tiles' devices
    QStringList seen_;                        // the enumeration at the last refresh
    QStringList typed_;                       // paths typed in this window, shown until it closes
    int ticks_ = 0;
};
