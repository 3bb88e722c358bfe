// The magnetic field definition and the GPS receive-code formats without a window.
#include "conversion/DefPos.h"
#include "conversion/ConversionSettings.h"
#include "conversion/DefRGPSC.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace {

// The calculations and storing rules behind the two windows are checked here on plain state
// objects. LoadMagneticFieldDefinition gives a state for a model that has the window and an empty
// result otherwise; StoreMagneticFieldDefinition derives gravity, slopes and times from it into
// MotionSettings, and a later load returns the entries as they were made. The GPS formats pass
// through a scripted dialog into SequenceServices. The stores involved are global, so they are
// reset around each test.
class DefPosTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        ResetMagneticFieldDefinition();
        ResetSequenceServices();
    }
    void TearDown() override {
        SetMagneticFieldDialog(nullptr);
        SetGpsCodeFormatDialog(nullptr);
        ResetConversionSettings();
        ResetMagneticFieldDefinition();
        ResetSequenceServices();
    }
};

TEST_F(DefPosTest, NormalGravityAtFourLatitudes) {
    // 9.7803267714 (1 + 0.00193185138639 s) / sqrt(1 - 0.00669437999013 s), s = sin²φ:
    // φ = 0: s = 0 -> 9.7803267714; φ = 90: s = 1 -> 9.7992208.../0.9966472... = 9.8321863685;
    // φ = 45: s = 0.5 -> 9.8061992025; φ = 63.5: s = 0.8007... -> 9.8218248622.
    const struct {
        Extended latitude;
        double g;
    } cases[] = {{0, 9.7803267714}, {45, 9.8061992025}, {63.5L, 9.8218248622}, {90, 9.8321863685}};
    // The tolerance is half a unit in the tenth decimal, the precision of the listed values. The
    // latitude is printed to tell which case failed.
    for (const auto& c : cases)
        EXPECT_NEAR(double(NormalGravity(c.latitude)), c.g, 5e-11) << double(c.latitude);
}

TEST_F(DefPosTest, DegreesMinutesSecondsRoundTrip) {
    const TDms half = LatitudeToDms(63.5L);
    EXPECT_EQ(half.Degrees, 63);
    EXPECT_EQ(half.Minutes, 30);
    EXPECT_EQ(half.Seconds, 0);
    // Minutes and seconds truncated from the fraction would reopen 63° 30' 45'' as 44''.
    int failures = 0;
    // Runs through 90 x 60 x 60 = 324000 angles. Mismatches are counted and checked once, so a
    // rounding error gives one failure and not thousands.
    for (int d = 0; d < 90; ++d)
        for (int m = 0; m < 60; ++m)
            for (int s = 0; s < 60; ++s) {
                const TDms back = LatitudeToDms(DmsToLatitude({d, m, s}));
                failures += back.Degrees != d || back.Minutes != m || back.Seconds != s;
            }
    EXPECT_EQ(failures, 0);
    // The sign is lost: -12.25 gives 12 degrees and 0.25 x 60 = 15 minutes. The round trip above
    // therefore covers northern latitudes only.
    const TDms south = LatitudeToDms(-12.25L); // shown by magnitude
    EXPECT_EQ(south.Degrees, 12);
    EXPECT_EQ(south.Minutes, 15);
}

TEST_F(DefPosTest, OkDerivesGravityAndFieldChange) {
    // The last member is the recorder's own field value, which the window shows as text; it is
    // separate from the fields entered below.
    const TMagneticFieldContext context{KvoMagneticNr, false, 51000};
    // The result may be dereferenced only for a model that has this window; for others it is
    // empty.
    TMagneticFieldState s = *LoadMagneticFieldDefinition(context);
    s.DDate = EncodeDate(2026, 3, 1);
    s.DH = 12;
    s.DM = 0;
    // Latitudes 0 and 90 are used because their gravities are already known from the table in the
    // first test.
    s.DLat = {0, 0, 0};
    s.DHVL = 50000;
    s.RDate = EncodeDate(2026, 3, 2); // one day later: 86400 s
    s.RH = 12;
    s.RM = 0;
    s.RLat = {90, 0, 0};
    s.RHVL = 58640; // 8640 nT more: 0.1 nT per second
    s.UserOn = true;
    s.MagReference = 48000;
    StoreMagneticFieldDefinition(s, context);
    // This reference follows the live settings, so the checks after the second store see the new
    // values without fetching them again.
    const TMotionSettings& m = ConversionSettings().MotionSettings;
    EXPECT_NEAR(double(m.DeploymentGravity), 9.7803267714, 5e-11);
    // (9.8321863685 - 9.7803267714) / 86400 = 0.0518595971 / 86400
    EXPECT_NEAR(double(m.GravitySlope), 0.0518595971 / 86400, 2e-15);
    // The field change is (58640 - 50000) / 86400 = 0.1 per second.
    EXPECT_DOUBLE_EQ(double(m.FieldSlope), 0.1);
    EXPECT_EQ(m.DeploymentField, 50000);
    EXPECT_EQ(m.UserFieldReference, 48000);
    EXPECT_TRUE(m.UseUserFieldReference);
    // The deployment at 12:00 of the day: (days + 0.5) x 86400 seconds.
    EXPECT_DOUBLE_EQ(double(m.DeploymentSeconds), (EncodeDate(2026, 3, 1) + 0.5) * 86400);

    // Reopened as entered; equal times give no change.
    TMagneticFieldState again = *LoadMagneticFieldDefinition(context);
    EXPECT_EQ(again.DH, 12);
    EXPECT_EQ(again.RLat.Degrees, 90);
    EXPECT_EQ(again.RHVL, 58640);
    // Both times of day are 12:00, so making the dates equal leaves no elapsed time. Latitude and
    // field still differ, which shows that the zero slopes come from the time alone.
    again.RDate = again.DDate;
    again.UserOn = false;
    // Entered while the user reference is switched off, so this 30000 must not replace the stored
    // 48000.
    again.MagReference = 30000;
    StoreMagneticFieldDefinition(again, context);
    EXPECT_EQ(m.GravitySlope, 0);
    EXPECT_EQ(m.FieldSlope, 0);
    EXPECT_FALSE(m.UseUserFieldReference);
    EXPECT_EQ(m.UserFieldReference, 48000); // kept while switched off
}

