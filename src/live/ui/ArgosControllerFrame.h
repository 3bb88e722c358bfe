#pragma once
// The satellite recorder's test panel: a button per chip operation, the operation log and the
// buffer lines, lamps for the interrupt lines, the chip status and the interrupt register, the
// Rx filter mode. Docked on the left of the main window; "Close" frees it and gives the
// Recorder menu back.
#include "live/ArgosController.h"

#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QSpinBox;

class TArgosControllerFrame final : public QWidget, private IArgosControllerView {
public:
    explicit TArgosControllerFrame(QWidget* Parent = nullptr);
    ~TArgosControllerFrame() override;

    // Lamp colours: on green (0, 128, 0), off maroon (128, 0, 0).
    static bool LampOn(const QLabel* Lamp);
    TArgosController& Controller() { return *controller_; }

    // Memo2 keeps the last lines; "Test buffer.txt" keeps all.
    static constexpr int BufferLinesShown = 2048;

private:
    void OperationStarted() override {}
    void BecameIdle() override;
    void LogChanged() override;
    void BufferLine(const QString& Line) override;
    void InterruptLines(bool Line1, bool Line2) override;
    void StatusRegister(int Index, bool IsZero) override;
    void IntRegister(int Index, uint8_t Value) override;
    void RxFilterMode(int Index, uint8_t Value) override;
    void FileError(const QString& Path, const QString& Reason) override;

    // The worker's notices update the values below and ask for one refresh; a refresh already
    // pending takes the newer values with it, so a fast worker cannot flood the GUI thread.
    void RequestRefresh();
    void Refresh();
    static void SetLamp(QLabel* Lamp, bool On);

    std::atomic<bool> refreshPending_{false};
    std::atomic<uint8_t> lines_{0};
    std::atomic<bool> statusZero_{false};
    std::array<std::atomic<uint8_t>, 3> intReg_{};
    std::array<std::atomic<int>, 3> rxFilterValue_{};
    std::mutex bufferLock_;
    QStringList newBufferLines_;

    QPlainTextEdit* memo1_ = nullptr;
    QPlainTextEdit* memo2_ = nullptr;
    QLabel* line1_ = nullptr;
    QLabel* line2_ = nullptr;
    QLabel* register1_ = nullptr;
    std::array<QLabel*, 24> regInt_{};
    std::array<QLineEdit*, 3> rxFilter_{};
    QSpinBox* receiveDelay_ = nullptr;
    int logShown_ = 0;
    std::unique_ptr<TArgosController> controller_; // last: its worker joins before the widgets go
};

// Docks a new panel on the left of Main (500 px wide) and disables the Recorder menu; "Close"
// (or the main window's close) frees it.
TArgosControllerFrame* ShowArgosControllerFrame(QMainWindow* Main);
