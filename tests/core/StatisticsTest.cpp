/*
 * Checks the figures and files that go with a conversion: channel statistics, the out-of-range
 * message, raw word and line-fit arithmetic, the 284-byte .SSC record and the repair of the sample
 * count at the top of a text file. Channel statistics live in one shared set that is reset, fed
 * sample by sample and then finished, in that order; the means are read after the last step. The
 * file tests work in a temporary folder of their own and compare raw bytes. Several of them make
 * an operation fail and check that the earlier file or record is still intact.
 */
#include "core/Statistics.h"

#include "core/VornMessage.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// --- Channel statistics -----------------------------------------------------------------

class ChannelStatisticsTest : public ::testing::Test {
protected:
    // Assigns a new set instead of calling ResetChannelStatistics, because a reset keeps the
    // captions and they would carry over into the next test.
    void SetUp() override { ChannelStatistics() = TChannelStatisticsSet{}; }
    void TearDown() override { ChannelStatistics() = TChannelStatisticsSet{}; }
};

TEST_F(ChannelStatisticsTest, FinishGivesMeanMidAndBytesUsed) {
    ResetChannelStatistics();
    // The arguments are channel, raw word and converted value. Raw and value extremes are tracked
    // separately: here the largest raw word, 5, belongs to the smallest value, -3.5.
    AccumulateChannelStatistics(1, 2, 10.0L);
    AccumulateChannelStatistics(1, 3, 20.5L);
    AccumulateChannelStatistics(1, 5, -3.5L);
    AccumulateChannelStatistics(2, 1, 1.0L);
    AccumulateChannelStatistics(2, 2, 2.0L);
    FinishChannelStatistics();

    const auto& c1 = ChannelStatistics().Channel[1];
    EXPECT_EQ(c1.Count, 3);
    EXPECT_EQ(c1.RawMin, 2);
    EXPECT_EQ(c1.RawMax, 5);
    EXPECT_EQ(c1.ValueMin, -3.5L);
    EXPECT_EQ(c1.ValueMax, 20.5L);
    EXPECT_EQ(c1.ValueMean, 9.0L);   // (10 + 20.5 - 3.5) / 3
    EXPECT_EQ(c1.ValueMid, 8.5L);    // (20.5 - 3.5) / 2
    // The raw mean is rounded to a whole number, whereas the raw mid below is shifted and loses
    // its half: 7 shr 1 is 3.
    EXPECT_EQ(c1.RawMean, 3);        // 10 / 3 = 3.33
    EXPECT_EQ(c1.RawMid, 3);         // (2 + 5) shr 1
    // One and a half bytes per sample, cut to whole bytes: 45 div 10 is 4, while the two samples
    // of channel 2 give exactly 3.
    EXPECT_EQ(c1.BytesUsed, 4);      // 3 * 15 div 10

    const auto& c2 = ChannelStatistics().Channel[2];
    EXPECT_EQ(c2.RawMean, 2);  // 1.5 rounds to the even 2
    EXPECT_EQ(c2.RawMid, 1);   // (1 + 2) shr 1
    EXPECT_EQ(c2.BytesUsed, 3);
}

TEST_F(ChannelStatisticsTest, ChannelWithoutSamplesKeepsResetValuesAndNoMean) {
    // An earlier conversion left a mean on channel 3; this one has no samples there.
    ResetChannelStatistics();
    AccumulateChannelStatistics(3, 100, 5.0L);
    FinishChannelStatistics();
    // Makes sure there really is an old mean to lose; otherwise the zero expected below would
    // prove nothing.
    ASSERT_EQ(ChannelStatistics().Channel[3].ValueMean, 5.0L);

    ResetChannelStatistics();
    AccumulateChannelStatistics(1, 7, 1.0L);
    FinishChannelStatistics();
    const auto& c = ChannelStatistics().Channel[3];
    EXPECT_EQ(c.Count, 0);
    EXPECT_EQ(c.RawSum, 0);
    EXPECT_EQ(c.ValueSum, 0);
    // The extremes start the wrong way round, maximum low and minimum high, so that the first
    // sample replaces both. A channel without samples keeps these start values.
    EXPECT_EQ(c.ValueMax, -20000000);
    EXPECT_EQ(c.ValueMin, 20000000);
    EXPECT_EQ(c.RawMin, 65535);
    EXPECT_EQ(c.RawMax, 0);
    // With a count of 0 there is nothing to divide by, so the means are 0 and not the 5.0 of the
    // earlier run.
    EXPECT_EQ(c.ValueMean, 0);
    EXPECT_EQ(c.RawMean, 0);
    EXPECT_EQ(c.BytesUsed, 0);
}

