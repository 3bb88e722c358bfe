// The 3D, pitch-and-roll, tilt and compass reconvert windows, offscreen, through their Edit
// routines.
#include "app/RecorderIni.h"
#include "app/SettingsFixture.h"
#include "conversion/ConversionSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/SingleSpikeCorrection.h"
#include "conversion/ui/Def2DRec.h"
#include "conversion/ui/Def3DRec.h"
#include "conversion/ui/DefCompRec.h"
#include "conversion/ui/DefTiltRec.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"
#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "recorder/CalibRanges.h"
#include "platform/IniFile.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Plays the user in the reconvert windows: a test installs a dialog whose OnShown callback checks
// and clicks the form's controls, then calls the matching Edit routine and looks at the settings
// it left behind. The callback ends with OK or Cancel, and that choice becomes the routine's
// result, true or false. A logger model is chosen before Edit, because rows, labels and boxes
// depend on it. Settings, calibration ranges, spike records and the current logger are shared by
// the whole process, so the fixture resets them around its tests. A second fixture follows the
// compass dialog's result into the recorder's file.
class AngleReconvertDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values left by an earlier test in the same process would otherwise become the starting
        // values of this one.
        ResetConversionSettings();
        ResetCalibRanges();
        TSingleSpikeCorrection::SetDefaults();
    }
    void TearDown() override {
        // Unregisters the dialog so that its callback cannot answer an Edit call made by a later
        // test.
        Set3DReconvertDialog(nullptr);
        Set2DReconvertDialog(nullptr);
        SetTiltReconvertDialog(nullptr);
        SetCompassReconvertDialog(nullptr);
        ResetCurrentLogger();
        ResetConversionSettings();
        ResetCalibRanges();
        TSingleSpikeCorrection::SetDefaults();
        // The 3D test expects the temperature box to be hidden, which depends on production mode
        // being off.
        ProductionMode = false;
    }
    // The logger has to be created first, since type and firmware are then set through
    // CurrentLogger. Firmware matters to the compass dialog, whose test passes 2 to get the
    // position box.
    static void useModel(TLoggerType model, uint8_t firmware = 1) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
    }
};

TEST_F(AngleReconvertDialogTest, ThreeDOkStoresOffsetsCancelNothing) {
    auto dialog = std::make_shared<TD3DRDialog>(nullptr);
    Set3DReconvertDialog(dialog);
    ConversionSettings().AngleAxisSettings.Adjust = {-1.2345L, 0, 0};
    dialog->OnShown = [](TD3DRForm& f) {
        // Aadj is checked while offsets are off, so this click unchecks it and switches them on.
        f.Offsets->Aadj->click();
        f.Offsets->Axes[2].Field->setValue(2500);
        f.CancelBtn->click();
    };
    useModel(Moorlin3DNr);
    EXPECT_FALSE(Edit3DReconvertDefinition());
    EXPECT_FALSE(ConversionSettings().AngleSwitches.Adjust3D);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[2], 0);

    // Set to true so that a hidden box which was not loaded would show up as false after OK.
    ConversionSettings().MotionSettings.NoAxisTempCorrection = true;
    dialog->OnShown = [](TD3DRForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("3D Reconvert Definition"));
        EXPECT_FALSE(f.TempOff->isVisibleTo(&f)); // not in production mode
        // Checked again, so the click made before Cancel did not carry over into this showing.
        EXPECT_TRUE(f.Offsets->Aadj->isChecked());
        EXPECT_FALSE(f.Offsets->Axes[0].Box->isVisibleTo(&f));
        f.Offsets->Aadj->click();
        EXPECT_TRUE(f.Offsets->Axes[0].Box->isVisibleTo(&f));
        EXPECT_EQ(f.Offsets->Axes[0].Field->value(), 1234);
        EXPECT_TRUE(f.Offsets->Axes[0].Subtract->isChecked());
        // The field counts thousandths of a degree: 2500 is stored as 2.5.
        f.Offsets->Axes[2].Field->setValue(2500);
        f.Offsets->AtRetrieve->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(Edit3DReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().AngleSwitches.Adjust3D);
    EXPECT_TRUE(ConversionSettings().AngleAxisSettings.AdjustAtRetrieve);
    // X was not edited, yet -1.2345 becomes -1.234: OK reads back every axis field, and a field
    // holds whole thousandths.
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[0], -1.234L);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.Adjust[2], 2.5L);
    EXPECT_TRUE(
        ConversionSettings().MotionSettings.NoAxisTempCorrection); // the hidden box wrote back what it read
}

