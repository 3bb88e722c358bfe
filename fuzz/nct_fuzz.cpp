// The new-constants file (.NCT) of a model-0 recorder merged into its ID memory.
//
// Input: the file's bytes. Checks:
//   - the step makes the .RBN exactly when the lines parse (six finite reals, two integers
//     0..4095, missing lines "0");
//   - a refused file leaves SettingsImage as it was and writes no .RBN;
//   - a made .RBN is SettingsImage byte for byte, the twelve-bit pair packs the two integers,
//     and each constant reads back as the number parsed.
#include "FuzzSupport.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"

#include "core/CurrentLogger.h"
#include "operations/NewRBD.h"
#include "platform/AppPaths.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"
#include "support/FakeShell.h"
#include "recorder/Recorder.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace {

FakeShell& shell() {
    static FakeShell s;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    AppPaths::setRoot(FuzzDir());
    shell().rbdDir = FuzzDir();
    shell().Register();
    if (!CurrentLogger)
        CreateCurrentLogger({MoorlinMiniNr});
    CurrentLogger->SetLoggerType(MoorlinMiniNr);
    CurrentLogger->RecorderName = QStringLiteral("T0600");
    ResizeMemoryImages(MoorlinMiniNr);
    for (std::size_t r = 1; r < CurrentRecorder().RidImage.size(); ++r)
        CurrentRecorder().RidImage[r] = static_cast<uint8_t>(r * 7);
    std::fill(CurrentRecorder().SettingsImage.begin(), CurrentRecorder().SettingsImage.end(), 0x5A);

    FuzzInput in(Data, Size);
    const QString nct = FuzzDir() + QStringLiteral("/T0600.NCT");
    const QString rbn = FuzzDir() + QStringLiteral("/T0600.RBN");
    FUZZ_CHECK(WriteFuzzFile(nct, in.Rest()), "write input");

    const std::optional<QStringList> lines = TextReader::readAllLines(nct);
    int bad = 0;
    const std::optional<TNctValues> parsed = lines ? ParseNctLines(*lines, bad) : std::nullopt;
    const std::vector<uint8_t> before = CurrentRecorder().SettingsImage;
    QString scratch;
    const uint8_t result = InsertNctConstants(scratch, -1);

    if (FuzzVerbose())
        std::fprintf(stderr, "result %d, bad line %d\n", result, bad);
    FUZZ_CHECK((result == 1) == parsed.has_value(), "result and parse disagree");
    if (result == 0) {
        FUZZ_CHECK(CurrentRecorder().SettingsImage == before, "a refused file changed the image");
        FUZZ_CHECK(!QFile::exists(rbn), "a refused file made an RBN");
        return 0;
    }
    const std::vector<uint8_t> file = ReadFuzzFile(rbn);
    const std::size_t length = LoggerTypeTable[MoorlinMiniNr].RidLength;
    FUZZ_CHECK(file.size() == length, "RBN length");
    FUZZ_CHECK(std::equal(file.begin(), file.end(), CurrentRecorder().SettingsImage.begin() + 1), "RBN differs from the image");
    FUZZ_CHECK(CurrentRecorder().SettingsImage[85] == (parsed->A & 0xFF) && CurrentRecorder().SettingsImage[87] == (parsed->B & 0xFF),
               "pair low bytes");
    FUZZ_CHECK(CurrentRecorder().SettingsImage[86] == ((parsed->A >> 8) | ((parsed->B >> 8) << 4)), "pair high nibbles");
    for (std::size_t k = 0; k < 6; ++k) {
        const auto back = DecodeExtended10(std::span<const uint8_t>(CurrentRecorder().SettingsImage).subspan(90 + 10 * k, 10));
        FUZZ_CHECK(back && *back == parsed->Reals[k], "constant " + std::to_string(k));
    }
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    auto seed = [](const char* name, const std::string& text) {
        return FuzzSeed{name, std::vector<uint8_t>(text.begin(), text.end())};
    };
    return {
        seed("valid", "1.0\r\n-2,5\r\n3.25E-3\r\n0\r\n0\r\n1e10\r\n2748\r\n291\r\n"),
        seed("six-lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"),
        seed("bad-real", "1\r\n2\r\nabc\r\n4\r\n5\r\n6\r\n1\r\n1\r\n"),
        seed("pair-out-of-range", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n5000\r\n-1\r\n"),
        seed("empty", ""),
    };
}
