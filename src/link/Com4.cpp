/*
 * Runs the byte protocol with a recorder over a serial port or a USB device. Form2 holds the
 * shared state: the links, the timings, IoBuffer and LastComError. Each send, read or write
 * primitive sets LastComError to rceOk at its start and to a code when it fails, and payload bytes
 * sit in IoBuffer from position 1. A port must be opened or a USB device chosen before a primitive
 * can get an answer; ReconnectRecorder does the opening, the wake-up and the check in one go. The
 * fault boxes turn the last code into text.
 */
#include "link/Com4.h"
#include "core/ConnectionOptions.h"
#include "core/LoggerType.h"
#include "link/Com4Internal.h"

#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "link/CommunicationGeneral.h"
#include "link/SerialLink.h"
#include "link/UsbLink.h"
#include "core/RecorderBase.h"

#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

// --- Texts ---------------------------------------------------------------------------------

const QString ComErrorTitles[RecorderComErrorCount] = {
    QStringLiteral("OK"),
    QStringLiteral("Wrong Command echo"),
    QStringLiteral("Timeout on Command Echo"),
    QStringLiteral("Timeout on Data"),
    QStringLiteral("Wrong Data"),
    QStringLiteral("Esc activation"),
    QStringLiteral("File creation error"),
    QStringLiteral("Receive error"),
    QStringLiteral("Device error"),
    QStringLiteral("Receive CRC-errors > 30"),
    QStringLiteral("Recorder CLK init. error"),
};

// Shares its index with ComErrorTitles: CommErrorText reads both with one code, so a new entry
// must go to the same place in each.
const QString ComErrorHints[RecorderComErrorCount] = {
    QStringLiteral("Communication OK"),
    QStringLiteral("Check the recorder or type def."),
    QStringLiteral("Check the hardware/com-settings"),
    QStringLiteral("Check the hardware/com-settings"),
    QStringLiteral("Check the hardware connections"),
    QStringLiteral("Communication is terminated"),
    QStringLiteral("Check the path definition"),
    QStringLiteral("Check the hardware/com-settings"),
    QStringLiteral("Unable to access the communication port"),
    QStringLiteral("Check the communication box/cable"),
    QStringLiteral("Check the com box/cable and recorder"),
};

// --- Module state --------------------------------------------------------------------------

TForm2 Form2;

namespace com4detail {

// Read deadlines of the serial port: ReadTimeoutMs + 20 ms a byte in all, 4000 ms between bytes.
constexpr int64_t ReadPerByteMs = 20;
constexpr int ReadIntervalMs = 4000;
// Polls of the echo of a byte the recorder writes to its flash before it answers.
constexpr int EchoPolls = 20;
// Twenty polls with 200 ms before each come to 4 seconds of pauses, on top of the deadline of each
// read.
constexpr uint32_t EchoPollMs = 200;

bool in(TLoggerType m, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), static_cast<int>(m)) != models.end();
}

// Without a current recorder (start-up, tests) the edition's model stands in.
TLoggerType currentModel() { return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr; }

bool isSlow(TLoggerType m) { return in(m, {4, 23, 24, 26, 27, 29}); }
// Model 22 is here but not in isSlow, so it waits around an echo but not before a command.
bool isEchoDelay(TLoggerType m) { return in(m, {4, 22, 23, 24, 26, 27, 29}); }
// WriteAcked has its own list with model 32 added, so the two cannot be exchanged.
bool isFastCable(TLoggerType m) { return in(m, {25, 31}); }
bool isBox(TLoggerType m) { return LoggerBoxFamily[m]; }

void preCommandDelay(TLoggerType m) {
    if (isSlow(m))
        Delay.Wait(Form2.Timings.PreCommandDelayMs);
}
void echoDelay(TLoggerType m) {
    if (isEchoDelay(m))
        Delay.Wait(Form2.Timings.EchoDelayMs);
}

// The protocol steps do not look at the result; a byte that was not sent shows as a missing echo.
bool sendByte(uint8_t b) { return Form2.WriteBytes(std::span<const uint8_t>(&b, 1)); }

std::size_t readInto(std::span<uint8_t> dest) { return Form2.ReadBytes(dest, dest.size()); }

