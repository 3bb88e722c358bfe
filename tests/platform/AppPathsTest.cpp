#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AppPathsTest : public ::testing::Test {
protected:
    void TearDown() override { AppPaths::reset(); }
};

}  // namespace

TEST_F(AppPathsTest, ProgramFolderWhenWritableElseUserDataFolder) {
    const QString programDir = QCoreApplication::applicationDirPath();
    QString probed;
    AppPaths::setWritableProbe([&](const QString& dir) {
        probed = dir;
        return true;
    });
    EXPECT_EQ(AppPaths::root(), programDir);
    EXPECT_EQ(probed, programDir);

    // Test mode keeps the folder this creates out of the real user profile.
    QStandardPaths::setTestModeEnabled(true);
    AppPaths::setWritableProbe([](const QString&) { return false; });
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    ASSERT_NE(userDir, programDir);
    EXPECT_EQ(AppPaths::root(), userDir);
    EXPECT_EQ(AppPaths::logDir(), userDir + "/log");
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(AppPathsTest, FixedRootServesEveryPath) {
    QTemporaryDir dir;
    AppPaths::setRoot(dir.path());
    EXPECT_EQ(AppPaths::root(), dir.path());
    EXPECT_EQ(AppPaths::logDir(), dir.path() + "/log");
    EXPECT_EQ(AppPaths::filePath("KvoM.ini"), dir.path() + "/KvoM.ini");
    EXPECT_EQ(AppPaths::filePath("NMS/MS-RID.INI"), dir.path() + "/NMS/MS-RID.INI");
}

TEST_F(AppPathsTest, DefaultProbeCreatesAndRemovesATemporaryFile) {
    QTemporaryDir dir;
    EXPECT_TRUE(AppPaths::isWritableFolder(dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_FALSE(AppPaths::isWritableFolder(dir.filePath("missing")));
    EXPECT_FALSE(AppPaths::isWritableFolder(QString()));
}
