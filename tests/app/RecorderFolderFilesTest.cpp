// Every file the connect, a retrieval and a reconversion open in a recorder's folder and in its
// archive folder is input. At each such name in turn, after a good connect, two retrievals and a
// reconversion through the real window, the test puts a link to a file outside, a hard link to
// it, a FIFO and a folder, and runs the step that opens the name: nothing waits, the file outside
// keeps its bytes, no raw data is lost, and where the step cannot go on it says so in a box naming
// the file, never reporting success over it (a file kept only for reading, such as a report or a
// dump, is named in the log and the step goes on). A hard link is a regular file: the program
// reads it as one and replaces it by a file of its own, and only its other name must keep its bytes.
#include "app/Reconversion.h"
#include "app/ui/Main.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "operations/ui/RDForm.h"
#include "recorder/Recorder.h"
#include "support/HangGuard.h"
#include "support/ModalAnswers.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <ostream>
#include <string>

namespace {

enum class Step { Connect, Retrieve, Reconvert };
// How the step meets something that is not a regular file at the name.
enum class Meets {
    Box,      // it stops short of success, and a box names the file
    Named,    // a box names the file; what the step made before it stands (the archive's copies)
    Logged,   // a file kept for reading (a report, a dump, a clock file): the log names it, the step goes on
    PassedBy, // the name is one the step only looks for (a free number): it takes another
};
enum class Kind { SymLink, HardLink, Fifo, Folder };

struct NameCase {
    // "<m>": the measurement ("0M1234"), "<r>": the recorder ("M1234"), "<s>": the sequence
    // number (the archive folder), "<n>": the number of the reconversion's next copy, "<t>":
    // the model's folder.
    const char* name;
    Step step;
    Meets meets;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

const char* kindName(Kind k) {
    switch (k) {
    case Kind::SymLink: return "a symbolic link to a file outside";
    case Kind::HardLink: return "a hard link to a file outside";
    case Kind::Fifo: return "a FIFO";
    case Kind::Folder: return "a folder";
    }
    return "";
}

// The raw data the retrievals kept, which nothing else can give back.
std::map<QString, QByteArray> RawFilesBelow(const QString& Folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isFile() && !info.isSymLink() && info.suffix().toUpper() == "DAD")
            files[path] = ReadFileBytes(path);
    }
    return files;
}

// A box names Path: whole, or its folder and then its name on a line of its own.
bool NamedIn(const QStringList& Boxes, const QString& Path) {
    const QFileInfo info(Path);
    for (const QString& box : Boxes) {
        if (box.contains(Path))
            return true;
        const qsizetype folder = box.indexOf(info.absolutePath());
        if (folder >= 0 && box.indexOf(u'\r' + info.fileName(), folder) >= 0)
            return true;
    }
    return false;
}

