// The flash erase before a start, against the simulated recorder's flash on virtual time.
#include "core/ConnectionOptions.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "sequence/MemoryErase.h"

#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "platform/Clock.h"
#include "recsim/Presets.h"
#include "support/AllModels.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QString>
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

// Runs TMemoryErase against a simulated recorder and checks what it leaves in the flash counters,
// the window lines, the report codes and the message boxes. Start builds the engine, opens the
// port through a ForwardLink to a SimLink on that engine, and Erase then runs the erase with the
// fixture's sink and services. Faults name a command and the occurrence of it that goes wrong, and
// must be added after Start, which makes a new engine. A test with several cases resets Com4
// between them and takes a fresh sink.
class EraseServices final : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return two; }
    void EstimateNmsDuration(uint8_t) override {}
    bool AskTemplateDescription() override { return false; }
    // Hands out the member itself, so the tests can read in counters where an erase stopped.
    // Unlike the sink, the services are not renewed between the cases of one test.
    TEraseCounters& EraseCounters() override { return counters; }
    TTwoIntervalDefinitions two;
    TEraseCounters counters;
};

// The start window as the erase sees it: lines (a replace changes the last one), and the
// error reports asked for. OnReplace runs for each replaced line (a test's Cancel click).
class RecordingSink final : public IEraseSink {
public:
    void AddLine(const QString& Text) override { lines.push_back(Text); }
    // With no line yet the text is added instead, because back() on an empty list is not allowed.
    void ReplaceLastLine(const QString& Text) override {
        if (lines.empty())
            lines.push_back(Text);
        else
            lines.back() = Text;
        // Runs inside the erase and after the list has changed, so a hook can intervene between
        // two steps. An empty std::function would throw when called.
        if (OnReplace)
            OnReplace(Text);
    }
    void WriteSnmsErrorReport(int Code) override { reports.push_back(Code); }
    QStringList lines;
    std::vector<int> reports;
    std::function<void(const QString&)> OnReplace;
};

// The command layer closes the links it opens: this one forwards to the test's link.
class ForwardLink final : public ILink {
public:
    explicit ForwardLink(SimLink& target) : t_(target) {}
    bool Open(uint32_t Baud) override { return t_.Open(Baud); }
    void Close() override { t_.Close(); }
    bool IsOpen() const override { return t_.IsOpen(); }
    bool SetBaud(uint32_t Baud) override { return t_.SetBaud(Baud); }
    bool SetDtr(bool On) override { return t_.SetDtr(On); }
    bool SetRts(bool On) override { return t_.SetRts(On); }
    void Purge() override { t_.Purge(); }
    bool Write(std::span<const uint8_t> Data) override { return t_.Write(Data); }
    std::size_t Read(std::span<uint8_t> Data, int Total, int Inter) override { return t_.Read(Data, Total, Inter); }
    void Abort() override { t_.Abort(); }
    QString ErrorText() const override { return t_.ErrorText(); }

private:
    // Not owned: the command layer may destroy its ForwardLink while the fixture's SimLink and the
    // bytes it recorded live on. The SimLink must outlive every forwarder that is still used.
    SimLink& t_;
};

