/*
 * Operates the recorder's chip over Form2: single commands, the longer procedures made of them,
 * the storing of the chip's program and the decoding of received messages. The basic layer does
 * one exchange per method and keeps the register bytes last read in regs_; the layers above test
 * those bytes to decide how to go on. Answers arrive in the shared Form2.IoBuffer from index 1 and
 * must be copied out before the next exchange. Wait() throws TPtFumaroAbort when cancelled, and
 * this is how the endless procedures are left. The report layer runs the same operations with log
 * entries and status updates around them.
 */
#include "live/PtFumaro.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "link/DataStats.h"
#include "recorder/ImageLoad.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "sequence/FumaroProgram.h"
#include "recorder/Recorder.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>

#include <algorithm>

// The one address from 256 up that IsDownlinkAddressAccepted() takes.
int FumaroPlatformAddress = 0;
// What VerifyArticPowerOn() compares the nine answer bytes with.
std::array<uint8_t, 9> FumaroPowerOnReference{};

namespace {

// Masks for the interrupt-line byte. Line1 is what ReadIntLines() waits for and what makes
// CheckInterruptLines() fetch the receive buffer; Line2 without Line1 is just cleared there, but
// makes WaitSatelliteAndReceiveDownlink() give up.
constexpr uint8_t Line1 = 0x01;
constexpr uint8_t Line2 = 0x02;

int currentModel() {
    // The result is used as an index into LoggerTypeTable, so there has to be a model even without
    // a current recorder.
    return CurrentLogger ? CurrentLogger->GetLoggerType() : 32;
}

// A file the operations read or write under the program's folder, found in any case.
QString programFile(const QString& Relative) {
    const QString path = AppPaths::filePath(Relative);
    const QString found = TQvFile::FindExisting(path);
    return found.isEmpty() ? path : found;
}

// The byte count of buffer k (2..6) of the recorder's RAM settings, low byte first; a count
// past the 32-bit signed range is past any memory and stays so.
int32_t ramCount(int k) {
    // Four bytes per buffer, numbered from 1: buffer 2 starts at byte 4, buffer 6 at byte 20.
    const std::size_t at = static_cast<std::size_t>(k - 1) * 4;
    uint32_t v = 0;
    // Goes from the highest byte down, so 10 27 00 00 (hex) gives 0x2710, that is 10000.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | CurrentRecorder().FumaroRamSettings[at + static_cast<std::size_t>(i)];
    // A plain cast would turn 0x80000000 into a negative count; limited to 2147483647 it is
    // refused by the memory check in ReadBufferDataFromLogger().
    return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX));
}

// Makes room for Count bytes from index 1. The buffer only grows here, so what it already holds
// stays.
void growIoBuffer(std::size_t Count) {
    if (Form2.IoBuffer.size() < Count + 1)
        Form2.IoBuffer.resize(Count + 1, 0);
}

int hexDigit(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

bool writeByte(uint8_t B) {
    return Form2.WriteBytes(std::span<const uint8_t>(&B, 1));
}

bool readByte(uint8_t& B) {
    return Form2.ReadBytes(std::span<uint8_t>(&B, 1), 1) == 1;
}

// Lines of decimal bytes; false on anything else.
bool readDecimalLines(const QString& Path, std::vector<uint8_t>& Bytes, std::size_t Max) {
    // Adds to Bytes without clearing it; the callers do that first. On false, the values read up
    // to the bad line are still in it.
    QFile f;
    if (QString reason; !OpenForReading(f, Path, reason))
        return false;
    while (Bytes.size() < Max && !f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        // One blank line at the very end is accepted. A blank line with more after it goes on to
        // toUInt(), which fails on empty text, and the whole file is refused.
        if (line.isEmpty() && f.atEnd())
            break;
        bool ok = false;
        const uint v = line.toUInt(&ok);
        if (!ok || v > 255)
            return false;
        Bytes.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

} // namespace

// --- Downlinks -------------------------------------------------------------------------------

bool DecodeDownlinkMessage(const TFumaroRxBuffer& B, TDownlinkMessage& Message) {
    // Reset first, so nothing of an earlier message remains. On false the fields up to MessageType
    // are filled, but Payload is empty.
    Message = TDownlinkMessage{};
    // Counted in bits, highest byte first; the payload size below divides it by 8.
    Message.Length = (B[0] << 16) | (B[1] << 8) | B[2];
    // 28 bits: three whole bytes and the upper half of the fourth, whose lower half is the
    // service. Bytes 12 34 56 7A (hex) give address 0x1234567 and service 0xA.
    Message.Address = (B[3] << 20) | (B[4] << 12) | (B[5] << 4) | (B[6] >> 4);
    Message.Service = B[6] & 0x0F;
    Message.MessageType = B[7];
    // The 7 are bytes 3 to 7 and the two FCS bytes. A length of 72 bits is 9 bytes, so the payload
    // is 2 bytes (8 and 9) and the FCS lies in bytes 10 and 11.
    const int payload = Message.Length / 8 - 7;
    // Payload from byte 8 and two FCS bytes must lie inside the 27 bytes received.
    if (payload < 0 || 8 + payload + 2 > FumaroRxBufferSize)
        return false;
    Message.Payload.assign(B.begin() + 8, B.begin() + 8 + payload);
    // High byte first, right behind the payload.
    Message.FCS = static_cast<uint16_t>((B[static_cast<std::size_t>(8 + payload)] << 8) |
                                        B[static_cast<std::size_t>(9 + payload)]);
    return true;
}

bool IsDownlinkType1(const TDownlinkMessage& Message) {
    return Message.MessageType == 1;
}
bool IsDownlinkType2(const TDownlinkMessage& Message) {
    return Message.MessageType == 2;
}
bool IsDownlinkAddressAccepted(const TDownlinkMessage& Message) {
    return Message.Address < 256 || Message.Address == FumaroPlatformAddress;
}

bool ReadHexImage(const QString& Path, std::vector<uint8_t>& Bytes, QString* Error) {
    Bytes.clear();
    // Clears Bytes on failure too, so the caller never gets part of an image. Error may be null.
    const auto fail = [&](const QString& Why) {
        if (Error)
            *Error = Why;
        Bytes.clear();
        return false;
    };
    QFile f;
    if (QString reason; !OpenForReading(f, Path, reason))
        return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(Path), reason));
    int lineNo = 0;
    // An empty file is read successfully and gives no bytes; whether that is enough is for the
    // caller to say.
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        ++lineNo;
        // Just the line ends are taken off. They would otherwise count as characters of a pair and
        // be reported as bad digits.
        while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
            line.chop(1);
        const auto bad = [&](qsizetype Column) {
            return fail(QStringLiteral("%1: line %2 holds no hexadecimal digit at column %3")
                            .arg(QDir::toNativeSeparators(Path))
                            .arg(lineNo)
                            .arg(Column + 1));
        };
        // The first eight characters of a line are skipped unread, then each pair is one byte:
        // after them, "0A1F" gives 10 and 31. A line shorter than ten characters adds nothing.
        for (qsizetype i = 8; i + 1 < line.size(); i += 2) {
            const int h = hexDigit(line[i]);
            const int l = hexDigit(line[i + 1]);
            if (h < 0)
                return bad(i);
            if (l < 0)
                return bad(i + 1);
            Bytes.push_back(static_cast<uint8_t>(h * 16 + l));
        }
        // A last single character is not part of a pair and is ignored, whatever it is: the
        // files carry trailing blanks.
    }
    return true;
}

