// The readers against the bank-end rule: for every model and every firmware level at which its
// memory map, ID layout or bank step changes, a full 1 MB memory whose bank-end bytes carry
// marks goes through the reader that converts it (the general reader's bank step, or the GPS
// stream of model 7 above firmware 9), and the bytes it skips are the rule's (BankEndsOf),
// bank by bank. Then bank ends worked by hand for models whose real records do not land on them.
#include "conversion/GpsConversion.h"
#include "conversion/RawReader.h"
#include "link/DownloadPlan.h"
#include "platform/TextFile.h"
#include "recorder/BankStep.h"
#include "support/RawFileBuilder.h"

#include "recsim/Blocks.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kBanks = 32;
constexpr uint8_t kData = 7; // every record byte; bank-end bytes are marked 100 and up

// Where a bank ended in the stream and the bytes skipped just before that.
struct Skip {
    int64_t end = 0;
    int bytes = 0; // -1: as many as the records leave (not fixed by the rule)
};

std::string text(const std::vector<Skip>& skips) {
    std::string out;
    for (const Skip& s : skips)
        out += std::to_string(s.end) + "-" + std::to_string(s.bytes) + " ";
    return out;
}

uint8_t mark(std::size_t bank, int64_t byteInEnd) {
    return static_cast<uint8_t>(100 + (bank * 3 + static_cast<std::size_t>(byteInEnd)) % 150);
}

struct Level {
    TRawReaderSetup setup;
    bool oldLayout = false;
    std::string label;
};

// The conversion that reads the memory: model 7 above firmware 9 goes through the GPS stream.
bool readByGpsStream(const TRawReaderSetup& s) {
    return s.Model == KvoGPSNr && s.Firmware > 9;
}

// Every model the general conversion or the GPS stream reads in banks, at the first firmware of
// every run of levels that share the step, the memory map, the ID layout and the download's
// first bank end, and with model 0's burst firmware.
std::vector<Level> levels() {
    std::vector<Level> out;
    for (int m = 0; m < LoggerTypeCount; ++m) {
        const auto model = static_cast<TLoggerType>(m);
        if (LoggerTypeTable[model].MemoryBytes <= 0)
            continue;
        for (const bool burst : {false, true}) {
            if (burst && model != MoorlinMiniNr)
                continue;
            std::tuple<int, bool, bool, bool, int> last{-1, false, false, false, -1};
            for (int fw = 0; fw <= 25; ++fw) {
                const TRawReaderSetup setup{model, static_cast<uint8_t>(fw), burst};
                const TBankStep step = SelectBankStep(setup);
                if (step == TBankStep::None && !readByGpsStream(setup))
                    continue;
                const bool oldLayout = recsim::OldRidLength(m, fw) != 0;
                const TDownloadPlan plan = ComputeDownloadPlan(model, setup.Firmware, m, oldLayout, 0);
                const std::tuple<int, bool, bool, bool, int> key{static_cast<int>(step),
                                                                 UsesBank64KMap(setup), oldLayout,
                                                                 readByGpsStream(setup), plan.FirstBankEnd};
                if (key == last)
                    continue;
                last = key;
                out.push_back({setup, oldLayout,
                               "model " + std::to_string(m) + " firmware " + std::to_string(fw) +
                                   (burst ? " burst" : "") + (oldLayout ? " older ID layout" : "")});
            }
        }
    }
    return out;
}

// The rule's bank ends for records that fill each bank up to where its reader looks: the count
// FirstEnd closes bank 1 and LaterEnd each later one, the fixed bytes after it; a 3-axis step
// looks every three bytes and skips up to End + 2; the sound filler runs to a 256-byte boundary.
std::vector<Skip> ruleSkips(const Level& l, const TBankEnds& e) {
    std::vector<Skip> out;
    int64_t bankStart = 0;
    // A full 1 MB memory: 32 banks of the older map, 16 of the newer.
    const std::size_t banks = UsesBank64KMap(l.setup) ? kBanks / 2 : kBanks;
    for (std::size_t k = 0; k < banks; ++k) {
        if (k > 0 && e.OnlyFirst)
            break;
        const int64_t end = k == 0 ? e.FirstEnd : e.LaterEnd;
        const std::optional<int> bytes = BankEndByteCount(e, k);
        switch (e.Read) {
        case TBankEndRead::Fixed:
            out.push_back({bankStart + end + *bytes, *bytes});
            break;
        case TBankEndRead::UpToTwo:
            out.push_back({bankStart + end + 2, bytes.value_or(-1)});
            break;
        case TBankEndRead::Filler: {
            // Filler from the count to the next 256-byte boundary: 192 in bank 1 of the older
            // map, 210 in the newer, 255 in later banks.
            const int64_t boundary = k > 0 ? 255 : UsesBank64KMap(l.setup) ? 210 : 192;
            const int n = static_cast<int>(((boundary - end) % 256 + 256) % 256);
            out.push_back({bankStart + end + n, n});
            break;
        }
        }
        bankStart = out.back().end;
    }
    return out;
}

