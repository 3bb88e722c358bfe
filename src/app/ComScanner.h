#pragma once
// Background probe of one serial port for the Connection Wizard's tile: the thread writes a
// zero byte at each baud rate (38400 down to 2400) until something echoes it, and keeps
// doing so every 50 ms. The GUI thread only reads Status and destroys the scanner.
#include <QString>

class QThread;

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

// A fault of the port itself (missing, busy, forbidden, hung up): the probe closes the port
// and reports 2, and the next probe tries again.
class TProbePortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the scanner needs of a serial port. Made, used and destroyed on the scanner's thread.
class IProbePort {
public:
    virtual ~IProbePort() = default;
    virtual bool IsOpen() const = 0;
    virtual void Open() = 0; // throws TProbePortError
    virtual void Close() = 0;
    virtual int32_t BaudRate() const = 0;
    virtual void SetBaudRate(int32_t Baud) = 0;
    // Raises DTR and RTS; a port without modem lines (a pseudo-terminal) is no fault.
    virtual void RaiseDtrRts() = 0;
    virtual void Purge() = 0;
    virtual void WriteByte(uint8_t Byte) = 0;
    // One byte, or none when the read timed out or Stop became true.
    virtual std::optional<uint8_t> ReadByte(const std::atomic<bool>& Stop) = 0;
};

using TProbePortFactory = std::function<std::unique_ptr<IProbePort>()>;

// The wizard's time-out of a read of one byte: 2000 + 20 ms.
inline constexpr int ProbeReadTimeoutMs = 2000 + 20;

// The real port on a device path ("/dev/ttyUSB0", a pty path), with the wizard's time-outs:
// a read of one byte gives up after ReadTimeoutMs (tests widen it, so that only Stop ends a
// read), a write after 2000 + 20 ms.
std::unique_ptr<IProbePort> MakeSerialProbePort(const QString& PortName, int ReadTimeoutMs = ProbeReadTimeoutMs);

class TComScanner {
public:
    enum : uint8_t { Stopped = 0, EchoFound = 1, PortError = 2, NoEcho = 3 };

    // The thread starts at once; MakePort runs on it. Settle: the wait after a change of rate
    // (tests widen it, so that only the destructor's wake can end that wait).
    explicit TComScanner(TProbePortFactory MakePort, int Settle = SettleMs);
    // Convenience: the real port on this path.
    explicit TComScanner(const QString& PortName);
    // Terminates, wakes any wait and joins.
    ~TComScanner();
    TComScanner(const TComScanner&) = delete;
    TComScanner& operator=(const TComScanner&) = delete;

    uint8_t Status() const { return status_.load(); }
    // The rate that echoed last, 0 before any echo.
    int32_t WorkingBaud() const { return workingBaud_.load(); }
    // Why the scanner reported 2 last (port fault or the exception that ended it).
    QString LastError() const;
    // True once the thread's loop has ended on its own (an unexpected exception).
    bool Ended() const { return ended_.load(); }

    // Milliseconds the probe lets a port settle after a rate change.
    static constexpr int SettleMs = 500;
    static constexpr int PauseMs = 50;

private:
    void run();
    uint8_t probePort();
    // Waits on the event; true when it was set (the scanner is being destroyed).
    bool waitEvent(int Ms);
    void setError(const QString& Text);

    TProbePortFactory makePort_;
    const int settleMs_;
    std::unique_ptr<IProbePort> port_; // thread only
    std::array<int32_t, 5> bauds_{2400, 4800, 9600, 19200, 38400}; // thread only
    std::atomic<uint8_t> status_{Stopped};
    std::atomic<int32_t> workingBaud_{0};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> ended_{false};
    std::mutex eventLock_;
    std::condition_variable eventCv_;
    bool eventSet_ = false;
    mutable std::mutex errorLock_;
    QString error_;
    std::unique_ptr<QThread> thread_; // a QThread: the port's notifiers need one
};
