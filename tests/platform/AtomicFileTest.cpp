// The atomic save's last steps: a sync that fails costs no earlier file, and what a killed
// save of a file left beside it is known by its name, and only that is taken away.
#include "platform/AtomicFile.h"
#include "platform/TextFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct SyncHookReset {
    ~SyncHookReset() { SetSyncFaultHook({}); }
};

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

std::span<const uint8_t> bytesOf(const char* text) {
    return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& Name) const { return dir.filePath(Name); }
    QStringList names() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Every sync of Target's replacement fails with Error; other files sync as usual.
    void failSyncOf(const QString& Target, int Error) {
        SetSyncFaultHook([Target, Error](const QString& Path) { return Path == Target ? Error : 0; });
    }

    QTemporaryDir dir;
};

// A sync that fails for a reason of the disk fails the save: no rename, the earlier file
// byte for byte, no temporary left, and the error gives the file and the system's reason. A
// file the system cannot sync at all (EINVAL, ENOTSUP) is still replaced.
TEST_F(AtomicFileTest, AFailedSyncReplacesNothingUnlessTheFileCannotBeSyncedAtAll) {
    SyncHookReset reset;
    const QString target = path(QStringLiteral("7M1234.MED"));
    const struct {
        int error;
        bool saved;
    } cases[] = {{EIO, false},   {ENOSPC, false}, {EDQUOT, false},
                 {EROFS, false}, {EINVAL, true},  {ENOTSUP, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        WriteFileBytes(target, "earlier image");
        failSyncOf(target, c.error);
        QString error;
        EXPECT_EQ(WriteFileAtomically(target, bytesOf("new image"), &error), c.saved);
        EXPECT_EQ(ReadFileBytes(target), QByteArray(c.saved ? "new image" : "earlier image"));
        EXPECT_EQ(names(), QStringList{QStringLiteral("7M1234.MED")});
        if (!c.saved) {
            EXPECT_EQ(error, target + ": " + systemText(c.error));
        }
    }
}

// Every writer that saves through the atomic file passes the failed sync on with the user's
// file and the reason, and keeps the earlier file.
TEST_F(AtomicFileTest, EveryAtomicWriterReportsAFailedSyncAndKeepsTheEarlierFile) {
    SyncHookReset reset;
    const QString target = path(QStringLiteral("M1234.RIT"));
    const QString source = path(QStringLiteral("source.bin"));
    WriteFileBytes(source, "copied bytes");
    const QString reason = systemText(EIO);
    const std::map<std::string, std::function<QString()>> writers{
        {"bytes",
         [&] {
             QString error;
             EXPECT_FALSE(WriteFileAtomically(target, bytesOf("new"), &error));
             return error;
         }},
        {"copy",
         [&] {
             QString error;
             EXPECT_FALSE(CopyFileAtomically(source, target, error));
             return error;
         }},
        {"text",
         [&] {
             TextWriter w;
             EXPECT_TRUE(w.open(target, TextWriter::Mode::Atomic));
             w.writeLine(u"a report line");
             EXPECT_FALSE(w.close());
             return w.errorText();
         }},
        {"lines",
         [&] {
             QString error;
             EXPECT_FALSE(WriteLinesAtomically(target, {QStringLiteral("a line")}, error));
             return error;
         }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        WriteFileBytes(target, "earlier report");
        failSyncOf(target, EIO);
        const QString error = write();
        EXPECT_TRUE(error.contains(target)) << error.toStdString();
        EXPECT_TRUE(error.endsWith(reason)) << error.toStdString();
        EXPECT_EQ(ReadFileBytes(target), QByteArray("earlier report"));
        EXPECT_EQ(names(), (QStringList{QStringLiteral("M1234.RIT"), QStringLiteral("source.bin")}));
    }
}

// Saves of the recorder's files killed before their rename leave "<file>.~tmpXXXXXX"; the
// clean-up takes exactly those (in the case the file has on disk), and leaves every other
// name, links named like one (and what they point to) and folders.
TEST_F(AtomicFileTest, TheCleanUpTakesOnlyTheTemporariesOfKilledSaves) {
    const QString base = path(QStringLiteral("M1234"));
    WriteFileBytes(base + ".RID", "earlier RID");
    WriteFileBytes(path(QStringLiteral("m1234.clk")), "earlier clock, lower case");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each save open and written, none committed, when the process ends.
        std::vector<std::unique_ptr<TAtomicFile>> saves;
        int left = 0;
        for (const char* name : {"M1234.RID", "m1234.clk", "M1234.CAT"}) {
            auto& f = *saves.emplace_back(std::make_unique<TAtomicFile>(path(QString::fromLatin1(name))));
            if (f.open() && f.file().write("half written") > 0)
                ++left;
        }
        _exit(left == 3 ? 42 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);
    const QStringList killed = QDir(dir.path()).entryList({QStringLiteral("*.~tmp*")}, QDir::Files);
    ASSERT_EQ(killed.size(), 3) << killed.join(' ').toStdString();

    const QString outside = path(QStringLiteral("outside.txt"));
    WriteFileBytes(outside, "not ours");
    ASSERT_TRUE(QFile::link(outside, base + ".CCT.~tmpLinked"));
    ASSERT_TRUE(QDir().mkpath(base + ".CCD.~tmpFolder"));
    const QStringList others{
        "M1234.RID.~tmpABCDE",    // five characters
        "M1234.RID.~tmpABCDEFG",  // seven
        "M1234.RID.~tmpAB_DEF",   // not the alphabet
        "M1234.RID.~TMPABCDEF",   // not the tag a save makes
        "M1234.RID.~bakABCDEF",   // a backup, which no save of these files makes
        "M1234.MED.~tmpABCDEF",   // an extension not asked for
        "7M1234.RID.~tmpABCDEF",  // another base
        "xM1234.RID.~tmpABCDEF",  // another base
        "M12345.RID.~tmpABCDEF",  // another base
        "M1234.RID.~tmpABCDEF.x", // more after the name
        "M1234RID.~tmpABCDEF",    // no dot before the extension
    };
    for (const QString& name : others)
        WriteFileBytes(path(name), "keep");
    const QStringList before = names();

    EXPECT_EQ(
        RemoveStaleTemporariesOf(base, {QStringLiteral("RID"), QStringLiteral("CLK"), QStringLiteral("CAT"),
                                        QStringLiteral("CCT"), QStringLiteral("CCD")}),
        3);

    QStringList expected = before;
    for (const QString& name : killed)
        expected.removeOne(name);
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("not ours"));
    EXPECT_EQ(ReadFileBytes(base + ".RID"), QByteArray("earlier RID"));
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("m1234.clk"))), QByteArray("earlier clock, lower case"));
}

} // namespace
