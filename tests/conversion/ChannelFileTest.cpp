// The angle file of the 3-axis recorders: header, rows across pages, the contract of AddRow
// and SetValue, and a second save.
#include "conversion/ChannelFile.h"

#include "core/Formatting.h"
#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "support/ProgramState.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

TDateTime writingTime() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
}

QStringList fileLines(const QString& Path) {
    QStringList l = Cp1252::toUnicode(ReadFileBytes(Path)).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

class ChannelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionState();
        SetNowFunction(writingTime);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { ResetConversionState(); }
    QString path() const { return dir.filePath(QStringLiteral("3M0123.A90")); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ChannelFileTest, EmptyAngleFileHasItsHeaderOnly) {
    TA90File f(QStringLiteral("3M0123"));
    ASSERT_TRUE(f.SaveToFile(path())) << f.ErrorText().toStdString();
    EXPECT_EQ(fileLines(path()), (QStringList{
                                     "#0\tDate-time:\t2024-03-05 14:07:09",
                                     "#1\tRecorder:\t3M0123",
                                     "#2\tFile type:\t1",
                                     "#3\tColumns:\t10",
                                     "#4\tChannels:\t8",
                                     "#5\tField separation:\t0",
                                     "#6\tDecimal point:\t.",
                                     "#7\tDate def.:\t.",
                                     "#8\tTime def.:\t:",
                                     QStringLiteral("#9\tChannel 1:\tXYZ(°)\tX(°)\t0\t1"),
                                     QStringLiteral("#10\tChannel 2:\tXYZ(°)\tY(°)\t0\t1"),
                                     QStringLiteral("#14\tChannel 3:\tXYZ(°)\tZ(°)\t0\t1"),
                                     QStringLiteral("#18\tChannel 4:\tXYZcor(°)\tXc(°)\t0\t1"),
                                     QStringLiteral("#22\tChannel 5:\tXYZcor(°)\tYc(°)\t0\t1"),
                                     QStringLiteral("#23\tChannel 6:\tXYZcor(°)\tZc(°)\t0\t1"),
                                     QStringLiteral("#24\tChannel 7:\tSUM\tSum(°)\t0\t1"),
                                     QStringLiteral("#25\tChannel 8:\tSUMcor\tSumCor(°)\t0\t1"),
                                     "#30\tTrend Type Number:\t90",
                                 }));
    // "°" is the single byte 176.
    EXPECT_TRUE(ReadFileBytes(path()).contains("XYZ(\xB0)"));
}

// The header names the separators the rows' date-time texts are written with; values are
// written with FormatValue's point and their channel's 0 decimals.
TEST_F(ChannelFileTest, RowsAndSeparators) {
    DataFileFormatSettings() = TDataFileFormatSettings{0, 0, 2, 1, 0, 0}; // comma, "-", "."
    ApplyDateTimeFormat();
    TA90File f(QStringLiteral("3M0123"));
    f.AddRow(QStringLiteral("01-05-24 12.01.00"));
    const std::array<Extended, 8> v{-30.0007L, 0, 59.9993L, -30.5L, 0.5L, 60, 90, 89.5L};
    for (int k = 0; k < 8; ++k)
        f.SetValue(k, v[static_cast<std::size_t>(k)]);
    f.AddRow(QStringLiteral("01-05-24 12.02.00")); // never set: zeros
    ASSERT_TRUE(f.SaveToFile(path()));
    const QStringList lines = fileLines(path());
    EXPECT_EQ(lines.value(6), QStringLiteral("#6\tDecimal point:\t."));
    EXPECT_EQ(lines.value(7), QStringLiteral("#7\tDate def.:\t-"));
    EXPECT_EQ(lines.value(8), QStringLiteral("#8\tTime def.:\t."));
    // Halves go to the even neighbour: -30.5 -> -30, 0.5 -> 0, 89.5 -> 90.
    EXPECT_EQ(lines.value(18), QStringLiteral("1\t01-05-24 12.01.00\t-30\t0\t60\t-30\t0\t60\t90\t90"));
    EXPECT_EQ(lines.value(19), QStringLiteral("2\t01-05-24 12.02.00\t0\t0\t0\t0\t0\t0\t0\t0"));
    EXPECT_EQ(lines.size(), 20);
}

// The edges of a whole-number value: no sign on a value that rounds to zero, the last
// formatted magnitude (10^6) and the first beyond it, which is written as missing, as is NaN.
TEST_F(ChannelFileTest, WholeNumberValuesAtTheirEdges) {
    TA90File f(QStringLiteral("3M0123"));
    f.AddRow(QStringLiteral("01.05.24 12:01:00"));
    const std::array<Extended, 8> v{-0.4L, -1.5L, -2.5L, 1000000, -1000000, 1000000.5L, -1000001,
                                    std::numeric_limits<Extended>::quiet_NaN()};
    for (int k = 0; k < 8; ++k)
        f.SetValue(k, v[static_cast<std::size_t>(k)]);
    ASSERT_TRUE(f.SaveToFile(path()));
    EXPECT_EQ(fileLines(path()).value(18),
              QStringLiteral("1\t01.05.24 12:01:00\t0\t-2\t-2\t1000000\t-1000000\t____\t____\t____"));
}

TEST_F(ChannelFileTest, RowsNumberedAcrossPagesAndSavedTwiceAlike) {
    TA90File f(QStringLiteral("3M0123"));
    for (int r = 1; r <= 1025; ++r) {
        f.AddRow(QStringLiteral("row"));
        f.SetValue(0, r);
    }
    EXPECT_EQ(f.RowCount(), 1025);
    ASSERT_TRUE(f.SaveToFile(path()));
    const QStringList lines = fileLines(path());
    ASSERT_EQ(lines.size(), 18 + 1025);
    EXPECT_EQ(lines[18 + 1023], QStringLiteral("1024\trow\t1024\t0\t0\t0\t0\t0\t0\t0"));
    EXPECT_EQ(lines[18 + 1024], QStringLiteral("1025\trow\t1025\t0\t0\t0\t0\t0\t0\t0"));
    const QByteArray first = ReadFileBytes(path());
    ASSERT_TRUE(f.SaveToFile(path()));
    EXPECT_EQ(ReadFileBytes(path()), first);
}

TEST_F(ChannelFileTest, CallsOutsideTheContractAreRefused) {
    TA90File f(QStringLiteral("3M0123"));
    EXPECT_THROW(f.SetValue(0, 1), AppError);
    f.AddRow(QStringLiteral("t"));
    EXPECT_THROW(f.SetValue(8, 1), AppError);
    EXPECT_THROW(f.SetValue(-1, 1), AppError);
    EXPECT_NO_THROW(f.SetValue(7, 1));
}

TEST_F(ChannelFileTest, UnwritableTargetSaysWhy) {
    TA90File f(QStringLiteral("3M0123"));
    const QString target = dir.filePath(QStringLiteral("missing/3M0123.A90"));
    EXPECT_FALSE(f.SaveToFile(target));
    EXPECT_TRUE(f.ErrorText().contains(QStringLiteral("3M0123.A90"))) << f.ErrorText().toStdString();
}

// Past a megabyte of lines the rows go to a scratch file: the file holds them in order, the
// row still open last, and a second save copies them again.
TEST_F(ChannelFileTest, LongTablesKeepEveryRowInOrder) {
    TA90File f(QStringLiteral("3M0123"));
    constexpr int rows = 80000; // about 2.4 MB of lines: two spills and a rest in memory
    for (int r = 1; r <= rows; ++r) {
        f.AddRow(QStringLiteral("01.05.24"), QStringLiteral("12:00:00"));
        f.SetValue(0, r);
        f.SetValue(7, -r);
    }
    ASSERT_TRUE(f.SaveToFile(path())) << f.ErrorText().toStdString();
    const QStringList lines = fileLines(path());
    ASSERT_EQ(lines.size(), 18 + rows);
    for (const int r : {1, 2, 33000, 33001, 66000, 66001, rows}) {
        const QString n = QString::number(r);
        EXPECT_EQ(lines[18 + r - 1],
                  n + QStringLiteral("\t01.05.24 12:00:00\t") + n + QStringLiteral("\t0\t0\t0\t0\t0\t0\t-") + n);
    }
    const QByteArray first = ReadFileBytes(path());
    ASSERT_TRUE(f.SaveToFile(path()));
    EXPECT_EQ(ReadFileBytes(path()), first);
}

// A scratch file that cannot be made (the temporary folder missing, or a file) fails the save,
// naming the folder, and writes no file; nothing lands in the current folder.
TEST_F(ChannelFileTest, ScratchFileThatCannotBeMadeFailsTheSave) {
    const QString plainFile = dir.filePath(QStringLiteral("plain"));
    WriteFileBytes(plainFile, QByteArray("x"));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QStringList before = QDir::current().entryList(QDir::Files);
    for (const QString& folder : {dir.filePath(QStringLiteral("no-such-folder")), plainFile}) {
        qputenv("TMPDIR", QFile::encodeName(folder));
        TA90File f(QStringLiteral("3M0123"));
        for (int r = 1; r <= 80000; ++r)
            f.AddRow(QStringLiteral("01.05.24"), QStringLiteral("12:00:00"));
        const bool saved = f.SaveToFile(path());
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        EXPECT_FALSE(saved) << folder.toStdString();
        EXPECT_TRUE(f.ErrorText().contains(folder)) << f.ErrorText().toStdString();
        EXPECT_FALSE(QFile::exists(path())) << folder.toStdString();
        EXPECT_EQ(QDir::current().entryList(QDir::Files), before);
    }
}
