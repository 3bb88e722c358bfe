// The temperature reconvert definition: rules and the offscreen dialog.
#include "conversion/ConversionSettings.h"
#include "conversion/DefReConTemp.h"
#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/DefReConTemp.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Checks the temperature definition first through its load and store functions and then through
// the window, opened offscreen. The state counts dive points from one and the settings from zero,
// so load and store have to convert in opposite directions. Spike correction keeps its records in
// static storage with a reset of its own, which is why the fixture restores it beside the
// conversion settings before and after a test.
class DefReConTempTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        TSingleSpikeCorrection::SetDefaults();
    }
    void TearDown() override {
        ResetTempReconvertDialog();
        ResetCurrentLogger();
        ResetConversionSettings();
        TSingleSpikeCorrection::SetDefaults();
    }
};

TEST_F(DefReConTempTest, DiveShiftPointsAreStoredFromZeroAndShownFromOne) {
    TTempReconvertState s = LoadTempReconvertDefinition(KvoBrivoNr);
    EXPECT_EQ(s.StartTSD, 1); // stored 0
    s.DiveEnabled = true;
    s.StartTSD = 1;
    s.EndTSD = 250;
    // A shift is a length, not a position, so 12 is stored as 12 while the two points lose one
    // (250 becomes 249).
    s.ShiftTSD = 12;
    StoreTempReconvertDefinition(s);
    EXPECT_TRUE(ConversionSettings().DiveShift.Enabled);
    EXPECT_EQ(ConversionSettings().DiveShift.StartPoint, 0);
    EXPECT_EQ(ConversionSettings().DiveShift.EndPoint, 249);
    EXPECT_EQ(ConversionSettings().DiveShift.Shift, 12);
    const TTempReconvertState again = LoadTempReconvertDefinition(KvoBrivoNr);
    EXPECT_EQ(again.StartTSD, 1);
    EXPECT_EQ(again.EndTSD, 250);
    EXPECT_EQ(again.ShiftTSD, 12);

    // A hand-edited shift of 0 shows as the spin's lowest and is written so only on OK.
    ConversionSettings().DiveShift.Shift = 0;
    EXPECT_EQ(LoadTempReconvertDefinition(KvoBrivoNr).ShiftTSD, 1);
    // Loading only reads: the raised value is in the state, and the setting keeps its 0.
    EXPECT_EQ(ConversionSettings().DiveShift.Shift, 0);
}

TEST_F(DefReConTempTest, InnerTemperatureSwitchOnlyForModels30And31) {
    const std::pair<int32_t, bool> cases[] = {
        {MoorlinESnr, true}, {MoorlinTDNr, true}, {KvoBrivoNr, false}, {KvoCTDNr, false}};
    for (const auto& [model, visible] : cases) {
        // Cleared for each model, so a true left by an earlier row cannot pass for this one's
        // result.
        ConversionSettings().TiCorrectionOffT = false;
        TTempReconvertState s = LoadTempReconvertDefinition(model);
        EXPECT_EQ(s.InnerOffVisible, visible) << model;
        s.InnerOff = true;
        // The store is not told the model, so the state's InnerOffVisible has to carry that
        // decision; for a hidden switch the true set above is ignored.
        StoreTempReconvertDefinition(s);
        EXPECT_EQ(ConversionSettings().TiCorrectionOffT, visible) << model;
    }
}

TEST_F(DefReConTempTest, OffscreenDialogStoresOnOkAndNothingOnCancel) {
    // The edit function takes no model, so it depends on the current logger. This model has no
    // inner-temperature switch, which is why TiBox is expected to be hidden.
    CreateCurrentLogger({KvoBrivoNr});
    auto dialog = std::make_shared<TDRTDialog>(nullptr);
    SetTempReconvertDialog(dialog);
    ConversionSettings().TempLinearEstimation.On = true;
    // A copy, not a reference: the check at the end would otherwise compare the record with
    // itself. The dereference relies on SetDefaults having created a "Temperature" record.
    const TSpikeRecord spikeBefore = *TSingleSpikeCorrection::FindRecord(QStringLiteral("Temperature"));

    dialog->OnShown = [](TDRTForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Temperature Reconvert Definition "));
        EXPECT_FALSE(f.TiBox->isVisibleTo(&f));
        EXPECT_FALSE(f.StartTSD->isEnabled());
        f.DiveEnabled->click();
        EXPECT_TRUE(f.StartTSD->isEnabled());
        // Changed before Cancel, so the start point still being 0 afterwards shows that the entry
        // was dropped.
        f.StartTSD->setValue(5);
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditTemperatureReconvertDefinition());
    EXPECT_FALSE(ConversionSettings().DiveShift.Enabled);
    EXPECT_EQ(ConversionSettings().DiveShift.StartPoint, 0);
    EXPECT_TRUE(ConversionSettings().TempLinearEstimation.On);

    dialog->OnShown = [](TDRTForm& f) {
        EXPECT_FALSE(f.DiveEnabled->isChecked()); // the cancelled click is not remembered
        f.DiveEnabled->click();
        f.StartTSD->setValue(5);
        f.EndTSD->setValue(80);
        f.ShiftTSD->setValue(3);
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditTemperatureReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().DiveShift.Enabled);
    // Points 5 and 80 in the window are 4 and 79 in the settings.
    EXPECT_EQ(ConversionSettings().DiveShift.StartPoint, 4);
    EXPECT_EQ(ConversionSettings().DiveShift.EndPoint, 79);
    EXPECT_EQ(ConversionSettings().DiveShift.Shift, 3);
    EXPECT_TRUE(ConversionSettings().TempLinearEstimation.On); // shown and read back unchanged
    const TSpikeRecord& spike = *TSingleSpikeCorrection::FindRecord(QStringLiteral("Temperature"));
    // The spike fields were never touched, so OK must leave their record as it was.
    EXPECT_EQ(spike.Enabled, spikeBefore.Enabled);
    EXPECT_EQ(spike.Time, spikeBefore.Time);
}

} // namespace
