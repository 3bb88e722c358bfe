// The routines that derive files from a converted data file: the single-spike filter, the
// time-synchronous file and the rate-of-change file, on any bytes as the .DAT. The first byte
// picks the data-file format, the second the records and grids; the rest is the file.
#include "FuzzSupport.h"

#include "conversion/ConversionSettings.h"
#include "conversion/RateOfChangeData.h"
#include "conversion/SingleSpikeCorrection.h"
#include "conversion/TimeSynchronousData.h"
#include "core/DataFileTags.h"
#include "core/Formatting.h"
#include "platform/AppError.h"
#include "platform/TextFile.h"

#include <QFile>

#include <algorithm>

namespace {

QStringList lines(const QString& path) {
    return TextReader::readAllLines(path).value_or(QStringList{QStringLiteral("<unreadable>")});
}

// The readers' own rule: a "#" in a later field leaves a row a row.
bool isDataLine(const QString& l) {
    return !IsDataFileHeaderLine(l) && !l.trimmed().isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    FuzzInput in(Data, Size);
    const uint8_t pick = in.Byte();
    const uint8_t choice = in.Byte();
    const std::span<const uint8_t> file = in.Rest();
    const QString base = FuzzDir() + QStringLiteral("/7M1234");
    const QString dat = base + QStringLiteral(".DAT");
    FUZZ_CHECK(WriteFuzzFile(dat, file), "scratch file");
    const QStringList original = lines(dat);

    TDataFileFormatSettings s;
    s.DP = pick & 1;
    s.DF = (pick >> 1) & 1;
    s.DS = (pick >> 2) % 3;
    s.TS = (pick >> 4) & 1;
    s.FS = (pick >> 5) & 1;
    s.DTT = (pick >> 6) & 1;
    DataFileFormatSettings() = s;
    ApplyDateTimeFormat();

    // Rate of change first: it only reads the .DAT. Every data line gives one row, or none at all.
    TRocFacts facts;
    facts.Model = 2;
    facts.ModelChannels = 2;
    facts.Pressure = true;
    facts.Formats = s;
    facts.Settings.Unit = choice & 3;
    facts.Settings.m = (choice >> 2) & 1;
    facts.Settings.TU = 2;
    if (ConvertDatToRoc(base, facts)) {
        const QStringList roc = lines(base + QStringLiteral(".ROC"));
        const auto rows =
            std::count_if(roc.begin(), roc.end(), [](const QString& l) { return !l.startsWith(u'#'); });
        const auto data = std::count_if(original.begin(), original.end(), isDataLine);
        FUZZ_CHECK(rows == data, "a .ROC row per data line");
    }

    // Time-synchronous without empty cells: only lines of the .DAT, in order.
    ResetTsdRocSettings();
    ConversionSettings().TsdSettings.IS = (choice >> 3) & 3;
    ConversionSettings().TsdSettings.IES = false;
    if (ConvertDatToTsd(base)) {
        const QStringList tsd = lines(base + QStringLiteral(".TSD"));
        qsizetype at = 0;
        for (const QString& l : tsd) {
            while (at < original.size() && original[at] != l)
                ++at;
            FUZZ_CHECK(at < original.size(), ".TSD line not in the .DAT, or out of order");
            ++at;
        }
    }

    // The filter changes values only: as many lines, header lines as they were.
    TSingleSpikeCorrection::SetDefaults();
    for (TSpikeRecord& r : SpikeRecords) {
        r.Enabled = true;
        r.Time = (choice >> 5) + 1;
        r.Limit = 1;
        r.SlopeCorrection = choice & 0x80;
    }
    try {
        if (TSingleSpikeCorrection::SingleSpikeCorrection(base)) {
            const QStringList after = lines(dat);
            FUZZ_CHECK(after.size() == original.size(), "the filter changed the line count");
            for (qsizetype i = 0; i < after.size(); ++i) {
                if (original[i].startsWith(u'#'))
                    FUZZ_CHECK(after[i] == original[i], "the filter changed a header line");
            }
        }
    } catch (const AppError&) {
        FUZZ_CHECK(ReadFuzzFile(dat) == std::vector<uint8_t>(file.begin(), file.end()),
                   "a failed filter changed the file");
    }
    TSingleSpikeCorrection::SetDefaults();
    ResetTsdRocSettings();
    ResetDataFileFormat();
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    FuzzInit();
    const auto seed = [](const char* name, uint8_t pick, uint8_t choice, const char* text) {
        FuzzSeed s{name, {pick, choice}};
        s.Bytes.insert(s.Bytes.end(), text, text + std::char_traits<char>::length(text));
        return s;
    };
    return {
        seed("spike-and-grid", 0, 0x09,
             "#0\tDate-time:\t01.03.24 12:00:00\r\n#9\tChannel 1:\tTemperature(\xb0"
             "C)\tTemp(\xb0"
             "C)\t3\t0\r\n"
             "#10\tChannel 2:\tPressure(bar)\tPress(bar)\t2\t0\r\n"
             "1\t01.03.24 10:00:00\t10,000\t1,00\r\n2\t01.03.24 10:00:01\t30,000\t1,00\r\n"
             "3\t01.03.24 10:10:00\t10,000\t____\r\n4\t01.03.24 10:20:00\t11,000\t2,00\r\n"),
        seed("separate-dot", 0x41, 0x02,
             "#9\tChannel 1:\tTemperature(C)\tT\t3\t0\r\n1\t01.03.24\t10:00:00\t5.0\t2.00\r\n"
             "2\t01.03.24\t10:00:01\t5.0\t20.00\r\n3\t01.03.24\t10:00:02\t5.0\t4.00\r\n"),
        seed("compass-sector", 1, 0x60,
             "#9\tChannel 1:\tComp.Head(\xb0)\tHead\t0\t0\r\n#10\tChannel 2:\tComp.8p( )\tSector\t0\t0\r\n"
             "1\t01.03.24 10:00:00\t40\tNE\r\n2\t01.03.24 10:00:01\t200\tS\r\n3\t01.03.24 "
             "10:00:02\t50\tNE\r\n"),
    };
}
