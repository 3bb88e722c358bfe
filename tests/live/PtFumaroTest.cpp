// The satellite recorder's chip operations against the simulated recorder (model 32) on
// virtual time: the bytes each puts on the wire, the register store, the program image and its
// verified store, the downlink decoding, the start-up sequence and the report log.
#include "live/PtFumaro.h"

#include "core/Checksums.h"
#include "operations/ConnectFixture.h"
#include "recorder/ImageLoad.h"
#include "support/AllModels.h"
#include "support/SimProcess.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>

namespace {

using Bytes = std::vector<uint8_t>;
using recsim::Fault;
using recsim::FaultKind;

constexpr uint8_t U = AckByte;

class RecordingReportLog final : public IPtFumaroReportLog {
public:
    void AddBufferLine(const QString& Text) override { lines << QStringLiteral("| ") + Text; }
    void EnterOperation(const QString& Name) override { lines << QStringLiteral("> ") + Name; }
    void LeaveOperation(bool Result) override {
        lines << (Result ? QStringLiteral("< True") : QStringLiteral("< False"));
    }
    QStringList lines;
};

class RecordingStatus final : public IPtFumaroStatus {
public:
    void UpdateInterruptLines() override { calls << QStringLiteral("lines"); }
    void UpdateStatusRegister(int Index, bool IsZero) override {
        calls << QStringLiteral("status %1 %2").arg(Index).arg(IsZero ? "zero" : "set");
    }
    void UpdateIntRegister(int Index, uint8_t Value) override {
        calls << QStringLiteral("int %1 %2").arg(Index).arg(Value);
    }
    void UpdateRxFilterMode(int Index, uint8_t Value) override {
        calls << QStringLiteral("rx %1 %2").arg(Index).arg(Value);
    }
    QStringList calls;
};

class PtFumaroTest : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        UseModels({static_cast<TLoggerType>(32)}, static_cast<TLoggerType>(32));
        CurrentLogger->Firmware = 1;
        recsim::PresetOptions o;
        o.model = 32;
        o.firmware = 1;
        MakeRecorder(recsim::Preset::Idle, o);
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[32].Baud);
        ASSERT_TRUE(OpenComPort(static_cast<TLoggerType>(32)));
        engine->State().awake = true;
        link->ClearEvents();
    }
    void TearDown() override {
        CurrentRecorder().FumaroRamSettings.fill(0);
        FumaroPlatformAddress = 0;
        ConnectFixture::TearDown();
    }
    recsim::SatelliteState& chip() { return engine->State().satellite; }
    Bytes sent() const { return link->SentBytes(); }
    void fault(FaultKind Kind, uint8_t Command, int Block = 0, int Times = 0, int ByteIndex = 0) {
        Fault f;
        f.kind = Kind;
        f.command = Command;
        f.occurrence = engine->Occurrences(Command) + 1;
        f.block = Block;
        f.times = Times;
        f.byteIndex = ByteIndex;
        engine->AddFault(f);
    }
    // A hex image file of Count bytes (byte i = i mod 251), 16 bytes a line after an 8-column
    // address field.
    void writeImage(const QString& Name, int Count, uint8_t Seed) {
        QDir(dir.path()).mkpath(QStringLiteral("Artic"));
        QFile f(dir.path() + QStringLiteral("/Artic/") + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int at = 0; at < Count; at += 16) {
            QByteArray line = QByteArray::number(at, 16).rightJustified(8, '0');
            for (int i = at; i < std::min(Count, at + 16); ++i)
                line += QByteArray::number(imageByte(i, Seed), 16).rightJustified(2, '0').toUpper();
            f.write(line + "\r\n");
        }
    }
    static uint8_t imageByte(int i, uint8_t Seed) { return static_cast<uint8_t>((i + Seed) % 251); }
    void writeImages() {
        writeImage(QStringLiteral("p1.c.x.PMEM"), 300, 1);
        writeImage(QStringLiteral("p1.c.x.XMEM"), 200, 2);
        writeImage(QStringLiteral("p1.c.x.YMEM"), 100, 3);
    }
    static Bytes program(int Count) {
        Bytes b(static_cast<std::size_t>(Count));
        for (int i = 0; i < Count; ++i) {
            // Never the resend byte, so that the trace's resend requests can be counted.
            const uint8_t v = static_cast<uint8_t>((i * 13 + 5) & 0xFF);
            b[static_cast<std::size_t>(i)] = v == ResendByte ? 0x34 : v;
        }
        return b;
    }
    // Lets a recorder that went deaf after a silence fault hear again.
    void quiet() { clock->clock().Advance(3500); }
    int count(uint8_t Byte) const {
        const Bytes s = sent();
        return static_cast<int>(std::count(s.begin(), s.end(), Byte));
    }

    TPtFumaro device;
};

