// The shell's sleep command and the production line test with the real maintenance operations,
// against the simulated recorder on virtual time.
#include "RecordingShellView.h"
#include "app/ProductionTest.h"
#include "app/RecorderCommands.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "core/SequenceServices.h"
#include "operations/ConnectFixture.h"
#include "operations/ESM.h"
#include "operations/EraseFlash.h"
#include "operations/SM.h"
#include "platform/DateTime.h"
#include "recorder/Recorder.h"

namespace {

using recsim::Fault;
using recsim::FaultKind;
using recsim::Preset;

// Each test builds a simulated recorder, may plant a fault in its engine, runs one shell command
// and then compares what every side was left with: the engine's registers and flash counters,
// CurrentRecorder(), the view's status texts, the message boxes and the log files. The commands
// act on program-wide state such as Form2, the sleep operations, ProductionMode and the clock
// function, so the fixtures set it before a test and undo it afterwards. The derived fixture adds
// production mode, model 15 and a fixed clock on top of the base one, and its tests judge a run
// mainly by its return value and its log entry.
class MaintenanceTest : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        ResetESM();
        ResetSM();
        SetSleepOperations(std::make_shared<TRecorderSleepOperations>());
    }
    // The operations and windows reset here live outside the fixture object and would carry over
    // into the next test. They are undone before the base fixture takes down what it set up.
    void TearDown() override {
        ResetSleepOperations();
        ResetRecorderOperations();
        ResetESM();
        ResetSM();
        ETMMFWindow().Reset();
        ConnectFixture::TearDown();
    }
    RecordingShellView view;
};

TEST_F(MaintenanceTest, SleepCommandOnAMeasuringRecorderWritesMode3AndSleeps) {
    MakeRecorder(Preset::Measuring);
    ASSERT_TRUE(Connect());
    // Installed after the connect, so the two boxes counted below belong to the sleep command
    // alone.
    presenter = RecordingPresenter::Install(); // OK to "not retrieved", OK to the notice
    uint8_t option = 0;

    EXPECT_TRUE(PutRecorderInSleepMode(view, option, 0));

    EXPECT_EQ(engine->State().rid[45], 3);
    EXPECT_FALSE(engine->State().awake);
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_FALSE(Form2.CommBusy.load());
    ASSERT_FALSE(view.status.empty());
    EXPECT_EQ(view.status.back(), std::make_pair(2, QStringLiteral("PowOn")));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, "No data-retrieval");
    EXPECT_EQ(boxes[1].first, "Sleep mode activation");
    EXPECT_TRUE(EventLogLines().last().endsWith("Disconnected recorder (" + RecorderName() + ")"));
}

TEST_F(MaintenanceTest, LegacyReadBackDifferenceKeepsTheRecorderOnline) {
    UseModels({MoorlinMiniNr}, MoorlinMiniNr);
    Form2.ComBaudRate = 19200;
    recsim::PresetOptions options;
    options.model = 0;
    options.serial = 549;
    MakeRecorder(Preset::Idle, options);
    ASSERT_TRUE(Connect());
    // The last value picks the occurrence to spoil. Counting from what the connect already used
    // leaves that connect clean: had it issued command 6 twice, the third one would be garbled.
    Fault garble{FaultKind::GarbleOut, 6, engine->Occurrences(6) + 1};
    garble.byteIndex = 70;
    engine->AddFault(garble);
    uint8_t option = 0;

    // The command returns true although the read-back differs, so the result alone does not tell
    // that the recorder sleeps. The flags and the status text below do.
    EXPECT_TRUE(PutRecorderInSleepMode(view, option, 0));

    EXPECT_TRUE(CurrentRecorder().ReadBackCompareFailed);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(view.status.back(), std::make_pair(2, QStringLiteral("On-line")));
    // The count of command 28 is still zero, so the difference stopped the sequence before that
    // command was sent.
    EXPECT_EQ(engine->Occurrences(28), 0);
}

// --- The production line test on model 15 --------------------------------------------------

