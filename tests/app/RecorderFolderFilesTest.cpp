// Every file the connect, a retrieval and a reconversion open in a recorder's folder and in its
// archive folder is input. At each such name in turn, after a good connect, two retrievals and a
// reconversion through the real window, the test puts a link to a file outside, a hard link to
// it, a FIFO and a folder, and runs the step that opens the name: nothing waits, the file outside
// keeps its bytes, no raw data is lost, and where the step cannot go on it says so in a box naming
// the file, never reporting success over it (a file kept only for reading, such as a report or a
// dump, is named in the log and the step goes on). A hard link is a regular file: the program
// reads it as one and replaces it by a file of its own, and only its other name must keep its bytes.
// The recorder is also a member of a group (the start's .MDD and the retrieval's .DAB and .DAT
// are handed to the group's folder) and a sound recorder (the conversion's <serial>/SSD folder).
// Folders the user keeps elsewhere through a link (the data folder, the model's or the
// recorder's folder) are an ordinary set-up: every step works there.
#include "app/Reconversion.h"
#include "app/ui/Main.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/FileGroupListener.h"
#include "core/LoggerGroup.h"
#include "operations/ui/RDForm.h"
#include "platform/AppPaths.h"
#include "recorder/Recorder.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/NMS.h"
#include "support/HangGuard.h"
#include "support/ModalAnswers.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QPushButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <ostream>
#include <string>

namespace {

enum class Step { Connect, Retrieve, Reconvert, Start };
// How the step meets something that is not a regular file at the name.
enum class Meets {
    Box,      // it stops short of success, and a box names the file
    Named,    // a box names the file; what the step made before it stands (the archive's copies)
    Logged,   // a file kept for reading (a report, a dump, a clock file): the log names it, the step goes on
    PassedBy, // the name is one the step only looks for (a free number): it takes another
};
enum class Kind { SymLink, HardLink, Fifo, Folder };
// Who the recorder is, and what its steps write besides its folder.
enum class Role {
    Plain, // model 2
    Group, // model 2, each of its sequences a member of the current group, which gets copies of
           // the start's .MDD and the retrieval's .DAB and .DAT in its folder
    Sound, // model 13 at firmware 9, whose conversion writes the <serial>/SSD folder
};

struct NameCase {
    // "<m>": the measurement ("0M1234"), "<r>": the recorder ("M1234"), "<s>": the sequence
    // number (the archive folder), "<n>": the number of the reconversion's next copy, "<t>":
    // the model's folder, "<q>": the sequence a start begins ("1M1234"), "<g>": the group's
    // folder, "<sn>": the serial number ("1234").
    const char* name;
    Step step;
    Meets meets;
    Role role = Role::Plain;
    // A folder's name: a link there leads to a folder outside, and a folder is what belongs there.
    bool folder = false;
    // The group's copy the hand-off did not make from it: the log says so.
    const char* groupCopy = nullptr;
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

class FolderFilesWindowTest : public WindowTest {
protected:
    void TearDown() override {
        TLoggerGroup::SetCurrent(nullptr);
        WindowTest::TearDown();
    }
    // The recorder of Role with a connect, two retrievals (the first one's raw data kept as
    // "1#") and a reconversion (its numbered copy in the archive folder), so that every name a
    // retrieval or reconversion opens is in use; for a start, an idle recorder, connected.
    void Prepare(Role S, Step First) {
        recsim::PresetOptions options = RecorderOptions(S == Role::Sound ? 13 : 2);
        options.memoryBytes = 600;
        if (S == Role::Sound) {
            // Its recordings: four a measurement, two measurements of each status.
            options.calibrated = true;
            options.firmware = 9;
            options.memoryBytes = 8000;
        }
        UseSimulatedRecorder(First == Step::Start ? recsim::Preset::Idle : recsim::Preset::Measuring, options);
        OpenProgram(QStringLiteral("/dev/simulated"), S == Role::Sound ? KvoSonicNr : KvoBrivoNr);
        ASSERT_FALSE(HasFatalFailure());
        if (S == Role::Group) {
            auto group = TLoggerGroup::CreateNew(QStringLiteral("Site"), 2, true, {FileGroupListener}, QString());
            for (int sequence = 0; sequence < 32; ++sequence)
                ASSERT_NE(group->AddMember(QStringLiteral("m%1").arg(sequence), QString(), KvoBrivoNr, Serial, sequence, 0),
                          nullptr);
            // "Override previous DAT file?": yes, this conversion.
            presenter->OnShow = [this](const RecordingPresenter::Call& c) {
                if (c.Caption == QLatin1String("Override previous DAT file?"))
                    presenter->Script({IDYES});
            };
        }
        if (First == Step::Start) {
            // (The simulated idle recorder has no initiation time, which the connect tells.)
            Connect(false);
            ASSERT_TRUE(CurrentRecorder().RecorderOnline) << BoxesFrom(0).join("\n---\n").toStdString();
            return;
        }
        ASSERT_TRUE(Connect(true)) << BoxesFrom(0).join("\n---\n").toStdString();
        RetrieveAgain();
        ReconvertCurrent();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(BoxesFrom(0).filter("error", Qt::CaseInsensitive).isEmpty()) << BoxesFrom(0).join("\n---\n").toStdString();
    }

