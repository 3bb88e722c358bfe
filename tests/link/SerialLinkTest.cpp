// SerialLink on real pseudo-terminals: a bare one opened here, and recorder-sim serving a recorder.
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "link/SerialLink.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "support/FakeShell.h"
#include "support/SimProcess.h"
#include "recorder/Recorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <optional>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal pair in raw mode; the test plays the recorder on the master side.
class Pty {
public:
    // If openpty fails, the constructor returns with path_ still empty. The fixture's SetUp tests
    // for that before it touches the descriptors.
    Pty() {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        // Without raw mode the terminal layer would treat the traffic as text: it could echo bytes
        // back, translate carriage returns and hold input until a line end, so binary bytes would
        // not arrive as sent.
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        path_ = QString::fromLocal8Bit(name);
    }
    ~Pty() {
        // Both descriptors go back to -1 when HangUp closes them, so the destructor after a
        // hang-up closes nothing a second time.
        CloseMaster();
        if (slave_ >= 0)
            ::close(slave_);
    }
    QString Path() const { return path_; }
    // A short write counts as a failure. ASSERT leaves only this helper, so the calling test runs
    // on after it.
    void Send(std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> v(bytes);
        ASSERT_EQ(::write(master_, v.data(), v.size()), static_cast<ssize_t>(v.size()));
    }
    // Polls until n bytes have come or the time is up, and returns what it has, which may be fewer
    // than n. The deadline holds only after NonBlocking(), since a blocking read on a quiet master
    // would never get back to the loop condition.
    std::vector<uint8_t> Receive(std::size_t n, int timeoutMs = 60000) {
        std::vector<uint8_t> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            uint8_t buf[64];
            // Asks for no more than is still missing: with n = 3 and two bytes in hand it reads
            // one. Further bytes stay in the terminal for the next call.
            const ssize_t got = ::read(master_, buf, std::min<std::size_t>(sizeof buf, n - out.size()));
            if (got > 0)
                out.insert(out.end(), buf, buf + got);
            else
                std::this_thread::sleep_for(5ms);
        }
        return out;
    }
    // Hangs up: the slave side sees the device gone. The test's own slave is closed too.
    void HangUp() {
        if (slave_ >= 0)
            ::close(slave_);
        // The number may be given to another file once closed, so it must be forgotten here or the
        // destructor could close that file.
        slave_ = -1;
        CloseMaster();
    }
    void NonBlocking() { fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK); }

private:
    void CloseMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Delay is shared by all tests in the process. It is reset before and after each one so
        // that an abort in one test does not end the waits of the next.
        Delay.ResetForTests();
        ASSERT_FALSE(pty.Path().isEmpty());
        pty.NonBlocking();
    }
    void TearDown() override { Delay.ResetForTests(); }
    Pty pty;
};

