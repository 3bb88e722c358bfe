// The production test's flash erase against the simulated recorder's flash on virtual time:
// commands sent, the log lines, the retries, the faults with their boxes, report and port, the
// echo options, and the worker behind its window.
#include "core/ConnectionOptions.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "operations/EraseFlash.h"

#include "core/CurrentLogger.h"
#include "core/SequenceServices.h"
#include "link/Com4.h"
#include "platform/AppError.h"
#include "recsim/Presets.h"
#include "support/AllModels.h"
#include "support/RecordingPresenter.h"
#include "support/RecordingStepWindow.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

#include <optional>

namespace {

using recsim::Fault;
using recsim::FaultKind;

// Stands in for the sequence services during an erase. EraseCounters hands out a reference to the
// member here, so what the erase writes is still there for the test to read afterwards.
class EraseServices final : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return two; }
    void EstimateNmsDuration(uint8_t) override {}
    bool AskTemplateDescription() override { return false; }
    // The same counters serve each run of a test. The second pass of the clean run gets them with
    // both Done flags still set and still expects 254 page commands, so the erase must start them
    // afresh.
    TEraseCounters& EraseCounters() override { return counters; }
    // Kept in order of arrival. The tests expect code 19 for a page fault and 20 for a sector
    // fault, each with the "Erasing stopped at" sentence.
    void WriteSnmsErrorReport(int Code, const QString& State) override { reports.emplace_back(Code, State); }
    TTwoIntervalDefinitions two;
    TEraseCounters counters;
    std::vector<std::pair<int, QString>> reports;
};

// The window as the worker sees it, with every event (lines, status texts, boxes) in one order.
class RecordingSink final : public IFlashEraseSink {
public:
    // The line is stored before the throw, so it stays in the list. ThrowAtLine counts from 1 and
    // 0 switches the throw off; replaced lines do not count, as they leave the size unchanged.
    void AddLine(const QString& Text) override {
        lines.push_back(Text);
        if (ThrowAtLine && lines.size() == ThrowAtLine)
            throw AppError(QStringLiteral("The window went away"));
    }
    // With no line yet, the text is added instead, because back() on an empty list is undefined.
    void ReplaceLastLine(const QString& Text) override {
        if (lines.empty())
            lines.push_back(Text);
        else
            lines.back() = Text;
    }
    // The panel comes first, as in "status 2 PowOn". Text is filled in last, so a percent sign in
    // it is not taken for a place marker.
    void SetStatusBar(const QString& Text, int Panel) override {
        events.push_back(QStringLiteral("status %1 %2").arg(Panel).arg(Text));
    }
    QStringList lines;
    QStringList events;
    qsizetype ThrowAtLine = 0;
};

// The port owns the link its factory returns and destroys it on release. This thin forwarder is
// what it destroys, so the simulated link and its state outlive a closed port and can serve the
// next opening.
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
    std::size_t Read(std::span<uint8_t> Data, int Total, int Inter) override {
        return t_.Read(Data, Total, Inter);
    }
    void Abort() override { t_.Abort(); }
    QString ErrorText() const override { return t_.ErrorText(); }

private:
    // Not owned: the target must outlive the forwarder, so the port has to be reset before the
    // fixture replaces or destroys its SimLink.
    SimLink& t_;
};

class EraseFlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
        CreateCurrentLogger(AllModels());
        clock.emplace();
        presenter = RecordingPresenter::Install();
        // Boxes go into the same list as the status texts, which lets a test check whether the
        // port was released before or after a box appeared.
        presenter->OnShow = [this](const RecordingPresenter::Call& c) {
            sink.events.push_back("box " + c.Caption);
        };
        SetSequenceServices(&services);
    }
    // The port goes first, while the simulated link it forwards to still exists; the members are
    // destroyed after this method returns.
    void TearDown() override {
        ResetCom4ForTests();
        ResetSequenceServices();
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ETMMFWindow().Reset();
    }

    // Puts a fresh recorder of model 15 behind an open port, without running a connect. The
    // assertion inside ends this helper and not the calling test. Before a second call in one test
    // the port must be reset, since its link refers to the SimLink replaced here.
    void Start(int firmware) {
        recsim::PresetOptions preset;
        preset.model = 15;
        preset.firmware = static_cast<uint8_t>(firmware);
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset));
        // Erased flash reads 0xFF, so filling it with 0x00 makes each untouched byte
        // distinguishable from an erased one.
        engine->State().memory.assign(recsim::FindModel(15)->memoryBytes, 0x00);
        sim = std::make_unique<SimLink>(*engine);
        // Type and firmware are set by hand because no connect reads them from the recorder. The
        // firmware decides the last sector: 31 for 14, 15 for 13.
        CurrentLogger->SetLoggerType(static_cast<TLoggerType>(15));
        CurrentLogger->Firmware = static_cast<uint8_t>(firmware);
        SizeIoBuffer(static_cast<TLoggerType>(15));
        Form2.SetSerialLinkFactory(
            [this](const QString&) -> std::unique_ptr<ILink> { return std::make_unique<ForwardLink>(*sim); });
        Form2.ComPortNumber = QStringLiteral("ttyS0");
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[15].Baud);
        ASSERT_TRUE(OpenComPort(static_cast<TLoggerType>(15)));
        engine->State().awake = true;
        CurrentRecorder().RecorderOnline = true;
        // Options the erase must give back.
        DataEchoCheck = false;
        DataEchoReadBack = false;
    }
    // Runs the worker's procedure directly on the test's thread. The echo options are checked on
    // each outcome, so success, fault and exception must all restore them.
    bool Erase() {
        const bool ok = EraseFlashThreadProc(sink);
        EXPECT_FALSE(DataEchoCheck) << "echo options restored";
        EXPECT_FALSE(DataEchoReadBack) << "echo options restored";
        return ok;
    }
    // The occurrence counts exchanges of command 14 from 1, retries included. Erasing starts at
    // page 2, so without earlier failures page p is occurrence p - 1: page 5 is 4. Each failure
    // moves the later pages on by one.
    void FailPage(int occurrence, FaultKind kind = FaultKind::EraseFail) {
        engine->AddFault(Fault{kind, 14, occurrence});
    }
    const recsim::FlashState& Flash() const { return engine->State().flash; }

    // Declared first and so destroyed last: virtual time stays in force until the engine and the
    // link are gone.
    std::optional<VirtualClockScope> clock;
    std::shared_ptr<RecordingPresenter> presenter;
    std::unique_ptr<recsim::Engine> engine;
    std::unique_ptr<SimLink> sim;
    EraseServices services;
    RecordingSink sink;
};

TEST_F(EraseFlashTest, CleanRunErasesEveryPageAndSectorButTheFirst) {
    for (const auto& [firmware, lastSector] : {std::pair{14, 31}, std::pair{13, 15}}) {
        SCOPED_TRACE(firmware);
        // Assigning keeps the same object, so the presenter's hook goes on writing to this sink.
        sink = RecordingSink{};
        Start(firmware);

        EXPECT_TRUE(Erase());

        // Pages 2..255: 254 commands; sectors 1..15 (1..31 from firmware 14).
        EXPECT_EQ(engine->Occurrences(14), 254);
        EXPECT_EQ(engine->Occurrences(18), lastSector);
        for (int p = 0; p < 256; ++p)
            ASSERT_EQ(Flash().pageErases[static_cast<std::size_t>(p)], p >= 2 ? 1 : 0) << "page " << p;
        EXPECT_EQ(Flash().sectorErases[0], 0);
        // Pages 0 and 1 keep their bytes; everything after them is erased.
        const auto& memory = engine->State().memory;
        const std::size_t kept = 2 * recsim::kFlashPageBytes;
        EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + kept, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(memory.begin() + kept, memory.end(), [](uint8_t b) { return b == 0xFF; }));
        EXPECT_EQ(sink.lines,
                  (QStringList{"Erasing page:\t255  Finished OK",
                               QStringLiteral("Erasing sector:\t%1  Finished OK").arg(lastSector)}));
        // The counter holds the number of the last page, not the 254 pages erased.
        EXPECT_EQ(services.counters.ErasePage, 255);
        EXPECT_EQ(services.counters.EraseSector, lastSector);
        EXPECT_TRUE(services.counters.ErasePagesDone && services.counters.EraseSectorsDone);
        EXPECT_TRUE(services.reports.empty());
        EXPECT_TRUE(presenter->Calls().empty());
        // The port stays open and powered, the status bar untouched.
        EXPECT_NE(Form2.ComPort(), nullptr);
        EXPECT_TRUE(sink.events.isEmpty());
        // Drops the forwarder before the next pass replaces the SimLink it refers to.
        ResetCom4ForTests();
    }
}

TEST_F(EraseFlashTest, FourFailuresInARowAreRetriedAndScatteredOnesDoNotAddUp) {
    Start(14);
    // Page 5 is the fourth exchange of command 14: it fails four times, then succeeds. Pages 6
    // and 7 then fail four times each: eight failures since page 5's success, none five in a row.
    for (int occ = 4; occ <= 7; ++occ)
        FailPage(occ);
    // Page 5 used occurrences 4 to 7 and succeeded at 8, so page 6 fails at 9 to 12 and succeeds
    // at 13, and page 7 fails from 14 to 17.
    for (int occ = 9; occ <= 12; ++occ)
        FailPage(occ);
    for (int occ = 14; occ <= 17; ++occ)
        FailPage(occ);

    EXPECT_TRUE(Erase());

    EXPECT_EQ(engine->Occurrences(14), 254 + 12);
    // A failed try leaves the erase count alone, so five exchanges still give one erase.
    EXPECT_EQ(Flash().pageErases[5], 1);
    EXPECT_EQ(Flash().pageErases[7], 1);
    EXPECT_TRUE(presenter->Calls().empty());
}

