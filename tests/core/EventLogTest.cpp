#include "core/EventLog.h"
#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "support/TestFiles.h"

#include "support/HangGuard.h"
#include "support/PlantedKinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace {

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        // 2026-12-12 11:26:03
        SetNowFunction([] { return EncodeDate(2026, 12, 12) + EncodeTime(11, 26, 3, 0); });
        ProductionMode = false;
    }
    void TearDown() override {
        ResetNowFunction();
        AppPaths::reset();
        ProductionMode = false;
        ResetCurrentLogger();
    }
    QString logFile() const { return dir.path() + "/log/Pantrell.log"; }

    QTemporaryDir dir;
};

// What the program says on the standard error while one lives.
class StandardErrorWords {
public:
    StandardErrorWords() {
        words().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& Text) {
            words() << Text;
        });
    }
    ~StandardErrorWords() { qInstallMessageHandler(previous_); }
    StandardErrorWords(const StandardErrorWords&) = delete;
    StandardErrorWords& operator=(const StandardErrorWords&) = delete;
    static QStringList& words() {
        static QStringList w;
        return w;
    }

private:
    QtMessageHandler previous_;
};

mode_t KindAt(const QString& Path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// What a test puts at a name the log uses, other than a regular file of its own.
} // namespace

TEST_F(EventLogTest, AppendsTimeStampedLinesInWindows1252WithCrLf) {
    EXPECT_TRUE(EventLog::Write(QStringLiteral("Started Pantrell")));
    EXPECT_TRUE(EventLog::Write(QStringLiteral("20\u00B0C")));
    EXPECT_EQ(EventLog::LogFileName(), logFile());
    EXPECT_EQ(ReadFileBytes(logFile()), QByteArray("[2026-12-12 11:26:03]Started Pantrell\r\n"
                                                   "[2026-12-12 11:26:03]20\xB0"
                                                   "C\r\n"));
}

// A box's text keeps its lines in the log, whichever break it was written with.
TEST_F(EventLogTest, MultiLineMessagesKeepTheirLines) {
    EventLog::Write("The previous data file could not be kept:\r/d/1M1234.DAD\r/d/3#1M1234.DAD: Permission denied"
                    "\rNo data was retrieved");
    EventLog::Write("a\nb\r\nc\r\r\n");
    EXPECT_EQ(ReadFileBytes(logFile()), QByteArray("[2026-12-12 11:26:03]The previous data file could not be kept:\r\n"
                                                   "/d/1M1234.DAD\r\n"
                                                   "/d/3#1M1234.DAD: Permission denied\r\n"
                                                   "No data was retrieved\r\n"
                                                   "[2026-12-12 11:26:03]a\r\nb\r\nc\r\n"));
}

