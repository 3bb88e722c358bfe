// The choice of the sequence dialog by model and mode, and the definition step around it.
#include "app/SequenceCommands.h"

#include "RecordingShellView.h"
#include "core/CurrentLogger.h"
#include "core/SequenceServices.h"
#include "platform/AppPaths.h"
#include "recorder/Recorder.h"
#include "sequence/NmsDefinition.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

TEST(SequenceCommandsTest, DialogKindByModelAndMode) {
    // The inputs stand in the order in which SelectNmsFormClass takes them, followed by the
    // expected kind. Kinds are told apart by one input at a time where possible: KvoBrivoNr with
    // flags gives 1, and the same row with tVariant added gives 3.
    struct Case {
        TLoggerType model;
        bool multi, flags, noRecorder, tVariant, online;
        int kind;
    };
    const Case cases[]{
        {MoorlinMiniNr, true, false, false, false, false, 4},  // no seven-interval layout
        {MoorlinMiniNr, false, false, false, false, false, 3}, // single: the plain dialog
        {MoorlinLCnr, true, false, false, false, false, 4},
        {KvoGPSNr, true, false, false, false, false, 0},
        {KvoBrivoNr, false, true, false, false, false, 1},
        {KvoBrivoNr, false, false, true, false, false, 1}, // no recorder
        {KvoBrivoNr, false, false, false, false, true, 3}, // old firmware: no flags
        {KvoBrivoNr, false, true, false, true, false, 3},  // temperature-only variant
        {KvoBirdNr, false, false, false, false, true, 1},  // 22, 23, 26, 29 always
        {KvoHeartNr, true, false, false, true, true, 1},
        {KvoTarvoRFNr, false, false, false, false, true, 1}, // 24, 27
        {KvoLogicNr, false, false, false, false, true, 2},
        {KvoLogicPRNr, true, false, true, false, false, 3},    // no recorder, not online
        {KvoLogicCTDNr, false, false, false, false, false, 2}, // a recorder loaded from a file
        {PTFumaroNr, false, false, false, false, false, 5},
        {VriskTxNr, false, false, false, false, false, 6},
        {VriskRxNr, false, false, false, false, false, 3},
        {KvoCTDNr, true, false, false, false, false, 3},
    };
    for (const Case& c : cases) {
        // The rows share one EXPECT, so a failure is traced to its row by the model number; models
        // with several rows need the printed inputs of the failed call as well.
        SCOPED_TRACE(int(c.model));
        EXPECT_EQ(SelectNmsFormClass({c.model, c.multi, c.flags, c.noRecorder, c.tVariant, c.online}),
                  c.kind);
    }
    // Pairs without a dialog.
    EXPECT_STREQ(NmsFormClassName(4, false), "");
    EXPECT_STREQ(NmsFormClassName(5, true), "");
    EXPECT_STREQ(NmsFormClassName(6, true), "");
    // A counter-example to the empty names above: kind 2 does have a multiple-interval dialog.
    EXPECT_STREQ(NmsFormClassName(2, true), "TDefDNMSLForm");
}

// Takes the place of the real dialogs: a run is recorded with its arguments and ends at once with
// the preset answer, true for OK and false for Cancel. Tests can then check which dialog was asked
// for without opening a window.
class FormServices : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return two; }
    void EstimateNmsDuration(uint8_t) override {}
    bool AskTemplateDescription() override { return false; }
    bool ExecuteNmsForm(int Kind, bool Multi, bool FromMenu) override {
        runs.push_back({Kind, Multi, FromMenu});
        return answer;
    }
    // Counted rather than computed, as the tests only need to know whether an accepted definition
    // led to a battery report.
    void CalcNmsBatteryUsage() override { ++reports; }
    struct Run {
        int kind;
        bool multi, fromMenu;
    };
    std::vector<Run> runs;
    bool answer = true;
    int reports = 0;
    TTwoIntervalDefinitions two;
};

class DefineSequenceTest : public ::testing::Test {
protected:
    // The root folder is moved to a temporary one before anything else, so that files written by a
    // definition land there. The model is MoorlinMiniNr, whose multiple-interval choice is kind 4
    // in the table above.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        ResetNmsDefinition();
        CreateCurrentLogger({MoorlinMiniNr});
        CurrentLogger->SetLoggerType(MoorlinMiniNr);
        // Registers the address of a fixture member, which is why TearDown must take it back
        // before the fixture is destroyed.
        SetSequenceServices(&services);
    }
    void TearDown() override {
        // The choice, the services, the logger and the definition are reached through free
        // functions, not through the fixture, so what one test sets would otherwise still be there
        // for the next.
        SetWizardIntervalChoice(nullptr);
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetNmsDefinition();
        AppPaths::reset();
    }
    QTemporaryDir dir;
    FormServices services;
    RecordingShellView view;
};