TEST_F(SerialLinkTest, PtyOpensWithoutModemLinesAndCarriesBytesBothWays) {
    SerialLink link(pty.Path());
    ASSERT_TRUE(link.Open(4800)) << link.ErrorText().toStdString();
    EXPECT_TRUE(link.IsOpen());
    // No modem lines on a pty: refused, yet the port keeps working.
    EXPECT_FALSE(link.SetDtr(true));
    EXPECT_FALSE(link.SetRts(true));
    EXPECT_TRUE(link.SetBaud(9600));

    const std::vector<uint8_t> out{0x0A, 0x55, 0xCC};
    ASSERT_TRUE(link.Write(out));
    EXPECT_EQ(pty.Receive(3), out);

    pty.Send({1, 2, 3, 4, 5});
    std::array<uint8_t, 3> first{};
    EXPECT_EQ(link.Read(first, 2000, 4000), 3u);
    EXPECT_EQ(first, (std::array<uint8_t, 3>{1, 2, 3}));
    // Stale input is gone after a purge.
    std::this_thread::sleep_for(50ms);
    link.Purge();
    // The read of three left 4 and 5 of the five bytes behind. The purge must have dropped them,
    // or this read would return 2.
    std::array<uint8_t, 2> rest{};
    EXPECT_EQ(link.Read(rest, 100, 4000), 0u);
    link.Close();
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(SerialLinkTest, ShortAnswerEndsAtTheGapBetweenBytesNotTheTotal) {
    SerialLink link(pty.Path());
    ASSERT_TRUE(link.Open(9600));
    pty.Send({7, 8});
    std::array<uint8_t, 4> buf{};
    const auto start = std::chrono::steady_clock::now();
    // Four bytes are wanted and two come, so the read must end on the 200 ms gap limit. Waiting
    // out the 60000 ms limit instead would break the 30 s bound below.
    EXPECT_EQ(link.Read(buf, 60000, 200), 2u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST_F(SerialLinkTest, AbortFromAnotherThreadEndsAPendingReadAndWritesStillGoOut) {
    SerialLink link(pty.Path());
    ASSERT_TRUE(link.Open(9600));
    // The hook keeps a reference to link, so Delay.Abort() may be called only while link exists.
    Delay.SetAbortHook([&] { link.Abort(); });
    // A future from std::async waits for its thread when destroyed. If the assertion on wait_for
    // fails, the test still lasts until this read returns.
    auto reader = std::async(std::launch::async, [&] {
        std::array<uint8_t, 4> buf{};
        return link.Read(buf, 600000, 4000);
    });
    // Gives the reader time to be inside Read, so that a pending read is what gets aborted.
    std::this_thread::sleep_for(100ms);
    Delay.Abort();
    ASSERT_EQ(reader.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0u);
    // While aborted a read returns at once, and the abort byte still reaches the recorder.
    std::array<uint8_t, 1> one{};
    EXPECT_EQ(link.Read(one, 600000, 4000), 0u);
    const std::vector<uint8_t> abortByte{0xCC};
    EXPECT_TRUE(link.Write(abortByte));
    EXPECT_EQ(pty.Receive(1), abortByte);
}

TEST_F(SerialLinkTest, HungUpDeviceFailsReadsAtOnceAndClosesCleanly) {
    SerialLink link(pty.Path());
    ASSERT_TRUE(link.Open(9600));
    pty.HangUp();
    std::array<uint8_t, 4> buf{};
    // The thread writes into buf by reference. buf is declared before the future, so it is
    // destroyed only after the thread has ended.
    auto reader = std::async(std::launch::async, [&] { return link.Read(buf, 600000, 4000); });
    ASSERT_EQ(reader.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0u);
    link.Close();
}

TEST(SerialLinkOpen, MissingPortAndNonDeviceFailWithReason) {
    QTemporaryDir dir;
    const QString plainFile = dir.filePath("not-a-port");
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // One path does not exist; the other exists but is no terminal. Both must be refused, with an
    // error text that begins with the path.
    for (const QString& path : {dir.filePath("missing"), plainFile}) {
        SerialLink link(path);
        EXPECT_FALSE(link.Open(9600)) << path.toStdString();
        EXPECT_FALSE(link.IsOpen());
        EXPECT_TRUE(link.ErrorText().startsWith(path)) << link.ErrorText().toStdString();
    }
}

// recorder-sim serving one recorder on a pseudo-terminal; the command layer on a SerialLink.
class RecorderSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
        // The logger must exist before its type can be set through CurrentLogger on the next line.
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr); // the primitives act for the current model
        SizeIoBuffer(KvoBrivoNr);
        Form2.Timings.PowerOnDelayMs = 10;
        Form2.Timings.CommandDelayMs = 10;
        // The recorder is another process: its answers wait for a machine that may be loaded,
        // so the reads wait far longer than the 2 s of a serial line (a silent recorder's test
        // shortens them again).
        Form2.Timings.ReadTimeoutMs = 60000;
        Form2.ComBaudRate = 4800;
    }
    void TearDown() override {
        // The port layer is reset while the simulator is still running, and only then is the
        // process ended.
        ResetCom4ForTests();
        sim.reset();
        ResetCurrentLogger();
        ResetGlobalVariables();
    }
    // Starts the simulator and points the port at its pseudo-terminal.
    void Serve(const char* preset) {
        // emplace destroys a simulator from an earlier call before it starts the new one.
        sim.emplace(std::vector<std::string>{"--preset", preset});
        const QString path = QString::fromStdString(sim->Path());
        ASSERT_TRUE(path.startsWith("/dev/")) << "no pty path from recorder-sim: " << path.toStdString();
        Form2.ComPortNumber = path;
    }
    // Answer bytes start at index 1 of IoBuffer, so index 0 is skipped. The buffer must hold at
    // least count + 1 bytes.
    std::vector<uint8_t> Data(uint32_t count) const {
        return std::vector<uint8_t>(Form2.IoBuffer.begin() + 1, Form2.IoBuffer.begin() + 1 + count);
    }

    FakeShell shell;
    std::optional<SimProcess> sim;
};