// The memory: record bytes, and the bank-end bytes of the rule marked (the last two before each
// bank's end where the records decide how many).
std::vector<uint8_t> memory(const std::vector<Skip>& skips, int64_t tail) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(skips.back().end + tail), kData);
    for (std::size_t k = 0; k < skips.size(); ++k) {
        const int n = skips[k].bytes < 0 ? 2 : skips[k].bytes;
        for (int i = 0; i < n; ++i)
            bytes[static_cast<std::size_t>(skips[k].end - n + i)] = mark(k, i);
    }
    return bytes;
}

// What the general reader skips: records of three bytes (two where the bank's end needs them,
// so that the count lands on it; always three for a 3-axis step, which looks every three),
// each followed by the bank step. Marks read into a record are counted.
std::vector<Skip> generalReaderSkips(const QString& raw, const QString& dac, const TRawReaderSetup& setup,
                                     const TBankEnds& e, int& marksInRecords, std::vector<int>& lastMarks) {
    TRawInput input;
    EXPECT_TRUE(input.open(raw)) << input.errorText().toStdString();
    TextWriter listing;
    EXPECT_TRUE(listing.open(dac));
    TRawReaderState s;
    TRawReader reader(s, input, listing, setup);
    const bool everyThree = e.Read == TBankEndRead::UpToTwo && e.StepGrid == 3;
    std::vector<Skip> out;
    while (!reader.AtEnd()) {
        const int32_t end = s.DacSectionNumber == 1 ? e.FirstEnd : e.LaterEnd;
        const int32_t left = end - s.RawByteCount;
        const bool two = !everyThree && (left == 2 || left == 4);
        if (!(two ? reader.ReadRawGroup2(false) : reader.ReadRawGroup3(false)))
            break;
        for (int i = 0; i < (two ? 2 : 3); ++i)
            marksInRecords += s.RawBytes[static_cast<std::size_t>(i)] != kData ? 1 : 0;
        const int64_t before = input.LineNumber();
        const int32_t section = s.DacSectionNumber;
        reader.BankStep();
        if (s.DacSectionNumber != section) {
            out.push_back({input.LineNumber(), static_cast<int>(input.LineNumber() - before)});
            lastMarks.push_back(s.BankEndByte);
        } else {
            EXPECT_EQ(input.LineNumber(), before) << "bytes skipped without a bank switch at " << before;
        }
    }
    EXPECT_TRUE(listing.close());
    return out;
}

// What the GPS stream skips: it is read byte by byte.
std::vector<Skip> gpsStreamSkips(const QString& raw, uint8_t firmware, int& marksInRecords) {
    TRawInput input;
    EXPECT_TRUE(input.open(raw)) << input.errorText().toStdString();
    TGpsByteStream stream(input, nullptr, GpsBankSizes(firmware));
    std::vector<Skip> out;
    for (;;) {
        const int32_t bank = stream.Bank();
        const int64_t before = input.LineNumber();
        const std::optional<uint8_t> b = stream.Byte();
        if (!b)
            break;
        marksInRecords += *b != kData ? 1 : 0;
        if (stream.Bank() != bank)
            out.push_back({input.LineNumber(), static_cast<int>(input.LineNumber() - before - 1)});
    }
    return out;
}

} // namespace

