// The command layer against the simulated recorder on virtual time.
#include "core/ConnectionOptions.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "link/Com4.h"

#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "link/CommunicationGeneral.h"
#include "platform/AppPaths.h"
#include "recsim/Presets.h"
#include "support/AbortedRead.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

#include <functional>
#include <optional>

namespace {

using recsim::Fault;
using recsim::FaultKind;
using Bytes = std::vector<uint8_t>;

// Acknowledge byte of the link protocol. The PC sends it after a command's echo and, in an acked
// write, after each data byte; a successful acked status command leaves the same value in the
// buffer.
constexpr uint8_t U = AckByte;

// USB device with nothing behind it: writes report the full count as sent and reads deliver no
// bytes. That is enough because the USB test's link factory ignores the device it is handed and
// talks to the simulator instead.
class NullUsbDevice : public ICommunicationDevice {
public:
    int Write(std::span<const uint8_t>, int, int Count) override { return Count; }
    int Read(std::span<uint8_t>, int) override { return 0; }
    int WritePacket(std::span<const uint8_t>, int, int Count) override { return Count; }
    int ReadPacket(std::span<uint8_t>, int) override { return 0; }
    void Reset() override {}
    int Purge() override { return 0; }
};

// Engine options that differ from the defaults only in the silent flag, for tests whose recorder
// gives no answer at all.
recsim::EngineOptions Silent(bool silent) {
    recsim::EngineOptions options;
    options.silent = silent;
    return options;
}

// The command layer owns (and destroys on close) the links it opens; this one forwards to a
// simulator link that the test keeps, so the wire record outlives a closed port. AfterWrite, when
// set, runs once each write has gone out.
class ForwardLink final : public ILink {
public:
    // Puts a handler into the target that passes errors on to this link's own OnError. That one is
    // looked up when an error arrives, so its owner may set it after construction. A target has
    // room for one handler, so only one forwarder at a time may use it.
    explicit ForwardLink(SimLink& target, std::function<void()> AfterWrite = nullptr)
        : target_(target), afterWrite_(std::move(AfterWrite)) {
        target_.OnError = [this](TLinkError e) {
            if (OnError)
                OnError(e);
        };
    }
    // The target outlives this link and its handler holds a pointer to this object, so the handler
    // has to go before the object does.
    ~ForwardLink() override { target_.OnError = nullptr; }
    bool Open(uint32_t Baud) override { return target_.Open(Baud); }
    void Close() override { target_.Close(); }
    bool IsOpen() const override { return target_.IsOpen(); }
    bool SetBaud(uint32_t Baud) override { return target_.SetBaud(Baud); }
    bool SetDtr(bool On) override { return target_.SetDtr(On); }
    bool SetRts(bool On) override { return target_.SetRts(On); }
    void Purge() override { target_.Purge(); }
    bool Write(std::span<const uint8_t> Data) override {
        // The result is taken before the hook runs, so a hook that presses Cancel sees the bytes
        // already on the wire and cannot change what this write reports. The hook also runs after
        // a write that failed.
        const bool ok = target_.Write(Data);
        if (afterWrite_)
            afterWrite_();
        return ok;
    }
    std::size_t Read(std::span<uint8_t> Data, int Total, int Inter) override { return target_.Read(Data, Total, Inter); }
    void Abort() override { target_.Abort(); }
    QString ErrorText() const override { return target_.ErrorText(); }

private:
    SimLink& target_;
    std::function<void()> afterWrite_;
};

// Fixture that joins the global command layer (Form2) to a simulated recorder. Bytes go from Form2
// through a ForwardLink to the SimLink, which records them with their times, and on to the engine.
// All waits run on the virtual clock, so tests can compare milliseconds exactly.
class Com4Test : public ::testing::Test {
protected:
    // The command layer is cleared first, so that no link of an earlier test is open while the
    // globals and the logger are made anew. The clock starts here and not in the member's
    // initialiser, and stays optional so that a test can drop it.
    void SetUp() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
        CreateCurrentLogger(AllModels());
        clock.emplace();
    }
    void TearDown() override {
        ResetCom4ForTests(); // the links go before the engine they talk to
        ResetCurrentLogger();
        ResetGlobalVariables();
    }

    // A new awake recorder of the model on an open, powered port.
    void Start(TLoggerType model, bool open = true, recsim::EngineOptions options = {}) {
        // A test may call Start again, but only after ResetCom4ForTests: the open port holds a
        // forwarder that refers to the SimLink replaced below, and the forwarder's destructor
        // still writes to it.
        CurrentLogger->SetLoggerType(model);
        SizeIoBuffer(model);
        recsim::PresetOptions preset;
        preset.model = model;
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset), options);
        simOwned = std::make_unique<SimLink>(*engine);
        sim = simOwned.get();
        // Every port opened through this factory leads to the same SimLink, so the wire record
        // goes on when the port is closed and opened again. The counter and the names show whether
        // a serial link was asked for, and for which device.
        Form2.SetSerialLinkFactory([this](const QString& name) -> std::unique_ptr<ILink> {
            ++linksMade;
            portNames.push_back(name);
            return std::make_unique<ForwardLink>(*sim, [this] {
                // The fixture's hook is looked up at each write, so a test can set it once the
                // port is open and the writes of opening are not counted.
                if (afterWrite)
                    afterWrite();
            });
        });
        Form2.ComPortNumber = QStringLiteral("ttyS0");
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[model].Baud);
        // Tests of opening and waking stop here, with the port closed and the recorder in the
        // state its preset gives it.
        if (!open)
            return;
        // A failed ASSERT in this helper leaves only Start; the test body that called it still
        // runs on.
        ASSERT_TRUE(OpenComPort(model));
        // An awake recorder answers the first command without the wake sequence. Clearing the
        // events afterwards drops what opening the port recorded, so the record starts with the
        // test's own command.
        engine->State().awake = true;
        sim->ClearEvents();
    }
    // Data lives in positions 1 to count, and slot 0 stays untouched. With the default start the
    // bytes are 0x11, 0x12, 0x13 and so on, so Fill(117) ends with 0x85; larger counts wrap at
    // 256.
    void Fill(uint32_t count, uint8_t first = 0x10) {
        for (uint32_t i = 1; i <= count; ++i)
            Form2.IoBuffer[i] = static_cast<uint8_t>(first + i);
    }
    // PC bytes and the gaps between them (ms), with the time from the call to the first byte.
    struct Wire {
        Bytes bytes;
        std::vector<int64_t> gaps;
        int64_t firstAt = 0;
    };
    // Only the first byte's time is measured from start; bytes and gaps come from the whole
    // record. The record must therefore be empty when the measured call begins, as Start leaves
    // it.
    Wire WireSince(int64_t start) const {
        Wire w;
        for (const auto& [t, b] : sim->SentBytesTimed())
            w.bytes.push_back(b);
        w.gaps = sim->SentGaps();
        const auto timed = sim->SentBytesTimed();
        // -1 stands for nothing sent, because 0 is a valid result: a byte sent in the same
        // millisecond as the call.
        w.firstAt = timed.empty() ? -1 : timed.front().first - start;
        return w;
    }

    // Members are destroyed in reverse order: the SimLink before the engine it refers to, and the
    // clock after both. Keep this order when adding members.
    std::optional<VirtualClockScope> clock;
    FakeShell shell;
    std::unique_ptr<recsim::Engine> engine;
    std::unique_ptr<SimLink> simOwned;
    // Plain pointer to the object simOwned holds; it is valid from one Start to the next.
    SimLink* sim = nullptr;
    // Counts serial links since the test began. Neither this nor portNames is cleared by a second
    // Start.
    int linksMade = 0;
    QStringList portNames;
    std::function<void()> afterWrite; // runs after each PC write on the serial link
};

