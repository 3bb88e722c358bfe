// A chart template (.sct) and its description (.desc) as the template dialog reads them.
//
// Input: the file's bytes, used as both. Checks:
//   - a refused template leaves the look handed in untouched and says why;
//   - an accepted one writes a text that reads back to the same look, and that text is stable
//     (writing what was read gives it again).
#include "FuzzSupport.h"

#include "views/ChartTemplates.h"

namespace {

TChartLook sentinel() {
    TChartLook l;
    l.TitleVisible = false;
    l.Axes.push_back(TChartLookAxis{QStringLiteral("sentinel"), 0x123456, true, true, false, -1, 1});
    l.Series.push_back(TChartLookSeries{QStringLiteral("sentinel"), 0x654321, false, 3, 0});
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    FuzzInput in(Data, Size);
    const std::span<const uint8_t> bytes = in.Rest();
    const QString sct = FuzzDir() + QStringLiteral("/7_3-1.sct");
    const QString desc = FuzzDir() + QStringLiteral("/7_3-1.desc");
    FUZZ_CHECK(WriteFuzzFile(sct, bytes) && WriteFuzzFile(desc, bytes), "write input");

    QString description, label, error;
    if (!ReadTemplateDesc(desc, description, label, error))
        FUZZ_CHECK(!error.isEmpty(), "a refused description says nothing");

    TChartLook look = sentinel();
    error.clear();
    if (!ReadChartLook(sct, look, error)) {
        FUZZ_CHECK(!error.isEmpty(), "a refused template says nothing");
        FUZZ_CHECK(look == sentinel(), "a refused template changed the look");
        return 0;
    }
    const QString text = ChartLookText(look);
    TChartLook again;
    error.clear();
    FUZZ_CHECK(ParseChartLook(text, again, error), "written look does not read: " + error.toStdString());
    FUZZ_CHECK(ChartLookText(again) == text, "written look is not stable");
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    TChartLook look;
    look.Axes.push_back(TChartLookAxis{QStringLiteral("Temperature(°C)"), 0x0000FF, false, true, true, 0, 0});
    look.Axes.push_back(TChartLookAxis{QStringLiteral("Pressure(bar)"), 0x008000, true, false, false, -1.5, 20.25});
    look.Series.push_back(TChartLookSeries{QStringLiteral("Temperature(°C)"), 0x0000FF, true, 2, 0});
    look.Series.push_back(TChartLookSeries{QStringLiteral("Pressure(bar)"), 0x008000, false, 1, 1});
    look.Series.push_back(TChartLookSeries{QStringLiteral("PU"), 0xFF0000, true, 1, TChartLookSeries::LeftAxis});
    const QByteArray valid = ChartLookText(look).toUtf8();
    auto seed = [](const char* name, const QByteArray& text) {
        return FuzzSeed{name, std::vector<uint8_t>(text.begin(), text.end())};
    };
    return {
        seed("valid", valid),
        seed("truncated", valid.left(valid.size() / 2)),
        seed("description", "Deployment at the harbour\r\nTime (UTC)\r\n"),
        seed("empty", ""),
    };
}
