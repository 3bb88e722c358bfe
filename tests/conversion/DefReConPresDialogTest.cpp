// The pressure reconvert definition's window, offscreen, through EditPressureReconvertDefinition.
#include "conversion/ConversionSettings.h"
#include "conversion/DefReConPres.h"
#include "conversion/ui/DefReConPres.h"
#include "conversion/ui/ReconvertBlocks.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "support/RecordingPresenter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Runs the pressure window offscreen and follows two kinds of bad input through it.
// EditPressureReconvertDefinition opens the registered dialog, the OnShown callback works the
// form, and the settings are checked once the call returns. Text that is no number makes OK fail
// with the window still open and nothing stored, while a gravity outside its margins is replaced
// after closing. The logger and the pressure unit must be set before the window opens, since they
// decide what it shows.
class DefReConPresDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        ResetGlobalVariables();
        CreateCurrentLogger({KvoCTDNr});
        PressUnitSetting.Unit = 1; // metres: the gravity and density groups show
        presenter = RecordingPresenter::Install();
        dialog = std::make_shared<TDRPDialog>(nullptr);
        SetPresReconvertDialog(dialog);
    }
    void TearDown() override {
        ResetPresReconvertDialog();
        dialog.reset();
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionSettings();
    }
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<TDRPDialog> dialog;
};

TEST_F(DefReConPresDialogTest, UnreadableFreezeTemperatureKeepsTheWindowOpenThenOkStores) {
    bool ran = false;
    dialog->OnShown = [&](TDRPForm& f) {
        ran = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Pressure Reconvert Definition "));
        EXPECT_TRUE(f.GravityBox->isVisibleTo(&f));
        // Typing keeps "-" and turns other text into the number it starts with.
        emit f.FTemp->textEdited(QStringLiteral("2.5x"));
        // The signal is emitted by hand because QLineEdit sends textEdited for typing only, not
        // for setText.
        EXPECT_EQ(f.FTemp->text(), QStringLiteral("2.5"));
        f.FreezeStep->click();
        f.FTemp->setText(QStringLiteral("-"));
        f.LinearBox->LdRbt->click();
        f.LinearBox->LAV->setValue(500);
        f.LinearBox->LMSub->click();
        f.LinearBox->LAT->setValue(10);
        // Only the freeze text is bad here. The drift entered above is valid but must not be
        // stored either, so all texts are checked before anything is written.
        f.OKBtn->click();
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("Freeze temperature correction in pressure step"));
        EXPECT_EQ(presenter->Calls()[0].Text, QStringLiteral("\"-\" is not a number"));
        // The mask picks out the icon bits, so the check does not depend on which buttons the
        // message has.
        EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(ConversionSettings().FreezeDef.UseFreeze);
        EXPECT_FALSE(ConversionSettings().PressureDrift.On);

        f.FTemp->setText(QStringLiteral("-2.5"));
        f.DUBtn->click();
        // Readable but too large. Unlike "-", this does not stop OK: the window closes and the
        // value is dealt with during the store.
        f.ReDepthG->setText(QStringLiteral("9.9"));
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditPressureReconvertDefinition());
    ASSERT_TRUE(ran);
    EXPECT_TRUE(ConversionSettings().FreezeDef.UseFreeze);
    // -2.5 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(ConversionSettings().FreezeDef.Temp, -2.5L);
    EXPECT_TRUE(ConversionSettings().PressureDrift.On);
    EXPECT_EQ(ConversionSettings().PressureDrift.Drift, -500);
    EXPECT_EQ(ConversionSettings().PressureDrift.SpanDays, 10);
    // 9.9 is outside 9.78..9.832: the notice after the window closed, g back to standard.
    ASSERT_EQ(presenter->CallCount(), 2u);
    EXPECT_EQ(presenter->Calls()[1].Caption, QStringLiteral("g -input fault"));
    // The choice of a user gravity stays on; only its value is replaced.
    EXPECT_TRUE(ConversionSettings().UseUserGravity);
    EXPECT_EQ(ConversionSettings().UserGravity, StdGravity);
}

TEST_F(DefReConPresDialogTest, CancelChangesNothing) {
    // Read before the window opens, so the test compares with whatever the reset gave and does not
    // rely on a certain default.
    const bool seawater = ConversionSettings().UseSeawaterDensity;
    // Touches three separate groups before Cancel, so a group that wrote its setting at the click
    // would be noticed.
    dialog->OnShown = [](TDRPForm& f) {
        f.FreezeStep->click();
        f.USWD->click();
        f.LinearBox->LdRbt->click();
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditPressureReconvertDefinition());
    EXPECT_FALSE(ConversionSettings().FreezeDef.UseFreeze);
    EXPECT_EQ(ConversionSettings().UseSeawaterDensity, seawater);
    EXPECT_FALSE(ConversionSettings().PressureDrift.On);
}

} // namespace
