// The inner-temperature, salinity, light and heart-rate reconvert definitions without a window.
#include "conversion/ConversionSettings.h"
#include "conversion/DefReConHeart.h"
#include "conversion/DefReConLight.h"
#include "conversion/DefReConSalt.h"
#include "conversion/DefReConTi.h"
#include "core/LoggerType.h"

#include <gtest/gtest.h>

namespace {

// Checks how four channels' settings get from the global ConversionSettings() into an editable
// state and back. A test puts values into the settings, loads a state, changes it as a window
// would, stores it and looks at the settings again. Inner temperature alone goes through its edit
// function, with a scripted dialog that plays the user. Settings and registered dialogs outlive a
// test, so the fixture resets the settings on both sides of it and takes the dialogs out
// afterwards.
class DefReConChannelsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetConversionSettings(); }
    void TearDown() override {
        SetTiReconvertDialog(nullptr);
        SetSaltReconvertDialog(nullptr);
        SetLightReconvertDialog(nullptr);
        SetHeartReconvertDialog(nullptr);
        ResetConversionSettings();
    }
};

TEST_F(DefReConChannelsTest, SalinityUserPressureShowsExactlyWhereOkStoresIt) {
    // The shown column serves three checks: whether the box is visible, what the loaded state
    // says, and what is left in the settings after OK.
    struct Case {
        int model;
        bool variant;
        bool shown;
    } cases[] = {
        {KvoCTDNr, false, true},     {MoorlinCTDnr, false, true},   {KvoCTDNr, true, false},
        {MoorlinCTDnr, true, false}, {KvoLogicCTDNr, false, false},
    };
    for (const Case& c : cases) {
        // Set again for each row, because a row with a hidden box leaves it false. Starting from
        // true also proves that load reports false for a hidden box whatever the settings hold.
        ConversionSettings().UserSalinityPressureOn = true;
        TSaltReconvertState s = LoadSaltReconvertDefinition({c.model, c.variant});
        EXPECT_EQ(s.UserPressureVisible, c.shown) << c.model << " " << c.variant;
        EXPECT_EQ(s.UserPressure, c.shown);
        s.UserPressure = true; // a hidden box's check is thrown away
        StoreSaltReconvertDefinition(s);
        // A hidden box does not keep the old setting: it was true before the load and the state
        // says true, yet false is stored.
        EXPECT_EQ(ConversionSettings().UserSalinityPressureOn, c.shown) << c.model << " " << c.variant;
    }
}

TEST_F(DefReConChannelsTest, SalinityDepthInMetresIsTheReferencePressureInBarTimesTen) {
    ConversionSettings().CtReferencePressure = 1.5L; // 1.5 bar = 15 dbar, shown as 15 m
    TSaltReconvertState s = LoadSaltReconvertDefinition({KvoCTDNr, false});
    EXPECT_EQ(s.Ctp, 15);
    // 23 m is stored as 23 / 10 = 2.3 bar. The comparison is with 2.3L, so the division has to be
    // done in extended precision; a value rounded to double would differ where long double is
    // wider.
    s.Ctp = 23;
    StoreSaltReconvertDefinition(s);
    EXPECT_EQ(ConversionSettings().CtReferencePressure, 2.3L);
    // Whatever OK stored comes back unchanged, so OK without a change never lowers it.
    int failures = 0;
    // Most tenths have no exact binary form, so n / 10 * 10 can land just below n, and plain
    // truncation would then show one metre less. Each whole depth up to the maximum is tried, and
    // failures are counted so that a broken rule gives one message, not thousands.
    for (int32_t n = 0; n <= SalinityDepthMax; ++n)
        failures += CtpFromReferencePressure(Extended(n) / 10) != n;
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(CtpFromReferencePressure(1.26L), 12); // 12.6 dbar: whole units, truncated
    // 20000 bar would be 200000 m, so the result is held at the largest depth the window can show.
    EXPECT_EQ(CtpFromReferencePressure(20000), SalinityDepthMax);
}