// --- Basic ------------------------------------------------------------------------------------

void TPtFumaroBasic::Wait(int Ms) {
    // Callers that compute the rest of a period may pass zero or less when they are late. This
    // returns at once and leaves a pending cancel for the next real wait.
    if (Ms <= 0)
        return;
    std::unique_lock lock(waitLock_);
    const int64_t deadline = Clock().NowMs() + Ms;
    // The flag stays set until it is taken here or by ClearCancel(), so a cancel given before the
    // wait began, for instance during an exchange, ends it at once.
    if (Clock().WaitUntil(lock, waitCv_, deadline, [this] { return cancelled_; })) {
        cancelled_ = false; // auto-reset: the cancel ends this one wait
        throw TPtFumaroAbort();
    }
}

void TPtFumaroBasic::CancelWait() {
    {
        std::lock_guard lock(waitLock_);
        // Set under the lock, so a wait that has just tested the flag and is going to sleep cannot
        // miss it.
        cancelled_ = true;
    }
    waitCv_.notify_all();
}

void TPtFumaroBasic::ClearCancel() {
    // Drops a cancel that no wait has taken; it would otherwise abort the first wait of the next
    // operation.
    std::lock_guard lock(waitLock_);
    cancelled_ = false;
}

bool TPtFumaroBasic::LastReplyIsAck() {
    // The size is tested first because the answer byte sits at index 1.
    return Form2.IoBuffer.size() > 1 && Form2.IoBuffer[1] == AckByte;
}

void TPtFumaroBasic::SetStatusByte(int Index, uint8_t Value) {
    // The register groups share one array, each from its own offset. Index counts within the group
    // and the caller keeps it in range, as the loops here do with 0 to 2.
    regs_[StatusAt + Index] = Value;
}
void TPtFumaroBasic::SetIntRegByte(int Index, uint8_t Value) {
    regs_[IntRegAt + Index] = Value;
}
void TPtFumaroBasic::SetBurnStatusByte(int Index, uint8_t Value) {
    regs_[BurnAt + Index] = Value;
}
void TPtFumaroBasic::SetInterruptLines(uint8_t Value) {
    regs_[LinesAt] = Value;
}
void TPtFumaroBasic::SetRxFilterModeByte(int Index, uint8_t Value) {
    regs_[RxFilterAt + Index] = Value;
}

bool TPtFumaroBasic::SendSimpleCommand(uint8_t Code) {
    // Both must hold: the one-byte read succeeded and the byte was the acknowledgement. A command
    // answered by any other byte counts as failed.
    return ReadAcked(Code, 1) && LastReplyIsAck();
}

bool TPtFumaroBasic::ReadAnswer(uint8_t Code, uint32_t Count) {
    return ReadAcked(Code, Count);
}

bool TPtFumaroBasic::SWReset() {
    // The status bytes change only after a complete answer; on failure the former ones stay.
    if (!ReadAnswer('=', 3))
        return false;
    for (int i = 0; i < 3; ++i)
        SetStatusByte(i, Form2.IoBuffer[static_cast<std::size_t>(i + 1)]);
    return true;
}

bool TPtFumaroBasic::ArticChipPowerOn() {
    if (!ReadAnswer('/', 3))
        return false;
    for (int i = 0; i < 3; ++i)
        SetStatusByte(i, Form2.IoBuffer[static_cast<std::size_t>(i + 1)]);
    return true;
}

bool TPtFumaroBasic::ArticChipPowerOff() {
    // The registers are cleared only after the acknowledgement, so a refused power-off leaves them
    // showing the last state read.
    if (!SendSimpleCommand('0'))
        return false;
    for (int i = 0; i < 3; ++i) {
        SetStatusByte(i, 0);
        SetIntRegByte(i, 0);
    }
    return true;
}

bool TPtFumaroBasic::Argos2TxMode() {
    return SendSimpleCommand('J');
}
bool TPtFumaroBasic::Argos3ContinuousRxMode() {
    return SendSimpleCommand('A');
}
bool TPtFumaroBasic::Argos3RxMode() {
    return SendSimpleCommand('Z');
}
bool TPtFumaroBasic::Argos3TxMode() {
    return SendSimpleCommand('K');
}
bool TPtFumaroBasic::SetTransparentMode() {
    return SendSimpleCommand('^');
}
bool TPtFumaroBasic::ArticChipIdleMode() {
    return SendSimpleCommand('G');
}
bool TPtFumaroBasic::SatelliteDetection() {
    return SendSimpleCommand('H');
}
bool TPtFumaroBasic::ClearArticInterruptLines() {
    return SendSimpleCommand('`');
}

bool TPtFumaroBasic::ReadINTReg() {
    if (!ReadAnswer(0x40, 3))
        return false;
    for (int i = 0; i < 3; ++i)
        SetIntRegByte(i, Form2.IoBuffer[static_cast<std::size_t>(i + 1)]);
    return true;
}

bool TPtFumaroBasic::VerifyArticPowerOn() {
    // The same command as in ArticChipPowerOn(), but with nine bytes asked for. They are only
    // compared with the reference; the status bytes are not touched.
    if (!ReadAnswer('/', 9))
        return false;
    return std::equal(FumaroPowerOnReference.begin(), FumaroPowerOnReference.end(),
                      Form2.IoBuffer.begin() + 1);
}

bool TPtFumaroBasic::TxPackageToArticTxBuffer() {
    return SendSimpleCommand('>');
}
bool TPtFumaroBasic::ArticTransmitTxBufferAndSleep() {
    return SendSimpleCommand('E');
}
bool TPtFumaroBasic::Set1MesRx() {
    return SendSimpleCommand('B');
}
bool TPtFumaroBasic::OpenSessionRequest() {
    return SendSimpleCommand('O');
}
bool TPtFumaroBasic::BurnOn() {
    return SendSimpleCommand('-');
}
bool TPtFumaroBasic::BurnOff() {
    return SendSimpleCommand('.');
}

bool TPtFumaroBasic::BurnStatus() {
    if (!ReadAnswer('\\', 2))
        return false;
    SetBurnStatusByte(0, Form2.IoBuffer[1]);
    SetBurnStatusByte(1, Form2.IoBuffer[2]);
    return true;
}

