#pragma once
// The command layer: the link to the recorder (serial port, pseudo-terminal or USB box), its
// power lines, and the command primitives every recorder operation is built from. Results are
// bool, with the detail in Form2.LastComError and the data in Form2.IoBuffer.
//
// The state here (the port object Form2) is unlocked: one recorder operation runs at a time (its
// modal progress window sees to that). The only
// cross-thread call is Delay.Abort from the GUI thread, which reaches the active link through the
// Delay abort hook.
#include "core/LoggerType.h"
#include "link/Delay.h"
#include "link/Link.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class ICommunicationDevice;
class IDataStats;

enum TRecorderComError : uint8_t {
    rceOk = 0,
    rceWrongEcho = 1,
    rceEchoTimeout = 2,
    rceDataTimeout = 3,
    rceWrongData = 4,
    rceCancelled = 5,
    rceFileCreate = 6,
    rceReceiveError = 7,
    rceDeviceError = 8,
    rceCrcErrors = 9,
    rceClockInit = 10,
};
inline constexpr int RecorderComErrorCount = 11;

// The two lines of the fault box per error code.
extern const QString ComErrorTitles[RecorderComErrorCount];
extern const QString ComErrorHints[RecorderComErrorCount];

// Protocol bytes.
inline constexpr uint8_t AckByte = 0x55;    // "U"
inline constexpr uint8_t ResendByte = 0x33; // "3"
inline constexpr uint8_t AbortByte = 0xCC;

enum TRecorderCommand : uint8_t {
    cmdOnlineSample1 = 1,
    cmdOnlineSample2 = 2,
    cmdConfirmTypeKvo = 4,
    cmdReadRam = 5,
    cmdReadRid = 6,
    cmdDownload = 7,
    cmdWriteRid = 8,
    cmdPrepareRam = 9,
    cmdReadEpId = 10,
    cmdWake = 12,
    cmdClearRam = 13,
    cmdUpdateSettings = 14,
    cmdWriteSettingsKvo = 15,
    cmdWriteSettingsMoorlin = 18,
    cmdWriteTxConfig = 20,
    cmdWritePcClock = 22,
    cmdReadClock = 23,
    cmdWriteClockControl = 24,
    cmdReadClockControl = 25,
    cmdWriteTrim = 26,
    cmdReadTrim = 27,
    cmdActivate = 28,
    cmdConfirmTypeMoorlin = 30,
    cmdFumaroSetup1 = 35,
    cmdWriteVersion = 39,
    cmdTransmitEcho = 40,
    cmdEndSessionMoorlin = 41,
    cmdFumaroSetup2 = 42,
    cmdFumaroSecondary = 43,
    cmdFumaroActivate = 86,
    cmdFumaroWriteSchedule = 95,
};

// The port's read deadline and the pauses of the connect and of each command.
struct TComTimings {
    uint16_t ReadTimeoutMs = 2000;
    uint16_t PowerOnDelayMs = 500;
    uint16_t InterruptPulseMs = 500;
    uint16_t InterruptWakeupMs = 50;
    uint16_t CommandDelayMs = 100;
    uint8_t ConnectPrompts = 3;
    uint16_t PromptDelayMs = 100;
    uint16_t PreCommandDelayMs = 100;
    uint16_t EchoDelayMs = 50;
    uint16_t InterByteDelayMs = 30;
    bool UseReconnectProtocol = false;
};

// Where the last block download stands.
struct TBlockDownload {
    std::vector<uint8_t> BlockBuffer;
    int32_t BytesReceived = 0;
    int32_t TotalBlocks = 0;
    int32_t LastGoodBlock = 0;
    uint32_t ResentBlocksTotal = 0;
    uint32_t BlockErrorCount = 0;
    uint32_t EmptyBlockCount = 0;
};

// Download limits (block download).
inline constexpr uint16_t MaxEmptyBlocks = 2;
inline constexpr uint16_t MaxBlockErrors = 20;
inline constexpr uint16_t MaxBlockResends = 30;
inline constexpr uint16_t DumpChunkSize = 257;