// The code of a missing (none) or short answer; an abort overrides both.
bool fail(TRecorderComError code) {
    // Only the two timeout codes turn into rceCancelled. A wrong echo or wrong data was really
    // received and keeps its own code even during an abort.
    if ((code == rceEchoTimeout || code == rceDataTimeout) && Delay.Aborted())
        code = rceCancelled;
    Form2.LastComError = code;
    return false;
}
// For an answer of echo and status, no byte gives rceEchoTimeout and one byte gives
// rceDataTimeout.
bool failShort(std::size_t got) { return fail(got == 0 ? rceEchoTimeout : rceDataTimeout); }

// IoBuffer holds at least positions 1..count.
void growIoBuffer(uint32_t count) {
    // Position 0 needs room too, so a payload of 1 byte takes 2 elements. The buffer is never
    // shrunk here and its contents stay.
    const std::size_t need = static_cast<std::size_t>(count) + 1;
    if (Form2.IoBuffer.size() < need)
        Form2.IoBuffer.resize(need, 0);
}

// Sends the command byte and checks its echo.
// The last status command's echo came back right (what a status that failed after it means).
bool statusCommandEchoed = false;

// Reads the echo byte alone, so whatever the recorder sends after it stays for the caller's next
// read.
bool commandWithEcho(uint8_t cmd) {
    sendByte(cmd);
    uint8_t echo = 0;
    if (readInto(std::span<uint8_t>(&echo, 1)) == 0)
        return fail(rceEchoTimeout);
    if (echo != cmd)
        return fail(rceWrongEcho);
    return true;
}

// ResendByte does not cause a second try here; it is reported as rceClockInit, and any other value
// but AckByte as rceWrongData.
bool statusResult(uint8_t status) {
    if (status == AckByte)
        return true;
    return fail(status == ResendByte ? rceClockInit : rceWrongData);
}

void installDelayHooks() {
    // The hooks look Form2 up when they run and capture no link, so they stay right after a link
    // has been exchanged.
    Delay.SetAbortHook([] { Form2.AbortLink(); });
    Delay.SetUsbInUse([] { return Form2.UsesUsbDevice(); });
}

// Box-family models keep the box powered after a failure; the others close the port.
void giveUpPort(TLoggerType m) {
    if (isBox(m))
        RestorePortPower();
    else
        CloseComPort();
}

// Box models get DTR only with VornComCable set; the others always get it.
bool dtrFor(TLoggerType m) { return !isBox(m) || VornComCable; }

} // namespace com4detail

using namespace com4detail;

// --- TForm2 --------------------------------------------------------------------------------

TForm2::TForm2() { ResetForTests(); }

TForm2::~TForm2() = default;

// The lock covers only the fetching of the pointer. Do not keep the result across OpenSerial or
// CloseSerial, which destroy the link.
ILink* TForm2::ComPort() const {
    std::lock_guard lock(linkLock_);
    return comPort_.get();
}

ILink* TForm2::ActiveLink() const {
    std::lock_guard lock(linkLock_);
    // A selected USB device rules out the serial port even when the factory made no link for it;
    // the result is then null.
    return usbInUse_ ? usbLink_.get() : comPort_.get();
}

std::shared_ptr<ICommunicationDevice> TForm2::UsbDevice() const {
    std::lock_guard lock(linkLock_);
    return usbDevice_;
}

bool TForm2::SelectUsbDevice() {
    // Released first, so a chooser that is missing or returns null leaves no device selected. The
    // chooser is copied and then runs without the lock, so it does not hold up other threads.
    ReleaseUsbDevice();
    UsbDeviceChooser chooser;
    {
        std::lock_guard lock(linkLock_);
        chooser = usbChooser_;
    }
    if (chooser)
        SetUsbDevice(chooser());
    return UsesUsbDevice();
}

void TForm2::SetUsbDevice(std::shared_ptr<ICommunicationDevice> Device) {
    std::unique_ptr<ILink> link;
    if (Device) {
        UsbLinkFactory factory;
        {
            std::lock_guard lock(linkLock_);
            factory = usbFactory_;
        }
        if (factory)
            link = factory(Device);
        // The handler is set before the link is published below, so no transfer can run on the
        // link without it.
        if (link)
            link->OnError = [](TLinkError e) { ComPortError(e); };
    }
    // Takes the previous link out of the locked block, so its destructor runs at the end of the
    // function with the lock free.
    std::unique_ptr<ILink> old;
    {
        std::lock_guard lock(linkLock_);
        old = std::move(usbLink_);
        usbLink_ = std::move(link);
        usbDevice_ = std::move(Device);
        usbInUse_ = usbDevice_ != nullptr;
    }
    installDelayHooks();
}

