// The change-battery wizard's steps 4 to 6 under a runner with the wizard framework's rules,
// against the simulated recorder: the value written, the run mode that keeps unretrieved data
// unretrieved, and the repeat question.
#include "ConnectFixture.h"

#include "core/EstimateRecords.h"
#include "operations/BatteryLife.h"
#include "operations/ESM.h"
#include "operations/WizardChangeBattery.h"
#include "support/RecordingStepWindow.h"
#include "support/WizardRunner.h"
#include "recorder/Recorder.h"

namespace {

using recsim::Preset;

class ChangeBatteryWizardTest : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        ResetESM();
        ESMWindow().Set(&window_);
        ChangeBatteryValue = 0;
        SetBatteryLifeDialog([this](uint16_t& Value) {
            ++dialogs;
            BatteryLifeEditing = true;
            if (dialogAnswer)
                Value = *dialogAnswer;
            return dialogAnswer.has_value();
        });
    }
    void TearDown() override {
        ResetBatteryLifeDialog();
        ResetBatteryLife();
        ResetESM();
        ConnectFixture::TearDown();
    }
    WizardRunner Wizard() {
        return WizardRunner({{"Connection", [this](QString&, int) -> uint8_t { return Connect() ? 1 : 0; }},
                             {"Set New Battery Life", SetNewBatteryLifeStep},
                             {"Write Battery Life To Recorder", WriteBatteryLifeStep},
                             {"Repeat Wizard", RepeatChangeBatteryWizardStep}});
    }

    RecordingStepWindow window_{ESMWindow()};
    std::optional<uint16_t> dialogAnswer = 12345; // 48 x 256 + 57
    int dialogs = 0;
};

TEST_F(ChangeBatteryWizardTest, UnretrievedDataKeepsRunMode3AndStaysUnretrieved) {
    MakeRecorder(Preset::Measuring);
    presenter->DefaultAnswer = IDNO; // no repeat; the other boxes are notices
    const QStringList trace = Wizard().Run();

    EXPECT_EQ(trace, (QStringList{"Connection 1", "Set New Battery Life 1",
                                  "Write Battery Life To Recorder 1", "Repeat Wizard 1"}));
    const auto& rid = engine->State().rid;
    EXPECT_EQ(rid[45], 3);
    EXPECT_EQ(rid[16], 57);
    EXPECT_EQ(rid[17], 48);
    EXPECT_TRUE(SimCrcValid());
    EXPECT_FALSE(BatteryLifeEditing);
    EXPECT_TRUE(shell.repeatedWizards.isEmpty());

    // The next connect still sees the data as not retrieved.
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(CurrentRecorder().DataInRecorder);
    EXPECT_FALSE(CurrentRecorder().NoDataToRetrieve);
}

// The status bar reads the estimate's battery figure: from the write on it is the value written,
// 12345 / 655.35 = 18.84 -> 19 %, shown at once, so the sleep notice already has it; a failed
// write leaves the connect's figure.
TEST_F(ChangeBatteryWizardTest, BatteryFigureIsTheValueWritten) {
    MakeRecorder(Preset::Idle);
    presenter->DefaultAnswer = IDNO;
    EstimateResultsBase().NmsCalcResult.BatteryNow = 32;
    std::vector<std::pair<int, int>> atSleepNotice; // the figure, and the shell's refreshes
    presenter->OnShow = [&](const RecordingPresenter::Call& Call) {
        if (Call.Caption == "Sleep mode activation")
            atSleepNotice.emplace_back(EstimateResultsBase().NmsCalcResult.BatteryNow,
                                       shell.batteryRemainingCalls);
    };
    Wizard().Run();
    presenter->OnShow = nullptr;
    EXPECT_EQ(engine->State().rid[16], 57);
    EXPECT_EQ(atSleepNotice, (std::vector<std::pair<int, int>>{{19, 1}}));
    EXPECT_EQ(EstimateResultsBase().NmsCalcResult.BatteryNow, 19);

    ASSERT_TRUE(Connect());
    EstimateResultsBase().NmsCalcResult.BatteryNow = 32;
    recsim::Fault silent; // no echo to the settings write
    silent.kind = recsim::FaultKind::Silence;
    silent.command = 15;
    silent.occurrence = engine->Occurrences(15) + 1;
    engine->AddFault(silent);
    QString options;
    EXPECT_EQ(WriteBatteryLifeStep(options, -1), 0);
    EXPECT_EQ(EstimateResultsBase().NmsCalcResult.BatteryNow, 32);
    EXPECT_EQ(shell.batteryRemainingCalls, 1);
}

TEST_F(ChangeBatteryWizardTest, IdleRecorderGetsMode1AndYesRepeatsTheWizard) {
    MakeRecorder(Preset::Idle);
    presenter->DefaultAnswer = IDYES; // repeat; the other boxes are notices
    Wizard().Run();
    EXPECT_EQ(engine->State().rid[45], 1);
    EXPECT_EQ(engine->State().rid[16], 57);
    EXPECT_EQ(shell.repeatedWizards, QStringList{ChangeBatteryWizardName});
    EXPECT_EQ(presenter->Calls().back().Caption, "Repeat wizard");
}

TEST_F(ChangeBatteryWizardTest, CancelledDialogStopsTheWizardWithoutAWrite) {
    MakeRecorder(Preset::Idle);
    dialogAnswer.reset();
    const QStringList trace = Wizard().Run();
    EXPECT_EQ(trace, (QStringList{"Connection 1", "Set New Battery Life 0"}));
    EXPECT_EQ(engine->Occurrences(15), 0);
    EXPECT_FALSE(BatteryLifeEditing);
}

} // namespace