TEST_F(DefineSequenceTest, MenuRunsTheChosenDialogAndReportsOnOk) {
    int multi = 1;
    // The last argument tells the caller: 0 is the menu and arrives at the dialog as fromMenu
    // true, while the -1 used for the wizard further down arrives as false.
    ASSERT_TRUE(DefineMeasurementSequence(view, multi, 0));
    ASSERT_EQ(services.runs.size(), 1u);
    EXPECT_EQ(services.runs[0].kind, 4);
    EXPECT_TRUE(services.runs[0].multi);
    EXPECT_TRUE(services.runs[0].fromMenu);
    EXPECT_TRUE(NmsDefinition().NmsMultiInterval);
    // An accepted dialog has three results: the application settings are written once, the battery
    // report is made once, and that report, a .NMS file, is shown.
    EXPECT_EQ(view.appWrites, 1);
    EXPECT_EQ(services.reports, 1);
    ASSERT_EQ(view.viewed.size(), 1);
    EXPECT_TRUE(view.viewed[0].endsWith(".NMS"));
}

TEST_F(DefineSequenceTest, NoDialogOrCancelKeepsTheIntervalMode) {
    // Model 32 has no multiple-interval dialog.
    CreateCurrentLogger({PTFumaroNr});
    CurrentLogger->SetLoggerType(PTFumaroNr);
    NmsDefinition().NmsMultiInterval = false;
    int multi = 1;
    EXPECT_FALSE(DefineMeasurementSequence(view, multi, 0));
    // The empty list shows that the step gave up before any dialog ran: model 32 maps to kind 5,
    // which has no class name for multiple intervals.
    EXPECT_TRUE(services.runs.empty());
    EXPECT_FALSE(NmsDefinition().NmsMultiInterval);
    // Cancelled dialog.
    NmsDefinition().NmsMultiInterval = false;
    services.answer = false;
    multi = 1;
    EXPECT_FALSE(DefineMeasurementSequence(view, multi, 0));
    EXPECT_FALSE(NmsDefinition().NmsMultiInterval);
    EXPECT_EQ(view.appWrites, 0);
    EXPECT_EQ(services.reports, 0);
}

TEST_F(DefineSequenceTest, WizardModeAsksOrReusesTheMultiStartSequence) {
    int multi = 0;
    EXPECT_FALSE(DefineMeasurementSequence(view, multi, -1)); // no question registered: stop
    // The registered question answers 2, multiple, and that answer decides: multi was passed in as
    // 0, yet the run below is recorded with multi true.
    SetWizardIntervalChoice([] { return 2; });
    EXPECT_TRUE(DefineMeasurementSequence(view, multi, -1));
    ASSERT_EQ(services.runs.size(), 1u);
    EXPECT_FALSE(services.runs[0].fromMenu);
    EXPECT_TRUE(services.runs[0].multi);
    NmsDefinition().MultiStartMode = true;
    EXPECT_TRUE(DefineMeasurementSequence(view, multi, -1));
    EXPECT_EQ(services.runs.size(), 1u); // no dialog
}

