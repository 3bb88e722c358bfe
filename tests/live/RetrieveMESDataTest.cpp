#include "live/RetrieveMESData.h"

#include "core/Checksums.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// The stored records' bytes as the recorder lays them out: stream byte i is (7 i) mod 251.
uint8_t streamByte(std::size_t i) { return static_cast<uint8_t>((7 * i) % 251); }

// A transmitter at the other end of the port: answers the start, then sends pack k after the
// k-th acknowledge and again after each resend request; pack 85's first data byte is a filler.
class FakeTransmitter : public IMesPort {
public:
    explicit FakeTransmitter(int Packs) {
        std::size_t i = 0;
        for (int k = 0; k < Packs; ++k) {
            TMesPack p{};
            for (int b = 0; b < MesPackDataBytes; ++b)
                p[std::size_t(b)] = (k == 85 && b == 0) ? 0xEE : streamByte(i++);
            p[256] = static_cast<uint8_t>((k + 171) % 256);
            const uint16_t crc = *CalcCrc16Block(p, MesPackDataBytes, 0);
            p[257] = static_cast<uint8_t>(crc >> 8);
            p[258] = static_cast<uint8_t>(crc & 0xFF);
            packs.push_back(p);
        }
    }
    void Purge() override { ++purges; }
    bool Write(uint8_t Byte) override {
        written.push_back(Byte);
        if (Byte == MesStartByte)
            echoPending = echoStart;
        if (Byte == MesAckByte && started)
            ++next;
        if (Byte == MesAckByte)
            started = true;
        return true;
    }
    std::size_t Read(std::span<uint8_t> Data) override {
        if (echoPending) {
            echoPending = false;
            Data[0] = MesStartByte;
            return 1;
        }
        if (next >= static_cast<int>(packs.size()))
            return 0;
        TMesPack p = packs[std::size_t(next)];
        int& bad = badReads[next];
        if (bad > 0) {
            --bad;
            p[badByte] ^= 0x01;
        }
        const std::size_t n = std::min<std::size_t>(Data.size(), p.size());
        std::copy_n(p.begin(), n, Data.begin());
        return n;
    }

    std::vector<TMesPack> packs;
    std::vector<uint8_t> written;
    std::map<int, int> badReads; // pack -> reads that come corrupted
    std::size_t badByte = 10;     // a data byte (CRC fails) or 256 (sequence)
    bool echoStart = true;
    int purges = 0;

private:
    bool echoPending = false;
    bool started = false;
    int next = 0;
};

std::vector<uint8_t> trace(std::initializer_list<uint8_t> head, int acks, std::initializer_list<uint8_t> tail) {
    std::vector<uint8_t> t(head);
    t.insert(t.end(), std::size_t(acks), MesAckByte);
    t.insert(t.end(), tail);
    return t;
}

TEST(RetrieveMESDataTest, CheckPack) {
    FakeTransmitter rec(86);
    const TMesPack& first = rec.packs[0];
    EXPECT_TRUE(CheckMesPack(first, 259, 0));
    EXPECT_FALSE(CheckMesPack(first, 258, 0)); // short read
    EXPECT_FALSE(CheckMesPack(first, 259, 1)); // sequence 171 is pack 0's
    EXPECT_EQ(rec.packs[85][256], 0);          // (85 + 171) mod 256
    EXPECT_TRUE(CheckMesPack(rec.packs[85], 259, 85));
    TMesPack crc = first;
    crc[258] ^= 1;
    EXPECT_FALSE(CheckMesPack(crc, 259, 0));
    TMesPack data = first;
    data[0] ^= 0x80;
    EXPECT_FALSE(CheckMesPack(data, 259, 0));
}

TEST(RetrieveMESDataTest, TracesByByteCount) {
    struct Row {
        int32_t bytes;
        int packs;
    };
    for (const Row r : {Row{0, 0}, Row{1, 1}, Row{256, 1}, Row{257, 2}, Row{1536, 6}, Row{100000, 341}}) {
        FakeTransmitter rec(341);
        TRetrieveMESData t(rec);
        int progressCalls = 0;
        const TMesTransfer x = t.ReceivePacks(r.bytes, [&](int k, int n) {
            ++progressCalls;
            EXPECT_EQ(n, r.packs);
            EXPECT_EQ(k, progressCalls);
        });
        EXPECT_TRUE(x.Complete()) << r.bytes;
        EXPECT_EQ(x.PacksReceived, r.packs);
        EXPECT_EQ(rec.written, trace({MesStartByte, MesAckByte}, r.packs, {MesEndByte})) << r.bytes;
        EXPECT_EQ(rec.purges, 1);
    }
}