// --- The communication form ----------------------------------------------------------------

// The port object: holds the serial link and, when one is selected, the USB device (every read,
// write and purge goes to the USB device while it is set), the port's settings and power and busy
// flags, and the command layer's buffer, last error, timings and download counters. The
// operations reach it as Form2.
class TForm2 {
public:
    // Answer bytes of reads at 1..Count, data of writes at 1..Count, the status byte at 1; index
    // 0 unused. Sized by SizeIoBuffer at each model change; a longer read grows it.
    std::vector<uint8_t> IoBuffer;
    TRecorderComError LastComError = rceOk;
    TComTimings Timings;
    TBlockDownload Download;
    // A port name ("ttyUSB0"), a device path ("/dev/pts/4"), or a bare number n: ttyS(n-1), 0 none.
    QString ComPortNumber = QStringLiteral("0");
    int32_t ComBaudRate = 9600;
    bool PortPowered = false;
    // A recorder operation uses the port; link error boxes appear only while it is set.
    std::atomic<bool> CommBusy{false};

    using SerialLinkFactory = std::function<std::unique_ptr<ILink>(const QString& PortName)>;
    using UsbLinkFactory = std::function<std::unique_ptr<ILink>(std::shared_ptr<ICommunicationDevice> Device)>;
    using UsbDeviceChooser = std::function<std::shared_ptr<ICommunicationDevice>()>;

    TForm2();
    ~TForm2();
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    // The serial link in use (the port), null while closed.
    ILink* ComPort() const;
    // The link reads and writes go to: the USB link while a device is selected, else ComPort.
    ILink* ActiveLink() const;

    std::shared_ptr<ICommunicationDevice> UsbDevice() const;
    bool UsesUsbDevice() const { return usbInUse_.load(); }
    // Releases the current device and asks the chooser for one; a cancelled choice leaves none.
    // True when a device is selected afterwards.
    bool SelectUsbDevice();
    // Uses this device (null: back to the serial port).
    void SetUsbDevice(std::shared_ptr<ICommunicationDevice> Device);
    void ReleaseUsbDevice();

    void Purge();
    // Reads up to Count bytes into S[0..Count-1] within the read deadlines; 0 when Count is 0 or
    // no link is open. S must hold Count bytes.
    std::size_t ReadBytes(std::span<uint8_t> S, std::size_t Count);
    bool WriteBytes(std::span<const uint8_t> S);

    // Serial port handling used by the port routines.
    bool OpenSerial(const QString& PortName, uint32_t Baud, QString* ErrorText);
    void CloseSerial();
    bool SetDtr(bool On);
    bool SetRts(bool On);

    // Called by Delay.Abort: wakes a pending read of the active link.
    void AbortLink();

    void SetSerialLinkFactory(SerialLinkFactory Factory);
    void SetUsbLinkFactory(UsbLinkFactory Factory);
    void SetUsbDeviceChooser(UsbDeviceChooser Chooser);

    // Closes everything and restores the default factories. For tests.
    void ResetForTests();

private:
    mutable std::mutex linkLock_; // guards the link pointers against AbortLink from the GUI thread
    std::atomic<bool> usbInUse_{false};
    std::unique_ptr<ILink> comPort_;
    std::shared_ptr<ICommunicationDevice> usbDevice_;
    std::unique_ptr<ILink> usbLink_;
    SerialLinkFactory serialFactory_;
    UsbLinkFactory usbFactory_;
    UsbDeviceChooser usbChooser_;
};

extern TForm2 Form2;

// The longest one Form2.ReadBytes of Count bytes waits.
int64_t ReadDeadlineMs(std::size_t Count);

// --- Port and power ------------------------------------------------------------------------

