#include "app/SettingsCommands.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using K = TUnitDialogKind;
using O = TOorDialog;

struct DispatchCase {
    int Model;
    uint8_t Edition;
    K Units;
    O Oor;
};

// Worked from the two dispatch lists, first match wins:
//  0  temperature-only list                     -> temperature units, temperature limits
//  2  edition 2: no earlier row matches          -> T+D units; limits "any other up to 31"
//  2  edition 3: the edition-3 temperature row   -> temperature units; limits unchanged
//  6  CTD row in both                            -> CTD units, CTD limits
//  8  3D row in both                             -> 3D units, 3D limits
// 17  3D tilt: pitch & roll units; limits have no tilt row -> T+D limits
// 25  CTD row in both
// 28  no unit row -> T+D units; limits: no dialog at all (as if cancelled)
// 33  no unit row -> T+D units; limits: 32 to 35 do nothing
const DispatchCase dispatchCases[] = {
    {0, 2, K::Temperature, O::Temperature},     {2, 2, K::TemperatureDepth, O::Td},
    {2, 3, K::Temperature, O::Td},              {6, 2, K::Ctd, O::Ctd},
    {8, 2, K::ThreeD, O::ThreeD},               {17, 2, K::PitchRoll, O::Td},
    {25, 2, K::Ctd, O::Ctd},                    {28, 2, K::TemperatureDepth, O::NoDialog},
    {33, 2, K::TemperatureDepth, O::None},      {33, 3, K::TemperatureDepth, O::None},
};

TEST(SettingsDispatch, UnitAndOutOfRangeDialogByModelAndEdition) {
    for (const DispatchCase& c : dispatchCases) {
        SCOPED_TRACE(testing::Message() << "model " << c.Model << " edition " << int(c.Edition));
        const auto m = static_cast<TLoggerType>(c.Model);
        EXPECT_EQ(UnitDialogFor(m, c.Edition), c.Units);
        EXPECT_EQ(OorDialogFor(m), c.Oor);
    }
    // Row order matters: 32 takes the combined dialog before anything else, 22 the light one,
    // 11 pitch & roll; 16 is temperature-only in edition 3 only.
    EXPECT_EQ(UnitDialogFor(static_cast<TLoggerType>(32), 3), K::UnitSettings);
    EXPECT_EQ(UnitDialogFor(static_cast<TLoggerType>(22), 2), K::TemperatureLight);
    EXPECT_EQ(UnitDialogFor(static_cast<TLoggerType>(11), 2), K::PitchRoll);
    EXPECT_EQ(UnitDialogFor(static_cast<TLoggerType>(16), 3), K::Temperature);
    EXPECT_EQ(UnitDialogFor(static_cast<TLoggerType>(16), 2), K::TemperatureDepth);
    EXPECT_EQ(OorDialogFor(static_cast<TLoggerType>(31)), O::Td);
    EXPECT_EQ(OorDialogFor(static_cast<TLoggerType>(14)), O::TwoD);
    EXPECT_EQ(OorDialogFor(static_cast<TLoggerType>(23)), O::Temperature);
}

TEST(SettingsDispatch, AxisDefinitionsByModel) {
    EXPECT_EQ(Recon3DDefinitionFor(static_cast<TLoggerType>(8)), TAxisDefinition::ThreeD);
    EXPECT_EQ(Recon3DDefinitionFor(static_cast<TLoggerType>(17)), TAxisDefinition::Tilt);
    EXPECT_EQ(Recon2DDefinitionFor(static_cast<TLoggerType>(11)), TAxisDefinition::TwoD);
    EXPECT_EQ(Recon2DDefinitionFor(static_cast<TLoggerType>(14)), TAxisDefinition::TwoD);
    EXPECT_EQ(Recon2DDefinitionFor(static_cast<TLoggerType>(12)), TAxisDefinition::Compass);
}

TEST(SettingsDispatch, EveryItemSavesItsOwnFile) {
    struct Expect {
        const char* Action;
        TSettingsSave Save;
    };
    const Expect expects[] = {
        {"SettingsDirectories1", TSettingsSave::App},
        {"SettingsPreferencesTemperatureFormat", TSettingsSave::App},
        {"SettingsPreferencesDataFileFormat", TSettingsSave::App},
        {"Pasteurisation1", TSettingsSave::App},
        {"SettingsReconvertDefinition", TSettingsSave::App},
        {"SettingsOOR", TSettingsSave::AppAndRecorder},
        {"SettingsOORCorrection", TSettingsSave::AppAndRecorder},
        {"SettingsTSD", TSettingsSave::App},
        {"SettingsROCConversion", TSettingsSave::App},
        {"SettingsUploadDefinition", TSettingsSave::Nothing},
        {"EditReconvertDataDefinition", TSettingsSave::Recorder},
        {"EditReconTemp", TSettingsSave::Recorder},
        {"ReconSaltDef", TSettingsSave::Recorder},
        {"EditRecon3D", TSettingsSave::Recorder},
        {"Position", TSettingsSave::Recorder},
        {"EditReconGPS", TSettingsSave::Nothing},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.Action);
        const TSettingsItem* item = FindSettingsItem(QString::fromLatin1(e.Action));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Save, e.Save);
    }
    EXPECT_EQ(FindSettingsItem("NoSuchItem"), nullptr);
    // One entry per action: a duplicate would wire the item twice.
    QStringList names;
    for (const TSettingsItem& i : SettingsItems())
        names << i.ActionName;
    EXPECT_EQ(names.removeDuplicates(), 0);
}

