#pragma once
// The progress window of the maintenance operations (sleep, flash erase, backup restore): one
// line per step, no Cancel. Each operation has its own channel: the registered window (or a
// window-less stand-in) and the queued calls its worker reaches it by.
#include "operations/WorkerWindow.h"

#include <QString>

// What a maintenance worker asks of its window. Called on the GUI thread only.
class IStepWindow {
public:
    virtual ~IStepWindow() = default;
    virtual void AddLine(const QString& Text) = 0;
    // Replaces the last line (appends it when there is none).
    virtual void ReplaceLastLine(const QString& Text) = 0;
    // There is no Cancel; the member is kept for the shared stand-in.
    virtual void EnableCancel(bool Enabled) = 0;
    // The worker's end: 1 completed, anything else not. A window that keeps a failed run on
    // screen (the flash erase) enables its Close instead of closing.
    virtual void SetModalResult(int Result) = 0;
    virtual void SetStatusBar(const QString& Text, int Panel) = 0;
    virtual void Clear() = 0;
    virtual int ShowModal() = 0;
};

// One operation's way to its window. The worker's calls copy their values and run on the GUI
// thread, in the order made.
class TStepWindowChannel {
public:
    TStepWindowChannel() : slot_(headless_) {}
    TStepWindowChannel(const TStepWindowChannel&) = delete;
    TStepWindowChannel& operator=(const TStepWindowChannel&) = delete;

    void Set(IStepWindow* W) { slot_.Set(W); }
    void Unregister(IStepWindow* W) { slot_.Unregister(W); }
    void Reset() {
        slot_.Reset();
        headless_.Clear();
    }
    IStepWindow& Current() const { return slot_.Current(); }

    void AddLine(const QString& Text) {
        OnGuiThread([this, Text] { Current().AddLine(Text); });
    }
    void ReplaceLastLine(const QString& Text) {
        OnGuiThread([this, Text] { Current().ReplaceLastLine(Text); });
    }
    void SetStatusBar(const QString& Text, int Panel) {
        OnGuiThread([this, Text, Panel] { Current().SetStatusBar(Text, Panel); });
    }
    void SetModalResult(int Result) {
        OnGuiThread([this, Result] { Current().SetModalResult(Result); });
    }

    // Clears the window, runs Work on a worker behind it (Work's exceptions, of any kind,
    // become the "Unhandled error occured" box) and returns once the worker has ended.
    // Work's result is handed to the window as 1 (true) or 0 and returned.
    bool Run(const std::function<bool()>& Work);

private:
    THeadlessWindow<IStepWindow> headless_;
    TWindowSlot<IStepWindow> slot_;
};
