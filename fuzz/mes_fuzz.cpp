// The MES pack transfer against a port whose answers are the input: the start echo, then
// whatever bytes come for each pack read (good packs, damaged ones, short ones, nothing). The
// transfer's checks and the record walk must keep to what really arrived.
//
// Input: flags (bit 0: write the files, bit 1: cancel after the packs of the next byte), the
// stored packet count (word), the cancel count, then the bytes the recorder sends, in order;
// each read takes the next bytes, as many as it asks for while there are any.
// Checks:
//   - the PC's bytes keep the protocol: the start, then (after a right echo) an acknowledge, a
//     resend request only after a failed read (at most four a pack), an acknowledge after each
//     accepted pack, the end byte last; nothing after a wrong or missing echo;
//   - every accepted pack passes the pack check at its number, never more packs than the
//     count asks for (at most 341);
//   - the records are the packs' data walked in order (pack 85 from its second byte), whole
//     ones only, never more than stored; "Done" only for a complete transfer;
//   - the files hold exactly those records.
#include "FuzzSupport.h"

#include "core/Checksums.h"
#include "live/RetrieveMESData.h"

#include "recsim/Mes.h"

#include <algorithm>

namespace {

class InputPort final : public IMesPort {
public:
    explicit InputPort(FuzzInput& In) : in_(In) {}
    void Purge() override {}
    bool Write(uint8_t Byte) override {
        written.push_back(Byte);
        return true;
    }
    std::size_t Read(std::span<uint8_t> Data) override {
        const std::span<const uint8_t> got = in_.Take(Data.size());
        std::copy(got.begin(), got.end(), Data.begin());
        return got.size();
    }
    std::vector<uint8_t> written;

private:
    FuzzInput& in_;
};

std::size_t countOf(const std::vector<uint8_t>& v, uint8_t b) {
    return static_cast<std::size_t>(std::count(v.begin(), v.end(), b));
}

std::size_t lineCount(const std::vector<uint8_t>& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n')
            ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    FuzzInput in(Data, Size);
    const uint8_t flags = in.Byte();
    const int32_t count = in.Word();
    const int cancelAfter = in.Byte();
    const bool cancel = (flags & 2) != 0;

    InputPort port(in);
    TRetrieveMESData retrieval(port);
    int progressed = 0;
    const TMesTransfer t = retrieval.ReceivePacks(
        count * 6, [&](int k, int n) {
            FUZZ_CHECK(k == progressed + 1 && n == MesPacksFor(count * 6), "progress out of order");
            progressed = k;
        },
        [&] { return cancel && progressed >= cancelAfter; });

    const std::vector<uint8_t>& w = port.written;
    FUZZ_CHECK(!w.empty() && w.front() == MesStartByte, "the transfer does not open with the start byte");
    if (!t.Started) {
        FUZZ_CHECK(w.size() == 1, "bytes sent after a missing start echo");
        FUZZ_CHECK(retrieval.Packs().empty(), "packs without a start");
    } else {
        FUZZ_CHECK(w[1] == MesAckByte && w.back() == MesEndByte, "acknowledge or end byte missing");
        FUZZ_CHECK(countOf(w, MesAckByte) == 1 + static_cast<std::size_t>(t.PacksReceived), "acknowledges");
        FUZZ_CHECK(countOf(w, MesEndByte) == 1, "end bytes");
        FUZZ_CHECK(countOf(w, MesResendByte) <= 4 * (static_cast<std::size_t>(t.PacksReceived) + 1), "resends");
        FUZZ_CHECK(t.PacksExpected == MesPacksFor(count * 6) && t.PacksExpected <= MesMaxPacks, "packs expected");
    }
    FUZZ_CHECK(t.PacksReceived <= t.PacksExpected, "more packs than asked for");
    FUZZ_CHECK(retrieval.Packs().size() == static_cast<std::size_t>(t.PacksReceived), "packs kept");
    std::vector<uint8_t> stream;
    for (std::size_t k = 0; k < retrieval.Packs().size(); ++k) {
        const TMesPack& p = retrieval.Packs()[k];
        FUZZ_CHECK(CheckMesPack(p, MesPackSize, static_cast<int>(k)), "pack " + std::to_string(k) + " fails its check");
        stream.insert(stream.end(), p.begin() + (k == 85 ? 1 : 0), p.begin() + MesPackDataBytes);
    }
    FUZZ_CHECK((MesTransferOutcome(t) == QStringLiteral("Done")) == t.Complete(), "outcome");

    const std::vector<TMesRecord> records = retrieval.Records(count);
    FUZZ_CHECK(records.size() == std::min<std::size_t>(static_cast<std::size_t>(count), stream.size() / 6),
               std::to_string(records.size()) + " records of " + std::to_string(stream.size()) + " bytes");
    for (std::size_t r = 0; r < records.size(); ++r)
        FUZZ_CHECK(std::equal(records[r].begin(), records[r].end(), stream.begin() + static_cast<std::ptrdiff_t>(6 * r)),
                   "record " + std::to_string(r) + " is not the stream's");

    if (flags & 1) {
        ClearFuzzDir();
        QString error;
        FUZZ_CHECK(WriteMesFiles(records, FuzzDir() + QStringLiteral("/V0033_1.MID"), error), error.toStdString());
        FUZZ_CHECK(lineCount(ReadFuzzFile(FuzzDir() + QStringLiteral("/V0033_1.DAM"))) == 6 * records.size(), "DAM lines");
        FUZZ_CHECK(lineCount(ReadFuzzFile(FuzzDir() + QStringLiteral("/V0033_1.MES"))) == records.size(), "MES lines");
    }
    if (FuzzVerbose())
        std::fprintf(stderr, "%d of %d packs, %zu records\n", t.PacksReceived, t.PacksExpected, records.size());
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    // The recorder's side as the simulator sends it: echo, then the packs of the store.
    auto transfer = [](uint8_t flags, int records, std::vector<std::vector<uint8_t>> packs, uint8_t echo = MesStartByte) {
        std::vector<uint8_t> s{flags, static_cast<uint8_t>(records & 0xFF), static_cast<uint8_t>(records >> 8), 0, echo};
        for (const auto& p : packs)
            s.insert(s.end(), p.begin(), p.end());
        return s;
    };
    auto packsOf = [](int records, int packs) {
        const std::vector<uint8_t> store = recsim::MesPattern(records);
        std::vector<std::vector<uint8_t>> out;
        for (int k = 0; k < packs; ++k)
            out.push_back(recsim::MesPack(store, k));
        return out;
    };
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"empty-store", transfer(1, 0, {})});
    seeds.push_back({"one-pack", transfer(1, 10, packsOf(10, 1))});
    seeds.push_back({"six-packs", transfer(1, 256, packsOf(256, 6))});
    // 3700 records: 22,200 bytes, 87 packs, across pack 85's skipped byte.
    seeds.push_back({"across-pack-85", transfer(1, 3700, packsOf(3700, 87))});
    {
        auto p = packsOf(256, 6);
        auto bad = p[1];
        bad[10] ^= 0x40; // the CRC fails
        p.insert(p.begin() + 1, {bad, bad});
        seeds.push_back({"bad-crc-resent", transfer(1, 256, p)});
    }
    {
        auto p = packsOf(256, 6);
        auto wrong = p[2];
        wrong[256] ^= 1; // right CRC, wrong sequence
        p.erase(p.begin() + 2, p.end());
        p.insert(p.end(), 5, wrong);
        seeds.push_back({"five-bad-sequences", transfer(1, 256, p)});
    }
    {
        auto p = packsOf(256, 3);
        p.back().resize(200); // the line stops in pack 3
        seeds.push_back({"short-last-pack", transfer(1, 256, p)});
    }
    seeds.push_back({"wrong-echo", transfer(1, 256, packsOf(256, 6), 0x00)});
    seeds.push_back({"no-echo", {1, 0, 1, 0}});
    {
        auto s = transfer(3, 256, packsOf(256, 6));
        s[3] = 2; // cancelled after two packs
        seeds.push_back({"cancel-after-two", s});
    }
    seeds.push_back({"count-over-341-packs", transfer(0, 65535, packsOf(65535, 4))});
    return seeds;
}
