#include "link/RawDataFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "support/HangGuard.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class RawDataFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(RawDataFileTest, CommitRenamesTheAcceptedLinesOverTheFile) {
    const QString dad = path("12T0123.DAD");
    WriteFileBytes(dad, "old\r\n");
    TRawDataFile file(dad);
    ASSERT_TRUE(file.Create()) << file.ErrorText().toStdString();
    EXPECT_EQ(file.PartFileName(), dad + ".part");

    const std::vector<uint8_t> first{0, 9, 10, 99, 100, 255};
    ASSERT_TRUE(file.Append(first));
    ASSERT_TRUE(file.Append({}));
    ASSERT_TRUE(file.Append(std::vector<uint8_t>{7}));
    EXPECT_EQ(file.BytesWritten(), 7);
    // Each block is on disk once accepted; the real name still holds the earlier file.
    EXPECT_EQ(ReadFileBytes(dad + ".part"), "0\r\n9\r\n10\r\n99\r\n100\r\n255\r\n7\r\n");
    EXPECT_EQ(ReadFileBytes(dad), "old\r\n");

    ASSERT_TRUE(file.Commit()) << file.ErrorText().toStdString();
    EXPECT_EQ(ReadFileBytes(dad), "0\r\n9\r\n10\r\n99\r\n100\r\n255\r\n7\r\n");
    EXPECT_FALSE(QFile::exists(dad + ".part"));
}

TEST_F(RawDataFileTest, AnUncommittedDownloadKeepsTheEarlierFileAndItsAcceptedBytes) {
    const QString dad = path("a.DAD");
    WriteFileBytes(dad, "1\r\n2\r\n");
    WriteFileBytes(dad + ".part", "stale from an earlier attempt\r\n");
    {
        TRawDataFile file(dad);
        ASSERT_TRUE(file.Create());
        EXPECT_EQ(ReadFileBytes(dad + ".part"), "");
        ASSERT_TRUE(file.Append(std::vector<uint8_t>{200, 3}));
        // Cancelled or failed here: the writer goes without Commit.
    }
    EXPECT_EQ(ReadFileBytes(dad), "1\r\n2\r\n");
    EXPECT_EQ(ReadFileBytes(dad + ".part"), "200\r\n3\r\n");
}

// Every error names the raw file the user knows, never the partial file beside it.
TEST_F(RawDataFileTest, AFolderThatDoesNotExistCannotBeCreated) {
    const QString dad = path("missing/a.DAD");
    TRawDataFile file(dad);
    EXPECT_FALSE(file.Create());
    EXPECT_EQ(file.ErrorText().toStdString(), ("Cannot create " + QDir::toNativeSeparators(dad) + ": " +
                                               QString::fromLocal8Bit(std::strerror(ENOENT)))
                                                  .toStdString());
    EXPECT_FALSE(file.Append(std::vector<uint8_t>{1}));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(QFile::exists(dad));
}

TEST_F(RawDataFileTest, AFullDiskCutsThePartWrittenBlockOffAndFailsTheCommit) {
    const QString dad = path("full.DAD");
    WriteFileBytes(dad, "good\r\n");
    TRawDataFile file(dad);
    ASSERT_TRUE(file.Create());
    const std::vector<uint8_t> block(256, 255); // 256 lines of "255\r\n": 1280 bytes
    {
        // Room for three blocks (3840 bytes) and 160 bytes of the fourth.
        FileSizeLimit limit(4000);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(file.Append(block)) << file.ErrorText().toStdString();
        EXPECT_FALSE(file.Append(block));
        // The short write itself carries no error: the reason is the system's, from the write
        // of the rest.
        EXPECT_EQ(file.ErrorText().toStdString(),
                  ("Cannot write " + QDir::toNativeSeparators(dad) + ": " +
                   QString::fromLocal8Bit(std::strerror(EFBIG)))
                      .toStdString());
    }
    EXPECT_EQ(file.BytesWritten(), 3 * 256);
    EXPECT_FALSE(file.Append(std::vector<uint8_t>{1})); // the download is over once a write failed
    EXPECT_FALSE(file.Commit());
    file.Close();
    EXPECT_EQ(ReadFileBytes(dad), "good\r\n");
    QByteArray expected;
    for (int i = 0; i < 3 * 256; ++i)
        expected += "255\r\n";
    EXPECT_EQ(ReadFileBytes(dad + ".part"), expected);
}