TEST_F(AngleReconvertDialogTest, PitchAndRollStatisticsButtonThenOk) {
    auto dialog = std::make_shared<TD2DRDialog>(nullptr);
    Set2DReconvertDialog(dialog);
    // Calibration and statistics differ in both limits of X and Y, so the stored centre and span
    // reveal which set was used.
    CurrentRecorder().AxisMin = {1100, 1200, 1300};
    CurrentRecorder().AxisMax = {3100, 3200, 3300};
    ConversionSettings().AngleAxisSettings.StatMin = {1000, 1500, 1};
    ConversionSettings().AngleAxisSettings.StatMax = {3000, 2500, 1};
    dialog->OnShown = [](TD2DRForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Pitch & Roll Reconvert Definition"));
        EXPECT_EQ(f.Offsets->Axes[0].Box->title(), QStringLiteral("Pitch"));
        EXPECT_FALSE(f.Offsets->Axes[2].Box->isVisibleTo(&f));
        EXPECT_TRUE(f.Range->NewOr->isChecked());
        // Checked means no new range, so the click switches the range on. The third row stays
        // hidden even then, as this dialog has two axes.
        f.Range->NewOr->click();
        EXPECT_FALSE(f.Range->Rows[2].Min->isVisibleTo(&f));
        EXPECT_EQ(f.Range->Rows[1].Max->value(), 3200); // calibration while off
        // Replaces the calibration values in the spins with the statistics, and OK then stores
        // these.
        f.Range->StatBtn->click();
        f.OKBtn->click();
    };
    useModel(KvoPRNr);
    ASSERT_TRUE(Edit2DReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().AngleSwitches.NewOrigin);
    // The offset entry was left alone, so its switch stays off although the range was stored.
    EXPECT_FALSE(ConversionSettings().AngleSwitches.Adjust2D);
    // X 1000..3000: centre 2000, span 2000; Y 1500..2500: centre 2000, span 1000.
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserOrigin[0], 2000);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserSpan[0], 2000);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserOrigin[1], 2000);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserSpan[1], 1000);
}

TEST_F(AngleReconvertDialogTest, TiltCalibrationButtonSumCorrectionAndSpikesOnlyOnOk) {
    auto dialog = std::make_shared<TTiltDialog>(nullptr);
    SetTiltReconvertDialog(dialog);
    // The pointer refers to the live record, so Enabled can be read again after each Edit call to
    // see what the dialog did.
    TSpikeRecord* spikes = TSingleSpikeCorrection::FindRecord(QStringLiteral("Tilt-X"));
    ASSERT_TRUE(spikes);
    // The default is remembered, not assumed; the checks below ask whether it stayed or flipped.
    const bool spikesOn = spikes->Enabled;
    dialog->OnShown = [](TTiltForm& f) {
        // The box is found by type alone, so adding another check box to SpikeBox could change
        // which one is clicked.
        f.SpikeBox->findChild<QCheckBox*>()->click();
        f.Sum90->click();
        f.CancelBtn->click();
    };
    useModel(KvoTiltNr);
    const bool sum = ConversionSettings().MotionSettings.SumCorrection90;
    EXPECT_FALSE(EditTiltReconvertDefinition());
    EXPECT_EQ(spikes->Enabled, spikesOn);
    EXPECT_EQ(ConversionSettings().MotionSettings.SumCorrection90, sum);

    CurrentRecorder().AxisMin = {1100, 1200, 1300};
    CurrentRecorder().AxisMax = {3100, 3200, 3300};
    // With the range already on, the spins open with the user values instead of the calibration.
    ConversionSettings().AngleSwitches.NewOrigin = true;
    ConversionSettings().AngleAxisSettings.UserMin = {1, 2, 3};
    ConversionSettings().AngleAxisSettings.UserMax = {4, 5, 6};
    dialog->OnShown = [](TTiltForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Tilt Reconvert Definition"));
        EXPECT_EQ(f.Range->Rows[2].Min->value(), 3); // the user range while on
        // Overwrites the user values, so the third minimum goes from 3 to 1300.
        f.Range->CalibBtn->click();
        f.Sum90->click();
        f.SpikeBox->findChild<QCheckBox*>()->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditTiltReconvertDefinition());
    EXPECT_EQ(ConversionSettings().MotionSettings.SumCorrection90, !sum);
    EXPECT_NE(spikes->Enabled, spikesOn);
    // Z 1300..3300: centre 2300, span 2000.
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserMin[2], 1300);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserOrigin[2], 2300);
    EXPECT_EQ(ConversionSettings().AngleAxisSettings.UserSpan[2], 2000);
}

