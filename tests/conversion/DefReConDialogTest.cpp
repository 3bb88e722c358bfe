// The reconvert definition's window, offscreen, through EditReconvertDefinition.
#include "conversion/ConversionSettings.h"
#include "conversion/DefReCon.h"
#include "conversion/ui/DefReCon.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Runs the reconvert window offscreen and works its controls as a user would.
// EditReconvertDefinition opens the registered dialog, which hands its form to the OnShown
// callback; the clicks and the checks on the open window happen there, and the settings are
// checked after the edit function returns. Clock, message presenter and shell are replaced by test
// doubles before the dialog is created, and the teardown puts them back. The shell double plays
// the decoding of a measurement file by writing a fixed start into the settings.
class MidStartShell : public FakeShell {
public:
    void DecodeMidStartTime(bool) override {
        ConversionSettings().ReconvertStart.Date = EncodeDate(2026, 3, 4);
        ConversionSettings().ReconvertStart.Time = EncodeTime(7, 45, 0, 0);
    }
};

class DefReConDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        CreateCurrentLogger({KvoCTDNr, KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoCTDNr);
        shell.Register();
        presenter = RecordingPresenter::Install();
        SetNowFunction([] { return EncodeDateTime(2026, 12, 12, 12, 0, 0, 0); });
        dialog = std::make_shared<TDRDialog>(nullptr);
        SetReconvertDefinitionDialog(dialog);
        // This start differs from the fixed clock (12 December 2026) and from the MID start (4
        // March 2026), so a failed check tells which source was used by mistake.
        ConversionSettings().ReconvertStart.Date = EncodeDate(2025, 1, 2);
        ConversionSettings().ReconvertStart.Time = EncodeTime(3, 4, 0, 0);
    }
    void TearDown() override {
        ResetReconvertDefinitionDialog();
        dialog.reset();
        ResetNowFunction();
        ResetMessagePresenter();
        // The shell is a member of the fixture, so the seams are reset here, while it still
        // exists.
        ResetShellSeams();
        ResetCurrentLogger();
        ResetConversionSettings();
    }
    MidStartShell shell;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<TDRDialog> dialog;
};

// A refused OK keeps the window open and stores nothing; the corrected entry is stored with the
// model's range rule and the adjustment's step.
TEST_F(DefReConDialogTest, OkRefusesMinutesOutsideTheMarginsThenStores) {
    // Set inside the callback: if the window never opened, all the checks in there would be
    // skipped without a failure.
    bool ran = false;
    dialog->OnShown = [&](TDRForm& f) {
        ran = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Data Reconvert Definition "));
        EXPECT_TRUE(f.TOCR_box->isVisibleTo(&f)); // the recorder has pressure
        EXPECT_FALSE(f.LAV->isVisibleTo(&f));
        f.UBtn->click();
        EXPECT_TRUE(f.ReConSD->isEnabled());
        // Measurements are counted from one in the window and from zero in the settings, so 4 and
        // 101 are stored as 3 and 100.
        f.ReConSD->setValue(4);
        f.ReConND->setValue(101);
        f.LdRbt->click();
        EXPECT_TRUE(f.LAV->isVisibleTo(&f));
        // Outside the margins, so the first OK must fail. The comment typed below is valid, but it
        // must not be stored either: the check has to come before the first write.
        f.LAV->setValue(1500);
        f.LAT->setValue(10);
        f.CommentBox->setText(QStringLiteral("after the storm"));
        f.OKBtn->click();
        // Stops the callback when no message came, because the next lines index the first call.
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("Time Linear Input Fault"));
        EXPECT_EQ(presenter->Calls()[0].Text, QStringLiteral("User Time Linear def. outside margins"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(ConversionSettings().TimeLinearAdjust.On);
        EXPECT_TRUE(ConversionSettings().CitComment.isEmpty());

        f.LAV->setValue(30);
        // Makes the adjustment negative. The sign ends up in Minutes alone (-30); the step stays
        // positive, one minute every 28800 s, which is 8 hours.
        f.LMSub->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditReconvertDefinition());
    ASSERT_TRUE(ran);
    EXPECT_FALSE(ConversionSettings().ConvertRange.AllData);
    EXPECT_EQ(ConversionSettings().ConvertRange.FromMeasurement, 3);
    EXPECT_EQ(ConversionSettings().ConvertRange.ToMeasurement, 100);
    EXPECT_TRUE(ConversionSettings().TimeLinearAdjust.On);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.Minutes, -30);
    EXPECT_EQ(ConversionSettings().TimeLinearAdjust.StepSeconds, 28800); // 10 * 86400 / 30
    EXPECT_EQ(ConversionSettings().CitComment, QStringLiteral("after the storm"));
    // The start was shown but not touched, so OK must write it back unchanged; the range's
    // StartDate is expected to carry the same date.
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, EncodeDate(2025, 1, 2));
    EXPECT_EQ(ConversionSettings().ConvertRange.StartDate, EncodeDate(2025, 1, 2));
    // Still the one message from the refused OK: the accepted one shows none.
    EXPECT_EQ(presenter->CallCount(), 1u);
}

// "MID def." shows the measurement file's start; Cancel leaves every setting as it was.
TEST_F(DefReConDialogTest, CancelAfterMidDefChangesNothing) {
    ConversionSettings().CitComment = QStringLiteral("kept");
    ConversionSettings().OorRidLimitsAvailable = true;
    // With this source and the RID limits available, the second radio button is the checked one
    // and the first is not offered.
    ConversionSettings().OorDvSource = DvSourceRid;
    dialog->OnShown = [&](TDRForm& f) {
        EXPECT_TRUE(f.OorRb2->isChecked());
        EXPECT_FALSE(f.OorRb1->isVisibleTo(&f));
        // The click makes the shell write 07:45 on 4 March 2026 straight into ReconvertStart, from
        // where the spins are filled. The settings have therefore changed before OK or Cancel, and
        // Cancel must put the former start back, not merely skip the store.
        f.MidBt->click();
        EXPECT_EQ(f.SHSpin->value(), 7);
        EXPECT_EQ(f.SMSpin->value(), 45);
        f.OorRb3->click();
        f.CommentBox->setText(QStringLiteral("dropped"));
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditReconvertDefinition());
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, EncodeDate(2025, 1, 2));
    // Times are fractions of a day and may be rebuilt from their parts, so they are compared
    // within 1e-9 day, about 0.09 ms. Dates are whole days and can be compared exactly.
    EXPECT_NEAR(ConversionSettings().ReconvertStart.Time, EncodeTime(3, 4, 0, 0), 1e-9);
    EXPECT_EQ(ConversionSettings().CitComment, QStringLiteral("kept"));
    EXPECT_EQ(ConversionSettings().OorDvSource, DvSourceRid);

    // OK now stores the MID start.
    dialog->OnShown = [](TDRForm& f) {
        f.MidBt->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditReconvertDefinition());
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, EncodeDate(2026, 3, 4));
    EXPECT_NEAR(ConversionSettings().ReconvertStart.Time, EncodeTime(7, 45, 0, 0), 1e-9);
}

} // namespace
