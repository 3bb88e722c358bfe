/*
 * Checks how the list of user data folders is merged from an INI file, written back, and carried
 * between the main window's state and the paths dialog's data. The list tests go through a real
 * file in a temporary folder: ReadUserPaths combines its numbered entries with the folder in use,
 * and WriteUserPaths must produce a file that reads back the same. The last test needs no such
 * file: it fills the state and the globals, takes a TPathDefinition from them, edits it as a
 * dialog would, and applies it back.
 */
#include "app/MainWindowState.h"
#include "app/UserPaths.h"
#include "SettingsFixture.h"
#include "core/GlobalVariables.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Filled by position in read(), so the order of the members matters.
struct Merged {
    QStringList folders, descriptions;
    int index;
};

class UserPathsTest : public ::testing::Test {
protected:
    // The defaults carry blanks at both ends on purpose. Both strings are taken by value because
    // ReadUserPaths changes its arguments, and the expectations below look at the changed copies.
    Merged read(const char* text, QString dataDir = " /data/mine ", QString identity = " Mine ") {
        const QString file = dir.filePath("UserPath.INI");
        if (text)
            WriteFileBytes(file, QByteArray(text));
        const TUserPathList list = ReadUserPaths(file, dataDir, identity);
        EXPECT_EQ(dataDir, "/data/mine"); // trimmed in place
        EXPECT_EQ(identity, "Mine");
        return {list.Folders, list.Descriptions, list.Index};
    }
    QTemporaryDir dir;
};

TEST_F(UserPathsTest, MergesTheFileWithTheFolderInUse) {
    const struct {
        const char* name;
        const char* file; // nullptr: no file
        QStringList folders, descriptions;
        // Position of the folder in use, counted from 0. It follows dataDir, not LastPath: in the
        // duplicates case LastPath is /a, yet the index is 1, where /data/mine stands. There entry
        // 4 is dropped as a repeat of the folder in use while the second /a stays, and /b, now
        // fourth, is still called Path-5 after its number in the file.
        int index;
    } cases[] = {
        {"missing file", nullptr, {"/data/mine"}, {"Mine"}, 0},
        {"Number 0, last differs",
         "[Count]\r\nNumber=0\r\n[Last]\r\nLastPath=/old\r\nLastIdent=Old\r\n[UserPaths]\r\n1 Path=/a\r\n",
         {"/data/mine", "/old"}, {"Mine", "Old"}, 0},
        {"duplicates; the folder in use once, with the identity",
         "[Count]\r\nNumber=5\r\n[Last]\r\nLastPath=/a\r\n[UserPaths]\r\n1 Path=/a\r\n1 DeSc=A\r\n2 Path=/data/mine\r\n"
         "2 DeSc=Stale\r\n3 Path=/a\r\n3 DeSc=A again\r\n4 Path=/data/mine\r\n5 Path=/b\r\n",
         {"/a", "/data/mine", "/a", "/b"}, {"A", "Mine", "A again", "Path-5"}, 1},
        {"folder in use absent: appended and chosen",
         "[Count]\r\nNumber=2\r\n[Last]\r\nLastPath=/a\r\n[UserPaths]\r\n1 Path=/a\r\n2 Path=\r\n",
         {"/a", "/data/mine"}, {"Path-1", "Mine"}, 1},
        {"Number not a number counts 1",
         "[Count]\r\nNumber=many\r\n[Last]\r\nLastPath=/data/mine\r\n[UserPaths]\r\n1 Path=/a\r\n2 Path=/b\r\n",
         {"/a", "/data/mine"}, {"Path-1", "Mine"}, 1},
        {"huge Number bounded by the keys present",
         "[Count]\r\nNumber=2147483647\r\n[Last]\r\nLastPath=/data/mine\r\n[UserPaths]\r\n1 Path=/a\r\n2 Path=/b\r\n",
         {"/a", "/b", "/data/mine"}, {"Path-1", "Path-2", "Mine"}, 2},
    };
    // The case without a file has to run first: all cases share one folder, and read() does not
    // remove a file that an earlier case wrote.
    for (const auto& c : cases) {
        const Merged m = read(c.file);
        EXPECT_EQ(m.folders, c.folders) << c.name;
        EXPECT_EQ(m.descriptions, c.descriptions) << c.name;
        EXPECT_EQ(m.index, c.index) << c.name;
    }
}