// The port, the current logger and the echo options are globals, so they are reset both before and
// after a test; otherwise one test's state would reach the next.
class MemoryEraseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
        CreateCurrentLogger(AllModels());
        clock.emplace();
        presenter = RecordingPresenter::Install();
    }
    void TearDown() override {
        // Done first, while sim still exists, since the command layer's link refers to it.
        ResetCom4ForTests();
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetGlobalVariables();
        // The echo options are what they were before every erase, whatever its exit.
    }

    // Readies a recorder of the given model and firmware. These two overwrite the preset's own
    // values; its other options, such as the flash chips, are kept. The model must be known to the
    // simulator, as the result of FindModel is used unchecked.
    void Start(int model, int firmware, recsim::PresetOptions preset = {}) {
        preset.model = model;
        preset.firmware = static_cast<uint8_t>(firmware);
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset));
        engine->State().memory.assign(recsim::FindModel(model)->memoryBytes, 0x00);
        sim = std::make_unique<SimLink>(*engine);
        CurrentLogger->SetLoggerType(static_cast<TLoggerType>(model));
        CurrentLogger->Firmware = static_cast<uint8_t>(firmware);
        SizeIoBuffer(static_cast<TLoggerType>(model));
        // Copied straight from the simulated recorder, since no connect is run here to read it.
        CurrentRecorder().RidImage = engine->State().rid;
        // Looks up sim when a link is opened, not now, so each opening gets a new forwarder to the
        // current SimLink.
        Form2.SetSerialLinkFactory([this](const QString&) -> std::unique_ptr<ILink> {
            return std::make_unique<ForwardLink>(*sim);
        });
        Form2.ComPortNumber = QStringLiteral("ttyS0");
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[model].Baud);
        // A failed ASSERT leaves only Start, not the calling test, and the lines below are then
        // skipped.
        ASSERT_TRUE(OpenComPort(static_cast<TLoggerType>(model)));
        engine->State().awake = true;
        // Options the erase must give back: neither is what any routine sets.
        DataEchoCheck = false;
        // Erase expects exactly this pair afterwards; change both places together.
        DataEchoReadBack = true;
    }
    // Every test erases through this helper, so the echo options are checked on success, failure
    // and cancel alike.
    int Erase() {
        TMemoryErase erase(sink, services);
        const int result = erase.EraseRecorderMemory();
        EXPECT_FALSE(DataEchoCheck) << "echo options restored";
        EXPECT_TRUE(DataEchoReadBack) << "echo options restored";
        return result;
    }
    // Matches whole lines of the final list. A line replaced meanwhile is not found; OnReplace is
    // the way to see those.
    bool HasLine(const QString& line) const { return sink.lines.contains(line); }
    // Keeps the order of the calls, so comparing the whole vector also fixes the number of boxes
    // and their sequence.
    std::vector<QString> Captions() const {
        std::vector<QString> out;
        for (const auto& c : presenter->Calls())
            out.push_back(c.Caption);
        return out;
    }
    const recsim::FlashState& Flash() const { return engine->State().flash; }

    // Members are destroyed in reverse order: sim goes before the engine it works on, and the
    // virtual clock goes last.
    std::optional<VirtualClockScope> clock;
    std::shared_ptr<RecordingPresenter> presenter;
    std::unique_ptr<recsim::Engine> engine;
    std::unique_ptr<SimLink> sim;
    EraseServices services;
    RecordingSink sink;
};

TEST_F(MemoryEraseTest, Model15ErasesPagesThenSectorsAsTheLinesSay) {
    struct Case {
        int firmware;
        int lastSector;
    };
    for (const Case c : {Case{14, 31}, Case{13, 15}}) {
        SCOPED_TRACE(c.firmware);
        sink = RecordingSink{};
        Start(15, c.firmware);
        EXPECT_EQ(Erase(), eraseDone);
        // Pages 2..255 once each, pages 0 and 1 never; sectors 1..last once, sector 0 never.
        for (int p = 0; p < 256; ++p)
            ASSERT_EQ(Flash().pageErases[static_cast<std::size_t>(p)], p >= 2 ? 1 : 0) << "page " << p;
        for (int s = 0; s < 32; ++s)
            ASSERT_EQ(Flash().sectorErases[static_cast<std::size_t>(s)], s >= 1 && s <= c.lastSector ? 1 : 0)
                << "sector " << s;
        // Two lines in all: the progress of 254 pages replaces a single line, and so does that of
        // the sectors.
        EXPECT_EQ(sink.lines, (QStringList{QStringLiteral("Erasing page:\t255  Finished OK"),
                                           QStringLiteral("Erasing sector:\t%1  Finished OK").arg(c.lastSector)}));
        EXPECT_TRUE(sink.reports.empty());
        EXPECT_EQ(services.counters.EraseLastSector, c.lastSector);
        EXPECT_EQ(LastWriteDataBytesSent(), 1u);
        // Must come before the next Start, which destroys the SimLink that the old link refers to.
        ResetCom4ForTests();
    }
}