bool TPtFumaroBasic::AdcOffsetCorrect() {
    return SendSimpleCommand('#');
}
bool TPtFumaroBasic::AdcGainCorrect() {
    return SendSimpleCommand('*');
}

bool TPtFumaroBasic::TakePrimaryMeasurement(std::array<uint8_t, 8>& Data) {
    // Data is written only after a complete answer and keeps its former contents on failure. The
    // copy is needed because the next exchange uses IoBuffer again.
    if (!ReadAnswer(0x01, 8))
        return false;
    std::copy_n(Form2.IoBuffer.begin() + 1, 8, Data.begin());
    return true;
}

bool TPtFumaroBasic::TakeSecondaryMeasurement(std::array<uint8_t, 8>& Data) {
    if (!ReadAnswer('+', 8))
        return false;
    std::copy_n(Form2.IoBuffer.begin() + 1, 8, Data.begin());
    return true;
}

bool TPtFumaroBasic::EraseFlashBlock(uint8_t Block) {
    growIoBuffer(1);
    Form2.IoBuffer[1] = Block;
    // The block number goes in at index 1 and must be found there after the exchange, or the erase
    // counts as failed.
    const bool ok = WriteAcked(0x12, 1, 2) && Form2.IoBuffer[1] == Block;
    // Waited after a failure as well, so the next command never follows sooner than 100 ms.
    Wait(100);
    return ok;
}

bool TPtFumaroBasic::FlashArticProgramToArtic() {
    // A byte left over from an earlier exchange would be taken for the first answer below, where
    // any value will do.
    Form2.Purge();
    Form2.LastComError = rceOk;
    if (!writeByte('['))
        return false;
    uint8_t b = 0;
    if (!readByte(b)) // the chip's first answer: any byte will do
        return false;
    if (!writeByte(AckByte))
        return false;
    // The first status byte gets up to five reads, so a slow chip has five read timeouts to
    // answer. Once it has come, the other two must follow within a single read.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!readByte(b))
            continue;
        std::array<uint8_t, 2> rest{};
        if (Form2.ReadBytes(rest, 2) < 2)
            return false;
        SetStatusByte(0, b);
        SetStatusByte(1, rest[0]);
        SetStatusByte(2, rest[1]);
        return true;
    }
    return false;
}

bool TPtFumaroBasic::ReadBufferConvertData() {
    // The file names are the command characters' codes: '4' is 52, '8' is 56. The number given to
    // ramCount() is a separate one, the buffer's place in the RAM settings, so the three must be
    // changed with care.
    return ReadBufferDataFromLogger(QStringLiteral("52.tmp"), '4', ramCount(2));
}
bool TPtFumaroBasic::ReadBufferTestSurface() {
    return ReadBufferDataFromLogger(QStringLiteral("56.tmp"), '8', ramCount(3));
}
bool TPtFumaroBasic::ReadBufferCalc2Min() {
    return ReadBufferDataFromLogger(QStringLiteral("53.tmp"), '5', ramCount(4));
}
bool TPtFumaroBasic::ReadBufferCalcStat() {
    return ReadBufferDataFromLogger(QStringLiteral("54.tmp"), '6', ramCount(5));
}
bool TPtFumaroBasic::ReadBufferCalcLight() {
    return ReadBufferDataFromLogger(QStringLiteral("55.tmp"), '7', ramCount(6));
}

bool TPtFumaroBasic::ReadBufferDataFromLogger(const QString& FileName, uint8_t Code, int32_t Length) {
    const int model = currentModel();
    // A count the recorder's memory cannot hold is a bad settings image, not a download.
    if (Length <= 0 || Length > LoggerTypeTable[model].MemoryBytes)
        return false;
    TIgnoreDataStats stats;
    return RetrieveBlocksToFile(Length, programFile(FileName), model, stats, Code);
}

bool TPtFumaroBasic::ReadArticProgramFromLogger(std::vector<uint8_t>& Bytes, int High) {
    // High is the last index, not a count: 511 asks for 512 bytes.
    Bytes.clear();
    if (High < 0)
        return false;
    const QString path = programFile(QStringLiteral("a.tmp"));
    // A failed download must not leave an earlier read-back to compare against.
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    if (!ReadBufferDataFromLogger(QStringLiteral("a.tmp"), '2', High + 1))
        return false;
    const std::size_t want = static_cast<std::size_t>(High) + 1;
    // The count serves as limit and as check: lines beyond it are not read, and a file with fewer
    // fails. The caller thus gets exactly High + 1 bytes or false.
    return readDecimalLines(programFile(QStringLiteral("a.tmp")), Bytes, want) && Bytes.size() == want;
}

bool TPtFumaroBasic::ReadInterruptLines() {
    if (!ReadAnswer('a', 1))
        return false;
    SetInterruptLines(Form2.IoBuffer[1]);
    return true;
}

bool TPtFumaroBasic::ReadArticRxFilterMode() {
    if (!ReadAnswer(']', 3))
        return false;
    for (int i = 0; i < 3; ++i)
        SetRxFilterModeByte(i, Form2.IoBuffer[static_cast<std::size_t>(i + 1)]);
    return true;
}

bool TPtFumaroBasic::ReadArticProgramVersion() {
    if (!ReadAnswer('d', 27))
        return false;
    std::copy_n(Form2.IoBuffer.begin() + 1, 27, version_.begin());
    // Kept for ProgramVersion(); a failed read leaves the former version in place.
    return true;
}

bool TPtFumaroBasic::ReadArticProgramHeaderFromLogger(std::array<uint8_t, 6>& Header) {
    if (!ReadAnswer('f', 6))
        return false;
    std::copy_n(Form2.IoBuffer.begin() + 1, 6, Header.begin());
    return true;
}

bool TPtFumaroBasic::SendStandardTxPackageToArticTxBuffer() {
    return SendSimpleCommand('g');
}

// --- Advanced ---------------------------------------------------------------------------------

bool TPtFumaroAdvanced::StartArtic() {
    // The order matters: power, program, reset, then the wait for Line1 and the register read. A
    // failed step returns at once without switching the chip off again; RestartArtic() does that
    // at the start of the next attempt.
    if (!ArticChipPowerOn())
        return false;
    Wait(1000);
    if (!FlashArticProgramToArtic())
        return false;
    Wait(1000);
    if (!SWReset())
        return false;
    Wait(1000);
    // Up to three polls a second apart for Line1; without it the start counts as failed.
    if (!ReadIntLines(3))
        return false;
    return ReadINTReg();
}

bool TPtFumaroAdvanced::RestartArtic() {
    if (!ArticChipPowerOff())
        return false;
    return StartArtic();
}

