#pragma once
// "Connection Wizard": a tile per serial port, each probed by its own scanner thread and green
// once something echoes; "Next" connects through the selected tile and turns the window into
// the "Recorder Wizard" page with the recorder's state and four actions.
#include "app/RecorderPageInfo.h"

#include <QDialog>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QPlainTextEdit;
class QTimer;
class QGridLayout;
class TComScanner;

// What the window asks of the program; the main window wires these.
struct TWizardSimpleServices {
    // The serial ports to show: name (or a device path) and whether it is a USB adapter.
    std::function<std::vector<std::pair<QString, bool>>()> ListPorts;
    // Connects after a tile's Accept; true when a recorder is on-line.
    std::function<bool()> Connect;
    std::function<bool()> RecorderOnline;
    // Frees the program's port before the tiles probe again (the ports page shows).
    std::function<void()> ClosePort;
    std::function<TRecorderPageInput()> PageInput;
    std::function<void()> Disconnect, Retrieve, ProgramAndStart, Restart;
};

// One port's tile: maroon until its scanner hears an echo, then green.
class TWizSimpleDeviceCOM : public QFrame {
    Q_OBJECT
public:
    TWizSimpleDeviceCOM(const QString& PortName, bool Usb, QWidget* Parent);
    ~TWizSimpleDeviceCOM() override;
    // True when the scanner found an echo; colours the tile.
    bool IsAvailable();
    // Stores the port and its working rate and marks the port as chosen by a wizard.
    void Accept();
    void SetSelected(bool On);
    bool Selected() const { return selected_; }
    const QString& PortName() const { return portName_; }
    uint8_t ScannerStatus() const;

    QFrame* Panel1;
    QLabel* Label1;
    QFrame* Shape1;

signals:
    void Select(TWizSimpleDeviceCOM* Tile);
    void Chosen(TWizSimpleDeviceCOM* Tile);

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    QString portName_;
    bool selected_ = false;
    std::unique_ptr<TComScanner> scanner_;
};

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(TWizardSimpleServices Services, QWidget* Parent = nullptr);
    ~TForm1() override;

    // Adds tiles for ports not shown yet; tiles are never removed.
    void RefreshDevices();
    std::vector<TWizSimpleDeviceCOM*> Tiles() const;
    int Page() const;

    QLabel* ConnectStatusLbl;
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

private:
    void tick();
    void select(TWizSimpleDeviceCOM* Tile);
    void next();
    void showConnectPage();
    void showRecorderPage();
    void afterAction(const std::function<void()>& Action);

    TWizardSimpleServices services_;
    QStackedWidget* pages_;
    QGridLayout* devices_;
    QTimer* timer_;
    std::vector<TWizSimpleDeviceCOM*> tiles_;
    TWizSimpleDeviceCOM* selected_ = nullptr;
    int ticks_ = 0;
};