// The device ComPortNumber names: "/dev/" + a name, a path as it is, a number n >= 1 as
// "/dev/ttyS" + (n - 1); empty for "0", an empty text or a negative number.
QString ComPortDeviceName();
QString ComPortDeviceName(const QString& PortNumber);
// Opens the port at Baud and closes it again; false when it cannot be opened.
bool ProbeComPort(const QString& PortName, uint32_t Baud = 9600);
bool OpenComPort(TLoggerType RecorderType);
bool OpenComPortWithWakePulse(TLoggerType RecorderType);
void PowerOnPort(TLoggerType RecorderType);
void PowerOffPort();
void CloseComPort(); // never throws
void RestorePortPower();
void BaudRatePause();
void ClearIoBuffer(uint32_t Count);
// IoBuffer := LoggerIoBufferSize(model) bytes, all 0; called by the model change.
void SizeIoBuffer(TLoggerType model);

// --- Command primitives (they act for the current model) -----------------------------------

bool SendStatusCommand(uint8_t Cmd);
bool SendAckedStatusCommand(uint8_t Cmd);
bool ReadNoAck(uint8_t Cmd, uint32_t Count);
bool ReadAcked(uint8_t Cmd, uint32_t Count, uint32_t DataDelayMs = 0, bool SlowTiming = false);
bool WriteEchoed(uint8_t Cmd, uint32_t Count, uint8_t EchoBytes, bool SendAck);
// Mode 2: a second copy of each byte follows its echo; any other mode: one echo per byte.
bool WriteAcked(uint8_t Cmd, uint32_t Count, uint8_t Mode);
bool ReconnectRecorder(TLoggerType RecorderType);

// --- Memory download ------------------------------------------------------------------------
// Both engines write <FileName>.part and rename it over FileName only when the whole memory has
// come; after a failure or cancel FileName is untouched and the .part holds exactly the
// BytesReceived bytes accepted. A byte count the memory map cannot frame is refused before the
// command is sent (rceReceiveError).

// The block download of every current model (command Cmd, normally cmdDownload).
bool RetrieveBlocksToFile(int32_t ByteCount, const QString& FileName, int RecorderType, IDataStats& Stats,
                          uint8_t Cmd = cmdDownload);
// The legacy stream of model 0 recorders: 257-byte chunks, no acknowledges.
bool DumpMemoryToFile(int32_t ByteCount, const QString& FileName, IDataStats& Stats);
// After a download that ended with rceFileCreate: the raw file's path and the system's reason
// ("Cannot write <file>: No space left on device"); empty otherwise.
QString LastDownloadFileError();
// Data bytes (not the command or acknowledges) the last WriteAcked or WriteEchoed put on the
// wire, acknowledged or not: a write cut after its first data byte has changed the recorder.
uint32_t LastWriteDataBytesSent();
// The last SendStatusCommand or SendAckedStatusCommand got its command's echo: a status that
// failed after it came from a recorder that took the command.
bool LastStatusCommandEchoed();
// The port the last failed open named and the system's reason ("/dev/pts/9: No such file or
// directory"), or that no port is chosen; empty after a successful open. Any thread.
QString LastPortFault();

// Seconds as "m:ss".
QString FormatMinutesSeconds(int64_t Seconds);

// --- Fault boxes ---------------------------------------------------------------------------

// Title + CR + hint + CR + Msg for LastComError; a device error after a failed open names the
// port on a line of its own (the Msg line then left out when empty).
QString CommErrorText(const QString& Msg);
// Every "Communication Fault!" box: CommErrorText(Msg), then an empty line and Question when
// one is given, with Flags; a device error's text (without the question) also goes to the
// application log. Returns the answer.
int CommErrorBox(const QString& Msg, const QString& Question, int Flags);
// CommErrorBox without a question, OK alone.
void ShowCommError(const QString& Msg);
// A link's overrun or input-overflow report; shows a box only while CommBusy.
void ComPortError(TLinkError Error);

// Module state, Form2 and Delay back to program start. For tests.
void ResetCom4ForTests();