TEST_F(EraseFlashTest, FifthWrongAnswerIsTheFaultAndKeepsThePort) {
    Start(14);
    for (int occ = 4; occ <= 8; ++occ)
        FailPage(occ);

    EXPECT_FALSE(Erase());

    EXPECT_EQ(Form2.LastComError, rceWrongData);
    // Pages 2, 3 and 4 take one exchange each, then page 5 takes five: 3 + 5 = 8.
    EXPECT_EQ(engine->Occurrences(14), 8) << "five tries of page 5, nothing after";
    EXPECT_EQ(sink.lines, (QStringList{"Erasing page:\tFault", "Erasing stopped at page 5 / 255"}));
    EXPECT_EQ(services.counters.ErasePage, 5) << "the report names the failing page";
    ASSERT_EQ(services.reports.size(), 1u);
    EXPECT_EQ(services.reports[0], std::make_pair(19, QStringLiteral("Erasing stopped at page 5 / 255")));
    // The fault box first, then the erase's own; the recorder stays connected.
    EXPECT_EQ(sink.events, (QStringList{"box Communication Fault!", "box Page Erase: Replay error"}));
    const auto calls = presenter->Calls();
    EXPECT_TRUE(calls[0].Text.endsWith("\rErasing stopped at page 5 / 255"));
    EXPECT_EQ(calls[1].Text, "Erasing Pages in the recorder failed !\rPlease retry the \"Recorder\\Start new "
                             "measurement sequence\" operation");
    EXPECT_EQ(calls[1].Flags, 0x10010);
    EXPECT_NE(Form2.ComPort(), nullptr);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
}

TEST_F(EraseFlashTest, TimeOutReleasesThePortBeforeTheFaultBox) {
    Start(14);
    // Occurrence 1 is page 2, the first one erased.
    FailPage(1, FaultKind::EraseStall);

    EXPECT_FALSE(Erase());

    // The stalled recorder stays deaf while the retries keep the line busy: no echo comes.
    EXPECT_EQ(static_cast<int>(Form2.LastComError), static_cast<int>(rceEchoTimeout));
    // The retries after the stall do not reach the recorder as further commands, so the count
    // stays at 1.
    EXPECT_EQ(engine->Occurrences(14), 1);
    EXPECT_EQ(services.reports,
              (std::vector<std::pair<int, QString>>{{19, "Erasing stopped at page 2 / 255"}}));
    // The status text before the box shows the port was already released when the box opened.
    // Unlike a wrong answer, a time-out brings no second box from the erase.
    EXPECT_EQ(sink.events, (QStringList{"status 2 PowOn", "box Communication Fault!"}));
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_TRUE(Form2.PortPowered);
}

TEST_F(EraseFlashTest, SectorFaultLeavesThePageLineFinished) {
    Start(14);
    // Sectors start at 1, so occurrence 3 of command 18 is sector 3, and 3 to 7 are its five
    // tries.
    for (int occ = 3; occ <= 7; ++occ)
        engine->AddFault(Fault{FaultKind::EraseFail, 18, occ});

    EXPECT_FALSE(Erase());

    EXPECT_EQ(sink.lines, (QStringList{"Erasing page:\t255  Finished OK", "Erasing sector:\tFault",
                                       "Erasing stopped at sector 3 / 31"}));
    EXPECT_EQ(services.reports,
              (std::vector<std::pair<int, QString>>{{20, "Erasing stopped at sector 3 / 31"}}));
    EXPECT_EQ(sink.events, (QStringList{"box Communication Fault!", "box Sector Erase: Replay error"}));
}

TEST_F(EraseFlashTest, ReadBackCheckIsOnEvenWhenTheUserSwitchedItOff) {
    Start(14);
    // The second copy of page 2 comes back wrong five times: only the forced check sees it.
    for (int occ = 1; occ <= 5; ++occ) {
        Fault f{FaultKind::GarbleOut, 14, occ};
        // The index counts from 0, so 1 is the second copy of the page number; the first arrives
        // intact.
        f.byteIndex = 1;
        engine->AddFault(f);
    }
    EXPECT_FALSE(Erase());
    EXPECT_EQ(Form2.LastComError, rceWrongData);
    EXPECT_EQ(sink.lines.back(), "Erasing stopped at page 2 / 255");
}