TEST_F(RecorderSimTest, IdleRecorderWakesIdentifiesAndTakesSettings) {
    Serve("idle");
    // The pty has no modem lines: the port opens and stays usable.
    ASSERT_TRUE(ReconnectRecorder(KvoBrivoNr)) << static_cast<int>(Form2.LastComError);
    EXPECT_TRUE(Form2.PortPowered);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);

    ASSERT_TRUE(ReadAcked(cmdReadEpId, 4));
    EXPECT_EQ(Data(4), (std::vector<uint8_t>{61, 14, 0xD2, 0x04})); // serial 1234 = 0x04D2

    const uint16_t rid = LoggerTypeTable[KvoBrivoNr].RidLength;
    const uint8_t crcPos = LoggerTypeTable[KvoBrivoNr].CrcPos;
    ASSERT_TRUE(ReadAcked(cmdReadRid, rid));
    // Copies from index 0, one byte more than the answer, so that register r stays at index r.
    std::vector<uint8_t> image(Form2.IoBuffer.begin(), Form2.IoBuffer.begin() + rid + 1);
    const auto crc = CalcRidCrc(image, KvoBrivoNr);
    ASSERT_TRUE(crc.has_value());
    // If the CRC position lies outside the image, the fallback is the complement of the computed
    // CRC, for example 0xEDCB for 0x1234. The two can never be equal, so the check fails instead
    // of passing by accident.
    EXPECT_EQ(*crc, ImageWordLE(image, crcPos).value_or(static_cast<uint16_t>(~*crc)));

    // Settings land in registers 16..132.
    std::vector<uint8_t> settings(117);
    // The step of 3 wraps modulo 256 (i = 85 gives 0) without repeating a value within 117 bytes,
    // so a shifted or swapped register shows up.
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<uint8_t>(i * 3 + 1);
    std::copy(settings.begin(), settings.end(), Form2.IoBuffer.begin() + 1);
    ASSERT_TRUE(WriteAcked(cmdWriteSettingsKvo, 117, 2)) << static_cast<int>(Form2.LastComError);
    ASSERT_TRUE(ReadAcked(cmdReadRid, rid));
    // Registers 16 to 132 are 117 bytes. The settings were placed at indices 1 to 117 for sending,
    // so a buffer left unchanged by the read would not match here.
    EXPECT_EQ(std::vector<uint8_t>(Form2.IoBuffer.begin() + 16, Form2.IoBuffer.begin() + 133), settings);
    CloseComPort();
    EXPECT_FALSE(Form2.PortPowered);
}

TEST_F(RecorderSimTest, WrongModelAndSilentRecorder) {
    Serve("wrong-model");
    ASSERT_TRUE(ReconnectRecorder(KvoBrivoNr));
    ASSERT_TRUE(ReadAcked(cmdReadEpId, 4));
    // Reconnecting succeeds although the model is wrong; the difference shows in the first
    // identity byte, 63 where the idle recorder gives 61.
    EXPECT_EQ(Form2.IoBuffer[1], 63);
    // The second half needs fresh globals and a closed port, so the fixture is run down and set up
    // again by hand.
    TearDown();
    SetUp();

    Serve("silent");
    // Must follow SetUp, which puts the timeout back to 60000 ms.
    Form2.Timings.ReadTimeoutMs = 200;
    EXPECT_FALSE(ReconnectRecorder(KvoBrivoNr));
    EXPECT_EQ(Form2.LastComError, rceEchoTimeout);
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_TRUE(Form2.PortPowered); // a box model keeps its power
}

TEST_F(RecorderSimTest, AbortEndsAReadOnASilentRecorder) {
    Serve("silent");
    // Only opens the port, because ReconnectRecorder fails on a silent recorder.
    ASSERT_TRUE(OpenComPort(KvoBrivoNr));
    Form2.Timings.ReadTimeoutMs = 60000;
    auto worker = std::async(std::launch::async, [] {
        const bool ok = ReadAcked(cmdReadEpId, 4);
        return std::make_pair(ok, Form2.LastComError);
    });
    std::this_thread::sleep_for(100ms);
    Delay.Abort();
    ASSERT_EQ(worker.wait_for(30s), std::future_status::ready);
    // The cancelled code tells the abort apart from the echo timeout that a silent recorder
    // otherwise gives.
    EXPECT_EQ(worker.get(), std::make_pair(false, rceCancelled));
}

TEST_F(RecorderSimTest, PortThatIsMissingBusyOrNoDeviceGivesDeviceError) {
    Serve("idle");
    // Holds the simulator's port open through the whole loop, which makes the first path a busy
    // one.
    SerialLink holder(Form2.ComPortNumber);
    ASSERT_TRUE(holder.Open(9600));
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The list copies the three paths before the loop starts, so overwriting ComPortNumber inside
    // it does not change them.
    for (const QString& port : {Form2.ComPortNumber, dir.filePath("missing"), plain.fileName()}) {
        SCOPED_TRACE(port.toStdString());
        Form2.ComPortNumber = port;
        // Cleared for each port, so the count below shows exactly one offline call per failed
        // open.
        shell.offlineCalls = 0;
        EXPECT_FALSE(OpenComPort(KvoBrivoNr));
        EXPECT_EQ(Form2.LastComError, rceDeviceError);
        EXPECT_FALSE(Form2.PortPowered);
        EXPECT_EQ(shell.offlineCalls, 1);
        EXPECT_FALSE(ProbeComPort(port));
        EXPECT_NO_THROW(CloseComPort());
    }
    holder.Close();
}

} // namespace
