/*
 * Checks the helpers for file names, text, times, lookups, byte buffers, files, threads and the
 * version text, largely by running tables of inputs against expected results. The tests built on
 * VornUtilsDir get a new temporary folder each, so the names they list are those they wrote
 * themselves. File helpers find names whatever their case, so these tests often compare the name
 * found on disk with one asked for in another case. Where a helper fills output parameters,
 * several tests start them at a value no correct call returns, to show that the call really sets
 * them.
 */
#include "core/VornUtils.h"

#include "platform/AppError.h"
#include "platform/Registry.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Sorted by name, so a test can compare the whole folder with one list. Folders are left out.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(VornUtilsNames, ParseDataFileName)
{
    struct Case {
        const char* name;
        int backup, sequence;
        char16_t letter;
        int serial;
    };
    // A name reads as backup number, dash, sequence, letter, serial: 3-12T0345.DAT gives 3, 12, T
    // and 345, with folder and extension ignored. A sequence counts only when a letter follows it,
    // and without one the letter is a question mark. A number that is absent or does not fit an
    // int becomes 0, while the parts after it are still read.
    const Case cases[] = {
        {"3-12T0345.DAT", 3, 12, u'T', 345},
        {"/data/Recorders/3-12T0345.DAT", 3, 12, u'T', 345},
        {"12T0345", 0, 12, u'T', 345},
        {"x-12T1", 0, 12, u'T', 1},  // no number before the dash
        {"ABC", 0, 0, u'?', 0},       // letters only
        {"5", 0, 0, u'?', 0},         // under two characters
        {"12345", 0, 0, u'?', 0},     // digits only
        {"12UHL0345", 0, 12, u'U', 0}, // several letters: the rest is no number
        {"4-7", 4, 0, u'?', 0},
        {"99999999999T1", 0, 0, u'T', 1}, // sequence beyond int: 0, never a wrapped value
    };
    for (const Case& c : cases) {
        TDataFileNameParts p;
        p.Serial = 777;  // output must not depend on what was there
        ParseDataFileName(QString::fromUtf8(c.name), p);
        EXPECT_EQ(p.Backup, c.backup) << c.name;
        EXPECT_EQ(p.Sequence, c.sequence) << c.name;
        EXPECT_EQ(p.Letter, QChar(c.letter)) << c.name;
        EXPECT_EQ(p.Serial, c.serial) << c.name;
    }
}

TEST(VornUtilsNames, NumberBeforeDash)
{
    // Only the first dash matters, so 10-a-b gives 10. Here a missing or too large number is -1,
    // not the 0 that ParseDataFileName uses, so it stays distinct from a real 0 and sorts ahead of
    // it.
    const std::pair<const char*, int> cases[] = {
        {"2-a.DAT", 2}, {"10-a-b", 10}, {"a.DAT", -1}, {"-a", -1}, {"x-a", -1}, {"99999999999-a", -1}};
    for (auto [s, n] : cases)
        EXPECT_EQ(NumberBeforeDash(QString::fromUtf8(s)), n) << s;
}

TEST(VornUtilsText, SplitAtChar)
{
    struct Case {
        QString text;
        QChar sep;
        QStringList parts;
    };
    // A separator ends a part and does not open a new one: "a;" gives one part, ";" one empty part
    // and an empty text none. So "a" and "a;" give the same list, and joining cannot tell which of
    // them it came from.
    const Case cases[] = {
        {"a;;b", u';', {"a", "", "b"}},
        {"a;", u';', {"a"}},
        {";", u';', {""}},
        {"", u';', {}},
        {"abc", u';', {"abc"}},
        {"a\r\nb\r\n", u'\r', {"a", "b"}},
        {"a\r\rb", u'\r', {"a", "", "b"}},
        {"a\n\rb", u'\r', {"a\n", "b"}},    // only an LF right after the CR is dropped
        {"a\r\nb", u'\n', {"a\r", "b"}},    // and only when splitting at CR
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitAtChar(c.text, c.sep), c.parts) << c.text.toStdString();

    // Every part fits, however many separators there are.
    const QString many = QString(5000, u';') + u'x';
    const QStringList parts = SplitAtChar(many, u';');
    ASSERT_EQ(parts.size(), 5001);
    EXPECT_EQ(parts.last(), "x");
    EXPECT_EQ(JoinWithChar(parts, u';'), many);
}

