// ConvertData on a model-2 raw data file (.DAD) with a valid ID image: the simulator's
// calibration and sequence, with register patches from the input, at firmware 12 (old memory
// map) or 16 (new map), as the recorder itself or its T or P variant.
//
// Input: flags (firmware, variant, how the .DAD is made, reconversion), register patches
// (register word, value), then either records the raw-file builder lays into the memory banks
// (given or generated, bank-end values, a partial tail) or the file's text as it comes.
// After a conversion that succeeded:
//   - the .DAT and the .DAB hold one data line per saved measurement (MeasurementsSaved);
//   - every code of a .DAB line is a code of a whole record of the file, and a line with both
//     codes has the two of one record: no line comes from a partial record or bank-end bytes;
//   - no more measurements were read than the whole records hold.
#include "FuzzSupport.h"
#include "core/EditionNames.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/Conv.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "core/SequenceServices.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "link/Delay.h"
#include "recorder/ClockFiles.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/FakeWaitSink.h"
#include "support/ImageBuilder.h"
#include "support/ProgramState.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"

#include "recsim/Calibration.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The first Count lines of the file (CR LF, CR or LF ends) are decimal bytes, blanks around.
bool leadingLinesAreBytes(const std::vector<uint8_t>& Text, int64_t Count) {
    std::size_t i = 0;
    for (int64_t line = 0; line < Count; ++line) {
        while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
            ++i;
        int digits = 0, value = 0;
        while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
            value = std::min(1000, value * 10 + (Text[i] - '0'));
            ++digits;
            ++i;
        }
        while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
            ++i;
        if (digits == 0 || value > 255)
            return false;
        if (i < Text.size() && Text[i] == '\r')
            ++i;
        if (i < Text.size() && Text[i] == '\n')
            ++i;
        else if (i < Text.size() && Text[i - 1] != '\r')
            return false;
    }
    return true;
}

void resetAll() {
    ResetConversionState();
}

TDateTime writingTime() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
}