// --- Single commands ------------------------------------------------------------------------------

TEST_F(PtFumaroTest, SimpleCommandsAreAckedReadsOfOneU) {
    struct Row {
        const char* name;
        bool (TPtFumaro::*op)();
        uint8_t code;
    };
    const Row rows[] = {
        {"Argos2TxMode", &TPtFumaro::Argos2TxMode, 'J'},
        {"Argos3ContinuousRxMode", &TPtFumaro::Argos3ContinuousRxMode, 'A'},
        {"Argos3RxMode", &TPtFumaro::Argos3RxMode, 'Z'},
        {"Argos3TxMode", &TPtFumaro::Argos3TxMode, 'K'},
        {"SetTransparentMode", &TPtFumaro::SetTransparentMode, '^'},
        {"ArticChipIdleMode", &TPtFumaro::ArticChipIdleMode, 'G'},
        {"SatelliteDetection", &TPtFumaro::SatelliteDetection, 'H'},
        {"ClearArticInterruptLines", &TPtFumaro::ClearArticInterruptLines, '`'},
        {"TxPackageToArticTxBuffer", &TPtFumaro::TxPackageToArticTxBuffer, '>'},
        {"ArticTransmitTxBufferAndSleep", &TPtFumaro::ArticTransmitTxBufferAndSleep, 'E'},
        {"Set1MesRx", &TPtFumaro::Set1MesRx, 'B'},
        {"OpenSessionRequest", &TPtFumaro::OpenSessionRequest, 'O'},
        {"BurnOn", &TPtFumaro::BurnOn, '-'},
        {"BurnOff", &TPtFumaro::BurnOff, '.'},
        {"AdcOffsetCorrect", &TPtFumaro::AdcOffsetCorrect, '#'},
        {"AdcGainCorrect", &TPtFumaro::AdcGainCorrect, '*'},
        {"SendStandardTxPackageToArticTxBuffer", &TPtFumaro::SendStandardTxPackageToArticTxBuffer, 'g'},
        {"ArticChipPowerOff", &TPtFumaro::ArticChipPowerOff, '0'},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        quiet();
        link->ClearEvents();
        EXPECT_TRUE((device.*r.op)());
        EXPECT_EQ(sent(), (Bytes{r.code, U}));
        // No echo: the command layer's failure is the operation's.
        fault(FaultKind::Silence, r.code);
        link->ClearEvents();
        EXPECT_FALSE((device.*r.op)());
        EXPECT_EQ(sent(), Bytes{r.code});
    }
}

