#pragma once
// The online frame docked in a chart-and-table window: "Online Measurement" with "Exit" and
// "Pause". It polls on a worker every second from its start, adds each answer to its two
// tables (the chart shows one of them as it grows) and saves both when it ends: on "Exit", or
// when the chart window or the program closes. It ends on those paths, while every window is
// whole: a destructor here reaches no other window (one of them may be the window going).
#include "live/OnlineFrames.h"
#include "live/OnlineLink.h"
#include "live/Poller.h"

#include <QFrame>
#include <functional>
#include <memory>

class QPushButton;
class TDataChart;

// Where a frame's chart window opens (the main window registers its workspace); without one
// the chart is a window of its own.
void SetOnlineChartHost(std::function<TDataChart*(std::shared_ptr<TData>)> Host);
void ResetOnlineChartHost();
// A chart window where the host puts them.
TDataChart* ShowOnlineChart(std::shared_ptr<TData> Data);
// Ends every frame still running (the main window closing): each stops polling, saves its
// tables and gives the Recorder menu back while the main window is still whole.
void EndOnlineFrames();

class TOnlVrisk2Frame : public QFrame {
    Q_OBJECT
public:
    // Sets up the recorder (activation, RAM clear, start commands) on a worker, keeps earlier
    // files, opens the chart window on the raw table (ShowFirst) or the converted one, docks
    // the frame and starts polling. Null, after a box saying why, when the recorder could not
    // be set up or the files not created: no frame and no window remain, no file changed.
    static TOnlVrisk2Frame* Create(TOnlineFrameKind Kind, bool ShowFirst, TFrameExchanges Exchanges = {});
    // A frame still running here was deleted without a close (its window deleted outright, the
    // program's teardown): polling stops and the tables are saved, a failure only logged; no
    // box, and the Recorder menu is left to the window that goes on.
    ~TOnlVrisk2Frame() override;

    QPushButton* Clbut = nullptr;   // "Exit"
    QPushButton* Button1 = nullptr; // "Pause" / "Continue"
    TDataChart* Chart() const { return chart_; }
    const TOnlineFrameCore& Core() const { return *core_; }
    bool Paused() const;

    // Ends the frame: polling stopped, tables saved (a failure in a box), the Recorder menu
    // enabled again. Once; "Exit", the chart window's close and the program's close call it.
    void EndOnline();

protected:
    // The chart window's close (its title bar, Window > "Close All", a change of model) ends
    // the frame before the window goes.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TOnlVrisk2Frame(TOnlineFrameKind Kind, std::unique_ptr<TOnlineFrameCore> Core, TFrameExchanges Exchanges);
    // The frame's own part of the end: polling stopped, the stream ended, both tables saved.
    // The save's error text, empty when saved.
    QString finish();
    void result(const TPollResult& R);
    void Button1Click();
    void ClbutClick();

    TOnlineFrameKind kind_;
    TOnlineFrameSpec spec_;
    std::unique_ptr<TOnlineFrameCore> core_;
    TFrameExchanges exchanges_;
    TFrameConversion conversion_;
    std::unique_ptr<TPoller> poller_;
    TDataChart* chart_ = nullptr;
    bool ended_ = false;
};