TEST(VornUtilsText, KeepLettersOnlyAndDecimals)
{
    // a-z, A-Z and the six Latin-1 letters stay; digits, blanks, other accents and signs go.
    const QString in = QString::fromUtf8("Ab1 z-Z_þæöÞÆÖøé°");
    EXPECT_EQ(KeepLettersOnly(in), QString::fromUtf8("AbzZþæöÞÆÖ"));

    // The number of decimals is held to 0 through 5, so -1 acts as 0 and 9 as 5. With no decimals
    // the point is left out too.
    const std::pair<int, const char*> formats[] = {{-1, "0"}, {0, "0"}, {2, "0.00"}, {5, "0.00000"}, {9, "0.00000"}};
    for (auto [d, f] : formats) {
        QString fmt;
        DecimalsFormat(d, fmt);
        EXPECT_EQ(fmt, f) << d;
    }
}

TEST(VornUtilsTime, HourCodes)
{
    // The 12-hour code keeps 1 to 11 for the morning and uses 12 for midnight, 21 to 31 for 13:00
    // to 23:00 and 32 for noon. So 21 becomes 21 - 8 = 13. Values that are no code, such as 0, 20
    // and 33, pass through unchanged.
    const std::pair<int, int> to24[] = {{12, 0}, {21, 13}, {31, 23}, {32, 12}, {0, 0}, {1, 1}, {11, 11}, {20, 20}, {33, 33}};
    for (auto [in, out] : to24) {
        uint8_t h = static_cast<uint8_t>(in);
        Hour12ToHour24(h);
        EXPECT_EQ(h, out) << in;
    }
    // Takes each hour of the day to its code and back, which proves that no two hours share a
    // code.
    for (uint16_t hour = 0; hour < 24; ++hour) {
        uint16_t code = hour;
        Hour24ToHour12(code);
        // Codes 13 to 20 must not appear: midnight becomes 12, and 13:00 jumps to 21.
        EXPECT_TRUE(code >= 1 && code <= 32 && (code <= 12 || code >= 21)) << hour << " -> " << code;
        // The two functions take integers of different width; a code is at most 32, so narrowing
        // it loses nothing.
        uint8_t back = static_cast<uint8_t>(code);
        Hour12ToHour24(back);
        EXPECT_EQ(back, hour);
    }
}

// Times are in days, and the result is the first argument minus the second, in whole seconds. The
// hair used below, 1e-9 of a day, is about 0.00009 s: far less than a second, yet well above the
// rounding of a double near 45000, so the test does exercise a value just under the second.
TEST(VornUtilsTime, SecondsBetween)
{
    // 18:00 is 0.75 of a day; midnight to midnight one day is 86400 s.
    EXPECT_EQ(SecondsBetweenTimes(0.75, 0.5), 21600);               // 0.25 x 86400
    EXPECT_EQ(SecondsBetweenDateTimes(45001.0, 45000.75), 21600);   // 18:00 -> next midnight
    EXPECT_EQ(SecondsBetweenDateTimes(45000.75, 45001.0), -21600);  // A earlier: negative
    EXPECT_EQ(SecondsBetweenDateTimes(45010.5, 45000.5), 864000);   // ten whole days
    // 1 s = 1/86400 day; a value a hair under a whole second still counts as that second.
    EXPECT_EQ(SecondsBetweenDateTimes(45000.0 + 1.0 / 86400 - 1e-9, 45000.0), 1);
    // NaN has no number of seconds, so it must raise an error and not turn into an arbitrary
    // integer.
    EXPECT_THROW(SecondsBetweenDateTimes(std::nan(""), 0.0), AppError);
}

TEST(VornUtilsSearch, FindDoubleIndex)
{
    // The search relies on ascending order.
    const std::vector<double> v{1.0, 2.0, 4.0, 8.0};
    struct Case {
        double x;
        int count;
        bool found;
        int index;
    };
    // When the value is absent, the index is that of the last smaller value, or -1 if there is
    // none: 3.0 lies after 2.0, which is at index 1. A new value would therefore belong at index +
    // 1.
    const Case cases[] = {
        {4.0, 4, true, 2}, {3.0, 4, false, 1}, {0.5, 4, false, -1}, {9.0, 4, false, 3},
        {8.0, 3, false, 2},  // only the first Count values are searched
        {1.0, 0, false, -1}, {8.0, 100, true, 3},  // Count beyond the array is clipped
    };
    for (const Case& c : cases) {
        // Not a possible result for four values, so an index left unset is noticed.
        int index = 99;
        EXPECT_EQ(FindDoubleIndex(v, c.count, index, c.x), c.found) << c.x;
        EXPECT_EQ(index, c.index) << c.x;
    }
}