    // Runs the step; whether it reported success as a user sees it: the connect's "Retrieve
    // recorder data?" question, the retrieval's "Converting the data.. OK", the reconversion's
    // data window, the start window closing by itself.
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
        case Step::Start: {
            if (!CurrentRecorder().RecorderOnline)
                Connect(false);
            // What the sequence dialogs would store: a start an hour ahead, one measurement every 10 s.
            const TDateTime start = Now() + 1.0 / 24;
            NmsDefinition().NmsStartDate = std::floor(start);
            NmsDefinition().NmsStartTime = start - NmsDefinition().NmsStartDate;
            NmsDefinition().NmsMultiInterval = false;
            NmsDefinition().NmsSingleInterval = TNmsSingleInterval{};
            // A start that fails keeps its window open: it is closed, as the user would.
            auto stopped = std::make_shared<bool>(false);
            auto watch = AnswerModalWhen(
                QStringLiteral("NMSForm"), [](QWidget* w) { return static_cast<TNMSForm*>(w)->StopBtn->isEnabled(); },
                [stopped](QWidget* w) {
                    *stopped = true;
                    static_cast<TNMSForm*>(w)->StopBtn->click();
                });
            OpenMenu(QStringLiteral("Recorder1"));
            QAction* action = Action(QStringLiteral("StartNewMeasSeq1"));
            if (!action || !action->isEnabled())
                return false;
            action->trigger();
            *watch = nullptr;
            return !*stopped;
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
        name.replace("<f>", QFileInfo(mid).absolutePath());
        name.replace("<q>", QString::number(CurrentLogger->SequenceNumber + 1) + CurrentLogger->RecorderName);
        name.replace("<g>", CurrentGroup ? CurrentGroup->GetDataFolder() : QString());
        name.replace("<sn>", CurrentLogger->GetSerialText());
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

class RecorderFolderFilesTest : public FolderFilesWindowTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RecorderFolderFilesTest, NothingButARegularFileIsTakenAtTheName) {
    const NameCase& c = GetParam();
    VirtualClockScope clock;
    Prepare(c.role, c.step);
    ASSERT_FALSE(HasFatalFailure());

    const QString folder = QFileInfo(Form().State.Files.MidFileName).absolutePath();
    const QString outside = dir.filePath("outside/victim");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(outside).absolutePath()));
    // Where a link at a folder's name leads.
    const QString outsideFolder = dir.filePath("outside/folder");
    ASSERT_TRUE(QDir().mkpath(outsideFolder));

