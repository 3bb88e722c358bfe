/*
 * Checks checksum, byte-store, BCD and packet routines against results worked out independently of
 * them. The CRC tables and block CRCs are compared with two slow bit-by-bit CRCs defined here, and
 * the register CRC is probed by flipping one register at a time and looking the register up in a
 * list of covered ranges. The other tests use hand-computed values and check that refused input
 * leaves the destination as it was. Some routines work on the global recorder state, so the tests
 * that touch it reset it before and after.
 */
#include "core/Checksums.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"

#include "core/CurrentLogger.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The length comes from strlen, so the terminating zero is not part of the bytes and a text with
// an embedded zero would be cut there.
std::vector<uint8_t> bytesOf(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Plain shift-register CRC, MSB first, initial 0, no final xor.
uint16_t bitwiseCrc16(std::span<const uint8_t> data, uint16_t poly)
{
    uint16_t crc = 0;
    for (uint8_t b : data) {
        // The byte enters at the top of the register, because the shifts below test bit 15 first.
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ poly) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// Starting the register at b equals xoring b into a zero register, so the result is the table
// entry for b. Example: 0x01 is shifted seven times to 0x80, and the eighth shift drops the top
// bit and leaves 0x07.
uint8_t bitwiseCrc8(uint8_t b)
{
    uint8_t crc = b;
    for (int i = 0; i < 8; ++i)
        crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
    return crc;
}

} // namespace

TEST(Checksums, TablesMatchBitwiseDefinition)
{
    // The counter is wider than a byte on purpose: a uint8_t would wrap from 255 to 0 and the loop
    // would not end.
    for (unsigned i = 0; i < 256; ++i) {
        const uint8_t b = static_cast<uint8_t>(i);
        EXPECT_EQ(T8[i], bitwiseCrc8(b)) << i;
        const uint16_t crc8005 = bitwiseCrc16(std::span<const uint8_t>(&b, 1), 0x8005);
        // The 0x8005 table is stored as two byte tables. For index 1 the reference gives 0x8005,
        // so THi[1] must be 0x80 and TLo[1] must be 0x05.
        EXPECT_EQ(THi[i], crc8005 >> 8) << i;
        EXPECT_EQ(TLo[i], crc8005 & 0xFF) << i;
        EXPECT_EQ(TCcitt[i], bitwiseCrc16(std::span<const uint8_t>(&b, 1), 0x1021)) << i;
    }
    // The download check byte folds data bytes through T8: "abc" gives
    // 0x61 xor T8[0x62] xor T8[0x63] = 0x61 xor T8[0x01] = 0x61 xor 0x07 = 0x66.
    uint8_t c = 'a';
    // The lookups are xored together rather than chained as in a real CRC. The table is linear,
    // T8[x] xor T8[y] = T8[x xor y], so the two steps collapse to T8[0x01] and their order does
    // not matter.
    c = Crc8TableXor('b', c);
    c = Crc8TableXor('c', c);
    EXPECT_EQ(c, 0x66);
}

TEST(Checksums, Crc16BlockCheckValues)
{
    const auto check = bytesOf("123456789");
    EXPECT_EQ(CalcCrc16Block(check, 9, 0), 0xFEE8);
    // A single 0x01 shifted through 16 bits leaves the polynomial itself.
    const std::vector<uint8_t> one{0x01};
    EXPECT_EQ(CalcCrc16Block(one, 1, 0), 0x8005);
    // A count of 0 leaves the initial register value 0. The next check shows that an offset equal
    // to the size is still valid when nothing is read.
    EXPECT_EQ(CalcCrc16Block(one, 0, 0), 0x0000);
    EXPECT_EQ(CalcCrc16Block(one, 0, 1), 0x0000);
    const auto framed = bytesOf("xx123456789yy");
    // The arguments are count, then offset: 9 bytes from index 2 skip "xx" and stop before "yy",
    // so the result equals that of the bare digits.
    EXPECT_EQ(CalcCrc16Block(framed, 9, 2), 0xFEE8);

    uint16_t ccitt = 0;
    // The step function takes the data byte first and the running register second. The caller
    // carries the register from byte to byte, starting at 0.
    for (uint8_t b : check)
        ccitt = Crc16CcittStep(b, ccitt);
    EXPECT_EQ(ccitt, 0x31C3);
}

TEST(Checksums, Crc16BlockRefusesRangesBeyondBuffer)
{
    const std::vector<uint8_t> buf(10, 0x55);
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::size_t count, offset;
    };
    // Against 10 bytes, {5, 6} ends at 11, and {0, 11} starts past the end although it reads
    // nothing. The two huge cases guard against overflow: 1 + huge wraps to 0 and 2 + huge wraps
    // to 1, so a plain test of count + offset against the size would let them through.
    for (const Case& c : {Case{11, 0}, Case{1, 10}, Case{0, 11}, Case{5, 6}, Case{huge, 1}, Case{2, huge}}) {
        EXPECT_FALSE(CalcCrc16Block(buf, c.count, c.offset).has_value()) << c.count << " @ " << c.offset;
    }
    EXPECT_FALSE(CalcCrc16Block({}, 1, 0).has_value());
    // The largest range that still fits from this offset: 6 + 4 = 10, exactly the size.
    EXPECT_TRUE(CalcCrc16Block(buf, 4, 6).has_value());
}

