// The magnetic field definition and GPS receive-code format windows, offscreen, through their
// Edit routines.
#include "conversion/ConversionSettings.h"
#include "conversion/ui/DefPos.h"
#include "conversion/ui/DefRGPSC.h"
#include "core/CurrentLogger.h"
#include "core/SequenceServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Two windows are driven through their Edit routines, with an OnShown callback acting as the user.
// The magnetic window depends on the current logger's model, so useModel has to run before its
// Edit routine; the GPS test sets up no logger. Magnetic results land in ConversionSettings and
// MagneticFieldDefinition, GPS results in SequenceServices. These are globals and are reset on
// both sides of a test.
class DefPosDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        ResetMagneticFieldDefinition();
        ResetSequenceServices();
    }
    void TearDown() override {
        SetMagneticFieldDialog(nullptr);
        SetGpsCodeFormatDialog(nullptr);
        ResetCurrentLogger();
        ResetConversionSettings();
        ResetMagneticFieldDefinition();
        ResetSequenceServices();
    }
    // Creates the logger with a single model and selects it. A second call within a test switches
    // to another model.
    static void useModel(TLoggerType model) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
    }
};

TEST_F(DefPosDialogTest, MagneticFieldOkStoresTheDerivedValuesAndOtherModelsShowNothing) {
    auto dialog = std::make_shared<TPosDialog>(nullptr);
    SetMagneticFieldDialog(dialog);
    // Counts the openings, which later shows that the compass model returned false without showing
    // the window.
    int shown = 0;
    dialog->OnShown = [&](TPosForm& f) {
        ++shown;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Magnetic field definition"));
        EXPECT_TRUE(f.MagneticBox->isVisibleTo(&f));
        // Deployment and retrieval get the same date and hour but different fields, which sets up
        // the case of no elapsed time.
        f.Deployment.Date->setDate(QDate(2026, 3, 1));
        f.Deployment.Hour->setValue(6);
        f.Deployment.LatD->setValue(63);
        f.Deployment.LatM->setValue(30);
        f.Deployment.Field->setValue(50000);
        f.Retrieval.Date->setDate(QDate(2026, 3, 1));
        f.Retrieval.Hour->setValue(6);
        f.Retrieval.Field->setValue(51000);
        f.UsePosition->click();
        f.OKBtn->click();
    };
    useModel(KvoMagneticNr);
    ASSERT_TRUE(EditMagneticFieldDefinition());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ConversionSettings().MotionSettings.UsePositionCorrection);
    EXPECT_NEAR(double(ConversionSettings().MotionSettings.DeploymentGravity), 9.8218248622,
                5e-11);                                             // 63° 30'
    EXPECT_EQ(ConversionSettings().MotionSettings.GravitySlope, 0); // same time
    // The field rises by 1000 over zero seconds. A rate would need a division by zero, so the
    // slope is 0 instead.
    EXPECT_EQ(ConversionSettings().MotionSettings.FieldSlope, 0);
    EXPECT_EQ(ConversionSettings().MotionSettings.DeploymentField, 50000);
    // 63 degrees and 30 minutes are 63 + 30/60 = 63.5, which binary floating point holds exactly,
    // so an exact comparison works.
    EXPECT_EQ(MagneticFieldDefinition.DeploymentLatitude, 63.5L);

    useModel(KvoCompassNr);
    EXPECT_FALSE(EditMagneticFieldDefinition());
    EXPECT_EQ(shown, 1);
}

TEST_F(DefPosDialogTest, GpsCodeFormatsOkStoresTheFiveBytesCancelNothing) {
    auto dialog = std::make_shared<TDefRGpsCDialog>(nullptr);
    SetGpsCodeFormatDialog(dialog);
    dialog->OnShown = [](TDefRGpsCForm& f) {
        f.NS->setCurrentIndex(0);
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditGpsCodeFormats());
    // The 1 is the value present after the reset; the 0 chosen before Cancel must not reach it.
    EXPECT_EQ(SequenceServices().GpsCodeFormat().NS, 1);

    dialog->OnShown = [](TDefRGpsCForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Set Primary GPS Receive Code Formats"));
        f.NS->setCurrentIndex(0);
        f.EW->setCurrentIndex(1);
        f.BK->setValue(30);
        f.LK->setValue(150);
        f.Tmode->setCurrentIndex(3);
        f.OKBtn->click();
    };
    // The routine returns false after OK as well as after Cancel, so the result does not tell
    // whether the formats were stored. The bytes have to be compared.
    EXPECT_FALSE(EditGpsCodeFormats());
    // The order is NS, EW, BK, LK, Tmode. All five values differ, so two swapped bytes would be
    // found.
    const std::array<uint8_t, 5> want{0, 1, 30, 150, 3};
    EXPECT_EQ(GpsCodeFormatBytes(SequenceServices().GpsCodeFormat()), want);
}

} // namespace