TEST(VornUtilsSearch, SeriesRangesAndAxes)
{
    const std::vector<double> x{1, 2, 3, 4, 5};
    const std::vector<double> y{5, -1, 7, 2, 9};
    int first = -9, last = -9;
    // The upper limit comes before the lower one. Between 1.5 and 4.5 lie the values 2, 3 and 4,
    // at indexes 1 to 3.
    ASSERT_TRUE(FindSeriesPointRange(x, first, last, 4.5, 1.5));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(FindSeriesPointRange(x, first, last, 3.8, 3.2));  // nothing inside
    EXPECT_FALSE(FindSeriesPointRange(x, first, last, 9, 6));      // all below Min
    EXPECT_FALSE(FindSeriesPointRange({}, first, last, 9, 0));

    double mx = 0, mn = 0;
    // Both ends of the index range count: the values are -1, 7 and 2.
    ASSERT_TRUE(GetSeriesYRange(y, 1, 3, mx, mn));
    EXPECT_EQ(mn, -1);
    EXPECT_EQ(mx, 7);
    EXPECT_TRUE(GetSeriesYRange(y, 3, 100, mx, mn));  // clipped to the series
    EXPECT_EQ(mx, 9);
    // A first index after the last one is an empty range, which has no minimum or maximum.
    EXPECT_FALSE(GetSeriesYRange(y, 4, 2, mx, mn));

    // An axis is told apart by its address alone; the ints are never read.
    int axisA = 0, axisB = 0;
    std::vector<TAxisRange> ranges;
    MergeAxisRange(ranges, &axisA, 0, 5);
    MergeAxisRange(ranges, &axisB, 1, 2);
    // The second range for the same axis widens the first: 0 to 5 and -3 to 4 become -3 to 5. No
    // entry is added, and the entries stay in the order in which their axes first came.
    MergeAxisRange(ranges, &axisA, -3, 4);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].Min, -3);
    EXPECT_EQ(ranges[0].Max, 5);
    EXPECT_EQ(ranges[1].Max, 2);
}

TEST(VornUtilsBytes, Compare)
{
    const std::vector<uint8_t> a{1, 2, 3, 4};
    const std::vector<uint8_t> b{1, 2, 3, 5};
    // The arrays differ only in their last byte, so the count decides: three bytes are equal, four
    // are not.
    EXPECT_TRUE(TCompare::SameBytes(a, b, 3));
    EXPECT_FALSE(TCompare::SameBytes(a, b, 4));
    EXPECT_FALSE(TCompare::SameBytes(a, b, 5));  // beyond the arrays: never equal, never read
    EXPECT_TRUE(TCompare::SameBytes(a, b, 0));
    EXPECT_TRUE(TCompare::SameArrays(a, 2, 2, b));
    EXPECT_FALSE(TCompare::SameArrays(a, 2, 3, b));
    EXPECT_FALSE(TCompare::SameArrays(a, 4, 4, a));
}

TEST(VornUtilsFiles, TrailingSlash)
{
    struct Case {
        const char* dir;
        bool with;
        const char* out;
    };
    // An empty name stays empty even when a slash is asked for, since a lone slash would mean the
    // root folder. Removing takes one slash only, so /data// becomes /data/.
    const Case cases[] = {{"/data/x/", false, "/data/x"}, {"/data/x", false, "/data/x"}, {"/data/x", true, "/data/x/"},
                          {"/data/x/", true, "/data/x/"},  {"", true, ""},               {"", false, ""},
                          {"/data//", false, "/data/"}};
    for (const Case& c : cases)
        EXPECT_EQ(TQvDirectory::SetTrailingBackslash(c.dir, c.with), c.out) << c.dir << c.with;
}

class VornUtilsDir : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString path(const QString& name) const { return tmp.path() + u'/' + name; }
};

