// The pressure and salinity definition windows, offscreen: OK, then the recorder's settings file
// written as the window's save does, holds what was set, and a read of the file shows it again;
// Cancel leaves the file byte-identical.
#include "app/RecorderIni.h"
#include "app/SettingsFixture.h"
#include "conversion/ConversionSettings.h"
#include "conversion/DefReConPres.h"
#include "conversion/DefReConSalt.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/ui/DefReConPres.h"
#include "conversion/ui/DefPos.h"
#include "conversion/ui/DefReConSalt.h"
#include "conversion/ui/LinearEstimationFrame.h"
#include "conversion/ui/OffsetFrame.h"
#include "conversion/ui/ReconvertBlocks.h"
#include "platform/IniFile.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"
#include "core/UnitSettings.h"
#include "core/LoggerType.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>

namespace {

// Drives the definition dialogs without a user. Each test puts a lambda in a dialog's OnShown
// hook, which sets widgets and clicks OK or Cancel, then calls the matching Edit function, whose
// result is true after OK and false after Cancel. Accepted values go into process-wide settings,
// reach the disk only through writeIni, and come back through readIni before a dialog shows them
// again. A dialog has to be registered before its Edit function is called, and it is unregistered
// afterwards so that the next test starts with its own.
class ReconvertDefinitionFilesTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        presenter = RecordingPresenter::Install();
        pressure = std::make_shared<TDRPDialog>(nullptr);
        SetPresReconvertDialog(pressure);
        salinity = std::make_shared<TDRSDialog>(nullptr);
        SetSaltReconvertDialog(salinity);
    }
    void TearDown() override {
        // The dialogs are unregistered before the fixture drops its own pointers to them, and the
        // base fixture goes last, mirroring SetUp.
        ResetPresReconvertDialog();
        SetSaltReconvertDialog(nullptr);
        pressure.reset();
        salinity.reset();
        ResetMessagePresenter();
        // The recorder is shared by the whole process, so a variant index left here would carry
        // over into the next test.
        CurrentRecorder().VariantIndex = 0;
        SettingsFixture::TearDown();
    }
    QString iniName() const { return path("M1234.INI"); }
    // No test changes window, so two writes differ only if the settings behind them differ. The
    // byte comparisons depend on this.
    bool writeIni() { return WriteRecorderIni(iniName(), window, &error); }
    // The tests do not look at saved or recent. They judge a read by the process-wide settings and
    // by what the dialog shows afterwards.
    bool readIni() { return ReadRecorderIni(iniName(), saved, recent, &error); }
    template <typename W>
    static W* child(QWidget* parent, const char* name) {
        // findChild gives null unless a descendant has both this type and this object name, and
        // callers dereference the result at once. The names in the tests must therefore match the
        // widgets' object names exactly.
        return parent->findChild<W*>(QLatin1String(name));
    }

    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<TDRPDialog> pressure;
    std::shared_ptr<TDRSDialog> salinity;
    TRecorderIniWindow window;
    TRecorderIniSaved saved;
    TRecentList recent;
    QString error;
};