bool TPtFumaroAdvanced::ReadIntLines(int Seconds) {
    // Each wait is measured from here. If the first poll ends after 300 ms, the wait is 700; if it
    // took 1500, there is none. Without Line1 the call lasts the full number of seconds.
    const int64_t start = Clock().NowMs();
    for (int i = 0; i < Seconds; ++i) {
        // A failed exchange is treated like a line not set, so one bad answer does not end the
        // polling.
        if (ReadInterruptLines() && InterruptLineSet(Line1))
            return true;
        // The polls keep one second apart however long each took.
        Wait(static_cast<int>(start + (i + 1) * 1000LL - Clock().NowMs()));
    }
    return false;
}

// --- Composite operations ---------------------------------------------------------------------

bool TPtFumaro::WriteArticProgramHeaderToLogger(std::span<const uint8_t> Data, int High) {
    // High is the last index to send, 5 for the six header bytes, and must lie inside Data.
    if (High < 0 || static_cast<std::size_t>(High) >= Data.size())
        return false;
    const std::size_t n = static_cast<std::size_t>(High) + 1;
    growIoBuffer(n);
    std::copy_n(Data.begin(), n, Form2.IoBuffer.begin() + 1);
    return WriteAcked('e', static_cast<uint32_t>(n), 0);
}

bool TPtFumaro::StoreArticProgramHeader(std::span<const uint8_t> Data, int High) {
    if (!WriteArticProgramHeaderToLogger(Data, High))
        return false;
    // An acknowledged write is not enough: the header is read back, and only an equal copy counts
    // as stored.
    std::array<uint8_t, 6> back{};
    if (!ReadArticProgramHeaderFromLogger(back))
        return false;
    return TCompare::SameArrays(Data, High, High, back);
}

bool TPtFumaro::WriteArticProgramToLogger(std::span<const uint8_t> Data, int High) {
    // Computed in 64 bits, because adding 1 to the largest int would overflow.
    const int64_t n = static_cast<int64_t>(High) + 1;
    // The transfer knows only whole blocks of 256 bytes. High = 511 gives two blocks, 299 is
    // refused, and -1 gives no bytes and is refused too. BuildArticProgramImage() pads its result
    // to fit.
    if (n <= 0 || n % 256 != 0 || static_cast<std::size_t>(n) > Data.size())
        return false;
    Form2.LastComError = rceOk;
    Form2.Purge();
    if (!writeByte('1'))
        return false;
    uint8_t b = 0;
    if (readByte(b) && b != '1') // no byte at all is let pass
        return false;
    if (!writeByte(AckByte))
        return false;
    int resends = 0;
    // The loop header does not advance: block moves on only after a matching CRC, so a resend goes
    // through the same 256 bytes again.
    for (int64_t block = 0; block < n / 256;) {
        const std::span<const uint8_t> data = Data.subspan(static_cast<std::size_t>(block * 256), 256);
        for (uint8_t d : data)
            if (!writeByte(d))
                return false;
        std::array<uint8_t, 2> crc{};
        // The recorder answers a block with the CRC of what it received. Without both bytes there
        // is nothing to compare, and the transfer ends.
        if (Form2.ReadBytes(crc, 2) < 2)
            return false;
        // Clears anything behind the CRC, so that the byte read after the acknowledgement is
        // really its echo.
        Form2.Purge();
        const uint16_t want = *CalcCrc16Block(data, 256, 0);
        // The CRC comes low byte first: 34 12 (hex) stands for 0x1234.
        if ((crc[0] | (crc[1] << 8)) == want) {
            // The recorder must echo the acknowledgement before the next block goes out, which
            // keeps both sides at the same block.
            if (!writeByte(AckByte) || !readByte(b) || b != AckByte)
                return false;
            resends = 0;
            ++block;
            continue;
        }
        // Counts the mismatches of one block in a row: the first two ask for a resend, the third
        // ends the transfer. A block that gets through sets the count back to 0.
        if (++resends >= 3)
            return false;
        // Nothing is read after this byte; the next round sends the block again straight away.
        if (!writeByte(ResendByte))
            return false;
    }
    Wait(500);
    return true;
}

bool TPtFumaro::LoadArticProgramToBuffer(std::vector<uint8_t>& Bytes) {
    Bytes.clear();
    // No upper limit here: the whole file is read, and a single line that is not a number from 0
    // to 255 fails it.
    if (!readDecimalLines(programFile(QStringLiteral("ARTIC.APB")), Bytes, SIZE_MAX))
        return false;
    // Rounded up to whole blocks with zeros: 300 bytes become 512, 256 stay 256, and an empty file
    // stays empty.
    Bytes.resize((Bytes.size() + 255) / 256 * 256, 0);
    return true;
}

bool TPtFumaro::TxPackageToPtFumaro() {
    // The whole of tx_ is sent whatever part of it is in use, so the buffer has to hold the fixed
    // size.
    growIoBuffer(FumaroTxBufferSize);
    std::copy(tx_.begin(), tx_.end(), Form2.IoBuffer.begin() + 1);
    return WriteAcked('b', FumaroTxBufferSize, 0);
}

bool TPtFumaro::ReceiveDataFromSatellite_loop(int Seconds) {
    // r tells whether Line1 came within the time, not whether the buffer could then be read.
    bool r = ReadIntLines(Seconds);
    ReadINTReg();
    Wait(100);
    if (r) {
        if (InterruptLineSet(Line1))
            ReadRxBuffer();
        else
            r = false;
    }
    // The lines are cleared after a timeout as well, so the next pass does not start with an old
    // signal. The 5 s pause follows only a clear that was acknowledged.
    if (ClearArticInterruptLines())
        Wait(5000);
    return r;
}

bool TPtFumaro::TransmitDataToArgos_helper() {
    // Up to 35 polls a second apart, which fits into the 45 s cycle of TransmitDataToArgos().
    const bool r = ReadIntLines(35);
    // Read after a timeout too, because the report's log line prints these registers.
    ReadINTReg();
    return r && InterruptLineSet(Line1);
}

bool TPtFumaro::StoreArticProgramInPtFumaro() {
    // The program is built and checked before the chip's copy is erased: missing or broken
    // files leave the stored program as it was.
    std::array<uint8_t, 6> header{};
    std::vector<uint8_t> program;
    if (!BuildArticProgramImage(header, program))
        return false;
    // From here on the former program is gone. A failure in a later step leaves the recorder
    // without a complete one until a new call succeeds, which erases again first.
    if (!EraseArticFlashMemory())
        return false;
    if (!StoreArticProgramHeader(header, 5))
        return false;
    return StoreArticProgram(program, static_cast<int>(program.size()) - 1);
}

bool TPtFumaro::EraseArticFlashMemory() {
    // Block 1 is not touched when erasing block 0 failed.
    return EraseFlashBlock(0) && EraseFlashBlock(1);
}