TEST_F(DefPosTest, ShownOnlyForTheMagneticModels) {
    // Compass and tilt models give an empty result, so there is nothing to show.
    EXPECT_FALSE(LoadMagneticFieldDefinition({KvoCompassNr}));
    EXPECT_FALSE(LoadMagneticFieldDefinition({KvoTiltNr}));
    const TMagneticFieldState m18 = *LoadMagneticFieldDefinition({KvoCompTiltNr});
    // This model gets the location part without the magnetic part, and its position caption speaks
    // of the field calculations, not of the absolute vector.
    EXPECT_FALSE(m18.MagneticVisible);
    EXPECT_TRUE(m18.LocationVisible);
    EXPECT_EQ(m18.PositionCaption,
              QStringLiteral("Use Position to correct/improve Magnetic Field calculations"));
    EXPECT_FALSE(m18.TcorrMagVisible);
    const TMagneticFieldState m19 = *LoadMagneticFieldDefinition({KvoMagneticNr, false, 51234});
    EXPECT_TRUE(m19.MagneticVisible);
    EXPECT_EQ(m19.PositionCaption,
              QStringLiteral("Use Position to correct absolute magnetic field vector F(nT)"));
    EXPECT_FALSE(m19.TcorrMagVisible);
    EXPECT_EQ(m19.RecorderText, QStringLiteral("Recorder value:51234"));
    // For this model the second context member decides whether the temperature correction box
    // appears; with false it was hidden above.
    EXPECT_TRUE(LoadMagneticFieldDefinition({KvoMagneticNr, true})->TcorrMagVisible);
    const TMagneticFieldState m20 = *LoadMagneticFieldDefinition({KvoOrsoltNr});
    EXPECT_FALSE(m20.MagneticVisible);
    // Here the temperature correction box is the only one of the three parts shown.
    EXPECT_FALSE(m20.LocationVisible);
    EXPECT_TRUE(m20.TcorrMagVisible);

    // A hidden temperature box leaves its setting.
    ConversionSettings().MotionSettings.MagTempCorrectionOn = true;
    TMagneticFieldState s = m18;
    // The state says off while the setting is on, so storing the hidden box by mistake would
    // switch the setting off.
    s.TcorrMag = false;
    StoreMagneticFieldDefinition(s, {KvoCompTiltNr});
    EXPECT_TRUE(ConversionSettings().MotionSettings.MagTempCorrectionOn);
}

TEST_F(DefPosTest, GpsCodeFormatBytesInOrderAndStoredInMemoryOnly) {
    // Stands in for the window: it replaces the whole state and returns true, as an accepted
    // dialog would.
    struct Scripted : IGpsCodeFormatDialog {
        bool Execute(TGpsCodeFormatState& s) override {
            s = {0, 1, 40, 170, 2};
            return true;
        }
    };
    SetGpsCodeFormatDialog(std::make_shared<Scripted>());
    EXPECT_FALSE(EditGpsCodeFormats()); // the caller saves nothing
    const std::array<uint8_t, 5> want{0, 1, 40, 170, 2};
    EXPECT_EQ(GpsCodeFormatBytes(SequenceServices().GpsCodeFormat()), want);

    // The stored bytes are all too large for their controls. Each is brought down to its highest
    // allowed value: 7 and 9 to 1, 200 to 90, 250 to 180 and the last 9 to 3.
    const TGpsCodeFormatState shown = LoadGpsCodeFormat({7, 9, 200, 250, 9});
    EXPECT_EQ(shown.NS, 1);
    EXPECT_EQ(shown.EW, 1);
    EXPECT_EQ(shown.BK, 90);
    EXPECT_EQ(shown.LK, 180);
    EXPECT_EQ(shown.Tmode, 3);
}

} // namespace