// DefineSequenceFromMenu returns whether to remind the user, not whether a definition was made. It
// is true only when the recorder is on-line and the dialog was accepted: "single, off-line" runs
// its dialog with OK and still returns false. Choices 1 and 2 open a dialog, while 0 and 3 stop
// before it.
TEST_F(DefineSequenceTest, MenuDefinitionFollowsTheIntervalChoiceAndRemindsOnlyOnLine) {
    const struct {
        const char* name;
        int choice;
        bool online, dialogOk;
        bool remind;
        int runs;
        bool multi;
    } cases[] = {
        {"stop", 0, true, true, false, 0, false},
        {"unknown answer stops", 3, true, true, false, 0, false},
        {"single, off-line", 1, false, true, false, 1, false},
        {"single, on-line", 1, true, true, true, 1, false},
        {"multiple, on-line", 2, true, true, true, 1, true},
        {"multiple, cancelled", 2, true, false, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The services live for the whole test, so the runs of the previous case must be dropped
        // before counting.
        services.runs.clear();
        services.answer = c.dialogOk;
        CurrentRecorder().RecorderOnline = c.online;
        EXPECT_EQ(DefineSequenceFromMenu(view, c.choice), c.remind);
        ASSERT_EQ(services.runs.size(), static_cast<size_t>(c.runs));
        // A case that stops has no run to look at, and indexing the empty vector would be
        // undefined.
        if (c.runs)
            EXPECT_EQ(services.runs[0].multi, c.multi);
    }
    // The last case leaves the recorder marked on-line, so the flag is put back by hand; TearDown
    // does not touch it directly.
    CurrentRecorder().RecorderOnline = false;
}

TEST_F(DefineSequenceTest, ProgramAndStartDefinesBeforeItStarts) {
    // The start's first step checks the data folder; refusing it here ends the start quietly.
    view.ensureResult = false;
    const struct {
        const char* name;
        int choice;
        bool dialogOk;
        int runs;
        bool multi;
        bool startReached;
    } cases[] = {
        {"stop", 0, true, 0, false, false},
        {"single", 1, true, 1, false, true},
        {"multiple", 2, true, 1, true, true},
        {"another answer is single", 3, true, 1, false, true},
        {"definition cancelled", 2, false, 1, true, false},
    };
    // The return value is false in every case, because a start that is reached is refused at the
    // folder check. What tells the cases apart is view.ensured: one entry when the start was
    // reached, none when the flow ended earlier. An answer of 3 counts as single here, whereas the
    // menu definition above stops on it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.runs.clear();
        services.answer = c.dialogOk;
        view.ensured.clear();
        EXPECT_FALSE(ProgramAndStartRecorder(view, c.choice));
        ASSERT_EQ(services.runs.size(), static_cast<size_t>(c.runs));
        if (c.runs)
            EXPECT_EQ(services.runs[0].multi, c.multi);
        EXPECT_EQ(view.ensured.size(), c.startReached ? 1 : 0);
    }
}

TEST_F(DefineSequenceTest, RestartAsksTheStartThenDefinesWithoutTheDialog) {
    VirtualClockScope clock; // now: 2024-03-15 10:00
    view.ensureResult = false;
    // 2024-03-15 is day 45366 after 1899-12-30; six minutes later is 10:06, 606 of 1440 minutes.
    const double offered = 45366.0 + 606.0 / 1440;
    // Noon on 2024-03-16, clearly different from the offered time, so the definition can be seen
    // to get the user's answer and not the offer.
    const double chosen = 45367.5;
    const struct {
        const char* name;
        bool askOk, defineOk;
        bool defined, startReached;
    } cases[] = {
        {"start time cancelled", false, true, false, false},
        {"definition refused: the previous one is not programmed", true, false, true, false},
        {"defined, then started", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.ensured.clear();
        NmsDefinition().NmsMultiInterval = false;
        double asked = 0;
        std::vector<std::tuple<int, bool, double>> defined;
        // The first callback receives the offered start by reference and may change it; the second
        // receives the dialog kind, the interval mode and the resulting start. A false from either
        // one ends the restart before the folder check.
        EXPECT_FALSE(RestartWithSameInterval(
            view,
            [&](TDateTime& Start) {
                // The offer has to be copied before the next line overwrites it.
                asked = static_cast<double>(Start);
                Start = chosen;
                return c.askOk;
            },
            [&](int Kind, bool Multi, TDateTime Start) {
                defined.emplace_back(Kind, Multi, static_cast<double>(Start));
                return c.defineOk;
            }));
        // The tolerance is in days: 1e-9 of a day is a little under 0.1 ms, enough for rounding
        // but far less than a second.
        EXPECT_NEAR(asked, offered, 1e-9);
        // Model 0 with a single interval: the plain dialog, kind 3.
        if (c.defined)
            EXPECT_EQ(defined, (std::vector<std::tuple<int, bool, double>>{{3, false, chosen}}));
        else
            EXPECT_TRUE(defined.empty());
        EXPECT_EQ(view.ensured.size(), c.startReached ? 1 : 0);
        EXPECT_TRUE(services.runs.empty()); // never the dialog itself
    }

    // Model 32 has no multiple-interval dialog: nothing is asked.
    CreateCurrentLogger({PTFumaroNr});
    CurrentLogger->SetLoggerType(PTFumaroNr);
    // With the multiple mode set, kind 5 has no dialog name, so the restart must end before the
    // start time is asked for. The first callback sets asked if it is ever called.
    NmsDefinition().NmsMultiInterval = true;
    bool asked = false;
    EXPECT_FALSE(RestartWithSameInterval(
        view, [&](TDateTime&) { return asked = true; }, [](int, bool, TDateTime) { return true; }));
    EXPECT_FALSE(asked);
}

} // namespace