mode_t KindAt(const QString& Path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

class RecorderFolderFilesTest : public WindowTest, public ::testing::WithParamInterface<NameCase> {
protected:
    // Runs the step; whether it reported success as a user sees it: the connect's "Retrieve
    // recorder data?" question, the retrieval's "Converting the data.. OK", the reconversion's
    // data window.
    bool Run(Step S) {
        switch (S) {
        case Step::Connect: return Connect(false);
        case Step::Retrieve: {
            if (!CurrentRecorder().RecorderOnline)
                Connect(false);
            RetrieveAgain();
            const auto* window = Form().findChild<TRDform*>();
            return window && window->Lines().contains(QStringLiteral("Converting the data.. OK"));
        }
        case Step::Reconvert: {
            const std::size_t charts = Charts().size();
            ReconvertCurrent();
            return Charts().size() > charts;
        }
        }
        return false;
    }

    QString NameOf(const char* Pattern) {
        const QString mid = Form().State.Files.MidFileName;
        QString name = QString::fromLatin1(Pattern);
        name.replace("<m>", QFileInfo(mid).completeBaseName());
        name.replace("<r>", CurrentLogger->RecorderName);
        name.replace("<s>", QString::number(CurrentLogger->SequenceNumber));
        const QString archive = QFileInfo(mid).absolutePath() + u'/' + QString::number(CurrentLogger->SequenceNumber);
        name.replace("<n>", QString::number(NextNumberedCopyCounter(archive, mid, ConversionSettings().ReconversionCounter)));
        name.replace("<t>", QFileInfo(QFileInfo(mid).absolutePath()).absolutePath());
        name.replace("<p>", dir.path());
        return QFileInfo(name).isAbsolute() ? name : QFileInfo(mid).absolutePath() + u'/' + name;
    }

    void Plant(Kind K, const QString& At, const QString& Outside) {
        const QByteArray at = QFile::encodeName(At);
        switch (K) {
        case Kind::SymLink: ASSERT_EQ(::symlink(QFile::encodeName(Outside).constData(), at.constData()), 0); break;
        case Kind::HardLink: ASSERT_EQ(::link(QFile::encodeName(Outside).constData(), at.constData()), 0); break;
        case Kind::Fifo: ASSERT_EQ(::mkfifo(at.constData(), 0600), 0); break;
        case Kind::Folder: ASSERT_TRUE(QDir().mkpath(At)); break;
        }
    }
    static void Unplant(const QString& At) {
        if (KindAt(At) == S_IFDIR)
            QDir(At).removeRecursively();
        else
            QFile::remove(At);
    }
};

TEST_P(RecorderFolderFilesTest, NothingButARegularFileIsTakenAtTheName) {
    const NameCase& c = GetParam();
    VirtualClockScope clock;
    recsim::PresetOptions options = RecorderOptions();
    options.memoryBytes = 600;
    UseSimulatedRecorder(recsim::Preset::Measuring, options);
    OpenProgram(QStringLiteral("/dev/simulated"));
    ASSERT_FALSE(HasFatalFailure());
    // A connect with its retrieval, a second retrieval (the first one's raw data kept as "1#"),
    // a reconversion (its numbered copy in the archive folder): every name below is in use.
    ASSERT_TRUE(Connect(true));
    RetrieveAgain();
    ReconvertCurrent();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(BoxesFrom(0).filter("error", Qt::CaseInsensitive), QStringList());

    const QString folder = QFileInfo(Form().State.Files.MidFileName).absolutePath();
    const QString outside = dir.filePath("outside/victim");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(outside).absolutePath()));

    for (const Kind kind : {Kind::SymLink, Kind::HardLink, Kind::Fifo, Kind::Folder}) {
        // The name as it is now (the next copy's number moves on with every reconversion).
        const QString name = NameOf(c.name);
        SCOPED_TRACE(std::string(kindName(kind)) + " at " + name.toStdString());
        // What was at the name, put back afterwards; a link outside holds the same bytes, so a
        // step that followed it would find what it expects.
        const bool existed = KindAt(name) == S_IFREG;
        const QByteArray own = existed ? ReadFileBytes(name) : QByteArray("the user's own file\r\n");
        WriteFileBytes(outside, own);
        Unplant(name);
        Plant(kind, name, outside);
        ASSERT_FALSE(HasFatalFailure());
        const std::map<QString, QByteArray> before = RawFilesBelow(folder);
        const std::size_t boxes = presenter->CallCount();
        const QByteArray logBefore = ReadFileBytes(EventLog::LogFileName());
        bool succeeded = false;
        {
            HangGuard guard("a step at a name that holds a FIFO");
            succeeded = Run(c.step);
        }
        ASSERT_FALSE(HasFatalFailure());
        const QStringList seen = BoxesFrom(boxes);
        const QString log = QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()).mid(logBefore.size()));

        EXPECT_EQ(ReadFileBytes(outside), own) << "the file outside was written";
        // No raw data is lost: each earlier raw file's bytes are still there, under its name or
        // under the number a retrieval keeps it by.
        auto after = RawFilesBelow(folder);
        std::set<QByteArray> kept;
        for (const auto& [path, bytes] : after)
            kept.insert(bytes);
        for (const auto& [path, bytes] : before)
            EXPECT_TRUE(path == name || kept.count(bytes)) << path.toStdString() << " is lost";
        if (kind != Kind::HardLink) {
            EXPECT_EQ(KindAt(name), kind == Kind::SymLink ? mode_t(S_IFLNK)
                                    : kind == Kind::Fifo  ? mode_t(S_IFIFO)
                                                          : mode_t(S_IFDIR))
                << "what was at the name is left as it was";
            switch (c.meets) {
            case Meets::Box:
                EXPECT_TRUE(NamedIn(seen, name)) << "no box names the file; boxes:\n"
                                                 << seen.join("\n---\n").toStdString();
                break;
            case Meets::Named:
                EXPECT_TRUE(NamedIn(seen, name)) << "no box names the file; boxes:\n"
                                                 << seen.join("\n---\n").toStdString();
                break;
            case Meets::Logged:
                EXPECT_TRUE(log.contains(name)) << "the log does not name the file:\n" << log.toStdString();
                break;
            case Meets::PassedBy:
                break;
            }
            if (c.meets == Meets::Box) {
                EXPECT_FALSE(succeeded) << "the step reported success over it";
            }
        }
        Unplant(name);
        if (existed)
            WriteFileBytes(name, own);
        // A step that stopped may have left the recorder off-line; the next kind starts on-line.
        if (!CurrentRecorder().RecorderOnline)
            Connect(false);
    }
    CloseProgram();
}