TEST_F(ChannelStatisticsTest, CaptionsPaddedToTwentyAndBadChannelsIgnored) {
    // Captions are set before the reset and must survive it. "Temp." gets 15 blanks to reach 20
    // characters, while the 28-character caption is not cut.
    ChannelStatistics().Channel[1].Caption = QStringLiteral("Temp.");
    ChannelStatistics().Channel[1].BinCaption = QStringLiteral("A caption longer than twenty");
    ResetChannelStatistics();
    // Valid channels run from 1 to MaxStatisticsChannels. Channel 0, the first number past the end
    // and the largest byte value are dropped without being counted.
    AccumulateChannelStatistics(0, 1, 1.0L);
    AccumulateChannelStatistics(MaxStatisticsChannels + 1, 1, 1.0L);
    AccumulateChannelStatistics(255, 1, 1.0L);
    FinishChannelStatistics();
    EXPECT_EQ(ChannelStatistics().Channel[1].Caption, QStringLiteral("Temp.               "));
    EXPECT_EQ(ChannelStatistics().Channel[1].BinCaption, QStringLiteral("A caption longer than twenty"));
    EXPECT_EQ(ChannelStatistics().Channel[2].Caption, QString(20, u' '));
    EXPECT_EQ(ChannelStatistics().Channel[0].Count, 0);
}

// --- Out-of-range summary -----------------------------------------------------------------

class RecordingPresenter : public IMessagePresenter {
public:
    struct Call {
        QString caption, text;
        int flags;
    };
    // Notes the call and answers as if OK had been pressed, so no box opens and the test does not
    // wait for a click.
    int ShowMessageBox(const QString& Caption, const QString& Text, int Flags) override {
        calls.push_back({Caption, Text, Flags});
        return IDOK;
    }
    std::vector<Call> calls;
};

TEST(OorSummaryTest, TextNamesTheCountsThenTheHint) {
    const QString hint = QStringLiteral("\rFor more information, please view the\rOOR- and the CIT- files");
    EXPECT_EQ(OorSummaryText(0, 0), QString());
    // A count line ends in \r and the hint begins with one, which puts a blank line between them.
    // A count of 0 leaves its line out.
    EXPECT_EQ(OorSummaryText(5, 0), QStringLiteral("There are 5 measurements outside calibration range\r") + hint);
    EXPECT_EQ(OorSummaryText(0, 7), QStringLiteral("There are 7 measurements outside Unit Value range\r") + hint);
    EXPECT_EQ(OorSummaryText(3, 12), QStringLiteral("There are 3 measurements outside calibration range\r"
                                                    "There are 12 measurements outside Unit Value range\r") +
                                         hint);
}