class ProductionLineTest : public MaintenanceTest {
protected:
    void SetUp() override {
        MaintenanceTest::SetUp();
        // Edition 2 allows model 2 only: the test injects model 15.
        UseModels({static_cast<TLoggerType>(15)}, static_cast<TLoggerType>(15));
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[15].Baud);
        ProductionMode = true;
        shell.dataPath = dir.path() + QStringLiteral("/data/");
        recsim::PresetOptions options;
        options.model = 15;
        options.firmware = 14;
        MakeRecorder(Preset::Measuring, options);
        // A fixed time makes the log's time column predictable, which the exact text comparisons
        // depend on.
        SetNowFunction([] { return EncodeDateTime(2026, 3, 4, 5, 6, 7, 0); });
    }
    void TearDown() override {
        ResetNowFunction();
        ProductionMode = false;
        MaintenanceTest::TearDown();
    }
    // Empty lines are dropped, but the form feed line after each entry is not empty and stays.
    // Each run therefore adds two elements, and the newest entry is the last but one.
    QStringList LogLines() const {
        return QString::fromLatin1(ReadFileBytes(EventLog::ProductionTestLogFileName()))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(ProductionLineTest, ConnectRetrieveEraseAndSleep) {
    struct Case {
        bool resetSeq;
        uint8_t seqAfter;
    };
    // With the reset, register 43 must end at 0; without it, the register must still hold
    // Sequence.
    for (const Case c : {Case{true, 0}, Case{false, Sequence}}) {
        SCOPED_TRACE(c.resetSeq);
        // A new recorder for each case starts the erase counters afresh; on a shared one the
        // second round would find two erases of page 2 instead of one.
        MakeRecorder(Preset::Measuring, [] {
            recsim::PresetOptions o;
            o.model = 15;
            o.firmware = 14;
            return o;
        }());
        CurrentRecorder().RecorderOnline = false;

        EXPECT_EQ(RecorderF12TestExecute(view, c.resetSeq), 0);

        const auto& s = engine->State();
        EXPECT_EQ(s.flash.pageErases[2], 1);
        EXPECT_EQ(s.flash.pageErases[0], 0);
        EXPECT_EQ(s.rid[45], 1);
        EXPECT_EQ(s.rid[43], c.seqAfter);
        EXPECT_FALSE(s.awake);
        EXPECT_TRUE(SimCrcValid());
        // The quick retrieval takes the first 200 bytes.
        EXPECT_TRUE(EventLogLines().join('|').contains("Recorder data retrieved: 200 of 200 bytes"));
        EXPECT_TRUE(LogLines().contains("\t   B1234      2026-03-04 05:06:07       OK Erased P= 255 S= 31"))
            << LogLines().join('|').toStdString();
    }
}

// The .LF9 byte for byte: its head once, then one entry per run (codes 1 to 4 by fault, then a
// success), each followed by a line holding a form feed. Worked by hand from the log's layout:
// TAB, the name right-aligned in 8 ("   B1234"; 8 blanks after code 1), 5 blanks, the time
// "2026-03-04 05:06:07" right-aligned in 20 (one blank first), 7 blanks, the result; CR LF ends
// every line.
TEST_F(ProductionLineTest, LogFileByteForByte) {
    // The order matters, because the expected entries below follow it. Each fault goes into a
    // newly made recorder, so faults do not add up, while the log file keeps growing across the
    // runs.
    const Fault faults[] = {Fault{FaultKind::Silence, 0, 0}, Fault{FaultKind::Silence, 7, 0},
                            Fault{FaultKind::EraseStall, 14, 1}, Fault{FaultKind::Silence, 15, 2}};
    recsim::PresetOptions options;
    options.model = 15;
    options.firmware = 14;
    for (const Fault& f : faults) {
        MakeRecorder(Preset::Measuring, options);
        CurrentRecorder().RecorderOnline = false;
        engine->AddFault(f);
        // Only failure is checked here; the log text compared at the end shows which step failed.
        EXPECT_NE(RecorderF12TestExecute(view, true), 0);
    }
    MakeRecorder(Preset::Measuring, options);
    CurrentRecorder().RecorderOnline = false;
    EXPECT_EQ(RecorderF12TestExecute(view, true), 0);

    const QString path = EventLog::ProductionTestLogFileName();
    QByteArray expected = "\tFilename: " + path.toLatin1() +
                          "\r\n"
                          "\r\n"
                          "\tRecorder       Date    -&-   Time       Result   Description\r\n"
                          "\t" +
                          QByteArray(60, '-') + "\r\n";
    // Starting from a QByteArray makes each + a concatenation, as two plain C strings cannot be
    // added. The backslash of the following \r ends the \x0c escape, which would otherwise take in
    // any hex digits after it.
    auto entry = [](const char* name, const char* result) {
        return QByteArray("\t") + name + "     " + " 2026-03-04 05:06:07" + "       " + result + "\r\n\x0c\r\n";
    };
    // The name column is blank because the run failed at the connect, before a recorder name was
    // available.
    expected += entry("        ", "Error   F10 fault");
    expected += entry("   B1234", "Error   Data Retrieval fault");
    expected += entry("   B1234", "Error   Flash memory erase");
    expected += entry("   B1234", "Error   IND->Recorder+Sleep");
    expected += entry("   B1234", "OK Erased P= 255 S= 31");
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(ProductionLineTest, EachFailingStepWritesItsCode) {
    struct Case {
        const char* name;
        Fault fault;
        QString result;
    };
    const Case cases[] = {
        {"silent recorder", Fault{FaultKind::Silence, 0, 0}, "Error   F10 fault"},
        {"download silent", Fault{FaultKind::Silence, 7, 0}, "Error   Data Retrieval fault"},
        {"erase stalls", Fault{FaultKind::EraseStall, 14, 1}, "Error   Flash memory erase"},
        // The retrieval's write-back is the first settings write, the sleep's the second.
        {"settings write silent", Fault{FaultKind::Silence, 15, 2}, "Error   IND->Recorder+Sleep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRecorder(Preset::Measuring, [] {
            recsim::PresetOptions o;
            o.model = 15;
            o.firmware = 14;
            return o;
        }());
        CurrentRecorder().RecorderOnline = false;
        engine->AddFault(c.fault);
        EXPECT_NE(RecorderF12TestExecute(view, true), 0);
        ASSERT_GE(LogLines().size(), 2);
        // A new log has three non-empty head lines, so after the first run there are five and the
        // entry is at index 3, with the form feed at 4. Comparing only the end of the line leaves
        // out the name, which differs for the silent recorder.
        EXPECT_TRUE(LogLines()[LogLines().size() - 2].endsWith(c.result))
            << LogLines().join('|').toStdString();
        // A failed step must also release the link and leave the recorder off-line, just as a
        // successful run does.
        EXPECT_FALSE(Form2.CommBusy.load());
        EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    }
}

} // namespace