TEST(RetrieveMESDataTest, ResendsThenGivesUpAfterTheFifthRead) {
    {
        // Pack 2 corrupted four times: three resends... four, then accepted.
        FakeTransmitter rec(6);
        rec.badReads[2] = 4;
        TRetrieveMESData t(rec);
        EXPECT_TRUE(t.ReceivePacks(1536).Complete());
        std::vector<uint8_t> expect{MesStartByte, MesAckByte, MesAckByte, MesAckByte, MesResendByte, MesResendByte,
                                    MesResendByte, MesResendByte, MesAckByte, MesAckByte, MesAckByte, MesAckByte,
                                    MesEndByte};
        EXPECT_EQ(rec.written, expect);
    }
    {
        // A right CRC with a wrong sequence number is resent too; five bad reads end it.
        FakeTransmitter rec(6);
        rec.badReads[2] = 5;
        rec.badByte = 256;
        TRetrieveMESData t(rec);
        const TMesTransfer x = t.ReceivePacks(1536);
        EXPECT_FALSE(x.Complete());
        EXPECT_EQ(x.PacksReceived, 2);
        EXPECT_EQ(rec.written.back(), MesEndByte);
        EXPECT_EQ(std::count(rec.written.begin(), rec.written.end(), MesResendByte), 4);
        EXPECT_EQ(MesTransferOutcome(x), QStringLiteral("MES data incomplete: 2 of 6 packs received"));
    }
}

TEST(RetrieveMESDataTest, NoStartEchoSendsNothingMore) {
    FakeTransmitter rec(6);
    rec.echoStart = false;
    TRetrieveMESData t(rec);
    const TMesTransfer x = t.ReceivePacks(1536);
    EXPECT_FALSE(x.Started);
    EXPECT_EQ(rec.written, (std::vector<uint8_t>{MesStartByte}));
    EXPECT_EQ(MesTransferOutcome(x), QStringLiteral("MES retrieval failed: no answer from the recorder"));
    EXPECT_TRUE(t.Records(256).empty());
}

TEST(RetrieveMESDataTest, CancelEndsWithTheEndByte) {
    FakeTransmitter rec(6);
    TRetrieveMESData t(rec);
    int packs = 0;
    const TMesTransfer x = t.ReceivePacks(1536, [&](int k, int) { packs = k; }, [&] { return packs >= 3; });
    EXPECT_TRUE(x.Cancelled);
    EXPECT_EQ(x.PacksReceived, 3);
    EXPECT_EQ(rec.written.back(), MesEndByte);
}

TEST(RetrieveMESDataTest, RecordsRunAcrossPacksAndSkipPack85sFirstByte) {
    // 87 packs: 87 x 256 - 1 = 22271 stream bytes, 3711 whole records.
    FakeTransmitter rec(87);
    TRetrieveMESData t(rec);
    ASSERT_TRUE(t.ReceivePacks(87 * 256).Complete());
    const std::vector<TMesRecord> all = t.Records(100000);
    ASSERT_EQ(all.size(), 3711u);
    for (std::size_t r = 0; r < all.size(); ++r)
        for (std::size_t b = 0; b < 6; ++b)
            ASSERT_EQ(all[r][b], streamByte(6 * r + b)) << "record " << r;
    // Record 42 starts at data byte 252 of pack 0: 4 bytes from it, 2 from pack 1.
    EXPECT_EQ(all[42][3], rec.packs[0][255]);
    EXPECT_EQ(all[42][4], rec.packs[1][0]);
    // The record over the end of pack 84 takes pack 85's data bytes 1 and 2.
    // Pack 84 ends at stream byte 85 x 256 - 1 = 21759; record 3626 covers 21756..21761.
    EXPECT_EQ(all[3626][4], rec.packs[85][1]);
    EXPECT_EQ(all[3626][5], rec.packs[85][2]);
    // Never more than the recorder stored.
    EXPECT_EQ(t.Records(10).size(), 10u);
    EXPECT_EQ(t.Records(0).size(), 0u);
}

TEST(RetrieveMESDataTest, FilesBesideTheMeasurement) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mid = dir.filePath(QStringLiteral("V0033_2.MID"));
    QString error;
    ASSERT_TRUE(WriteMesFiles({TMesRecord{1, 2, 3, 4, 5, 255}, TMesRecord{0, 0, 0, 0, 0, 16}}, mid, error))
        << error.toStdString();
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("V0033_2.DAM"))),
              QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n255\r\n0\r\n0\r\n0\r\n0\r\n0\r\n16\r\n"));
    // Twelve hexadecimal digits, last byte first.
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("V0033_2.MES"))),
              QByteArray("FF0504030201\r\n100000000000\r\n"));

    // An unwritable place leaves earlier files as they were.
    EXPECT_FALSE(WriteMesFiles({TMesRecord{}}, dir.filePath(QStringLiteral("none/V0033_2.MID")), error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
