// The one rule for files at names the program made: every way the platform opens, creates,
// appends to or replaces such a file, against every kind of thing a folder can hold at the
// name. Nothing outside the folder is written, nothing waits, and what is refused says why.
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"

#include "support/HangGuard.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { Regular, SymLink, HardLink, Fifo, Folder, LinkToFifo };

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Regular: return "a regular file";
    case Kind::SymLink: return "a symbolic link to a file outside";
    case Kind::HardLink: return "a hard link to a file outside";
    case Kind::Fifo: return "a FIFO";
    case Kind::Folder: return "a folder";
    case Kind::LinkToFifo: return "a symbolic link to a FIFO outside";
    }
    return "";
}

const QByteArray OutsideBytes = "the user's own file\r\n";
const QByteArray OwnBytes = "[S]\r\nK=1\r\n";

class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(QDir().mkpath(outside()));
        WriteFileBytes(outsideFile(), OutsideBytes);
        ASSERT_EQ(::mkfifo(QFile::encodeName(outside() + "/pipe").constData(), 0600), 0);
    }
    QString folder() const { return dir.filePath("M1234"); }
    QString outside() const { return dir.filePath("outside"); }
    QString outsideFile() const { return outside() + "/victim.txt"; }
    QString name() const { return folder() + "/7M1234.MID"; }

    void plant(Kind k) {
        const QByteArray at = QFile::encodeName(name());
        switch (k) {
        case Kind::Regular: WriteFileBytes(name(), OwnBytes); break;
        case Kind::SymLink: ASSERT_EQ(::symlink(QFile::encodeName(outsideFile()).constData(), at.constData()), 0); break;
        case Kind::HardLink: ASSERT_EQ(::link(QFile::encodeName(outsideFile()).constData(), at.constData()), 0); break;
        case Kind::Fifo: ASSERT_EQ(::mkfifo(at.constData(), 0600), 0); break;
        case Kind::Folder: ASSERT_TRUE(QDir().mkpath(name())); break;
        case Kind::LinkToFifo:
            ASSERT_EQ(::symlink(QFile::encodeName(outside() + "/pipe").constData(), at.constData()), 0);
            break;
        }
    }
    mode_t kindAtName() const {
        struct stat st {};
        return ::lstat(QFile::encodeName(name()).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    }

    QTemporaryDir dir;
};