TEST(OorSummaryTest, ShowsOneInformationBoxOnlyWhenSomethingWasOutside) {
    auto presenter = std::make_shared<RecordingPresenter>();
    SetMessagePresenter(presenter);
    ShowOorSummary(0, 0);
    EXPECT_TRUE(presenter->calls.empty());
    ShowOorSummary(2, 1);
    // Reset before the checks, because a failing ASSERT leaves the test at once and would keep
    // this presenter registered.
    ResetMessagePresenter();
    ASSERT_EQ(presenter->calls.size(), 1u);
    EXPECT_EQ(presenter->calls[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(presenter->calls[0].text, OorSummaryText(2, 1));
    // Only the icon bits are compared; other flags may be set beside them.
    EXPECT_EQ(presenter->calls[0].flags & MB_ICONMASK, MB_ICONINFORMATION);
}

// --- Raw words and line fit ---------------------------------------------------------------

TEST(FlipSignBitMinusBaseTest, InvertsBitFifteenSubtractsAndClampsAtZero) {
    // The raw word is a floating-point value, so the cases can include NaN, which gives 0, and
    // 1e30, which stops at the largest int32_t. Within the 16-bit range bit 15 is inverted before
    // the base is taken off: 65535 becomes 32767, and with base 32768 that is -1, clamped to 0.
    struct Case {
        uint16_t base;
        Extended raw;
        int32_t expected;
    } const cases[] = {
        {0, 0x8000, 0},
        {100, 0x8000, 0},             // 0 - 100 clamps to 0
        {0x10, 0x0001, 0x8001 - 0x10},
        {7768, 100, 32868 - 7768},    // 100 + 32768 - 7768
        {7768, 40000, 0},             // 40000 - 32768 = 7232, below the base
        {32768, 65535, 0},
        {0, 65535, 32767},
        {0, std::numeric_limits<Extended>::quiet_NaN(), 0},
        {0, 1e30L, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlipSignBitMinusBase(c.base, c.raw), c.expected) << c.base << " " << double(c.raw);
}

TEST(FitLineThreePointsTest, LeastSquaresLine) {
    Extended intercept = 0, slope = 0;
    // Collinear: y = 2x + 1.
    const std::array<Extended, 3> x1{0, 1, 2}, y1{1, 3, 5};
    // Small whole numbers are exact in floating point, so slope and intercept can be compared
    // without a tolerance.
    ASSERT_TRUE(FitLineThreePoints(x1, y1, intercept, slope));
    EXPECT_EQ(slope, 2);
    EXPECT_EQ(intercept, 1);

    // Sx 3, Sy 4, Sxy 7, Sxx 5: slope (21 - 12) / (15 - 9) = 1.5, intercept (4 - 4.5) / 3.
    const std::array<Extended, 3> x2{0, 1, 2}, y2{0, 1, 3};
    ASSERT_TRUE(FitLineThreePoints(x2, y2, intercept, slope));
    EXPECT_NEAR(double(slope), 1.5, 1e-15);
    // -1/6 has no exact binary form, hence the tolerance.
    EXPECT_NEAR(double(intercept), -1.0 / 6.0, 1e-15);
}

TEST(FitLineThreePointsTest, EqualXGivesNoLine) {
    // Start values that differ from each other, so the checks below can tell that a failed fit
    // hands both back as they were.
    Extended intercept = 0, slope = 1;
    // 12345.678 has no exact binary form, so a denominator worked out from rounded sums need not
    // come out as exactly 0. Equal x values must be recognised all the same.
    const std::array<Extended, 3> x{12345.678L, 12345.678L, 12345.678L}, y{1, 2, 3};
    EXPECT_FALSE(FitLineThreePoints(x, y, intercept, slope));
    EXPECT_EQ(intercept, 0);
    EXPECT_EQ(slope, 1);
}

// --- .SSC -----------------------------------------------------------------------------------

TSscSummary sampleSummary(int marker) {
    TSscSummary s;
    // Fills the whole record first, so that bytes no setter writes also hold a pattern and take
    // part in the comparisons. The marker shifts the pattern, which keeps two samples apart.
    for (int i = 0; i < TSscSummary::RecordSize; ++i)
        s.Bytes[i] = uint8_t(i * 7 + marker);
    s.SetValid(true);
    s.SetSerialText(QStringLiteral("KvoM 1234"));
    s.SetSerialNumber(1234);
    // Above 65535, so a number cut to 16 bits would not survive the round trip.
    s.SetMeasurementNumber(70000 + marker);
    s.SetTimeText(QStringLiteral("07.03.24 14:05:09"));
    s.SetProcessorVersion(3);
    for (int i = 0; i < TSscSummary::EntryCount; ++i) {
        // Entry 2 alone is switched off, which shows in the file as a 0 at byte 52 between the
        // flags that start at byte 50.
        s.SetEntryFlag(i, i != 2);
        // With a one-digit marker the name has 12 characters and also 12 bytes, because
        // Windows-1252 stores the degree sign as the single byte 176.
        s.SetFileName(i, QStringLiteral("%1_%2_rec°.SFS").arg(marker).arg(i + 1));
        s.SetSampleCount(i, 320);
        s.SetDivisor(i, uint16_t(i + 1));
    }
    return s;
}

class SscSummaryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(SscSummaryTest, WriteReadRoundTripIsByteExact) {
    const TSscSummary written = sampleSummary(1);
    QString error;
    ASSERT_TRUE(WriteSscSummary(path("a.SSC"), written, &error)) << error.toStdString();
    const QByteArray bytes = ReadFileBytes(path("a.SSC"));
    ASSERT_EQ(bytes.size(), 284);
    // Spot checks of the layout: little-endian numbers, Windows-1252 short strings.
    EXPECT_EQ(uint8_t(bytes[0]), 1);
    // 1234 is 0x04D2, so the low byte 0xD2 comes first and 0x04 follows.
    EXPECT_EQ(uint8_t(bytes[22]), 1234 & 0xFF);
    EXPECT_EQ(uint8_t(bytes[23]), 1234 >> 8);
    EXPECT_EQ(uint8_t(bytes[50]), 1);
    EXPECT_EQ(uint8_t(bytes[52]), 0);
    // The names start at byte 54 in slots of 51 bytes, a length byte followed by up to 50
    // characters. Character 7 of the first name is therefore at 54 + 1 + 7.
    EXPECT_EQ(uint8_t(bytes[54]), 12);              // "1_1_rec°.SFS"
    EXPECT_EQ(uint8_t(bytes[54 + 1 + 7]), 176);     // "°"
    EXPECT_EQ(uint8_t(bytes[260]), 320 & 0xFF);
    EXPECT_EQ(uint8_t(bytes[261]), 320 >> 8);
    // The low byte of the fourth divisor, which sampleSummary sets to 3 + 1.
    EXPECT_EQ(uint8_t(bytes[282]), 4);

    TSscSummary read;
    ASSERT_TRUE(ReadSscSummary(path("a.SSC"), read));
    EXPECT_EQ(read.Bytes, written.Bytes);
    EXPECT_EQ(read.FileName(0), QStringLiteral("1_1_rec°.SFS"));
    EXPECT_EQ(read.Divisor(3), 4);
    EXPECT_EQ(read.MeasurementNumber(), 70001);
    EXPECT_EQ(read.SerialText(), QStringLiteral("KvoM 1234"));

    // Writing again replaces the file with the one record.
    ASSERT_TRUE(WriteSscSummary(path("a.SSC"), sampleSummary(2)));
    // Had the second write appended, the size would be 568.
    EXPECT_EQ(ReadFileBytes(path("a.SSC")).size(), 284);
}

TEST_F(SscSummaryTest, LastWholeRecordWins) {
    const TSscSummary first = sampleSummary(1), second = sampleSummary(2);
    // Joined by hand, because WriteSscSummary leaves a single record in the file.
    QByteArray two(reinterpret_cast<const char*>(first.Bytes.data()), 284);
    two.append(reinterpret_cast<const char*>(second.Bytes.data()), 284);
    WriteFileBytes(path("two.SSC"), two);
    TSscSummary read;
    ASSERT_TRUE(ReadSscSummary(path("two.SSC"), read));
    EXPECT_EQ(read.Bytes, second.Bytes);

    // A torn third record is not a record.
    WriteFileBytes(path("torn.SSC"), two + QByteArray(100, '\x55'));
    ASSERT_TRUE(ReadSscSummary(path("torn.SSC"), read));
    EXPECT_EQ(read.Bytes, second.Bytes);
}

TEST_F(SscSummaryTest, MissingOrShortFileLeavesTheRecordUnchanged) {
    // The patterned record makes a partial overwrite visible, which a zeroed one could hide.
    const TSscSummary before = sampleSummary(9);
    TSscSummary s = before;
    QString error;
    EXPECT_FALSE(ReadSscSummary(path("missing.SSC"), s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(s.Bytes, before.Bytes);

    // One byte short of a record.
    WriteFileBytes(path("short.SSC"), QByteArray(283, '\x01'));
    EXPECT_FALSE(ReadSscSummary(path("short.SSC"), s));
    EXPECT_EQ(s.Bytes, before.Bytes);

    WriteFileBytes(path("empty.SSC"), QByteArray());
    EXPECT_FALSE(ReadSscSummary(path("empty.SSC"), s));
    EXPECT_EQ(s.Bytes, before.Bytes);
}

TEST_F(SscSummaryTest, InvalidRecordIsReadButReportsFalse) {
    TSscSummary record = sampleSummary(3);
    record.SetValid(false);
    WriteFileBytes(path("invalid.SSC"), QByteArray(reinterpret_cast<const char*>(record.Bytes.data()), 284));
    TSscSummary s;
    // False has two meanings for a caller: after a missing or short file the record is as it was,
    // but here it already holds the bytes read, with the valid flag off.
    EXPECT_FALSE(ReadSscSummary(path("invalid.SSC"), s));
    EXPECT_EQ(s.Bytes, record.Bytes);
}

TEST_F(SscSummaryTest, OverlongNameLengthIsCutToFifty) {
    TSscSummary record = sampleSummary(4);
    // The length byte of entry 1, at byte 105. The next line gives entry 3 a length of 51, the
    // first value that no longer fits.
    record.Bytes[54 + 51] = 200;  // entry 1 claims 200 characters
    record.Bytes[54 + 3 * 51] = 51;
    WriteFileBytes(path("long.SSC"), QByteArray(reinterpret_cast<const char*>(record.Bytes.data()), 284));
    TSscSummary s;
    ASSERT_TRUE(ReadSscSummary(path("long.SSC"), s));
    // The length is corrected in the record itself, not just when the name is asked for, so
    // writing the record again would store 50.
    EXPECT_EQ(s.Bytes[54 + 51], 50);
    EXPECT_EQ(s.Bytes[54 + 3 * 51], 50);
    EXPECT_EQ(s.FileName(1).size(), 50);
    // The name stays within its own slot: its last character is byte 54 + 51 + 50.
    EXPECT_EQ(s.FileName(1).back().unicode(), s.Bytes[54 + 51 + 50]);
    EXPECT_EQ(s.FileName(0), QStringLiteral("4_1_rec°.SFS"));
}

TEST_F(SscSummaryTest, ClearResetsTheFieldsAndNamedBytesOnly) {
    TSscSummary s = sampleSummary(5);
    // The copy gives the bytes that must stay something to be compared with.
    const TSscSummary before = s;
    ClearSscSummary(s);
    EXPECT_FALSE(s.Valid());
    for (int i = 0; i < TSscSummary::EntryCount; ++i) {
        EXPECT_FALSE(s.EntryFlag(i));
        EXPECT_EQ(s.FileName(i), QString());
        EXPECT_EQ(s.SampleCount(i), 0);
        EXPECT_EQ(s.Divisor(i), 0);
    }
    for (int pos : {22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 49})
        EXPECT_EQ(s.Bytes[pos], 0) << pos;
    // The serial text (bytes 1-21), the rest of the time text and the gap 258-259 stay.
    for (int pos : {1, 2, 21, 32, 48, 258, 259})
        EXPECT_EQ(s.Bytes[pos], before.Bytes[pos]) << pos;
}

TEST_F(SscSummaryTest, FailedWriteKeepsTheEarlierFile) {
    ASSERT_TRUE(WriteSscSummary(path("keep.SSC"), sampleSummary(6)));
    const QByteArray before = ReadFileBytes(path("keep.SSC"));
    QString error;
    // The missing folder is not created; the write fails and the message names the path.
    EXPECT_FALSE(WriteSscSummary(path("no-such-folder/x.SSC"), sampleSummary(7), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-folder")));
    EXPECT_EQ(ReadFileBytes(path("keep.SSC")), before);
}

// --- Sample-count header -------------------------------------------------------------------

class RepairSampleCountTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("1_1_a.SFS")); }
    QString tempFile() const { return dir.filePath(QStringLiteral("x1_1_a.SFS")); }
};

TEST_F(RepairSampleCountTest, RewritesCountAndScaledTotal) {
    struct Case {
        const char* in;
        const char* out;  // empty: the file stays as it is
    } const cases[] = {
        // 6 lines, count 4, total 2: total 6 * (2 / 4) = 3.
        {"4\r\n2\r\nhead\r\n1\r\n2\r\n3\r\n4\r\n5\r\n\xB0\r\n", "6\r\n3\r\nhead\r\n1\r\n2\r\n3\r\n4\r\n5\r\n\xB0\r\n"},
        // 2 lines, count 320, total 106.666..: 2 * (320 / 3 / 320) = 0.666..; comma kept.
        {"320\r\n106,666666666667\r\n\r\n7\r\n8", "2\r\n0,666666666666669\r\n\r\n7\r\n8\r\n"},
        // Count 0 gives no scale: the total is kept.
        {"0\r\n2.5\r\n\r\n7\r\n", "1\r\n2.5\r\n\r\n7\r\n"},
        // Matching count: untouched, even with LF ends.
        {"3\n1.5\n\n1\n2\n3\n", ""},
        {"0\r\n2\r\ntext\r\n", ""},
    };
    // The last two cases already match, 3 samples for a count of 3 and none for a count of 0, so
    // the bytes must stay exactly as they are, line ends included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        WriteFileBytes(file(), QByteArray(c.in));
        QString error;
        ASSERT_TRUE(RepairSampleCountHeader(file(), &error)) << error.toStdString();
        EXPECT_EQ(ReadFileBytes(file()), QByteArray(*c.out ? c.out : c.in));
        EXPECT_FALSE(QFile::exists(tempFile()));
    }
}

TEST_F(RepairSampleCountTest, BadFilesGiveFalseAndStayUnchanged) {
    const char* bad[] = {
        "4\r\n2\r\n",                 // fewer than three lines
        "",                           // empty
        "four\r\n2\r\n\r\n1\r\n",     // unreadable count
        "4\r\nabc\r\n\r\n1\r\n",      // unreadable total
        "-2\r\n2\r\n\r\n1\r\n",       // negative count
    };
    for (const char* in : bad) {
        SCOPED_TRACE(in);
        WriteFileBytes(file(), QByteArray(in));
        QString error;
        EXPECT_FALSE(RepairSampleCountHeader(file(), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadFileBytes(file()), QByteArray(in));
    }
    // Called without an error string, which is optional.
    EXPECT_FALSE(RepairSampleCountHeader(dir.filePath(QStringLiteral("missing.SFS"))));
}

TEST_F(RepairSampleCountTest, FailedRewriteKeepsTheOriginal) {
    // A disk that fills up while the rewrite is written.
    const QByteArray in = "4\r\n2\r\nhead\r\n" + QByteArray(64 * 1024, '1') + "\r\n";
    WriteFileBytes(file(), in);
    QString error;
    {
        FileSizeLimit limit(4096);
        // Without a working limit the repair would succeed and the test would say nothing about a
        // failed write.
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(RepairSampleCountHeader(file(), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadFileBytes(file()), in);
    // The original must be the only entry left, so a half-written temporary would be noticed.
    // QDir::System adds what a plain listing omits, such as FIFOs and broken links.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"1_1_a.SFS"});
}

// "x" + the name is what the sound conversion writes when it cannot replace a file: whatever is
// there (the user's file, a link to a file outside, a FIFO, a folder) stays as it is, and the
// repair goes through a temporary of its own.
TEST_F(RepairSampleCountTest, AFileAtTheXNameIsLeftAlone) {
    const QString outside = dir.filePath(QStringLiteral("outside"));
    WriteFileBytes(outside, QByteArray("outside\r\n"));
    const struct {
        const char* what;
        // Creates the obstacle and reports whether that worked. The paths are encoded bytes
        // because the POSIX calls take char pointers.
        bool (*plant)(const QByteArray& At, const QByteArray& Outside);
        mode_t kind;
    } cases[] = {
        {"a file",
         [](const QByteArray& At, const QByteArray&) {
             WriteFileBytes(QFile::decodeName(At), QByteArray("the x file\r\n"));
             return true;
         },
         S_IFREG},
        {"a link to a file outside", [](const QByteArray& At, const QByteArray& Outside) { return ::symlink(Outside.constData(), At.constData()) == 0; }, S_IFLNK},
        {"a FIFO", [](const QByteArray& At, const QByteArray&) { return ::mkfifo(At.constData(), 0600) == 0; }, S_IFIFO},
        {"a folder", [](const QByteArray& At, const QByteArray&) { return ::mkdir(At.constData(), 0700) == 0; }, S_IFDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray at = QFile::encodeName(tempFile());
        ASSERT_TRUE(c.plant(at, QFile::encodeName(outside)));
        // Two samples against a count of 4, so the total 2 becomes 2 * 2 / 4 = 1.
        WriteFileBytes(file(), QByteArray("4\r\n2\r\nhead\r\n1\r\n2\r\n"));
        QString error;
        EXPECT_TRUE(RepairSampleCountHeader(file(), &error)) << error.toStdString();
        EXPECT_EQ(ReadFileBytes(file()), QByteArray("2\r\n1\r\nhead\r\n1\r\n2\r\n"));
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and report the regular file it
        // points to.
        ASSERT_EQ(::lstat(at.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        // Only the plain file has content to compare, and opening the FIFO for reading could block
        // with no writer at the other end.
        if (c.kind == S_IFREG) {
            EXPECT_EQ(ReadFileBytes(tempFile()), QByteArray("the x file\r\n"));
        }
        // Writing through the planted link would show up here.
        EXPECT_EQ(ReadFileBytes(outside), QByteArray("outside\r\n"));
        // Three entries are expected: the outside file, the repaired file and the planted one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 3)
            << "a temporary was left";
        // The name has to be free again, or planting the next kind would fail. A folder needs
        // QDir, while QFile::remove takes away the link and not its target.
        if (c.kind == S_IFDIR)
            QDir(tempFile()).removeRecursively();
        else
            QFile::remove(tempFile());
    }
}

} // namespace
