// "Save Window Data": the proposed names, the copied lines and what happens on bad input.
#include "views/SaveWindowData.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QByteArray Source = "#B\tCreated:\t01.03.24 10:00:00\r\n"
                          "#0\tDate-time:\t01.03.24 09:00:00\r\n"
                          "##\tChart\t5T0123DAT\t\r\n"
                          "#D\tData:\t6\r\n"
                          "1\t01.03.24 00:00:00\t10,00\r\n"
                          "2\t01.03.24 00:00:01\t11,00\r\n"
                          "\r\n"
                          "3\t01.03.24 00:00:02\t____\r\n"
                          "4\t01.03.24 00:00:03\t13,00\r\n"
                          "5\t01.03.24 00:00:04\t14,00\r\n"
                          "6\t01.03.24 00:00:05\t15,00\r\n";

const QByteArray Header = "#B\tCreated:\t01.03.24 10:00:00\r\n"
                          "#0\tDate-time:\t2024-03-05 12:34:56\r\n"
                          "##\tChart\t5T0123DAT\t\r\n"
                          "#D\tData:\t6\r\n";

TDateTime now() { return EncodeDateTime(2024, 3, 5, 12, 34, 56, 0); }

} // namespace

TEST(SaveWindowDataTest, ProposedNames) {
    QTemporaryDir dir;
    const QString d = dir.path();
    struct Case {
        const char* source;
        const char* proposed;  // below the folder
        bool subfolder;
    };
    WriteFileBytes(d + "/1$T0123.DAT", "x");
    const Case cases[] = {
        {"3T0123.DAT", "3/1$3T0123.DAT", true},        // sequence number first: its folder
        {"1$T0123.DAT", "2$T0123.DAT", false},         // 1$T0123.DAT is the source itself
        {"2-5T0123.DAT", "1$5T0123.DAT", false},       // backup prefix dropped
        {"1$2-5T0123.DAT", "1$5T0123.DAT", false},     // both prefixes dropped
        {"$T0123.DAT", "1$$T0123.DAT", false},         // "$" first is no prefix
        {"X0123.DAT", "1$X0123.DAT", false},           // no number first
        {"123.DAT", "1$123.DAT", false},               // only digits
    };
    for (const Case& c : cases) {
        QString proposed, error;
        ASSERT_TRUE(ProposeWindowDataName(d + '/' + c.source, proposed, error)) << c.source;
        EXPECT_EQ(proposed, d + '/' + c.proposed) << c.source;
        EXPECT_EQ(QFileInfo(QFileInfo(proposed).path()).isDir(), true) << c.source;
    }
    EXPECT_TRUE(QFileInfo(d + "/3").isDir());
    // A file where the number folder should go: said, not proposed.
    WriteFileBytes(d + "/7", "x");
    QString proposed, error;
    EXPECT_FALSE(ProposeWindowDataName(d + "/7T0123.DAT", proposed, error));
    EXPECT_EQ(error, "Cannot create the folder \"" + d + "/7\": it is a file");
    // A link in its place, even to a folder, would take the copy elsewhere: said, not proposed.
    ASSERT_TRUE(QDir().mkpath(d + "/elsewhere"));
    ASSERT_TRUE(QFile::link(d + "/elsewhere", d + "/8"));
    EXPECT_FALSE(ProposeWindowDataName(d + "/8T0123.DAT", proposed, error));
    EXPECT_EQ(error, "Cannot create the folder \"" + d + "/8\": it is a symbolic link");
}

TEST(SaveWindowDataTest, CopiesTheHeaderAndOnlyTheWindowRows) {
    QTemporaryDir dir;
    const QString src = dir.path() + "/5T0123.DAT";
    const QString dst = dir.path() + "/1$5T0123.DAT";
    WriteFileBytes(src, Source);
    QString error;
    // Points 1..3: the empty line does not count as a point.
    ASSERT_TRUE(SaveWindowDataFile(src, dst, 1, 3, now(), FormatSettings::System(), error)) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(dst), Header + "2\t01.03.24 00:00:01\t11,00\r\n"
                                           "3\t01.03.24 00:00:02\t____\r\n"
                                           "4\t01.03.24 00:00:03\t13,00\r\n");
    // A shorter source gives what it holds.
    ASSERT_TRUE(SaveWindowDataFile(src, dst, 4, 40, now(), FormatSettings::System(), error));
    EXPECT_EQ(ReadFileBytes(dst), Header + "5\t01.03.24 00:00:04\t14,00\r\n"
                                           "6\t01.03.24 00:00:05\t15,00\r\n");
    EXPECT_EQ(ReadFileBytes(src), Source);
}

TEST(SaveWindowDataTest, BadTargetsAndSourcesLoseNothing) {
    QTemporaryDir dir;
    const QString src = dir.path() + "/5T0123.DAT";
    WriteFileBytes(src, Source);
    QString error;

    // The source itself, also under another spelling of its path.
    EXPECT_FALSE(SaveWindowDataFile(src, dir.path() + "/./5T0123.DAT", 0, 5, now(), FormatSettings::System(), error));
    EXPECT_EQ(error, SourceIsTargetText);
    EXPECT_EQ(error, u"The source file cannot be the target.");
    EXPECT_EQ(ReadFileBytes(src), Source);

    // A missing source names the file; no target appears.
    const QString target = dir.path() + "/out.DAT";
    EXPECT_FALSE(SaveWindowDataFile(dir.path() + "/gone.DAT", target, 0, 5, now(), FormatSettings::System(), error));
    EXPECT_TRUE(error.contains(dir.path() + "/gone.DAT")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    // A full disk: the error names the target, no temporary is left, an earlier target stays.
    WriteFileBytes(target, "earlier");
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(SaveWindowDataFile(src, target, 0, 5, now(), FormatSettings::System(), error));
    }
    EXPECT_TRUE(error.contains(target)) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(target), "earlier");
    EXPECT_EQ(ReadFileBytes(src), Source);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // A window beyond the source's six rows, and the empty one (0 to -1) of a chart zoomed
    // between two rows: no row to save, the earlier target stays.
    for (const auto& [first, last] : {std::pair{40, 50}, std::pair{0, -1}}) {
        error.clear();
        EXPECT_FALSE(SaveWindowDataFile(src, target, first, last, now(), FormatSettings::System(), error));
        EXPECT_EQ(error, "No row of \"" + src + "\" lies in the window: nothing is saved");
        EXPECT_EQ(ReadFileBytes(target), "earlier");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}
