// The out-of-range limit rows and the correction choice, without a window.
#include "conversion/ConversionSettings.h"
#include "conversion/DefOOR.h"
#include "core/LoggerType.h"

#include <gtest/gtest.h>

namespace {

// The limit forms are tested as plain data. A row builder such as TdOorRows picks the rows for a
// model, ReadOorSettings fills them from ConversionSettings into a TOorLimitsState, and that state
// is then validated, set to defaults, restored or written back. The state is a copy, so the
// settings keep their values until WriteOorSettings runs. The correction choice has its own load
// and store pair. The settings are global and are reset around each test.
class DefOORTest : public ::testing::Test {
protected:
    void SetUp() override { ResetConversionSettings(); }
    void TearDown() override { ResetConversionSettings(); }
    // Sets the user limits of one DV channel. Minimum and maximum sit in separate arrays, both
    // indexed by channel and then by source. The values are narrowed to 16 bits, so they must lie
    // within 0..65535 to arrive unchanged.
    static void SetUser(int dv, int dvMin, int dvMax) {
        ConversionSettings().DvLimitMin[dv][DvSourceUser] = uint16_t(dvMin);
        ConversionSettings().DvLimitMax[dv][DvSourceUser] = uint16_t(dvMax);
    }
};

TEST_F(DefOORTest, MinimumNotBelowMaximumIsReplacedAndRefused) {
    SetUser(OorDvChannel::Temp, 50, 4050);
    SetUser(OorDvChannel::Press, 100, 3000);
    ConversionSettings().UvLimits[OorUvChannel::Press] = {0, 900};
    // These rows come back as temperature at index 0 and pressure at index 2, the two channels
    // prepared above.
    TOorLimitsState s = ReadOorSettings(TdOorRows(KvoBrivoRNr, true, false));
    ASSERT_EQ(s.Rows.size(), 3u);
    // As entered in the spins.
    s.Rows[0].DvMin = s.Rows[0].DvMax = 4000;
    // The DV limits are equal and the UV limits are crossed, 60 over 50, so both ways of failing
    // the check are covered.
    s.Rows[0].UvMin = 60;
    s.Rows[0].UvMax = 50;
    // True means that something was replaced and the entry is refused. Only the minimum is
    // changed; the maximum keeps what was entered.
    EXPECT_TRUE(ValidateOorLimits(s));
    EXPECT_EQ(s.Rows[0].DvMin, 0);   // the full-scale minimum
    EXPECT_EQ(s.Rows[0].UvMin, -3);  // the default UV minimum
    EXPECT_EQ(s.Rows[2].DvMin, 100); // sound rows untouched
    EXPECT_EQ(OorValidateText, QStringLiteral("Max values must be bigger then Min values\rMin value was changed"));
    // Nothing written yet; a second check passes.
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceUser], 50);
    // The replaced pairs now pass, with 0 below 4000 and -3 below 50, so pressing OK again would
    // be accepted.
    EXPECT_FALSE(ValidateOorLimits(s));
}

TEST_F(DefOORTest, DefaultThenPreviousBringsBackEveryLoadedValue) {
    // The loaded values checked at the end all differ from the defaults, for example 120 against
    // 50 and 400 against 900, so a restore that did nothing would fail.
    SetUser(OorDvChannel::Temp, 120, 3900);
    ConversionSettings().UvLimits[OorUvChannel::Temp] = {-5, 35};
    SetUser(OorDvChannel::Press, 70, 4000);
    ConversionSettings().UvLimits[OorUvChannel::Press] = {2, 400};
    TOorLimitsState s = ReadOorSettings(TdOorRows(KvoBrivoRNr, true, false));
    SetOorDefaults(s);
    // The DV defaults are the same for these three rows, whereas the UV defaults belong to the
    // channel: -3..50 for temperature and up to 900 for pressure.
    for (const TOorRow& r : s.Rows) {
        EXPECT_EQ(r.DvMin, 50);
        EXPECT_EQ(r.DvMax, 4050);
    }
    EXPECT_EQ(s.Rows[0].UvMin, -3);
    EXPECT_EQ(s.Rows[0].UvMax, 50);
    EXPECT_EQ(s.Rows[2].UvMax, 900);
    RestoreOorPrevious(s);
    EXPECT_EQ(s.Rows[0].DvMin, 120);
    EXPECT_EQ(s.Rows[0].UvMin, -5);
    EXPECT_EQ(s.Rows[2].DvMax, 4000);
    EXPECT_EQ(s.Rows[2].UvMax, 400);
}