void TForm2::ReleaseUsbDevice() { SetUsbDevice(nullptr); }

void TForm2::Purge() {
    if (ILink* link = ActiveLink())
        link->Purge();
}

// With a ReadTimeoutMs of 1000, for example, 50 bytes may take 1000 + 20 * 50 = 2000 ms.
int64_t ReadDeadlineMs(std::size_t Count) {
    return Form2.Timings.ReadTimeoutMs + ReadPerByteMs * static_cast<int64_t>(Count);
}

std::size_t TForm2::ReadBytes(std::span<uint8_t> S, std::size_t Count) {
    // Keeps S.first(Count) in range. A missing link below gives 0, which the protocol steps take
    // for a silent recorder.
    Count = std::min(Count, S.size());
    if (Count == 0)
        return 0;
    ILink* link = ActiveLink();
    if (!link)
        return 0;
    // ReadTimeoutMs is taken at each read, so a change applies to the next one.
    const int64_t total = std::min<int64_t>(ReadDeadlineMs(Count), INT_MAX);
    // The outer limit keeps the result within the request, whatever the link reports, since
    // callers use it as a count of valid bytes.
    return std::min(link->Read(S.first(Count), static_cast<int>(total), ReadIntervalMs), Count);
}

bool TForm2::WriteBytes(std::span<const uint8_t> S) {
    ILink* link = ActiveLink();
    return link && link->Write(S);
}

bool TForm2::OpenSerial(const QString& PortName, uint32_t Baud, QString* ErrorText) {
    // The old port goes first, so the same device can be opened again. A failure after this point
    // leaves no serial link at all.
    CloseSerial();
    SerialLinkFactory factory;
    {
        std::lock_guard lock(linkLock_);
        factory = serialFactory_;
    }
    std::unique_ptr<ILink> link = factory ? factory(PortName) : nullptr;
    if (!link) {
        if (ErrorText)
            *ErrorText = PortName + QStringLiteral(": no serial link");
        return false;
    }
    if (!link->Open(Baud)) {
        if (ErrorText)
            *ErrorText = link->ErrorText();
        return false;
    }
    // Reached only with an open link; one that failed to open is destroyed with the local pointer
    // and comPort_ stays empty.
    link->OnError = [](TLinkError e) { ComPortError(e); };
    {
        std::lock_guard lock(linkLock_);
        comPort_ = std::move(link);
    }
    installDelayHooks();
    return true;
}

void TForm2::CloseSerial() {
    std::unique_ptr<ILink> link;
    {
        std::lock_guard lock(linkLock_);
        // Once moved out, the port is gone for other threads, and Close can take its time without
        // holding the lock.
        link = std::move(comPort_);
    }
    if (link)
        link->Close();
}

bool TForm2::SetDtr(bool On) {
    // Modem lines belong to the serial port, so this asks for ComPort and not ActiveLink. Without
    // a port the result is false.
    ILink* link = ComPort();
    return link && link->SetDtr(On);
}

bool TForm2::SetRts(bool On) {
    ILink* link = ComPort();
    return link && link->SetRts(On);
}

void TForm2::AbortLink() {
    // Held during both calls: a link is moved out only under this lock, so neither can be
    // destroyed while it is being aborted. Both are aborted, whichever is in use.
    std::lock_guard lock(linkLock_);
    if (comPort_)
        comPort_->Abort();
    if (usbLink_)
        usbLink_->Abort();
}

void TForm2::SetSerialLinkFactory(SerialLinkFactory Factory) {
    std::lock_guard lock(linkLock_);
    serialFactory_ = std::move(Factory);
}

void TForm2::SetUsbLinkFactory(UsbLinkFactory Factory) {
    std::lock_guard lock(linkLock_);
    usbFactory_ = std::move(Factory);
}

void TForm2::SetUsbDeviceChooser(UsbDeviceChooser Chooser) {
    std::lock_guard lock(linkLock_);
    usbChooser_ = std::move(Chooser);
}

