// The GPS conversion's clock and its raw stream across memory banks.
#include "conversion/GpsConversion.h"
#include "conversion/RawReader.h"
#include "core/LoggerType.h"
#include "platform/TextFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TGpsClock clockAt(int y, int mo, int d, int h, int mi, int s) {
    return TGpsClock::FromDateTime(EncodeDateTime(y, mo, d, h, mi, s, 0));
}

QString text(const TGpsClock& c) {
    const TDataFileFormat f = MakeDataFileFormat({});
    return c.DateText(f) + u' ' + c.TimeText(f);
}

TEST(GpsClock, Advances) {
    struct Case {
        const char* name;
        TGpsClock start;
        int64_t seconds;
        const char* expected;
    };
    const Case cases[] = {
        {"into 29 February", clockAt(2024, 2, 28, 23, 59, 30), 60, "29.02.24 00:00:30"},
        {"no 29 February", clockAt(2023, 2, 28, 12, 0, 0), 86400, "01.03.23 12:00:00"},
        {"year 99 to 00", clockAt(2099, 12, 31, 23, 0, 0), 3600, "01.01.00 00:00:00"},
        // 90061 s = 1 day 1 hour 1 minute 1 second.
        {"all parts", clockAt(2024, 3, 1, 22, 58, 59), 90061, "03.03.24 00:00:00"},
        {"a month of days", clockAt(2024, 1, 15, 0, 0, 0), 31 * 86400, "15.02.24 00:00:00"},
    };
    for (const Case& c : cases) {
        TGpsClock k = c.start;
        k.Advance(c.seconds);
        EXPECT_EQ(text(k), c.expected) << c.name;
    }
    TDataFileFormatSettings us;
    us.DF = 1;
    us.DS = 1;
    us.TS = 1;
    const TDataFileFormat f = MakeDataFileFormat(us);
    const TGpsClock k = clockAt(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ(k.DateText(f), "03/05/24");
    EXPECT_EQ(k.TimeText(f), "07.08.09");
}

TEST(GpsStream, BankSizesByFirmware) {
    EXPECT_EQ(GpsBankSizes(16).First, 32366);
    EXPECT_EQ(GpsBankSizes(16).Others, 32765);
    EXPECT_EQ(GpsBankSizes(17).First, 65134);
    EXPECT_EQ(GpsBankSizes(17).Others, 65533);
}

TEST(GpsStream, DropsBankEndsAndEndsWithTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Banks of 5 and then 4 data bytes, each followed by two bank-end bytes (200.., not data).
    WriteFileBytes(dir.filePath("G.DAD"), "1\r\n2\r\n3\r\n4\r\n5\r\n200\r\n201\r\n6\r\n7\r\n8\r\n9\r\n202\r\n203\r\n"
                                          "10\r\n11\r\n");
    TRawInput input;
    ASSERT_TRUE(input.open(dir.filePath("G.DAD")));
    TextWriter dac;
    ASSERT_TRUE(dac.open(dir.filePath("G.DAC")));
    TGpsByteStream s(input, &dac, {5, 4});
    std::vector<int> bytes;
    while (const auto b = s.Byte()) {
        bytes.push_back(*b);
        if (bytes.size() == 9)
            break;
    }
    EXPECT_EQ(bytes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(s.Bank(), 3);
    // Two bytes left: a triple cannot be made of them.
    EXPECT_FALSE(s.Triple().has_value());
    s.Finish();
    ASSERT_TRUE(dac.close());
    const QByteArray listing = ReadFileBytes(dir.filePath("G.DAC"));
    EXPECT_TRUE(listing.contains("------------  2  -----------------------------------\r\n")) << listing.constData();
    EXPECT_TRUE(listing.contains("    203 ------------\r\n------------  3  ")) << listing.constData();
    EXPECT_TRUE(listing.startsWith("     1   1   2   3    ")) << listing.constData();
}

} // namespace
