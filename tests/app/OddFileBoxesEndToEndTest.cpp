// What a user meets through the real window (the recorder in process) when a name the retrieval
// or the reconversion writes holds a link or a FIFO, or when the conversion after a retrieval
// fails: one box that leads with the name and says what is at it and what to do, the same text
// in the log, no box after it that says something else ("does not exist", "Check the settings
// against the CIT file"), no earlier conversion's report or data opened, and a progress window
// that claims no bytes it did not retrieve.
#include "app/ui/Main.h"
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "core/EventLog.h"
#include "operations/ui/RDForm.h"
#include "recorder/Recorder.h"
#include "support/HangGuard.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>
#include <string>

namespace {

enum class Step { Retrieve, Reconvert };
enum class Kind { SymLink, Fifo };

struct OddName {
    const char* ext; // after the measurement's name
    Kind kind;
    Step step;
    // What the one box says, "<f>" the file's path.
    const char* box;
};

void PrintTo(const OddName& c, std::ostream* out) {
    *out << c.ext << (c.kind == Kind::Fifo ? " FIFO" : " link")
         << (c.step == Step::Retrieve ? " retrieve" : " reconvert");
}

const char* const NotConverted =
    "File handle error: Cannot replace \"<f>\": <why>\rRemove or rename it and convert "
    "again\rTerminating conversion!";
const char* const NotRetrieved =
    "File handle error: <f>: <why>\rRemove or rename it and retrieve again\rNo data was retrieved";

class OddFileBoxesEndToEndTest : public WindowTest, public ::testing::WithParamInterface<OddName> {
protected:
    // A connect with its retrieval: every file of the measurement is there.
    void Open() {
        recsim::PresetOptions options = RecorderOptions();
        options.memoryBytes = 600;
        UseSimulatedRecorder(recsim::Preset::Measuring, options);
        OpenProgram(QStringLiteral("/dev/simulated"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Connect(true));
        ASSERT_EQ(BoxesFrom(0).filter("error", Qt::CaseInsensitive), QStringList());
        const QString mid = Form().State.Files.MidFileName;
        base = QFileInfo(mid).absolutePath() + u'/' + QFileInfo(mid).completeBaseName();
    }
    // The boxes from From on, but for the "Data is already retrieved" question Retrieve Data asks
    // (answered OK).
    QStringList ToldFrom(std::size_t From) const {
        QStringList told = BoxesFrom(From);
        if (!told.isEmpty() && told.front().startsWith("Retrieve Data: Data is already retrieved\r"))
            told.removeFirst();
        return told;
    }
    static QString LogFrom(qsizetype From) {
        return QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()).mid(From));
    }
    static qsizetype LogSize() { return ReadFileBytes(EventLog::LogFileName()).size(); }
    // Text as the log writes it: each line ended by CR LF.
    static QString Logged(const QString& Text) { return QString(Text).replace(u'\r', "\r\n") + "\r\n"; }

    VirtualClockScope clock;
    QString base;
};