TEST(BankEndReaders, EachReaderSkipsTheBytesOfItsRuleUpToTheLastBankEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raw = dir.filePath(QStringLiteral("M.DAD"));
    const QString dac = dir.filePath(QStringLiteral("M.DAC"));
    const std::vector<Level> all = levels();
    bool sawModel7Below10 = false;
    bool sawModel7Stream = false;
    for (const Level& l : all) {
        SCOPED_TRACE(l.label);
        const TBankEnds e = BankEndsOf(l.setup);
        ASSERT_TRUE(e.Banked);
        const std::vector<Skip> rule = ruleSkips(l, e);
        ASSERT_FALSE(rule.empty());
        ASSERT_GT(rule.front().end, 0);
        // A hundred records after the last bank end, which no bank end may follow.
        const std::vector<uint8_t> bytes = memory(rule, 3 * 100);
        ASSERT_TRUE(RawFileBuilder::WriteBytes(raw, bytes));

        int marksInRecords = 0;
        std::vector<int> lastMarks;
        const bool gps = readByGpsStream(l.setup);
        sawModel7Below10 |= l.setup.Model == KvoGPSNr && !gps;
        sawModel7Stream |= gps;
        const std::vector<Skip> read =
            gps ? gpsStreamSkips(raw, l.setup.Firmware, marksInRecords)
                : generalReaderSkips(raw, dac, l.setup, e, marksInRecords, lastMarks);
        // Where the records decide how many, the reader's count stands for the rule's.
        std::vector<Skip> expected = rule;
        for (std::size_t k = 0; k < expected.size() && k < read.size(); ++k)
            if (expected[k].bytes < 0)
                expected[k].bytes = read[k].bytes;
        EXPECT_EQ(text(read), text(expected));
        EXPECT_EQ(marksInRecords, 0) << "bank-end bytes read as records";
        // Each bank switch of the general reader took its own bank's last mark.
        for (std::size_t k = 0; k < read.size() && k < lastMarks.size(); ++k) {
            if (read[k].bytes <= 0 || e.Read == TBankEndRead::Filler)
                continue;
            EXPECT_EQ(lastMarks[k], bytes[static_cast<std::size_t>(read[k].end - 1)]) << "bank end " << k;
        }
    }
    EXPECT_TRUE(sawModel7Below10);
    EXPECT_TRUE(sawModel7Stream);
}

// Model 7 below firmware 10 is converted by the general reader, whose regular step closes bank 1
// when its count reaches 32366 and reads no bank-end byte there, and closes every later bank at
// 32766 with one. Its records are triples: 10788 triples make 32364, the 10789th passes 32366 at
// 32367, so bank 2's first triple is stream bytes 32367..32369; 10922 triples fill bank 2 to
// 32766 exactly, the byte at 32367 + 32766 = 65133 is skipped, and bank 3 starts at 65134.
TEST(BankEndReaders, Model7BelowFirmware10SkipsNothingAfterBank1AndOneByteLater) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<uint8_t> bytes(65134 + 30, kData);
    bytes[32367] = 1; // bank 2's first triple: 1, 2, 3
    bytes[32368] = 2;
    bytes[32369] = 3;
    bytes[65133] = 200; // the bank-end byte of bank 2
    bytes[65134] = 4;   // bank 3's first triple: 4, 5, 6
    bytes[65135] = 5;
    bytes[65136] = 6;
    ASSERT_TRUE(RawFileBuilder::WriteBytes(dir.filePath("G.DAD"), bytes));

    for (const uint8_t firmware : {uint8_t(1), uint8_t(9)}) {
        SCOPED_TRACE(int(firmware));
        TRawInput input;
        ASSERT_TRUE(input.open(dir.filePath("G.DAD")));
        TextWriter listing;
        ASSERT_TRUE(listing.open(dir.filePath("G.DAC")));
        TRawReaderState s;
        TRawReader reader(s, input, listing, {KvoGPSNr, firmware});
        std::vector<std::array<uint16_t, 3>> triples;
        while (reader.ReadRawGroup3(false)) {
            triples.push_back({s.RawBytes[0], s.RawBytes[1], s.RawBytes[2]});
            reader.BankStep();
        }
        ASSERT_TRUE(listing.close());
        ASSERT_EQ(triples.size(), 10789u + 10922u + 10u);
        EXPECT_EQ(triples[10789], (std::array<uint16_t, 3>{1, 2, 3}));
        EXPECT_EQ(triples[10789 + 10922], (std::array<uint16_t, 3>{4, 5, 6}));
        EXPECT_EQ(s.DacSectionNumber, 3);
        EXPECT_EQ(s.BankEndByte, 200);
        EXPECT_EQ(s.DacBytePosition, static_cast<int64_t>(bytes.size()));

        const TBankEnds e = BankEndsOf({KvoGPSNr, firmware});
        EXPECT_EQ(e.FirstEnd, 32366);
        EXPECT_EQ(BankEndByteCount(e, 0), std::optional<int>(0));
        EXPECT_EQ(e.LaterEnd, 32766);
        EXPECT_EQ(BankEndByteCount(e, 1), std::optional<int>(1));
        EXPECT_EQ(BankEndByteCount(e, 31), std::optional<int>(1));
    }
}

