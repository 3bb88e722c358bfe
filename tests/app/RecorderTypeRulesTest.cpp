/*
 * Checks the rules around changing the recorder model, in the order a change takes.
 * RunRecorderTypeSelection decides whether to ask and whether to call the change callback,
 * PlanRecorderTypeChange names the model to switch to or an error, and ResetStateForNewModel
 * clears the old measurement and stores the new model. A last test covers the wizard title for
 * each model number from 0 to 35. The functions work on global logger, recorder and settings
 * state, which the fixture prepares for each test.
 */
#include "app/MainWindowState.h"
#include "app/RecorderType.h"
#include "core/ConnectionOptions.h"
#include "platform/Registry.h"
#include "recorder/Recorder.h"
#include "sequence/NmsDefinition.h"
#include "support/TestFiles.h"
#include "SettingsFixture.h"

#include <QFileInfo>
#include <optional>
#include <vector>

namespace {

// Model 2 current; the allowed list holds model 6 too, model 10 is not allowed.
class RecorderTypeRules : public SettingsFixture {
protected:
    // The base fixture comes first and the registry is pointed at the test's own file before any
    // test body runs, so what a test stores there stays out of the real settings.
    void SetUp() override {
        SettingsFixture::SetUp();
        Registry::setStorageFile(path("registry.ini"));
        CreateCurrentLogger({KvoBrivoNr, KvoCTDNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        ResetRecorder();
    }
    // Undoes the setup in reverse, with the base fixture last.
    void TearDown() override {
        ResetRecorder();
        Registry::reset();
        SettingsFixture::TearDown();
    }
};

TEST_F(RecorderTypeRules, SelectionAsksAndChangesOnlyWhereItMay) {
    // Mode -1 marks the wizard rows and 0 the menu rows. An empty changedTo means the change
    // callback must not run at all, which is a different result from a change to the same model.
    const struct {
        const char* name;
        int mode;
        bool online, multiStart;
        std::optional<TLoggerType> answer; // none: the user cancels
        bool result, asked;
        std::optional<TLoggerType> changedTo;
    } cases[] = {
        {"wizard, on-line: nothing asked", -1, true, false, KvoCTDNr, true, false, std::nullopt},
        {"wizard, multi-start: nothing asked", -1, false, true, KvoCTDNr, true, false, std::nullopt},
        {"wizard, same model: no change", -1, false, false, KvoBrivoNr, true, true, std::nullopt},
        {"wizard, other model", -1, false, false, KvoCTDNr, true, true, KvoCTDNr},
        {"wizard, cancelled", -1, false, false, std::nullopt, false, true, std::nullopt},
        {"menu, on-line still asks", 0, true, true, KvoCTDNr, true, true, KvoCTDNr},
        {"menu, same model goes through the change", 0, false, false, KvoBrivoNr, true, true, KvoBrivoNr},
        {"menu, cancelled", 0, false, false, std::nullopt, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentRecorder().RecorderOnline = c.online;
        NmsDefinition().MultiStartMode = c.multiStart;
        // Each row starts from the opposite of what a change leaves behind: the four checks off
        // and no data expected. Without this, a row could pass on values left by the row before
        // it.
        RidCrcTest = RidCompareTest = DataEchoCheck = DataEchoReadBack = false;
        CurrentRecorder().NoDataToRetrieve = true;
        bool asked = false;
        // Starts as a model other than the current one, so the comparison below holds only if the
        // selection really handed the current model to the dialog.
        TLoggerType offered = MoorlinMiniNr;
        std::vector<TLoggerType> changes;
        const bool result = RunRecorderTypeSelection(
            c.mode, KvoBrivoNr,
            [&](TLoggerType& Model) {
                // Model works in both directions: on entry it holds the model to preselect, on
                // return the choice. A cancel returns false and leaves it untouched.
                asked = true;
                offered = Model;
                if (!c.answer)
                    return false;
                Model = *c.answer;
                return true;
            },
            [&](TLoggerType Model) { changes.push_back(Model); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(asked, c.asked);
        if (asked)
            EXPECT_EQ(offered, KvoBrivoNr); // the dialog starts at the current model
        // Comparing the whole list checks the number of calls too: for "wizard, other model" it
        // must be exactly one entry, KvoCTDNr, so a second call would fail.
        EXPECT_EQ(changes, c.changedTo ? std::vector<TLoggerType>{*c.changedTo} : std::vector<TLoggerType>{});
        // A change switches the ID checks back on and expects data again; otherwise they stay.
        const bool armed = c.changedTo.has_value();
        // What counts is that the change ran, not that the model differs: "menu, same model" picks
        // the current model and still expects all four checks on.
        EXPECT_EQ(RidCrcTest, armed);
        EXPECT_EQ(RidCompareTest, armed);
        EXPECT_EQ(DataEchoCheck, armed);
        EXPECT_EQ(DataEchoReadBack, armed);
        EXPECT_EQ(CurrentRecorder().NoDataToRetrieve, !armed);
    }
}

TEST_F(RecorderTypeRules, PlanNamesTheModelOrTheFolderItCannotMake) {
    const QString ctdFolder = path("Kvo CTD");
    // The current model, and model 10, which falls back to the current one: nothing to do.
    for (TLoggerType same : {KvoBrivoNr, KvoLogicCTDNr}) {
        // No model together with no error means there is nothing to do; a failure also has no
        // model but carries a text.
        const TRecorderTypeChange plan = PlanRecorderTypeChange(same);
        EXPECT_FALSE(plan.Model.has_value()) << same;
        EXPECT_TRUE(plan.Error.isEmpty()) << same;
    }
    EXPECT_FALSE(QFileInfo::exists(ctdFolder));

    // A file where the type folder belongs: the error, and nothing changed.
    WriteFileBytes(ctdFolder, "in the way");
    TRecorderTypeChange plan = PlanRecorderTypeChange(KvoCTDNr);
    EXPECT_FALSE(plan.Model.has_value());
    EXPECT_EQ(plan.Error, "Cannot create " + ctdFolder + ": it is a file");
    EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);

    // With the blocking file gone the same call succeeds, and the plan itself creates the folder.
    QFile::remove(ctdFolder);
    plan = PlanRecorderTypeChange(KvoCTDNr);
    EXPECT_EQ(plan.Model, std::optional<TLoggerType>(KvoCTDNr));
    EXPECT_TRUE(plan.Error.isEmpty());
    EXPECT_TRUE(QFileInfo(ctdFolder).isDir());
    EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr); // the plan changes no model
}

TEST_F(RecorderTypeRules, NewModelLeavesNoMeasurementAndStoresTheModelAtOnce) {
    TMainWindowState state;
    // The fields are filled first so that the empty values expected below come from the reset and
    // not from fresh defaults.
    state.Files.MidFileName = path("7K1234.MID");
    state.Files.RidFileName = path("7K1234.RID");
    state.NumberedCopy.NumberedCopy = true;
    state.NumberedCopy.FileName = path("7K1234_1.DAT");
    state.RecentMeasurements.MoveToFront(path("7K1234.MID"));
    NmsDefinition().MultiStartMode = true;
    ConversionSettings().FreezeDef.UseFreeze = true;
    // The logger already stands at the new model when the reset is called, and the same model is
    // passed as the argument.
    CurrentLogger->SetLoggerType(KvoCTDNr);

    Registry reg(QStringLiteral("Pantrell"));
    ResetStateForNewModel(state, reg, KvoCTDNr);

    EXPECT_TRUE(state.Files.MidFileName.isEmpty());
    EXPECT_EQ(state.Files.RidFileName, path("7K1234.RID")); // the recorder file stays
    EXPECT_FALSE(state.NumberedCopy.NumberedCopy);
    EXPECT_TRUE(state.NumberedCopy.FileName.isEmpty());
    EXPECT_EQ(state.RecentMeasurements.Count(), 0);
    EXPECT_FALSE(NmsDefinition().MultiStartMode);
    EXPECT_FALSE(ConversionSettings().FreezeDef.UseFreeze);
    // Model 6: "Kvo CTD", 4800 baud, ID memory 731 bytes -> images of 732 (index 0 free),
    // Nr = 6 + 1.
    EXPECT_EQ(reg.ReadString("Recorder", "Type", ""), "Kvo CTD");
    EXPECT_EQ(reg.ReadInteger("Recorder", "Nr", 0), 7);
    EXPECT_EQ(Form2.ComBaudRate, 4800);
    EXPECT_EQ(CurrentRecorder().RidImage.size(), 732u);
    // An ASSERT, because the next check reads index 1 and must not run on an image that is too
    // short.
    ASSERT_EQ(CurrentRecorder().MidImage.size(), 732u);
    EXPECT_EQ(CurrentRecorder().MidImage[1], 1);
}

TEST_F(RecorderTypeRules, WizardTitleFollowsTheCableModels) {
    // The cable-connected (power-cycled) models are 0, 1, 8, 25 and 30 to 35.
    for (int m = 0; m <= 35; ++m) {
        // The open end m >= 30 is enough because the loop stops at 35. So 29 expects the Com Box
        // title and 30 the cable title.
        const bool cable = m == 0 || m == 1 || m == 8 || m == 25 || m >= 30;
        EXPECT_EQ(ComBoxWizardTitleFor(static_cast<TLoggerType>(m)),
                  cable ? QStringLiteral("Cable Connection") : QStringLiteral("Com Box Connection"))
            << m;
    }
}

} // namespace
