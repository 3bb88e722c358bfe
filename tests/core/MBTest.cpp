/*
 * Checks how the wait window and the recorder start notices behave. ShowLoading, SetLineNumber and
 * their siblings forward to one registered sink, at once on the GUI thread and through the event
 * queue from a worker, so the worker tests join their thread and then process events before
 * looking at the result. Some tests use a recording fake as the sink, others the real TMF window.
 * The notice tests capture the message box through a recording presenter and compare its whole
 * text. Sink, presenter and sequence services are shared registrations, which the fixture resets
 * after each test.
 */
#include "core/MB.h"
#include "core/SequenceServices.h"
#include "core/ui/TMF.h"
#include "platform/DateTime.h"
#include "support/FakeWaitSink.h"
#include "support/RecordingPresenter.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

class MBTest : public ::testing::Test {
protected:
    // The notice tests register the address of a local object as sequence services, so that
    // registration must not last into the next test.
    void TearDown() override {
        ResetWaitWindowSink();
        ResetMessagePresenter();
        ResetSequenceServices();
    }

    // Runs the calls on a worker; nothing may reach the sink until this thread handles events.
    static void fromWorker(const std::function<void()>& calls, FakeWaitSink& sink) {
        std::thread worker(calls);
        worker.join();
        // The worker has ended and this thread has handled no events since, so an empty list
        // proves that the calls were queued and not run on the worker.
        EXPECT_TRUE(sink.Events.isEmpty());
        QCoreApplication::processEvents();
    }
};

// The getters return references to the public members, so a test decides what a notice prints by
// filling defs or sequence.
class FakeSequenceServices : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return defs; }
    void EstimateNmsDuration(uint8_t) override {}
    bool AskTemplateDescription() override { return false; }
    const TSequenceDefinition& CurrentSequenceDefinition() const override { return sequence; }
    TTwoIntervalDefinitions defs;
    TSequenceDefinition sequence;
};

} // namespace

TEST_F(MBTest, GuiThreadCallsReachTheSinkAtOnce) {
    auto sink = FakeWaitSink::Install();
    CloseWait(); // before any show: harmless
    ShowConverting(QStringLiteral("Converting data (DAD->DAT) 3-12T0345.DAD"));
    ShowLoading();
    SetLineNumber(17);
    // The early close is forwarded too, which makes it the first of the four events. The line
    // number reaches the sink as text.
    EXPECT_EQ(sink->Events, QStringList({"Close", "Converting Converting data (DAD->DAT) 3-12T0345.DAD",
                                         "Loading", "Line 17"}));
    EXPECT_TRUE(InMainThread());

    // The test still holds its own pointer to the sink, so it can check that the count stays at
    // four once the sink is no longer registered.
    ResetWaitWindowSink();
    ShowLoading(); // no window registered: nothing happens
    EXPECT_EQ(sink->Events.size(), 4);
}

TEST_F(MBTest, WorkerCallsAreQueuedAndTheWindowEndsOnTheLastState) {
    // Only the end state after the queue has run is compared, not how many events it took to get
    // there.
    struct Case {
        const char* name;
        std::function<void()> calls;
        QString lineText;
        bool lineVisible;
        bool visible;
    };
    const Case cases[] = {
        {"many line numbers",
         [] {
             ShowLoading();
             for (int i = 1; i <= 5000; ++i)
                 SetLineNumber(i);
         },
         "5000", true, true},
        {"number queued before loading resets the line",
         [] {
             // The calls must arrive in the order they were made: 5 is set, loading puts the text
             // back to 0, then 6 is set. Were loading handled last, the text would end as 0.
             SetLineNumber(5);
             ShowLoading();
             SetLineNumber(6);
         },
         "6", true, true},
        {"loading after the numbers shows 0",
         [] {
             SetLineNumber(5);
             ShowLoading();
         },
         "0", true, true},
        {"converting, then closed",
         [] {
             // Neither call touches the number, so the line keeps its initial text "1" and stays
             // hidden.
             ShowConverting(QStringLiteral("x"));
             CloseWait();
         },
         "1", false, false},
    };
    for (const Case& c : cases) {
        // A fresh sink per case, so that text and visibility left by the previous case cannot
        // satisfy this one.
        auto sink = FakeWaitSink::Install();
        fromWorker(c.calls, *sink);
        EXPECT_EQ(sink->LineText, c.lineText) << c.name;
        EXPECT_EQ(sink->LineVisible, c.lineVisible) << c.name;
        EXPECT_EQ(sink->Visible, c.visible) << c.name;
        EXPECT_TRUE(sink->AllOnGuiThread) << c.name;
    }
}