TEST_F(MemoryEraseTest, FivePageFailuresRetryAndTheRetriesComeBackAfterASuccess) {
    Start(15, 14);
    // Page 7 is the sixth exchange of command 14: it fails five times, then succeeds; page 8
    // fails once and still has five retries.
    for (int occ = 6; occ <= 10; ++occ)
        engine->AddFault(Fault{FaultKind::EraseFail, 14, occ});
    // Pages 2 to 6 take exchanges 1 to 5 and page 7 takes 6 to 11, the last one succeeding, so
    // exchange 12 is the first try of page 8.
    engine->AddFault(Fault{FaultKind::EraseFail, 14, 12});
    EXPECT_EQ(Erase(), eraseDone);
    for (int left = 5; left >= 1; --left)
        EXPECT_TRUE(HasLine(QStringLiteral("Erasing page:\t7\tRetry --> %1").arg(left))) << left;
    // If the retries were not restored, page 7 would have used up all five and this failure would
    // end the erase.
    EXPECT_TRUE(HasLine(QStringLiteral("Erasing page:\t8\tRetry --> 5")));
    // Six tries but one erase: the simulator does not count the failed ones.
    EXPECT_EQ(Flash().pageErases[7], 1);
    EXPECT_EQ(Flash().pageErases[8], 1);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(presenter->Calls().empty());
}

TEST_F(MemoryEraseTest, TheSixthFailureEndsTheErase) {
    // Wrong second copy: the wrong-data error, the two boxes, report 19, result 0.
    Start(15, 14);
    // Six failures are the first try and its five retries.
    for (int occ = 6; occ <= 11; ++occ)
        engine->AddFault(Fault{FaultKind::EraseFail, 14, occ});
    EXPECT_EQ(Erase(), eraseFailedReported);
    EXPECT_EQ(sink.lines.back(), QStringLiteral("Erasing page:\tFault"));
    EXPECT_EQ(sink.reports, std::vector<int>{19});
    EXPECT_EQ(Captions(), (std::vector<QString>{QStringLiteral("Communication Fault!"),
                                                QStringLiteral("Page Erase: Replay error")}));
    EXPECT_EQ(services.counters.ErasePage, 7) << "the report names the failing page";
    EXPECT_EQ(engine->Occurrences(14), 11) << "six tries of page 7, nothing after";
    EXPECT_EQ(Flash().pageErases[7], 0);
}

TEST_F(MemoryEraseTest, AStalledSectorFailsWithoutABox) {
    // No second copy: a time-out, not wrong data: report 20, result 1, no box.
    Start(15, 14);
    // Sector 3 stalls on every try (one stall alone is outlived by the retries' waits).
    for (int occ = 3; occ <= 8; ++occ)
        engine->AddFault(Fault{FaultKind::EraseStall, 18, occ});
    EXPECT_EQ(Erase(), eraseFailed);
    EXPECT_EQ(sink.lines.back(), QStringLiteral("Erasing sector:\tFault"));
    EXPECT_EQ(sink.reports, std::vector<int>{20});
    EXPECT_TRUE(presenter->Calls().empty());
    EXPECT_EQ(services.counters.EraseSector, 3);
    // The pages were finished before the sectors began, which tells this fault from one in the
    // page phase.
    EXPECT_TRUE(services.counters.ErasePagesDone);
}

TEST_F(MemoryEraseTest, TwoChipsOfModel25AreEachErasedTheirWay) {
    recsim::PresetOptions two;
    two.twoFlashChips = true;
    two.flashBlocks = 100; // chip 2: blocks 0..100 one by one; chip 1 (last block 512) whole
    Start(25, 3, two);
    EXPECT_EQ(Erase(), eraseDone);
    // The arrays count chips from 0, so index 0 is chip 1.
    EXPECT_EQ(Flash().chipErases, (std::array<int, 2>{1, 0}));
    for (int b = 0; b < 256; ++b) {
        ASSERT_EQ(Flash().blockErases[1][static_cast<std::size_t>(b)], b <= 100 ? 1 : 0) << b;
        ASSERT_EQ(Flash().blockErases[0][static_cast<std::size_t>(b)], 0) << b;
    }
    EXPECT_EQ(sink.lines, (QStringList{QStringLiteral("Total Erasing Flash:\t1 3 / 180 sec"),
                                       QStringLiteral("Erasing block:\t100  Finished OK")}));

    // Model 31 with the same registers erases chip 1 only; one chip of 101 blocks goes block by block.
    ResetCom4ForTests();
    sink = RecordingSink{};
    Start(31, 3, two);
    EXPECT_EQ(Erase(), eraseDone);
    EXPECT_EQ(Flash().chipErases, (std::array<int, 2>{1, 0}));
    // Block 0 would be the first to go if chip 2 were erased block by block, as on model 25.
    EXPECT_EQ(Flash().blockErases[1][0], 0);

    ResetCom4ForTests();
    sink = RecordingSink{};
    recsim::PresetOptions one;
    one.flashBlocks = 101;
    Start(31, 3, one);
    EXPECT_EQ(Erase(), eraseDone);
    EXPECT_EQ(Flash().blockErases[0][100], 1);
    EXPECT_EQ(Flash().chipErases, (std::array<int, 2>{0, 0}));
}

