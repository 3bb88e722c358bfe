// The GPS recorder's acquisitions: code checks, the four position formats, voting, and the
// three files' lines for hand-made byte streams.
#include "conversion/GpsCodes.h"
#include "core/Formatting.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <bit>
#include <cmath>
#include <deque>

namespace {

// d4 with the parity bit the documented rule asks for: 1 + sync bits + payload bits odd <=> bit set.
uint8_t withParity(uint8_t d1, uint8_t d2, uint8_t d3, uint8_t d4payload) {
    int count = 1 + (d1 & 1) + (d2 & 1) + (d3 & 1);
    for (const uint8_t d : {d1, d2, d3, d4payload})
        count += std::popcount(unsigned(d & 0xFE));
    return uint8_t((d4payload & 0xFE) | (count % 2));
}

TGpsCode code(uint8_t d1, uint8_t d2, uint8_t d3, uint8_t d4, uint8_t hrs = 200) {
    TGpsCode c;
    c.HRS = hrs;
    c.HR1 = 50;
    c.D = {d1, d2, d3, d4};
    c.SApl = 258;
    return c;
}

TEST(GpsCodes, ChecksAndErrorTexts) {
    // (129, 1, 1, 1): sync bits set; 1 + 3 + one payload bit (bit 7 of d1) = 5, odd, bit 0 of d4 set.
    EXPECT_EQ(GpsErrorText(code(129, 1, 1, 1), 60), "0");
    // d1 = 128: sync bit 0; 1 + 2 + 1 = 4, even, d4 bit 0 clear: parity holds.
    EXPECT_EQ(GpsErrorText(code(128, 1, 1, 0, 200), 60), "1");
    EXPECT_EQ(GpsErrorText(code(128, 1, 1, 0, 59), 60), "12");
    EXPECT_EQ(GpsErrorText(code(128, 1, 1, 1, 59), 60), "123");
    EXPECT_EQ(GpsErrorText(code(129, 1, 1, 0), 60), "3");
    EXPECT_EQ(GpsErrorText(code(129, 1, 1, 1, 60), 60), "0"); // at the filter value: not below
}

TEST(GpsCodes, PositionFormats) {
    EXPECT_EQ(GpsPositionText(45 * 60 + 30.5, u'N', 13 * 60 + 2.25, u'E'), "N4530.500 E01302.250");
    TGpsCodeFormat f;
    f.NS = 1;
    f.EW = 0;
    f.BK = 60;
    f.LK = 20;
    // 14-bit latitude (129 >> 1) << 7 = 8192: FPS1 8192 * 5400 / 16384 = 2700 min = 45 degrees.
    const TGpsCode c = code(129, 1, 1, 1);
    EXPECT_EQ(GpsLatitude14(c), 8192);
    EXPECT_EQ(GpsFormatText(c, f, 1), "N4500.000 W00000.000");
    // FPS2: 8192 * 600 / 16384 + 60 * 60 = 3900 min = 65 degrees; longitude 20 * 60 = 1200 min.
    EXPECT_EQ(GpsFormatText(c, f, 2), "N6500.000 W02000.000");
    // GLOBAL: 13-bit words drop bit 7 of d1 (the hemisphere): latitude 0, north.
    EXPECT_EQ(GpsFormatText(c, f, 0), "N0000.000 W00000.000");
    // GLOBAL latitude word 4096 (d1 payload 32 -> (32 & 63) << 7): 4096 * 5400 / 8192 = 2700 min;
    // longitude word 1 << 7 + 3 = 131: 131 * 10800 / 8192 = 172.705 min = 2 degrees 52.705, east.
    EXPECT_EQ(GpsFormatText(code(uint8_t(0x80 | 64 | 1), 1, uint8_t(0x80 | 2 | 1), 6), f, 0),
              "N4500.000 E00252.705");

    // Identity by majority of d1..d3 (byte shr 1, 0 below 2); a byte of 1 counts as 0.
    EXPECT_EQ(GpsIdentity(code(10, 10, 4, 0)), 5);
    EXPECT_EQ(GpsIdentity(code(4, 10, 10, 0)), 5);
    EXPECT_EQ(GpsIdentity(code(10, 4, 11, 0)), 5);
    EXPECT_EQ(GpsIdentity(code(1, 1, 6, 0)), std::nullopt);
    EXPECT_EQ(GpsIdentity(code(1, 1, 1, 0)), std::nullopt);
    EXPECT_EQ(GpsFormatText(code(1, 1, 1, 0), f, 3), "----");
    EXPECT_EQ(GpsFormatText(code(10, 10, 4, 0), f, 3), "5");
}

// Every word of every format: the position text's numbers are the general fixed formatter's (3
// decimals, halves away from zero), zero-padded. The GLOBAL longitude word 1 is 10800 / 8192 =
// 1.318359375 minutes, 1.318 after rounding.
TEST(GpsCodes, PositionNumbersAreTheFixedFormattersForEveryWord) {
    const auto reference = [](double minutes, int width) {
        const double degrees = std::floor(minutes / 60);
        QString s = FloatToStrFixed(0, 3, degrees * 100 + (minutes - degrees * 60), u'.');
        PadLeftZeros(uint8_t(width), s);
        return s;
    };
    EXPECT_EQ(reference(1.318359375, 9), "00001.318");
    for (int bk : {0, 89, 255})
        for (int w = 0; w < 16384; ++w) {
            const double spans[][2] = {{5400.0 / 8192, 10800.0 / 8192}, {5400.0 / 16384, 10800.0 / 16384}};
            for (const auto& span : spans) {
                const double lat = w * span[0] + bk * 60.0, lon = w * span[1] + bk * 60.0;
                ASSERT_EQ(GpsPositionText(lat, u'N', lon, u'W'),
                          u'N' + reference(lat, 8) + QStringLiteral(" W") + reference(lon, 9))
                    << w << " " << bk;
            }
            const double fps2 = w * 600.0 / 16384 + bk * 60.0;
            ASSERT_EQ(GpsPositionText(fps2, u'S', fps2, u'E'),
                      u'S' + reference(fps2, 8) + QStringLiteral(" E") + reference(fps2, 9))
                << w << " " << bk;
        }
    // Exact halves at the fourth decimal go away from zero: 1/16 = 0.0625 -> 0.063 and
    // 59.9375 -> 59.938 (below 60 minutes the degrees are 0).
    EXPECT_EQ(GpsPositionText(0.0625, u'N', 59.9375, u'E'), "N0000.063 E00059.938");
    for (double v : {0.1875, 0.3125, 10.0005, 0.0})
        EXPECT_EQ(GpsPositionText(v, u'N', v, u'E'), u'N' + reference(v, 8) + QStringLiteral(" E") + reference(v, 9));
}

TEST(GpsCodes, Voting) {
    const uint8_t n = 0x80 | 1; // north, sync
    const auto valid = [](uint8_t d1, uint8_t d2, uint8_t d3, uint8_t payload4) {
        return code(d1, d2, d3, withParity(d1, d2, d3, payload4));
    };
    const TGpsCode a = valid(n | 8, 21, 1 | 0x80, 40);
    const TGpsCode b = valid(n | 8, 21, 1 | 0x80, 40);
    const TGpsCode c = valid(n | 16, 41, 1 | 0x80, 60);
    const TGpsCode bad = code(128, 1, 1, 0); // sync error
    struct Case {
        const char* name;
        std::vector<TGpsCode> codes;
        int valid, agreement;
        std::optional<TGpsCode> position;
    };
    const Case cases[] = {
        {"one code", {c}, 1, 0, c},
        {"two agreeing", {a, b}, 2, 2, a},
        {"two with one word", {a, valid(n | 8, 21, 1 | 0x80, 80)}, 2, 1, a},
        {"two, one valid", {bad, c}, 1, 0, c},
        {"three agreeing", {a, b, a}, 3, 3, a},
        {"first with third", {a, c, b}, 3, 2, a},
        {"only second and third agree", {c, a, b}, 3, 2, a},
        {"two valid of three, agreeing", {a, bad, b}, 2, 2, a},
        {"none valid", {bad, bad, bad}, 0, 0, TGpsCode{}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TGpsVote v = VoteGpsPart(k.codes, 60, false);
        EXPECT_EQ(v.Codes, int(k.codes.size()));
        EXPECT_EQ(v.Valid, k.valid);
        EXPECT_EQ(v.Agreement, k.agreement);
        ASSERT_EQ(v.Position.has_value(), k.position.has_value());
        if (v.Position) {
            EXPECT_EQ(v.Position->D, k.position->D);
        }
    }
    // Three valid codes, no two alike: latitude shared by the first two (word 1), longitude by
    // none -> HE 1; both shared by different pairs -> 2 written as 4, the bitwise majority of
    // the bytes, hemisphere bits included.
    const TGpsCode x = valid(n | 8, 21, 0x80 | 1, 40);
    const TGpsCode y = valid(n | 8, 21, 0x80 | 1, 42);
    const TGpsCode z = valid(n | 16, 43, 0x80 | 1, 44);
    EXPECT_EQ(VoteGpsPart({x, y, z}, 60, false).Agreement, 1);
    const TGpsCode q = valid(n | 16, 43, 0x80 | 1, 42); // latitude of z, longitude of y
    // x-z: nothing; x-q: nothing; z-q: the latitude. Longitudes 40, 44, 42: none alike.
    EXPECT_EQ(VoteGpsPart({x, z, q}, 60, false).Agreement, 1);
    const TGpsCode r1 = valid(n | 8, 21, 0x80 | 1, 44);
    const TGpsCode r2 = valid(n | 16, 43, 0x80 | 1, 40);
    const TGpsCode r3 = valid(n | 32, 21, 0x80 | 1, 40);
    // Latitudes: r1 (8,21) r2 (16,43) r3 (32,21): none alike; longitudes r2 = r3: HE 1.
    EXPECT_EQ(VoteGpsPart({r1, r2, r3}, 60, false).Agreement, 1);
    const TGpsCode s1 = valid(n | 8, 21, 0x80 | 1, 44);
    const TGpsCode s2 = valid(n | 8, 21, 0x80 | 1, 40);
    const TGpsCode s3 = valid(n | 16, 43, 0x80 | 1, 40);
    // s1-s2 share the latitude, s2-s3 the longitude, no two share both: HE 4, majority bytes.
    const TGpsVote v4 = VoteGpsPart({s1, s2, s3}, 60, false);
    EXPECT_EQ(v4.Agreement, 4);
    ASSERT_TRUE(v4.Position.has_value());
    EXPECT_EQ(v4.Position->D[0], uint8_t(n | 8));
    EXPECT_EQ(v4.Position->D[1], 21);
    TGpsCodeFormat f;
    EXPECT_TRUE(GpsFormatText(*v4.Position, f, 0).startsWith(u'N'));
    EXPECT_TRUE(GpsFormatText(*v4.Position, f, 0).contains(u'E'));

    // Identities.
    const TGpsVote ids =
        VoteGpsPart({code(10, 10, 11, 0), code(12, 12, 13, 1), code(10, 10, 10, 1)}, 0, true);
    EXPECT_EQ(ids.Identity, 5);
}

class Acquisition : public ::testing::Test {
protected:
    void SetUp() override {
        layout.Format.NS = 1;
        layout.Format.EW = 0;
        layout.Format.Tmode = 1;
        layout.DigitalFilter = 60;
        for (auto* b : {&gpsBuf, &agfBuf, &posBuf}) {
            b->close();
            b->setData(QByteArray());
            b->open(QIODevice::WriteOnly);
        }
        gps.open(&gpsBuf);
        agf.open(&agfBuf);
        pos.open(&posBuf);
    }
    TGpsAcquisitionResult read(std::deque<int> bytes) {
        const uint8_t start = uint8_t(bytes.front());
        bytes.pop_front();
        const auto next = [&bytes]() -> std::optional<uint8_t> {
            if (bytes.empty())
                return std::nullopt;
            const int b = bytes.front();
            bytes.pop_front();
            return uint8_t(b);
        };
        const TGpsAcquisitionResult r =
            ReadGpsAcquisition(start, next, layout, 1, 7, "01.03.24", "10:00:00", &gps, &agf, &pos);
        gps.close();
        agf.close();
        pos.close();
        return r;
    }
    static void addCode(std::deque<int>& b) {
        for (const int x : {200, 50, 129, 1, 1, 1, 1, 2})
            b.push_back(x);
    }

    TGpsLayout layout;
    QBuffer gpsBuf, agfBuf, posBuf;
    TextWriter gps, agf, pos;
};

TEST_F(Acquisition, PrimaryAndSecondaryCode) {
    std::deque<int> b{21};
    addCode(b);
    b.push_back(6);
    b.push_back(31);
    addCode(b);
    b.push_back(15);
    const TGpsAcquisitionResult r = read(b);
    EXPECT_TRUE(r.HadCodes);
    EXPECT_TRUE(r.PrimaryCodes);
    EXPECT_TRUE(r.SecondaryCodes);
    EXPECT_TRUE(r.SecondaryRan);
    EXPECT_FALSE(r.Flagged);
    EXPECT_EQ(r.CodeRecords, 2);
    EXPECT_EQ(r.GoodCodes, 2);
    const QByteArray blank = "     \t     \t                 ";
    const QByteArray codeFields = "\t 258\t 50\t200\t129   1   1   1\t81 01 01 01\tN4500.000 W00000.000\t0";
    EXPECT_EQ(gpsBuf.data(), "    1\t    7\t01.03.24 10:00:00\t 21" + codeFields + "\r\n" + blank +
                                 "\t  6\r\n" + blank + "\t 31" + codeFields + "\r\n" + blank + "\t 15\r\n");
    const QByteArray agfFields =
        "\tN0000.000  W00000.000\tN4500.000  W00000.000\tN6500.000  W02000.000\t----";
    EXPECT_EQ(agfBuf.data(), "    1\t    7\t01.03.24 10:00:00\t 21" + agfFields + "\r\n" + blank + "\t 31" +
                                 agfFields + "\r\n");
    EXPECT_EQ(posBuf.data(), "    1\t    7\t01.03.24 10:00:00\t 1\t 1\t 0\tN4500.000 W00000.000\t 1\t 1\t 0\t"
                             "N4500.000 W00000.000\r\n");
}

TEST_F(Acquisition, MarkersWithoutCodesAndWrongMarkers) {
    struct Case {
        const char* name;
        std::deque<int> bytes;
        QByteArray gps;
        bool secondaryRan;
        bool flagged;
    };
    const QByteArray full = "    1\t    7\t01.03.24 10:00:00";
    const QByteArray blank = "     \t     \t                 ";
    const Case cases[] = {
        {"no codes", {0}, full + "\t  0\r\n", false, false},
        {"secondary follows, ends", {2, 110}, full + "\t  2\r\n" + blank + "\t110\r\n", true, true},
        {"wrong start marker",
         {9},
         full + "\t  9\t  9\tWrong LC, expected 0,1,2,3,4 or 21\r\n",
         false,
         false},
        {"wrong secondary marker",
         {4, 40},
         full + "\t  4\r\n" + blank +
             "\t 40\t 40\tWrong LC, expected "
             "10,110,11,111,12,112,13,113,14,114 or 31\r\n",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const TGpsAcquisitionResult r = read(c.bytes);
        EXPECT_EQ(gpsBuf.data(), c.gps);
        EXPECT_EQ(r.SecondaryRan, c.secondaryRan);
        EXPECT_EQ(r.Flagged, c.flagged);
        EXPECT_FALSE(r.HadCodes);
        EXPECT_TRUE(posBuf.data().isEmpty());
        EXPECT_TRUE(agfBuf.data().isEmpty());
    }
}

TEST_F(Acquisition, FlaggedEndAndCutOffCode) {
    std::deque<int> b{21};
    addCode(b);
    b.push_back(40); // wrong after code 1
    TGpsAcquisitionResult r = read(b);
    EXPECT_TRUE(gpsBuf.data().endsWith("\t 40\t 40\tWrong LC, expected 5,105,6 or 22\r\n"));
    EXPECT_TRUE(r.HadCodes);

    SetUp();
    std::deque<int> flagged{21};
    addCode(flagged);
    flagged.push_back(105);
    EXPECT_TRUE(read(flagged).Flagged);

    // The stream ends inside the code record: nothing of it is written.
    SetUp();
    r = read({21, 200, 50, 129, 1});
    EXPECT_TRUE(r.EndOfData);
    EXPECT_FALSE(r.HadCodes);
    EXPECT_TRUE(gpsBuf.data().isEmpty());
    EXPECT_TRUE(posBuf.data().isEmpty());
}

TEST(GpsCodes, Headers) {
    TGpsLayout l;
    EXPECT_EQ(GpsFileHeader(l),
              "MesNr\tGPSNr\t  Date    Time  \tLC \tSApl\tHR1\tHRS\t    GPS-dec    \t  GPS-hex  \t"
              "      POSITION      \tEC");
    l.Joined = false;
    EXPECT_EQ(PosFileHeader(l),
              "MesNr\tGPSNr\t  Date  \t  Time  \tHT\tHP\tHE\t    HG-POSITION     \tLT\tLP\tLE\t"
              "    LG-POSITION     ");
    EXPECT_EQ(AgfFileHeader(l),
              "MesNr\tGPSNr\t  Date  \t  Time  \tLC \t-Lati-GLOBAL-Long-\t-Lati- FPS1 -Long-\t"
              "-Lati- FPS2 -Long-\t-- ID --");
}

} // namespace