TEST_P(OddFileBoxesEndToEndTest, OneBoxNamesTheFileWhatIsAtItAndWhatToDo) {
    const OddName& c = GetParam();
    Open();
    ASSERT_FALSE(HasFatalFailure());
    const QString outside = dir.filePath("outside.txt");
    WriteFileBytes(outside, QByteArray("the user's own file\r\n"));
    const QString at = base + QString::fromLatin1(c.ext);
    QFile::remove(at);
    if (c.kind == Kind::Fifo)
        ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
    else
        ASSERT_TRUE(QFile::link(outside, at));
    const QString why = c.kind == Kind::Fifo ? "it is a FIFO (named pipe)" : "it is a symbolic link";
    const QString expected = QString::fromLatin1(c.box).replace("<f>", at).replace("<why>", why);

    const std::size_t boxes = presenter->CallCount();
    const qsizetype logged = LogSize();
    const qsizetype windows = ChildTitles().size();
    {
        HangGuard guard("a step at a name that holds a FIFO");
        if (c.step == Step::Retrieve)
            RetrieveAgain();
        else
            ReconvertCurrent();
    }
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(ToldFrom(boxes), QStringList{expected}) << ToldFrom(boxes).join("\n---\n").toStdString();
    // The box's text after the log's time stamp.
    const QString text = expected.mid(expected.indexOf(": ") + 2);
    EXPECT_TRUE(LogFrom(logged).contains(Logged(text))) << LogFrom(logged).toStdString();
    // The retrieval shows its own new report, nothing of the conversion that failed or that
    // never ran; the reconversion shows nothing.
    const QStringList opened = ChildTitles().mid(windows);
    const bool downloaded = c.step == Step::Retrieve && QString::fromLatin1(c.ext) == ".DAT";
    EXPECT_EQ(opened, downloaded ? QStringList{QFileInfo(base).fileName() + ".MIT"} : QStringList())
        << opened.join(", ").toStdString();
    if (c.step == Step::Retrieve && !downloaded) {
        // Refused before the download: the window claims no bytes, not the last retrieval's.
        const auto* window = Form().findChild<TRDform*>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->RByteTxt->text(), "");
        EXPECT_EQ(window->TByteTxt->text(), "");
    }
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("the user's own file\r\n"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.kind == Kind::Fifo ? mode_t(S_IFIFO) : mode_t(S_IFLNK))
        << "what was at the name is left as it was";
    CloseProgram();
}

const OddName Names[] = {
    {".DAT", Kind::SymLink, Step::Retrieve, NotConverted},
    {".DAT", Kind::Fifo, Step::Retrieve, NotConverted},
    {".DAT", Kind::SymLink, Step::Reconvert, NotConverted},
    {".DAT", Kind::Fifo, Step::Reconvert, NotConverted},
    {".DAD.part", Kind::SymLink, Step::Retrieve, NotRetrieved},
    {".MIT", Kind::Fifo, Step::Retrieve, NotRetrieved},
};

INSTANTIATE_TEST_SUITE_P(Names, OddFileBoxesEndToEndTest, ::testing::ValuesIn(Names),
                         [](const ::testing::TestParamInfo<OddName>& info) {
                             std::string n = std::to_string(info.index) + "_";
                             for (const char* p = info.param.ext; *p; ++p)
                                 n += *p == '.' ? '_' : *p;
                             n += info.param.kind == Kind::Fifo ? "_Fifo" : "_Link";
                             n += info.param.step == Step::Retrieve ? "_Retrieve" : "_Reconvert";
                             return n;
                         });

// A conversion that fails after a retrieval through the window: "Disable timestamps beyond
// connection time" with the connection 30 days before the last measurement leaves every row
// out. Its box is the only one; the log has its text before the line that counts the bytes, so
// that it does not read as a success; the earlier conversion's report and data are not shown.
TEST_F(OddFileBoxesEndToEndTest, AConversionThatFailsAfterARetrievalIsLoggedAndShownOnce) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ConversionSettings().DisableFutureTimestamps = true;
    CurrentRecorder().CurrentClk.PcTime = ConversionResults().LastConvertedTime - 30;
    const std::size_t boxes = presenter->CallCount();
    const qsizetype logged = LogSize();
    const qsizetype windows = ChildTitles().size();

    RetrieveAgain();
    ASSERT_FALSE(HasFatalFailure());

    const QStringList told = ToldFrom(boxes);
    ASSERT_EQ(told.size(), 1) << told.join("\n---\n").toStdString();
    const QString prefix =
        "Conversion Error: Every measurement in " + base + ".DAD lies at or after the connection time";
    EXPECT_TRUE(told.front().startsWith(prefix)) << told.front().toStdString();
    const QString log = LogFrom(logged);
    const qsizetype failed =
        log.indexOf("]" + Logged("Converting the retrieved data failed: " + told.front().mid(18)));
    EXPECT_GE(failed, 0) << log.toStdString();
    EXPECT_GT(log.indexOf("]Recorder data retrieved: "), failed) << log.toStdString();
    EXPECT_EQ(ChildTitles().mid(windows), QStringList{QFileInfo(base).fileName() + ".MIT"})
        << ChildTitles().join(", ").toStdString();
    CloseProgram();
}

} // namespace