TEST_F(AngleReconvertDialogTest, CompassPositionForModel12Firmware2) {
    auto dialog = std::make_shared<TDCompassDialog>(nullptr);
    SetCompassReconvertDialog(dialog);
    dialog->OnShown = [](TDCompassForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Compass Reconvert Definition"));
        EXPECT_TRUE(f.PositionBox->isVisibleTo(&f));
        EXPECT_FALSE(f.TiltCompensation->isVisibleTo(&f));
        EXPECT_EQ(f.Range->Rows[0].Label->text(), QStringLiteral("X: (1-4095)"));
        EXPECT_FALSE(f.Range->Rows[2].Min->isVisibleTo(&f)); // no W row
        f.Offsets->Aadj->click();
        f.Offsets->Axes[0].Field->setValue(12);
        // Turns the entered 12 into -12.
        f.Offsets->Axes[0].Subtract->click();
        f.Boundary->setValue(20);
        // The pitch correction is stored only with this box checked.
        f.UPR2CC->click();
        f.PCorr->setValue(-45);
        f.OKBtn->click();
    };
    useModel(KvoCompassNr, 2);
    ASSERT_TRUE(EditCompassReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().AngleSwitches.Adjust2D);
    EXPECT_EQ(ConversionSettings().MagneticAxisSettings.Adjust[0], -12); // whole degrees
    EXPECT_EQ(ConversionSettings().MotionSettings.CompassBoundary, 20);
    EXPECT_TRUE(ConversionSettings().MotionSettings.CompassTiltOn);
    EXPECT_EQ(ConversionSettings().MotionSettings.CompassPitch, -45);

    // The same dialog object now serves another model, so labels and visible rows must follow the
    // current logger at each showing.
    dialog->OnShown = [](TDCompassForm& f) {
        EXPECT_FALSE(f.PositionBox->isVisibleTo(&f));
        f.Range->NewOr->click();
        EXPECT_TRUE(f.Range->Rows[2].Min->isVisibleTo(&f)); // model 19's W row
        EXPECT_EQ(f.Range->Rows[0].Label->text(), QStringLiteral("U: (1-32767)"));
        EXPECT_TRUE(f.KeepOnBadG->isVisibleTo(&f));
        f.CancelBtn->click();
    };
    useModel(KvoMagneticNr);
    EXPECT_FALSE(EditCompassReconvertDefinition());
}

// What the recorder's settings file holds after the compass dialog: Cancel leaves it byte for
// byte, OK writes the heading offset and the compass range.
class AngleReconvertFilesTest : public SettingsFixture {
protected:
    // The override replaces the base version, which therefore has to be called explicitly or its
    // own cleanup would be skipped.
    void TearDown() override {
        SetCompassReconvertDialog(nullptr);
        SettingsFixture::TearDown();
    }
    // Called after each Edit, so that the file reflects the settings the dialog left. A failure
    // leaves its text in error.
    bool writeIni() { return WriteRecorderIni(path("M1234.INI"), window, &error); }
    TRecorderIniWindow window;
    QString error;
};

TEST_F(AngleReconvertFilesTest, CompassOkWritesTheRecorderFileCancelLeavesIt) {
    UseModel(KvoCompassNr);
    auto dialog = std::make_shared<TDCompassDialog>(nullptr);
    SetCompassReconvertDialog(dialog);
    ASSERT_TRUE(writeIni()) << error.toStdString();
    // Written by the same routine as the later file, so a difference in bytes would come from
    // changed settings.
    const QByteArray before = ReadFileBytes(path("M1234.INI"));
    dialog->OnShown = [](TDCompassForm& f) {
        f.Offsets->Aadj->click();
        f.Offsets->Axes[0].Field->setValue(30);
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditCompassReconvertDefinition());
    ASSERT_TRUE(writeIni());
    EXPECT_EQ(ReadFileBytes(path("M1234.INI")), before);

    dialog->OnShown = [](TDCompassForm& f) {
        f.Offsets->Aadj->click();
        f.Offsets->Axes[0].Field->setValue(30);
        f.Offsets->AtRetrieve->click();
        // Switches the range on; while it is off, the values typed below would not be stored.
        f.Range->NewOr->click();
        f.Range->Rows[0].Min->setValue(1000);
        f.Range->Rows[0].Max->setValue(3000);
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditCompassReconvertDefinition());
    ASSERT_TRUE(writeIni());
    const IniFile ini(path("M1234.INI"));
    const QString meas = QString::fromLatin1(MeasurmentsSection);
    // The defaults passed to these reads differ from the expected values, so a missing key fails
    // the test.
    EXPECT_EQ(ini.ReadFloat(meas, QStringLiteral("Magnetic-Adjust"), 0), 30.0);
    EXPECT_TRUE(ini.ReadBool(meas, QStringLiteral("MagneticAdjusAtRetrieve"), false));
    // The first row is labelled X for this model, but its limits are stored under the U keys.
    EXPECT_EQ(ini.ReadInteger(meas, QStringLiteral("Umin"), -1), 1000);
    EXPECT_EQ(ini.ReadInteger(meas, QStringLiteral("Umax"), -1), 3000);
}

} // namespace
