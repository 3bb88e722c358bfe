/*
 * Checks what the program sets up at start, in three stages that the tests call separately.
 * PrepareStartState fills a TMainWindowState with folders and clears leftovers, TakeStartModel
 * picks the recorder model and production mode from registry and command line, and
 * FinishStartState sets the retrieval and conversion ranges for a model. The results land partly
 * in the passed state and partly in globals such as CurrentLogger, ProductionMode and
 * ConversionSettings(), so the tests first put wrong values there and then check that the call
 * replaced them.
 */
#include "app/MainWindowState.h"
#include "app/StartState.h"
#include "core/ProductionMode.h"
#include "core/GlobalVariables.h"
#include "operations/UplDef.h"
#include "platform/Registry.h"
#include "recorder/Recorder.h"
#include "sequence/NmsDefinition.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "SettingsFixture.h"

#include <QFileInfo>

namespace {

// GoogleTest builds a new fixture object for each test, so state starts fresh. The registry file
// is set under path(), and TearDown undoes the setup before handing over to the base class.
class StartState : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        Registry::setStorageFile(path("registry.ini"));
        ResetRecorder();
        state.ApplicationDir = dir.path();
    }
    void TearDown() override {
        ResetRecorder();
        Registry::reset();
        SettingsFixture::TearDown();
    }
    TMainWindowState state;
};

TEST_F(StartState, FoldersAndSequenceStartFromTheProgramFolderAndNow) {
    VirtualClockScope clock; // now: 2024-03-15 10:00
    // From here to the sequence number, every value differs from the one expected below, so a call
    // that left one untouched would fail the test.
    state.AppIniFileName = path("KvoM.ini");
    state.RecentMeasurements.MoveToFront(path("old.MID"));
    state.Files.SeqNr = 9;
    CurrentLogger->NoRecorder = false;
    CurrentLogger->SetSequenceNumber(5);

    EXPECT_EQ(PrepareStartState(state), std::nullopt);

    EXPECT_TRUE(QFileInfo(path("NMS")).isDir());
    EXPECT_TRUE(QFileInfo(path("RBD")).isDir());
    EXPECT_EQ(state.NmsDir, path("NMS"));
    EXPECT_EQ(state.RbdDir, path("RBD"));
    EXPECT_EQ(state.TemplateListFile, path("Templets.INI"));
    EXPECT_EQ(state.TypeDir, dir.path());
    EXPECT_EQ(TypeDataDir, dir.path());
    // DataPath and UserDataDir carry a trailing slash, while TypeDir and TypeDataDir hold the same
    // folder without one.
    EXPECT_EQ(state.DataPath, dir.path() + "/");
    EXPECT_EQ(state.UserDataDir, dir.path() + "/");
    EXPECT_TRUE(state.AppIniFileName.isEmpty());
    EXPECT_EQ(state.RecentMeasurements.Count(), 0);
    EXPECT_EQ(state.Files.SeqNr, 0);
    EXPECT_TRUE(CurrentLogger->NoRecorder);
    EXPECT_TRUE(CurrentLogger->RecorderName.isEmpty());
    EXPECT_EQ(CurrentLogger->SequenceNumber, 0);
    // 2024-03-15 is day 45366 after 1899-12-30 (45292 for 2024-01-01, + 31 + 29 + 14); 10:00 is
    // 10/24 of a day. The conversion starts at the same moment.
    EXPECT_EQ(static_cast<double>(NmsDefinition().NmsStartDate), 45366.0);
    EXPECT_EQ(static_cast<double>(NmsDefinition().NmsLastStartDate), 45366.0);
    // Times are fractions of a day, and 10/24 has no exact binary form, hence the tolerance; the
    // whole day numbers compare exactly.
    EXPECT_NEAR(static_cast<double>(NmsDefinition().NmsStartTime), 10.0 / 24, 1e-9);
    EXPECT_NEAR(static_cast<double>(NmsDefinition().NmsLastStartTime), 10.0 / 24, 1e-9);
    EXPECT_EQ(static_cast<double>(ConversionSettings().ReconvertStart.Date), 45366.0);
    EXPECT_NEAR(static_cast<double>(ConversionSettings().ReconvertStart.Time), 10.0 / 24, 1e-9);
}

