// The GPS recorder's acquisitions read from any byte stream: one acquisition after another
// until the bytes end. Each gives at most one .POS line and at most six code records.
#include "FuzzSupport.h"

#include "conversion/GpsCodes.h"
#include "platform/TextFile.h"

#include <QBuffer>

// The first draws from the input set the layout, and what is left is the byte stream. Output goes
// to memory buffers, so no scratch directory is needed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    FuzzInput in(Data, Size);
    TGpsLayout layout;
    layout.Joined = in.Bool();
    layout.Separator = in.Bool() ? QChar(u' ') : QChar(u'\t');
    layout.Format.NS = in.Byte();
    layout.Format.EW = in.Byte();
    layout.Format.BK = in.Byte();
    layout.Format.LK = in.Byte();
    // Tmode is held to 0 to 3, while the other format bytes and DigitalFilter take any byte value.
    layout.Format.Tmode = static_cast<uint8_t>(in.Below(4));
    layout.DigitalFilter = in.Byte();

    QBuffer gpsBuf, agfBuf, posBuf;
    for (QBuffer* b : {&gpsBuf, &agfBuf, &posBuf})
        b->open(QIODevice::WriteOnly);
    // Declared after the buffers, so the writers are destroyed before the devices they point to.
    TextWriter gps, agf, pos;
    gps.open(&gpsBuf);
    agf.open(&agfBuf);
    pos.open(&posBuf);

    // An empty optional marks the end of the stream, which no byte value could do.
    const auto next = [&in]() -> std::optional<uint8_t> {
        if (in.Left() == 0)
            return std::nullopt;
        return in.Byte();
    };
    int acquisitions = 0;
    while (in.Left() > 0) {
        // Taking the start byte here shortens the input on each pass, so the loop ends even if the
        // reader takes nothing more.
        const uint8_t start = in.Byte();
        const TGpsAcquisitionResult r = ReadGpsAcquisition(start, next, layout, 1, uint32_t(++acquisitions),
                                                           "01.03.24", "10:00:00", &gps, &agf, &pos);
        FUZZ_CHECK(r.CodeRecords <= 6, "more than six codes in one acquisition");
        FUZZ_CHECK(r.GoodCodes <= r.CodeRecords, "more good codes than codes");
        FUZZ_CHECK(r.HadCodes == (r.CodeRecords > 0), "codes without code records");
    }
    gps.close();
    agf.close();
    pos.close();
    // Counted after the writers are closed; an acquisition may write no line, hence not an
    // equality.
    FUZZ_CHECK(posBuf.data().count('\n') <= acquisitions, "more .POS lines than acquisitions");
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    FuzzInit();
    // Same order as the layout draws above; a draw added there shifts the seeds unless a byte is
    // added here.
    const std::vector<uint8_t> head{1, 0, 1, 0, 60, 20, 1, 60};
    const std::vector<uint8_t> code{200, 50, 129, 1, 1, 1, 1, 2};
    std::vector<uint8_t> full = head;
    // 21 code 22 code 23 code 31 code 32 code 133 code: every code of both parts.
    for (const uint8_t m : {21, 22, 23, 31, 32, 133}) {
        full.push_back(m);
        full.insert(full.end(), code.begin(), code.end());
    }
    // Loose bytes before, between and after two codes.
    std::vector<uint8_t> mixed = head;
    for (const uint8_t b : {0, 2, 110, 4, 40, 9})
        mixed.push_back(b);
    mixed.push_back(21);
    mixed.insert(mixed.end(), code.begin(), code.end());
    mixed.push_back(6);
    mixed.push_back(31);
    mixed.insert(mixed.end(), code.begin(), code.end());
    mixed.push_back(15);
    return {{"all-codes", full}, {"markers-and-codes", mixed}};
}