TEST_F(VornUtilsDir, ListsFilesInAnyCaseSortedByNumber)
{
    for (const char* n : {"10-a.DAT", "2-b.dat", "2-a.DAT", "a.DAT", "3-x.TXT"})
        WriteFileBytes(path(n), "x");
    // Its name matches the pattern, so this shows that folders are not listed as files.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("5-folder.DAT"));

    // Plain name order compares characters, which puts 10 before 2; the sorted list below compares
    // the numbers before the dash.
    EXPECT_EQ(TQvDirectory::ListFiles(tmp.path(), "*.DAT"), QStringList({"10-a.DAT", "2-a.DAT", "2-b.dat", "a.DAT"}));
    // No number sorts first (-1); equal numbers keep name order.
    EXPECT_EQ(ListFilesSorted(tmp.path(), "*.dat", true), QStringList({"a.DAT", "2-a.DAT", "2-b.dat", "10-a.DAT"}));
    EXPECT_EQ(ListFilesSorted(tmp.path(), "*.*", false).size(), 5);
    // The folder is found whatever the case it is given in.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("Data"));
    WriteFileBytes(path("Data/1-s.txt"), "x");
    EXPECT_EQ(TQvDirectory::ListFiles(path("DATA/"), "*.TXT"), QStringList({"1-s.txt"}));
    EXPECT_TRUE(TQvDirectory::ListFiles(path("missing"), "*").isEmpty());
}

TEST_F(VornUtilsDir, FindExistingMatchesAnyCase)
{
    ASSERT_TRUE(QDir(tmp.path()).mkpath("Sub/Deeper"));
    WriteFileBytes(path("Sub/Deeper/file.dat"), "x");
    // Each folder on the way is matched in any case, not just the file name, and the result is
    // spelled as on disk.
    EXPECT_EQ(TQvFile::FindExisting(path("SUB/deeper/FILE.DAT")), path("Sub/Deeper/file.dat"));
    EXPECT_EQ(TQvFile::FindExisting(path("Sub/Deeper/file.dat")), path("Sub/Deeper/file.dat"));
    // One folder that does not exist makes the whole result empty; there is no partial path.
    EXPECT_TRUE(TQvFile::FindExisting(path("SUB/other/FILE.DAT")).isEmpty());
}

TEST_F(VornUtilsDir, BackupNumbersAndBackupExisting)
{
    // Each file holds its own original name, so after the renaming its content tells where it came
    // from.
    for (const char* n : {"x.DAD", "1-x.DAD", "x.dat", "x-1.DAD", "-x.DAD", "1-y.DAD"})
        WriteFileBytes(path(n), n);
    // Only a number directly before the given ending counts. That leaves 1-x.DAD, and passes over
    // -x.DAD, x-1.DAD and 1-y.DAD.
    EXPECT_EQ(TQvFile::HighestBackupNumber(tmp.path(), "-x.DAD"), 1);
    EXPECT_EQ(TQvFile::HighestBackupNumber(tmp.path(), "-x.DAT"), 0);

    // N = 1 over both extensions: both current files become "2-...", the old copy stays "1-".
    QString error;
    // The highest number in use is 1, so both files get 2 and the pair stays recognisable as one
    // backup. Extensions may come with or without the dot, the base name in any case, and an
    // extension without a file is passed over.
    ASSERT_TRUE(TQvFile::BackupExisting(tmp.path(), "X", {".DAD", "DAT", ".ONL"}, &error)) << error.toStdString();
    EXPECT_EQ(filesIn(tmp.path()),
              QStringList({"-x.DAD", "1-x.DAD", "1-y.DAD", "2-x.DAD", "2-x.dat", "x-1.DAD"}));
    EXPECT_EQ(ReadFileBytes(path("2-x.DAD")), "x.DAD");
    EXPECT_EQ(ReadFileBytes(path("2-x.dat")), "x.dat");

    // Nothing to back up: nothing happens.
    const QStringList before = filesIn(tmp.path());
    EXPECT_TRUE(TQvFile::BackupExisting(tmp.path(), "x", {".DAD", ".DAT"}));
    EXPECT_EQ(filesIn(tmp.path()), before);
}

