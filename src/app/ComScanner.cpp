/*
 * Probes a serial port from its own thread for something that echoes a zero byte. The thread makes
 * the port and repeats the probe; results reach the GUI thread through atomics, the error text
 * under a mutex. A port fault travels as an exception to the probe, which closes the port so that
 * the next round reopens it. Shutdown needs both the stop flag, which ends the loops and the byte
 * read, and the event, which cuts the pauses short.
 */
#include "app/ComScanner.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <chrono>
#include <exception>

namespace {
constexpr int WriteConstantMs = 2000;
constexpr int WritePerByteMs = 20;
// The longest single wait of a read, so that closing the wizard is noticed promptly.
constexpr int PollMs = 20;

// A time-out is no fault: the short waits below run into it whenever the line is quiet.
bool portFault(const QSerialPort& port) {
    const auto e = port.error();
    return e != QSerialPort::NoError && e != QSerialPort::TimeoutError &&
           e != QSerialPort::UnsupportedOperationError;
}

class SerialProbePort final : public IProbePort {
public:
    SerialProbePort(const QString& Name, int ReadTimeoutMs) : readTimeoutMs_(ReadTimeoutMs) {
        port_.setPortName(Name);
    }

    bool IsOpen() const override { return port_.isOpen(); }

    void Open() override {
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        if (!port_.open(QIODevice::ReadWrite)) {
            // The text is built before clearError, which resets the error it describes.
            const QString text = port_.portName() + QStringLiteral(": ") + port_.errorString();
            port_.clearError();
            throw TProbePortError(text.toStdString());
        }
        port_.clearError();
    }

    void Close() override {
        if (port_.isOpen())
            port_.close();
        port_.clearError();
    }

    int32_t BaudRate() const override { return port_.baudRate(); }

    void SetBaudRate(int32_t Baud) override {
        if (!port_.setBaudRate(Baud))
            fail();
    }

    void RaiseDtrRts() override {
        port_.setDataTerminalReady(true);
        port_.setRequestToSend(true);
        // A pseudo-terminal has no modem lines ("Inappropriate ioctl for device").
        port_.clearError();
    }

    void Purge() override {
        port_.clear(QSerialPort::AllDirections);
        port_.readAll();
        if (portFault(port_))
            fail();
        port_.clearError();
    }

    void WriteByte(uint8_t Byte) override {
        const char c = static_cast<char>(Byte);
        if (port_.write(&c, 1) != 1)
            fail();
        QElapsedTimer timer;
        timer.start();
        while (port_.bytesToWrite() > 0 && timer.elapsed() < WriteConstantMs + WritePerByteMs) {
            if (!port_.waitForBytesWritten(PollMs)) {
                if (portFault(port_))
                    fail();
                port_.clearError();
            }
        }
    }

    std::optional<uint8_t> ReadByte(const std::atomic<bool>& Stop) override {
        QElapsedTimer timer;
        timer.start();
        // Stop is looked at between waits of at most 20 ms. Received bytes are checked before the
        // deadline, so one that arrives during the last wait is still returned.
        while (!Stop.load()) {
            if (port_.bytesAvailable() > 0) {
                char c = 0;
                if (port_.read(&c, 1) == 1)
                    return static_cast<uint8_t>(c);
            }
            if (timer.elapsed() >= readTimeoutMs_)
                break;
            if (!port_.waitForReadyRead(PollMs)) {
                if (portFault(port_))
                    fail();
                port_.clearError();
            }
        }
        return std::nullopt;
    }

private:
    [[noreturn]] void fail() {
        const QString text = port_.portName() + QStringLiteral(": ") + port_.errorString();
        port_.clearError();
        throw TProbePortError(text.toStdString());
    }

    QSerialPort port_;
    const int readTimeoutMs_;
};
} // namespace

std::unique_ptr<IProbePort> MakeSerialProbePort(const QString& PortName, int ReadTimeoutMs) {
    return std::make_unique<SerialProbePort>(PortName, ReadTimeoutMs);
}

// The thread starts in the body, when the members it uses are already initialised.
TComScanner::TComScanner(TProbePortFactory MakePort, int Settle) : makePort_(std::move(MakePort)), settleMs_(Settle) {
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("com-scanner"));
    thread_->start();
}

TComScanner::TComScanner(const QString& PortName)
    : TComScanner(TProbePortFactory([PortName] { return MakeSerialProbePort(PortName); })) {}

TComScanner::~TComScanner() {
    terminated_ = true;
    {
        // Setting the flag under the lock keeps a waiter from missing the wake between testing the
        // flag and going to sleep.
        std::lock_guard lock(eventLock_);
        eventSet_ = true;
    }
    eventCv_.notify_all();
    if (thread_)
        thread_->wait();
}

QString TComScanner::LastError() const {
    std::lock_guard lock(errorLock_);
    return error_;
}

void TComScanner::setError(const QString& Text) {
    std::lock_guard lock(errorLock_);
    error_ = Text;
}

// The event is never reset: once set, every later wait returns true at once.
bool TComScanner::waitEvent(int Ms) {
    std::unique_lock lock(eventLock_);
    return eventCv_.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return eventSet_; });
}

void TComScanner::run() {
    // Nothing may escape a scanner thread: an exception there would end the whole program.
    try {
        port_ = makePort_();
        while (!terminated_.load()) {
            status_ = probePort();
            waitEvent(PauseMs);
        }
    } catch (const std::exception& e) {
        setError(QString::fromStdString(e.what()));
        status_ = PortError;
        // Set last, so a reader that sees Ended() true also finds the error text and status in
        // place.
        ended_ = true;
    } catch (...) {
        setError(QStringLiteral("unknown failure"));
        status_ = PortError;
        ended_ = true;
    }
    try {
        // The port is destroyed on the thread that made it, as a QSerialPort belongs to its
        // thread.
        port_.reset();
    } catch (...) {
    }
}

uint8_t TComScanner::probePort() {
    try {
        if (!port_->IsOpen())
            port_->Open();
        for (int i = 4; i >= 0; --i) {
            if (terminated_.load())
                return Stopped;
            // The previous result stays visible while the first rate is tried, so a device that
            // keeps echoing does not flicker to NoEcho between rounds.
            if (i < 4)
                status_ = NoEcho;
            // An unchanged rate skips the settling wait, which makes repeated probes at a working
            // rate quick.
            if (bauds_[i] != port_->BaudRate()) {
                port_->SetBaudRate(bauds_[i]);
                port_->RaiseDtrRts();
                if (waitEvent(settleMs_))
                    return Stopped;
            }
            // Drops leftover bytes, so that a late answer to an earlier rate is not taken for this
            // echo.
            port_->Purge();
            port_->WriteByte(0x00);
            const std::optional<uint8_t> back = port_->ReadByte(terminated_);
            if (back && *back == 0x00) {
                // Moves the working rate to the end, where the next probe starts. After an echo at
                // 9600 (i = 2) the order tried becomes 9600, 19200, 38400, 4800, 2400.
                std::swap(bauds_[i], bauds_[4]);
                workingBaud_ = bauds_[4];
                return EchoFound;
            }
        }
        return NoEcho;
    } catch (const TProbePortError& e) {
        setError(QString::fromStdString(e.what()));
        port_->Close();
        return PortError;
    }
}