bool TPtFumaro::CheckInterruptLines(bool* Received) {
    // The return value tells whether the exchanges worked, Received whether something came in.
    // Quiet lines give true with Received false. Received may be null.
    if (Received)
        *Received = false;
    if (!ReadInterruptLines())
        return false;
    if (InterruptLineSet(Line1)) {
        // Registers and buffer are fetched before the lines are cleared, so the signal goes away
        // only when its data is here. If one of the three fails, Received stays false.
        if (!ReadINTReg() || !ReadRxBuffer() || !ClearArticInterruptLines())
            return false;
        if (Received)
            *Received = true;
        return true;
    }
    // Line2 without Line1 is cleared and is no error; nothing is read for it.
    if (InterruptLineSet(Line2))
        return ClearArticInterruptLines();
    return true;
}

bool TPtFumaro::OpenSessionRequestToArgos3() {
    // Starts from a power-off, so nothing an earlier procedure set in the chip carries over into
    // this one.
    if (!RestartArtic())
        return false;
    Wait(1000);
    if (!SetTransparentMode())
        return false;
    Wait(1);
    if (!ReadArticRxFilterMode() || !Argos3TxMode())
        return false;
    Wait(1);
    if (!OpenSessionRequest())
        return false;
    ReadINTReg();
    // Reads the transmit buffer back into tx_, where the report layer logs it. The request then
    // has 20 polls to raise Line1.
    if (!TxPackageToPC() || !ReadIntLines(20))
        return false;
    // Cleared before receiving starts; a line still set would look like a message to the polls
    // below.
    ClearArticInterruptLines();
    if (!TxPackageToPC() || !ArticChipIdleMode())
        return false;
    Wait(1000);
    if (!WorkAround() || !Argos3RxMode())
        return false;
    Wait(1);
    if (!Argos3ContinuousRxMode() || !TxPackageToPC() || !ReadINTReg())
        return false;
    // 240 polls with 250 ms between them listen for at least 60 s. What arrives is fetched by
    // CheckInterruptLines() but not looked at here, so true means the exchanges worked, not that a
    // message came.
    for (int i = 0; i < 240; ++i) {
        Wait(250);
        if (!CheckInterruptLines())
            return false;
    }
    return true;
}

bool TPtFumaro::WaitSatelliteAndReceiveDownlink() {
    if (!SetTransparentMode())
        return false;
    Wait(1);
    if (!ReadArticRxFilterMode() || !Argos3RxMode())
        return false;
    Wait(1);
    // Each pass clears the lines and starts a new detection, then waits up to five polls for
    // Line1. Without it the search goes on with no limit of its own, until Line2 shows, an
    // exchange fails or a wait is cancelled.
    while (ClearArticInterruptLines() && SatelliteDetection()) {
        if (!ReadIntLines(5)) {
            // Tests the line byte last read by ReadIntLines(), without a new exchange.
            if (InterruptLineSet(Line2))
                return false;
            continue;
        }
        if (!Argos3TxMode())
            return false;
        Wait(1);
        // Order matters: the request's own Line1 must come within 20 polls and be cleared before
        // the switch to receiving, or the loop below would take it for a message.
        if (!ClearArticInterruptLines() || !OpenSessionRequest() || !ReadINTReg() || !ReadIntLines(20) ||
            !ClearArticInterruptLines() || !Argos3RxMode())
            return false;
        Wait(1);
        if (!Argos3ContinuousRxMode() || !ReadINTReg())
            return false;
        // 160 polls with 250 ms between them listen for at least 40 s. A message of another type
        // or for another address is passed over and the listening goes on.
        for (int i = 0; i < 160; ++i) {
            Wait(250);
            bool received = false;
            if (!CheckInterruptLines(&received))
                return false;
            TDownlinkMessage m;
            if (received && DecodeDownlinkMessage(rx_, m) && IsDownlinkType2(m) &&
                IsDownlinkAddressAccepted(m))
                return true;
        }
        // Ends after one session without a fitting message instead of going back to the detection;
        // RunTest45() calls again.
        return false;
    }
    return false;
}

bool TPtFumaro::TransmitAndReceiveDownlink() {
    if (!RestartArtic())
        return false;
    Wait(100);
    if (!SetTransparentMode())
        return false;
    Wait(100);
    if (!ReadArticRxFilterMode() || !Argos3TxMode())
        return false;
    Wait(100);
    // Uses the recorder's own standard package, so tx_ need not be filled beforehand.
    if (!SendStandardTxPackageToArticTxBuffer())
        return false;
    ReadINTReg();
    // The transmission must raise Line1 within 20 polls; otherwise there is no point in listening
    // for the answer.
    if (!ReadIntLines(20))
        return false;
    ClearArticInterruptLines();
    if (!TxPackageToPC() || !ArticChipIdleMode())
        return false;
    Wait(100);
    if (!Argos3RxMode())
        return false;
    Wait(500);
    if (!Argos3ContinuousRxMode() || !ReadINTReg())
        return false;
    // Listens for at least 60 s (240 times 250 ms) for a type 1 message;
    // WaitSatelliteAndReceiveDownlink() wants type 2.
    for (int i = 0; i < 240; ++i) {
        Wait(250);
        bool received = false;
        if (!CheckInterruptLines(&received))
            return false;
        TDownlinkMessage m;
        if (received && DecodeDownlinkMessage(rx_, m) && IsDownlinkType1(m) && IsDownlinkAddressAccepted(m))
            return true;
    }
    return false;
}

bool TPtFumaro::TxPackageToPC() {
    if (!ReadAnswer('c', FumaroTxBufferSize))
        return false;
    // Overwrites tx_ with what was read, so a package prepared there must have gone out through
    // TxPackageToPtFumaro() before.
    std::copy_n(Form2.IoBuffer.begin() + 1, FumaroTxBufferSize, tx_.begin());
    return true;
}

bool TPtFumaro::ReadRxBuffer() {
    if (!ReadAnswer('?', FumaroRxBufferSize))
        return false;
    // rx_ is what DecodeDownlinkMessage() is given; after a failed read it still holds the former
    // message.
    std::copy_n(Form2.IoBuffer.begin() + 1, FumaroRxBufferSize, rx_.begin());
    return true;
}

bool TPtFumaro::AnsemMode() {
    if (!Argos3RxMode())
        return false;
    Wait(100);
    if (!SetTransparentMode() || !ReadArticRxFilterMode() || !Argos3ContinuousRxMode())
        return false;
    Wait(10000);
    if (!ArticChipIdleMode())
        return false;
    Wait(3000);
    // A round listens for 25 s (100 times 250 ms) and rests for 5 s, so the 40 rounds take at
    // least 20 minutes. A single failed exchange ends the whole procedure.
    for (int round = 0; round < 40; ++round) {
        if (!Argos3ContinuousRxMode())
            return false;
        Wait(100);
        if (!ReadINTReg())
            return false;
        for (int i = 0; i < 100; ++i) {
            Wait(250);
            if (!CheckInterruptLines())
                return false;
        }
        if (!ArticChipIdleMode())
            return false;
        Wait(5000);
    }
    return true;
}

