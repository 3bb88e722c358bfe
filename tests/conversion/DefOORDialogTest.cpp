// The out-of-range limit and correction windows, offscreen, through their Edit routines.
#include "conversion/ConversionSettings.h"
#include "conversion/DefOOR.h"
#include "conversion/ui/DefOOR.h"
#include "conversion/ui/DefOorCorr.h"
#include "core/CurrentLogger.h"
#include "support/RecordingPresenter.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Each test installs a dialog whose OnShown callback plays the user, calls the Edit routine, and
// then checks what reached ConversionSettings. Expectations on controls run inside the callback
// while the form is up, and those on stored values run after the Edit routine has returned. The
// settings, the current logger, the message presenter and the installed dialogs are shared
// globals, so TearDown puts them back for the next test.
class DefOORDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        CreateCurrentLogger({KvoBrivoRNr, KvoBirdNr});
        // The model decides the third row: this one gives Pressure, which the limits test reads as
        // RowControls[2].
        CurrentLogger->SetLoggerType(KvoBrivoRNr);
        presenter = RecordingPresenter::Install();
    }
    void TearDown() override {
        ResetOorLimitsDialog();
        ResetOorCorrectionDialog();
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetConversionSettings();
    }
    std::shared_ptr<RecordingPresenter> presenter;
};

TEST_F(DefOORDialogTest, OkRefusesEqualLimitsThenWritesTheRows) {
    auto dialog = std::make_shared<TDefOorDialog>(nullptr);
    SetOorLimitsDialog(dialog);
    ConversionSettings().UvLimits[OorUvChannel::Press] = {5, 700};
    // Shows that the callback ran; without it the expectations inside could be skipped unnoticed.
    // An ASSERT that fails in the callback leaves only the callback, not the test.
    bool ran = false;
    dialog->OnShown = [&](TDefTOORForm& f) {
        ran = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Set Out Of Range (OOR) Parameters"));
        ASSERT_EQ(f.RowControls.size(), 3u);
        EXPECT_EQ(f.RowControls[2].Label->text(), QStringLiteral("Pressure"));
        // Equal limits count as an error, since the maximum must be above the minimum. OK then
        // gives one message, puts 0 in place of the minimum 3000 and leaves the form open, so the
        // same callback can go on.
        f.RowControls[0].DvMin->setValue(3000);
        f.RowControls[0].DvMax->setValue(3000);
        f.OKBtn->click();
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("Input error"));
        EXPECT_EQ(f.RowControls[0].DvMin->value(), 0);
        EXPECT_TRUE(f.isVisible());

        f.DefaultBtn->click();
        EXPECT_EQ(f.RowControls[2].UvMax->value(), 900);
        // Previous returns to the 700 loaded when the form opened, not to the default 900 just
        // filled in.
        f.PreviousBtn->click();
        EXPECT_EQ(f.RowControls[2].UvMax->value(), 700);
        f.RowControls[2].UvMin->setValue(20);
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditTdOorLimits());
    ASSERT_TRUE(ran);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Press].Min, 20);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Press].Max, 700);

    // The same dialog object is used again with a new callback. The 100 typed here is dropped by
    // Cancel, so the 20 from the earlier OK stays.
    dialog->OnShown = [](TDefTOORForm& f) {
        f.RowControls[2].UvMin->setValue(100);
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditTdOorLimits());
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Press].Min, 20);
}

TEST_F(DefOORDialogTest, CorrectionDialogStoresOnOkOnly) {
    auto dialog = std::make_shared<TDefOorCorrDialog>(nullptr);
    SetOorCorrectionDialog(dialog);
    ConversionSettings().OorDvCorrection = 1;
    ConversionSettings().OorUvCorrection = 0;
    dialog->OnShown = [](TDEfOorCorrForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("OOR Correction"));
        // The button ids are the stored numbers, so a DV correction of 1 opens with button 1
        // checked.
        EXPECT_EQ(f.DvItems->checkedId(), 1);
        f.UvItems->button(2)->click();
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditOorCorrection());
    EXPECT_EQ(ConversionSettings().OorUvCorrection, 0);
    dialog->OnShown = [](TDEfOorCorrForm& f) {
        // Both choices move, UV from 0 to 2 and DV from 1 to 0, so a mix-up of the two groups
        // would show.
        f.UvItems->button(2)->click();
        f.DvItems->button(0)->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditOorCorrection());
    EXPECT_EQ(ConversionSettings().OorDvCorrection, 0);
    EXPECT_EQ(ConversionSettings().OorUvCorrection, 2);
}

} // namespace