TEST_F(MBTest, WaitWindowSlots) {
    TMF mf;
    EXPECT_EQ(mf.windowTitle(), QStringLiteral("Please Wait !"));
    EXPECT_FALSE(mf.isModal());
    EXPECT_EQ(mf.ConMes->text(), QStringLiteral("Converting data (DAD->DAT) "));
    EXPECT_EQ(mf.LoadMes->text(), QStringLiteral("Loading data "));
    EXPECT_EQ(mf.Line->text(), QStringLiteral("1"));
    EXPECT_TRUE(mf.Line->alignment() & Qt::AlignHCenter);
    // isHidden() is asked rather than isVisible(), because a child of a window not yet shown is
    // never visible. isHidden() is true here only if the label itself was hidden.
    for (QLabel* l : {mf.ConMes, mf.LoadMes, mf.Line})
        EXPECT_TRUE(l->isHidden());
    mf.MsgClose(); // before any show
    EXPECT_FALSE(mf.isVisible());

    mf.MsgShowConverting(QStringLiteral("Converting data (DAD->DAT) a.DAD"));
    EXPECT_TRUE(mf.isVisible());
    EXPECT_EQ(mf.ConMes->text(), QStringLiteral("Converting data (DAD->DAT) a.DAD"));
    EXPECT_FALSE(mf.ConMes->isHidden());
    EXPECT_TRUE(mf.LoadMes->isHidden());
    EXPECT_TRUE(mf.Line->isHidden());

    // Loading swaps the two messages and restarts the number at 0, replacing the initial "1".
    mf.MsgShowLoading();
    EXPECT_TRUE(mf.ConMes->isHidden());
    EXPECT_FALSE(mf.LoadMes->isHidden());
    EXPECT_FALSE(mf.Line->isHidden());
    EXPECT_EQ(mf.Line->text(), QStringLiteral("0"));

    mf.MsgSetLineNumber(QStringLiteral("42"));
    EXPECT_EQ(mf.Line->text(), QStringLiteral("42"));
    mf.MsgClose();
    EXPECT_FALSE(mf.isVisible());
}