TEST_F(DefOORTest, SecondRowIsLightForModel22AndHiddenButStoredForVariants) {
    ConversionSettings().UvLimits[OorUvChannel::Light] = {1, 700};
    TOorLimitsState s = ReadOorSettings(TdOorRows(KvoBirdNr, false, false));
    EXPECT_EQ(s.Rows[2].Label, QStringLiteral("Light"));
    EXPECT_EQ(s.Rows[2].Range, QStringLiteral("(0 - 1000 Lux)"));
    EXPECT_EQ(s.Rows[2].UvMax, 700);
    // A hidden row keeps its place in the list, so the light row is still found at index 2.
    EXPECT_FALSE(s.Rows[1].Visible);
    s.Rows[2].UvMax = 800;
    WriteOorSettings(s);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Light].Max, 800);

    // With the same two flags the other model gets pressure in this place, so the model alone
    // makes the difference.
    EXPECT_EQ(TdOorRows(KvoBrivoRNr, false, false)[2].Label, QStringLiteral("Pressure"));

    ConversionSettings().UvLimits[OorUvChannel::Press] = {3, 600};
    // The last argument hides the pressure row. The row is still read and written, and 3..600 must
    // come through unchanged although the user never sees it.
    TOorLimitsState v = ReadOorSettings(TdOorRows(KvoBrivoRNr, false, true));
    EXPECT_FALSE(v.Rows[2].Visible);
    WriteOorSettings(v);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Press].Min, 3);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Press].Max, 600);
}

TEST_F(DefOORTest, StoredValuesOutsideTheSpinsShowClamped) {
    // These limits are crossed on purpose. Each value is clamped to the range of its own spin,
    // 4000 down to 3500 and 100 up to 500, so the pair is still crossed after loading. Reading
    // does not validate; that is left to ValidateOorLimits.
    SetUser(OorDvChannel::Temp, 4000, 100);
    ConversionSettings().UvLimits[OorUvChannel::Temp] = {-99, 999};
    const TOorLimitsState s = ReadOorSettings(TemperatureOorRows(true));
    EXPECT_EQ(s.Rows[0].DvMin, 3500);
    EXPECT_EQ(s.Rows[0].DvMax, 500);
    EXPECT_EQ(s.Rows[0].UvMin, -50);
    EXPECT_EQ(s.Rows[0].UvMax, 300);
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceUser], 4000); // written only on OK
}

TEST_F(DefOORTest, CorrectionChoiceRoundTrips) {
    // Goes through the nine pairs. The settings are checked directly as well as through the load,
    // because a store and a load that both swapped DV and UV would still agree with each other.
    for (int dv = 0; dv < 3; ++dv)
        for (int uv = 0; uv < 3; ++uv) {
            StoreOorCorrection({dv, uv});
            EXPECT_EQ(ConversionSettings().OorDvCorrection, dv);
            EXPECT_EQ(ConversionSettings().OorUvCorrection, uv);
            const TOorCorrectionState back = LoadOorCorrection();
            EXPECT_EQ(back.DvItem, dv);
            EXPECT_EQ(back.UvItem, uv);
        }
}

TEST_F(DefOORTest, ConductivityFormRowsAndSalinityWithUvOnly) {
    SetUser(OorDvChannel::Temp, 60, 4000);
    SetUser(OorDvChannel::Cond, 200, 3800);
    ConversionSettings().UvLimits[OorUvChannel::Cond] = {5, 60};
    ConversionSettings().UvLimits[OorUvChannel::Sal] = {2, 40};
    // The conductivity form has five rows, with conductivity at index 3 and salinity at index 4.
    TOorLimitsState s = ReadOorSettings(CtdOorRows(KvoCTDNr, false, false));
    ASSERT_EQ(s.Rows.size(), 5u);
    EXPECT_EQ(s.Rows[3].Label, QStringLiteral("Conductivity"));
    EXPECT_EQ(s.Rows[3].DvMin, 200);
    EXPECT_EQ(s.Rows[4].Label, QStringLiteral("Salinity"));
    // HasDv is what keeps the later validation and writing away from this row's DV fields.
    EXPECT_FALSE(s.Rows[4].HasDv);
    EXPECT_EQ(s.Rows[4].UvMin, 2);

    // "Default" then "Previous": the salinity limits come back with the rest.
    SetOorDefaults(s);
    EXPECT_EQ(s.Rows[3].UvMin, 15);
    EXPECT_EQ(s.Rows[3].UvMax, 50);
    EXPECT_EQ(s.Rows[4].UvMin, 10);
    EXPECT_EQ(s.Rows[4].UvMax, 45);
    RestoreOorPrevious(s);
    EXPECT_EQ(s.Rows[4].UvMin, 2);
    EXPECT_EQ(s.Rows[4].UvMax, 40);

    // The salinity row has no DV limits: whatever its DV fields hold, the DV channel it does
    // not have (index 0, the temperature's) is left alone; a salinity 45/45 gets 10.
    s.Rows[4].DvMin = 4000;
    s.Rows[4].DvMax = 500;
    s.Rows[4].UvMin = s.Rows[4].UvMax = 45;
    // The result is true because of the UV pair 45/45 alone. The DV pair 4000/500 is crossed too,
    // but it is passed over and stays 4000.
    EXPECT_TRUE(ValidateOorLimits(s));
    EXPECT_EQ(s.Rows[4].UvMin, 10);
    EXPECT_EQ(s.Rows[4].DvMin, 4000);
    // If the row's DV fields were written to index 0, the temperature limits 60..4000 would turn
    // into 4000..500.
    WriteOorSettings(s);
    EXPECT_EQ(ConversionSettings().DvLimitMin[OorDvChannel::Temp][DvSourceUser], 60);
    EXPECT_EQ(ConversionSettings().DvLimitMax[OorDvChannel::Temp][DvSourceUser], 4000);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Sal].Min, 10);
    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Sal].Max, 45);
}

