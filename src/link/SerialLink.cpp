/*
 * Runs a serial port on a thread of its own and makes callers wait for each operation. Opening,
 * settings, reads and writes are wrapped as jobs that onPortThread passes through context_, so the
 * port object is touched by one thread. The atomic flags and the locked error text are shared with
 * the callers. Read and Write set gone_ when the device is lost, and further transfers then fail
 * until the next Open clears it. Abort and IsOpen skip the thread, so they work while a read is
 * pending.
 */
#include "link/SerialLink.h"

#include "link/Delay.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <limits>
#include <type_traits>

namespace {
// The longest single wait of a read, so that an abort is noticed promptly.
constexpr int AbortPollMs = 20;
// Write allows this fixed time plus the per-byte share below, so 100 bytes may take 2000 + 100 *
// 20 = 4000 ms.
constexpr int WriteConstantMs = 2000;
constexpr int WritePerByteMs = 20;

// Separates a lost device from passing conditions. A timeout is not in the list, so Read and Write
// clear it and go on waiting.
bool deviceGone(const QSerialPort& port) {
    const auto e = port.error();
    // A hung-up pseudo-terminal reports read errors (EIO) at every wait from then on.
    return e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError ||
           e == QSerialPort::NotOpenError || e == QSerialPort::ReadError || e == QSerialPort::WriteError;
}
} // namespace