TEST_F(PtFumaroTest, AnswersFillTheRegisterStoreAndBuffers) {
    chip().status = {0x00, 0x4A, 0x21};
    chip().intReg = {0x12, 0x34, 0x56};
    chip().rxFilter = {7, 8, 9};
    chip().lines = 0x02;
    for (int i = 0; i < 27; ++i)
        chip().rx[static_cast<std::size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
    chip().header = {0x2C, 0x01, 0xC8, 0x00, 0x64, 0x00};

    EXPECT_TRUE(device.ArticChipPowerOn());
    EXPECT_EQ(sent(), (Bytes{'/', U}));
    EXPECT_EQ(device.GetStatusByte(1), 0x4A);
    EXPECT_EQ(device.GetStatusByte(2), 0x21);
    EXPECT_TRUE(device.StatusOk());
    chip().intReg = {0x12, 0x34, 0x56}; // the power-on cleared the chip's register
    chip().lines = 0x02;

    link->ClearEvents();
    EXPECT_TRUE(device.ReadINTReg());
    EXPECT_EQ(sent(), (Bytes{0x40, U}));
    EXPECT_EQ(device.GetIntRegByte(0), 0x12);
    EXPECT_EQ(device.GetIntRegByte(2), 0x56);

    EXPECT_TRUE(device.ReadInterruptLines());
    EXPECT_FALSE(device.InterruptLineSet(0x01));
    EXPECT_TRUE(device.InterruptLineSet(0x02));

    EXPECT_TRUE(device.ReadArticRxFilterMode());
    EXPECT_EQ(device.GetRxFilterModeByte(2), 9);

    EXPECT_TRUE(device.BurnOn());
    EXPECT_TRUE(device.BurnStatus());
    EXPECT_EQ(device.GetBurnStatusByte(0), 1);
    EXPECT_EQ(device.GetBurnStatusByte(1), 1);

    EXPECT_TRUE(device.ReadRxBuffer());
    EXPECT_EQ(device.RxBuffer()[0], 0xA0);
    EXPECT_EQ(device.RxBuffer()[26], 0xA0 + 26);

    std::array<uint8_t, 6> header{};
    link->ClearEvents();
    EXPECT_TRUE(device.ReadArticProgramHeaderFromLogger(header));
    EXPECT_EQ(sent(), (Bytes{'f', U}));
    EXPECT_EQ(header, chip().header);

    // The Tx buffer goes out with "b" (39 bytes, one echo each) and comes back with "c".
    TFumaroTxBuffer tx{};
    for (int i = 0; i < 39; ++i)
        tx[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 3);
    device.SetTxBuffer(tx);
    link->ClearEvents();
    EXPECT_TRUE(device.TxPackageToPtFumaro());
    const Bytes wrote = sent();
    ASSERT_EQ(wrote.size(), 2u + 2 * 39);
    EXPECT_EQ(wrote[0], 'b');
    EXPECT_EQ(chip().tx, tx);
    device.SetTxBuffer({});
    EXPECT_TRUE(device.TxPackageToPC());
    EXPECT_EQ(device.TxBuffer(), tx);

    // Power off: the chip's status and interrupt register are gone.
    EXPECT_TRUE(device.ArticChipPowerOff());
    EXPECT_EQ(device.GetStatusByte(1), 0);
    EXPECT_EQ(device.GetIntRegByte(0), 0);

    // The measurements answer 8 bytes each.
    std::array<uint8_t, 8> m{};
    link->ClearEvents();
    EXPECT_TRUE(device.TakePrimaryMeasurement(m));
    EXPECT_TRUE(device.TakeSecondaryMeasurement(m));
    EXPECT_EQ(sent(), (Bytes{0x01, U, '+', U}));
}

TEST_F(PtFumaroTest, EraseFlashBlockWritesTheBlockInModeTwoThenWaits) {
    const int64_t t0 = clock->NowMs();
    EXPECT_TRUE(device.EraseFlashBlock(1));
    // The block byte's echo is answered by 0xCC, as every flash write of this recorder.
    EXPECT_EQ(sent(), (Bytes{0x12, U, 1, AbortByte}));
    EXPECT_EQ(chip().blockErases[1], 1);
    EXPECT_GE(clock->NowMs() - t0, 100);

    // A wrong echo of the block byte: not erased as asked; the second block is not tried.
    link->ClearEvents();
    Fault f;
    f.kind = FaultKind::WrongEcho;
    f.command = 0x12;
    f.occurrence = engine->Occurrences(0x12) + 1;
    f.byteIndex = 1;
    engine->AddFault(f);
    EXPECT_FALSE(device.EraseArticFlashMemory());
    EXPECT_EQ(count(0x12), 1);
    EXPECT_EQ(chip().blockErases[1], 1);
}

TEST_F(PtFumaroTest, ProgramLoadWaitsForTheChipUpToFiveReads) {
    chip().status = {0x00, 0x11, 0x22};
    chip().loadMs = 2500; // the first 2-second read gets nothing, the second the status
    EXPECT_TRUE(device.FlashArticProgramToArtic());
    EXPECT_EQ(sent(), (Bytes{'[', U}));
    EXPECT_EQ(device.GetStatusByte(1), 0x11);
    EXPECT_EQ(device.GetStatusByte(2), 0x22);
    EXPECT_EQ(chip().loads, 1);

    chip().loadMs = 20000; // past five reads of 2020 ms
    link->ClearEvents();
    EXPECT_FALSE(device.FlashArticProgramToArtic());

    fault(FaultKind::Silence, '[');
    link->ClearEvents();
    EXPECT_FALSE(device.FlashArticProgramToArtic());
    EXPECT_EQ(sent(), Bytes{'['}); // no first byte: no "U"
}

// --- Waits and polling ------------------------------------------------------------------------------

TEST_F(PtFumaroTest, WaitAndCancel) {
    const int64_t t0 = clock->NowMs();
    device.CancelWait();
    EXPECT_NO_THROW(device.Wait(0));
    EXPECT_NO_THROW(device.Wait(-5));
    EXPECT_EQ(clock->NowMs(), t0);
    // The cancel is still set: the next real wait ends at once, quietly for the operation.
    EXPECT_THROW(device.Wait(1000), TPtFumaroAbort);
    EXPECT_EQ(clock->NowMs(), t0);
    // Consumed: the next wait runs whole.
    EXPECT_NO_THROW(device.Wait(1000));
    EXPECT_EQ(clock->NowMs(), t0 + 1000);
    // A cleared cancel does not reach the next operation.
    device.CancelWait();
    device.ClearCancel();
    EXPECT_NO_THROW(device.Wait(10));
    // Inside an operation the abort unwinds it.
    device.CancelWait();
    EXPECT_THROW(device.EraseFlashBlock(0), TPtFumaroAbort);
}

TEST_F(PtFumaroTest, ReadIntLinesPollsOnceASecond) {
    EXPECT_FALSE(device.ReadIntLines(0));
    EXPECT_TRUE(sent().empty());

    // Line 1 comes 2.5 s after the power-on: polls at 0, 1, 2 s see nothing, the fourth sees it.
    chip().script = {recsim::SatelliteEvent{2500, 0x01, {1, 2, 3}, std::nullopt}};
    ASSERT_TRUE(device.ArticChipPowerOn());
    link->ClearEvents();
    EXPECT_TRUE(device.ReadIntLines(5));
    std::vector<int64_t> polls;
    for (const auto& [t, b] : link->SentBytesTimed())
        if (b == 'a')
            polls.push_back(t);
    ASSERT_EQ(polls.size(), 4u);
    for (std::size_t i = 1; i < polls.size(); ++i)
        EXPECT_EQ(polls[i] - polls[0], static_cast<int64_t>(i) * 1000) << i;

    // Only line 2: Seconds polls, then false one second after the last.
    ASSERT_TRUE(device.ArticChipPowerOff());
    chip().script = {recsim::SatelliteEvent{0, 0x02, {}, std::nullopt}};
    ASSERT_TRUE(device.ArticChipPowerOn());
    link->ClearEvents();
    const int64_t t0 = clock->NowMs();
    EXPECT_FALSE(device.ReadIntLines(3));
    EXPECT_EQ(count('a'), 3);
    EXPECT_EQ(clock->NowMs() - t0, 3000);
}

// --- The program store ----------------------------------------------------------------------------

TEST_F(PtFumaroTest, ProgramStoreProtocol) {
    // Not whole blocks: nothing sent.
    EXPECT_FALSE(device.WriteArticProgramToLogger(program(300), 299));
    EXPECT_TRUE(sent().empty());

    // Three blocks: "1", "U", then each block, its CRC (low byte first) and "U" both ways.
    const Bytes p = program(768);
    EXPECT_TRUE(device.WriteArticProgramToLogger(p, 767));
    Bytes want{'1', U};
    for (int b = 0; b < 3; ++b) {
        want.insert(want.end(), p.begin() + b * 256, p.begin() + (b + 1) * 256);
        want.push_back(U);
    }
    EXPECT_EQ(sent(), want);
    EXPECT_EQ(chip().program, p);

    // A block whose CRC answer is wrong twice is sent three times; wrong three times: false
    // after two resend requests.
    link->ClearEvents();
    fault(FaultKind::CorruptCheck, '1', 2, 2);
    EXPECT_TRUE(device.WriteArticProgramToLogger(p, 767));
    EXPECT_EQ(count(ResendByte), 2);
    EXPECT_EQ(chip().program, p);
    link->ClearEvents();
    fault(FaultKind::CorruptCheck, '1', 2, 3);
    EXPECT_FALSE(device.WriteArticProgramToLogger(p, 767));
    EXPECT_EQ(count(ResendByte), 2);
    quiet(); // the recorder gives up on the store the PC left

    // No "U" after a good block.
    link->ClearEvents();
    fault(FaultKind::Silence, '1', 1);
    EXPECT_FALSE(device.WriteArticProgramToLogger(p, 767));
    EXPECT_EQ(chip().storeBlocks, 1);
    quiet();

    // A recorder that answers the start with another byte.
    fault(FaultKind::WrongEcho, '1');
    link->ClearEvents();
    EXPECT_FALSE(device.WriteArticProgramToLogger(p, 767));
    EXPECT_EQ(sent(), Bytes{'1'});
}

TEST_F(PtFumaroTest, ProgramImageFromTheThreeFiles) {
    writeImages();
    std::array<uint8_t, 6> header{};
    Bytes image;
    ASSERT_TRUE(device.BuildArticProgramImage(header, image)) << device.ImageError().toStdString();
    // 300 = 0x012C, 200 = 0x00C8, 100 = 0x0064, low byte first; 600 bytes padded to 768.
    EXPECT_EQ(header, (std::array<uint8_t, 6>{0x2C, 0x01, 0xC8, 0x00, 0x64, 0x00}));
    ASSERT_EQ(image.size(), 768u);
    EXPECT_EQ(image[0], imageByte(0, 1));
    EXPECT_EQ(image[299], imageByte(299, 1));
    EXPECT_EQ(image[300], imageByte(0, 2));
    EXPECT_EQ(image[500], imageByte(0, 3));
    EXPECT_EQ(image[599], imageByte(99, 3));
    EXPECT_TRUE(std::all_of(image.begin() + 600, image.end(), [](uint8_t b) { return b == 0; }));

    // A last single character is ignored, digit or not; anything but hex digit pairs after
    // column 8 fails.
    struct Row {
        const char* name;
        QByteArray text;
        bool ok;
        Bytes bytes;
    };
    const Row rows[] = {
        {"odd digit ignored", "00000000A1B2C\r\n", true, {0xA1, 0xB2}},
        {"trailing blank ignored", "00000000A1B2 \r\n00000010C3 \r\n", true, {0xA1, 0xB2, 0xC3}},
        {"odd letter ignored", "00000000A1G\r\n", true, {0xA1}},
        {"two trailing blanks are a pair", "00000000A1  \r\n", false, {}},
        {"short line", "0000\r\n00000010ff\r\n", true, {0xFF}},
        {"blank inside", "00000000A1 B2\r\n", false, {}},
        {"letter", "00000000A1G2\r\n", false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.path() + QStringLiteral("/row.hex");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(r.text);
        f.close();
        Bytes got;
        EXPECT_EQ(ReadHexImage(path, got), r.ok);
        EXPECT_EQ(got, r.bytes);
    }
}

TEST_F(PtFumaroTest, StoreInRecorderBuildsBeforeItErases) {
    // A missing image: false before any byte reaches the recorder.
    writeImages();
    QFile::remove(dir.path() + QStringLiteral("/Artic/p1.c.x.XMEM"));
    chip().program = program(256);
    EXPECT_FALSE(device.StoreArticProgramInPtFumaro());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(chip().program, program(256));

    // Whole: erase both blocks, header written and read back, program written and read back.
    writeImages();
    ASSERT_TRUE(device.StoreArticProgramInPtFumaro());
    EXPECT_EQ(chip().blockErases, (std::array<int, 2>{1, 1}));
    EXPECT_EQ(chip().header, (std::array<uint8_t, 6>{0x2C, 0x01, 0xC8, 0x00, 0x64, 0x00}));
    ASSERT_EQ(chip().program.size(), 768u);
    EXPECT_EQ(chip().program[300], imageByte(0, 2));
}

TEST_F(PtFumaroTest, StoreIsTrueOnlyWhenTheReadBackIsEqual) {
    const Bytes p = program(512);
    EXPECT_TRUE(device.StoreArticProgram(p, 511));
    EXPECT_EQ(engine->Occurrences('2'), 1);

    // One byte stored wrong (only the read-back sees it).
    fault(FaultKind::StoreOther, '1', 0, 0, 300);
    EXPECT_FALSE(device.StoreArticProgram(p, 511));

    // A read-back cut short: the last block never comes whole.
    Fault shortBlock;
    shortBlock.kind = FaultKind::ShortBlock;
    shortBlock.command = '2';
    shortBlock.occurrence = 0;
    shortBlock.block = 2;
    shortBlock.attempt = 0;
    shortBlock.byteIndex = 100;
    engine->AddFault(shortBlock);
    EXPECT_FALSE(device.StoreArticProgram(p, 511));
    engine->ClearFaults();

    // A failed download beside an earlier read-back that matches: still false.
    const QString aTmp = dir.path() + QStringLiteral("/a.tmp");
    {
        QFile f(aTmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (uint8_t b : p)
            f.write(QByteArray::number(b) + "\r\n");
    }
    fault(FaultKind::Silence, '2');
    EXPECT_FALSE(device.StoreArticProgram(p, 511));
    EXPECT_FALSE(QFile::exists(aTmp));
}

TEST_F(PtFumaroTest, HeaderStoreComparesTheReadBack) {
    const std::array<uint8_t, 6> h{0x2C, 0x01, 0xC8, 0x00, 0x64, 0x00};
    EXPECT_TRUE(device.StoreArticProgramHeader(h, 5));
    EXPECT_EQ(sent().front(), 'e');
    fault(FaultKind::StoreOther, 'e', 0, 0, 3);
    EXPECT_FALSE(device.StoreArticProgramHeader(h, 5));
}

// --- Buffers ------------------------------------------------------------------------------------------

TEST_F(PtFumaroTest, RecorderBuffersByTheirRamCounts) {
    // Count 2 (conversion, bytes 4..7) = 0x012C = 300, low byte first.
    CurrentRecorder().FumaroRamSettings.fill(0);
    CurrentRecorder().FumaroRamSettings[4] = 0x2C;
    CurrentRecorder().FumaroRamSettings[5] = 0x01;
    chip().buffers[0] = program(300);
    EXPECT_TRUE(device.ReadBufferConvertData());
    const QByteArray file = ReadFileBytes(dir.path() + QStringLiteral("/52.tmp"));
    EXPECT_EQ(file.count("\r\n"), 300);
    EXPECT_TRUE(file.startsWith(QByteArray::number(program(300)[0]) + "\r\n"));

    // A count past the recorder's memory: false, nothing sent.
    CurrentRecorder().FumaroRamSettings[23] = 0x7F; // count 6 (light, bytes 20..23) = 0x7F000000
    link->ClearEvents();
    EXPECT_FALSE(device.ReadBufferCalcLight());
    EXPECT_TRUE(sent().empty());
}

// --- Downlinks --------------------------------------------------------------------------------------

TEST(PtFumaroDownlinkTest, DecodesAndBounds) {
    struct Row {
        const char* name;
        int lengthBits;
        int address;
        uint8_t type;
        bool decoded;
        int payload;
        bool accepted;
    };
    // Payload = Length div 8 - 7: 80 bits -> 3 bytes; 56 -> 0; 55 -> -1 (refused);
    // 17 bytes of payload end with the FCS at bytes 25..26 (Length 192); 18 would pass byte 26.
    const Row rows[] = {
        {"type 2, small address", 80, 0x0000AB, 2, true, 3, true},
        {"type 1, empty payload", 56, 0x00000F, 1, true, 0, true},
        {"other platform", 80, 0x0123456, 2, true, 3, false},
        {"negative payload", 55, 1, 2, false, 0, false},
        {"payload to the last byte", 192, 1, 1, true, 17, true},
        {"past the buffer", 200, 1, 1, false, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TFumaroRxBuffer b{};
        b[0] = static_cast<uint8_t>(r.lengthBits >> 16);
        b[1] = static_cast<uint8_t>(r.lengthBits >> 8);
        b[2] = static_cast<uint8_t>(r.lengthBits);
        // Address 28 bits in b3, b4, b5 and the high nibble of b6; service 5 in the low nibble.
        b[3] = static_cast<uint8_t>(r.address >> 20);
        b[4] = static_cast<uint8_t>(r.address >> 12);
        b[5] = static_cast<uint8_t>(r.address >> 4);
        b[6] = static_cast<uint8_t>(((r.address & 0x0F) << 4) | 0x05);
        b[7] = r.type;
        for (int i = 8; i < 27; ++i)
            b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
        TDownlinkMessage m;
        const bool decoded = DecodeDownlinkMessage(b, m);
        EXPECT_EQ(decoded, r.decoded);
        EXPECT_EQ(decoded && IsDownlinkAddressAccepted(m), r.accepted);
        EXPECT_EQ(m.Length, r.lengthBits);
        EXPECT_EQ(m.Address, r.address);
        EXPECT_EQ(m.Service, 5);
        EXPECT_EQ(IsDownlinkType1(m), r.type == 1);
        EXPECT_EQ(IsDownlinkType2(m), r.type == 2);
        if (!decoded)
            continue;
        ASSERT_EQ(static_cast<int>(m.Payload.size()), r.payload);
        if (r.payload > 0) {
            EXPECT_EQ(m.Payload.front(), 8);
        }
        // FCS: the two bytes after the payload, high byte first.
        EXPECT_EQ(m.FCS, ((8 + r.payload) << 8) | (9 + r.payload));
    }
    // The platform address is the one address above 255 that passes.
    TDownlinkMessage m;
    m.Address = 0x0123456;
    EXPECT_FALSE(IsDownlinkAddressAccepted(m));
    FumaroPlatformAddress = 0x0123456;
    EXPECT_TRUE(IsDownlinkAddressAccepted(m));
    FumaroPlatformAddress = 0;
}

// --- The chip's start -------------------------------------------------------------------------------

TEST_F(PtFumaroTest, StartArticStopsAtTheFirstFailingStep) {
    // The chip raises line 1 once its program runs (after power-on, load and reset).
    const auto script = std::vector<recsim::SatelliteEvent>{{5000, 0x01, {0x80, 0, 0}, std::nullopt}};
    struct Row {
        const char* name;
        uint8_t command; // silenced; 0: none
        bool lineComes;
        Bytes commands; // the commands sent, in order
        bool result;
    };
    const Row rows[] = {
        {"power on", '/', true, {'/'}, false},
        {"program load", '[', true, {'/', '['}, false},
        {"reset", '=', true, {'/', '[', '='}, false},
        {"no line 1", 0, false, {'/', '[', '=', 'a', 'a', 'a'}, false},
        {"register", 0x40, true, {'/', '[', '=', 'a', 0x40}, false},
        {"whole", 0, true, {'/', '[', '=', 'a', 0x40}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        quiet();
        engine->ClearFaults();
        chip().script = r.lineComes ? script : std::vector<recsim::SatelliteEvent>{};
        if (r.command)
            fault(FaultKind::Silence, r.command);
        link->ClearEvents();
        EXPECT_EQ(device.StartArtic(), r.result);
        Bytes commands;
        for (uint8_t b : sent())
            if (b != U)
                commands.push_back(b);
        EXPECT_EQ(commands, r.commands);
        if (r.result) {
            EXPECT_EQ(device.GetIntRegByte(0), 0x80);
        }
    }
}

// --- The report -------------------------------------------------------------------------------------

TEST_F(PtFumaroTest, ReportLogsOperationsRegistersAndBufferLines) {
    RecordingReportLog log;
    RecordingStatus status;
    TPtFumaroReport report(log, status);

    // Setters: passed on, except the burn status.
    report.SetStatusByte(1, 0);
    report.SetStatusByte(2, 7);
    report.SetIntRegByte(2, 0x5A);
    report.SetInterruptLines(1);
    report.SetRxFilterModeByte(0, 3);
    report.SetBurnStatusByte(0, 9);
    EXPECT_EQ(status.calls, (QStringList{"status 1 zero", "status 2 set", "int 2 90", "lines", "rx 0 3"}));
    EXPECT_EQ(report.GetBurnStatusByte(0), 9);
    EXPECT_FALSE(log.lines.contains(QStringLiteral("> SetBurnStatusByte")));

    // Nested: the start logs each step inside its own Enter/Leave.
    chip().script = {recsim::SatelliteEvent{5000, 0x01, {0x80, 0, 0}, std::nullopt}};
    log.lines.clear();
    ASSERT_TRUE(report.StartArtic());
    QStringList ops;
    for (const QString& l : log.lines)
        if (l.startsWith(QLatin1String("> ")) && !l.startsWith(QLatin1String("> Set")))
            ops << l.mid(2);
    EXPECT_EQ(ops, (QStringList{"StartArtic", "ArticChipPowerOn", "FlashArticProgramToArtic", "SWReset",
                                "ReadIntLines", "ReadInterruptLines", "ReadINTReg"}));
    EXPECT_EQ(log.lines.first(), QStringLiteral("> StartArtic"));
    EXPECT_EQ(log.lines.last(), QStringLiteral("< True"));

    // Not logged themselves: the store's write and verify show only their logged parts.
    log.lines.clear();
    ASSERT_TRUE(report.StoreArticProgram(program(256), 255));
    EXPECT_EQ(log.lines, (QStringList{"> WriteArticProgramToLogger", "< True", "> ReadArticProgramFromLogger",
                                      "> ReadBufferDataFromLogger 50 : 256", "< True", "< True"}));

    // Buffer lines: PC time, interrupt register, the bytes in threes, the suffix.
    chip().intReg = {0xAB, 0x01, 0x02};
    for (int i = 0; i < 27; ++i)
        chip().rx[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    ASSERT_TRUE(report.ReadINTReg());
    log.lines.clear();
    ASSERT_TRUE(report.ReadRxBuffer());
    QString time = FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now());
    EXPECT_EQ(log.lines.value(1),
              QStringLiteral("| ") + time +
                  QStringLiteral("\tAB0102\t000102 030405 060708 090A0B 0C0D0E 0F1011 121314 "
                                 "151617 18191A "));
    fault(FaultKind::Silence, '?');
    log.lines.clear();
    EXPECT_FALSE(report.ReadRxBuffer());
    time = FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now());
    EXPECT_EQ(log.lines.value(1), QStringLiteral("| ") + time + QStringLiteral("\tAB0102\t\tFailed"));

    // The burn status line, the header's lengths, the open-session line before its command.
    quiet();
    ASSERT_TRUE(report.BurnOn());
    log.lines.clear();
    ASSERT_TRUE(report.BurnStatus());
    EXPECT_TRUE(log.lines.contains(QStringLiteral("| BurnStatus = 01:01")))
        << log.lines.join('\n').toStdString();
    chip().header = {0x2C, 0x01, 0xC8, 0x00, 0x64, 0x00};
    log.lines.clear();
    std::array<uint8_t, 6> header{};
    ASSERT_TRUE(report.ReadArticProgramHeaderFromLogger(header));
    time = FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now());
    EXPECT_EQ(log.lines.value(1), QStringLiteral("| ") + time + QStringLiteral("\tAB0102\t300:200:100"));
    log.lines.clear();
    ASSERT_TRUE(report.OpenSessionRequest());
    EXPECT_EQ(log.lines,
              (QStringList{"> OpenSessionRequest",
                           QStringLiteral("| ") + time + QStringLiteral("\tAB0102\tOpen Session Request"),
                           "< True"}));

    // A buffer's name carries its code and length.
    CurrentRecorder().FumaroRamSettings.fill(0);
    CurrentRecorder().FumaroRamSettings[4] = 10;
    chip().buffers[0] = program(10);
    log.lines.clear();
    ASSERT_TRUE(report.ReadBufferConvertData());
    EXPECT_EQ(log.lines, (QStringList{"> ReadBufferConvertData", "> ReadBufferDataFromLogger 52 : 10",
                                      "< True", "< True"}));
}

TEST_F(PtFumaroTest, FunctionalTestLogsItsRealResult) {
    RecordingReportLog log;
    RecordingStatus status;
    TPtFumaroReport report(log, status);
    // No line 1 after the standard package: the transmit never completes.
    EXPECT_FALSE(report.FunctionalTest5());
    EXPECT_EQ(log.lines.first(), QStringLiteral("> FunctionalTest5"));
    EXPECT_EQ(log.lines.last(), QStringLiteral("< False"));
}

TEST_F(PtFumaroTest, TransmitAndReceiveAcceptsTheFirstType1Downlink) {
    TFumaroRxBuffer other{};
    other[2] = 80; // 3 bytes of payload
    other[7] = 2;  // type 2: not what this sequence waits for
    TFumaroRxBuffer mine = other;
    mine[7] = 1;
    mine[5] = 0x01; // address 0x10
    // After the restart the chip starts: line 1 for the program (5 s), the transmit done
    // (9 s), then two downlinks.
    chip().script = {
        {5000, 0x01, {0x80, 0, 0}, std::nullopt},
        {9000, 0x01, {0x40, 0, 0}, std::nullopt},
        {12000, 0x01, {0x20, 0, 0}, other},
        {14000, 0x01, {0x20, 0, 0}, mine},
    };
    EXPECT_TRUE(device.TransmitAndReceiveDownlink());
    TDownlinkMessage m;
    ASSERT_TRUE(DecodeDownlinkMessage(device.RxBuffer(), m));
    EXPECT_EQ(m.MessageType, 1);
    EXPECT_EQ(m.Address, 0x10);
    // Three messages read: none yet, the type-2 one, then the one accepted.
    EXPECT_EQ(engine->Occurrences('?'), 3);
}

// The chip's start and a verified store through the real serial code against the simulator
// program on a pseudo-terminal, in real time; the chip raises line 1 3 s after its power-on.
TEST(PtFumaroPtyTest, StartAndStoreOnTheSimulatorProgram) {
    SimProcess sim({"--model", "32", "--firmware", "1", "--chip-lines", "3000:1"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    QTemporaryDir dir;
    AppPaths::setRoot(dir.path());
    CreateCurrentLogger(AllModels());
    CurrentLogger->SetLoggerType(static_cast<TLoggerType>(32));
    CurrentLogger->Firmware = 1;
    SizeIoBuffer(static_cast<TLoggerType>(32));
    Form2.ComPortNumber = QString::fromStdString(path);
    Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[32].Baud);
    ASSERT_TRUE(OpenComPort(static_cast<TLoggerType>(32)));
    // Wake the recorder: 0x00 is echoed.
    const uint8_t wake = 0x00;
    uint8_t echo = 0xFF;
    ASSERT_TRUE(Form2.WriteBytes(std::span<const uint8_t>(&wake, 1)));
    ASSERT_EQ(Form2.ReadBytes(std::span<uint8_t>(&echo, 1), 1), 1u);

    TPtFumaro device;
    EXPECT_TRUE(device.StartArtic());
    EXPECT_EQ(device.GetIntRegByte(0), 1); // the lines the chip raised
    Bytes p(512);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(i * 7);
    EXPECT_TRUE(device.StoreArticProgram(p, 511));

    CloseComPort();
    ResetCom4ForTests();
    ResetCurrentLogger();
    AppPaths::reset();
}

} // namespace
