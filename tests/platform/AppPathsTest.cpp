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

// The program's folder only when it already holds recorder data and can be written; a fresh
// build tree or installation writes into the user's data folder.
TEST_F(AppPathsTest, ProgramFolderOnlyWhenItHoldsRecorderDataAndIsWritable) {
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // Test mode keeps the folder this creates out of the real user profile.
    QStandardPaths::setTestModeEnabled(true);
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    ASSERT_NE(userDir, programDir.path());

    const struct {
        bool registered, holdsData, writable;
        bool programFolder;
    } cases[] = {
        {true, true, true, true},     // an installation that kept its data beside the program
        {true, false, true, false},   // a fresh build tree: writable, but no data yet
        {true, true, false, false},   // data there, but nothing more can be written
        {false, true, true, false},   // nobody said what recorder data looks like
    };
    for (const auto& c : cases) {
        AppPaths::reset();
        AppPaths::setProgramFolder(programDir.path());
        QStringList asked;
        if (c.registered)
            AppPaths::setRecorderDataTest([&](const QString& dir) {
                asked << dir;
                return c.holdsData;
            });
        AppPaths::setWritableProbe([&](const QString&) { return c.writable; });
        const QString expected = c.programFolder ? programDir.path() : userDir;
        EXPECT_EQ(AppPaths::root(), expected) << c.registered << c.holdsData << c.writable;
        EXPECT_EQ(AppPaths::logDir(), expected + "/log");
        EXPECT_EQ(asked, c.registered ? QStringList{programDir.path()} : QStringList{});
    }
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(AppPathsTest, TheProgramsOwnFolderIsAskedByDefault) {
    QString asked;
    AppPaths::setRecorderDataTest([&](const QString& dir) {
        asked = dir;
        return true;
    });
    AppPaths::setWritableProbe([](const QString&) { return true; });
    EXPECT_EQ(AppPaths::root(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(asked, QCoreApplication::applicationDirPath());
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
