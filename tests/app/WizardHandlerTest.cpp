// The wizard runner and the Wizards menu's rules; the panel through the program's window.
#include "app/WizardHandler.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/WizardHandlerForm.h"
#include "app/ui/Wizards.h"
#include "core/ui/MasterForm.h"
#include "operations/BatteryLife.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "support/ModalAnswers.h"
#include "support/RecordingPresenter.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the real wizard panel and writes each call as one string into a single list, so a
// test can compare not just which calls came but how show, step and hide followed one another.
class FakeWizardView : public IWizardView {
public:
    void ShowWizard(const QString& Title, const QStringList& Captions) override {
        // Title "Title" with captions S0, S1 and S2 is recorded as "show Title: S0,S1,S2".
        trace << "show " + Title + ": " + Captions.join(',');
        shown = true;
    }
    void HighlightStep(int Index) override { trace << QString("step %1").arg(Index); }
    void HideWizard() override {
        trace << "hide";
        shown = false;
    }
    QStringList trace;
    // Follows the last show or hide, for tests that care only whether the panel was left open.
    bool shown = false;
};

class WizardHandlerTest : public ::testing::Test {
protected:
    // The registered pointer is to a member of this fixture, so TearDown has to clear it before
    // the fixture is destroyed; otherwise it would dangle into the next test.
    void SetUp() override { SetWizardView(&view); }
    void TearDown() override { SetWizardView(nullptr); }
    // Steps that answer from a script and record their calls.
    std::vector<TWizardStep> scripted(std::vector<uint8_t> Results) {
        // The answers live in the fixture because the step lambdas read them through this while
        // the wizard runs. A later call replaces them for wizards built earlier too, and it does
        // not rewind next.
        script = std::move(Results);
        std::vector<TWizardStep> steps;
        // There are always three steps, but the script may be longer: a step that is repeated uses
        // up one more answer on each call.
        for (int i = 0; i < 3; ++i)
            steps.push_back({QString("S%1").arg(i), [this, i](QString&, int Mode) -> uint8_t {
                                 // -1 is the mode the runner is expected to hand to each step.
                                 EXPECT_EQ(Mode, -1);
                                 calls.push_back(i);
                                 // at() throws when the runner makes more calls than the script
                                 // has answers, instead of reading past the end.
                                 const uint8_t r = script.at(next++);
                                 return r;
                             }});
        return steps;
    }
    FakeWizardView view;
    std::vector<uint8_t> script;
    std::size_t next = 0;
    std::vector<int> calls;
};

TEST_F(WizardHandlerTest, ResultsMoveOnRepeatOrStop) {
    // S0 answers 1 and moves on, S1 answers 2 and is run again, then answers 1, and S2 answers 0
    // and stops. Four answers thus give the calls 0, 1, 1, 2.
    TWizardHandler w("Item", scripted({1, 2, 1, 0}), "Title");
    EXPECT_EQ(w.StepCount(), 3);
    EXPECT_EQ(w.GetStepCaption(1), "S1");
    // Stopping through an answer of 0 still counts as success; the throwing step in the next test
    // is what makes Run return false.
    EXPECT_TRUE(w.Run());
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 1, 2}));
    // The repeated step is highlighted a second time, hence "step 1" twice, while show and hide
    // come once each.
    EXPECT_EQ(view.trace, (QStringList{"show Title: S0,S1,S2", "step 0", "step 1", "step 1", "step 2", "hide"}));

    // 1 on the last step ends normally; a second run rebuilds the labels.
    calls.clear();
    // The first run left next at 4, which is beyond the end of the three-answer script that
    // follows.
    next = 0;
    view.trace.clear();
    TWizardHandler all("Item", scripted({1, 1, 1}), "Again");
    EXPECT_TRUE(all.Run());
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view.trace.first(), "show Again: S0,S1,S2");
    EXPECT_EQ(view.trace.last(), "hide");
}

TEST_F(WizardHandlerTest, AThrowingStepEndsTheWizardWithABox) {
    auto presenter = RecordingPresenter::Install();
    // Set beforehand so that the check after Run proves the failure path clears it.
    BatteryLifeEditing = true;
    // The first step succeeds, so the exception comes when the panel is already showing and has to
    // be taken down again.
    TWizardHandler w("Item",
                     {{"Fine", [](QString&, int) -> uint8_t { return 1; }},
                      {"Broken", [](QString&, int) -> uint8_t { throw AppError("The port vanished"); }}},
                     "Title");
    EXPECT_FALSE(w.Run());
    EXPECT_FALSE(view.shown);
    EXPECT_FALSE(BatteryLifeEditing);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "The port vanished");
    ResetMessagePresenter();
}