// A backup keeps a regular file aside: anything else at one of the names (a link to a file
// outside or to nothing, a FIFO, a folder) is named with what it is, and nothing is renamed.
TEST_F(VornUtilsDir, BackupExistingNamesWhatIsNoRegularFile)
{
    const QString outside = path("outside");
    const struct {
        const char* what;
        int (*plant)(const char* At, const char* Outside);
        mode_t kind;
        const char* why;
    } cases[] = {
        {"a link to a file outside", [](const char* At, const char* Outside) { return ::symlink(Outside, At); }, S_IFLNK,
         "it is a symbolic link"},
        {"a link to nothing", [](const char* At, const char*) { return ::symlink("nowhere", At); }, S_IFLNK,
         "it is a symbolic link"},
        {"a FIFO", [](const char* At, const char*) { return ::mkfifo(At, 0600); }, S_IFIFO, "it is a FIFO (named pipe)"},
        {"a folder", [](const char* At, const char*) { return ::mkdir(At, 0700); }, S_IFDIR, "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(outside, "outside");
        // A regular file under the first extension. It would already be renamed if names were
        // checked and renamed one by one, so its survival shows that all are checked before the
        // first rename.
        WriteFileBytes(path("x.DAD"), "dad");
        const QByteArray at = QFile::encodeName(path("x.DAT"));
        ASSERT_EQ(c.plant(at.constData(), QFile::encodeName(outside).constData()), 0);
        QString error;
        EXPECT_FALSE(TQvFile::BackupExisting(tmp.path(), "x", {".DAD", ".DAT"}, &error));
        EXPECT_EQ(error, path("x.DAT") + ": " + c.why);
        struct stat st {};
        // lstat looks at the link itself and does not follow it, so a planted link is still seen
        // as a link.
        ASSERT_EQ(::lstat(at.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(ReadFileBytes(path("x.DAD")), "dad");
        EXPECT_EQ(ReadFileBytes(outside), "outside");
        // The System filter is needed here: without it QDir leaves out FIFOs and broken links, and
        // a renamed one would go unnoticed.
        EXPECT_EQ(QDir(tmp.path()).entryList({"1-*"}, QDir::AllEntries | QDir::System), QStringList());
        // QFile::remove does not delete a folder. For a link it removes only the link, so the
        // outside file is untouched.
        if (c.kind == S_IFDIR)
            QDir(path("x.DAT")).removeRecursively();
        else
            QFile::remove(path("x.DAT"));
    }
}

TEST_F(VornUtilsDir, WriteAndReadBuffers)
{
    const QString file = path("a.RID");
    const std::vector<uint8_t> image{0xEE, 1, 2, 3, 4};  // index 0 unused
    QString error;
    ASSERT_TRUE(TQvFile::WriteFromBuffer(file, image, 4, &error)) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(file), QByteArray("\x01\x02\x03\x04", 4));

    // Count beyond the buffer: nothing written, the earlier file kept, a reason given.
    EXPECT_FALSE(TQvFile::WriteFromBuffer(file, image, 5, &error));
    EXPECT_TRUE(error.contains(file));
    EXPECT_FALSE(TQvFile::WriteFromBuffer(path("new.RID"), image, -1));
    EXPECT_EQ(ReadFileBytes(file), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_FALSE(QFile::exists(path("new.RID")));

    // Missing folder: False with the path in the reason.
    error.clear();
    EXPECT_FALSE(TQvFile::WriteFromBuffer(path("none/b.RID"), image, 2, &error));
    EXPECT_TRUE(error.contains("b.RID"));

    // Written over in the case the file already has on disk.
    ASSERT_TRUE(TQvFile::WriteFromBuffer(path("A.rid"), image, 1));
    EXPECT_EQ(filesIn(tmp.path()), QStringList({"a.RID"}));
    EXPECT_EQ(ReadFileBytes(file), QByteArray("\x01", 1));

    ASSERT_TRUE(TQvFile::WriteFromBuffer(file, image, 4));
    std::vector<uint8_t> small(3, 0xAA);  // room for two bytes
    int count = -1;
    qint64 size = -1;
    // A buffer that is too small is no failure: it takes as many bytes as fit, and the size tells
    // how many there were.
    ASSERT_TRUE(TQvFile::ReadToBuffer(path("A.RID"), small, count, nullptr, &size));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, 4);  // the caller can see the file was longer
    // Index 0 keeps its old value, because reading fills the buffer from index 1.
    EXPECT_EQ(small, (std::vector<uint8_t>{0xAA, 1, 2}));

    std::vector<uint8_t> big(10, 0);
    ASSERT_TRUE(TQvFile::ReadToBuffer(file, big, count));
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(TQvFile::ReadToBuffer(path("missing.RID"), big, count));
    // A failed read resets the count, so the 4 from the read before cannot be taken for fresh
    // data.
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(TQvFile::ReadToBuffer(tmp.path(), big, count));  // a folder is no file
}

TEST(VornUtilsThreads, SyncedStringListShowsEveryEntryOnceInOrder)
{
    TSyncedStringList list(1);
    constexpr int total = 10000;
    std::thread writer([&] {
        for (int i = 0; i < total; ++i)
            list.Add(QString::number(i));
    });
    QStringList memo;
    // Reads while the writer is still adding. The memo's own length is the position to go on from,
    // so a lost or repeated entry would upset the order checked below.
    while (memo.size() < total)
        list.CopyToMemo(static_cast<int>(memo.size()), [&](const QString& s) { memo.append(s); });
    writer.join();
    // Everything has been collected by now, so this must add nothing; a repeated entry would push
    // the size past the total.
    list.CopyToMemo(static_cast<int>(memo.size()), [&](const QString& s) { memo.append(s); });
    ASSERT_EQ(memo.size(), total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(memo[i], QString::number(i));
    EXPECT_EQ(list.EntriesFrom(total - 1), QStringList({QString::number(total - 1)}));
    // A start beyond the end gives an empty list, not an error.
    EXPECT_TRUE(list.EntriesFrom(total + 5).isEmpty());
}

namespace {
// Starts at 1, as if one owner already held it. Dropping to 0 deletes nothing, so it can live on
// the stack.
struct Counter : IInterface {
    std::atomic<int> refs{1};
    int _AddRef() override { return ++refs; }
    int _Release() override { return --refs; }
};
struct Marker {
    virtual ~Marker() = default;
};
class Worker : public TInterfaceThread, public Marker {
public:
    using TInterfaceThread::TInterfaceThread;
    // Waits here and not only in the base class: the thread uses runs and the overridden Execute,
    // which must still exist while it works.
    ~Worker() override { WaitFor(); }
    std::atomic<int> runs{0};

protected:
    void Execute() override
    {
        // Counted before the throw, so a run that fails is counted as well.
        ++runs;
        throw AppError("worker failure stays in the worker");
    }
};
}  // namespace

TEST(VornUtilsThreads, InterfaceThreadForwardsToOwnerAndRunsOnce)
{
    Worker orphan;
    // Without an owner there is nothing to count, and both calls answer -1.
    EXPECT_EQ(orphan._AddRef(), -1);
    EXPECT_EQ(orphan._Release(), -1);

    Counter owner;
    // Declared after its owner, so it is destroyed first and never holds a pointer to an owner
    // that is gone.
    Worker w(&owner);
    EXPECT_EQ(w._AddRef(), 2);
    EXPECT_EQ(w._Release(), 1);
    // The query looks at the thread object itself: Marker is one of its bases, while Counter is
    // only the type of its owner and is not found.
    EXPECT_NE(w.QueryInterface<Marker>(), nullptr);
    EXPECT_EQ(w.QueryInterface<Counter>(), nullptr);

    w.Start();
    w.WaitFor();
    w.Start();  // a finished thread does not run again
    w.WaitFor();
    EXPECT_TRUE(w.Finished());
    EXPECT_EQ(w.runs, 1);
}

TEST(VornUtilsSystem, InstallDirectoryAndVersion)
{
    QTemporaryDir tmp;
    // Keeps the registry in a file inside the temporary folder, so the test leaves the user's own
    // settings alone.
    Registry::setStorageFile(tmp.path() + "/registry.ini");
    TWindowsUtils::RegisterInstallDirectory("Pantrell");
    // Despite its name, the value holds the full path of the program file, not just its folder.
    EXPECT_EQ(Registry("Pantrell").ReadString("directory"), QCoreApplication::applicationFilePath());
    EXPECT_FALSE(Registry("Other").ValueExists("Directory"));
    Registry::reset();

    // Major, ".", minor with two digits.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d+$").match(GetFileVersionText()).hasMatch()) << GetFileVersionText().toStdString();
    // Naming the running program's own file gives the same text as giving no file.
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), GetFileVersionText());
    try {
        GetFileVersionText(tmp.path() + "/none.exe");
        // Reached only if the call above did not throw.
        FAIL() << "no error for a missing file";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "File not found '" + tmp.path() + "/none.exe'.");
    }
}