bool TPtFumaro::BuildArticProgramImage(std::array<uint8_t, 6>& Header, std::vector<uint8_t>& Program) {
    imageError_.clear();
    Program.clear();
    std::vector<uint8_t> parts[3];
    // The order is part of the format: it fixes the place of the lengths in the header and of the
    // parts in Program.
    const char* names[3] = {"Artic/p1.c.x.PMEM", "Artic/p1.c.x.XMEM", "Artic/p1.c.x.YMEM"};
    for (int k = 0; k < 3; ++k) {
        const QString path = programFile(QString::fromLatin1(names[k]));
        if (!ReadHexImage(path, parts[k], &imageError_))
            return false;
        // The header keeps each length in 16 bits.
        if (parts[k].size() > 65535) {
            imageError_ = QStringLiteral("%1: %2 bytes, more than 65535").arg(path).arg(parts[k].size());
            return false;
        }
        // Low byte first: a part of 300 bytes is kept as 2C 01 (hex). These are the true lengths,
        // taken before the padding at the end.
        Header[static_cast<std::size_t>(2 * k)] = static_cast<uint8_t>(parts[k].size() & 0xFF);
        Header[static_cast<std::size_t>(2 * k + 1)] = static_cast<uint8_t>(parts[k].size() >> 8);
        Program.insert(Program.end(), parts[k].begin(), parts[k].end());
    }
    // One or two empty files pass with length 0; only an image without any byte is refused.
    if (Program.empty()) {
        imageError_ = QStringLiteral("The chip program files hold no bytes");
        return false;
    }
    // Padded with zeros because WriteArticProgramToLogger() refuses anything but whole blocks of
    // 256 bytes.
    Program.resize((Program.size() + 255) / 256 * 256, 0);
    return true;
}

bool TPtFumaro::StoreArticProgram(std::span<const uint8_t> Data, int High) {
    if (!WriteArticProgramToLogger(Data, High))
        return false;
    // The CRC of each block covers the transfer only. Reading the program back and comparing it
    // shows what the recorder really stored.
    std::vector<uint8_t> back;
    if (!ReadArticProgramFromLogger(back, High))
        return false;
    return TCompare::SameArrays(Data, High, static_cast<int>(back.size()) - 1, back);
}

bool TPtFumaro::RunTest4() {
    // Never returns: it is left by the TPtFumaroAbort a cancelled wait throws. The wait in the
    // loop is needed because an attempt can fail before it reaches a wait of its own.
    for (;;) {
        OpenSessionRequestToArgos3();
        Wait(1);
    }
}

bool TPtFumaro::RunTest45() {
    // Endless like RunTest4(). The transmission follows only a downlink that was received;
    // otherwise the search starts again.
    for (;;) {
        if (WaitSatelliteAndReceiveDownlink())
            TransmitAndReceiveDownlink();
        Wait(1);
    }
}

bool TPtFumaro::FunctionalTest5() {
    return TransmitAndReceiveDownlink();
}

bool TPtFumaro::WorkAround() {
    // A short receive cycle that ends idle. Every step must succeed but the last register read,
    // whose result does not count.
    if (!Argos3RxMode())
        return false;
    Wait(1);
    if (!ReadINTReg() || !Set1MesRx())
        return false;
    Wait(1);
    if (!ReadINTReg())
        return false;
    Wait(2000);
    if (!ArticChipIdleMode())
        return false;
    Wait(1000);
    ReadINTReg();
    return true;
}

bool TPtFumaro::ProgramArticChip() {
    return StoreArticProgramInPtFumaro();
}

bool TPtFumaro::ReceiveDataFromSatellite(int Seconds) {
    // The preparation can fail and return false. Once the loop below is reached, only an exception
    // ends the call.
    if (!ClearArticInterruptLines())
        return false;
    Wait(100);
    if (!ArticChipIdleMode())
        return false;
    Wait(3000);
    if (!Argos3RxMode())
        return false;
    Wait(100);
    if (!SetTransparentMode())
        return false;
    Wait(100);
    if (!ReadArticRxFilterMode())
        return false;
    Wait(100);
    for (;;) {
        ReadINTReg();
        // Outside the condition on purpose: if Set1MesRx() keeps failing, this is the wait that
        // slows the loop down and lets a cancel through.
        Wait(100);
        if (Set1MesRx()) {
            Wait(100);
            ReadINTReg();
            Wait(100);
            ReceiveDataFromSatellite_loop(Seconds);
        }
    }
}

bool TPtFumaro::TransmitDataToArgos(bool Argos3) {
    if (!(Argos3 ? Argos3TxMode() : Argos2TxMode()))
        return false;
    Wait(100);
    if (!ReadINTReg())
        return false;
    Wait(100);
    // The package is moved once, before the loop; each cycle then transmits the same buffer.
    if (!TxPackageToArticTxBuffer())
        return false;
    Wait(100);
    if (!ReadINTReg())
        return false;
    for (;;) {
        // The cycle is measured from here. If its steps took 36 s, the wait at the end is 9 s, so
        // transmissions start 45 s apart as long as the steps take less.
        const int64_t start = Clock().NowMs();
        // A failed step skips the rest of this cycle, not the loop: the next cycle tries again
        // from the clearing.
        bool ready = ClearArticInterruptLines();
        if (ready) {
            Wait(100);
            ready = ReadINTReg();
        }
        if (ready) {
            Wait(100);
            ready = ArticTransmitTxBufferAndSleep();
        }
        if (ready) {
            TransmitDataToArgos_helper();
            TxPackageToPC();
        }
        // Also after a failed step: a loop without a wait could not be stopped.
        Wait(static_cast<int>(start + 45000 - Clock().NowMs()));
    }
}

bool TPtFumaro::TransmitDataToArgos2() {
    return TransmitDataToArgos(false);
}
bool TPtFumaro::TransmitDataToArgos3() {
    return TransmitDataToArgos(true);
}

// --- Report -----------------------------------------------------------------------------------

template <typename F> bool TPtFumaroReport::Logged(const QString& Name, F&& Operation) {
    // Entered before the operation runs, so whatever it calls is logged between its own entry and
    // its end.
    log_.EnterOperation(Name);
    const bool r = Operation();
    log_.LeaveOperation(r);
    return r;
}

void TPtFumaroReport::LogBuffer(std::span<const uint8_t> Data, const QString& Suffix) {
    QString line = FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now());
    line += QLatin1Char('\t');
    // Every line carries the interrupt registers as last read. Registers 01 02 0A with data 41 42
    // 43 44 give, after the time, "01020A", a tab and "414243 44": a blank follows every third
    // byte.
    for (int i = 0; i < 3; ++i)
        line += QStringLiteral("%1").arg(GetIntRegByte(i), 2, 16, QLatin1Char('0')).toUpper();
    line += QLatin1Char('\t');
    for (std::size_t i = 0; i < Data.size(); ++i) {
        line += QStringLiteral("%1").arg(Data[i], 2, 16, QLatin1Char('0')).toUpper();
        if ((i + 1) % 3 == 0)
            line += QLatin1Char(' ');
    }
    line += Suffix;
    log_.AddBufferLine(line);
}