template <typename Job> auto SerialLink::onPortThread(Job&& job) -> decltype(job()) {
    using Result = decltype(job());
    // A blocking queued call to the caller's own thread would deadlock, so a job started from the
    // port thread runs directly.
    if (QThread::currentThread() == thread_.get())
        return job();
    if constexpr (std::is_void_v<Result>) {
        // The job and its captures are taken by reference. That holds because the caller stays
        // blocked here until the job has ended.
        QMetaObject::invokeMethod(context_.get(), [&] { job(); }, Qt::BlockingQueuedConnection);
    } else {
        // The result is built first and assigned on the port thread, so a job's return type must
        // be default-constructible.
        Result result{};
        QMetaObject::invokeMethod(context_.get(), [&] { result = job(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

SerialLink::SerialLink(QString PortName)
    : portName_(std::move(PortName)), thread_(std::make_unique<QThread>()), context_(std::make_unique<QObject>()) {
    thread_->setObjectName(QStringLiteral("serial-link"));
    // Calls are delivered on the thread context_ lives on, so it must move before any job is
    // queued.
    context_->moveToThread(thread_.get());
    thread_->start();
}

// The order matters: the port is closed on its own thread, then context_ leaves that thread, and
// only then does the event loop stop. With the loop stopped first, the blocking calls would never
// return.
SerialLink::~SerialLink() {
    Close();
    // Bring the context back so it can be destroyed here once the thread has ended.
    QThread* here = QThread::currentThread();
    // Qt lets an object be moved only from the thread it lives on, so the move is itself a job. No
    // further job may follow it.
    onPortThread([&] { context_->moveToThread(here); });
    thread_->quit();
    thread_->wait();
}

// Called from port jobs while another thread may be in ErrorText, hence the lock on both sides.
void SerialLink::setError(const QString& text) {
    std::lock_guard lock(errorLock_);
    error_ = text;
}

QString SerialLink::ErrorText() const {
    std::lock_guard lock(errorLock_);
    return error_;
}

bool SerialLink::Open(uint32_t Baud) {
    return onPortThread([&]() -> bool {
        // The old port goes first, on its own thread, so a failed Open leaves the link closed even
        // if it was open before.
        port_.reset();
        open_ = false;
        gone_ = false;
        // QSerialPort takes a signed 32-bit rate: 2147483647 passes, while 2147483648 is refused
        // before the cast could make it negative.
        if (Baud == 0 || Baud > static_cast<uint32_t>(std::numeric_limits<qint32>::max())) {
            setError(portName_ + QStringLiteral(": invalid baud rate ") + QString::number(Baud));
            return false;
        }
        // The new port stays local until it has opened. On failure it is destroyed here and port_
        // remains null, which the other jobs test.
        auto port = std::make_unique<QSerialPort>();
        port->setPortName(portName_);
        port->setBaudRate(static_cast<qint32>(Baud));
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);
        if (!port->open(QIODevice::ReadWrite)) {
            setError(portName_ + QStringLiteral(": ") + port->errorString());
            return false;
        }
        port->clearError();
        port_ = std::move(port);
        open_ = true;
        setError({});
        return true;
    });
}

void SerialLink::Close() {
    onPortThread([&] {
        if (port_) {
            port_->close();
            port_.reset();
        }
        open_ = false;
    });
}

// Tells whether the link was opened, not whether the device still answers: gone_ does not change
// it.
bool SerialLink::IsOpen() const { return open_.load(); }

bool SerialLink::SetBaud(uint32_t Baud) {
    return onPortThread([&]() -> bool {
        if (!port_ || Baud == 0 || Baud > static_cast<uint32_t>(std::numeric_limits<qint32>::max()))
            return false;
        // A refused rate leaves the port open. Its reason is copied before clearError resets it.
        const bool ok = port_->setBaudRate(static_cast<qint32>(Baud));
        if (!ok) {
            setError(portName_ + QStringLiteral(": ") + port_->errorString());
            port_->clearError();
        }
        return ok;
    });
}

bool SerialLink::SetDtr(bool On) {
    return onPortThread([&]() -> bool {
        if (!port_)
            return false;
        const bool ok = port_->setDataTerminalReady(On);
        // A pseudo-terminal has no modem lines ("Inappropriate ioctl for device"): not a fault.
        port_->clearError();
        return ok;
    });
}

bool SerialLink::SetRts(bool On) {
    return onPortThread([&]() -> bool {
        if (!port_)
            return false;
        const bool ok = port_->setRequestToSend(On);
        port_->clearError();
        return ok;
    });
}

void SerialLink::Purge() {
    onPortThread([&] {
        if (!port_)
            return;
        port_->clear(QSerialPort::AllDirections);
        port_->readAll();
        // An error that means a lost device is left on the port; others are dropped so that they
        // do not colour later checks.
        if (!deviceGone(*port_))
            port_->clearError();
    });
}

// Succeeds only when all bytes have left the port's buffer. An empty span succeeds even on a
// closed link. Abort does not end a write; the time limit or a lost device does.
bool SerialLink::Write(std::span<const uint8_t> Data) {
    if (Data.empty())
        return true;
    return onPortThread([&]() -> bool {
        if (!port_ || gone_)
            return false;
        // This only queues the bytes in the port object; the loop below pushes them out.
        const qint64 written = port_->write(reinterpret_cast<const char*>(Data.data()),
                                            static_cast<qint64>(Data.size()));
        if (written != static_cast<qint64>(Data.size())) {
            setError(portName_ + QStringLiteral(": ") + port_->errorString());
            if (deviceGone(*port_))
                gone_ = true;
            return false;
        }
        const int64_t limit = WriteConstantMs + WritePerByteMs * static_cast<int64_t>(Data.size());
        QElapsedTimer timer;
        timer.start();
        while (port_->bytesToWrite() > 0) {
            const int64_t left = limit - timer.elapsed();
            if (left <= 0)
                break;
            // Waits in slices of up to 100 ms. A slice that times out is no failure while the
            // overall limit has time left.
            if (!port_->waitForBytesWritten(static_cast<int>(std::min<int64_t>(left, 100)))) {
                if (deviceGone(*port_)) {
                    gone_ = true;
                    setError(portName_ + QStringLiteral(": ") + port_->errorString());
                    return false;
                }
                port_->clearError();
            }
        }
        return port_->bytesToWrite() == 0;
    });
}

std::size_t SerialLink::Read(std::span<uint8_t> Data, int TotalTimeoutMs, int InterByteTimeoutMs) {
    if (Data.empty())
        return 0;
    // Drops an Abort made before this call, so only one arriving during this read can end it.
    abort_ = false;
    return onPortThread([&]() -> std::size_t {
        std::size_t got = 0;
        QElapsedTimer timer;
        timer.start();
        int64_t lastByteAt = 0;
        while (got < Data.size()) {
            if (abort_.load() || Delay.Aborted() || !port_ || gone_)
                break;
            // A wait for written bytes may already have pulled the answer in.
            if (port_->bytesAvailable() > 0) {
                const qint64 n = port_->read(reinterpret_cast<char*>(Data.data() + got),
                                             static_cast<qint64>(Data.size() - got));
                // Going straight back skips the time checks, so bytes already received are taken
                // even when the time is up. A total timeout of 0 thus returns what is waiting.
                if (n > 0) {
                    got += static_cast<std::size_t>(n);
                    lastByteAt = timer.elapsed();
                    continue;
                }
            }
            const int64_t now = timer.elapsed();
            int64_t left = static_cast<int64_t>(TotalTimeoutMs) - now;
            // Once a byte has arrived the nearer deadline counts. With limits of 1000 and 50 ms,
            // the last byte at 300 and now 320, left is min(680, 30) = 30, and the next wait is 20
            // ms.
            if (got > 0)
                left = std::min(left, static_cast<int64_t>(InterByteTimeoutMs) - (now - lastByteAt));
            if (left <= 0)
                break;
            if (!port_->waitForReadyRead(static_cast<int>(std::min<int64_t>(left, AbortPollMs)))) {
                if (deviceGone(*port_)) {
                    gone_ = true;
                    setError(portName_ + QStringLiteral(": ") + port_->errorString());
                    break;
                }
                port_->clearError();
            }
        }
        // Timeout, abort and device loss all end here with the bytes read so far, so a short count
        // alone does not tell them apart.
        return got;
    });
}

// Must not go through onPortThread: the call would wait for the very read it is meant to end.
void SerialLink::Abort() { abort_ = true; }
