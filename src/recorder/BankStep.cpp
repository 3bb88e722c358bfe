/*
 * Works out where a recorder's memory banks end and how many bytes the raw reader passes over
 * there. SelectBankStep picks a rule from model and firmware, and BankEndsOf puts the numbers to
 * it. BankEndByteCount and BankEndOffsets then work from that result, the latter together with a
 * download plan. The functions keep no state, but the model is used as a table index without a
 * test, so it must be a valid one.
 */
#include "recorder/BankStep.h"

#include "link/DownloadPlan.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool isOneOf(TLoggerType m, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), static_cast<int>(m)) != models.end();
}

bool isThreeAxisModel(TLoggerType m) {
    // Relies on the numbering of the models: a type numbered between these two counts as
    // three-axis as well.
    return m >= KvoTiltNr && m <= KvoOrsoltNr;
}

} // namespace

bool UsesBank64KMap(const TRawReaderSetup& Setup) {
    return FirmwareAtLeast(Setup.Firmware, LoggerBank64KMinFirmware[Setup.Model]);
}

// The first match wins, so the order of the tests is part of the rule.
TBankStep SelectBankStep(const TRawReaderSetup& Setup) {
    const TLoggerType m = Setup.Model;
    // Model 32 downloads through the linear map: its memory has no bank-end bytes.
    if (isOneOf(m, {15, 23, 25, 26, 29, 31, 32}))
        return TBankStep::None;
    const bool isLogic = isOneOf(m, {9, 10, 14});
    const bool isSound = m == KvoSonicNr || m == KvoYelkaNr;
    if (UsesBank64KMap(Setup)) {
        if (m == KvoBrivoNr || m == KvoPelorNr)
            return TBankStep::TwoTrailer64K;
        if (isOneOf(m, {0, 6, 11, 12}))
            return TBankStep::OneTrailer64K;
        if (isLogic)
            return TBankStep::Logic64K;
        if (isSound)
            return TBankStep::Sound;
        if (isThreeAxisModel(m))
            return TBankStep::ThreeD;
        // This answer and the next hold for the 64K map only; the tests for the older map do not
        // single these models out.
        if (m == KvoVeskNr)
            return TBankStep::None;
        if (m == KvoTarvoNr)
            return TBankStep::Model4;
        return TBankStep::Regular;
    }
    if (isLogic)
        return TBankStep::Logic;
    if (isSound)
        return TBankStep::Sound;
    if (isThreeAxisModel(m))
        return TBankStep::ThreeD;
    // The burst flag counts on the older map only; with the 64K map, model 0 has already been
    // given OneTrailer64K.
    if (m == MoorlinMiniNr && Setup.Type0BurstFirmware)
        return TBankStep::Burst;
    return TBankStep::Regular;
}