void TPtFumaroReport::SetStatusByte(int Index, uint8_t Value) {
    Logged(QStringLiteral("SetStatusByte"), [&] {
        // Stored before the view is told, so a view that asks for the register gets the new value.
        // The call is qualified because an unqualified one would come back here.
        TPtFumaro::SetStatusByte(Index, Value);
        status_.UpdateStatusRegister(Index, Value == 0);
        return true;
    });
}

void TPtFumaroReport::SetIntRegByte(int Index, uint8_t Value) {
    Logged(QStringLiteral("SetIntRegByte"), [&] {
        TPtFumaro::SetIntRegByte(Index, Value);
        status_.UpdateIntRegister(Index, Value);
        return true;
    });
}

void TPtFumaroReport::SetInterruptLines(uint8_t Value) {
    Logged(QStringLiteral("SetInterruptLines"), [&] {
        TPtFumaro::SetInterruptLines(Value);
        // The view is handed no value here, so the byte must already be stored.
        status_.UpdateInterruptLines();
        return true;
    });
}

void TPtFumaroReport::SetRxFilterModeByte(int Index, uint8_t Value) {
    Logged(QStringLiteral("SetRxFilterModeByte"), [&] {
        TPtFumaro::SetRxFilterModeByte(Index, Value);
        status_.UpdateRxFilterMode(Index, Value);
        return true;
    });
}