// Also serves as the constructor's body, so the default link factories are set here. The old USB
// link is destroyed after the lock is released.
void TForm2::ResetForTests() {
    CloseSerial();
    std::unique_ptr<ILink> usb;
    {
        std::lock_guard lock(linkLock_);
        usb = std::move(usbLink_);
        usbDevice_.reset();
        usbInUse_ = false;
        serialFactory_ = [](const QString& name) -> std::unique_ptr<ILink> {
            return std::make_unique<SerialLink>(name);
        };
        usbFactory_ = [](std::shared_ptr<ICommunicationDevice> device) -> std::unique_ptr<ILink> {
            return std::make_unique<UsbLink>(std::move(device));
        };
        usbChooser_ = nullptr;
    }
}

// --- Port and power ------------------------------------------------------------------------

QString ComPortDeviceName(const QString& PortNumber) {
    // "3" gives /dev/ttyS2, "ttyUSB0" gives /dev/ttyUSB0, and text starting with a slash stays as
    // it is. "0" and negative numbers give an empty name, which OpenComPort reports as no port
    // chosen.
    const QString text = PortNumber.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1Char('/')))
        return text;
    bool isNumber = false;
    const long long n = text.toLongLong(&isNumber);
    if (isNumber)
        return n >= 1 ? QStringLiteral("/dev/ttyS") + QString::number(n - 1) : QString();
    return QStringLiteral("/dev/") + text;
}

QString ComPortDeviceName() { return ComPortDeviceName(Form2.ComPortNumber); }

bool ProbeComPort(const QString& PortName, uint32_t Baud) {
    try {
        const QString device = ComPortDeviceName(PortName);
        if (device.isEmpty())
            return false;
        // Uses a link of its own, so Form2's port, error code and power state stay untouched.
        SerialLink probe(device);
        const bool ok = probe.Open(Baud);
        probe.Close();
        return ok;
    } catch (...) {
        return false;
    }
}

namespace {
std::mutex portFaultLock;
QString portFault; // guarded by portFaultLock

void setPortFault(const QString& Text) {
    std::lock_guard lock(portFaultLock);
    portFault = Text;
}
} // namespace

QString LastPortFault() {
    std::lock_guard lock(portFaultLock);
    return portFault;
}

bool OpenComPort(TLoggerType RecorderType) {
    // A USB device needs no port; only the fault text of an earlier attempt is cleared.
    if (Form2.UsesUsbDevice()) {
        setPortFault({});
        return true;
    }
    const QString device = ComPortDeviceName();
    // A box that says only "Device error" leaves the user guessing which port and why.
    const auto failed = [&device](const QString& reason) {
        // A reason that already starts with the device is not prefixed again: "/dev/ttyS0: no
        // serial link" stays, while "invalid baud rate 0" becomes "/dev/ttyS0: invalid baud rate
        // 0".
        setPortFault(device.isEmpty()            ? QStringLiteral("No communication port is chosen.")
                     : reason.startsWith(device) ? reason
                                                 : device + QStringLiteral(": ") + reason);
        Form2.LastComError = rceDeviceError;
        Form2.PortPowered = false;
        TLogger::SetOffline();
        Delay.Reset();
        return false;
    };
    // Exceptions leave through failed() like ordinary failures, so the caller gets false with the
    // fault text and LastComError set.
    try {
        if (device.isEmpty())
            return failed({});
        // Must come before the cast below, which would turn a negative rate into a huge one.
        if (Form2.ComBaudRate <= 0)
            return failed(QStringLiteral("invalid baud rate ") + QString::number(Form2.ComBaudRate));
        QString reason;
        if (!Form2.OpenSerial(device, static_cast<uint32_t>(Form2.ComBaudRate), &reason))
            return failed(reason);
        Form2.Purge();
        // A pseudo-terminal has no modem lines; the port works without them.
        Form2.SetDtr(dtrFor(RecorderType));
        Form2.SetRts(true);
        // The lines must be up for this long before the port counts as powered and commands may
        // follow.
        Delay.Wait(Form2.Timings.PowerOnDelayMs);
        Form2.PortPowered = true;
        setPortFault({});
        return true;
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    } catch (...) {
        return failed(QStringLiteral("unknown failure"));
    }
}

bool OpenComPortWithWakePulse(TLoggerType RecorderType) {
    if (!OpenComPort(RecorderType))
        return false;
    // Models marked in LoggerPowerCycle get a pulse on RTS: low for InterruptPulseMs, then raised
    // by PowerOnPort, then InterruptWakeupMs of rest before the first command.
    if (!Form2.UsesUsbDevice() && LoggerPowerCycle[RecorderType]) {
        Form2.SetRts(false);
        Delay.Wait(Form2.Timings.InterruptPulseMs);
        PowerOnPort(RecorderType);
        Delay.Wait(Form2.Timings.InterruptWakeupMs);
    }
    return true;
}

