// What counts as recorder data in a folder, on real folder trees: only a model's folder holding
// a recorder's folder or settings file, named exactly as the program names them.
#include "core/RecorderFolders.h"
#include "core/LoggerType.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RecorderFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLoggerTypeTables(); }
    void TearDown() override {
        ResetLoggerTypeTables();
        AppPaths::reset();
    }
    // Makes each path below a fresh folder: a trailing "/" a folder, else an empty file.
    static bool Holds(const QStringList& Paths) {
        QTemporaryDir dir;
        for (const QString& p : Paths) {
            const QString full = dir.filePath(p);
            if (p.endsWith('/')) {
                QDir().mkpath(full);
            } else {
                QDir().mkpath(QFileInfo(full).path());
                QFile f(full);
                f.open(QIODevice::WriteOnly);
            }
        }
        return HoldsRecorderData(dir.path());
    }
};

} // namespace

TEST_F(RecorderFoldersTest, AModelFolderWithARecorderFolderOrSettingsFile) {
    const struct {
        QStringList paths;
        bool holds;
    } cases[] = {
        {{"Kvo Brivo/M1234/"}, true},
        {{"Kvo Brivo/M1234.INI"}, true},  // the settings file a connect keeps per recorder
        {{"Moorlin mini/T0007/"}, true},  // serial 7 as the program writes it: four digits
        {{"Kvo Brivo/M65535/"}, true},    // the largest serial, five digits
        {{"Kvo Tarvo-HRT/V0107/"}, true}, // model 23 below serial 108 has its own prefix
        {{"Kvo Tarvo-HRT/UHL0108/"}, true},
        {{}, false},                                   // a fresh build tree
        {{"log/", "NMS/", "RBD/", "KvoM.ini"}, false}, // what a start alone leaves
        {{"Kvo Brivo/"}, false},                       // a model chosen, no recorder connected
        {{"Kvo Brivo/notes/"}, false},
        {{"Kvo Brivo/M1234"}, false}, // a file of a recorder's name is no folder
        {{"Kvo Brivo/M1234.DAD"}, false},
        {{"Kvo Brivo/T1234/"}, false}, // another model's prefix
        {{"Kvo Brivo/m1234/"}, false}, // letter case as written
        {{"Kvo Brivo/M123/"}, false},  // serial 123 is written "M0123"
        {{"Kvo Brivo/M01234/"}, false},
        {{"Kvo Brivo/M65536/"}, false},
        {{"Kvo Brivo/M12a4/"}, false},
        {{"Kvo Tarvo-HRT/V0108/"}, false}, // from 108 on model 23 writes "UHL"
        {{"Other/M1234/"}, false},
        {{"M1234/"}, false},              // a recorder folder needs its model folder
        {{"Kvo Brivo PU/M1234/"}, false}, // edition 2's name, in another edition
    };
    for (const auto& c : cases)
        EXPECT_EQ(Holds(c.paths), c.holds) << c.paths.join(", ").toStdString();
}

TEST_F(RecorderFoldersTest, ModelFoldersGoByTheEditionsNames) {
    ApplyEditionModelOverrides(2);
    EXPECT_TRUE(Holds({"Kvo Brivo PU/M1234/"}));
    EXPECT_FALSE(Holds({"Kvo Brivo/M1234/"}));
}

// The test AppPaths is given answers for the program's folder itself.
TEST_F(RecorderFoldersTest, InstalledTestKeepsDataBesideTheProgramOnlyWhereThereIsSome) {
    QTemporaryDir program;
    QStandardPaths::setTestModeEnabled(true); // the user's folder out of the real profile
    AppPaths::setProgramFolder(program.path());
    InstallRecorderDataTest();
    EXPECT_NE(AppPaths::root(), program.path());

    ASSERT_TRUE(QDir().mkpath(program.filePath("Kvo Brivo/M1234")));
    AppPaths::reset();
    AppPaths::setProgramFolder(program.path());
    InstallRecorderDataTest();
    EXPECT_EQ(AppPaths::root(), program.path());
    QStandardPaths::setTestModeEnabled(false);
}