TEST(Checksums, Crc16BlockMatchesReferenceAndAugmentedRegister)
{
    // The fixed seed yields the same bytes on every run, so a failing length can be reproduced.
    std::mt19937 rng(12345);
    // The offset is at most 6 and the length at most 300, so no range ends beyond byte 306.
    std::vector<uint8_t> data(310);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    for (std::size_t len = 0; len <= 300; ++len) {
        // Tying the offset to the length varies the start without a second loop; length 300 starts
        // at 300 mod 7 = 6.
        const std::size_t offset = len % 7;
        const std::span<const uint8_t> part(data.data() + offset, len);
        const uint16_t expected = bitwiseCrc16(part, 0x8005);
        ASSERT_EQ(CalcCrc16Block(data, len, offset), expected) << len;

        // The register form on the message augmented by two zero bytes, built
        // from the high and low table routines, agrees from two bytes on.
        if (len >= 2) {
            // The first two message bytes are loaded straight into the register, which is why this
            // form needs at least two. Example: for {0x00, 0x01} the two closing zero bytes turn
            // 0x0001 into 0x0100 and then into 0x8005, the same as the reference.
            uint8_t high = part[0];
            uint8_t low = part[1];
            auto feed = [&](uint8_t b) {
                // Both lookups must use the high byte from before the step, and the old low byte
                // becomes part of the new high one. So the new low byte waits in a local until
                // high has been updated.
                const uint8_t newLow = Crc16LoTableXor(high, b);
                high = Crc16HiTableXor(high, low);
                low = newLow;
            };
            for (std::size_t i = 2; i < len; ++i)
                feed(part[i]);
            // Two zero bytes push the last two message bytes out of the register and through the
            // tables; without them those bytes would not be reduced.
            feed(0);
            feed(0);
            ASSERT_EQ(static_cast<uint16_t>(high << 8 | low), expected) << len;
        }
    }
}

namespace {

// One model setup for the register CRC. The field t is passed as the model argument, while m,
// firmware and old6 go into the model state. The covered pairs are register numbers with both ends
// included.
struct RidCase {
    const char* name;
    TLoggerType t;
    TLoggerType m;
    uint8_t firmware;
    bool old6;
    std::size_t imageSize;
    std::vector<std::pair<int, int>> covered;
};

bool covers(const RidCase& c, int reg)
{
    for (auto [first, last] : c.covered)
        if (reg >= first && reg <= last)
            return true;
    return false;
}

} // namespace