namespace {

// A bank end as the reader met it: the record during which the bank switched, the bytes it
// skipped there, and the stream offset at which the next bank's count starts.
struct BankSwitch {
    int record = 0;
    int skipped = 0;
    int64_t nextStart = 0;
};

std::string text(const std::vector<BankSwitch>& switches) {
    std::string out;
    for (const BankSwitch& s : switches)
        out += "record " + std::to_string(s.record) + " skips " + std::to_string(s.skipped) +
               ", next bank at " + std::to_string(s.nextStart) + "; ";
    return out;
}

// Stream offsets From..To, both included.
struct Span {
    int64_t from = 0;
    int64_t to = 0;
};

// A record near a bank end and the stream offsets its bytes come from, in order.
struct RecordAt {
    int record = 0;
    std::vector<Span> spans;
};

// One group of a model's record, as its converter reads it, and whether the pass's bank step
// follows it within the record.
enum class Group { Three, Four, Six };
struct GroupRead {
    Group group;
    bool stepAfter = false;
};

struct RealRecordRow {
    std::string label;
    TRawReaderSetup setup;
    std::vector<GroupRead> shape; // the record; the pass's bank step follows the last group
    std::vector<Span> skipped;    // the bank-end bytes, by hand from the rule
    std::vector<BankSwitch> switches;
    std::vector<RecordAt> around;
};

int groupSize(Group g) {
    return g == Group::Three ? 3 : g == Group::Four ? 4 : 6;
}

bool readGroup(TRawReader& Reader, Group G, bool Append) {
    switch (G) {
    case Group::Three:
        return Reader.ReadRawGroup3(Append);
    case Group::Four:
        return Reader.ReadRawGroup4(Append);
    case Group::Six:
        return Reader.ReadRawGroup6(Append);
    }
    return false;
}

} // namespace

