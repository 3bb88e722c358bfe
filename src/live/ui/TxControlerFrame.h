#pragma once
// The acoustic transmitter's (model 33) test panel, docked at the left of the main window:
// the test modes, Config, "Transmit MES", "Measure and Transmit" with its interval, "Close";
// the active mode with "Stop" and the answers. Its worker (TTxControler) owns the port while
// the panel is open; the packets of "Measure and Transmit" become rows of a table a chart
// window shows, saved when the panel goes (only with rows).
#include "live/TxControler.h"
#include "live/ui/TestPanelFrame.h"

#include <memory>
#include <vector>

class QMainWindow;
class QPushButton;
class QSpinBox;

class TTxControlerFrame : public TTestPanelFrame {
    Q_OBJECT
public:
    // Opens the panel in Window's left dock area, or shows the one that is open. Null, after
    // a box, when no recorder file names the table. Exchanges replace the command layer.
    static TTxControlerFrame* ShowFrame(QMainWindow* Window, TTxExchanges Exchanges = TTxExchanges::Standard());
    static TTxControlerFrame* Instance();

    TTxControler& Controler() { return *controler_; }

    // The buttons by mode (1..13) and the rest.
    QPushButton* ModeButton(int Mode) const;
    QPushButton* ConfigBtn = nullptr;
    QPushButton* Train41Btn = nullptr;      // "Transmit MES"
    QPushButton* ModeINCPullBtn = nullptr;  // "Measure and Transmit"
    QSpinBox* SpinEdit1 = nullptr;          // "Interval"
    QPushButton* DieBtn = nullptr;          // "Close"

private:
    TTxControlerFrame(TTxExchanges Exchanges, std::shared_ptr<TData> Data);
    void modeClick(int Mode);
    void configClick();
    void transmitMesClick();
    void measureClick();
    bool stopEnabled(int Mode) const override { return TxStopEnabled(Mode); }
    void stopAction() override;
    void closeClick();

    std::unique_ptr<TTxControler> controler_;
    std::vector<QPushButton*> modeButtons_;
};

// Frees the open panel (the main window's close): worker joined, table saved.
void FreeTxControlerFrame();
