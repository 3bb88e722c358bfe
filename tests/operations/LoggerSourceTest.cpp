// The recorder data source against the simulated recorder on virtual time.
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "operations/LoggerSource.h"

#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "recsim/Presets.h"
#include "support/FakeShell.h"
#include "support/SimLink.h"
#include "support/SimRecorder.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;
using recsim::Fault;
using recsim::FaultKind;

// Checks that a logger source returns exactly the two scripted reply bytes, and nothing when the
// exchange breaks off. Start builds a new clock, simulated recorder and link for one serial
// number, and that number decides between the acknowledged and the legacy protocol. A test then
// creates a source, calls Read, and compares the bytes, the wire traffic or the last communication
// error. Logger, recorder and port are global state, so TearDown resets them for the next test.
constexpr uint8_t U = AckByte;

class LoggerSourceTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetCom4ForTests(); // the link goes before the engine it talks to
        engine.reset();
        clock.reset();
        ResetCurrentLogger();
        ResetGlobalVariables();
    }

    // An awake model-0 recorder on an open port; serials below 550 speak the legacy protocol.
    void Start(uint16_t serial) {
        // Start runs several times within one test, so the link of the former case has to go
        // before the engine is replaced.
        ResetCom4ForTests();
        engine.reset();
        clock.emplace();
        ResetGlobalVariables();
        CreateCurrentLogger({MoorlinMiniNr, KvoBrivoNr});
        CurrentLogger->SetLoggerType(MoorlinMiniNr);
        CurrentLogger->SetSerialNumber(serial);
        CurrentRecorder().LegacyProtocol = serial <= 549;
        SizeIoBuffer(MoorlinMiniNr);
        recsim::PresetOptions preset;
        preset.model = MoorlinMiniNr;
        preset.serial = serial;
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset));
        engine->State().replies[cmdOnlineSample2] = {0x12, 0x34};
        ASSERT_TRUE(OpenPortOnSimRecorder(engine, sim, MoorlinMiniNr));
    }

    FakeShell shell;
    std::optional<VirtualClockScope> clock;
    std::unique_ptr<recsim::Engine> engine;
    // Not owned here. Each Start hands it to the port opening again, so a pointer kept from an
    // earlier case must not be used.
    SimLink* sim = nullptr;
};

TEST_F(LoggerSourceTest, DeviceCodeChoosesTheAcknowledgedOrTheLegacyRead) {
    struct Case {
        const char* name;
        uint16_t serial;
        uint8_t deviceCode;
        Bytes wire;
    };
    // Both reads send the same command byte; the acknowledged one adds U after it, the legacy one
    // sends nothing more.
    const Case cases[] = {
        {"current recorder", 1234, 28, Bytes{2, U}},
        {"legacy recorder", 500, 29, Bytes{2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.serial);
        ASSERT_EQ(CurrentLogger->GetDeviceCode(), c.deviceCode);
        const auto source = NewOnlineLoggerSource(CurrentLogger->GetDeviceCode());
        ASSERT_TRUE(source);
        EXPECT_EQ(source->Read(), (Bytes{0x12, 0x34}));
        EXPECT_EQ(sim->SentBytes(), c.wire);
    }
    // Only model 0 has an online source.
    for (uint8_t code : {uint8_t{13}, uint8_t{14}, uint8_t{31}, uint8_t{34}})
        EXPECT_FALSE(NewOnlineLoggerSource(code)) << int(code);
}

TEST_F(LoggerSourceTest, FailedReadGivesNoBytesAtAll) {
    struct Case {
        const char* name;
        Fault fault;
        TRecorderComError error;
    };
    // Silence ends as an echo timeout. With one byte of two the echo has passed, so the error is a
    // data timeout, and the byte that did arrive must not be returned.
    const Case cases[] = {
        {"no answer", Fault{FaultKind::Silence, cmdOnlineSample2, 1, 0}, rceEchoTimeout},
        {"one byte of two", Fault{FaultKind::ShortReply, cmdOnlineSample2, 1, 1}, rceDataTimeout},
    };
    for (bool acknowledge : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (acknowledge ? " acked" : " no ack"));
            // The serial has to fit the flag, because Start derives LegacyProtocol from it: 1234
            // gives false, 500 gives true.
            Start(acknowledge ? 1234 : 500);
            // Added after Start, which would otherwise throw the fault away with the old engine.
            engine->AddFault(c.fault);
            const auto source = NewLoggerSource(cmdOnlineSample2, 2, acknowledge);
            EXPECT_TRUE(source->Read().empty());
            EXPECT_EQ(Form2.LastComError, c.error);
        }
    }
}

TEST_F(LoggerSourceTest, EarlierResultKeepsItsBytes) {
    for (bool acknowledge : {true, false}) {
        SCOPED_TRACE(acknowledge ? "acked" : "no ack");
        Start(acknowledge ? 1234 : 500);
        const auto source = NewLoggerSource(cmdOnlineSample2, 2, acknowledge);
        const Bytes first = source->Read();
        // The reply changes between the reads, so a first result tied to the source's later data
        // would show up below.
        engine->State().replies[cmdOnlineSample2] = {0x56, 0x78};
        const Bytes second = source->Read();
        EXPECT_EQ(first, (Bytes{0x12, 0x34}));
        EXPECT_EQ(second, (Bytes{0x56, 0x78}));
    }
}

} // namespace
