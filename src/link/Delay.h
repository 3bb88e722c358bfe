#pragma once
// The one abortable wait. Every pause of the command layer and every port read goes through
// it; a Cancel or Stop button calls Abort from the GUI thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TDelay {
public:
    // Waits Ms milliseconds on the installed clock; returns at once while aborted. When Force
    // is false and a USB device is in use, returns at once.
    void Wait(uint32_t Ms, bool Force = false);
    // Aborted := true, wakes every running and later wait until Reset, and calls the abort
    // hook so a pending port read returns.
    void Abort();
    // Lets waits wait again; Aborted is left as it is (operations clear it when they start).
    void Reset();
    bool Aborted() const { return aborted_.load(); }
    void SetAborted(bool Value) { aborted_.store(Value); }
    // True while the wait is aborted (the event is set).
    bool Signalled() const;

    // Called by Abort; the command layer points it at the active link.
    void SetAbortHook(std::function<void()> Hook);
    // Answers whether a USB device is in use (unforced waits are skipped then).
    void SetUsbInUse(std::function<bool()> Query);

    // Back to the start state, no hooks. For tests.
    void ResetForTests();

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
    std::atomic<bool> aborted_{false};
    std::function<void()> abortHook_;
    std::function<bool()> usbInUse_;
};

extern TDelay Delay;
