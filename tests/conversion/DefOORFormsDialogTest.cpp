// The conductivity and two-angle limit forms offscreen, and what the recorder's settings file
// then holds.
#include "app/RecorderIni.h"
#include "app/SettingsFixture.h"
#include "conversion/ConversionSettings.h"
#include "conversion/DefOOR.h"
#include "conversion/ui/DefOOR.h"
#include "platform/IniFile.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Limits are followed from the form into ConversionSettings, out to the recorder's settings file
// and back into a newly opened form. The conductivity test goes through Cancel, OK and reload in
// that order, and each stage relies on the settings and file left by the one before. The compass
// test stops at the settings and writes no file. The base fixture is set up before the dialog is
// installed and torn down after it is released.
class DefOORFormsDialogTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        dialog = std::make_shared<TDefOorDialog>(nullptr);
        SetOorLimitsDialog(dialog);
    }
    void TearDown() override {
        ResetOorLimitsDialog();
        dialog.reset();
        SettingsFixture::TearDown();
    }
    // Writes the current settings under the one file name the test uses. The error member receives
    // the text that the first assertion prints on failure.
    bool writeIni() { return WriteRecorderIni(path("M1234.INI"), window, &error); }
    std::shared_ptr<TDefOorDialog> dialog;
    TRecorderIniWindow window;
    QString error;
};

TEST_F(DefOORFormsDialogTest, ConductivityFormStoresSalinityIntoTheRecorderFileCancelLeavesIt) {
    // Model 25 has the same form; its limits are kept as model 6's.
    for (TLoggerType model : {KvoCTDNr, MoorlinCTDnr}) {
        SCOPED_TRACE(model);
        // The second model starts without the first one's file, so its values cannot come from the
        // earlier pass.
        QFile::remove(path("M1234.INI"));
        UseModel(model);
        // The starting limits 2..50 differ from the 12 and 40 entered later, so a value stored by
        // Cancel would be noticed.
        ConversionSettings().UvLimits[OorUvChannel::Sal] = {2, 50};
        ASSERT_TRUE(writeIni()) << error.toStdString();
        const QByteArray before = ReadFileBytes(path("M1234.INI"));

        dialog->OnShown = [](TDefTOORForm& f) {
            ASSERT_EQ(f.RowControls.size(), 5u);
            f.RowControls[4].UvMin->setValue(12);
            f.CancelBtn->click();
        };
        EXPECT_FALSE(EditCtdOorLimits());
        ASSERT_TRUE(writeIni());
        // Comparing the whole file catches a change to any key, not just to the salinity limits.
        EXPECT_EQ(ReadFileBytes(path("M1234.INI")), before);

        dialog->OnShown = [](TDefTOORForm& f) {
            const auto& salinity = f.RowControls[4];
            EXPECT_EQ(salinity.Label->text(), QStringLiteral("Salinity"));
            // Salinity has UV limits only, so its DV spins are hidden. Asking for visibility
            // relative to the form gives the answer whether or not the form itself is on screen.
            EXPECT_FALSE(salinity.DvMin->isVisibleTo(&f));
            EXPECT_TRUE(salinity.UvMin->isVisibleTo(&f));
            salinity.UvMin->setValue(12);
            salinity.UvMax->setValue(40);
            // Conductivity is changed in the same pass, so the 60 under UCUVMax and the 40 under
            // USUVMax show that the two rows keep separate keys.
            f.RowControls[3].UvMax->setValue(60);
            f.OKBtn->click();
        };
        ASSERT_TRUE(EditCtdOorLimits());
        ASSERT_TRUE(writeIni());
        const IniFile ini(path("M1234.INI"));
        // The fallback -1 matches none of the expected values, so a missing key fails the test.
        EXPECT_EQ(ini.ReadInteger("OOR", "USUVMin", -1), 12);
        EXPECT_EQ(ini.ReadInteger("OOR", "USUVMax", -1), 40);
        EXPECT_EQ(ini.ReadInteger("OOR", "UCUVMax", -1), 60);

        // Read back into fresh settings, the form shows them again.
        ResetConversionSettings();
        TRecorderIniSaved saved;
        TRecentList recent;
        ASSERT_TRUE(ReadRecorderIni(path("M1234.INI"), saved, recent, &error)) << error.toStdString();
        bool shown = false;
        dialog->OnShown = [&shown](TDefTOORForm& f) {
            shown = true;
            EXPECT_EQ(f.RowControls[4].UvMin->value(), 12);
            EXPECT_EQ(f.RowControls[4].UvMax->value(), 40);
            EXPECT_EQ(f.RowControls[3].UvMax->value(), 60);
            // This pass only looks at the values, so the form is cancelled and the Edit routine
            // returns false.
            f.CancelBtn->click();
        };
        EXPECT_FALSE(EditCtdOorLimits());
        EXPECT_TRUE(shown);
    }
}

TEST_F(DefOORFormsDialogTest, CompassFormDefaultsAndTexts) {
    UseModel(KvoCompassNr);
    dialog->OnShown = [](TDefTOORForm& f) {
        // The escaped bytes are the UTF-8 form of an acute accent, hence fromUtf8. The hex escape
        // ends before the s because s is not a hex digit.
        EXPECT_EQ(f.Heading->text(), QString::fromUtf8("Compass OOR\xC2\xB4s"));
        EXPECT_TRUE(f.Note->isVisibleTo(&f));
        ASSERT_EQ(f.RowControls.size(), 5u);
        // The compass rows show DV limits only, the reverse of the salinity row.
        EXPECT_FALSE(f.RowControls[3].UvMin->isVisibleTo(&f));
        EXPECT_TRUE(f.RowControls[3].DvMin->isVisibleTo(&f));
        f.DefaultBtn->click();
        // Default works by row: the compass rows get 1000..3000, while the first row gets a
        // minimum of 50.
        EXPECT_EQ(f.RowControls[3].DvMin->value(), 1000);
        EXPECT_EQ(f.RowControls[4].DvMax->value(), 3000);
        EXPECT_EQ(f.RowControls[0].DvMin->value(), 50);
        f.OKBtn->click();
    };
    ASSERT_TRUE(Edit2DOorLimits());
    // Row 3 is stored as Axis1 and row 4 as Axis2, both in the user slot of the DV limits.
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Axis1][DvSourceUser], 1000);
    EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Axis2][DvSourceUser], 3000);
}

} // namespace
