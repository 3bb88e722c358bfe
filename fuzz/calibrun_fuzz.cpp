// A production conductivity run on any .SCD, .SCS and .S11: it either gives its reports or
// fails with the program's error (naming file and line); nothing else escapes, and every
// point of the .SCD gives one .SCA line.
#include "FuzzSupport.h"

#include "conversion/ConductivityOptimisation.h"
#include "platform/AppError.h"
#include "platform/TextFile.h"

#include <QRegularExpression>

// Input layout: a byte whose low bit is optimise, a byte for the degree, a two-byte length (low
// byte first) and the .SCD, another length and the .SCS, then the .S11 as the rest. An input that
// ends early leaves the later files empty, and the run still takes place.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    FuzzInput in(Data, Size);
    const bool optimise = in.Bool();
    const int degree = 1 + in.Below(8);
    // The remainder keeps the files small: a length word of 3000 takes 952 bytes. Take() also
    // stops at the end of the input.
    const std::span<const uint8_t> scd = in.Take(in.Word() % 2048);
    const std::span<const uint8_t> scs = in.Take(in.Word() % 1024);
    const std::span<const uint8_t> s11 = in.Rest();
    const QString dir = FuzzDir();
    std::string list;
    for (int i = 0; i < 12; ++i)
        list += "head\r\n";
    // The only item of the list. Its CT000001 is the base name of the three files written below,
    // and one item is why exactly one report is expected.
    list += "   C1  CT000001 1 2 3 1.0 2.0 3.0 4.0\r\n";
    FUZZ_CHECK(WriteFuzzFile(dir + "/RUN.LST",
                             std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size())),
               "list");
    FUZZ_CHECK(WriteFuzzFile(dir + "/CT000001.SCD", scd), "scd");
    FUZZ_CHECK(WriteFuzzFile(dir + "/CT000001.SCS", scs), "scs");
    FUZZ_CHECK(WriteFuzzFile(dir + "/CT000001.S11", s11), "s11");
    // Only AppError counts as a proper refusal; another exception type leaves the function and
    // ends the process. FUZZ_CHECK aborts instead of throwing, so the catch cannot hide a broken
    // check.
    try {
        const auto run = RunConductivityOptimisation(dir + "/RUN.LST", degree, optimise);
        FUZZ_CHECK(run.has_value() && run->Reports.size() == 1, "one report per item");
        const auto sca = TextReader::readAllLines(dir + "/CT000001.SCA");
        const auto counts = TextReader::readAllLines(dir + "/CT000001.SCD");
        FUZZ_CHECK(sca && counts && !counts->isEmpty(), "files of the run");
        // The point count is the first field of the .SCD's first line, 2 for the "2 2" of the
        // seed. A blank line or a field that is no number gives 0, and then a run that succeeded
        // must have left an empty .SCA.
        const int points = counts->first()
                               .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                               .value(0)
                               .toInt();
        FUZZ_CHECK(sca->size() == points, "an .SCA line per point");
    } catch (const AppError&) {
        // The run's own error (EMathError of the fit included).
    }
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    FuzzInit();
    const std::string scd = "2 2\r\n1 1 2.00000 4000\r\n1 2 2.00000 4001\r\n2 1 1.60000 1000\r\n";
    const std::string scs = std::string(79, '-') + "\r\nskipped\r\n" + std::string(28, ' ') + "15.000\r\n" +
                            std::string(28, ' ') + "0\r\n" + std::string(28, ' ') + "15.000\r\n";
    // 1 switches optimise on and 7 gives degree 8; the .SCD's 59 bytes follow their length as 59,
    // 0. The .S11 of this seed is empty, since nothing comes after the .SCS.
    std::vector<uint8_t> b{1, 7, uint8_t(scd.size()), uint8_t(scd.size() >> 8)};
    b.insert(b.end(), scd.begin(), scd.end());
    b.push_back(uint8_t(scs.size()));
    b.push_back(uint8_t(scs.size() >> 8));
    b.insert(b.end(), scs.begin(), scs.end());
    std::vector<uint8_t> check = b;
    // The same files with optimise off; the 120 zero bytes added at the end become the .S11.
    check[0] = 0;
    check.resize(check.size() + 120, 0);
    return {{"fit", b}, {"check-zero-constants", check}};
}