TBankEnds BankEndsOf(const TRawReaderSetup& Setup) {
    const TLoggerType m = Setup.Model;
    const bool bank64K = UsesBank64KMap(Setup);
    const int32_t firstBankSize = LoggerTypeTable[m].FirstBankSize;
    const int32_t firstBankSize64K = LoggerFirstBankSize64K[m];
    TBankEnds e;
    // Leaves Read at its default, Fixed.
    auto fixed = [&e](int32_t FirstEnd, int FirstBytes, int32_t LaterEnd, int LaterBytes) {
        e.Banked = true;
        e.FirstEnd = FirstEnd;
        e.FirstBytes = FirstBytes;
        e.LaterEnd = LaterEnd;
        e.LaterBytes = LaterBytes;
    };
    auto upToTwo = [&e](int32_t FirstEnd, int32_t LaterEnd, int Grid) {
        e.Banked = true;
        e.Read = TBankEndRead::UpToTwo;
        e.FirstEnd = FirstEnd;
        e.LaterEnd = LaterEnd;
        // Two is the most this rule reads; how many it really is depends on where the reader's
        // step point falls.
        e.FirstBytes = e.LaterBytes = 2;
        e.StepGrid = Grid;
    };
    // Model 7 above firmware 9 is read by its GPS stream, which looks at its count after every
    // byte and skips the two bytes after each bank's data; below, the general reader's regular
    // step reads its memory.
    if (m == KvoGPSNr && Setup.Firmware > 9) {
        fixed(bank64K ? firstBankSize64K : firstBankSize, 2, bank64K ? 65533 : 32765, 2);
        return e;
    }
    switch (SelectBankStep(Setup)) {
    case TBankStep::None:
        break;
    case TBankStep::Regular: {
        const bool model6Old = m == KvoCTDNr && Setup.Firmware < 8;
        // Two old firmwares close bank 1 earlier than the table says: 32370 and 32292.
        const int32_t f = (m == MoorlinGTnr && Setup.Firmware < 2) ? 32370 : model6Old ? 32292 : firstBankSize;
        const bool twoAfterFirst = m == MoorlinMiniNr || (m == KvoCTDNr && !model6Old) || m == KvoPRNr ||
                                   m == KvoCompassNr;
        // A later bank closes at count 32766 and has one more byte, 32767 in all, which is the
        // 0x7fff that BankEndOffsets adds for a 32K bank.
        fixed(f, twoAfterFirst ? 2 : 0, 32766, 1);
        break;
    }
    case TBankStep::Logic:
        // The rule reads up to its end + 2, so taking 2 off here makes bank 1 end exactly at the
        // table's size.
        upToTwo(firstBankSize - 2, 32765, 0);
        break;
    case TBankStep::Logic64K:
        upToTwo(firstBankSize64K - 2, 65533, 0);
        break;
    case TBankStep::Burst:
        fixed(32558, 0, 32766, 1);
        break;
    case TBankStep::TwoTrailer64K:
        fixed(firstBankSize64K - 2, 2, 65534, 0);
        break;
    case TBankStep::OneTrailer64K:
        fixed(firstBankSize64K - 2, 1, 65534, 0);
        break;
    case TBankStep::Model4:
        fixed(65214, 2, 0, 0);
        // The zeros given for later banks are never used as an end: BankEndByteCount answers 0 for
        // those banks before it looks at them.
        e.OnlyFirst = true;
        break;
    case TBankStep::Sound:
        // The byte counts stay 0 here, which does not mean that nothing is skipped:
        // BankEndByteCount returns nullopt for this rule.
        e.Banked = true;
        e.Read = TBankEndRead::Filler;
        e.FirstEnd = bank64K ? firstBankSize64K : firstBankSize;
        e.LaterEnd = bank64K ? 65533 : 32765;
        break;
    case TBankStep::ThreeD: {
        // The same numbers serve both memory maps; the 64K table is not used for these models.
        const int32_t f = (m == KvoMagneticNr && Setup.Firmware < 5) ? 64960 : firstBankSize;
        // The step runs after every three bytes of the three- and six-byte groups; model 18's
        // magnetometer group of four bytes has it after its third and fourth.
        upToTwo(f - 2, 65533, m == KvoCompTiltNr ? 0 : 3);
        break;
    }
    }
    return e;
}

std::optional<int> BankEndByteCount(const TBankEnds& Ends, std::size_t Bank) {
    // Zero says that surely nothing is skipped, while nullopt says that the number cannot be told
    // from the rule alone.
    if (!Ends.Banked || (Bank > 0 && Ends.OnlyFirst))
        return 0;
    switch (Ends.Read) {
    case TBankEndRead::Fixed:
        return Bank == 0 ? Ends.FirstBytes : Ends.LaterBytes;
    case TBankEndRead::UpToTwo: {
        if (Ends.StepGrid <= 0)
            return std::nullopt;
        // The first step point at or past the end: the bytes from there to End + 2.
        const int64_t end = Bank == 0 ? Ends.FirstEnd : Ends.LaterEnd;
        // Rounds the end up to the next step point. With a grid of 3, end 65533 gives 65535 and no
        // byte is left; end 64958 gives 64959 and one is left; an end divisible by 3 leaves two.
        const int64_t at = (end + Ends.StepGrid - 1) / Ends.StepGrid * Ends.StepGrid;
        return static_cast<int>(std::max<int64_t>(end + 2 - at, 0));
    }
    case TBankEndRead::Filler:
        break;
    }
    return std::nullopt;
}

std::vector<int64_t> BankEndOffsets(const TDownloadPlan& Plan, const TBankEnds& Ends) {
    std::vector<int64_t> ends;
    // A plan without bank-end blocks stops here too, which front() and back() below depend on.
    if (!Ends.Banked || (Plan.Map != TDownloadMap::Bank32K && Plan.Map != TDownloadMap::Bank64K) ||
        Plan.BankEndBlocks.empty())
        return ends;
    ends.reserve(Plan.BankEndBlocks.size() + 1);
    if (Ends.Read == TBankEndRead::UpToTwo) {
        int64_t end = Ends.FirstEnd + 2;
        // Runs once more than there are blocks, for the last bank, which has no bank-end block.
        // With a LaterEnd of 32765 the ends lie 32767 apart.
        for (std::size_t k = 0; k <= Plan.BankEndBlocks.size(); ++k, end += Ends.LaterEnd + 2)
            ends.push_back(end);
        return ends;
    }
    for (const int block : Plan.BankEndBlocks)
        ends.push_back(Plan.BlockStart(block));
    // Without a first bank end in the plan, the start of the first block stands.
    if (Plan.FirstBankEnd > 0)
        ends.front() = Plan.FirstBankEnd;
    ends.push_back(ends.back() + (Plan.Map == TDownloadMap::Bank64K ? 0xffff : 0x7fff));
    return ends;
}
