// The atomic save's last steps: a sync that fails costs no earlier file, and what a killed
// save of a file left beside it is known by its name, and only that is taken away.
#include "platform/AtomicFile.h"
#include "platform/TextFile.h"

#include "support/PlantedKinds.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <sys/stat.h>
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

// Every name in Folder, links to nothing, FIFOs and sockets too.
QStringList namesIn(const QString& Folder) {
    return QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Another running process that makes a temporary beside Target and holds it until Stop(); it
// then ends without removing it, as a killed run does.
class OtherWriter {
public:
    explicit OtherWriter(const QString& Target) {
        int ready[2];
        int go[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(go) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const THeldTemporary held = CreateTemporaryBeside(Target);
            const QByteArray name = QFile::encodeName(held.path());
            if (held.isNull() || ::write(ready[1], name.constData(), std::size_t(name.size())) != name.size())
                _exit(1);
            ::close(ready[1]);
            char c = 0;
            static_cast<void>(::read(go[0], &c, 1)); // until the other end is closed
            _exit(42);                               // nothing unwinds: the temporary stays
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        QByteArray name;
        char buffer[512];
        for (ssize_t n = 0; child_ > 0 && (n = ::read(ready[0], buffer, sizeof buffer)) > 0;)
            name.append(buffer, n);
        ::close(ready[0]);
        temporary_ = QFile::decodeName(name);
    }
    ~OtherWriter() { Stop(); }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    // Empty when the process made none.
    const QString& Temporary() const { return temporary_; }
    // Ends the process; true when it held its temporary until now.
    bool Stop() {
        if (go_ >= 0)
            ::close(go_);
        go_ = -1;
        if (child_ <= 0)
            return false;
        int status = 0;
        const bool waited = waitpid(child_, &status, 0) == child_;
        child_ = -1;
        return waited && WIFEXITED(status) && WEXITSTATUS(status) == 42;
    }

private:
    pid_t child_ = -1;
    int go_ = -1;
    QString temporary_;
};

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& Name) const { return dir.filePath(Name); }
    QStringList names() const { return namesIn(dir.path()); }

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

// --- The sweep of what killed runs left -----------------------------------------------------------

// The first temporary this run makes in a folder, whichever writer makes it, takes every
// temporary a killed run left there first, whatever file it was written for.
TEST_F(AtomicFileTest, TheFirstTemporaryOfARunInAFolderSweepsWhatKilledRunsLeft) {
    const QString source = path(QStringLiteral("source.bin"));
    WriteFileBytes(source, "copied bytes");
    std::vector<std::unique_ptr<TAtomicFile>> open;
    std::vector<THeldTemporary> held;
    const std::map<std::string, std::function<bool(const QString& Target)>> writers{
        {"bytes", [](const QString& Target) { return WriteFileAtomically(Target, bytesOf("new")); }},
        {"copy",
         [&](const QString& Target) {
             QString error;
             return CopyFileAtomically(source, Target, error);
         }},
        {"text",
         [](const QString& Target) {
             TextWriter w;
             if (!w.open(Target, TextWriter::Mode::Atomic))
                 return false;
             w.writeLine(u"a line");
             return w.close();
         }},
        {"lines",
         [](const QString& Target) {
             QString error;
             return WriteLinesAtomically(Target, {QStringLiteral("a line")}, error);
         }},
        {"an atomic file still open", [&](const QString& Target) {
             return open.emplace_back(std::make_unique<TAtomicFile>(Target))->open();
         }},
        {"a held temporary", [&](const QString& Target) { return !held.emplace_back(CreateTemporaryBeside(Target)).isNull(); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const QString folder = path(QString::fromStdString(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QStringList killed{QStringLiteral("M1234.RID.~tmpAbCd09"), QStringLiteral("notes.txt.~tmp000000"),
                                 QStringLiteral("M1234.RID.~tmpzzzzzz")};
        for (const QString& n : killed)
            WriteFileBytes(folder + u'/' + n, "left by a killed run");
        ForgetSweptFolders();
        ASSERT_TRUE(write(folder + QStringLiteral("/M1234.RID")));
        for (const QString& n : killed)
            EXPECT_FALSE(QFileInfo::exists(folder + u'/' + n)) << n.toStdString();
    }
}

// What the sweep leaves: anything but a regular file of one name at a temporary's name (a link,
// and the file it leads to, a FIFO, a folder, a socket, a file that has another name too), and
// names no save makes.
TEST_F(AtomicFileTest, TheSweepTakesNothingElse) {
    const QString folder = path(QStringLiteral("swept"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto at = [&folder](const char* Name) { return folder + u'/' + QLatin1String(Name); };
    const QString outside = path(QStringLiteral("outside.txt"));
    WriteFileBytes(outside, "not ours");
    int n = 0;
    for (const TPlantedKind& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.What);
        ASSERT_TRUE(kind.Plant(folder + QStringLiteral("/planted%1.txt.~tmpABCDEF").arg(++n), outside));
    }
    WriteFileBytes(at("twice.txt"), "one file, two names");
    ASSERT_EQ(::link(QFile::encodeName(at("twice.txt")).constData(),
                     QFile::encodeName(at("twice.txt.~tmpABCDEF")).constData()),
              0);
    for (const char* name : {
             "M1234.RID.~tmpABCDE",    // five characters
             "M1234.RID.~tmpABCDEFG",  // seven
             "M1234.RID.~tmpAB_DEF",   // not the alphabet
             "M1234.RID.~TMPABCDEF",   // not the tag a save makes
             "M1234.RID.~bakABCDEF",   // a backup
             "M1234.RID.~tmpABCDEF.x", // more after the name
             "M1234.RID~tmpABCDEF",    // no dot before the tag
         })
        WriteFileBytes(at(name), "a user's file");
    WriteFileBytes(at("M1234.RID.~tmpABCDEF"), "left by a killed run");
    QStringList kept = namesIn(folder);
    kept.removeOne(QStringLiteral("M1234.RID.~tmpABCDEF"));
    kept << QStringLiteral("M1234.RID");
    kept.sort();

    ForgetSweptFolders();
    ASSERT_TRUE(WriteFileAtomically(at("M1234.RID"), bytesOf("saved")));
    QStringList after = namesIn(folder);
    after.sort();
    EXPECT_EQ(after.join(u' ').toStdString(), kept.join(u' ').toStdString());
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("not ours"));
    EXPECT_EQ(ReadFileBytes(at("twice.txt")), QByteArray("one file, two names"));
}

// While a running writer holds a temporary in a folder (a held temporary or an atomic file not
// yet committed of this process, or a temporary of another process), a sweep there takes
// nothing: neither the writer's temporary, which it goes on to use, nor what a killed run left.
// Once the writer has let go of its temporary as a killed one does, or committed it, the sweep
// of the next run takes every temporary left.
TEST_F(AtomicFileTest, NoSweepWhileARunningWriterHoldsATemporaryThere) {
    struct Writer {
        std::function<QString()> start; // its temporary
        std::function<bool()> goOn;     // it uses its temporary again
        std::function<bool()> end;      // it lets go of it
    };
    THeldTemporary held;
    std::unique_ptr<TAtomicFile> writing;
    std::unique_ptr<OtherWriter> other;
    const std::map<std::string, std::function<Writer(const QString& Folder)>> writers{
        {"a held temporary",
         [&](const QString& Folder) {
             return Writer{[&, Folder] {
                               held = CreateTemporaryBeside(Folder + QStringLiteral("/held.txt"));
                               return held.path();
                           },
                           [&] {
                               QFile f(held.path());
                               return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write("more") == 4;
                           },
                           [&] {
                               held.release(); // as a kill would
                               return true;
                           }};
         }},
        {"an atomic file not yet committed",
         [&](const QString& Folder) {
             return Writer{[&, Folder] {
                               writing = std::make_unique<TAtomicFile>(Folder + QStringLiteral("/writing.txt"));
                               if (!writing->open() || writing->file().write("written so far") != 14)
                                   return QString();
                               return writing->file().fileName();
                           },
                           [&] { return writing->commit(); },
                           [&] {
                               writing.reset();
                               return true;
                           }};
         }},
        {"another process",
         [&](const QString& Folder) {
             return Writer{[&, Folder] {
                               other = std::make_unique<OtherWriter>(Folder + QStringLiteral("/other.txt"));
                               return other->Temporary();
                           },
                           [&] { return QFileInfo(other->Temporary()).isFile(); },
                           [&] { return other->Stop(); }}; // ends without removing it
         }},
    };
    for (const auto& [name, make] : writers) {
        SCOPED_TRACE(name);
        const QString folder = path(QString::fromStdString(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const Writer writer = make(folder);
        ForgetSweptFolders();
        const QString temporary = writer.start();
        ASSERT_FALSE(temporary.isEmpty());
        const QString killed = folder + QStringLiteral("/M1234.RID.~tmpABCDEF");
        WriteFileBytes(killed, "left by a killed run");

        ForgetSweptFolders();
        ASSERT_TRUE(WriteFileAtomically(folder + QStringLiteral("/M1234.RID"), bytesOf("saved")));
        EXPECT_TRUE(QFileInfo::exists(killed));
        EXPECT_TRUE(QFileInfo::exists(temporary));
        EXPECT_TRUE(writer.goOn());

        ASSERT_TRUE(writer.end());
        ForgetSweptFolders();
        ASSERT_TRUE(WriteFileAtomically(folder + QStringLiteral("/M1234.RID"), bytesOf("saved again")));
        EXPECT_FALSE(QFileInfo::exists(killed));
        EXPECT_FALSE(QFileInfo::exists(temporary));
        EXPECT_EQ(namesIn(folder).filter(QStringLiteral(".~tmp")), QStringList());
    }
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("an atomic file not yet committed/writing.txt"))),
              QByteArray("written so far"));
}

// A killed commit's new files are temporaries its recovery needs: while its record lies in the
// folder or in one of the two above it (where a measurement's record lies for its <serial>/SSD
// files), the sweep takes no temporary there. One three folders up is no commit of this folder.
// Once the record is gone, the next sweep takes them.
TEST_F(AtomicFileTest, ACommitRecordUpToTwoFoldersAboveKeepsEveryTemporary) {
    const QString folder = path(QStringLiteral("KvoM/0123/SSD"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString temporary = folder + QStringLiteral("/1_3M0123.SSD.~tmpABCDEF");
    const struct {
        const char* where;
        QString recordFolder;
        bool kept;
    } cases[] = {
        {"in the folder", folder, true},
        {"one above", path(QStringLiteral("KvoM/0123")), true},
        {"two above", path(QStringLiteral("KvoM")), true},
        {"three above", dir.path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        WriteFileBytes(temporary, "a new sound file of the commit");
        const QString record = c.recordFolder + QStringLiteral("/3M0123.~commit");
        WriteFileBytes(record, "commit record 4\n");
        ForgetSweptFolders();
        ASSERT_TRUE(WriteFileAtomically(folder + QStringLiteral("/notes.txt"), bytesOf("saved")));
        EXPECT_EQ(QFileInfo::exists(temporary), c.kept);
        ASSERT_TRUE(QFile::remove(record));
        ForgetSweptFolders();
        ASSERT_TRUE(WriteFileAtomically(folder + QStringLiteral("/notes.txt"), bytesOf("saved again")));
        EXPECT_FALSE(QFileInfo::exists(temporary));
    }
}

// A folder is swept once a run: a temporary that turns up after the first save there (a
// writer of this run that has not yet taken it in hand would look the same) stays until the
// next run.
TEST_F(AtomicFileTest, AFolderIsSweptOnceARun) {
    const QString target = path(QStringLiteral("M1234.RID"));
    const QString temporary = path(QStringLiteral("M1234.RID.~tmpABCDEF"));
    ForgetSweptFolders();
    ASSERT_TRUE(WriteFileAtomically(target, bytesOf("first")));
    WriteFileBytes(temporary, "turned up later");
    ASSERT_TRUE(WriteFileAtomically(target, bytesOf("second")));
    EXPECT_TRUE(QFileInfo::exists(temporary));
    ForgetSweptFolders();
    ASSERT_TRUE(WriteFileAtomically(target, bytesOf("third")));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_EQ(names(), QStringList{QStringLiteral("M1234.RID")});
}

} // namespace