void PowerOnPort(TLoggerType RecorderType) {
    Form2.SetDtr(dtrFor(RecorderType));
    Form2.SetRts(true);
    // Powered means open with the lines raised: a closed port stays unpowered.
    ILink* port = Form2.ComPort();
    Form2.PortPowered = port && port->IsOpen();
}

void PowerOffPort() {
    // A second call changes nothing, as the flag is already down.
    if (!Form2.PortPowered)
        return;
    Form2.SetDtr(false);
    Form2.SetRts(false);
    Form2.PortPowered = false;
}

void CloseComPort() {
    // Lets no exception out. If a step throws, the code becomes rceDeviceError and the offline
    // mark is tried again, because the throw may have skipped it.
    try {
        Form2.CloseSerial();
        Form2.PortPowered = false;
        TLogger::SetOffline();
        Delay.Reset();
    } catch (...) {
        Form2.LastComError = rceDeviceError;
        Form2.PortPowered = false;
        try {
            TLogger::SetOffline();
        } catch (...) {
        }
    }
}

void RestorePortPower() {
    // Unlike CloseComPort this leaves the port open; the recorder is marked offline in either
    // case, with USB too.
    if (!Form2.UsesUsbDevice())
        PowerOnPort(currentModel());
    TLogger::SetOffline();
}

void BaudRatePause() {
    // At ten bits a byte, one byte takes about 1 ms at 9600 baud and 2 ms at 4800, so these pauses
    // last about one byte. Any other rate, faster or slower, waits 4 ms.
    if (Form2.ComBaudRate == 9600)
        Delay.Wait(1);
    else if (Form2.ComBaudRate == 4800)
        Delay.Wait(2);
    else
        Delay.Wait(4);
}

void ClearIoBuffer(uint32_t Count) {
    growIoBuffer(Count);
    // Clears position 0 and the Count positions after it; bytes further on keep their values.
    std::fill_n(Form2.IoBuffer.begin(), static_cast<std::size_t>(Count) + 1, uint8_t{0});
}

// Replaces the whole contents. The size set here also bounds the writes, as WriteEchoed and
// WriteAcked refuse a Count that does not fit.
void SizeIoBuffer(TLoggerType model) { Form2.IoBuffer.assign(LoggerIoBufferSize(model), 0); }

// --- Primitives ----------------------------------------------------------------------------

bool SendStatusCommand(uint8_t Cmd) {
    const TLoggerType m = currentModel();
    Form2.LastComError = rceOk;
    statusCommandEchoed = false;
    // Bytes left over from an earlier exchange would otherwise be read as this command's echo.
    Form2.Purge();
    preCommandDelay(m);
    sendByte(Cmd);
    std::array<uint8_t, 2> answer{};
    const std::size_t got = readInto(answer);
    // Noted before the length check, so an echo without a status still counts: one right byte
    // gives rceDataTimeout here, yet LastStatusCommandEchoed returns true.
    statusCommandEchoed = got >= 1 && answer[0] == Cmd;
    if (got < answer.size())
        return failShort(got);
    if (answer[0] != Cmd)
        return fail(rceWrongEcho);
    growIoBuffer(1);
    // Stored before it is judged, so a caller can read the status after a failure as well.
    Form2.IoBuffer[1] = answer[1];
    return statusResult(answer[1]);
}

bool SendAckedStatusCommand(uint8_t Cmd) {
    const TLoggerType m = currentModel();
    Form2.LastComError = rceOk;
    // The pause comes before Purge, so whatever arrives during this second is thrown away too.
    Delay.Wait(1000);
    Form2.Purge();
    preCommandDelay(m);
    statusCommandEchoed = false;
    if (!commandWithEcho(Cmd))
        return false;
    statusCommandEchoed = true;
    // Here the status comes only after the acknowledge. Models with an echo delay wait EchoDelayMs
    // once before it and twice after it.
    echoDelay(m);
    sendByte(AckByte);
    if (isBox(m))
        BaudRatePause();
    if (isEchoDelay(m))
        Delay.Wait(2u * Form2.Timings.EchoDelayMs);
    // Must come before the address of position 1 is taken, since a resize can move the buffer.
    growIoBuffer(1);
    if (readInto(std::span<uint8_t>(&Form2.IoBuffer[1], 1)) == 0)
        return fail(rceEchoTimeout);
    return statusResult(Form2.IoBuffer[1]);
}