TEST_F(MBTest, WaitWindowDrivenFromAWorker) {
    auto mf = std::make_shared<TMF>();
    SetWaitWindowSink(mf);
    // Qt widgets may be used only on the GUI thread, so the worker goes through the free functions
    // and never touches mf itself.
    std::thread worker([] {
        ShowLoading();
        for (int i = 1; i <= 1000; ++i)
            SetLineNumber(i);
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mf->isVisible());
    EXPECT_EQ(mf->Line->text(), QStringLiteral("1000"));
    // Closing from a second worker is queued as well, so the window disappears only in the next
    // round of events.
    std::thread closer([] { CloseWait(); });
    closer.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(mf->isVisible());
}

// Cancel is offered only while an operation sets it, from any thread; a click calls it once,
// and the count shows while converting. Withdrawn, the window is as before.
TEST_F(MBTest, WaitWindowOffersCancelWhileAnOperationSetsIt) {
    auto mf = std::make_shared<TMF>();
    SetWaitWindowSink(mf);
    EXPECT_TRUE(mf->Cancel->isHidden());
    // A plain int is enough: the worker only hands the callback over, and the increment runs
    // inside click() on this thread.
    int clicks = 0;
    std::thread worker([&clicks] {
        // Set before the converting message, so both are in place once the queue has been handled
        // below.
        SetWaitCancel([&clicks] { ++clicks; });
        ShowConverting(QStringLiteral("Converting data(DAD->DAT)"));
        SetLineNumber(5000);
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(mf->Cancel->isHidden());
    // Without a cancel operation the converting message leaves the number hidden, as
    // WaitWindowSlots checks.
    EXPECT_FALSE(mf->Line->isHidden());
    EXPECT_EQ(mf->Line->text(), QStringLiteral("5000"));
    mf->Cancel->click();
    EXPECT_EQ(clicks, 1);

    // This call comes from the GUI thread, so button and number are hidden without processing
    // events first.
    SetWaitCancel({});
    EXPECT_TRUE(mf->Cancel->isHidden());
    EXPECT_TRUE(mf->Line->isHidden());
    // A number that arrives after the cancel was withdrawn must not bring the line back.
    mf->MsgSetLineNumber(QStringLiteral("6000"));
    EXPECT_TRUE(mf->Line->isHidden());
    CloseWait();
}

TEST_F(MBTest, StartNoticeTexts) {
    auto p = RecordingPresenter::Install();
    FakeSequenceServices seq;
    // The fields are hours, minutes, seconds and count: {0, 0, 30, 1200} is printed as "00:00:30
    // Numb.: 1200".
    seq.defs.Interval[0] = {0, 0, 30, 1200};
    seq.defs.Interval[1] = {2, 15, 0, 7};
    SetSequenceServices(&seq);
    const TDateTime date = EncodeDate(2026, 12, 12);
    const TDateTime time = EncodeTime(9, 5, 3, 0);
    // The part shared by the four notices. Lines are separated by a bare \r, and the text does not
    // end in one, so the interval lines bring their own.
    const QString head = QStringLiteral("Recorder M0123 started\rSequence 12\r------------------------\r"
                                        "Start date: 2026-12-12\rStart time: 09:05:03");

    ShowStartNotice("Start", "Recorder M0123 started", "Sequence 12", date, time);
    ShowStartNoticeInterval("Start", "Recorder M0123 started", "Sequence 12", date, time, 1, 2, 3);
    // Hours are not wrapped into days: 100, 0, 5 gives "100:00:05".
    ShowStartNoticeInterval("Start", "Recorder M0123 started", "Sequence 12", date, time, 100, 0, 5);
    ShowStartNoticeTwoIntervals("Start", "Recorder M0123 started", "Sequence 12", date, time);

    const auto calls = p->Calls();
    // Stops the test here if the count is wrong, since the lines below index into calls.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].Text, head);
    EXPECT_EQ(calls[1].Text, head + "\rMeas. interval: 01:02:03");
    EXPECT_EQ(calls[2].Text, head + "\rMeas. interval: 100:00:05"); // at least two digits
    EXPECT_EQ(calls[3].Text, head + "\r1. Meas. interval: 00:00:30  Numb.: 1200"
                                    "\r2. Meas. interval: 02:15:00  Numb.: 7");
    for (const auto& c : calls) {
        EXPECT_EQ(c.Caption, QStringLiteral("Start"));
        EXPECT_EQ(c.Flags, 65600); // MB_ICONINFORMATION 0x40 + MB_SETFOREGROUND 0x10000
    }
}

TEST_F(MBTest, SequenceNoticeListsTheIntervalTypesAndTheOrderAsTheyStand) {
    auto p = RecordingPresenter::Install();
    FakeSequenceServices seq;
    seq.sequence.MultiInterval = true;
    // Seconds and count both follow the index, so a swapped or skipped entry shows up in the text:
    // k = 3 gives 00:00:04 and 2400.
    for (std::size_t k = 0; k < 7; ++k)
        seq.sequence.Intervals[k] = {0, 0, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(600 * (k + 1))};
    // Replaces the third entry to cover hours and minutes as well as 65535, the largest count a
    // uint16_t holds.
    seq.sequence.Intervals[2] = {1, 30, 0, 65535};
    // The order holds interval numbers starting at 1. The 14 entries are printed joined by "-",
    // repeats included, so the closing 7, 7 appears as "7-7".
    seq.sequence.Order = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7};
    SetSequenceServices(&seq);
    ShowStartNoticeSequence("Interval correction", "L1", "L2", EncodeDate(2026, 12, 12), EncodeTime(10, 4, 0, 0));
    ASSERT_EQ(p->CallCount(), 1u);
    const auto call = p->Calls()[0];
    EXPECT_EQ(call.Caption, QStringLiteral("Interval correction"));
    EXPECT_EQ(call.Flags, 65600);
    // Each interval line: the index, ". Measurement interval : ", hh:mm:ss, six blanks, the count.
    EXPECT_EQ(call.Text, QStringLiteral("L1\rL2\r------------------------\r"
                                        "  Start date: 2026-12-12\r  Start time: 10:04:00\r"
                                        "  Recorder settings    : [hh:mm:ss] x  number\r"
                                        "---------------------------------------------\r"
                                        "1. Measurement interval : 00:00:01      600\r"
                                        "2. Measurement interval : 00:00:02      1200\r"
                                        "3. Measurement interval : 01:30:00      65535\r"
                                        "4. Measurement interval : 00:00:04      2400\r"
                                        "5. Measurement interval : 00:00:05      3000\r"
                                        "6. Measurement interval : 00:00:06      3600\r"
                                        "7. Measurement interval : 00:00:07      4200\r"
                                        "\r"
                                        "  Measurement interval sequence: 1-2-3-1-2-3-1-2-3-1-2-3-7-7"));
}