TEST(WizardsMenu, CaptionsAndVisibilityByModelModeAndLine) {
    struct Case {
        int Model;
        bool Online, Production;
        const char* Item;
        const char* Caption;
        bool Visible;
    };
    // Neighbouring rows mostly differ in one input: for model 2, going online turns "Connection
    // Wizard" into "Recorder Wizard", and production mode makes the convert item visible.
    const Case cases[] = {
        {2, false, false, "SimpleWizard1", "Connection Wizard", true},
        {2, true, false, "SimpleWizard1", "Recorder Wizard", true},
        {2, false, false, "Wizard_ComBoxConnection", "ComBox Connection", true},
        {2, false, false, "Wizard_ConvertAllFilesInDirectory", "Convert All Files In Directory", false},
        {2, false, true, "Wizard_ConvertAllFilesInDirectory", "Convert All Files In Directory", true},
        {2, false, false, "InsertNewConstants", "Insert New Calibration Constants", false},
        {0, false, false, "InsertNewConstants", "Insert New Calibration Constants", true},
        {2, false, false, "WizardTelemetry", "RF-Wizard", false},
        {26, false, false, "WizardTelemetry", "RF-Wizard", true},
        {31, false, false, "Wizard_ComBoxConnection", "Cable Connection", false}, // cabled, no box
        {31, false, true, "Wizard_ComBoxConnection", "Cable Connection", true},
        {2, true, true, "Wizard_ChangeBatteryLife", "Change Battery Life", true},
    };
    for (const Case& c : cases) {
        TWizardsMenuInput in;
        in.Model = static_cast<TLoggerType>(c.Model);
        in.Online = c.Online;
        in.Production = c.Production;
        // Without this flag, a row whose item is missing from the menu would pass without checking
        // anything.
        bool found = false;
        for (const TWizardsMenuItem& i : Wizards1Click(in))
            if (i.Name == c.Item) {
                found = true;
                EXPECT_EQ(i.Caption.toStdString(), c.Caption) << c.Model << " " << c.Item;
                EXPECT_EQ(i.Visible, c.Visible) << c.Model << " " << c.Item << " " << c.Production;
            }
        EXPECT_TRUE(found) << c.Item;
    }
    // A model whose recorders have no box takes the cable wording.
    for (int m = 0; m < LoggerTypeCount; ++m) {
        TWizardsMenuInput in;
        in.Model = static_cast<TLoggerType>(m);
        if (LoggerPowerCycle[in.Model]) {
            // The item is taken by position here, not by name, so the connection entry has to stay
            // second in the returned list. Models without the flag are not checked.
            EXPECT_EQ(Wizards1Click(in)[1].Caption, "Cable Connection") << m;
        }
    }
}

class WizardPanelWindowTest : public WindowTest {};

TEST_F(WizardPanelWindowTest, ShowsTheRunningWizardThroughTheWindow) {
    StartProgram();
    // A fatal assertion inside StartProgram leaves only that function, so the test has to stop
    // itself before it uses the window.
    ASSERT_FALSE(HasFatalFailure());
    TMainForm& form = Form();
    OpenMenu("Wizards1");
    QAction* battery = form.Action("Wizard_ChangeBatteryLife");
    ASSERT_TRUE(battery->isEnabled());
    EXPECT_TRUE(battery->isVisible());
    // Installed, but shown in production mode only.
    EXPECT_NE(InstalledWizard("Wizard_ConvertAllFilesInDirectory"), nullptr);
    EXPECT_FALSE(form.Action("Wizard_ConvertAllFilesInDirectory")->isVisible());
    // The task wizards' steps as their menu items run them.
    const auto captions = [](const char* Item) {
        QStringList out;
        const TWizardHandler* w = InstalledWizard(Item);
        for (int i = 0; w && i < w->StepCount(); ++i)
            out << w->GetStepCaption(i);
        return out;
    };
    EXPECT_EQ(captions("Wizard_StartRecorder"), (QStringList{"Recorder Type", "Insert Recorder", "Connection",
                                                             "Define Measurement Sequence", "Start Recorder", "Repeat Wizard"}));
    EXPECT_EQ(captions("Wizard_RetrieveandViewData"), (QStringList{"Recorder Type", "Insert Recorder", "Connection",
                                                                   "Retrieve Data", "Disconnect", "Repeat Wizard"}));
    EXPECT_EQ(captions("Wizard_QuickRetrieveandRestartRecorder"),
              (QStringList{"Connection", "Retrieve Data", "Define Measurement Sequence", "Start Recorder", "Repeat Wizard"}));
    EXPECT_EQ(InstalledWizard("Wizard_StartRecorder")->Title(), "Start Recorder");
    ASSERT_NE(WizardPanel(), nullptr);
    EXPECT_FALSE(WizardPanel()->isVisible());

    // Step 1 "Recorder Type" opens the type dialog; Cancel stops the wizard.
    bool checked = false;
    // The answer has to be registered before the action is triggered, because trigger() does not
    // return until the modal dialog is closed.
    AnswerModal("NewRecForm", [&checked](QWidget* w) {
        TWizardHandlerForm* panel = WizardPanel();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->TitleLbl->text(), "Change Battery Life");
        EXPECT_EQ(panel->WizardPnl->width(), 209);
        // Checked fatally because the lines below index into the labels.
        ASSERT_EQ(panel->StepLabels().size(), 6u);
        EXPECT_EQ(panel->StepLabels()[3]->text(), "Set New Battery Life");
        // Bold marks the current step; while the first step's dialog is open, only label 0 of the
        // two checked may have it.
        EXPECT_TRUE(panel->StepLabels()[0]->font().bold());
        EXPECT_FALSE(panel->StepLabels()[1]->font().bold());
        checked = true;
        static_cast<TMasterForm*>(w)->done(mrCancel);
    });
    battery->trigger();
    EXPECT_TRUE(checked);
    // Cancelling has to take the panel down as well, not just end the steps.
    EXPECT_FALSE(WizardPanel()->isVisible());
}

} // namespace
