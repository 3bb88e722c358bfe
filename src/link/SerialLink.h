#pragma once
// A serial port or pseudo-terminal as an ILink. The port object is not thread-safe and the GUI
// thread opens the port that workers then use, so the port lives on a thread of its own and
// every call is carried out there while the caller waits. Abort only sets a flag: a pending
// read looks at it (and at Delay) between waits of at most 20 ms.
#include "link/Link.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <memory>

class QSerialPort;
class QThread;
class QObject;

class SerialLink final : public ILink {
public:
    // PortName: a device path ("/dev/ttyUSB0", "/dev/pts/4") or a port name ("ttyS0").
    explicit SerialLink(QString PortName);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    bool Open(uint32_t Baud) override;
    void Close() override;
    bool IsOpen() const override;
    bool SetBaud(uint32_t Baud) override;
    // False on a pseudo-terminal (no modem lines); the port stays usable.
    bool SetDtr(bool On) override;
    bool SetRts(bool On) override;
    void Purge() override;
    // Waits at most 2000 ms + 20 ms a byte for the bytes to leave; false when the device is gone.
    bool Write(std::span<const uint8_t> Data) override;
    // The inter-byte limit applies between bytes, not before the first one.
    std::size_t Read(std::span<uint8_t> Data, int TotalTimeoutMs, int InterByteTimeoutMs) override;
    void Abort() override;
    QString ErrorText() const override;

    QString PortName() const { return portName_; }

private:
    // Runs Job on the port's thread and waits for it.
    template <typename Job> auto onPortThread(Job&& job) -> decltype(job());
    void setError(const QString& text);

    QString portName_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> context_; // lives on thread_; calls are queued to it
    std::unique_ptr<QSerialPort> port_; // created, used and destroyed on thread_
    std::atomic<bool> open_{false};
    std::atomic<bool> gone_{false};
    std::atomic<bool> abort_{false};
    mutable std::mutex errorLock_;
    QString error_;
};