// The data lines of a text file (no "#" header lines), split at tabs.
std::vector<QStringList> dataRows(const QString& Path) {
    const std::vector<uint8_t> bytes = ReadFuzzFile(Path);
    const QString text =
        Cp1252::toUnicode(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    std::vector<QStringList> rows;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!line.startsWith(u'#'))
            rows.push_back(line.split(u'\t'));
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    resetAll();
    FuzzInput in(Data, Size);
    const uint8_t flags = in.Byte();
    const uint8_t firmware = (flags & 1) ? 16 : 12;
    const int variant = ((flags >> 1) & 3) % 3; // 0 the recorder, 1 T, 2 P
    const bool textMode = (flags & 8) != 0;
    const bool generated = (flags & 16) != 0;
    const bool reconversion = (flags & 32) != 0;

    // The program as the conversion tests set it up: the pasteurisation edition's model 2,
    // serial 123, sequence 3.
    SetNowFunction(writingTime);
    EditionIndex = 2;
    ApplyEditionModelOverrides(2);
    CreateCurrentLogger(AllModels());
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->Firmware = firmware;
    CurrentLogger->SetSerialNumber(123);
    CurrentLogger->SetSequenceNumber(3);
    CurrentLogger->UpdateRecorderName();
    CurrentRecorder().MidSequenceText = QStringLiteral("3");
    TempUnitSetting = {0, 2};
    PressUnitSetting = {0, 3};
    PuUnitSetting = {2, 2};
    DataFileFormatSettings() = TDataFileFormatSettings{.DP = 1};
    ApplyDateTimeFormat();
    if (variant) {
        CurrentLogger->ConnectedTVariant = true;
        CurrentRecorder().VariantIndex = static_cast<uint8_t>(variant);
    }
    auto presenter = RecordingPresenter::Install();
    auto wait = FakeWaitSink::Install();

    // The ID image: the simulator's calibration and a one-minute sequence, then the patches.
    std::vector<uint8_t> image = ImageBuilder::ForModel(KvoBrivoNr).Take();
    recsim::WriteCalibration(image, recsim::BrivoCalibration());
    recsim::WriteSequence(image, recsim::CalibratedSequence{});
    struct Patch {
        int Reg;
        uint8_t Value;
    };
    std::vector<Patch> patches;
    for (int i = in.Below(8); i > 0; --i)
        patches.push_back({1 + static_cast<int>(in.Word() % (image.size() - 1)), in.Byte()});

    // The raw data file and, when the builder made it, its whole records.
    const QString dad = FuzzDir() + QStringLiteral("/3M0123.DAD");
    std::vector<recsim::CountPair> records;
    int recordCount = 0;
    int generatedCount = 0;
    if (textMode) {
        FUZZ_CHECK(WriteFuzzFile(dad, in.Rest()), "scratch file");
    } else {
        RawFileBuilder b(KvoBrivoNr, firmware);
        const uint8_t first = in.Byte(), second = in.Byte();
        b.SetBankEndValues(first, second);
        if (generated) {
            // Up to past the first bank end of either map (10816 records of the old map, 21824
            // of the new). Only the last 500 or fewer are written (a ranged reconversion): the
            // measurements before are read and skipped, which keeps a run short.
            // Half the counts stay short; the other half lie around the bank ends.
            const uint16_t w = in.Word();
            generatedCount = w < 0x8000 ? w % 2000 : 10000 + w % 12500;
            records = b.AddGeneratedMeasurements(generatedCount, in.Byte());
        } else {
            for (int i = in.Byte(); i > 0 && in.Left() >= 3; --i) {
                const auto r = in.Take(3);
                b.AddRecord(r);
                records.push_back({static_cast<uint16_t>(r[0] | (r[2] & 0x0F) << 8),
                                   static_cast<uint16_t>(r[1] | (r[2] >> 4) << 8)});
            }
        }
        b.AddTail(in.Take(in.Below(3)));
        recordCount = static_cast<int>(records.size());
        FUZZ_CHECK(b.Write(dad), "scratch file");
    }
    for (const Patch& p : patches)
        image[static_cast<size_t>(p.Reg)] = p.Value;
    CurrentRecorder().MidImage = image;
    CurrentRecorder().RidImage = image;

    TConvertDataArgs args;
    args.MeasurementFileName = FuzzDir() + QStringLiteral("/3M0123.MID");
    args.Reconversion = reconversion;
    // The variants hold two measurements in a record.
    const int generatedMeasurements = variant ? 2 * generatedCount : generatedCount;
    if (generatedMeasurements > 500) {
        args.Reconversion = true;
        ConversionSettings().ConvertRange =
            TConvertRange{false, generatedMeasurements - 499 + (flags >> 6), 2 * generatedMeasurements};
    }
    TConversionOorRecords oor{};
    const bool ok = ConvertData(CurrentRecorder(), args, oor);
    if (FuzzVerbose())
        std::fprintf(stderr, "conversion of %d records: %s, %d read, %d saved\n", recordCount, ok ? "succeeded" : "failed",
                     ConversionResults().MeasurementsRead, ConversionResults().MeasurementsSaved);

    if (ok) {
        const TConversionResults& r = ConversionResults();
        const auto dat = dataRows(FuzzDir() + QStringLiteral("/3M0123.DAT"));
        const auto dab = dataRows(FuzzDir() + QStringLiteral("/3M0123.DAB"));
        FUZZ_CHECK(static_cast<int64_t>(dat.size()) == r.MeasurementsSaved,
                   std::to_string(dat.size()) + " .DAT lines, saved " + std::to_string(r.MeasurementsSaved));
        FUZZ_CHECK(static_cast<int64_t>(dab.size()) == r.MeasurementsSaved,
                   std::to_string(dab.size()) + " .DAB lines, saved " + std::to_string(r.MeasurementsSaved));
        FUZZ_CHECK(r.MeasurementsSaved <= r.MeasurementsRead, "saved more than read");
        if (textMode)
            FUZZ_CHECK(leadingLinesAreBytes(ReadFuzzFile(dad), r.RawBytesRead),
                       "a conversion succeeded on lines that are no decimal bytes");
        if (!textMode) {
            // A record holds at most two measurements (a pair of temperatures or pressures).
            FUZZ_CHECK(r.MeasurementsRead <= 2 * recordCount,
                       std::to_string(r.MeasurementsRead) + " read from " + std::to_string(recordCount) + " records");
            std::set<uint16_t> codes;
            std::set<std::pair<uint16_t, uint16_t>> pairs;
            for (const recsim::CountPair& c : records) {
                codes.insert(c.first);
                codes.insert(c.second);
                pairs.insert({c.first, c.second});
            }
            for (const QStringList& row : dab) {
                std::vector<int> values;
                for (qsizetype i = 2; i < row.size(); ++i) {
                    bool isNumber = false;
                    const int v = row[i].toInt(&isNumber);
                    values.push_back(isNumber ? v : -1);
                    FUZZ_CHECK(!isNumber || codes.contains(static_cast<uint16_t>(v)),
                               ".DAB line with a code of no whole record: " + row.join(u' ').toStdString());
                }
                if (variant == 0 && values.size() == 2 && values[0] >= 0 && values[1] >= 0)
                    FUZZ_CHECK(pairs.contains({static_cast<uint16_t>(values[0]), static_cast<uint16_t>(values[1])}),
                               ".DAB line whose codes are of no one record: " + row.join(u' ').toStdString());
            }
        }
    }
    ResetMessagePresenter();
    ResetWaitWindowSink();
    resetAll();
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    // Records from codes: T low, P low, the high nibbles (P's on top).
    auto record = [](int t, int p) {
        return std::vector<uint8_t>{static_cast<uint8_t>(t & 255), static_cast<uint8_t>(p & 255),
                                    static_cast<uint8_t>(((p >> 8) << 4) | (t >> 8))};
    };
    auto given = [&](uint8_t flags, std::vector<uint8_t> patches, int count) {
        std::vector<uint8_t> b{flags};
        b.insert(b.end(), patches.begin(), patches.end());
        b.push_back(255);
        b.push_back(255);
        b.push_back(static_cast<uint8_t>(count));
        for (int i = 0; i < count; ++i) {
            const auto r = record(1500 + 37 * i % 900, 1200 + 11 * i);
            b.insert(b.end(), r.begin(), r.end());
        }
        b.push_back(2); // tail choice: 2 bytes
        b.push_back(17);
        b.push_back(4);
        return b;
    };
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"fw12-records", given(0x00, {0}, 40)});
    seeds.push_back({"fw16-records", given(0x01, {0}, 40)});
    seeds.push_back({"fw12-t-variant", given(0x02, {0}, 30)});
    seeds.push_back({"fw16-p-variant", given(0x05, {0}, 30)});
    // Patched: a 30-second interval (register 69 := 0, 70 := 30), a start delay of 2 hours.
    seeds.push_back({"fw12-patched-interval", given(0x00, {3, 69, 0, 0, 70, 0, 30, 62, 0, 2}, 25)});
    seeds.push_back({"fw16-reconversion", given(0x21, {0}, 20)});
    // Generated counts past the first bank end of each map (11000 and 21876 records).
    // The count word w: w % 2000 records below 0x8000, else 10000 + w % 12500.
    //   0x9664 = 38500 -> 11000 records, past the old map's first bank end (10816);
    //   0xC0E0 = 49376 -> 21876 records, past the new map's (21824);
    //   0x966C = 38508 -> 11008 records; 0x05DC = 1500 -> 1500 records.
    seeds.push_back({"fw12-generated-bank-end", {0x10, 0, 255, 255, 0x64, 0x96, 9, 0}});
    seeds.push_back({"fw16-generated-bank-end", {0x11, 0, 1, 2, 0xE0, 0xC0, 3, 1, 9}});
    seeds.push_back({"fw12-generated-t-variant", {0x12, 0, 255, 255, 0x6C, 0x96, 5, 0}});
    seeds.push_back({"fw16-generated-short", {0x11, 0, 0, 0, 0xDC, 0x05, 4, 0}});
    // The file's text as it comes: decimal lines, a blank line, LF-only ends, a bad line.
    std::vector<uint8_t> text{0x08, 0};
    for (const char* line : {"192\r\n", "0\r\n", "83\r\n", "192\n", "0\n", "88\r\n", "96\r\n", "0\r\n", "89\r\n"})
        text.insert(text.end(), line, line + std::strlen(line));
    seeds.push_back({"text-lines", text});
    std::vector<uint8_t> bad = text;
    for (const char* line : {"\r\n", "300\r\n", "7"})
        bad.insert(bad.end(), line, line + std::strlen(line));
    seeds.push_back({"text-bad-lines", bad});
    return seeds;
}