TEST_F(DefOORTest, AngleRowsOfTheThreeAndTwoAngleForms) {
    ConversionSettings().UvLimits[OorUvChannel::Axis1] = {0, 20};
    ConversionSettings().UvLimits[OorUvChannel::Axis2] = {0, 20}; // below Y's least maximum of 30
    TOorLimitsState s = ReadOorSettings(ThreeDOorRows(false));
    ASSERT_EQ(s.Rows.size(), 5u);
    // The same stored 20 stays 20 in this row but is raised to 30 in the next, because each row
    // carries its own lowest allowed maximum.
    EXPECT_EQ(s.Rows[2].UvMax, 20);
    EXPECT_EQ(s.Rows[3].UvMax, 30);
    EXPECT_EQ(s.Rows[4].UvMaxLow, 30);
    // An angle's DV minimum not below its maximum becomes the full-scale minimum 1.
    s.Rows[3].DvMin = s.Rows[3].DvMax = 3000;
    // The temperature row in the first test got 0 in the same situation, so the replacement value
    // belongs to the row and is not shared by the forms.
    EXPECT_TRUE(ValidateOorLimits(s));
    EXPECT_EQ(s.Rows[3].DvMin, 1);

    // Pitch and roll show their UV limits.
    TOorLimitsState pr = ReadOorSettings(TwoDOorRows(KvoPRNr, false, false));
    // The heading and note are set on the state by a separate call, which must be given the same
    // model as the rows. For pitch and roll the note stays empty.
    TwoDOorTexts(KvoPRNr, pr);
    ASSERT_EQ(pr.Rows.size(), 5u);
    EXPECT_EQ(pr.Rows[3].Label, QStringLiteral("Pitch"));
    EXPECT_EQ(pr.Rows[4].Label, QStringLiteral("Roll"));
    EXPECT_TRUE(pr.Rows[3].UvVisible);
    EXPECT_EQ(pr.Heading, QString::fromUtf8("Pitch & Roll OOR\xC2\xB4s"));
    EXPECT_TRUE(pr.Note.isEmpty());
    // These angle rows take the ordinary DV minimum of 50, unlike the compass rows below, and a UV
    // maximum of 180.
    SetOorDefaults(pr);
    EXPECT_EQ(pr.Rows[3].DvMin, 50);
    EXPECT_EQ(pr.Rows[3].UvMax, 180);

    // Model 12: compass rows without UV limits, DV defaults 1000..3000, the other rows 50..4050.
    SetUser(OorDvChannel::Axis1, 300, 3300);
    // Read after the 300..3300 above was stored, so those are the values that Previous has to
    // bring back.
    TOorLimitsState c = ReadOorSettings(TwoDOorRows(KvoCompassNr, false, false));
    TwoDOorTexts(KvoCompassNr, c);
    EXPECT_EQ(c.Rows[3].Label, QStringLiteral("Compass-X"));
    EXPECT_EQ(c.Rows[4].Label, QStringLiteral("Compass-Y"));
    EXPECT_FALSE(c.Rows[3].UvVisible);
    EXPECT_EQ(c.Heading, QString::fromUtf8("Compass OOR\xC2\xB4s"));
    EXPECT_EQ(c.Note, QString::fromUtf8("Compass heading has a fixed range (0-360\xC2\xB0)"));
    SetOorDefaults(c);
    EXPECT_EQ(c.Rows[0].DvMin, 50);
    EXPECT_EQ(c.Rows[0].DvMax, 4050);
    // Rows 3 and 4 are the two compass axes; the first row is checked separately because its
    // defaults differ.
    for (int i : {3, 4}) {
        EXPECT_EQ(c.Rows[i].DvMin, 1000);
        EXPECT_EQ(c.Rows[i].DvMax, 3000);
    }
    // Only the first axis was given limits of its own, so only row 3 is compared.
    RestoreOorPrevious(c);
    EXPECT_EQ(c.Rows[3].DvMin, 300);
    EXPECT_EQ(c.Rows[3].DvMax, 3300);
}

} // namespace