    for (const Kind kind : {Kind::SymLink, Kind::HardLink, Kind::Fifo, Kind::Folder}) {
        if (c.folder && kind == Kind::Folder)
            continue; // what belongs there
        // The name as it is now (the next copy's number moves on with every reconversion).
        const QString name = NameOf(c.name);
        const QString groupCopy = c.groupCopy ? NameOf(c.groupCopy) : QString();
        SCOPED_TRACE(std::string(kindName(kind)) + " at " + name.toStdString());
        // What was at the name, put back afterwards; a link outside holds the same bytes, so a
        // step that followed it would find what it expects.
        const bool existed = KindAt(name) == S_IFREG;
        const QByteArray own = existed ? ReadFileBytes(name) : QByteArray("the user's own file\r\n");
        WriteFileBytes(outside, own);
        Unplant(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(name).absolutePath())); // a group's folder before its first copy
        Plant(kind, name, c.folder && kind == Kind::SymLink ? outsideFolder : outside);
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
        EXPECT_EQ(QDir(outsideFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList())
            << "the folder outside was written";
        if (c.groupCopy && kind != Kind::HardLink) {
            EXPECT_TRUE(log.contains("Not copied to " + groupCopy + ": " + name + ": "))
                << "the log does not say the group's copy was not made:\n" << log.toStdString();
        }
        if (CurrentGroup) {
            // The group's earlier copies are never emptied.
            for (const QFileInfo& copy : QDir(CurrentGroup->GetDataFolder()).entryInfoList(QDir::Files))
                EXPECT_TRUE(copy.isSymLink() || copy.size() > 0) << copy.filePath().toStdString() << " is empty";
        }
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
    // A member of a group: the retrieval's .DAB (whatever its conversion did) and a
    // conversion's .DAT are handed to the group's folder, which keeps its copy of a file that
    // is no regular file; a copy there that is no regular file of its own is named. The start
    // hands its .MDD on the same way.
    {"<m>.DAB", Step::Retrieve, Meets::Box, Role::Group, false, "<g>/<m>.DAB"},
    {"<m>.DAT", Step::Retrieve, Meets::Box, Role::Group},
    {"<g>/<m>.DAB", Step::Retrieve, Meets::Named, Role::Group},
    {"<g>/<m>.DAT", Step::Retrieve, Meets::Named, Role::Group},
    {"<g>/<m>.DAT", Step::Reconvert, Meets::Named, Role::Group},
    {"<q>.MDD", Step::Start, Meets::Logged, Role::Group, false, "<g>/<q>.MDD"},
    {"<g>/<q>.MDD", Step::Start, Meets::Named, Role::Group},
    // A sound recorder: its conversion's folder.
    {"<sn>/SSD", Step::Retrieve, Meets::Box, Role::Sound, true},
    {"<sn>/SSD", Step::Reconvert, Meets::Box, Role::Sound, true},
};

// A folder the user keeps elsewhere through a link: the data folder (here the program's own,
// which holds the models' folders) always, and with it the model's or the recorder's folder.
struct LinkedCase {
    const char* what;
    const char* folder; // the name of the folder moved elsewhere and linked, as NameOf takes it; none: only the data folder
};

void PrintTo(const LinkedCase& c, std::ostream* out) {
    *out << c.what;
}

class LinkedFoldersTest : public FolderFilesWindowTest, public ::testing::WithParamInterface<LinkedCase> {};

TEST_P(LinkedFoldersTest, RetrievalAndReconversionWorkInFoldersKeptElsewhere) {
    const LinkedCase& c = GetParam();
    VirtualClockScope clock;
    const QString kept = dir.filePath("kept");
    ASSERT_TRUE(QDir().mkpath(kept + "/data"));
    const QString data = dir.filePath("data");
    ASSERT_EQ(::symlink(QFile::encodeName(kept + "/data").constData(), QFile::encodeName(data).constData()), 0);
    AppPaths::setRoot(data);
    Prepare(Role::Plain, Step::Retrieve);
    ASSERT_FALSE(HasFatalFailure());
    if (c.folder) {
        const QString folder = NameOf(c.folder);
        const QString elsewhere = kept + "/" + QFileInfo(folder).fileName();
        ASSERT_TRUE(QDir().rename(folder, elsewhere));
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder).constData()), 0);
    }
    const QString mid = Form().State.Files.MidFileName;
    // Where the measurement's files really are: below the folder kept elsewhere.
    const QString real = QFileInfo(QFileInfo(mid).absolutePath()).canonicalFilePath();
    ASSERT_TRUE(real.startsWith(kept + "/")) << real.toStdString();
    const QString dat = real + "/" + QFileInfo(mid).completeBaseName() + ".DAT";
    const auto inode = [](const QString& Path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const Step step : {Step::Retrieve, Step::Reconvert}) {
        SCOPED_TRACE(step == Step::Retrieve ? "the retrieval" : "the reconversion");
        const ino_t before = inode(dat);
        ASSERT_NE(before, ino_t(0));
        const std::size_t boxes = presenter->CallCount();
        EXPECT_TRUE(Run(step));
        EXPECT_EQ(BoxesFrom(boxes).filter("error", Qt::CaseInsensitive), QStringList());
        EXPECT_NE(inode(dat), before) << "the data file was not written anew where it is kept";
        EXPECT_EQ(KindAt(data), mode_t(S_IFLNK));
        if (c.folder) {
            EXPECT_EQ(KindAt(NameOf(c.folder)), mode_t(S_IFLNK));
        }
    }
    CloseProgram();
}

const LinkedCase Linked[] = {
    {"the data folder", nullptr},
    {"the model's folder", "<t>"},
    {"the recorder's folder", "<f>"},
};

INSTANTIATE_TEST_SUITE_P(KeptElsewhere, LinkedFoldersTest, ::testing::ValuesIn(Linked),
                         [](const ::testing::TestParamInfo<LinkedCase>& info) {
                             QString n = QString::number(info.index) + "_" + QString::fromLatin1(info.param.what);
                             for (QChar& ch : n)
                                 if (!ch.isLetterOrNumber())
                                     ch = u'_';
                             return n.toStdString();
                         });

INSTANTIATE_TEST_SUITE_P(EveryName, RecorderFolderFilesTest, ::testing::ValuesIn(Names),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             QString n = QString::number(info.index) + "_" + QString::fromLatin1(info.param.name);
                             for (QChar& ch : n)
                                 if (!ch.isLetterOrNumber())
                                     ch = u'_';
                             return n.toStdString();
                         });

} // namespace