// What each way of opening does at a name that holds each kind of thing. Reading takes a
// regular file and a hard link (reading writes nothing) and nothing else; writing fresh and
// replacing put a new file of the program's own at the name and leave another name of a hard
// link as it was; truncating, appending and rewriting in place refuse a hard link, whose other
// name they would write. A refusal names the kind and leaves the name as it was.
TEST_F(FileAccessTest, EveryWayOfOpeningTakesOnlyARegularFileAndNeverWritesOutside) {
    using Op = std::function<bool(const QString& Path, QString& Why)>;
    struct Way {
        const char* name;
        Op op;
        bool writes;        // a successful run leaves the program's bytes at the name
        bool takesHardLink; // a hard link is taken (read, or replaced by a new file)
    };
    const QByteArray written = "new\r\n";
    const Way ways[] = {
        {"OpenForReading",
         [](const QString& p, QString& why) {
             QFile f;
             return OpenForReading(f, p, why) && f.readAll().size() > 0;
         },
         false, true},
        {"TextReader",
         [](const QString& p, QString& why) {
             TextReader r;
             QString line;
             const bool ok = r.open(p) && r.readLine(line);
             why = r.errorText();
             return ok;
         },
         false, true},
        {"IniFile",
         [](const QString& p, QString& why) {
             const IniFile ini(p);
             why = ini.loadErrorText();
             return why.isEmpty();
         },
         false, true},
        {"CreateNewFile",
         [&written](const QString& p, QString& why) {
             QFile f;
             return CreateNewFile(f, p, why) && f.write(written) == written.size();
         },
         true, true},
        {"TextWriter truncating",
         [](const QString& p, QString& why) {
             TextWriter w;
             const bool ok = w.open(p) && (w.writeLine(u"new"), w.close());
             why = w.errorText();
             return ok;
         },
         true, false},
        {"TextWriter appending",
         [](const QString& p, QString& why) {
             TextWriter w;
             const bool ok = w.open(p, TextWriter::Mode::Append) && (w.writeLine(u"new"), w.close());
             why = w.errorText();
             return ok;
         },
         true, false},
        {"OpenForWritingInPlace",
         [&written](const QString& p, QString& why) {
             QFile f;
             return OpenForWritingInPlace(f, p, QIODevice::WriteOnly | QIODevice::Truncate, why) &&
                    f.write(written) == written.size();
         },
         true, false},
        {"WriteFileAtomically",
         [&written](const QString& p, QString& why) {
             return WriteFileAtomically(p, std::span(reinterpret_cast<const uint8_t*>(written.data()),
                                                     static_cast<std::size_t>(written.size())),
                                        &why);
         },
         true, true},
        {"RenameFile (the target)",
         [this, &written](const QString& p, QString& why) {
             WriteFileBytes(folder() + "/new.MID", written);
             return RenameFile(folder() + "/new.MID", p, why);
         },
         true, true},
        {"CopyFileAtomically (the copy's source)",
         [this](const QString& p, QString& why) { return CopyFileAtomically(p, folder() + "/copy.MID", why); },
         false, true},
        // Looks only, and must agree with the writing in place it tells of.
        {"WhyNotWritableInPlace",
         [](const QString& p, QString& why) {
             why = WhyNotWritableInPlace(p);
             return why.isEmpty();
         },
         false, false},
    };
    const struct {
        Kind kind;
        const char* why; // what a refusal says
    } kinds[] = {
        {Kind::Regular, ""},
        {Kind::SymLink, "it is a symbolic link"},
        {Kind::HardLink, "it has another name (a hard link), which would be written too"},
        {Kind::Fifo, "it is a FIFO (named pipe)"},
        {Kind::Folder, "it is a folder"},
        {Kind::LinkToFifo, "it is a symbolic link"},
    };
    for (const Way& way : ways) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(way.name) + " at " + kindName(k.kind));
            QFile::remove(folder() + "/copy.MID");
            QFile::remove(folder() + "/new.MID");
            plant(k.kind);
            ASSERT_FALSE(HasFatalFailure());
            const mode_t before = kindAtName();
            const bool taken = k.kind == Kind::Regular || (k.kind == Kind::HardLink && way.takesHardLink);
            QString why;
            bool ok = false;
            {
                HangGuard guard("an open at a name that holds a FIFO");
                ok = way.op(name(), why);
            }
            EXPECT_EQ(ok, taken) << why.toStdString();
            if (!taken)
                EXPECT_TRUE(why.contains(QString::fromUtf8(k.why))) << why.toStdString();
            EXPECT_EQ(ReadFileBytes(outsideFile()), OutsideBytes);
            if (taken && way.writes) {
                EXPECT_EQ(kindAtName(), mode_t(S_IFREG));
                EXPECT_TRUE(ReadFileBytes(name()).endsWith("new\r\n"));
            } else if (!taken) {
                EXPECT_EQ(kindAtName(), before) << "a refused name is left as it was";
            }
            // The next row's name: nothing there.
            if (QFileInfo(name()).isDir() && !QFileInfo(name()).isSymLink())
                QDir(name()).removeRecursively();
            else
                QFile::remove(name());
        }
    }
}