// The names, each with the step that opens it and how that step meets a name it cannot take.
const NameCase Names[] = {
    // The connect: the recorder's images, reports, dumps and clock files, the measurement's
    // images and their first copies, the recorder's settings file.
    {"<r>.RID", Step::Connect, Meets::Box},
    {"<r>.RIT", Step::Connect, Meets::Logged},
    {"<r>.RCI", Step::Connect, Meets::Logged},
    {"<r>.CAT", Step::Connect, Meets::Logged},
    {"<r>.CLK", Step::Connect, Meets::Logged},
    {"<r>.CCT", Step::Connect, Meets::Logged},
    {"<r>.CCD", Step::Connect, Meets::Logged},
    {"<m>.MID", Step::Connect, Meets::Box},
    {"<m>.MED", Step::Connect, Meets::Box},
    {"<m>.MRD", Step::Connect, Meets::Box},
    {"<m>.MET", Step::Connect, Meets::Logged},
    {"<m>.MRT", Step::Connect, Meets::Logged},
    // Written once a sequence: what is at the name is taken as there, and only a regular file read.
    {"<m>.CLK", Step::Connect, Meets::PassedBy},
    {"x<m>.MED", Step::Connect, Meets::PassedBy},
    {"<t>/<r>.INI", Step::Connect, Meets::Box},
    // The retrieval: the raw data, its partial file, the report, the commit record, the
    // conversion's outputs, the kept copies (a number in use is passed by), the archive.
    {"<m>.DAD", Step::Retrieve, Meets::Box},
    {"<m>.DAD.part", Step::Retrieve, Meets::Box},
    {"<m>.MIT", Step::Retrieve, Meets::Box},
    {"<m>.~commit", Step::Retrieve, Meets::Box},
    {"<m>.DAT", Step::Retrieve, Meets::Box},
    {"<m>.DAB", Step::Retrieve, Meets::Box},
    {"<m>.DAC", Step::Retrieve, Meets::Box},
    {"<m>.OOR", Step::Retrieve, Meets::Box},
    {"<m>.BPD", Step::Retrieve, Meets::Box},
    {"<m>.CIT", Step::Retrieve, Meets::Box},
    {"2#<m>.DAD", Step::Retrieve, Meets::PassedBy},
    {"<s>/0-<m>.DAT", Step::Retrieve, Meets::Named},
    {"<s>/0-<m>.CIT", Step::Retrieve, Meets::Named},
    // The reconversion: the raw data it reads, the commit record, what it writes, the
    // calibration table, its numbered copy (whose number is taken by a .DAT in use).
    {"<m>.DAD", Step::Reconvert, Meets::Box},
    {"<m>.~commit", Step::Reconvert, Meets::Box},
    {"<m>.DAT", Step::Reconvert, Meets::Box},
    {"<m>.CIT", Step::Reconvert, Meets::Box},
    {"<m>.PRD", Step::Reconvert, Meets::Logged},
    {"<s>/<n>-<m>.DAT", Step::Reconvert, Meets::PassedBy},
    {"<s>/<n>-<m>.CIT", Step::Reconvert, Meets::Named},
};

INSTANTIATE_TEST_SUITE_P(EveryName, RecorderFolderFilesTest, ::testing::ValuesIn(Names),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             QString n = QString::number(info.index) + "_" + QString::fromLatin1(info.param.name);
                             for (QChar& ch : n)
                                 if (!ch.isLetterOrNumber())
                                     ch = u'_';
                             return n.toStdString();
                         });

} // namespace
