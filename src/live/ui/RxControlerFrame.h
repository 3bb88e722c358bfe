#pragma once
// The acoustic receiver's (model 34) test panel, docked at the left of the main window:
// "Retrieve MES packages", "Retrieve single byte", "Config", "Close"; the statistics' ID,
// interval, pattern type and report; the active mode with "Stop" and the packets (at most ten
// lines). Its worker (TRxControler) owns the port while the panel is open; the packets become
// rows of a table a chart window shows, saved when the panel goes (only with rows).
#include "live/RxControler.h"
#include "live/ui/TestPanelFrame.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "Config": the receiver's pulse settings.
class TVriskConfigRxForm : public QDialog {
    Q_OBJECT
public:
    explicit TVriskConfigRxForm(QWidget* Parent = nullptr);
    // Shows the form modally; on OK fills Config from the controls.
    bool EditConfig(TVriskRxConfig& Config);

    QSpinBox* PulseSpn = nullptr;
    QSpinBox* PulseIntervalSpn = nullptr;
    QSpinBox* PackageIntervalSpn = nullptr;
    QSpinBox* SPulseFactorSpn = nullptr;
    QCheckBox* UseClockingChk = nullptr;
    QCheckBox* UseGroupChk = nullptr;
};

class TRxControlerFrame : public TTestPanelFrame {
    Q_OBJECT
public:
    // Opens the panel in Window's left dock area, or shows the one that is open. Null, after a
    // box, when no recorder file names the table. Exchanges replace the command layer.
    static TRxControlerFrame* ShowFrame(QMainWindow* Window, TRxExchanges Exchanges = TRxExchanges::Standard());
    static TRxControlerFrame* Instance();

    const std::shared_ptr<TStatistics>& Statistics() const { return stats_; }
    TRxControler& Controler() { return *controler_; }
    TVriskConfigRxForm* ConfigForm();

    QPushButton* ReadMESBtn = nullptr;
    QPushButton* ReadSingleByteBtn = nullptr;
    QPushButton* ConfigBtn = nullptr;
    QPushButton* DieBtn = nullptr;
    QSpinBox* IDSpn = nullptr;
    QSpinBox* IntervalSpn = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;

private:
    TRxControlerFrame(TRxExchanges Exchanges, std::shared_ptr<TData> Data);
    void readClick(int Mode, uint8_t Command, int Size, QPushButton* Button);
    void configClick();
    bool stopEnabled(int Mode) const override { return Mode == 2; }
    void stopAction() override;
    void intervalChanged();
    void packet(const TRxPacket& P);

    uint16_t pulse_ = 0;
    uint16_t pulseInterval_ = 0;
    std::shared_ptr<TStatistics> stats_ = std::make_shared<TStatistics>();
    std::unique_ptr<TRxControler> controler_;
    QPointer<TVriskConfigRxForm> configForm_;
};

// Frees the open panel (the main window's close): stream stopped, worker joined, table saved.
void FreeRxControlerFrame();