// Defines a logged override for a method without parameters, named in the log as in the code. Call
// must carry the TPtFumaro:: prefix; without it the method would call itself without end. Methods
// with parameters or log lines of their own are written out below.
#define PTF_LOGGED(Name, Call)                                                                               \
    bool TPtFumaroReport::Name() {                                                                           \
        return Logged(QStringLiteral(#Name), [&] { return Call; });                                          \
    }

PTF_LOGGED(SWReset, TPtFumaro::SWReset())
PTF_LOGGED(ArticChipPowerOn, TPtFumaro::ArticChipPowerOn())
PTF_LOGGED(ArticChipPowerOff, TPtFumaro::ArticChipPowerOff())
PTF_LOGGED(Argos2TxMode, TPtFumaro::Argos2TxMode())
PTF_LOGGED(Argos3ContinuousRxMode, TPtFumaro::Argos3ContinuousRxMode())
PTF_LOGGED(Argos3RxMode, TPtFumaro::Argos3RxMode())
PTF_LOGGED(Argos3TxMode, TPtFumaro::Argos3TxMode())
PTF_LOGGED(SetTransparentMode, TPtFumaro::SetTransparentMode())
PTF_LOGGED(ArticChipIdleMode, TPtFumaro::ArticChipIdleMode())
PTF_LOGGED(SatelliteDetection, TPtFumaro::SatelliteDetection())
PTF_LOGGED(ClearArticInterruptLines, TPtFumaro::ClearArticInterruptLines())
PTF_LOGGED(ReadINTReg, TPtFumaro::ReadINTReg())
PTF_LOGGED(TxPackageToArticTxBuffer, TPtFumaro::TxPackageToArticTxBuffer())
PTF_LOGGED(ArticTransmitTxBufferAndSleep, TPtFumaro::ArticTransmitTxBufferAndSleep())
PTF_LOGGED(Set1MesRx, TPtFumaro::Set1MesRx())
PTF_LOGGED(BurnOn, TPtFumaro::BurnOn())
PTF_LOGGED(BurnOff, TPtFumaro::BurnOff())
PTF_LOGGED(AdcOffsetCorrect, TPtFumaro::AdcOffsetCorrect())
PTF_LOGGED(AdcGainCorrect, TPtFumaro::AdcGainCorrect())
PTF_LOGGED(FlashArticProgramToArtic, TPtFumaro::FlashArticProgramToArtic())
PTF_LOGGED(ReadBufferConvertData, TPtFumaro::ReadBufferConvertData())
PTF_LOGGED(ReadBufferTestSurface, TPtFumaro::ReadBufferTestSurface())
PTF_LOGGED(ReadBufferCalc2Min, TPtFumaro::ReadBufferCalc2Min())
PTF_LOGGED(ReadBufferCalcLight, TPtFumaro::ReadBufferCalcLight())
PTF_LOGGED(ReadBufferCalcStat, TPtFumaro::ReadBufferCalcStat())
PTF_LOGGED(ReadInterruptLines, TPtFumaro::ReadInterruptLines())
PTF_LOGGED(ReadArticRxFilterMode, TPtFumaro::ReadArticRxFilterMode())
PTF_LOGGED(SendStandardTxPackageToArticTxBuffer, TPtFumaro::SendStandardTxPackageToArticTxBuffer())
PTF_LOGGED(StartArtic, TPtFumaro::StartArtic())
PTF_LOGGED(TxPackageToPtFumaro, TPtFumaro::TxPackageToPtFumaro())
PTF_LOGGED(StoreArticProgramInPtFumaro, TPtFumaro::StoreArticProgramInPtFumaro())
PTF_LOGGED(EraseArticFlashMemory, TPtFumaro::EraseArticFlashMemory())
PTF_LOGGED(OpenSessionRequestToArgos3, TPtFumaro::OpenSessionRequestToArgos3())
PTF_LOGGED(AnsemMode, TPtFumaro::AnsemMode())
PTF_LOGGED(WorkAround, TPtFumaro::WorkAround())
PTF_LOGGED(ProgramArticChip, TPtFumaro::ProgramArticChip())
PTF_LOGGED(TransmitDataToArgos2, TPtFumaro::TransmitDataToArgos2())
PTF_LOGGED(TransmitDataToArgos3, TPtFumaro::TransmitDataToArgos3())

#undef PTF_LOGGED

bool TPtFumaroReport::OpenSessionRequest() {
    return Logged(QStringLiteral("OpenSessionRequest"), [&] {
        // Written before the command goes out, so the log shows the request even when it fails.
        LogBuffer({}, QStringLiteral("Open Session Request"));
        return TPtFumaro::OpenSessionRequest();
    });
}

bool TPtFumaroReport::BurnStatus() {
    return Logged(QStringLiteral("BurnStatus"), [&] {
        const bool r = TPtFumaro::BurnStatus();
        log_.AddBufferLine(
            QStringLiteral("BurnStatus = %1:%2")
                .arg(QStringLiteral("%1").arg(GetBurnStatusByte(0), 2, 16, QLatin1Char('0')).toUpper(),
                     QStringLiteral("%1").arg(GetBurnStatusByte(1), 2, 16, QLatin1Char('0')).toUpper()));
        return r;
    });
}

bool TPtFumaroReport::TakePrimaryMeasurement(std::array<uint8_t, 8>& Data) {
    return Logged(QStringLiteral("TakePrimaryMeasurement"),
                  [&] { return TPtFumaro::TakePrimaryMeasurement(Data); });
}

bool TPtFumaroReport::TakeSecondaryMeasurement(std::array<uint8_t, 8>& Data) {
    return Logged(QStringLiteral("TakeSecondaryMeasurement"),
                  [&] { return TPtFumaro::TakeSecondaryMeasurement(Data); });
}

bool TPtFumaroReport::EraseFlashBlock(uint8_t Block) {
    return Logged(QStringLiteral("EraseFlashBlock"), [&] { return TPtFumaro::EraseFlashBlock(Block); });
}

bool TPtFumaroReport::ReadBufferDataFromLogger(const QString& FileName, uint8_t Code, int32_t Length) {
    return Logged(QStringLiteral("ReadBufferDataFromLogger %1 : %2").arg(Code).arg(Length),
                  [&] { return TPtFumaro::ReadBufferDataFromLogger(FileName, Code, Length); });
}

bool TPtFumaroReport::ReadArticProgramFromLogger(std::vector<uint8_t>& Bytes, int High) {
    return Logged(QStringLiteral("ReadArticProgramFromLogger"),
                  [&] { return TPtFumaro::ReadArticProgramFromLogger(Bytes, High); });
}

bool TPtFumaroReport::ReadArticProgramVersion() {
    return Logged(QStringLiteral("ReadArticProgramVersion"), [&] {
        const bool r = TPtFumaro::ReadArticProgramVersion();
        if (r) {
            QString text;
            // Zero bytes are left out, so the text holds no null characters.
            for (uint8_t c : ProgramVersion())
                if (c != 0)
                    text += QChar(c);
            LogBuffer({}, text);
        }
        return r;
    });
}

bool TPtFumaroReport::ReadArticProgramHeaderFromLogger(std::array<uint8_t, 6>& Header) {
    return Logged(QStringLiteral("ReadArticProgramHeaderFromLogger"), [&] {
        const bool r = TPtFumaro::ReadArticProgramHeaderFromLogger(Header);
        // The three part lengths in the order BuildArticProgramImage() writes them, low byte
        // first: 2C 01 (hex) is logged as 300. They are the lengths without padding.
        if (r)
            LogBuffer({}, QStringLiteral("%1:%2:%3")
                              .arg(Header[0] | (Header[1] << 8))
                              .arg(Header[2] | (Header[3] << 8))
                              .arg(Header[4] | (Header[5] << 8)));
        return r;
    });
}

bool TPtFumaroReport::ReadIntLines(int Seconds) {
    return Logged(QStringLiteral("ReadIntLines"), [&] { return TPtFumaro::ReadIntLines(Seconds); });
}

bool TPtFumaroReport::WriteArticProgramToLogger(std::span<const uint8_t> Data, int High) {
    return Logged(QStringLiteral("WriteArticProgramToLogger"),
                  [&] { return TPtFumaro::WriteArticProgramToLogger(Data, High); });
}

bool TPtFumaroReport::LoadArticProgramToBuffer(std::vector<uint8_t>& Bytes) {
    return Logged(QStringLiteral("LoadArticProgramToBuffer"),
                  [&] { return TPtFumaro::LoadArticProgramToBuffer(Bytes); });
}

bool TPtFumaroReport::ReceiveDataFromSatellite_loop(int Seconds) {
    return Logged(QStringLiteral("ReceiveDataFromSatellite_loop"), [&] {
        // The suffix starts with a tab, so it stands one column behind the place of the data.
        const bool r = TPtFumaro::ReceiveDataFromSatellite_loop(Seconds);
        if (!r)
            LogBuffer({}, QStringLiteral("\tTimeout"));
        return r;
    });
}

bool TPtFumaroReport::TransmitDataToArgos_helper() {
    return Logged(QStringLiteral("TransmitDataToArgos_helper"), [&] {
        const bool r = TPtFumaro::TransmitDataToArgos_helper();
        LogBuffer({}, r ? QStringLiteral("\tTransmitt OK") : QStringLiteral("\tFailed"));
        return r;
    });
}

bool TPtFumaroReport::TxPackageToPC() {
    return Logged(QStringLiteral("TxPackageToPC"), [&] {
        const bool r = TPtFumaro::TxPackageToPC();
        // Only after a good read, since tx_ would otherwise show an earlier package as if it had
        // just come.
        if (r)
            LogBuffer(TxBuffer(), QString());
        return r;
    });
}

bool TPtFumaroReport::ReadRxBuffer() {
    return Logged(QStringLiteral("ReadRxBuffer"), [&] {
        const bool r = TPtFumaro::ReadRxBuffer();
        // A failed read gets a line without data, because rx_ then still holds the former message.
        if (r)
            LogBuffer(RxBuffer(), QString());
        else
            LogBuffer({}, QStringLiteral("\tFailed"));
        return r;
    });
}

bool TPtFumaroReport::FunctionalTest5() {
    // The log carries the real result.
    return Logged(QStringLiteral("FunctionalTest5"), [&] { return TPtFumaro::FunctionalTest5(); });
}

bool TPtFumaroReport::ReceiveDataFromSatellite(int Seconds) {
    return Logged(QStringLiteral("ReceiveDataFromSatellite"),
                  [&] { return TPtFumaro::ReceiveDataFromSatellite(Seconds); });
}

// --- The start procedure's chip program --------------------------------------------------------

namespace {

// Gives the start procedure the two program steps through its interface. Each call uses a
// TPtFumaro of its own, so nothing is kept between building and storing: the caller carries the
// bytes from one to the other. It is the plain class, so these steps write no report log.
class TPtFumaroProgram final : public IFumaroProgram {
public:
    bool BuildArticProgramImage(std::array<uint8_t, 6>& Header, std::vector<uint8_t>& Program) override {
        TPtFumaro device;
        return device.BuildArticProgramImage(Header, Program);
    }
    bool StoreArticProgram(const std::vector<uint8_t>& Program) override {
        // The last index is passed on as an int: an empty program would give -1, and a larger one
        // would not fit.
        if (Program.empty() || Program.size() > static_cast<std::size_t>(INT32_MAX))
            return false;
        TPtFumaro device;
        // Storing waits, and a cancelled wait throws. The interface answers with a bool, so the
        // abort is turned into a failure here.
        try {
            return device.StoreArticProgram(Program, static_cast<int>(Program.size()) - 1);
        } catch (const TPtFumaroAbort&) {
            return false;
        }
    }
};

} // namespace

IFumaroProgram& PtFumaroProgram() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static TPtFumaroProgram program;
    return program;
}