TEST_F(EventLogTest, FirstWriteMovesTheOldLogIntoTheLogFolder) {
    ASSERT_NO_FATAL_FAILURE(WriteFileBytes(dir.path() + "/Pantrell.log", "[2020-01-01 00:00:00]old\r\n"));
    EventLog::Write(QStringLiteral("new"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/Pantrell.log"));
    EXPECT_EQ(ReadFileBytes(logFile()), QByteArray("[2020-01-01 00:00:00]old\r\n"
                                                   "[2026-12-12 11:26:03]new\r\n"));

    // Once the log folder holds the log, a file reappearing in the old place stays put.
    ASSERT_NO_FATAL_FAILURE(WriteFileBytes(dir.path() + "/Pantrell.log", "stray\r\n"));
    EventLog::Write(QStringLiteral("again"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/Pantrell.log"));
    EXPECT_FALSE(ReadFileBytes(logFile()).contains("stray"));
}

// An old log that is no regular file of its own is not moved (a link, a FIFO or a folder taken
// into the log folder would take every line after it; a file with another name would have
// every line after it refused): it stays, nothing it leads to is read or written, and the new
// log's first line says why, once; so does the standard error.
TEST_F(EventLogTest, AnOldLogThatIsNoRegularFileStaysAndTheNewLogSaysWhy) {
    const QString outside = dir.path() + "/outside";
    ASSERT_NO_FATAL_FAILURE(WriteFileBytes(outside, "[2020-01-01 00:00:00]outside\r\n"));
    std::vector<TPlantedKind> kinds(PlantedKinds().begin(), PlantedKinds().end());
    kinds.push_back({"a hard link to a file outside",
                     [](const QString& At, const QString& Outside) {
                         return ::link(QFile::encodeName(Outside).constData(),
                                       QFile::encodeName(At).constData()) == 0;
                     },
                     S_IFREG, "it has another name (a hard link), which would be written too"});
    int n = 0;
    for (const TPlantedKind& p : kinds) {
        SCOPED_TRACE(p.What);
        const QString root = dir.path() + "/install" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(root));
        AppPaths::setRoot(root);
        const QString old = root + "/Pantrell.log";
        ASSERT_TRUE(p.Plant(old, outside));
        StandardErrorWords words;
        {
            HangGuard guard("the log beside a FIFO");
            EventLog::Write(QStringLiteral("new"));
            EventLog::Write(QStringLiteral("again"));
        }
        const QString why = "The earlier log was not moved into the log folder: " + old + ": " + p.Why;
        EXPECT_EQ(ReadFileBytes(root + "/log/Pantrell.log"),
                  "[2026-12-12 11:26:03]" + why.toLatin1() + "\r\n[2026-12-12 11:26:03]new\r\n"
                  "[2026-12-12 11:26:03]again\r\n");
        EXPECT_EQ(StandardErrorWords::words(), QStringList{why});
        EXPECT_EQ(KindAt(old), p.Kind);
        EXPECT_EQ(ReadFileBytes(outside), "[2020-01-01 00:00:00]outside\r\n");
        EXPECT_FALSE(QFileInfo::exists(outside + ".new"));
    }
}

// Anything but a regular file of its own at the log's name, or anything but a folder of its
// own at the log folder's: no line goes there or where it leads, an old log in the program
// folder stays where it is, and the standard error says once where the log could not write.
TEST_F(EventLogTest, ALogThatCannotBeWrittenIsSaidOnce) {
    const QString outside = dir.path() + "/outside";
    const QString elsewhere = dir.path() + "/elsewhere";
    int n = 0;
    for (const bool atFolder : {false, true}) {
        for (const TPlantedKind& p : PlantedKinds()) {
            if (atFolder && p.Kind == S_IFDIR)
                continue; // the folder itself
            SCOPED_TRACE(std::string(p.What) + (atFolder ? " at the log folder" : " at the log"));
            const QString root = dir.path() + "/install" + QString::number(++n);
            ASSERT_TRUE(QDir().mkpath(root + "/log"));
            AppPaths::setRoot(root);
            ASSERT_NO_FATAL_FAILURE(WriteFileBytes(outside, "outside\r\n"));
            ASSERT_TRUE(QDir(elsewhere).removeRecursively() && QDir().mkpath(elsewhere));
            ASSERT_NO_FATAL_FAILURE(WriteFileBytes(root + "/Pantrell.log", "[2020-01-01 00:00:00]old\r\n"));
            const QString at = atFolder ? root + "/log" : root + "/log/Pantrell.log";
            ASSERT_TRUE(QDir(at).removeRecursively());
            ASSERT_TRUE(p.Plant(at, atFolder ? elsewhere : outside));
            StandardErrorWords words;
            {
                HangGuard guard("the log at a FIFO");
                EXPECT_TRUE(EventLog::Write(QStringLiteral("one")));
                EXPECT_TRUE(EventLog::Write(QStringLiteral("two")));
            }
            ASSERT_EQ(StandardErrorWords::words().size(), 1) << StandardErrorWords::words().join("\n").toStdString();
            const QString said = StandardErrorWords::words().first();
            EXPECT_TRUE(said.startsWith("The log is not written: ")) << said.toStdString();
            EXPECT_TRUE(said.contains(at) && said.endsWith(p.Why)) << said.toStdString();
            EXPECT_EQ(KindAt(at), p.Kind);
            EXPECT_EQ(ReadFileBytes(root + "/Pantrell.log"), "[2020-01-01 00:00:00]old\r\n");
            EXPECT_EQ(ReadFileBytes(outside), "outside\r\n");
            EXPECT_FALSE(QFileInfo::exists(outside + ".new"));
            EXPECT_FALSE(QFileInfo::exists(elsewhere + ".new"));
            EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        }
    }
}

TEST_F(EventLogTest, UnwritableLogDropsTheLineAndStillSucceeds) {
    // A plain file where the log folder should be: the folder cannot be made.
    ASSERT_NO_FATAL_FAILURE(WriteFileBytes(dir.path() + "/log", "not a folder"));
    EXPECT_TRUE(EventLog::Write(QStringLiteral("lost")));
    EXPECT_EQ(ReadFileBytes(dir.path() + "/log"), QByteArray("not a folder"));
}

TEST_F(EventLogTest, ConcurrentWritersLeaveWholeLines) {
    constexpr int threads = 8;
    constexpr int perThread = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                EventLog::Write(QStringLiteral("writer %1 line %2 ").arg(t).arg(i) + QString(40, u'x'));
        });
    for (std::thread& w : writers)
        w.join();

    const QList<QByteArray> lines = ReadFileBytes(logFile()).split('\n');
    ASSERT_EQ(lines.size(), threads * perThread + 1); // the last "line" is what follows the final LF
    EXPECT_TRUE(lines.last().isEmpty());
    const QRegularExpression whole(
        QStringLiteral("^\\[2026-12-12 11:26:03\\]writer (\\d) line (\\d+) x{40}\\r$"));
    std::set<QString> seen;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QRegularExpressionMatch m = whole.match(QString::fromLatin1(lines[i]));
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        seen.insert(m.captured(1) + "/" + m.captured(2));
    }
    EXPECT_EQ(seen.size(), size_t(threads * perThread));
}

TEST_F(EventLogTest, ProductionLogOnlyInProductionMode) {
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->RecorderName = QStringLiteral("M0123");
    const QString debugFile = dir.path() + "/log/debug.xls";

    EXPECT_EQ(AssignFileLogged(QStringLiteral("/data/12T0345.DAT"), QStringLiteral("Convert")),
              QStringLiteral("/data/12T0345.DAT"));
    WriteDebugLine(QStringLiteral("ignored"));
    EXPECT_FALSE(QFile::exists(debugFile));

    ProductionMode = true;
    EXPECT_EQ(AssignFileLogged(QStringLiteral("/data/12T0346.DAT"), QStringLiteral("Convert")),
              QStringLiteral("/data/12T0346.DAT"));
    EXPECT_EQ(AssignFileLogged(QStringLiteral("a.DAB"), QStringLiteral("Load")), QStringLiteral("a.DAB"));
    EXPECT_EQ(ReadFileBytes(debugFile),
              QByteArray("[2026-12-12 11:26:03]\tConvert\t/data/12T0346.DAT\tM0123\r\n"
                         "[2026-12-12 11:26:03]\tLoad\ta.DAB\tM0123\r\n"));
    EXPECT_FALSE(QFile::exists(logFile())); // the production log is a file of its own
}
