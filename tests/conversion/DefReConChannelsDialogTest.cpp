// The inner-temperature, salinity, light and heart-rate reconvert definition windows,
// offscreen, through their Edit routines.
#include "conversion/ConversionSettings.h"
#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/DefReConHeart.h"
#include "conversion/ui/DefReConLight.h"
#include "conversion/ui/DefReConSalt.h"
#include "conversion/ui/DefReConTi.h"
#include "conversion/ui/OffsetFrame.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"
#include "core/CurrentLogger.h"
#include "recorder/Recorder.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <gtest/gtest.h>

namespace {

// Four reconvert windows are tested in the same way: a callback sets the controls and clicks OK or
// Cancel, the matching Edit routine returns, and ConversionSettings is checked. This helper finds
// a radio button by its exact text within a group; if there is none it records a test failure and
// returns null. The heart rate test also watches a spike record, which is kept in
// TSingleSpikeCorrection and not in the settings, so the fixture resets that as well.
QRadioButton* item(QWidget* group, const QString& text) {
    for (QRadioButton* b : group->findChildren<QRadioButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

class DefReConChannelsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        ResetGlobalVariables();
        // Spike records are not part of the conversion settings, so resetting those would leave a
        // switch changed by an earlier test.
        TSingleSpikeCorrection::SetDefaults();
    }
    void TearDown() override {
        SetTiReconvertDialog(nullptr);
        SetSaltReconvertDialog(nullptr);
        SetLightReconvertDialog(nullptr);
        SetHeartReconvertDialog(nullptr);
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionSettings();
        TSingleSpikeCorrection::SetDefaults();
    }
};

TEST_F(DefReConChannelsDialogTest, InnerTemperatureOffsetOkThenCancel) {
    auto dialog = std::make_shared<TDRTiDialog>(nullptr);
    SetTiReconvertDialog(dialog);
    dialog->OnShown = [](TDRTiForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Temp. Inner Reconvert Definition "));
        EXPECT_EQ(f.OffsetFrame->GroupCaption(), QStringLiteral("Temperature offset adjustment"));
        // The controls inside the offset frame are reached by object name, so renaming one makes
        // findChild return null here.
        f.OffsetFrame->findChild<QRadioButton*>(QStringLiteral("AdRbt"))->click();
        // The spin counts thousandths: 250 / 1000 = 0.25, a value that binary floating point holds
        // exactly.
        f.OffsetFrame->findChild<QSpinBox*>(QStringLiteral("ZA"))->setValue(250);
        f.OffsetFrame->findChild<QRadioButton*>(QStringLiteral("PMSub"))->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditTiReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().TiOffset.AdjustOn);
    EXPECT_EQ(ConversionSettings().TiOffset.Value, 0.25L); // 250 thousandths subtracted: kept as +0.25

    dialog->OnShown = [](TDRTiForm& f) {
        // The other button of the pair is clicked and then cancelled, so the adjustment stored by
        // the first pass must still be on.
        f.OffsetFrame->findChild<QRadioButton*>(QStringLiteral("ZAdRbt"))->click();
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditTiReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().TiOffset.AdjustOn);
}

TEST_F(DefReConChannelsDialogTest, SalinityOfAVariantHidesTheUserPressureAndClearsIt) {
    CreateCurrentLogger({KvoCTDNr});
    CurrentLogger->SetLoggerType(KvoCTDNr);
    // The variant flag and index are set before the Edit routine runs, because the form decides
    // while opening whether to show the user pressure.
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 3;
    // Switched on beforehand, so that OK has something to clear although the box is hidden and the
    // user cannot change it.
    ConversionSettings().UserSalinityPressureOn = true;
    ConversionSettings().CtReferencePressure = 1.2L;
    auto dialog = std::make_shared<TDRSDialog>(nullptr);
    SetSaltReconvertDialog(dialog);
    dialog->OnShown = [](TDRSForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Conductivity / Salinity Reconvert Definition "));
        EXPECT_FALSE(f.UserPressureBox->isVisibleTo(&f));
        // The spin works in tenths: 1.2 is shown as 12, and the 35 entered below is stored as 3.5.
        EXPECT_EQ(f.CTP->value(), 12);
        EXPECT_FALSE(f.LinearBox->LMGBox->isVisibleTo(&f)); // sign group hidden while off
        EXPECT_EQ(f.OffsetFrame->ValueCaption(), QStringLiteral("Offset adjustment value [µS/cm]"));
        f.CTP->setValue(35);
        f.ZeroBox->click();
        f.LinearBox->LdRbt->click();
        // Turning the drift on brings up the sign group that was hidden a moment ago.
        EXPECT_TRUE(f.LinearBox->LMGBox->isVisibleTo(&f));
        // Together these entries mean a drift of +40 over 2 days counted from point 11; the sign
        // comes from the button and not from the spin.
        f.LinearBox->LAV->setValue(40);
        f.LinearBox->LMAdd->click();
        f.LinearBox->LAT->setValue(2);
        f.CondLinearFromPoint->setValue(11);
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditSalinityReconvertDefinition());
    // The hidden user pressure is cleared by OK, while the reference pressure next to it is stored
    // as entered.
    EXPECT_FALSE(ConversionSettings().UserSalinityPressureOn);
    EXPECT_EQ(ConversionSettings().CtReferencePressure, 3.5L);
    EXPECT_TRUE(ConversionSettings().CondZeroOnDvOor);
    EXPECT_TRUE(ConversionSettings().ConductivityDrift.On);
    EXPECT_EQ(ConversionSettings().ConductivityDrift.Drift, 40);
    EXPECT_EQ(ConversionSettings().ConductivityDrift.SpanDays, 2);
    EXPECT_EQ(ConversionSettings().ConductivityDrift.FromPoint, 11);
}

TEST_F(DefReConChannelsDialogTest, LightSwitchAndDrift) {
    auto dialog = std::make_shared<TDRLDialog>(nullptr);
    SetLightReconvertDialog(dialog);
    dialog->OnShown = [](TDRLForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Light Reconvertion Definition "));
        EXPECT_EQ(f.LinearBox->LAV->maximum(), 99999);
        // The box works in the negative sense: ticking it sets NoLightTempCorrection, so the
        // correction is left out.
        f.TempBox->click();
        f.LinearBox->LdRbt->click();
        f.LinearBox->LAV->setValue(500);
        // The subtract button makes the stored drift negative, -500. The inner temperature offset
        // differs, as it keeps a positive value when subtracting.
        f.LinearBox->LMSub->click();
        f.LinearBox->LAT->setValue(10);
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditLightReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().NoLightTempCorrection);
    EXPECT_EQ(ConversionSettings().LightDrift.Drift, -500);
    // -500 / (10 x 86400) / 1000
    EXPECT_DOUBLE_EQ(double(ConversionSettings().LightDrift.Rate), -500.0 / 864000000.0);
}

TEST_F(DefReConChannelsDialogTest, HeartRateFilterAndItsSpikeRecordOnlyOnOk) {
    auto dialog = std::make_shared<TDRHDialog>(nullptr);
    SetHeartReconvertDialog(dialog);
    // This pointer leads to the live record and is read again after each Edit call, so the test
    // sees what the dialog stored.
    TSpikeRecord* spikes = TSingleSpikeCorrection::FindRecord(QStringLiteral("Heart rate"));
    ASSERT_TRUE(spikes);
    // The starting state is remembered, so the checks do not depend on whether the default is on
    // or off.
    const bool spikesOn = spikes->Enabled;
    dialog->OnShown = [](TDRHForm& f) {
        // No object name is given, so findChild takes a check box found inside the spike box; one
        // click flips its state.
        f.SpikeBox->findChild<QCheckBox*>()->click();
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditHeartRateReconvertDefinition());
    // The click changed only the form's own copy; Cancel must leave the record as it was.
    EXPECT_EQ(spikes->Enabled, spikesOn);

    dialog->OnShown = [](TDRHForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Heart Rate Reconvert Definition "));
        f.HRQIon->click();
        // The choices are stored as numbers: OR and Limits only are both kept as 2, and Remove as
        // 1.
        item(f.AndOrLimits, QStringLiteral("OR"))->click();
        item(f.QIdef, QStringLiteral("Limits only"))->click();
        item(f.OUTbox, QStringLiteral("Remove"))->click();
        f.HighLim->setValue(190);
        f.LowLim->setValue(25);
        f.SpikeBox->findChild<QCheckBox*>()->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditHeartRateReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().HrCorrectionOn);
    EXPECT_EQ(ConversionSettings().HrLimitsWithQi, 2);
    EXPECT_EQ(ConversionSettings().HrFilterOption, 2);
    EXPECT_EQ(ConversionSettings().HrFilterOutput, 1);
    EXPECT_EQ(ConversionSettings().HrHighLimit, 190);
    EXPECT_EQ(ConversionSettings().HrLowLimit, 25);
    // One click followed by OK must leave the switch opposite to where it started.
    EXPECT_NE(spikes->Enabled, spikesOn);
}

} // namespace