// The .part is made new: a file an earlier attempt left there goes (a hard link loses only
// that name, its other name keeps its bytes); a link to a file elsewhere, a FIFO, a folder or
// a device is named and nothing is written, through it or anywhere, and nothing waits.
TEST_F(RawDataFileTest, ThePartIsMadeNewAndAnythingButARegularFileThereIsNamed) {
    const QString outside = path("outside.txt");
    const QString pipe = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* what;
        std::function<bool(const QString& Part)> plant;
        const char* why; // empty: the download goes on
    } cases[] = {
        {"a leftover", [](const QString& p) { WriteFileBytes(p, "9\r\n"); return true; }, ""},
        {"a hard link to a file elsewhere",
         [&](const QString& p) { return ::link(QFile::encodeName(outside).constData(), QFile::encodeName(p).constData()) == 0; },
         ""},
        {"a link to a file elsewhere", [&](const QString& p) { return QFile::link(outside, p); }, "it is a symbolic link"},
        {"a link to a device", [](const QString& p) { return QFile::link("/dev/null", p); }, "it is a symbolic link"},
        {"a FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         "it is a FIFO (named pipe)"},
        {"a link to a FIFO", [&](const QString& p) { return QFile::link(pipe, p); }, "it is a symbolic link"},
        {"a folder", [](const QString& p) { return QDir().mkpath(p); }, "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(outside, "the user's own file\n");
        const QString dad = path("12T0123.DAD");
        const QString part = dad + ".part";
        WriteFileBytes(dad, "good\r\n");
        ASSERT_TRUE(c.plant(part));
        TRawDataFile file(dad);
        bool created = false;
        {
            HangGuard guard("creating the .part");
            created = file.Create();
        }
        if (*c.why) {
            EXPECT_FALSE(created);
            EXPECT_EQ(file.ErrorText(), "Cannot create " + QDir::toNativeSeparators(part) + ": " + c.why);
            EXPECT_FALSE(file.Append(std::vector<uint8_t>{1}));
            EXPECT_FALSE(file.Commit());
        } else {
            ASSERT_TRUE(created) << file.ErrorText().toStdString();
            ASSERT_TRUE(file.Append(std::vector<uint8_t>{1, 2}));
            ASSERT_TRUE(file.Commit()) << file.ErrorText().toStdString();
        }
        EXPECT_EQ(ReadFileBytes(outside), "the user's own file\n");
        EXPECT_EQ(ReadFileBytes(dad), *c.why ? QByteArray("good\r\n") : QByteArray("1\r\n2\r\n"));
        file.Close();
        if (QFileInfo(part).isDir() && !QFileInfo(part).isSymLink())
            QDir(part).removeRecursively();
        else
            QFile::remove(part);
    }
}

// The download's last sync is the saves' one: an interrupted sync is asked again and the
// download stands; a sync the disk fails fails the commit, and the earlier file stays.
TEST_F(RawDataFileTest, TheLastSyncIsAskedAgainWhenInterruptedAndAFailedOneKeepsTheEarlierFile) {
    struct HookReset {
        ~HookReset() { SetSyncFaultHook({}); }
    } reset;
    const QString dad = path("12T0123.DAD");
    for (const int error : {EINTR, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        WriteFileBytes(dad, "good\r\n");
        int asked = 0;
        SetSyncFaultHook([&](const QString& Path) {
            if (Path != dad)
                return 0;
            return ++asked == 1 ? error : 0;
        });
        TRawDataFile file(dad);
        ASSERT_TRUE(file.Create());
        ASSERT_TRUE(file.Append(std::vector<uint8_t>{5}));
        const bool committed = file.Commit();
        if (error == EINTR) {
            EXPECT_TRUE(committed) << file.ErrorText().toStdString();
            EXPECT_EQ(asked, 2);
            EXPECT_EQ(ReadFileBytes(dad), "5\r\n");
        } else {
            EXPECT_FALSE(committed);
            EXPECT_EQ(file.ErrorText(), "Cannot write " + QDir::toNativeSeparators(dad) + ": " +
                                            QString::fromLocal8Bit(std::strerror(EIO)));
            EXPECT_EQ(ReadFileBytes(dad), "good\r\n");
        }
    }
}

// The commit moves only the .part, a regular file, and only over nothing or a regular file: a
// folder, a link or a FIFO at the raw file's name, or a link put in the .part's place during the
// download, is named, stays as it is, and the .part keeps what came; nothing is written where a
// link leads.
TEST_F(RawDataFileTest, TheCommitMovesOnlyThePartAndOnlyOverARegularFile) {
    const QString dad = path("taken.DAD");
    const QString part = dad + ".part";
    const QString outside = path("outside.txt");
    const QByteArray dadName = QFile::encodeName(dad);
    const struct {
        const char* what;
        std::function<bool()> plant; // after the first block came
        QString reason;              // after "Cannot replace "
    } cases[] = {
        {"a folder at the raw file's name", [&] { return QDir().mkpath(dad + "/inside"); },
         dad + ": it is a folder"},
        {"a link to a file elsewhere at the raw file's name",
         [&] { return ::symlink(QFile::encodeName(outside).constData(), dadName.constData()) == 0; },
         dad + ": it is a symbolic link"},
        {"a FIFO at the raw file's name", [&] { return ::mkfifo(dadName.constData(), 0600) == 0; },
         dad + ": it is a FIFO (named pipe)"},
        {"a link to a file elsewhere in the .part's place",
         [&] { return QFile::remove(part) && QFile::link(outside, part); }, part + ": it is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(outside, "the user's own file\n");
        TRawDataFile file(dad);
        ASSERT_TRUE(file.Create());
        ASSERT_TRUE(file.Append(std::vector<uint8_t>{42}));
        ASSERT_TRUE(c.plant());
        struct stat before {};
        ASSERT_EQ(::lstat(dadName.constData(), &before) == 0, !c.reason.startsWith(part));
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.ErrorText(), "Cannot replace " + c.reason);
        EXPECT_EQ(ReadFileBytes(outside), "the user's own file\n");
        struct stat after {};
        if (c.reason.startsWith(part)) {
            EXPECT_TRUE(NothingAt(dad));
            EXPECT_TRUE(QFileInfo(part).isSymLink());
        } else {
            ASSERT_EQ(::lstat(dadName.constData(), &after), 0);
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
            EXPECT_EQ(ReadFileBytes(part), "42\r\n");
        }
        file.Close();
        QDir(dad).removeRecursively();
        QFile::remove(dad);
        QFile::remove(part);
    }
}

} // namespace