// The page and sector erase that the production test and the start both run, by each one's
// retry rule: the tries a unit gets before its fault, what a retry shows, and a phase already
// done is skipped.
TEST_F(EraseFlashTest, SharedPageAndSectorEraseByEachRetryRule) {
    // The tries include the first one: the start's 6 are one attempt and five retries.
    struct Case {
        const char* name;
        TUnitRetryRule rule;
        int tries;
    };
    const Case cases[] = {{"production line test", ServiceEraseRetries, 5}, {"start", StartEraseRetries, 6}};
    for (const Case& c : cases) {
        for (const bool fatal : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fatal ? ": fault" : ": last try succeeds"));
            sink = RecordingSink{};
            Start(14);
            // Start switched both options off. They are set here because the shared erase is
            // called directly and not through EraseFlashThreadProc.
            DataEchoCheck = true;
            // With the fault the failures use up every try; without it the last try succeeds. For
            // the start that means occurrences 4 to 9 fail, or 4 to 8 fail and 9 succeeds.
            DataEchoReadBack = true;
            // Page 5 is the fourth exchange of command 14.
            const int failures = fatal ? c.tries : c.tries - 1;
            for (int occ = 4; occ < 4 + failures; ++occ)
                FailPage(occ);
            TEraseCounters counters;
            counters.EraseLastSector = 31;
            // Begins at page 2 and sector 1. An empty result means both phases finished; otherwise
            // it names the kind of unit that failed.
            const std::optional<TEraseUnitKind> r = ErasePagesThenSectors(sink, c.rule, counters, 2, 1);
            // The start shows each retry with the retries left: 5 down to 1.
            for (int left = 5; left >= 1; --left)
                EXPECT_EQ(sink.lines.contains(QStringLiteral("Erasing page:\t5\tRetry --> %1").arg(left)),
                          c.rule.ShowRetries)
                    << left;
            if (fatal) {
                EXPECT_EQ(r, TEraseUnitKind::Page);
                EXPECT_EQ(counters.ErasePage, 5);
                EXPECT_EQ(sink.lines.back(), "Erasing page:\tFault");
                EXPECT_EQ(engine->Occurrences(14), 3 + c.tries);
                // A page fault ends the erase before the first sector command.
                EXPECT_EQ(engine->Occurrences(18), 0);
            } else {
                EXPECT_EQ(r, std::nullopt);
                EXPECT_EQ(Flash().pageErases[5], 1);
                EXPECT_EQ(engine->Occurrences(14), 254 + failures);
                EXPECT_EQ(sink.lines.back(), "Erasing sector:\t31  Finished OK");
                // Retry lines stay in the list, so the exact two-line log holds just for the rule
                // that hides them.
                if (!c.rule.ShowRetries) {
                    EXPECT_EQ(sink.lines, (QStringList{"Erasing page:\t255  Finished OK",
                                                       "Erasing sector:\t31  Finished OK"}));
                }
            }
            ResetCom4ForTests();
        }
    }

    // Pages already done: only the sectors are sent.
    sink = RecordingSink{};
    Start(13);
    // EraseLastSector keeps its initial value here, and 15 sectors are expected from it.
    TEraseCounters counters;
    counters.ErasePagesDone = true;
    EXPECT_EQ(ErasePagesThenSectors(sink, StartEraseRetries, counters, 2, 1), std::nullopt);
    EXPECT_EQ(engine->Occurrences(14), 0);
    EXPECT_EQ(engine->Occurrences(18), 15);
    EXPECT_EQ(sink.lines, (QStringList{"Erasing sector:\t15  Finished OK"}));
}

TEST_F(EraseFlashTest, ThrowingSinkEndsInTheUnhandledErrorBox) {
    Start(14);
    // Page progress replaces its own line, so the second line added is the sector's. It comes
    // before the first sector command, which is why none is counted at the end.
    sink.ThrowAtLine = 2; // the sector line
    EXPECT_FALSE(Erase());
    const auto calls = presenter->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Caption, "Unhandled error occured");
    EXPECT_EQ(calls[0].Text, "The window went away");
    EXPECT_EQ(engine->Occurrences(18), 0);
}

TEST_F(EraseFlashTest, RepeatedRunsBehindTheWindowJoinTheirWorker) {
    Start(13);
    RecordingStepWindow window(ETMMFWindow());
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        // A failed run stops the test here, before the totals are compared.
        ASSERT_TRUE(EraseFlashMemory());
        EXPECT_EQ(window.modalResult, 1);
        // Still two after each run, so lines do not pile up from one run to the next.
        EXPECT_EQ(window.lines.size(), 2);
    }
    // One engine serves all the runs, so its count adds up to 12700.
    EXPECT_EQ(engine->Occurrences(14), 50 * 254);
    EXPECT_EQ(window.results, 50);
    // These runs bypass the Erase helper, so the restored option is checked here.
    EXPECT_FALSE(DataEchoCheck);
}

} // namespace