TEST_F(StartState, AFolderThatCannotBeMadeEndsTheStartWithItsName) {
    // A plain file named RBD blocks the folder of that name. The fields checked below must still
    // be empty after the failure.
    WriteFileBytes(path("RBD"), "in the way");
    EXPECT_EQ(PrepareStartState(state), std::optional<QString>("Cannot create " + path("RBD") + ": it is a file"));
    EXPECT_TRUE(state.TemplateListFile.isEmpty());
    EXPECT_TRUE(state.DataPath.isEmpty());
}

TEST_F(StartState, StoredModelAndProductionMode) {
    CreateCurrentLogger({KvoBrivoNr, KvoCTDNr});
    const struct {
        const char* name;
        // The stored number is one above the model: "7" selects model 6, and "11" means model 10,
        // which is not in the list given to CreateCurrentLogger, so the default model 2 is
        // expected.
        const char* nr; // nullptr: not stored
        const char* mode;
        QStringList arguments;
        TLoggerType model;
        bool production;
    } cases[] = {
        // Edition 2 defaults to Nr 3, model 2.
        {"nothing stored", nullptr, nullptr, {"p"}, KvoBrivoNr, false},
        {"model 6 stored", "7", nullptr, {"p"}, KvoCTDNr, false},
        {"model 10 not allowed", "11", nullptr, {"p"}, KvoBrivoNr, false},
        {"outside the table", "99", nullptr, {"p"}, KvoBrivoNr, false},
        {"not a number", "x", nullptr, {"p"}, KvoBrivoNr, false},
        {"production by the registry", "7", "38", {"p"}, KvoCTDNr, true},
        {"another mode value", nullptr, "37", {"p"}, KvoBrivoNr, false},
        {"production by the command line", nullptr, "99", {"p", "kirvon"}, KvoBrivoNr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registry reg(QStringLiteral("Pantrell"));
        // A nullptr case writes nothing, so without these deletions it would read the value of the
        // case before it.
        reg.DeleteValue("Recorder", "Nr");
        reg.DeleteValue("Mode", "M");
        if (c.nr)
            reg.WriteString("Recorder", "Nr", c.nr);
        if (c.mode)
            reg.WriteString("Mode", "M", c.mode);
        CurrentLogger->SetLoggerType(KvoCTDNr);
        // Starting from the opposite value proves that the mode is written in both directions, not
        // just switched on.
        ProductionMode = !c.production;
        EXPECT_EQ(TakeStartModel(reg, c.arguments), c.production);
        EXPECT_EQ(ProductionMode, c.production);
        EXPECT_EQ(CurrentLogger->GetLoggerType(), c.model);
    }
}

TEST_F(StartState, RetrievalAndConversionSpanTheWholeMemory) {
    UseModel(MoorlinMiniNr);
    CurrentRecorder().RetrieveUserByteCount = 17;
    CurrentRecorder().RetrieveUserDefined = true;
    ConversionSettings().ConvertRange.FromMeasurement = 40;
    ConversionSettings().ConvertRange.ToMeasurement = 50;
    ConversionSettings().DisableFutureTimestamps = false;
    CurrentLogger->Firmware = 3;

    FinishStartState(MoorlinMiniNr);

    // Model 0: 130859 bytes of memory, 87236 measurements; without a recorder its highest
    // known firmware, 17.
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, 130859);
    EXPECT_FALSE(CurrentRecorder().RetrieveUserDefined);
    EXPECT_EQ(ConversionSettings().ConvertRange.FromMeasurement, 1);
    // The range counts from 1 and includes its end, so 87236 measurements give 1 to 87236.
    EXPECT_EQ(ConversionSettings().ConvertRange.ToMeasurement, 87236);
    EXPECT_EQ(CurrentLogger->Firmware, 17);
    EXPECT_TRUE(ConversionSettings().DisableFutureTimestamps);
}

} // namespace