bool ReadNoAck(uint8_t Cmd, uint32_t Count) {
    const TLoggerType m = currentModel();
    Form2.LastComError = rceOk;
    Form2.Purge();
    preCommandDelay(m);
    sendByte(Cmd);
    // Echo and data are read as one block into a temporary, so IoBuffer changes only when the
    // answer is complete and its echo is right.
    std::vector<uint8_t> answer(static_cast<std::size_t>(Count) + 1);
    const std::size_t got = readInto(answer);
    if (got < answer.size())
        return failShort(got);
    if (answer[0] != Cmd)
        return fail(rceWrongEcho);
    growIoBuffer(Count);
    std::copy(answer.begin() + 1, answer.end(), Form2.IoBuffer.begin() + 1);
    return true;
}

bool ReadAcked(uint8_t Cmd, uint32_t Count, uint32_t DataDelayMs, bool SlowTiming) {
    const TLoggerType m = currentModel();
    Form2.LastComError = rceOk;
    Form2.Purge();
    // SlowTiming forces the pauses on any model; otherwise the model lists decide whether there is
    // one.
    if (SlowTiming)
        Delay.Wait(Form2.Timings.PreCommandDelayMs);
    else
        preCommandDelay(m);
    sendByte(Cmd);
    const auto ackDelay = [&] {
        if (SlowTiming)
            Delay.Wait(Form2.Timings.EchoDelayMs);
        else
            echoDelay(m);
    };
    // Waits both before the echo is read and, further down, before it is acknowledged.
    ackDelay();
    uint8_t echo = 0;
    if (readInto(std::span<uint8_t>(&echo, 1)) == 0)
        return fail(rceEchoTimeout);
    if (echo != Cmd)
        return fail(rceWrongEcho);
    ackDelay();
    sendByte(AckByte);
    if (SlowTiming || isBox(m))
        BaudRatePause();
    if (DataDelayMs > 0)
        Delay.Wait(DataDelayMs, true);
    // With nothing to read the exchange ends at the acknowledge and IoBuffer stays as it was.
    if (Count == 0)
        return true;
    growIoBuffer(Count);
    // Reads straight into IoBuffer, unlike ReadNoAck, so a short answer leaves its first bytes
    // there although the call fails.
    const std::size_t got = readInto(std::span<uint8_t>(Form2.IoBuffer).subspan(1, Count));
    if (got < Count)
        return failShort(got);
    return true;
}

namespace {
// Counts the data bytes of the last WriteEchoed or WriteAcked without the command byte. After a
// failure it shows how far the write got, the byte with the failed echo included.
uint32_t lastWriteDataBytes = 0;
} // namespace

uint32_t LastWriteDataBytesSent() { return lastWriteDataBytes; }

bool LastStatusCommandEchoed() { return statusCommandEchoed; }

bool WriteEchoed(uint8_t Cmd, uint32_t Count, uint8_t EchoBytes, bool SendAck) {
    const TLoggerType m = currentModel();
    Form2.LastComError = rceOk;
    lastWriteDataBytes = 0;
    // Data beyond the buffer was never put there: send nothing rather than stray bytes.
    if (Count > 0 && static_cast<std::size_t>(Count) + 1 > Form2.IoBuffer.size())
        return fail(rceWrongData);
    // 0 counts as 1 and anything above 2 as 2, so the reads stay within the echo array of two
    // bytes.
    const std::size_t copies = std::clamp<std::size_t>(EchoBytes, 1, 2);
    Form2.Purge();
    preCommandDelay(m);
    if (!commandWithEcho(Cmd))
        return false;
    if (SendAck) {
        echoDelay(m);
        sendByte(AckByte);
        if (isBox(m))
            BaudRatePause();
    }
    bool result = true;
    std::array<uint8_t, 2> echo{};
    for (uint32_t i = 1; i <= Count; ++i) {
        if (isSlow(m))
            Delay.Wait(Form2.Timings.InterByteDelayMs);
        else if (isFastCable(m))
            Delay.Wait(1);
        const uint8_t b = Form2.IoBuffer[i];
        sendByte(b);
        ++lastWriteDataBytes;
        const std::size_t got = readInto(std::span<uint8_t>(echo).first(copies));
        if (got < copies)
            return fail(rceDataTimeout);
        // A wrong echo does not end the write: the remaining bytes still go out and the call
        // returns false at the end. A short echo, by contrast, stops it at once.
        for (std::size_t k = 0; k < copies; ++k) {
            if (echo[k] != b) {
                Form2.LastComError = rceWrongData;
                result = false;
            }
        }
    }
    return result;
}

