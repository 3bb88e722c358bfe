#pragma once
// The acoustic transmitter's (model 33) test panel, docked at the left of the main window:
// the test modes, Config, "Transmit MES", "Measure and Transmit" with its interval, "Close";
// the active mode with "Stop" and the answers. Its worker (TTxControler) owns the port while
// the panel is open; the packets of "Measure and Transmit" become rows of a table a chart
// window shows, saved when the panel goes (only with rows).
#include "live/TxControler.h"
#include "views/ui/DataChart.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

class QDockWidget;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TData;

class TTxControlerFrame : public QFrame {
    Q_OBJECT
public:
    // Opens the panel in Window's left dock area, or shows the one that is open. Null, after
    // a box, when no recorder file names the table. Exchanges replace the command layer.
    static TTxControlerFrame* ShowFrame(QMainWindow* Window, TTxExchanges Exchanges = TTxExchanges::Standard());
    static TTxControlerFrame* Instance();
    // Joins the worker and saves the table; the panel's "Close" also enables the Recorder menu.
    ~TTxControlerFrame() override;

    void SetMode(int Mode, const QString& Caption);
    int Mode() const { return mode_; }
    const std::shared_ptr<TData>& Data() const { return data_; }
    TDataChart* Chart() const { return chart_; }
    TTxControler& Controler() { return *controler_; }

    // The buttons by mode (1..13) and the rest.
    QPushButton* ModeButton(int Mode) const;
    QPushButton* ConfigBtn = nullptr;
    QPushButton* Train41Btn = nullptr;      // "Transmit MES"
    QPushButton* ModeINCPullBtn = nullptr;  // "Measure and Transmit"
    QSpinBox* SpinEdit1 = nullptr;          // "Interval"
    QPushButton* DieBtn = nullptr;          // "Close"
    QLabel* CurrentLbl = nullptr;
    QPushButton* StopBtn = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

private:
    TTxControlerFrame(TTxExchanges Exchanges, std::shared_ptr<TData> Data);
    void modeClick(int Mode);
    void configClick();
    void transmitMesClick();
    void measureClick();
    void stopAction();
    void closeClick();
    void sample(const TTxSample& S);

    int mode_ = 0;
    std::unique_ptr<TTxControler> controler_;
    std::shared_ptr<TData> data_;
    QPointer<TDataChart> chart_;
    TDateTime lastRefresh_ = 0;
    bool fileErrorShown_ = false;
    std::vector<QPushButton*> modeButtons_;
};

// Frees the open panel (the main window's close): worker joined, table saved.
void FreeTxControlerFrame();