TEST(Checksums, RidCrcCoversExactlyTheModelsRegisters)
{
    // Gaps between the ranges count as much as the ranges: for model 2, registers 16 to 60 and 133
    // to 139 must not influence the CRC. Register 0 is in no range. The two model 1 rows use the
    // same image size and differ in where the last range ends, 397 or 475, depending on the
    // firmware.
    const std::vector<RidCase> cases{
        {"model 2", TLoggerType(2), TLoggerType(2), 20, false, 320, {{1, 15}, {61, 132}, {140, 319}}},
        {"Moorlin layout", TLoggerType(0), TLoggerType(0), 17, false, 210, {{1, 15}, {54, 56}, {61, 80}, {90, 149}}},
        {"model 1 firmware 1", TLoggerType(1), TLoggerType(1), 1, false, 476,
         {{1, 15}, {54, 56}, {61, 80}, {90, 397}}},
        {"model 1 firmware 2", TLoggerType(1), TLoggerType(1), 2, false, 476,
         {{1, 15}, {54, 56}, {61, 80}, {90, 475}}},
        {"model 7", TLoggerType(7), TLoggerType(7), 17, false, 400, {{1, 15}, {61, 160}, {165, 171}, {194, 399}}},
        {"model 6 old layout", TLoggerType(6), TLoggerType(6), 7, true, 732, {{1, 15}, {61, 132}, {140, 475}}},
        {"model 23", TLoggerType(23), TLoggerType(23), 15, false, 232, {{1, 15}, {61, 128}, {140, 231}}},
        {"model 33", TLoggerType(33), TLoggerType(33), 2, false, 353, {{1, 15}, {61, 143}, {161, 352}}},
    };
    std::mt19937 rng(7);
    for (const RidCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image(c.imageSize);
        for (auto& b : image)
            b = static_cast<uint8_t>(rng());
        const RidCrcModelState state{c.m, c.firmware, c.old6, false};
        const auto base = CalcRidCrc(image, c.t, state);
        ASSERT_TRUE(base.has_value());
        for (std::size_t reg = 0; reg < image.size(); ++reg) {
            // A change confined to one byte always alters a 16-bit CRC with this kind of
            // polynomial, so an unchanged result proves that the register was not read, whatever
            // the random contents.
            image[reg] ^= 0x5A;
            const auto changed = CalcRidCrc(image, c.t, state);
            // The second xor with the same value restores the register before anything is
            // asserted, so each register is tested alone against the same base.
            image[reg] ^= 0x5A;
            ASSERT_TRUE(changed.has_value());
            EXPECT_EQ(*changed != *base, covers(c, static_cast<int>(reg))) << "register " << reg;
        }
    }
}

TEST(Checksums, RidCrcRefusesRegistersBeyondImage)
{
    const RidCrcModelState model2{TLoggerType(2), 20, false, false};
    const std::vector<uint8_t> model2Image(320, 0xA5);
    // Model 25 covers up to register 1156; a model-2 image ends at 319.
    EXPECT_FALSE(CalcRidCrc(model2Image, TLoggerType(25), model2).has_value());
    // One register short of the model's own last register.
    EXPECT_FALSE(CalcRidCrc(std::span(model2Image).first(319), TLoggerType(2), model2).has_value());
    // The placeholder model has an image of element 0 only.
    const std::vector<uint8_t> placeholder(1, 0);
    const RidCrcModelState model28{TLoggerType(28), 7, false, false};
    EXPECT_FALSE(CalcRidCrc(placeholder, TLoggerType(28), model28).has_value());
    EXPECT_FALSE(CalcRidCrc({}, TLoggerType(2), model2).has_value());
    // 36 and -1 are no models. The image is long enough for model 2, so the refusal must come from
    // the model number.
    EXPECT_FALSE(CalcRidCrc(model2Image, static_cast<TLoggerType>(36), model2).has_value());
    EXPECT_FALSE(CalcRidCrc(model2Image, static_cast<TLoggerType>(-1), model2).has_value());
}

TEST(Checksums, RidCrcReadsTheCurrentRecorder)
{
    std::vector<uint8_t> image(476);
    // A fixed pattern without runs of equal bytes: index 0 gives 11, index 1 gives 48, and index 7
    // gives 270 mod 256 = 14.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 37 + 11);

    ResetCurrentLogger();
    // Without a state argument the model state comes from CurrentLogger, so there is no result
    // while no recorder exists.
    EXPECT_FALSE(CalcRidCrc(image, MoorlinGTnr).has_value());

    CreateCurrentLogger({MoorlinGTnr});
    CurrentLogger->SetLoggerType(MoorlinGTnr);
    CurrentLogger->Firmware = 1;
    const RidCrcModelState firmware1{MoorlinGTnr, 1, false, false};
    EXPECT_EQ(CalcRidCrc(image, MoorlinGTnr), CalcRidCrc(image, MoorlinGTnr, firmware1));
    CurrentLogger->Firmware = 2;
    const RidCrcModelState firmware2{MoorlinGTnr, 2, false, false};
    EXPECT_EQ(CalcRidCrc(image, MoorlinGTnr), CalcRidCrc(image, MoorlinGTnr, firmware2));
    // Without this inequality, the two comparisons above would also pass for a function that
    // ignored the firmware.
    EXPECT_NE(CalcRidCrc(image, MoorlinGTnr, firmware1), CalcRidCrc(image, MoorlinGTnr, firmware2));
    ResetCurrentLogger();
}