TEST_F(DefReConChannelsTest, ConductivityAndLightDriftsWithTheirStartPoint) {
    // 500 µS/cm "Negative slope correction" over 10 days:
    // Rate = -500 / (10 x 86400) / 1000 = -500 / 864 000 000 mS/cm per second.
    TSaltReconvertState s = LoadSaltReconvertDefinition({KvoCTDNr, false});
    // The order is on, negative, value, days. The state keeps size and sign apart, while the
    // settings hold one signed number, here -500.
    s.Linear = {true, true, 500, 10};
    s.FromPoint = 120;
    StoreSaltReconvertDefinition(s);
    EXPECT_TRUE(ConversionSettings().ConductivityDrift.On);
    EXPECT_EQ(ConversionSettings().ConductivityDrift.Drift, -500);
    EXPECT_EQ(ConversionSettings().ConductivityDrift.SpanDays, 10);
    EXPECT_DOUBLE_EQ(double(ConversionSettings().ConductivityDrift.Rate), -500.0 / 864000000.0);
    EXPECT_EQ(ConversionSettings().ConductivityDrift.FromPoint, 120);
    const TSaltReconvertState again = LoadSaltReconvertDefinition({KvoCTDNr, false});
    EXPECT_TRUE(again.Linear.Negative);
    EXPECT_EQ(again.Linear.Value, 500);
    EXPECT_EQ(again.FromPoint, 120);
    // Off keeps the start point for the next time.
    s.Linear.On = false;
    // Changed together with the switch on purpose: with the drift off, the 7 must be ignored and
    // the stored 120 must survive.
    s.FromPoint = 7;
    StoreSaltReconvertDefinition(s);
    EXPECT_FALSE(ConversionSettings().ConductivityDrift.On);
    EXPECT_EQ(ConversionSettings().ConductivityDrift.FromPoint, 120);

    TLightReconvertState l = LoadLightReconvertDefinition();
    l.TempOff = true;
    l.Linear = {true, false, 200, 4}; // 200 / (4 x 86400) / 1000 = 200 / 345 600 000
    l.Offset.AdjustOn = true;
    l.Offset.Value = 0.25L;
    l.LinearEstimation = {true, false};
    StoreLightReconvertDefinition(l);
    EXPECT_TRUE(ConversionSettings().NoLightTempCorrection);
    EXPECT_EQ(ConversionSettings().LightDrift.Drift, 200);
    EXPECT_DOUBLE_EQ(double(ConversionSettings().LightDrift.Rate), 200.0 / 345600000.0);
    EXPECT_TRUE(ConversionSettings().LightOffset.AdjustOn);
    EXPECT_EQ(ConversionSettings().LightOffset.Value, 0.25L);
    EXPECT_TRUE(ConversionSettings().LightLinearEstimation.On);
    // The light's LAV stops at 99999.
    ConversionSettings().LightDrift.Drift = -150000;
    EXPECT_EQ(LoadLightReconvertDefinition().Linear.Value, LightLinearValueMax);
}

TEST_F(DefReConChannelsTest, HeartRateFilterRoundTripsAndShowsWithinItsControls) {
    ConversionSettings().HrCorrectionOn = true;
    ConversionSettings().HrLimitsWithQi = 2;
    ConversionSettings().HrFilterOption = 1;
    ConversionSettings().HrFilterOutput = 1;
    ConversionSettings().HrHighLimit = 180;
    ConversionSettings().HrLowLimit = 30;
    const THeartReconvertState s = LoadHeartReconvertDefinition();
    // Clears the settings between load and store, so the values checked below can have come only
    // from the state.
    ResetConversionSettings();
    StoreHeartReconvertDefinition(s);
    EXPECT_TRUE(ConversionSettings().HrCorrectionOn);
    EXPECT_EQ(ConversionSettings().HrLimitsWithQi, 2);
    EXPECT_EQ(ConversionSettings().HrFilterOption, 1);
    EXPECT_EQ(ConversionSettings().HrFilterOutput, 1);
    EXPECT_EQ(ConversionSettings().HrHighLimit, 180);
    EXPECT_EQ(ConversionSettings().HrLowLimit, 30);

    ConversionSettings().HrFilterOption = 9;
    ConversionSettings().HrFilterOutput = 4;
    // Larger than the control accepts. Load brings it down to HrLimitMax in the state, so the
    // window never receives a number it cannot show.
    ConversionSettings().HrHighLimit = 5000;
    const THeartReconvertState clamped = LoadHeartReconvertDefinition();
    EXPECT_EQ(clamped.QiMode, 2);
    EXPECT_EQ(clamped.OutputMode, 1);
    EXPECT_EQ(clamped.HighLimit, HrLimitMax);
}

TEST_F(DefReConChannelsTest, InnerTemperatureStoresOnOkOnly) {
    // Makes the same edits whether it reports OK or Cancel, so the return value alone decides if
    // they reach the settings.
    struct Scripted : ITiReconvertDialog {
        bool ok = false;
        bool Execute(TTiReconvertState& s) override {
            s.Offset.AdjustOn = true;
            s.Offset.Value = -0.5L;
            s.LinearEstimation.AtRetrieve = true;
            return ok;
        }
    };
    auto dialog = std::make_shared<Scripted>();
    // With no dialog registered the edit function returns false, the same answer as for Cancel.
    EXPECT_FALSE(EditTiReconvertDefinition()); // no window
    SetTiReconvertDialog(dialog);
    EXPECT_FALSE(EditTiReconvertDefinition());
    EXPECT_FALSE(ConversionSettings().TiOffset.AdjustOn);
    EXPECT_FALSE(ConversionSettings().TiLinearEstimation.AtRetrieve);
    // The registered dialog is this same object, so changing the flag is enough to make the next
    // run end with OK.
    dialog->ok = true;
    EXPECT_TRUE(EditTiReconvertDefinition());
    EXPECT_TRUE(ConversionSettings().TiOffset.AdjustOn);
    EXPECT_EQ(ConversionSettings().TiOffset.Value, -0.5L);
    EXPECT_TRUE(ConversionSettings().TiLinearEstimation.AtRetrieve);
}

} // namespace