// The bank ends of two models worked by hand with their real records, so that a record's size
// decides where the count stands when the step looks: the count overshoots the end, or the end
// falls inside a record. Every record byte holds its stream offset modulo 251 and the bank-end
// bytes hold 251 and up, so a record that takes a bank-end byte, or loses a byte of its own to
// the step, reads other values than its offsets'.
//
// Model 2 from firmware 16 (the 64K map; first bank size 65216): its records are triples, the
// step follows each. Bank 1 closes when the count reaches 65216 - 2 = 65214: 65214 / 3 = 21738
// triples (records 0..21737) land on it exactly, the step reads the two bytes 65214 and 65215,
// bank 2 starts at 65216. A later bank closes at a count of 65534 or more with no byte: 21844
// triples make 65532, the 21845th reaches 65535, so bank 2 holds records 21738..43582 and bank
// 3 starts at 65216 + 65535 = 130751 (record 43583), bank 4 at 130751 + 65535 = 196286
// (record 43583 + 21845 = 65428).
//
// Model 18 at firmware 6 (the 64K map from firmware 1; first bank size 64960): a full record is
// 13 bytes, the first group of 3, the step, the accelerometer's 6 with the 3-axis step after
// its 3rd and 6th byte, the magnetometer's 4 with it after its 3rd and 4th, and the pass's
// step; so the step looks at record offsets 3, 6, 9, 12 and 13. It closes bank 1 at a count of
// 64960 - 2 = 64958 or more, reading only the bytes at counts 64958 and 64959 that it meets:
// record 4996 starts at 13 * 4996 = 64948, its step points are 64951, 64954, 64957 (below) and
// 64960, past both, so no byte is skipped and bank 2 starts at 64960 with the record's last
// byte. A later bank closes at 65533 and reads the bytes at counts 65533 and 65534: bank 2's
// count 65533 is offset 64960 + 65533 = 130493 = 13 * 10037 + 12, record 10037's step point
// after its 12th byte, so 130493 and 130494 are skipped, the record's last byte is 130495 and
// bank 3 starts there; the records now start 2 further on (record 10038 at 130496). Bank 3's
// count 65533 is offset 130495 + 65533 = 196028 = 130496 + 13 * 5040 + 12, record 15078's
// point after its 12th byte: 196028 and 196029 are skipped, bank 4 starts at 196030, where
// record 15078's last byte lies.
TEST(BankEndReaders, RealRecordsOfModels2And18SkipTheHandWorkedBytes) {
    const std::vector<RealRecordRow> rows = {
        {"model 2 firmware 16, triples",
         {KvoBrivoNr, 16},
         {{Group::Three}},
         {{65214, 65215}},
         {{21737, 2, 65216}, {43582, 0, 130751}, {65427, 0, 196286}},
         {{21737, {{65211, 65213}}},
          {21738, {{65216, 65218}}},
          {43582, {{130748, 130750}}},
          {43583, {{130751, 130753}}},
          {65427, {{196283, 196285}}},
          {65428, {{196286, 196288}}}}},
        {"model 18 firmware 6, 13-byte records",
         {KvoCompTiltNr, 6},
         {{Group::Three, true}, {Group::Six}, {Group::Four}},
         {{130493, 130494}, {196028, 196029}},
         {{4996, 0, 64960}, {10037, 2, 130495}, {15078, 2, 196030}},
         {{4996, {{64948, 64960}}},
          {4997, {{64961, 64973}}},
          {10037, {{130481, 130492}, {130495, 130495}}},
          {10038, {{130496, 130508}}},
          {15078, {{196016, 196027}, {196030, 196030}}},
          {15079, {{196031, 196043}}}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raw = dir.filePath(QStringLiteral("M.DAD"));
    const QString dac = dir.filePath(QStringLiteral("M.DAC"));
    for (const RealRecordRow& row : rows) {
        SCOPED_TRACE(row.label);
        int recordSize = 0;
        for (const GroupRead& g : row.shape)
            recordSize += groupSize(g.group);
        // Twenty whole records after the last one worked by hand.
        const int64_t size = row.around.back().spans.back().to + 1 + 20 * recordSize;
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
        for (int64_t i = 0; i < size; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i % 251);
        uint8_t mark = 251;
        std::vector<uint8_t> recordBytes; // the stream without the bank-end bytes
        for (int64_t i = 0, k = 0; i < size; ++i) {
            while (k < static_cast<int64_t>(row.skipped.size()) && i > row.skipped[k].to)
                ++k;
            if (k < static_cast<int64_t>(row.skipped.size()) && i >= row.skipped[k].from)
                bytes[static_cast<std::size_t>(i)] = mark++;
            else
                recordBytes.push_back(bytes[static_cast<std::size_t>(i)]);
        }
        ASSERT_TRUE(RawFileBuilder::WriteBytes(raw, bytes));

        TRawInput input;
        ASSERT_TRUE(input.open(raw)) << input.errorText().toStdString();
        TextWriter listing;
        ASSERT_TRUE(listing.open(dac));
        TRawReaderState s;
        TRawReader reader(s, input, listing, row.setup);
        std::vector<std::vector<uint8_t>> records;
        std::vector<BankSwitch> switches;
        std::vector<int> lastBankEndBytes;
        while (!reader.AtEnd()) {
            const int64_t before = input.LineNumber();
            const int32_t section = s.DacSectionNumber;
            std::vector<uint8_t> record;
            bool whole = true;
            for (const GroupRead& g : row.shape) {
                whole = readGroup(reader, g.group, &g != &row.shape.front());
                if (!whole)
                    break;
                for (int i = 0; i < groupSize(g.group); ++i)
                    record.push_back(static_cast<uint8_t>(s.RawBytes[static_cast<std::size_t>(i)]));
                if (g.stepAfter)
                    reader.BankStep();
            }
            ASSERT_TRUE(whole) << "the stream ended inside record " << records.size();
            reader.BankStep();
            if (s.DacSectionNumber != section) {
                switches.push_back({static_cast<int>(records.size()),
                                    static_cast<int>(input.LineNumber() - before - recordSize),
                                    input.LineNumber() - s.RawByteCount});
                lastBankEndBytes.push_back(s.BankEndByte);
            }
            records.push_back(std::move(record));
        }
        ASSERT_TRUE(listing.close());

        EXPECT_EQ(text(switches), text(row.switches));
        EXPECT_EQ(s.DacSectionNumber, static_cast<int32_t>(row.switches.size()) + 1);
        EXPECT_EQ(s.DacBytePosition, size);
        // The last bank-end byte read at each switch: the mark of that bank's end, or, where it
        // skips none, still the one before.
        std::vector<int> expectedLast;
        int last = 0;
        for (const BankSwitch& b : row.switches) {
            if (b.skipped > 0)
                last = bytes[static_cast<std::size_t>(b.nextStart - 1)];
            expectedLast.push_back(last);
        }
        EXPECT_EQ(lastBankEndBytes, expectedLast);
        for (const RecordAt& r : row.around) {
            SCOPED_TRACE("record " + std::to_string(r.record));
            std::vector<uint8_t> expected;
            for (const Span& sp : r.spans)
                for (int64_t i = sp.from; i <= sp.to; ++i)
                    expected.push_back(bytes[static_cast<std::size_t>(i)]);
            ASSERT_LT(static_cast<std::size_t>(r.record), records.size());
            EXPECT_EQ(records[static_cast<std::size_t>(r.record)], expected);
        }
        // Every record byte read is the stream's next one but for the bank-end bytes.
        std::vector<uint8_t> read;
        for (const std::vector<uint8_t>& r : records)
            read.insert(read.end(), r.begin(), r.end());
        EXPECT_TRUE(read == recordBytes) << "the records read other bytes than the stream's records";
    }
}