TEST(Checksums, StoreWordLE)
{
    std::vector<uint8_t> image(4, 0xEE);
    ASSERT_TRUE(StoreWordLE(image, 0x1234, 1));
    EXPECT_EQ(image, (std::vector<uint8_t>{0xEE, 0x34, 0x12, 0xEE}));
    // Offset 2 is the last that fits a word into 4 bytes. It overwrites the 0x12 stored before,
    // and the zero high byte must be written too.
    ASSERT_TRUE(StoreWordLE(image, 0x00FF, 2));
    EXPECT_EQ(image, (std::vector<uint8_t>{0xEE, 0x34, 0xFF, 0x00}));
    // The high byte would land past the end: nothing is written.
    EXPECT_FALSE(StoreWordLE(image, 0xABCD, 3));
    // The largest offset plus one wraps to 0, so a bounds check on offset + 1 alone would accept
    // it.
    EXPECT_FALSE(StoreWordLE(image, 0xABCD, std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(image, (std::vector<uint8_t>{0xEE, 0x34, 0xFF, 0x00}));

    ResetGlobalVariables();
    // After the reset the read image has no room for a word, so the store must fail until the
    // image is given a size.
    EXPECT_FALSE(StoreWordInRidReadImage(0x0102, 1));
    CurrentRecorder().RidReadImage.assign(32, 0);
    ASSERT_TRUE(StoreWordInRidReadImage(0x0102, 30));
    EXPECT_EQ(CurrentRecorder().RidReadImage[30], 0x02);
    EXPECT_EQ(CurrentRecorder().RidReadImage[31], 0x01);
    ResetGlobalVariables();
}

// Just the last two decimal digits are kept, one per half byte: 2015 leaves 15, stored as 0x15,
// and 100 leaves 0x00.
TEST(Checksums, IntToBcd)
{
    const std::pair<uint16_t, uint8_t> cases[] = {
        {0, 0x00}, {5, 0x05}, {7, 0x07}, {59, 0x59}, {100, 0x00}, {2015, 0x15}, {2031, 0x31}, {9999, 0x99}};
    for (auto [value, bcd] : cases)
        EXPECT_EQ(IntToBcd(value), bcd) << value;
}

TEST(Checksums, DateTimeToBcdRoundsToMillisecondFirst)
{
    // 10:59:59.9996 is 39599.9996 s; rounded to the ms it is 39600 s = 11:00:00.
    const TDateTime nearEleven = EncodeDate(2015, 7, 4) + 39599.9996 / 86400.0;
    // The bytes are year, month, day, hour and minute. Seconds are dropped, so without rounding
    // first this time would come out as 10:59.
    EXPECT_EQ(DateTimeToBcd(nearEleven), (std::array<uint8_t, 5>{0x15, 0x07, 0x04, 0x11, 0x00}));
    // The carry runs through the date: the last instant of 2099 becomes 2100-01-01 00:00.
    const TDateTime yearEnd = EncodeDate(2099, 12, 31) + 86399.9996 / 86400.0;
    EXPECT_EQ(DateTimeToBcd(yearEnd), (std::array<uint8_t, 5>{0x00, 0x01, 0x01, 0x00, 0x00}));

    for (TDateTime bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e7})
        EXPECT_FALSE(DateTimeToBcd(bad).has_value()) << bad;

    std::vector<uint8_t> dest(8, 0xEE);
    // The five bytes at index 3 end exactly at the size of 8. From index 4 they would need 9, so
    // the call below is refused as a whole instead of being cut short.
    ASSERT_TRUE(DateTimeToBcd(dest, 3, nearEleven));
    EXPECT_EQ(dest, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0x15, 0x07, 0x04, 0x11, 0x00}));
    std::vector<uint8_t> shortDest(8, 0xEE);
    EXPECT_FALSE(DateTimeToBcd(shortDest, 4, nearEleven));
    // The position fits here, so the refusal comes from the value; the buffer must stay untouched
    // in this case as well.
    EXPECT_FALSE(DateTimeToBcd(shortDest, 0, std::nan("")));
    EXPECT_EQ(shortDest, std::vector<uint8_t>(8, 0xEE));
}