struct SaveCounter {
    int App = 0;
    int Recorder = 0;
    TSettingsSavers savers() {
        return {[this] { ++App; }, [this] { ++Recorder; }};
    }
};

TEST(SettingsRun, SavesOnOkOnlyAndSkipsTheRecorderFileWithoutRecorder) {
    struct Case {
        bool Ok;
        TSettingsSave Save;
        bool NoRecorder;
        int App, Recorder;
    };
    const Case cases[] = {
        {false, TSettingsSave::App, false, 0, 0},           {false, TSettingsSave::AppAndRecorder, false, 0, 0},
        {false, TSettingsSave::Recorder, false, 0, 0},      {true, TSettingsSave::App, false, 1, 0},
        {true, TSettingsSave::Recorder, false, 0, 1},       {true, TSettingsSave::AppAndRecorder, false, 1, 1},
        {true, TSettingsSave::AppAndRecorder, true, 1, 0},  {true, TSettingsSave::Nothing, false, 0, 0},
    };
    for (const Case& c : cases) {
        SaveCounter n;
        EXPECT_EQ(RunSettingsItem([&] { return c.Ok; }, c.Save, c.NoRecorder, n.savers()), c.Ok);
        EXPECT_EQ(n.App, c.App);
        EXPECT_EQ(n.Recorder, c.Recorder);
    }
}

TEST(SettingsRun, OutOfRangeRunsTheCorrectionOnlyAfterAnAcceptedLimitsDialog) {
    struct Case {
        int Model;
        bool LimitsOk, CorrectionOk, NoRecorder;
        O Shown; // O::None: no limits dialog
        int Corrections, App, Recorder;
    };
    const Case cases[] = {
        {0, true, true, false, O::Temperature, 1, 2, 2}, // both accepted: the two saves twice
        {0, true, false, false, O::Temperature, 1, 1, 1},
        {0, false, true, false, O::Temperature, 0, 0, 0}, // cancelled: no correction, nothing saved
        {25, true, true, true, O::Ctd, 1, 2, 0},          // no recorder file: app only
        {28, true, true, false, O::None, 0, 0, 0},        // no dialog, as if cancelled
        {33, true, true, false, O::None, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Model);
        SaveCounter n;
        O shown = O::None;
        int corrections = 0;
        RunOorDefinition(
            static_cast<TLoggerType>(c.Model), c.NoRecorder,
            [&](O kind) {
                shown = kind;
                return c.LimitsOk;
            },
            [&] {
                ++corrections;
                return c.CorrectionOk;
            },
            n.savers());
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(corrections, c.Corrections);
        EXPECT_EQ(n.App, c.App);
        EXPECT_EQ(n.Recorder, c.Recorder);
    }
}

TEST(SettingsMenus, EditMenuOpeningRules) {
    // Reconvert Definitions needs a recorder file.
    EXPECT_FALSE(EditMenuRules({KvoBrivoNr, true, false, false}).ReconvertDefinitionsEnabled);
    EXPECT_TRUE(EditMenuRules({KvoBrivoNr, false, false, false}).ReconvertDefinitionsEnabled);
    // Pressure: model 2 has a pressure channel, unless its T variant is active; model 0 none.
    EXPECT_TRUE(EditMenuRules({KvoBrivoNr, false, false, false}).PressureDefinitionVisible);
    EXPECT_FALSE(EditMenuRules({KvoBrivoNr, false, true, false}).PressureDefinitionVisible);
    EXPECT_FALSE(EditMenuRules({MoorlinMiniNr, false, false, false}).PressureDefinitionVisible);
    EXPECT_TRUE(EditMenuRules({MoorlinMiniNr, false, false, true}).InnerTemperatureVisible);
    EXPECT_FALSE(EditMenuRules({MoorlinMiniNr, false, false, false}).InnerTemperatureVisible);
    // Pasteurisation: model 2 in edition 2 only.
    EXPECT_TRUE(PasteurisationVisible(KvoBrivoNr, 2));
    EXPECT_FALSE(PasteurisationVisible(KvoBrivoNr, 3));
    EXPECT_FALSE(PasteurisationVisible(MoorlinMiniNr, 2));
}

} // namespace