// Expected bytes and gaps of a write of n data bytes: command, "U", then per byte data + ack.
Bytes AckedWire(uint8_t cmd, const Bytes& data, uint8_t lastAck = U) {
    // For command 14 with data 0x11, 0x12, 0x13 this gives 14, U, 0x11, U, 0x12, U, 0x13, U: two
    // bytes plus two for each data byte. lastAck replaces the final acknowledge only, for commands
    // that end with the abort byte.
    Bytes out{cmd, U};
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        out.push_back(i + 1 == data.size() ? lastAck : U);
    }
    return out;
}
std::vector<int64_t> AckedGaps(int64_t cmdToAck, int64_t ackToFirst, int64_t byteToAck, int64_t ackToByte,
                               std::size_t n) {
    // A wire of 2n + 2 bytes has 2n + 1 gaps, so the last data byte adds only its gap to the
    // acknowledge. With 0, 6, 201, 1 and n = 3 the result is 0, 6, 201, 1, 201, 1, 201. It fits
    // the wire only for n of at least 1.
    std::vector<int64_t> g{cmdToAck, ackToFirst};
    for (std::size_t i = 0; i < n; ++i) {
        g.push_back(byteToAck);
        if (i + 1 < n)
            g.push_back(ackToByte);
    }
    return g;
}

