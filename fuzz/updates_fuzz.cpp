// The update lists from a server: any bytes, read as the update check reads them. Whatever they
// hold, every line gives one record, and nothing offered names a path outside its folder.
#include "FuzzSupport.h"

#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "services/UpdateLists.h"
#include "services/UpdateUtils.h"

#include <QString>

// Turns the raw input into text lines and passes the same lines through three parsers in turn: the
// plain file list, the help list and the program list. The first must return one record per line.
// Names the other two offer must be plain file names, and the program list may yield one package
// at most, named from the version and free of dependencies.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    AppPaths::setRoot(FuzzDir());
    FuzzInput in(Data, Size);
    const std::span<const uint8_t> rest = in.Rest();
    // Latin-1 maps each byte to one character and the length is passed along, so zero bytes and
    // invalid UTF-8 reach the parsers too.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));
    const QStringList lines = SplitAtChar(text, u'\r');

    const RArrayOfFile parsed = ParseFileList(lines);
    FUZZ_CHECK(parsed.size() == static_cast<std::size_t>(lines.size()), "a line without its record");

    RArrayOfFile help;
    ParseHelpList(lines, help);
    for (const TFile& f : help)
        FUZZ_CHECK(IsPlainFileName(f.Name), "a help file offered under a name that is no plain name");

    RArrayOfFile program;
    try {
        // The version passed here is 1.00, which puts the seed holding 9.10 above it and the one
        // holding 0.99 below.
        ParseProgramList(lines, program, QStringLiteral("Pantrell"), QStringLiteral("1.00"));
    } catch (const AppError&) {
        program.clear(); // an unreadable version ends the list run
    }
    FUZZ_CHECK(program.size() <= 1, "more than one program package");
    for (const TFile& f : program) {
        FUZZ_CHECK(IsPlainFileName(f.Name), "a package name that is no plain name");
        FUZZ_CHECK(f.Name.startsWith(QStringLiteral("Pantrell.")) && f.Name.endsWith(QStringLiteral(".zip")),
                   "a package name not rebuilt from the version");
        FUZZ_CHECK(!f.Depends.has_value(), "the package depends on a downloaded tool");
    }
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    FuzzInit();
    const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    return {
        {"program-list", bytes("2048\r\n9.10\r\nFaster charts\r\nFixed a crash\r\n")},
        {"program-list-not-newer", bytes("2048\r\n0.99\r\n")},
        {"help-list", bytes("Guide.pdf\t45000.5\t1234\r\nNotes.pdf\t45000,25\t99\r\n\r\n../x.pdf\t1\t1\r\n")},
        {"garbled", bytes("\t\t\r\r\n?\x01\x7f\t-1e400\tzz\r\n9.\r\n")},
    };
}