TEST_F(ReconvertDefinitionFilesTest, PressureDefinitionReachesTheRecorderFileCancelLeavesIt) {
    PressUnitSetting.Unit = 1; // metres: the density group shows
    ASSERT_TRUE(writeIni()) << error.toStdString();
    const QByteArray before = ReadFileBytes(iniName());

    pressure->OnShown = [](TDRPForm& f) {
        child<QRadioButton>(f.OffsetFrame, "AdRbt")->click();
        child<QSpinBox>(f.OffsetFrame, "ZA")->setValue(250);
        f.USWD->click();
        f.FreezeStep->click();
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditPressureReconvertDefinition());
    // The file is written again after Cancel, so equal bytes show that the settings themselves
    // were left alone, not merely that nothing was saved.
    ASSERT_TRUE(writeIni());
    EXPECT_EQ(ReadFileBytes(iniName()), before);

    // An ASSERT that fails inside this lambda returns from the lambda only, before the OK click,
    // and not from the test body.
    pressure->OnShown = [](TDRPForm& f) {
        ASSERT_TRUE(f.DensityBox->isVisibleTo(&f));
        ASSERT_TRUE(f.USWD->isChecked()); // "UseSWD" is on by default
        child<QRadioButton>(f.OffsetFrame, "AdRbt")->click();
        child<QSpinBox>(f.OffsetFrame, "ZA")->setValue(250); // 250 mbar
        child<QRadioButton>(f.OffsetFrame, "PMAdd")->click();
        child<QCheckBox>(f.OffsetFrame, "CB2")->setChecked(true);
        // A click toggles. The box was asserted to be checked, so this turns it off, and UseSWD is
        // expected to be false in the file.
        f.USWD->click();
        f.AtRDcb->setChecked(false);
        child<QCheckBox>(f.LinearEstimation, "COCR")->setChecked(true);
        child<QCheckBox>(f.LinearEstimation, "UCOCRNt")->setChecked(true);
        // This toggles too: UseFreeze ends up true only if the step was off when the window
        // opened, so the click made before Cancel must not have been kept.
        f.FreezeStep->click();
        f.FromPoint->setValue(5);
        f.ToPoint->setValue(50);
        f.FTemp->setText(QStringLiteral("-1.5"));
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditPressureReconvertDefinition());
    ASSERT_TRUE(writeIni()) << error.toStdString();
    {
        const IniFile ini(iniName());
        // The fallback passed to each read differs from the expected value, so a missing key fails
        // the check instead of passing by default.
        EXPECT_TRUE(ini.ReadBool("Measurments", "PAdjustOffsetOn", false));
        // Added 250 mbar: the offset subtracted is -0.25 bar.
        EXPECT_EQ(ini.ReadString("Measurments", "PressAdjust", ""), "-0.25");
        EXPECT_TRUE(ini.ReadBool("Measurments", "PAdjusAtRetrieve", false));
        EXPECT_FALSE(ini.ReadBool("Measurments", "UseSWD", true));
        EXPECT_FALSE(ini.ReadBool("Measurments", "DensityAdjusAtRetrieve", true));
        EXPECT_TRUE(ini.ReadBool("Measurments", "OCRLinCalcOn", false));
        EXPECT_TRUE(ini.ReadBool("Measurments", "OCRLinCalcAtRetrieve", false));
        EXPECT_TRUE(ini.ReadBool("FreezeDef", "UseFreeze", false));
        EXPECT_EQ(ini.ReadInteger("FreezeDef", "From", -1), 5);
        EXPECT_EQ(ini.ReadInteger("FreezeDef", "To", -1), 50);
        EXPECT_EQ(ini.ReadString("FreezeDef", "Temp", ""), "-1.5");
    }

    // Another session: the file read into fresh settings, and the window shows them again.
    ResetConversionSettings();
    PressUnitSetting.Unit = 1;
    ASSERT_TRUE(readIni()) << error.toStdString();
    // The expectations in the hook would be skipped silently if the window never opened, so the
    // flag proves that they ran.
    bool shown = false;
    pressure->OnShown = [&shown](TDRPForm& f) {
        shown = true;
        EXPECT_TRUE(child<QRadioButton>(f.OffsetFrame, "AdRbt")->isChecked());
        // The stored -0.25 bar comes back as a plain 250 mbar, with the direction carried by the
        // PMAdd button.
        EXPECT_EQ(child<QSpinBox>(f.OffsetFrame, "ZA")->value(), 250);
        EXPECT_TRUE(child<QRadioButton>(f.OffsetFrame, "PMAdd")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(f.OffsetFrame, "CB2")->isChecked());
        EXPECT_FALSE(f.USWD->isChecked());
        EXPECT_FALSE(f.AtRDcb->isChecked());
        EXPECT_TRUE(child<QCheckBox>(f.LinearEstimation, "COCR")->isChecked());
        EXPECT_TRUE(f.FreezeStep->isChecked());
        EXPECT_EQ(f.FromPoint->value(), 5);
        EXPECT_EQ(f.ToPoint->value(), 50);
        // Compared as a number, so that a different text form such as "-1.50" would pass as well.
        EXPECT_EQ(f.FTemp->text().toDouble(), -1.5);
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditPressureReconvertDefinition());
    EXPECT_TRUE(shown);
}