// Each row runs one primitive against a fresh recorder and compares the exact bytes, the gaps
// between them and the delay before the first one. A pause that moves from one side of a byte to
// the other changes the gaps even when the total time stays the same.
TEST_F(Com4Test, PrimitivesSendTheirBytesWithEachModelsPauses) {
    const Bytes clockData{0x15, 0x03, 0x24, 0x00, 0x30, 0x10};
    // The same pattern as Fill(117): index i here is buffer position i + 1, and 0x11 + i equals
    // 0x10 + (i + 1).
    Bytes settings(117);
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<uint8_t>(0x11 + i);
    struct Case {
        const char* name;
        TLoggerType model;
        // Optional change to the simulator, null where the engine's own form of the command
        // already fits the call.
        std::function<void(recsim::Engine&)> prepare;
        std::function<bool()> call;
        Bytes bytes;
        std::vector<int64_t> gaps;
        int64_t firstAt;
    };
    // Model 2: box at 4800 baud, BaudRatePause 2 ms, no pre-command or echo delay.
    // Model 4: 100 ms pre-command, 50 ms echo delay, 30 ms before each data byte, BaudRatePause 2.
    // Model 31: 38400 baud (BaudRatePause 4), not a box, 1 ms before each byte and as ack pause.
    const std::vector<Case> cases{
        {"status m2", KvoBrivoNr,
         [](recsim::Engine& e) { e.SetCommandForm(cmdClearRam, recsim::CommandForm{recsim::Form::Status}); },
         [] { return SendStatusCommand(cmdClearRam); }, {13}, {}, 0},
        {"acked status m2", KvoBrivoNr, nullptr, [] { return SendAckedStatusCommand(cmdClearRam); }, {13, U}, {0},
         1000},
        // 1000 ms, then the pre-command 100; echo delay 50 before "U".
        {"acked status m4", KvoTarvoNr, nullptr, [] { return SendAckedStatusCommand(cmdClearRam); }, {13, U}, {50},
         1100},
        {"read no ack m2", KvoBrivoNr, nullptr, [] { return ReadNoAck(cmdWake, 1); }, {12}, {}, 0},
        {"read no ack m4", KvoTarvoNr, nullptr, [] { return ReadNoAck(cmdWake, 1); }, {12}, {}, 100},
        {"identity m2", KvoBrivoNr, nullptr, [] { return ReadAcked(cmdReadEpId, 4); }, {10, U}, {0}, 0},
        // Echo delay before the echo read and again before "U": 50 + 50.
        {"identity m4", KvoTarvoNr, nullptr, [] { return ReadAcked(cmdReadEpId, 4); }, {10, U}, {100}, 100},
        {"identity m31", MoorlinTDNr, nullptr, [] { return ReadAcked(cmdReadEpId, 4); }, {10, U}, {0}, 0},
        // Slow timing on a fast model: pre-command 100, echo delays 50 + 50.
        {"identity m2 slow", KvoBrivoNr, nullptr, [] { return ReadAcked(cmdReadEpId, 4, 0, true); }, {10, U}, {100},
         100},
        // "U" after the echo, BaudRatePause 2 before the first data byte.
        {"clock m2", KvoBrivoNr, nullptr, [] { return WriteEchoed(cmdWritePcClock, 6, 1, true); },
         {22, U, 0x15, 0x03, 0x24, 0x00, 0x30, 0x10}, {0, 2, 0, 0, 0, 0, 0}, 0},
        // Echo delay 50 before "U"; BaudRatePause 2 + 30 before byte 1; 30 before each later byte.
        {"clock m4", KvoTarvoNr, nullptr, [] { return WriteEchoed(cmdWritePcClock, 6, 1, true); },
         {22, U, 0x15, 0x03, 0x24, 0x00, 0x30, 0x10}, {50, 32, 30, 30, 30, 30, 30}, 100},
        {"clock m31", MoorlinTDNr, nullptr, [] { return WriteEchoed(cmdWritePcClock, 6, 1, true); },
         {22, U, 0x15, 0x03, 0x24, 0x00, 0x30, 0x10}, {0, 1, 1, 1, 1, 1, 1}, 0},
        // BaudRatePause 2 after "U"; each byte's echo and copy come at once.
        {"settings m2", KvoBrivoNr, nullptr, [] { return WriteAcked(cmdWriteSettingsKvo, 117, 2); },
         AckedWire(15, settings), AckedGaps(0, 2, 0, 0, 117), 0},
        // Echo delay 50; BaudRatePause 2 + ack pause 50 + 30; ack pause 50 after each echo; 30 before a byte.
        {"settings m4", KvoTarvoNr, nullptr, [] { return WriteAcked(cmdWriteSettingsKvo, 117, 2); },
         AckedWire(15, settings), AckedGaps(50, 82, 50, 30, 117), 100},
        // Command 18 on model 31: BaudRatePause 4 + 1 + 1 before byte 1; the echo polled after 200 ms,
        // ack pause 1; 0xCC instead of the last "U".
        {"moorlin settings m31", MoorlinTDNr,
         [](recsim::Engine& e) {
             // The 3 has to match the count given to WriteAcked below. The flag tells the
             // simulator that the abort byte is the normal end of this command and not a
             // broken-off write.
             recsim::CommandForm f{recsim::Form::WriteAcked, 3};
             f.lastAckIsAbort = true;
             e.SetCommandForm(cmdWriteSettingsMoorlin, f);
         },
         [] { return WriteAcked(cmdWriteSettingsMoorlin, 3, 1); },
         AckedWire(18, {0x11, 0x12, 0x13}, AbortByte), AckedGaps(0, 6, 201, 1, 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.model);
        // This has to follow Start, which builds a new engine and would discard any form set
        // earlier.
        if (c.prepare)
            c.prepare(*engine);
        for (std::size_t i = 0; i < clockData.size(); ++i)
            Form2.IoBuffer[i + 1] = clockData[i];
        // The row's name selects the buffer contents: with "settings" in it the counting pattern
        // replaces the clock bytes. A new write row needs a name that suits its expected data. The
        // three-byte row sends just the first three of the 117.
        if (std::string(c.name).find("settings") != std::string::npos)
            Fill(117);
        // Taken after the setup, because opening the port may itself let virtual time pass.
        const int64_t start = clock->NowMs();
        EXPECT_TRUE(c.call());
        EXPECT_EQ(Form2.LastComError, rceOk);
        const Wire w = WireSince(start);
        EXPECT_EQ(w.bytes, c.bytes);
        EXPECT_EQ(w.gaps, c.gaps);
        EXPECT_EQ(w.firstAt, c.firstAt);
        ResetCom4ForTests();
    }
}

// Three commands follow each other on one open port, and each puts its answer at position 1 over
// the one before. Each check must therefore come before the next call.
TEST_F(Com4Test, ReadsDeliverTheRecordersAnswerFromPositionOne) {
    Start(KvoBrivoNr);
    ASSERT_TRUE(ReadAcked(cmdReadEpId, 4));
    // Type code 61, firmware 14, serial 1234 = 0x04D2 low byte first.
    EXPECT_EQ(Bytes(Form2.IoBuffer.begin() + 1, Form2.IoBuffer.begin() + 5), (Bytes{61, 14, 0xD2, 0x04}));
    ASSERT_TRUE(ReadNoAck(cmdWake, 1));
    // 2 is the recorder's answer to the wake command when it is ready.
    EXPECT_EQ(Form2.IoBuffer[1], 2);
    ASSERT_TRUE(SendAckedStatusCommand(cmdClearRam));
    EXPECT_EQ(Form2.IoBuffer[1], U);
}

// Each row plants one fault and expects the call to fail with the code for that stage: no echo,
// wrong echo, no data, wrong data or a clock error. Every row gets a new recorder, so a fault
// cannot carry over to the next.
TEST_F(Com4Test, FaultsGiveTheirCodes) {
    // Gives command 13 the form without acknowledge that SendStatusCommand speaks. The rows with
    // SendAckedStatusCommand leave it out, since the simulator's default for this command is the
    // acked form.
    const auto status = [](recsim::Engine& e) {
        e.SetCommandForm(cmdClearRam, recsim::CommandForm{recsim::Form::Status});
    };
    struct Case {
        const char* name;
        std::function<void(recsim::Engine&)> prepare;
        std::function<bool()> call;
        TRecorderComError code;
    };
    // In the silence rows for command 13 the last number moves the point where answers stop. In
    // the plain form 0 withholds even the echo, an echo timeout, and 1 lets the echo through, a
    // data timeout. In the acked form a status that does not come counts as an echo timeout too.
    const std::vector<Case> cases{
        {"no answer", [](auto& e) { e.AddFault({FaultKind::Silence, 10, 1, 0}); },
         [] { return ReadAcked(cmdReadEpId, 4); }, rceEchoTimeout},
        {"no answer status", [&](auto& e) { status(e); e.AddFault({FaultKind::Silence, 13, 1, 0}); },
         [] { return SendStatusCommand(cmdClearRam); }, rceEchoTimeout},
        {"echo only", [&](auto& e) { status(e); e.AddFault({FaultKind::Silence, 13, 1, 1}); },
         [] { return SendStatusCommand(cmdClearRam); }, rceDataTimeout},
        {"acked status, no status", [](auto& e) { e.AddFault({FaultKind::Silence, 13, 1, 1}); },
         [] { return SendAckedStatusCommand(cmdClearRam); }, rceEchoTimeout},
        {"wrong echo", [](auto& e) { e.AddFault({FaultKind::WrongEcho, 10, 1, 0}); },
         [] { return ReadAcked(cmdReadEpId, 4); }, rceWrongEcho},
        {"wrong echo write", [](auto& e) { e.AddFault({FaultKind::WrongEcho, 22, 1, 0}); },
         [] { return WriteEchoed(cmdWritePcClock, 6, 1, true); }, rceWrongEcho},
        {"status 3", [&](auto& e) { status(e); e.AddFault({FaultKind::Status3, 13}); },
         [] { return SendStatusCommand(cmdClearRam); }, rceClockInit},
        {"acked status 3", [](auto& e) { e.AddFault({FaultKind::Status3, 13}); },
         [] { return SendAckedStatusCommand(cmdClearRam); }, rceClockInit},
        {"other status", [&](auto& e) { status(e); e.AddFault({FaultKind::GarbleOut, 13, 1, 1}); },
         [] { return SendStatusCommand(cmdClearRam); }, rceWrongData},
        {"acked other status", [](auto& e) { e.AddFault({FaultKind::GarbleOut, 13, 1, 1}); },
         [] { return SendAckedStatusCommand(cmdClearRam); }, rceWrongData},
        {"short data", [](auto& e) { e.AddFault({FaultKind::ShortReply, 10, 1, 2}); },
         [] { return ReadAcked(cmdReadEpId, 4); }, rceDataTimeout},
        {"short no-ack read", [](auto& e) { e.AddFault({FaultKind::ShortReply, 12, 1, 0}); },
         [] { return ReadNoAck(cmdWake, 1); }, rceDataTimeout},
        {"write echo missing", [](auto& e) { e.AddFault({FaultKind::Silence, 22, 1, 3}); },
         [] { return WriteEchoed(cmdWritePcClock, 6, 1, true); }, rceDataTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(KvoBrivoNr);
        c.prepare(*engine);
        // Six bytes cover the clock write, the only write in the table.
        Fill(6);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(Form2.LastComError, c.code);
        ResetCom4ForTests();
    }
}

// Counts the data bytes (not acknowledges) a write put on the wire.
std::size_t DataBytesSent(const Bytes& wire) {
    // Leaves out the command and its acknowledge, then counts data and acknowledge pairs, rounding
    // up so that a last byte without its acknowledge counts too: 12 bytes give 5, 9 bytes give 4.
    // Wires shorter than two bytes return 0 before the unsigned subtraction could wrap. It does
    // not fit echoed writes, which have no acknowledge per byte.
    return wire.size() < 2 ? 0 : (wire.size() - 2 + 1) / 2;
}

// The two kinds of write treat a wrong echo differently. An acked write can break off, because the
// recorder waits for a byte after each echo and gets the abort byte instead; an echoed write sends
// all its data and reports the error at the end.
TEST_F(Com4Test, WrongDataEchoStopsAnAckedWriteWithAbortButNotAnEchoedOne) {
    Start(KvoBrivoNr);
    Fill(117);
    engine->AddFault({FaultKind::GarbleIn, 15, 1, 5});
    EXPECT_FALSE(WriteAcked(cmdWriteSettingsKvo, 117, 2));
    EXPECT_EQ(Form2.LastComError, rceWrongData);
    // Copied here, because the Start further down replaces the SimLink and its record.
    const Bytes acked = sim->SentBytes();
    ASSERT_FALSE(acked.empty());
    EXPECT_EQ(acked.back(), AbortByte);
    EXPECT_EQ(DataBytesSent(acked), 5u); // bytes 1..5, each but the last acknowledged

    ResetCom4ForTests();
    Start(KvoBrivoNr);
    const Bytes clockData{0x15, 0x03, 0x24, 0x00, 0x30, 0x10};
    std::copy(clockData.begin(), clockData.end(), Form2.IoBuffer.begin() + 1);
    // The second of the six clock bytes is the garbled one, so four more bytes must still follow
    // it on the wire.
    engine->AddFault({FaultKind::GarbleIn, 22, 1, 2});
    EXPECT_FALSE(WriteEchoed(cmdWritePcClock, 6, 1, true));
    EXPECT_EQ(Form2.LastComError, rceWrongData);
    EXPECT_EQ(sim->SentBytes(), (Bytes{22, U, 0x15, 0x03, 0x24, 0x00, 0x30, 0x10})); // went on to the end
}

// In mode 2 the recorder answers a data byte twice, with an echo and a second copy. The rows show
// which option makes a fault in either one count, and how many data bytes are sent before the
// write ends.
TEST_F(Com4Test, SecondCopyAndSilenceDuringAnAckedWrite) {
    struct Case {
        const char* name;
        bool echoCheck;
        bool readBack;
        Fault fault;
        bool result;
        TRecorderComError code;
        std::size_t dataBytes; // data bytes on the wire
    };
    // The same lost copy of byte 3 ends the write after 3 bytes when it is read back, and goes
    // unnoticed through all 117 when it is not.
    const std::vector<Case> cases{
        {"missing copy", true, true, {FaultKind::MissingSecondCopy, 15, 1, 3}, false, rceDataTimeout, 3},
        {"wrong copy", true, true, {FaultKind::GarbleOut, 15, 1, 4}, false, rceWrongData, 4},
        {"copy unchecked", true, false, {FaultKind::MissingSecondCopy, 15, 1, 3}, true, rceOk, 117},
        // With the comparison off a silent recorder still ends the write.
        {"silence, check off", false, true, {FaultKind::Silence, 15, 1, 4}, false, rceDataTimeout, 4},
        {"silence, check on", true, true, {FaultKind::Silence, 15, 1, 4}, false, rceDataTimeout, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(KvoBrivoNr);
        Fill(117);
        // Both options are globals that outlive a closed port and a new Start, so each case sets
        // both. The box model matters as well, since for other models WriteAcked would override
        // them.
        DataEchoCheck = c.echoCheck;
        DataEchoReadBack = c.readBack;
        engine->AddFault(c.fault);
        EXPECT_EQ(WriteAcked(cmdWriteSettingsKvo, 117, 2), c.result);
        EXPECT_EQ(Form2.LastComError, c.code);
        EXPECT_EQ(DataBytesSent(sim->SentBytes()), c.dataBytes);
        // The unanswered byte is the last one on the wire: no acknowledge, no abort byte.
        if (c.fault.kind == FaultKind::Silence) {
            // For 4 data bytes this is 9: the command and its acknowledge, three acknowledged
            // bytes, and the fourth byte alone.
            EXPECT_EQ(sim->SentBytes().size(), 2 + 2 * c.dataBytes - 1);
        }
        ResetCom4ForTests();
    }
}

// Pauses no PC byte follows show in when the call ends: the baud-rate pause before an answer is
// read, the status wait of the echo-delay models, the data delay. The wake's pauses show in the
// times of its bytes.
TEST_F(Com4Test, PausesBeforeAnAnswerAndAroundTheWakeByte) {
    using Timed = std::vector<std::pair<int64_t, uint8_t>>;
    struct Case {
        const char* name;
        TLoggerType model;
        bool open;
        std::function<bool()> call;
        Timed bytes; // PC bytes at ms after the call began
        // Also covers pauses after the last byte. For the acked status on model 4, 1000 + 100 puts
        // the command at 1100, the echo delay of 50 puts "U" at 1150, and BaudRatePause 2 plus
        // twice 50 ends the call at 1252.
        int64_t endsAt;
    };
    // These rows start with the port closed, so ReconnectRecorder opens it and the power-on time
    // counts as part of the call.
    const auto wake = [](TLoggerType m) { return [m] { return ReconnectRecorder(m); }; };
    // Traced for the wake on model 31: 500 power-on, 500 with RTS low, 50 wake-up and 100
    // pre-command put the 0x00 at 1150; CommandDelayMs 100 then puts command 12 at 1250.
    const std::vector<Case> cases{
        // BaudRatePause after "U" for the box models (2 ms at 4800), none for model 31.
        {"identity m2", KvoBrivoNr, true, [] { return ReadAcked(cmdReadEpId, 4); }, {{0, 10}, {0, U}}, 2},
        {"identity m4", KvoTarvoNr, true, [] { return ReadAcked(cmdReadEpId, 4); }, {{100, 10}, {200, U}}, 202},
        {"identity m31", MoorlinTDNr, true, [] { return ReadAcked(cmdReadEpId, 4); }, {{0, 10}, {0, U}}, 0},
        // The data delay comes after the pause.
        {"identity m2, data delay", KvoBrivoNr, true, [] { return ReadAcked(cmdReadEpId, 4, 2400); },
         {{0, 10}, {0, U}}, 2402},
        // 1000 ms first; after "U" the pause and, for model 4, twice the echo delay.
        {"acked status m2", KvoBrivoNr, true, [] { return SendAckedStatusCommand(cmdClearRam); },
         {{1000, 13}, {1000, U}}, 1002},
        {"acked status m4", KvoTarvoNr, true, [] { return SendAckedStatusCommand(cmdClearRam); },
         {{1100, 13}, {1150, U}}, 1252},
        {"acked status m31", MoorlinTDNr, true, [] { return SendAckedStatusCommand(cmdClearRam); },
         {{1000, 13}, {1000, U}}, 1000},
        // Power-on 500, then CommandDelayMs 100 after the answered 0x00. Model 4 waits its
        // pre-command delay before the 0x00 and before command 12; model 31 pulses (500 + 50)
        // and waits the pre-command delay before the 0x00 only.
        {"wake m2", KvoBrivoNr, false, wake(KvoBrivoNr), {{500, 0}, {600, 12}}, 600},
        {"wake m4", KvoTarvoNr, false, wake(KvoTarvoNr), {{600, 0}, {800, 12}}, 800},
        {"wake m31", MoorlinTDNr, false, wake(MoorlinTDNr), {{1150, 0}, {1250, 12}}, 1250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.model, c.open);
        const int64_t start = clock->NowMs();
        EXPECT_TRUE(c.call()) << static_cast<int>(Form2.LastComError);
        Timed bytes;
        // The record holds absolute clock times; taking off the start makes them comparable with
        // the table.
        for (const auto& [t, b] : sim->SentBytesTimed())
            bytes.emplace_back(t - start, b);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(clock->NowMs() - start, c.endsAt);
        ResetCom4ForTests();
    }
}

// A Cancel while a primitive waits for an answer: whatever is missing, the code is "Esc activation".
TEST_F(Com4Test, AbortTurnsAMissingOrShortAnswerIntoCancelled) {
    const auto status = [](recsim::Engine& e) {
        e.SetCommandForm(cmdClearRam, recsim::CommandForm{recsim::Form::Status});
    };
    struct Case {
        const char* name;
        std::function<void(recsim::Engine&)> prepare;
        std::function<bool()> call;
        // Each byte goes out in a write of its own, so this counts bytes on the wire. Byte 3 of
        // the acked write is the seventh: command, "U", two bytes each with its "U", then the byte
        // itself.
        std::size_t abortAfter; // the PC write after which Cancel is pressed
        Bytes wire;
    };
    // Apart from the wake row, Cancel is pressed right after the last byte expected on the wire,
    // so any further byte would fail the comparison.
    const std::vector<Case> cases{
        {"status, echo only", [&](auto& e) { status(e); e.AddFault({FaultKind::Silence, 13, 1, 1}); },
         [] { return SendStatusCommand(cmdClearRam); }, 1, {13}},
        {"acked status, no status", [](auto& e) { e.AddFault({FaultKind::Silence, 13, 1, 1}); },
         [] { return SendAckedStatusCommand(cmdClearRam); }, 2, {13, U}},
        {"no-ack read, no echo", [](auto& e) { e.AddFault({FaultKind::Silence, 12, 1, 0}); },
         [] { return ReadNoAck(cmdWake, 1); }, 1, {12}},
        {"acked read, short data", [](auto& e) { e.AddFault({FaultKind::Silence, 10, 1, 3}); },
         [] { return ReadAcked(cmdReadEpId, 4); }, 2, {10, U}},
        {"echoed write, byte 3 unanswered", [](auto& e) { e.AddFault({FaultKind::Silence, 22, 1, 3}); },
         [] { return WriteEchoed(cmdWritePcClock, 6, 1, true); }, 5, {22, U, 0x11, 0x12, 0x13}},
        {"acked write, byte 3 unanswered", [](auto& e) { e.AddFault({FaultKind::Silence, 15, 1, 3}); },
         [] { return WriteAcked(cmdWriteSettingsKvo, 117, 2); }, 7, {15, U, 0x11, U, 0x12, U, 0x13}},
        // The remaining wake bytes still go out, without their pauses.
        {"wake, no answer", [](auto& e) { e.AddFault({FaultKind::Silence, 0, 0, 0}); },
         [] { return ReconnectRecorder(KvoBrivoNr); }, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(KvoBrivoNr);
        c.prepare(*engine);
        Fill(117);
        std::size_t writes = 0;
        // Set after Start, so the count begins with the tested call. The equality makes Cancel
        // fire once, even when more writes follow, as they do in the wake row.
        afterWrite = [&writes, &c] {
            if (++writes == c.abortAfter)
                Delay.Abort();
        };
        EXPECT_FALSE(c.call());
        // Without the Cancel these faults would end as timeouts; the cancelled code must win over
        // them.
        EXPECT_EQ(Form2.LastComError, rceCancelled);
        EXPECT_EQ(sim->SentBytes(), c.wire);
        // The hook refers to locals of this loop pass while the member lives on, so it is cleared
        // before they go.
        afterWrite = nullptr;
        ResetCom4ForTests();
    }
}

// With both options off, the wrong echo of byte 5 neither fails the write nor brings out the abort
// byte. It takes a box model without the cable, as others turn the check back on.
TEST_F(Com4Test, GarbledEchoWithTheCheckOffIsAcknowledged) {
    Start(KvoBrivoNr);
    Fill(117);
    DataEchoCheck = false;
    DataEchoReadBack = false;
    engine->AddFault({FaultKind::GarbleIn, 15, 1, 5});
    EXPECT_TRUE(WriteAcked(cmdWriteSettingsKvo, 117, 2));
    EXPECT_EQ(sim->SentBytes().back(), U);
}

// WriteAcked changes the global echo options itself, depending on the model and the cable setting,
// and leaves them changed. The loop checks the choice for each model, and the part after it that
// the choice stays.
TEST_F(Com4Test, AckedWriteForcesTheEchoOptionsOffTheBoxAndTheyPersist) {
    struct Case {
        TLoggerType model;
        bool cable;
        bool check, readBack; // after the write, both options having been off
    };
    const std::vector<Case> cases{
        {KvoBrivoNr, false, false, false}, // a box model keeps the user's choice
        {KvoBrivoNr, true, true, true},    // unless it uses the cable
        {MoorlinTDNr, false, true, false}, // fast-cable models never read the copy back
        {PTFumaroNr, false, true, false},
        {MoorlinMiniNr, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        Start(c.model);
        VornComCable = c.cable;
        // Both start off, so a true after the call can only come from WriteAcked.
        DataEchoCheck = false;
        DataEchoReadBack = false;
        Fill(1);
        // The return value is left unchecked, since the failure is expected; the case is about the
        // options alone.
        WriteAcked(0xEE, 1, 1); // not a command: fails at the echo, after the options were set
        EXPECT_EQ(DataEchoCheck, c.check);
        EXPECT_EQ(DataEchoReadBack, c.readBack);
        ResetCom4ForTests();
        // The part after the loop needs a box model without the cable, where WriteAcked leaves the
        // options alone.
        VornComCable = false;
    }
    // They persist across a model change.
    Start(MoorlinTDNr);
    // A count of 0 still sets the options. The last loop case left both on, so the read-back found
    // off at the end was turned off by this call.
    WriteAcked(0xEE, 0, 1);
    ResetCom4ForTests();
    Start(KvoBrivoNr);
    WriteAcked(0xEE, 0, 1);
    EXPECT_TRUE(DataEchoCheck);
    EXPECT_FALSE(DataEchoReadBack);
}

// The simulated command answers each byte with a single echo. If one of these modes waited for a
// second copy, as mode 2 does, the write would time out.
TEST_F(Com4Test, ModesOtherThanTwoReadOneEcho) {
    for (uint8_t mode : {0, 1, 7}) {
        SCOPED_TRACE(mode);
        Start(KvoBrivoNr);
        recsim::CommandForm f{recsim::Form::WriteAcked, 3};
        engine->SetCommandForm(cmdUpdateSettings, f);
        Fill(3);
        EXPECT_TRUE(WriteAcked(cmdUpdateSettings, 3, mode));
        EXPECT_EQ(sim->SentBytes(), AckedWire(14, {0x11, 0x12, 0x13}));
        ResetCom4ForTests();
    }
}

TEST_F(Com4Test, IoBufferGrowsForLongReadsAndRefusesLongWrites) {
    Start(KvoBrivoNr);
    // Made too small on purpose: 349 bytes fill positions 1 to 349 and need 350 slots, so the read
    // has to enlarge the buffer before it stores them.
    Form2.IoBuffer.assign(LoggerImageSize(KvoBrivoNr), 0); // RidLength + 1 = 320 slots
    ASSERT_TRUE(ReadAcked(cmdReadRam, 349));
    EXPECT_GE(Form2.IoBuffer.size(), 350u);

    // Back to the model's normal size. A read may enlarge the buffer, but a write whose count goes
    // past its end must be refused, and before the command byte is sent, so the recorder is not
    // left waiting for data.
    SizeIoBuffer(KvoBrivoNr);
    // Drops the bytes of the read above, so that the empty record at the end speaks for the two
    // refused writes.
    sim->ClearEvents();
    EXPECT_FALSE(WriteAcked(cmdWriteSettingsKvo, 350, 2)); // positions 1..350 need 351 slots
    EXPECT_EQ(Form2.LastComError, rceWrongData);
    EXPECT_FALSE(WriteEchoed(cmdWritePcClock, 350, 1, true));
    EXPECT_EQ(Form2.LastComError, rceWrongData);
    EXPECT_TRUE(sim->SentBytes().empty());
}

// The count of 103680 is more than 16 bits can hold, so a narrower counter anywhere on the path
// would cut the data short. The buffer has one slot more, for the unused position 0.
TEST_F(Com4Test, LargeScheduleWriteCarriesAllBytes) {
    Start(PTFumaroNr);
    Form2.IoBuffer.assign(103681, 0);
    for (uint32_t i = 1; i <= 103680; ++i)
        Form2.IoBuffer[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(WriteAcked(cmdFumaroWriteSchedule, 103680, 1));
    // Checks what the recorder received and not what the PC sent; the size comes first, so the
    // comparison below covers the whole block.
    const Bytes& got = engine->State().received[cmdFumaroWriteSchedule];
    ASSERT_EQ(got.size(), 103680u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), Form2.IoBuffer.begin() + 1));
}

TEST_F(Com4Test, AbortEndsAReadOnASilentRecorderWithCancelled) {
    clock.reset(); // the system clock: the worker really waits
    Start(KvoBrivoNr, true, Silent(true));
    // Longer than the 30 s the helper waits, so a read that returns in time was ended by the abort
    // and not by its own timeout.
    Form2.Timings.ReadTimeoutMs = 60000;
    // Empty if the read did not return in time; otherwise the read's result and its error code.
    const auto result = AbortedIdentityRead();
    ASSERT_TRUE(result) << "the read still blocked 30 s after the abort";
    EXPECT_EQ(*result, std::make_pair(false, rceCancelled));
}

TEST_F(Com4Test, ReconnectWakesWithAtMostThreeZeroBytes) {
    // Asleep recorder: the first 0x00 wakes it, command 12 answers 2.
    Start(KvoBrivoNr, false);
    // ReconnectRecorder opens the port itself here, as Start left it closed.
    ASSERT_TRUE(ReconnectRecorder(KvoBrivoNr));
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(sim->SentBytes(), (Bytes{0x00, 12}));

    // The rows show that a box model keeps its port open and powered after a failed wake, while
    // the cable model closes it. Command 12 goes out only once a 0x00 has been answered, so a
    // silent recorder sees three zeros and nothing else.
    struct Case {
        const char* name;
        TLoggerType model;
        bool silent;
        std::optional<Fault> fault;
        TRecorderComError code;
        Bytes wire;
        bool portOpen;
    };
    const std::vector<Case> cases{
        {"box, silent", KvoBrivoNr, true, {}, rceEchoTimeout, {0, 0, 0}, true},
        {"cable, silent", MoorlinTDNr, true, {}, rceEchoTimeout, {0, 0, 0}, false},
        {"not ready", KvoBrivoNr, false, Fault{FaultKind::GarbleOut, 12, 1, 1}, rceWrongData, {0, 12}, true},
        {"no wake answer", MoorlinTDNr, false, Fault{FaultKind::Silence, 12, 1, 0}, rceEchoTimeout, {0, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset at the top of the loop, because the part above left its port open; the last case
        // is closed by TearDown.
        ResetCom4ForTests();
        // Set to online first, so that the false checked below has to come from the failed wake.
        CurrentRecorder().RecorderOnline = true;
        shell.offlineCalls = 0;
        Start(c.model, false, Silent(c.silent));
        if (c.fault)
            engine->AddFault(*c.fault);
        EXPECT_FALSE(ReconnectRecorder(c.model));
        EXPECT_EQ(Form2.LastComError, c.code);
        EXPECT_EQ(sim->SentBytes(), c.wire);
        EXPECT_EQ(Form2.ComPort() != nullptr, c.portOpen);
        EXPECT_EQ(Form2.PortPowered, c.portOpen);
        // A recorder that answered with the wrong status is left out here: its online state is not
        // checked.
        if (c.code != rceWrongData) {
            EXPECT_GE(shell.offlineCalls, 1);
            EXPECT_FALSE(CurrentRecorder().RecorderOnline);
        }
    }
}

TEST_F(Com4Test, OpeningRaisesTheLinesByModelAndPulsesPowerCycleModels) {
    using K = SimLinkEvent::Kind;
    // Keeps only changes of DTR and RTS, with their times, and drops the other events. It reads
    // sim at each call, so it also works after the second Start.
    const auto lineEvents = [this] {
        std::vector<std::tuple<int64_t, K, uint32_t>> out;
        for (const SimLinkEvent& e : sim->Events())
            if (e.kind == K::Dtr || e.kind == K::Rts)
                out.emplace_back(e.timeMs, e.kind, e.value);
        return out;
    };
    Start(KvoBrivoNr, false);
    int64_t t0 = clock->NowMs();
    ASSERT_TRUE(OpenComPortWithWakePulse(KvoBrivoNr));
    // Box model without the cable: DTR off, RTS powers the box; then PowerOnDelayMs.
    EXPECT_EQ(lineEvents(), (std::vector<std::tuple<int64_t, K, uint32_t>>{{t0, K::Dtr, 0}, {t0, K::Rts, 1}}));
    EXPECT_EQ(clock->NowMs() - t0, 500);
    EXPECT_TRUE(Form2.PortPowered);
    // Checked before the second Start, since the names pile up over the whole test.
    EXPECT_EQ(portNames, QStringList{"/dev/ttyS0"});

    ResetCom4ForTests();
    Start(MoorlinTDNr, false);
    t0 = clock->NowMs();
    ASSERT_TRUE(OpenComPortWithWakePulse(MoorlinTDNr));
    // 500 ms power-on, RTS low for InterruptPulseMs 500, lines up, InterruptWakeupMs 50.
    EXPECT_EQ(lineEvents(), (std::vector<std::tuple<int64_t, K, uint32_t>>{{t0, K::Dtr, 1},
                                                                           {t0, K::Rts, 1},
                                                                           {t0 + 500, K::Rts, 0},
                                                                           {t0 + 1000, K::Dtr, 1},
                                                                           {t0 + 1000, K::Rts, 1}}));
    // 500 power-on, 500 pulse and 50 wake-up.
    EXPECT_EQ(clock->NowMs() - t0, 1050);

    PowerOffPort();
    EXPECT_FALSE(Form2.PortPowered);
    EXPECT_NE(Form2.ComPort(), nullptr); // the port stays open
}

// Whether no port is chosen or the link refuses to open, the caller sees the same state: device
// error, power flag off, a single offline report and no port object.
TEST_F(Com4Test, PortThatCannotBeOpenedGivesDeviceError) {
    struct Case {
        const char* name;
        QString port;
        bool linkFails;
    };
    for (const Case& c : {Case{"no port", "0", false}, Case{"refused", "ttyUSB0", true}}) {
        SCOPED_TRACE(c.name);
        Start(KvoBrivoNr, false);
        Form2.ComPortNumber = c.port;
        if (c.linkFails)
            sim->SetOpenFails("busy");
        shell.offlineCalls = 0;
        // Set by hand, so the test shows that a failed open clears it.
        Form2.PortPowered = true;
        EXPECT_FALSE(OpenComPort(KvoBrivoNr));
        EXPECT_EQ(Form2.LastComError, rceDeviceError);
        EXPECT_FALSE(Form2.PortPowered);
        EXPECT_EQ(shell.offlineCalls, 1);
        EXPECT_EQ(Form2.ComPort(), nullptr);
        // Closing must work with no port open, and more than once in a row.
        EXPECT_NO_THROW(CloseComPort());
        EXPECT_NO_THROW(CloseComPort());
        ResetCom4ForTests();
    }
}

// The device error of a failed open names the port and the reason; a later open that works
// forgets it, and other faults never carry it.
TEST_F(Com4Test, DeviceErrorNamesThePortAndWhy) {
    // Lines of the text are separated by a carriage return. The prefix ends with one, so an error
    // with neither message nor reason ends with it too.
    const QString fault = "Device error\rUnable to access the communication port\r";
    Start(KvoBrivoNr, false);
    const struct {
        QString port;
        QString message;
        QString text;
    } cases[] = {
        {"0", "", fault + "No communication port is chosen."},
        {"ttyUSB0", "", fault + "/dev/ttyUSB0: sim: busy"},
        {"/dev/pts/7", "Port disable /Power off!", fault + "Port disable /Power off!\r/dev/pts/7: sim: busy"},
    };
    // The simulator adds its "sim: " before this text. The row with port "0" does not show it,
    // because no link is tried there.
    sim->SetOpenFails("busy");
    // There is no reset between the rows, so each failed open also has to replace the reason kept
    // from the one before.
    for (const auto& c : cases) {
        Form2.ComPortNumber = c.port;
        EXPECT_FALSE(OpenComPort(KvoBrivoNr));
        EXPECT_EQ(CommErrorText(c.message), c.text) << c.port.toStdString();
    }
    // The fault of the last open is still kept here, yet a timeout must not show it.
    Form2.LastComError = rceDataTimeout;
    EXPECT_EQ(CommErrorText("Reading ID"), "Timeout on Data\rCheck the hardware/com-settings\rReading ID");

    sim->SetOpenFails({});
    ASSERT_TRUE(OpenComPort(KvoBrivoNr));
    EXPECT_EQ(LastPortFault(), QString());
    // Set by hand after an open that worked, so the text has no reason to add.
    Form2.LastComError = rceDeviceError;
    EXPECT_EQ(CommErrorText(QString()), fault);
}

TEST_F(Com4Test, UsbDeviceSkipsTheSerialPortAndUnforcedWaits) {
    Start(KvoTarvoNr, false);
    // Hands out a link that is already open, since the USB path is not expected to open a serial
    // port. The chosen device itself goes unused.
    Form2.SetUsbLinkFactory([this](std::shared_ptr<ICommunicationDevice>) -> std::unique_ptr<ILink> {
        sim->Open(0);
        return std::make_unique<ForwardLink>(*sim);
    });
    Form2.SetUsbDeviceChooser([] { return std::make_shared<NullUsbDevice>(); });
    ASSERT_TRUE(Form2.SelectUsbDevice());
    // With no serial port to raise the lines, the test powers and wakes the simulated recorder
    // directly.
    engine->SetRts(clock->NowMs(), true);
    engine->State().awake = true;

    const int64_t t0 = clock->NowMs();
    EXPECT_TRUE(OpenComPort(KvoTarvoNr));
    // No call of the serial factory means that no serial port was opened.
    EXPECT_EQ(linksMade, 0);
    EXPECT_EQ(clock->NowMs(), t0); // no power-on delay

    // Model 4 would wait 100 + 50 + 50 + BaudRatePause; over USB only the data delay remains.
    ASSERT_TRUE(ReadAcked(cmdReadEpId, 4, 2400));
    // Over the serial port the same read on this model would take 100 + 50 + 50 + 2 + 2400 = 2602
    // ms.
    EXPECT_EQ(clock->NowMs() - t0, 2400);
    EXPECT_EQ(Form2.IoBuffer[1], engine->State().idCode);

    Form2.SetUsbDeviceChooser([] { return std::shared_ptr<ICommunicationDevice>(); });
    EXPECT_FALSE(Form2.SelectUsbDevice()); // a cancelled choice leaves none
    EXPECT_FALSE(Form2.UsesUsbDevice());
}

// Sends link errors the whole way, from the simulator through ForwardLink and the command layer to
// the message box. The overrun comes while nothing is busy and must be dropped, not kept for
// later.
TEST_F(Com4Test, PortErrorReportsReachTheBoxWhileBusy) {
    auto boxes = RecordingPresenter::Install();
    Start(KvoBrivoNr);
    sim->RaiseError(TLinkError::Overrun);
    Form2.CommBusy = true;
    sim->RaiseError(TLinkError::InputOverflow);
    // The box comes through the event loop, so events are run until it shows, for at most 20
    // rounds so that a failure cannot hang the test.
    for (int i = 0; i < 20 && boxes->CallCount() < 1; ++i)
        QCoreApplication::processEvents();
    const auto calls = boxes->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Text, "An Input buffer overflow has occured");
    // This fixture's TearDown leaves the presenter alone, so the test puts it back itself.
    ResetMessagePresenter();
}

// A positive number counts ports from one, so "4" becomes /dev/ttyS3. Zero, a negative number or
// an empty text means no port. Other names lose the spaces around them and get /dev/ in front
// unless they are full paths.
TEST(ComPortNames, ResolveToDevices) {
    const std::vector<std::pair<QString, QString>> cases{
        {"0", ""}, {"", ""}, {"-2", ""}, {"1", "/dev/ttyS0"}, {"4", "/dev/ttyS3"},
        {"ttyUSB0", "/dev/ttyUSB0"}, {"/dev/pts/4", "/dev/pts/4"}, {" ttyACM1 ", "/dev/ttyACM1"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ComPortDeviceName(in), out) << in.toStdString();
}

// Fixture for the texts of message boxes, with no simulator behind it: opening a port here goes to
// the real serial link. The recording presenter keeps each box for inspection, and TearDown also
// undoes the application folder a test may have set.
class Com4Boxes : public ::testing::Test {
protected:
    void SetUp() override { ResetCom4ForTests(); }
    void TearDown() override {
        ResetMessagePresenter();
        ResetCom4ForTests();
        AppPaths::reset();
    }
    std::shared_ptr<RecordingPresenter> boxes = RecordingPresenter::Install();
};

TEST_F(Com4Boxes, CommErrorShowsTitleHintAndMessage) {
    // The position in this table is the numeric value of the error code, since the loop below
    // casts the index. A code inserted in the middle of the enum has to be inserted here at the
    // same place.
    const std::array<std::pair<const char*, const char*>, 11> lines{{
        {"OK", "Communication OK"},
        {"Wrong Command echo", "Check the recorder or type def."},
        {"Timeout on Command Echo", "Check the hardware/com-settings"},
        {"Timeout on Data", "Check the hardware/com-settings"},
        {"Wrong Data", "Check the hardware connections"},
        {"Esc activation", "Communication is terminated"},
        {"File creation error", "Check the path definition"},
        {"Receive error", "Check the hardware/com-settings"},
        {"Device error", "Unable to access the communication port"},
        {"Receive CRC-errors > 30", "Check the communication box/cable"},
        {"Recorder CLK init. error", "Check the com box/cable and recorder"},
    }};
    // All boxes are raised first and then checked, so the count also proves one box for each code.
    // No open has failed in this test, so the device error has no reason line.
    for (int code = 0; code < 11; ++code) {
        Form2.LastComError = static_cast<TRecorderComError>(code);
        ShowCommError("Reading ID");
    }
    const auto calls = boxes->Calls();
    ASSERT_EQ(calls.size(), 11u);
    for (int code = 0; code < 11; ++code) {
        EXPECT_EQ(calls[code].Caption, "Communication Fault!");
        EXPECT_EQ(calls[code].Text, QString(lines[code].first) + "\r" + lines[code].second + "\rReading ID");
        // The flags hold several settings at once; the mask picks out the icon before comparing.
        EXPECT_EQ(calls[code].Flags & MB_ICONMASK, MB_ICONERROR);
        EXPECT_TRUE(calls[code].Flags & MB_SETFOREGROUND);
    }
}

// On the real serial port the reason is the system's own.
TEST_F(Com4Boxes, AMissingDeviceIsNamedWithTheSystemsReason) {
    // A path inside a new empty folder is certain not to exist, so the system's reason is the same
    // on each run.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Form2.ComPortNumber = folder.filePath("no-such-port");
    EXPECT_FALSE(OpenComPort(KvoBrivoNr));
    ShowCommError("Port disable /Power off!");
    ASSERT_EQ(boxes->CallCount(), 1u);
    EXPECT_EQ(boxes->Calls()[0].Text, "Device error\rUnable to access the communication port\r"
                                      "Port disable /Power off!\r" +
                                          Form2.ComPortNumber + ": No such file or directory");
}

// Every "Device error" box also goes to the application log, its lines as the log's lines and
// without the question the box asks; the other faults' boxes are only shown.
TEST_F(Com4Boxes, DeviceErrorBoxesAreLoggedAsShown) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Has to come before the first box, so that the log is written into the temporary folder.
    AppPaths::setRoot(root.path());
    const QString missing = root.filePath("no-such-port");
    Form2.ComPortNumber = missing;
    EXPECT_FALSE(OpenComPort(KvoBrivoNr));
    ShowCommError("Port disable /Power off!");
    // IDOK is the recording presenter's answer, though the box offers yes and no. With an empty
    // message the reason follows the fault text directly, and the question comes after a blank
    // line.
    EXPECT_EQ(CommErrorBox(QString(), "Search the other serial ports?", MB_YESNO | MB_ICONERROR), IDOK);
    Form2.LastComError = rceDataTimeout;
    ShowCommError("Reading ID");
    ASSERT_EQ(boxes->CallCount(), 3u);
    const QString fault = "Device error\rUnable to access the communication port\r";
    const QString reason = missing + ": No such file or directory";
    EXPECT_EQ(boxes->Calls()[1].Text, fault + reason + "\r\rSearch the other serial ports?");
    EXPECT_EQ(boxes->Calls()[1].Caption, "Communication Fault!");
    EXPECT_EQ(boxes->Calls()[1].Flags & MB_TYPEMASK, MB_YESNO);

    QFile log(EventLog::LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QString lines = QString::fromLatin1(log.readAll());
    // The time of each entry differs from run to run, so it is replaced by a fixed mark. The
    // multiline option lets the pattern match at the start of every line and not just the first.
    lines.replace(QRegularExpression("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]",
                                     QRegularExpression::MultilineOption),
                  "[time]");
    // Two entries for three boxes: the timeout is absent, and so is the question of the second
    // box. Each carriage return of the box text has become a full line end.
    EXPECT_EQ(lines.toStdString(), ("[time]Device error\r\nUnable to access the communication port\r\n"
                                    "Port disable /Power off!\r\n" + reason +
                                    "\r\n"
                                    "[time]Device error\r\nUnable to access the communication port\r\n" +
                                    reason + "\r\n")
                                       .toStdString());
}

// Errors reported while no communication is running are dropped; during one, each report gives its
// own box, in the order they came.
TEST_F(Com4Boxes, LinkErrorsShowOnlyWhileBusy) {
    ComPortError(TLinkError::Overrun);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes->CallCount(), 0u);

    Form2.CommBusy = true;
    ComPortError(TLinkError::Overrun);
    ComPortError(TLinkError::InputOverflow);
    for (int i = 0; i < 20 && boxes->CallCount() < 2; ++i)
        QCoreApplication::processEvents();
    const auto calls = boxes->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Caption, "Communication device error");
    EXPECT_EQ(calls[0].Text, "An overrun has occured");
    EXPECT_EQ(calls[1].Text, "An Input buffer overflow has occured");
    EXPECT_EQ(calls[1].Flags & MB_ICONMASK, MB_ICONERROR);
}

} // namespace