TEST_F(UserPathsTest, WrittenListReadsBackTheSame) {
    const QString file = dir.filePath("UserPath.INI");
    TUserPathList list{{"/a", "/data/mine", "/b"}, {"A", "Mine", "B b"}, 1};
    ASSERT_TRUE(WriteUserPaths(file, list, "/data/mine", "Mine"));
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_TRUE(bytes.contains("[Count]\r\nNumber=3\r\n"));
    EXPECT_TRUE(bytes.contains("LastPath=/data/mine\r\nLastIdent=Mine\r\n"));
    // Keys count from 1, while Index counts from 0.
    EXPECT_TRUE(bytes.contains("1 Path=/a\r\n1 DeSc=A\r\n2 Path=/data/mine\r\n"));
    QString dataDir = "/data/mine", identity = "Mine";
    const TUserPathList back = ReadUserPaths(file, dataDir, identity);
    EXPECT_EQ(back.Folders, list.Folders);
    EXPECT_EQ(back.Descriptions, list.Descriptions);
    EXPECT_EQ(back.Index, 1);

    // A shorter list leaves no stale entries behind.
    ASSERT_TRUE(WriteUserPaths(file, {{"/data/mine"}, {"Mine"}, 0}, "/data/mine", "Mine"));
    EXPECT_FALSE(ReadFileBytes(file).contains("2 Path"));
}

TEST_F(UserPathsTest, UnwritableFileIsReported) {
    // A file where the folder should be (permissions do not stop root).
    WriteFileBytes(dir.filePath("blocked"), QByteArray("x"));
    const QString file = dir.filePath("blocked/UserPath.INI");
    QString error;
    EXPECT_FALSE(WriteUserPaths(file, {{"/a"}, {"A"}, 0}, "/a", "A", &error));
    // Holds whether the message names the folder or the whole file, as both contain this path.
    EXPECT_TRUE(error.contains(dir.filePath("blocked"))) << error.toStdString();
}

class PathDefinition : public SettingsFixture {};

TEST_F(PathDefinition, TheDialogsChoiceComesBackIntoTheState) {
    TMainWindowState state;
    state.UserSubDir = false;
    state.TypeDir = "/prog/Kvo Brivo PU";
    state.DataPath = "/prog/Kvo Brivo PU/";
    state.UserDataDir = "/data/mine";
    state.UserPathIdentity = "Mine";
    state.UserPathIndex = 2;
    state.UserPathCount = 3;
    // Not part of the state: this global and the two CurrentLogger settings below also feed the
    // definition.
    TypeDataDir = "/prog/Kvo Brivo PU";
    CurrentLogger->SetUserDirectory(true);
    CurrentLogger->NoRecorder = false;

    TPathDefinition paths = PathDefinitionFrom(state, KvoBrivoNr);
    EXPECT_TRUE(paths.UserDirectory);
    EXPECT_FALSE(paths.UserSubDir);
    EXPECT_EQ(paths.TypeDir, "/prog/Kvo Brivo PU");
    EXPECT_EQ(paths.TypeDataDir, "/prog/Kvo Brivo PU");
    EXPECT_EQ(paths.DataPath, "/prog/Kvo Brivo PU/");
    EXPECT_EQ(paths.UserDataDir, "/data/mine");
    EXPECT_EQ(paths.UserPathIdentity, "Mine");
    EXPECT_EQ(paths.UserPathIndex, 2);
    EXPECT_EQ(paths.UserPathCount, 3);
    EXPECT_TRUE(paths.RecorderLoaded);
    EXPECT_EQ(paths.RecorderPrefix, "M"); // model 2's ID prefix
    // Same state, other model: the prefix follows the type passed in.
    EXPECT_EQ(PathDefinitionFrom(state, KvoCTDNr).RecorderPrefix, "S");

    // The default structure chosen; a data path without its separator gets one.
    paths.UserDirectory = false;
    // Both flags are flipped and the values below differ from those first set, so a field that is
    // not carried over shows up.
    paths.UserSubDir = true;
    paths.TypeDataDir = "/other/type";
    paths.DataPath = "/other/type";
    paths.UserDataDir = "/data/theirs";
    paths.UserPathIdentity = "Theirs";
    paths.UserPathIndex = 0;
    paths.UserPathCount = 4;
    ApplyPathDefinition(paths, state);
    EXPECT_FALSE(CurrentLogger->UserDirectory());
    EXPECT_TRUE(state.UserSubDir);
    // Only DataPath gains the separator; the type data folder is stored as given.
    EXPECT_EQ(TypeDataDir, "/other/type");
    EXPECT_EQ(state.DataPath, "/other/type/");
    EXPECT_EQ(state.UserDataDir, "/data/theirs");
    EXPECT_EQ(state.UserPathIdentity, "Theirs");
    EXPECT_EQ(state.UserPathIndex, 0);
    EXPECT_EQ(state.UserPathCount, 4);
    EXPECT_EQ(state.TypeDir, "/prog/Kvo Brivo PU"); // the dialog does not move the type folder

    CurrentLogger->NoRecorder = true;
    EXPECT_FALSE(PathDefinitionFrom(state, KvoBrivoNr).RecorderLoaded);
}

} // namespace
