// The update code's small tools: units, list lines, names, file searches and packed dates.
#include "services/UpdateUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A Fixed of -1 lets the value choose the unit: 1023 stays in the first row, 1024 moves to the
// next as 1.00. Any other Fixed names the row itself, even if the result falls below 1. Past the
// last row the number just grows.
TEST(UpdateUtils, FormatWithUnitIndexPicksTheLargestUnitReached) {
    struct Case {
        const std::vector<tuple>* Units;
        int Fixed;
        double Value;
        int Index;
        const char* Text;
    };
    const Case cases[] = {
        {&SizeUnits, -1, 0, 0, "0.00 "},
        {&SizeUnits, -1, 1023, 0, "1,023.00 "},
        {&SizeUnits, -1, 1024, 1, "1.00 Ki"},
        {&SizeUnits, -1, 414138, 1, "404.43 Ki"},              // 414138 / 1024 = 404.431
        {&SizeUnits, -1, std::ldexp(1.0, 50), 4, "1,024.00 Ti"}, // 2^50 / 1024^4 = 1024, the last row
        {&SizeUnits, 2, 524288, 2, "0.50 Mi"},                 // fixed: 524288 / 1024 / 1024
        {&SizeUnits, 0, 2048, 0, "2,048.00 "},
        {&TimeUnits, -1, 90, 1, "1.50 m"},                     // 90 / 60
        {&TimeUnits, -1, 59, 0, "59.00 s"},
        {&TimeUnits, -1, 2 * 86400.0, 3, "2.00 d"},            // / 60 / 60 / 24
    };
    for (const Case& c : cases) {
        // Starts at a value no row has, so an index left unset fails the comparison.
        int index = -1;
        QString text;
        FormatWithUnitIndex(*c.Units, c.Fixed, c.Value, index, text);
        EXPECT_EQ(text.toStdString(), c.Text) << c.Value;
        EXPECT_EQ(index, c.Index) << c.Value;
    }
    EXPECT_EQ(FormatWithUnit(SizeUnits, 414138), "404.43 Ki");
}

// A separator closes the part before it, so one at the end adds nothing. That is why an empty text
// has no parts while a lone tab has one empty part.
TEST(UpdateUtils, SplitByCharKeepsEmptyPartsButNoTrailingOne) {
    EXPECT_EQ(SplitByChar("a\tb\t", u'\t'), (QStringList{"a", "b"}));
    EXPECT_EQ(SplitByChar("\ta", u'\t'), (QStringList{"", "a"}));
    EXPECT_EQ(SplitByChar("a\t\tb", u'\t'), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitByChar("", u'\t'), QStringList{});
    EXPECT_EQ(SplitByChar("\t", u'\t'), QStringList{""});
}

TEST(UpdateUtils, ParseFileListReadsNameVersionAndSize) {
    // Spaces around the line are dropped and a decimal comma is read like a point. A number that
    // is missing or unreadable becomes 0 without losing the record or its other fields.
    const RArrayOfFile files = ParseFileList({" Guide.pdf\t45000.5\t1234 ", "", "Comma.pdf\t45000,25\tabc",
                                              "NoVersion.pdf", "Bad.pdf\tnope\t5"});
    // Five lines give five records: the empty line keeps its place, so indexes match those of the
    // input.
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[0].Name, "Guide.pdf");
    EXPECT_DOUBLE_EQ(files[0].Version, 45000.5);
    EXPECT_EQ(files[0].Size, 1234);
    EXPECT_TRUE(files[1].Name.isEmpty()); // an empty line, an empty record
    EXPECT_DOUBLE_EQ(files[2].Version, 45000.25);
    EXPECT_EQ(files[2].Size, 0);
    EXPECT_EQ(files[3].Name, "NoVersion.pdf");
    EXPECT_EQ(files[3].Version, 0);
    EXPECT_EQ(files[4].Version, 0);
    EXPECT_EQ(files[4].Size, 5);
    EXPECT_FALSE(files[0].Depends.has_value());
}

TEST(UpdateUtils, OnlyPlainNamesArePlain) {
    for (const char* ok : {"Guide.pdf", "a b.pdf", "x.y.z"})
        EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    // Besides separators and a leading dot, two dots in a row are refused anywhere in the name,
    // and so are control characters such as tab and 0x7f.
    for (const char* bad : {"", "../x.pdf", "..", "a/b.pdf", "a\\b.pdf", ".hidden", "a..b", "a\tb", "a\x7f"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    // 255 characters is the longest name accepted.
    EXPECT_TRUE(IsPlainFileName(QString(255, u'a')));
    EXPECT_FALSE(IsPlainFileName(QString(256, u'a')));
}

TEST(UpdateUtils, FindFileNamesListsMatchingFilesByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* n : {"b.pdf", "A.PDF", "c.txt"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    QDir(dir.path()).mkdir("d.pdf"); // a folder is no file
    // The pattern ignores case, and the result is ordered by name: b.pdf was created first but
    // comes second.
    EXPECT_EQ(FindFileNames(dir.path(), "*.pdf"), (QStringList{"A.PDF", "b.pdf"}));
    const RArrayOfFile local = ListLocalFiles(dir.path(), "*.txt");
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].Size, 5);
    // The version of a local file is its modification time in days, so 1.0 / 24 allows one hour.
    EXPECT_NEAR(local[0].Version, Now(), 1.0 / 24);
    // A missing file has size 0 and is no error.
    EXPECT_EQ(FileSizeByName(dir.filePath("missing")), 0);
}

TEST(UpdateUtils, PackedFileDatesHaveTwoSecondSteps) {
    // 2024-02-29 23:59:58: (44 << 25) + (2 << 21) + (29 << 16) + (23 << 11) + (59 << 5) + 58 / 2
    //   = 1476395008 + 4194304 + 1900544 + 47104 + 1888 + 29 = 1482538877.
    EXPECT_EQ(DateTimeToFileDate(EncodeDateTime(2024, 2, 29, 23, 59, 58, 0)), 1482538877);
    // An odd second falls to the even one below.
    EXPECT_EQ(DateTimeToFileDate(EncodeDateTime(2024, 2, 29, 23, 59, 59, 0)), 1482538877);
    // The tolerance is in days: 1e-8 of a day is just under a millisecond, far less than the
    // two-second step.
    EXPECT_NEAR(FileDateToDateTime(1482538877), EncodeDateTime(2024, 2, 29, 23, 59, 58, 0), 1e-8);
    // Packed years count from 1980 (2024 is stored as 44), so an earlier date has no packed form
    // and gives 0.
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);
    EXPECT_EQ(FileDateToDateTime(0), 0); // month 0: no date
}

} // namespace
