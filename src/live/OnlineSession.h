#pragma once
// One online measurement window's course: files and header, the RAM clear, polling until
// "Quit", each result converted, written and listed, the files closed. The window is reached
// through a small view interface; the exchange runs on a poller's worker.
#include "live/OnlineMeasurement.h"
#include "live/Poller.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IOnlineWindowView {
public:
    virtual ~IOnlineWindowView() = default;
    virtual void SetColumnLabels(const QStringList& Labels) = 0;
    virtual void ClearMemo() = 0;
    virtual void AddMemoLine(const QString& Line) = 0;
    // While running, "Close" is disabled and nothing else of the program takes input.
    virtual void SetRunning(bool Running) = 0;
};

struct TOnlineSessionParts {
    TOnlineRunSetup Setup;
    TOnlinePollSpec Spec;
    TOnlineFileNames Names;
    QStringList HeaderLines;            // empty: the routine's header of the current recorder
    TPoller::TExchange Exchange;        // one poll on the worker
    std::function<bool()> ClearRam;     // empty: the routine clears nothing
};

class TOnlineSession {
public:
    TOnlineSession(TOnlineSessionParts Parts, IOnlineWindowView& View);
    ~TOnlineSession();

    // Runs until the last cycle after "Quit" (or Stop) ended; the event loop turns meanwhile.
    // True when the last poll was good.
    bool Run();
    void Quit();  // "Quit": ends after the running cycle
    void Stop();  // the window closing: ends at once
    bool Running() const { return running_; }
    // Why the run ended early (a file, the RAM clear); empty otherwise.
    QString ErrorText() const { return error_; }
    const TOnlineRun& RunState() const { return run_; }

private:
    void result(const TPollResult& R);

    TOnlineSessionParts parts_;
    IOnlineWindowView& view_;
    TOnlineRun run_;
    std::unique_ptr<TPoller> poller_;
    std::function<void()> exitLoop_;
    QString error_;
    bool running_ = false;
    bool failed_ = false;
};
