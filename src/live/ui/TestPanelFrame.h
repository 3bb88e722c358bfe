#pragma once
// What the acoustic test panels (transmitter, receiver) share: the dock at the left of the main
// window (one panel of a kind at a time, only "Close" ends it), the group "Active" with the
// active mode, "Stop" and the answers, the table of the packets a chart window shows (saved when
// the panel goes, only with rows), and the end that gives the port and the Recorder menu back
// without waiting for the worker.
#include "platform/DateTime.h"
#include "views/ui/DataChart.h"

#include <QFrame>
#include <QPointer>
#include <memory>

class QGroupBox;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class TData;
class TPanelWorker;

class TTestPanelFrame : public QFrame {
    Q_OBJECT
public:
    // The owner's worker has ended by now (its members go first): saves the table when "Close"
    // has not, only with rows, so that a panel that logged nothing leaves an earlier table as
    // it was. A destructor reaches no other window (the main window may be the one going): a
    // failure is handed to FreePanel when it deletes the panel, else only logged.
    ~TTestPanelFrame() override;

    // Runs the Stop action first while "Stop" is enabled; clears the memo for a mode other than
    // 0 and the one active at the click; shows Caption.
    void SetMode(int Mode, const QString& Caption);
    int Mode() const { return mode_; }
    const std::shared_ptr<TData>& Data() const { return data_; }
    TDataChart* Chart() const { return chart_; }

    QLabel* CurrentLbl = nullptr;
    QPushButton* StopBtn = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Frees the open panel of Slot's kind (the main window's close): worker joined, table saved,
    // a failure to save in a box once the panel is gone.
    static void FreePanel(QPointer<TTestPanelFrame>& Slot);

protected:
    // Slot: the open panel of the kind.
    TTestPanelFrame(QPointer<TTestPanelFrame>& Slot, std::shared_ptr<TData> Data);
    // The open panel of Slot's kind, its dock shown again; null when none is open.
    static TTestPanelFrame* ShowOpen(const QPointer<TTestPanelFrame>& Slot);
    // The table of output kind Kind for the current recorder and measurement file; null (after
    // a box when no measurement file names it) without one.
    static std::shared_ptr<TData> PanelTable(const QString& Kind);

    // Docks the panel at the left of Window and opens the chart window.
    void dockInto(QMainWindow* Window, const QString& DockName);
    // The group "Active": CurrentLbl, StopBtn (to the Stop action) and Memo1.
    QGroupBox* activeGroup();
    // "Close": hides the panel at once; once Worker has run what was asked, the table is saved,
    // the port and the menu go back, the panel is freed and a failure to save shown. The GUI
    // never waits for the worker.
    void closePanel(TPanelWorker& Worker);
    // The worker's texts.
    void addMemo(const QString& Text);
    void showFileError(const QString& Text);
    // A sample at Time reached the table: the chart follows at most every 5 seconds.
    void sampleAdded(TDateTime Time);

    virtual bool stopEnabled(int Mode) const = 0;
    virtual void stopAction() = 0;

private:
    // Saves the table once, when it has rows; the error text, empty when saved or nothing to save.
    QString saveTable();

    QPointer<TTestPanelFrame>& slot_;
    int mode_ = 0;
    std::shared_ptr<TData> data_;
    QPointer<TDataChart> chart_;
    TDateTime lastRefresh_ = 0;
    bool fileErrorShown_ = false;
    bool tableSaved_ = false;
    // Where the destructor leaves a failure to save for FreePanel to show.
    QString* saveError_ = nullptr;
};
