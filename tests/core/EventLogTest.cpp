#include "core/EventLog.h"
#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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