bool WriteAcked(uint8_t Cmd, uint32_t Count, uint8_t Mode) {
    const TLoggerType m = currentModel();
    const bool fastCable = in(m, {25, 31, 32});
    // Box models without VornComCable are left out, so for them both flags keep their present
    // values.
    if (!isBox(m) || VornComCable) {
        DataEchoCheck = true;
        DataEchoReadBack = !fastCable;
    }
    Form2.LastComError = rceOk;
    lastWriteDataBytes = 0;
    if (Count > 0 && static_cast<std::size_t>(Count) + 1 > Form2.IoBuffer.size())
        return fail(rceWrongData);
    // In mode 2 the recorder sends each byte a second time after the acknowledge, and the loop
    // reads that copy too.
    const bool readBack = Mode == 2;
    const bool flashEcho = (Cmd == cmdWriteSettingsMoorlin || Cmd == cmdWriteTxConfig) && fastCable;
    const auto ackPause = [&] {
        if (isEchoDelay(m))
            Delay.Wait(Form2.Timings.EchoDelayMs);
        else if (fastCable)
            Delay.Wait(1);
    };

    Form2.Purge();
    preCommandDelay(m);
    if (!commandWithEcho(Cmd))
        return false;
    echoDelay(m);
    sendByte(AckByte);
    BaudRatePause();
    ackPause();

    for (uint32_t i = 1; i <= Count; ++i) {
        if (in(m, {4, 23, 24, 26, 27, 29, 32}))
            Delay.Wait(Form2.Timings.InterByteDelayMs);
        else if (isFastCable(m))
            Delay.Wait(1);
        const uint8_t b = Form2.IoBuffer[i];
        sendByte(b);
        ++lastWriteDataBytes;

        uint8_t echo = 0;
        std::size_t got = 0;
        if (flashEcho) {
            // Ends at the first echo, after EchoPolls tries or on an abort. With no echo the check
            // below fails, and fail() reports an abort as rceCancelled.
            for (int poll = 0; poll < EchoPolls && got == 0 && !Delay.Aborted(); ++poll) {
                Delay.Wait(EchoPollMs);
                got = readInto(std::span<uint8_t>(&echo, 1));
            }
        } else {
            got = readInto(std::span<uint8_t>(&echo, 1));
        }
        // Switching the check off skips the comparison only: silence is never success.
        if (got == 0)
            return fail(rceDataTimeout);
        if (DataEchoCheck && echo != b) {
            if (in(m, {4, 22, 23, 24, 25, 26, 27, 29, 31, 32}))
                Delay.Wait(Form2.Timings.EchoDelayMs);
            Form2.LastComError = rceWrongData;
            // Sent in place of the acknowledge, and the write stops here; WriteEchoed would carry
            // on after the same mismatch.
            sendByte(AbortByte);
            return false;
        }
        ackPause();
        // With flashEcho the last byte is answered by AbortByte: a Count of 3 sends acknowledge,
        // acknowledge, abort. Other writes acknowledge each byte.
        sendByte(flashEcho && i == Count ? AbortByte : AckByte);

        if (readBack) {
            uint8_t copy = 0;
            // Read even when DataEchoReadBack is off, as the copy would otherwise be taken for the
            // echo of the next byte.
            const std::size_t gotCopy = readInto(std::span<uint8_t>(&copy, 1));
            if (DataEchoReadBack) {
                if (gotCopy == 0)
                    return fail(rceDataTimeout);
                if (copy != b)
                    return fail(rceWrongData);
            }
        }
    }
    return true;
}

