// The unit dialogs' rules without a window: which dialog a model gets, which frames show, what
// the frames hold and what OK stores.
#include "conversion/UnitDialogs.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

using K = TUnitDialogKind;

// Follows a unit setting through the dialogs. A model and edition choose a kind, LoadUnitDialog
// turns the kind and its context into frames filled from the global unit settings, and
// StoreUnitDialog writes the shown frames back. EditTemperatureUnits runs the IUnitDialog
// registered for its kind. Tests share the global settings, so the fixture resets them before and
// after each one.
class UnitDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalVariables(); }
    void TearDown() override { ResetGlobalVariables(); }
};

TEST_F(UnitDialogsTest, DialogOfferedByModelAndEdition) {
    // The edition changes the answer for models 2 and 16: both get the depth dialog in edition 2
    // but the plain temperature dialog in edition 3. Model 1 keeps the depth dialog in edition 3.
    struct Case {
        int model;
        uint8_t edition;
        // Set only in the model 18 row, which expects the pitch and roll dialog. In the other rows
        // the kind has to follow from model and edition alone.
        bool threeAxis;
        K kind;
    } cases[] = {
        {0, 2, false, K::Temperature},
        {23, 2, false, K::Temperature},
        {2, 2, false, K::TemperatureDepth}, // model 2 with the PU frame in edition 2
        {2, 3, false, K::Temperature},
        {16, 3, false, K::Temperature},
        {16, 2, false, K::TemperatureDepth},
        {1, 3, false, K::TemperatureDepth},
        {6, 2, false, K::Ctd},
        {10, 2, false, K::Ctd},
        {25, 2, false, K::Ctd},
        {8, 2, false, K::ThreeD},
        {11, 2, false, K::PitchRoll},
        {12, 2, false, K::PitchRoll},
        {18, 2, true, K::PitchRoll},
        {22, 2, false, K::TemperatureLight},
        {32, 2, false, K::UnitSettings},
        {31, 2, false, K::TemperatureDepth},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitDialogKindFor(TLoggerType(c.model), c.edition, c.threeAxis), c.kind)
            << "model " << c.model << " edition " << int(c.edition);
}

TEST_F(UnitDialogsTest, FramesPerDialogAndRecorder) {
    // Present: 1 hidden, 2 shown, 0 not in the dialog.
    struct Case {
        const char* what;
        K kind;
        // Filled by position: model, edition, then flags. The third value brings up the
        // inner-temperature frame; the fourth marks a variant, whose pressure frame stays in the
        // dialog but is hidden.
        TUnitDialogContext context;
        int pu, ti, press, sal, light, angle, compass;
    } cases[] = {
        {"model 2 in edition 2", K::TemperatureDepth, {KvoBrivoNr, 2}, 2, 1, 2, 0, 0, 0, 0},
        {"model 2 in edition 1", K::TemperatureDepth, {KvoBrivoNr, 1}, 1, 1, 2, 0, 0, 0, 0},
        {"model 2 in edition 3", K::Temperature, {KvoBrivoNr, 3}, 1, 1, 0, 0, 0, 0, 0},
        {"inner temperature", K::TemperatureDepth, {MoorlinTDNr, 2, true}, 1, 2, 2, 0, 0, 0, 0},
        {"variant", K::TemperatureDepth, {KvoTarvoNr, 2, false, true}, 1, 1, 1, 0, 0, 0, 0},
        {"CTD", K::Ctd, {KvoCTDNr, 2}, 1, 1, 2, 2, 0, 0, 0},
        {"CTD variant", K::Ctd, {KvoCTDNr, 2, false, true}, 1, 1, 1, 2, 0, 0, 0},
        {"3D", K::ThreeD, {Moorlin3DNr, 2}, 1, 1, 0, 0, 0, 2, 0},
        {"compass", K::PitchRoll, {KvoCompassNr, 2}, 1, 1, 2, 0, 0, 0, 2},
        {"light", K::TemperatureLight, {KvoBirdNr, 2}, 1, 1, 0, 0, 2, 0, 0},
        {"unit settings, all",
         K::UnitSettings,
         {PTFumaroNr, 2, true, false, true, true, true},
         1,
         2,
         2,
         0,
         2,
         0,
         2},
        {"unit settings, none", K::UnitSettings, {PTFumaroNr, 2}, 1, 1, 1, 0, 1, 0, 1},
    };
    // Folds two flags into the table's code. Visible counts only when Present is set, so a frame
    // missing from the dialog gives 0 whatever its Visible flag says.
    auto code = [](const TUnitFrameState& f) { return f.Present ? (f.Visible ? 2 : 1) : 0; };
    for (const Case& c : cases) {
        const TUnitDialogState s = LoadUnitDialog(c.kind, c.context);
        EXPECT_EQ(code(s.Temp), 2) << c.what;
        EXPECT_EQ(code(s.Pu), c.pu) << c.what;
        EXPECT_EQ(code(s.Ti), c.ti) << c.what;
        EXPECT_EQ(code(s.Press), c.press) << c.what;
        EXPECT_EQ(code(s.Sal), c.sal) << c.what;
        EXPECT_EQ(code(s.Light), c.light) << c.what;
        EXPECT_EQ(code(s.Angle), c.angle) << c.what;
        EXPECT_EQ(code(s.Compass), c.compass) << c.what;
    }
    EXPECT_EQ(LoadUnitDialog(K::Temperature, {}).Caption, QStringLiteral("Temperature Units"));
    EXPECT_EQ(LoadUnitDialog(K::TemperatureDepth, {}).Caption, QStringLiteral("Units"));
    EXPECT_EQ(LoadUnitDialog(K::ThreeD, {}).Caption, QStringLiteral("Set Temperature and 3D units"));
    EXPECT_EQ(LoadUnitDialog(K::UnitSettings, {}).Caption, QStringLiteral("Temperature Units"));
}

