#pragma once
// The satellite test panel's logic: one worker runs the chosen chip operation on a reporting
// device, again and again for the endless transmit and listen modes, and tells the panel what
// changed. Every notice carries its values and is called on the worker; the panel forwards it
// to the GUI thread without waiting, so "Close" can always join the worker.
#include "core/VornUtils.h"
#include "live/PtFumaro.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class IArgosControllerView {
public:
    virtual ~IArgosControllerView() = default;
    virtual void OperationStarted() = 0;
    // The worker waits for a command; the log ends with the three "Done" lines.
    virtual void BecameIdle() = 0;
    // New lines in the operation log (TArgosController::Log).
    virtual void LogChanged() = 0;
    // A buffer line, already appended to "Test buffer.txt".
    virtual void BufferLine(const QString& Line) = 0;
    virtual void InterruptLines(bool Line1, bool Line2) = 0;
    virtual void StatusRegister(int Index, bool IsZero) = 0;
    virtual void IntRegister(int Index, uint8_t Value) = 0;
    virtual void RxFilterMode(int Index, uint8_t Value) = 0;
    // The buffer file could not be written (once per panel); the panel goes on.
    virtual void FileError(const QString& Path, const QString& Reason) = 0;
};

inline constexpr int ArgosCommandCount = 37; // 0 (idle) to 36

class TArgosController final : private IPtFumaroReportLog, private IPtFumaroStatus {
public:
    // Starts the worker, idle.
    explicit TArgosController(IArgosControllerView& View);
    // Close: the worker ends its command at the next wait or port read and is joined.
    ~TArgosController() override;
    TArgosController(const TArgosController&) = delete;
    TArgosController& operator=(const TArgosController&) = delete;

    // The button captions of the command table (0 "Stop").
    static QString CommandCaption(int Command);
    // The commands the worker runs again until Stop or another command.
    static bool CommandRepeats(int Command);

    // NewCommand 0 while idle does nothing; otherwise it replaces the command when Expected is
    // 0 or the command running.
    void SetCommand(int NewCommand, int Expected = 0);
    // Idle after the running operation; an endless one ends at its next wait.
    void Stop();
    void SetReceiveDelay(int Seconds);
    int Command() const;

    TSyncedStringList& Log() { return log_; }

    static const QString DoneLine;  // "********Done********"
    static const QString StarsLine; // "********************"

private:
    void AddBufferLine(const QString& Text) override;
    void EnterOperation(const QString& Name) override;
    void LeaveOperation(bool Result) override;
    void UpdateInterruptLines() override;
    void UpdateStatusRegister(int Index, bool IsZero) override;
    void UpdateIntRegister(int Index, uint8_t Value) override;
    void UpdateRxFilterMode(int Index, uint8_t Value) override;

    void Run();
    void RunCommand(int Command);

    IArgosControllerView& view_;
    TPtFumaroReport device_;
    TSyncedStringList log_{1024};
    mutable std::mutex lock_;
    std::condition_variable event_;
    bool signalled_ = false;
    bool terminated_ = false;
    int command_ = 0;
    int receiveDelay_ = 60;
    int level_ = 0; // worker only
    bool fileErrorShown_ = false;
    std::thread worker_;
};