// The cases fix this layout: code in b0 bits 0-3; v1 in b0 bits 4-6, b1 bits 0-6 and b2 bits 0-3;
// v2 in b2 bits 4-6, b3 bits 0-6 and b4 bit 0; v3 in b4 bits 1-6 and b5 bits 0-4. Flags sit in bit
// 7 of b0 to b4 and in bit 5 of b5. v2 and v3 are doubled after assembly, so they are even.
TEST(Checksums, DecodeMesPacketBitFields)
{
    struct Case {
        std::array<uint8_t, 6> bytes;
        uint8_t code;
        uint16_t v1, v2, v3;
        std::array<bool, 6> flags;
    };
    const bool T = true, F = false;
    const Case cases[] = {
        // All ones: v1 = 7 | 0x7F<<3 | 0xF<<10 = 16383; v2 = (7 | 0x7F<<3 | 1<<10)<<1 = 4094;
        // v3 = (0x3F | 0x1F<<6)<<1 = 4094.
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 15, 16383, 4094, 4094, {T, T, T, T, T, T}},
        // Flag bits cleared: the values stay, no flag is set.
        {{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x1F}, 15, 16383, 4094, 4094, {F, F, F, F, F, F}},
        // The flag bits alone and the unused bits 6, 7 of b5 carry no value.
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0xE0}, 0, 0, 0, 0, {T, T, T, T, T, T}},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x40}, 0, 0, 0, 0, {F, F, F, F, F, F}},
        // Lowest bit of each field: b0 bit 4 -> v1 1, b2 bit 4 -> v2 2, b4 bit 1 -> v3 2.
        {{0x13, 0x00, 0x10, 0x00, 0x02, 0x00}, 3, 1, 2, 2, {F, F, F, F, F, F}},
        // Field joints: b1 bit 0 -> v1 8, b2 bit 0 -> v1 1024; b3 bit 0 -> v2 16,
        // b4 bit 0 -> v2 2048; b5 bit 0 -> v3 128.
        {{0x00, 0x01, 0x01, 0x01, 0x01, 0x01}, 0, 1032, 2064, 128, {F, F, F, F, F, F}},
    };
    for (const Case& c : cases) {
        TMesPacket p;
        DecodeMesPacket(p, c.bytes);
        EXPECT_EQ(p.Code, c.code);
        EXPECT_EQ(p.Value1, c.v1);
        EXPECT_EQ(p.Value2, c.v2);
        EXPECT_EQ(p.Value3, c.v3);
        EXPECT_EQ(p.Flags, c.flags);
        EXPECT_EQ(p.Raw, c.bytes);
    }

    TMesPacket untouched;
    const std::vector<uint8_t> five(5, 0xFF), seven(7, 0xFF);
    // The length must be exactly six. A longer input is refused too rather than cut, and the
    // packet keeps its initial value.
    EXPECT_FALSE(DecodeMesPacket(untouched, five));
    EXPECT_FALSE(DecodeMesPacket(untouched, seven));
    EXPECT_EQ(untouched.Value1, 0);
    const std::vector<uint8_t> six(6, 0xFF);
    ASSERT_TRUE(DecodeMesPacket(untouched, six));
    EXPECT_EQ(untouched.Value1, 16383);
}

TEST(Checksums, MesPacketRawToHexLastByteFirst)
{
    TMesPacket p;
    DecodeMesPacket(p, std::array<uint8_t, 6>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB});
    EXPECT_EQ(MesPacketRawToHex(p), QStringLiteral("AB8967452301"));
    QString text = QStringLiteral("old");
    DecodeMesPacket(p, std::array<uint8_t, 6>{0x00, 0x00, 0x00, 0x00, 0x00, 0x0F});
    // This form replaces the old text instead of appending to it. Each byte takes two digits, so
    // the leading zero of 0F stays.
    MesPacketRawToHex(p, text);
    EXPECT_EQ(text, QStringLiteral("0F0000000000"));
}

TEST(Checksums, FumaroDefaultImageNotAvailable)
{
    // The size does not fit 16 bits: 103680 would be cut to 38144, so counts of this image need a
    // wider type.
    static_assert(FumaroDefaultImageSize == 103680 && FumaroDefaultImageSize > 65535);
    std::vector<uint8_t> image{1, 2, 3};
    // A return of 0 means nothing was loaded, and the caller's buffer keeps both its size and its
    // contents.
    EXPECT_EQ(LoadFumaroDefaultImage(image), 0);
    EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3}));
}