// Models 6 and 25 as themselves: the user pressure of the salinity and its switch are kept in
// the recorder's file ("CTPref" in bar: 23 m, read as dbar, is 2.3).
TEST_F(ReconvertDefinitionFilesTest, SalinityUserPressureOfModels6And25ReachesTheRecorderFile) {
    for (TLoggerType model : {KvoCTDNr, MoorlinCTDnr}) {
        SCOPED_TRACE(model);
        // The second model must not start from the file that the first one left.
        QFile::remove(iniName());
        UseModel(model);
        ResetConversionSettings();
        ASSERT_TRUE(writeIni()) << error.toStdString();
        const QByteArray before = ReadFileBytes(iniName());

        salinity->OnShown = [](TDRSForm& f) {
            f.UserPressureBox->setChecked(true);
            f.CTP->setValue(23);
            f.CancelBtn->click();
        };
        EXPECT_FALSE(EditSalinityReconvertDefinition());
        ASSERT_TRUE(writeIni());
        EXPECT_EQ(ReadFileBytes(iniName()), before);

        salinity->OnShown = [](TDRSForm& f) {
            ASSERT_TRUE(f.UserPressureBox->isVisibleTo(&f));
            // Still unchecked, although the cancelled pass ticked it.
            EXPECT_FALSE(f.UserPressureBox->isChecked());
            f.UserPressureBox->setChecked(true);
            f.CTP->setValue(23);
            f.OKBtn->click();
        };
        ASSERT_TRUE(EditSalinityReconvertDefinition());
        ASSERT_TRUE(writeIni()) << error.toStdString();
        const IniFile ini(iniName());
        EXPECT_EQ(ini.ReadString("Measurments", "CTPref", ""), "2.3");
        EXPECT_TRUE(ini.ReadBool("Measurments", "CTPrefOn", false));

        ResetConversionSettings();
        ASSERT_TRUE(readIni()) << error.toStdString();
        // Checked before the window opens, which tells a failed load apart from a window that
        // fails to show the value.
        EXPECT_TRUE(ConversionSettings().UserSalinityPressureOn);
        bool shown = false;
        salinity->OnShown = [&shown](TDRSForm& f) {
            shown = true;
            EXPECT_TRUE(f.UserPressureBox->isChecked());
            // The way back from the file: 2.3 bar is 23 dbar, shown as 23 m.
            EXPECT_EQ(f.CTP->value(), 23);
            f.CancelBtn->click();
        };
        EXPECT_FALSE(EditSalinityReconvertDefinition());
        EXPECT_TRUE(shown);
    }
}

// The magnetic field definition has no key in either settings file: OK changes the run's values
// and the recorder's file stays as it was.
TEST_F(ReconvertDefinitionFilesTest, MagneticFieldDefinitionLastsForTheRunOnly) {
    UseModel(KvoMagneticNr);
    // Accepted values stay in the process, so they are reset both before and after this test.
    ResetMagneticFieldDefinition();
    auto dialog = std::make_shared<TPosDialog>(nullptr);
    SetMagneticFieldDialog(dialog);
    ASSERT_TRUE(writeIni()) << error.toStdString();
    const QByteArray before = ReadFileBytes(iniName());

    dialog->OnShown = [](TPosForm& f) {
        f.Deployment.Date->setDate(QDate(2026, 3, 1));
        f.Deployment.LatD->setValue(63);
        f.Deployment.Field->setValue(50000);
        f.Retrieval.Date->setDate(QDate(2026, 3, 2));
        f.Retrieval.Field->setValue(51000);
        f.UsePosition->click();
        f.OKBtn->click();
    };
    // The result is kept so that the local dialog is unregistered before a failing ASSERT can
    // leave the test.
    const bool edited = EditMagneticFieldDefinition();
    SetMagneticFieldDialog(nullptr);
    ASSERT_TRUE(edited);
    // Shows that OK took effect. Without this, an unchanged file could just mean that nothing had
    // been edited.
    EXPECT_TRUE(ConversionSettings().MotionSettings.UsePositionCorrection);
    ASSERT_TRUE(writeIni()) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(iniName()), before);
    ResetMagneticFieldDefinition();
}

} // namespace