TEST_F(MemoryEraseTest, WholeChipFailuresReportTheirCode) {
    struct Case {
        const char* name;
        Fault fault;
        QString lastProgress;
    };
    // "3" after the progress, and progress that stops after one second.
    for (const Case& c : {Case{"fail", Fault{FaultKind::EraseFail, 33, 1}, QStringLiteral("3 / 180")},
                          Case{"stall", Fault{FaultKind::EraseStall, 33, 1, 1}, QStringLiteral("1 / 180")}}) {
        SCOPED_TRACE(c.name);
        sink = RecordingSink{};
        // A new presenter for each case, so the check for no boxes sees only this case's calls.
        presenter = RecordingPresenter::Install();
        Start(32, 1);
        engine->AddFault(c.fault);
        QStringList progress;
        // Holds a reference to a local of this pass; the next case's fresh sink drops the hook.
        // The progress must be caught here, because the Fault line has replaced it by the time
        // Erase returns.
        sink.OnReplace = [&](const QString& t) { progress.push_back(t); };
        const int64_t t0 = Clock().NowMs();
        EXPECT_EQ(Erase(), eraseFailed);
        EXPECT_TRUE(progress.contains(QStringLiteral("Total Erasing Flash:\t1 ") + c.lastProgress + " sec"));
        EXPECT_EQ(sink.lines.back(), QStringLiteral("Total Erasing Flash:\t1\tFault"));
        EXPECT_EQ(sink.reports, std::vector<int>{22});
        EXPECT_TRUE(presenter->Calls().empty());
        EXPECT_EQ(Flash().chipErases[0], 0);
        // Made a std::string to compare the text; two char pointers would compare addresses.
        if (std::string(c.name) == "stall") {
            // 100 ms, the command, one second of progress, then 5 s of silence, noticed at the
            // end of the read running then (at most one read time-out later).
            const int64_t took = Clock().NowMs() - t0;
            EXPECT_GE(took, 1100 + 5000);
            EXPECT_LE(took, 1100 + 5000 + Form2.Timings.ReadTimeoutMs + 100);
        }
        ResetCom4ForTests();
    }
}

TEST_F(MemoryEraseTest, ACancelEndsTheEraseAsTheUnitsFault) {
    Start(15, 14);
    // The line for page 10 appears before its command is sent, so an abort at this point leaves 8
    // exchanges, pages 2 to 9, while the counter already says 10.
    sink.OnReplace = [](const QString& t) {
        if (t == QStringLiteral("Erasing page:\t10"))
            Delay.Abort();
    };
    EXPECT_EQ(Erase(), eraseFailed);
    EXPECT_EQ(sink.lines.back(), QStringLiteral("Erasing page:\tFault"));
    EXPECT_EQ(sink.reports, std::vector<int>{19});
    EXPECT_TRUE(presenter->Calls().empty()) << "a cancel is no echo error";
    EXPECT_EQ(engine->Occurrences(14), 8) << "pages 2..9 sent, page 10 never";
    EXPECT_EQ(services.counters.ErasePage, 10);
    EXPECT_EQ(Form2.LastComError, rceCancelled);
}

TEST_F(MemoryEraseTest, OtherModelsPassWithoutALine) {
    Start(2, 14);
    EXPECT_EQ(Erase(), eraseDone);
    EXPECT_TRUE(sink.lines.isEmpty());
    // Not even opening the port in Start sends a byte, so the check covers everything since the
    // link was made.
    EXPECT_TRUE(sim->SentBytes().empty());
}

} // namespace