TEST_F(UnitDialogsTest, StoredValuesShowWithinTheSpinsAndStoreOnlyWhereShown) {
    // The settings file allows 5 decimals; the spins stop at 4 (PU and CO2 at 3, compass at 1).
    TempUnitSetting = {1, 5};
    PressUnitSetting = {7, 5};
    SalUnitSetting = {1, 0};
    // This setting holds PU decimals in Unit and CO2 decimals in Decimals. Unit is therefore no
    // item index here, and both 5 and 4 are cut to 3 on loading.
    PuUnitSetting = {5, 4};
    AngleDecimals = 5;
    AngleUnitSetting = {2, 5};
    TiUnitSetting = {1, 5};

    TUnitDialogState s = LoadUnitDialog(K::Ctd, {KvoCTDNr, 2});
    EXPECT_EQ(s.Temp.Setting.Unit, 1);
    EXPECT_EQ(s.Temp.Setting.Decimals, 4);
    EXPECT_EQ(s.Press.Setting.Unit, 3); // beyond the items: the last one
    EXPECT_EQ(s.Press.Setting.Decimals, 4);
    EXPECT_EQ(s.Pu.Setting.Unit, 3);
    EXPECT_EQ(s.Pu.Setting.Decimals, 3);
    // Loading clamps only the state it returns: AngleDecimals and AngleUnitSetting still hold 5
    // decimals when they are checked at the end of the test.
    EXPECT_EQ(LoadUnitDialog(K::ThreeD, {Moorlin3DNr, 2}).Angle.Setting.Decimals, 4);
    const TUnitDialogState pr = LoadUnitDialog(K::PitchRoll, {KvoCompassNr, 2});
    EXPECT_EQ(pr.Compass.Setting.Unit, 2);
    EXPECT_EQ(pr.Compass.Setting.Decimals, 1);

    // OK stores the shown frames as shown; the hidden PU and inner-temperature frames keep
    // the values they had, out of the spins' range or not.
    s.Sal.Setting = {0, 3};
    // Temperature was set to 5 decimals and loaded with 4, so OK changes the setting even though
    // nobody edited that frame.
    StoreUnitDialog(s);
    EXPECT_EQ(TempUnitSetting.Decimals, 4);
    EXPECT_EQ(PressUnitSetting.Unit, 3);
    EXPECT_EQ(SalUnitSetting.Unit, 0);
    EXPECT_EQ(SalUnitSetting.Decimals, 3);
    // The hidden frame loaded as 3 and 3, so finding 5 and 4 here shows that its clamped copy was
    // not written back.
    EXPECT_EQ(PuUnitSetting.Unit, 5);
    EXPECT_EQ(PuUnitSetting.Decimals, 4);
    EXPECT_EQ(TiUnitSetting.Decimals, 5);
    EXPECT_EQ(AngleDecimals, 5);             // not in this dialog
    EXPECT_EQ(AngleUnitSetting.Decimals, 5); // not in this dialog
}

TEST_F(UnitDialogsTest, VariantKeepsItsPressureUnit) {
    PressUnitSetting = {2, 5};
    TUnitDialogState s = LoadUnitDialog(K::TemperatureDepth, {KvoTarvoNr, 2, false, true});
    // Differs from the global {2, 5} in both fields, so a store that ignored visibility would fail
    // on the unit and on the decimals.
    s.Press.Setting = {1, 1}; // whatever the hidden frame held
    s.Temp.Setting = {1, 0};
    StoreUnitDialog(s);
    EXPECT_EQ(PressUnitSetting.Unit, 2);
    EXPECT_EQ(PressUnitSetting.Decimals, 5);
    EXPECT_EQ(TempUnitSetting.Unit, 1);
    EXPECT_EQ(TempUnitSetting.Decimals, 0);
}

TEST_F(UnitDialogsTest, EditWithoutADialogOrCancelledStoresNothing) {
    struct Cancel : IUnitDialog {
        bool Execute(TUnitDialogState& s) override {
            // Changes the state before refusing, so a caller that stored despite the false result
            // would turn {0, 2} into {1, 0}.
            s.Temp.Setting = {1, 0};
            return false;
        }
    };
    TempUnitSetting = {0, 2};
    EXPECT_FALSE(EditTemperatureUnits()); // no window registered
    SetUnitDialog(K::Temperature, std::make_shared<Cancel>());
    EXPECT_FALSE(EditTemperatureUnits());
    EXPECT_EQ(TempUnitSetting.Unit, 0);
    EXPECT_EQ(TempUnitSetting.Decimals, 2);
    // A failed EXPECT does not leave the test, so this line still runs and the cancelling dialog
    // does not stay registered for later tests.
    ResetUnitDialogs();
}

} // namespace