// A folder is made only where nothing but a folder of its own is; a file is renamed only
// when it is a regular file itself, and, where nothing may be replaced, only to a free name.
// The folders above a made folder may be links: a data folder kept elsewhere is ordinary.
TEST_F(FileAccessTest, FoldersAreMadeAndFilesRenamedOnlyWhereNothingElseIsAtTheName) {
    const struct {
        Kind kind;
        bool made;
        const char* why;
    } folders[] = {
        {Kind::Regular, false, "it is a file"},
        {Kind::SymLink, false, "it is a symbolic link"},
        {Kind::Fifo, false, "it is a FIFO (named pipe)"},
        {Kind::Folder, true, ""},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(kindName(f.kind));
        plant(f.kind);
        ASSERT_FALSE(HasFatalFailure());
        const mode_t before = kindAtName();
        QString why;
        EXPECT_EQ(MakeFolder(name(), why), f.made) << why.toStdString();
        EXPECT_EQ(why, QString::fromUtf8(f.why));
        EXPECT_EQ(kindAtName(), before);
        if (f.kind == Kind::Folder)
            QDir(name()).removeRecursively();
        else
            QFile::remove(name());
    }
    ASSERT_EQ(::symlink(QFile::encodeName(outside()).constData(), QFile::encodeName(name()).constData()), 0);
    QString why;
    EXPECT_FALSE(MakeFolder(name(), why)) << "a link to a folder in the folder's own place";
    EXPECT_EQ(why, "it is a symbolic link");
    EXPECT_TRUE(MakeFolder(name() + "/SSD/1", why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo(outside() + "/SSD/1").isDir()) << "the folders above may be links";
    EXPECT_TRUE(MakeFolder(folder() + "/a/b/c", why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo(folder() + "/a/b/c").isDir());
    QFile::remove(name());

    // The source is the name itself, never what a link there leads to.
    plant(Kind::SymLink);
    EXPECT_FALSE(RenameFile(name(), folder() + "/moved.MID", why));
    EXPECT_EQ(why, name() + ": it is a symbolic link");
    EXPECT_EQ(kindAtName(), mode_t(S_IFLNK));
    EXPECT_TRUE(NothingAt(folder() + "/moved.MID"));
    QFile::remove(name());

    // Never replacing: a file, or a dangling link, at the new name stays, and so does the source.
    WriteFileBytes(name(), OwnBytes);
    const QString taken = folder() + "/1#7M1234.MID";
    WriteFileBytes(taken, OutsideBytes);
    EXPECT_FALSE(RenameFile(name(), taken, why, TReplace::Never));
    EXPECT_EQ(ReadFileBytes(taken), OutsideBytes);
    EXPECT_EQ(ReadFileBytes(name()), OwnBytes);
    QFile::remove(taken);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(taken).constData()), 0);
    EXPECT_FALSE(RenameFile(name(), taken, why, TReplace::Never));
    EXPECT_EQ(ReadFileBytes(name()), OwnBytes);
    QFile::remove(taken);
    EXPECT_TRUE(RenameFile(name(), taken, why, TReplace::Never)) << why.toStdString();
    EXPECT_EQ(ReadFileBytes(taken), OwnBytes);
    EXPECT_TRUE(NothingAt(name()));
}

// A file the user chose may be a link to a regular file: the choice is the file it names. A
// link to anything else, or to nothing, stays as chosen, so that opening it says why.
TEST_F(FileAccessTest, AChosenLinkIsTheFileItNames) {
    plant(Kind::SymLink);
    EXPECT_EQ(ChosenFile(name()), QFileInfo(outsideFile()).canonicalFilePath());
    QString why;
    QFile f;
    EXPECT_TRUE(OpenForReading(f, name(), why, TLinks::Follow)) << why.toStdString();
    EXPECT_EQ(f.readAll(), OutsideBytes);
    QFile::remove(name());

    plant(Kind::LinkToFifo);
    {
        HangGuard guard("a chosen link to a FIFO");
        EXPECT_FALSE(OpenForReading(f, name(), why, TLinks::Follow));
    }
    EXPECT_EQ(why, "it is a FIFO (named pipe)");
    QFile::remove(name());

    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(name()).constData()), 0);
    EXPECT_EQ(ChosenFile(name()), name());
    EXPECT_EQ(ChosenFile(outsideFile()), outsideFile());
}

} // namespace