bool ReconnectRecorder(TLoggerType RecorderType) {
    Form2.LastComError = rceOk;
    if (!Form2.UsesUsbDevice() && !OpenComPortWithWakePulse(RecorderType))
        return fail(rceDeviceError);
    if (in(RecorderType, {4, 23, 24, 25, 26, 27, 29, 31}))
        Delay.Wait(Form2.Timings.PreCommandDelayMs);
    std::size_t got = 0;
    // Sends a zero byte up to three times until something comes back. The value of the answer is
    // not looked at; it only shows that the recorder responds.
    for (int attempt = 0; attempt < 3 && got == 0; ++attempt) {
        sendByte(0x00);
        uint8_t answer = 0;
        got = readInto(std::span<uint8_t>(&answer, 1));
        Delay.Wait(Form2.Timings.CommandDelayMs);
    }
    if (got == 0) {
        fail(rceEchoTimeout);
        // Saved because giving up the port can end in CloseComPort, which may overwrite the code
        // with rceDeviceError.
        const TRecorderComError code = Form2.LastComError;
        giveUpPort(RecorderType);
        Form2.LastComError = code;
        return false;
    }
    Form2.Purge();
    ClearIoBuffer(1);
    if (!ReadNoAck(cmdWake, 1)) {
        const TRecorderComError code = Form2.LastComError;
        giveUpPort(RecorderType);
        Form2.LastComError = code;
        return false;
    }
    // The wake command must answer with 2. Unlike the failures above, a wrong value leaves the
    // port as it is.
    if (Form2.IoBuffer[1] != 2)
        return fail(rceWrongData);
    // Set only after the port, the zero byte and the wake command have all succeeded.
    RecorderBase().RecorderOnline = true;
    return true;
}

// --- Fault boxes ---------------------------------------------------------------------------

QString CommErrorText(const QString& Msg) {
    const int code = static_cast<int>(Form2.LastComError);
    // The arrays are read only with a code in range; any other code shows its number as the title
    // and an empty hint.
    const bool known = code >= 0 && code < RecorderComErrorCount;
    const QString title = known ? ComErrorTitles[code] : QString::number(code);
    const QString hint = known ? ComErrorHints[code] : QString();
    // Code 2 with the message "Stop" gives three lines: "Timeout on Command Echo", "Check the
    // hardware/com-settings" and "Stop".
    const QString text = title + QLatin1Char('\r') + hint + QLatin1Char('\r');
    // The fault text belongs to the last opening of the port, so it is added only to a device
    // error and not to failures of the exchange itself.
    const QString port = Form2.LastComError == rceDeviceError ? LastPortFault() : QString();
    if (port.isEmpty())
        return text + Msg;
    return text + (Msg.isEmpty() ? QString() : Msg + QLatin1Char('\r')) + port;
}

int CommErrorBox(const QString& Msg, const QString& Question, int Flags) {
    const QString text = CommErrorText(Msg);
    // A port that cannot be opened is often met again, or reported later: the log keeps it.
    if (Form2.LastComError == rceDeviceError)
        EventLog::Write(text);
    // The question follows after an empty line and is not part of the logged text. The box's
    // result is passed on, so the caller can act on the answer.
    return VornMessageBox(Question.isEmpty() ? text : text + QStringLiteral("\r\r") + Question,
                          QStringLiteral("Communication Fault!"), Flags);
}

void ShowCommError(const QString& Msg) {
    CommErrorBox(Msg, QString(), MB_OK | MB_ICONERROR);
}

void ComPortError(TLinkError Error) {
    // Errors outside a running exchange are dropped.
    if (!Form2.CommBusy.load())
        return;
    const QString text = Error == TLinkError::Overrun ? QStringLiteral("An overrun has occured")
                                                      : QStringLiteral("An Input buffer overflow has occured");
    // Queued, not awaited: the link's own thread must not stop for a box.
    ThreadSafeMessageBox(QStringLiteral("Communication device error"), text, MB_OK | MB_ICONERROR, false);
}

void ResetCom4ForTests() {
    Form2.ResetForTests();
    Delay.ResetForTests();
    // Comes after Delay's reset, so the hooks are in place whatever that reset cleared.
    installDelayHooks();
    Form2.IoBuffer.clear();
    Form2.LastComError = rceOk;
    statusCommandEchoed = false;
    Form2.PortPowered = false;
    Form2.CommBusy = false;
    // ComPortDeviceName turns "0" into an empty name, so no port counts as chosen until a test
    // sets one.
    Form2.ComPortNumber = QStringLiteral("0");
    setPortFault({});
    Form2.ComBaudRate = 9600;
    Form2.Timings = {};
    Form2.Download = {};
}
