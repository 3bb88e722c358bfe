// The converted data-file reader the main window opens files with: any bytes either read into a
// table or give a message, never more. The first byte picks the data-file settings a file
// without a header is read with, and with its top bit the file is a sound recording's sample
// file instead; the rest is the file.
#include "FuzzSupport.h"

#include "app/DataFileReader.h"
#include "conversion/Data.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    if (Size == 0)
        return 0;
    const uint8_t pick = Data[0];
    const std::span<const uint8_t> file(Data + 1, Size - 1);
    const bool sound = (pick & 0x80) != 0;
    const QString path =
        FuzzDir() + (sound ? QStringLiteral("/1_1_7M1234.SFS") : QStringLiteral("/7M1234.DAT"));
    FUZZ_CHECK(WriteFuzzFile(path, file), "scratch file");

    TDataFileRequest request;
    request.FileName = path;
    request.Kind = sound ? ViewKindSfs : ViewKindDat;
    request.Model = KvoBrivoNr;
    request.SequenceNr = 7;
    request.SerialNr = 1234;
    request.Settings.DP = pick & 1;
    request.Settings.DF = (pick >> 1) & 1;
    request.Settings.DS = (pick >> 2) % 3;
    request.Settings.TS = (pick >> 4) & 1;
    request.Settings.FS = (pick >> 5) & 1;
    request.Settings.DTT = (pick >> 6) & 1;
    const TDataFileLoad load = LoadDataFile(request);

    if (!load.Data) {
        FUZZ_CHECK(!load.ErrorText.isEmpty() || load.ShowConversionReport || file.empty(),
                   "no table and nothing said");
        return 0;
    }
    // A row per data line at most, and no column beyond the channel descriptions.
    const auto lines = std::count(file.begin(), file.end(), uint8_t('\n')) +
                       std::count(file.begin(), file.end(), uint8_t('\r')) + 1;
    FUZZ_CHECK(load.Data->RowCount() <= lines, "more rows than lines");
    FUZZ_CHECK(load.Data->ChannelCount() <= 9, "more columns than channel descriptions");
    FUZZ_CHECK(!sound || load.Data->ChannelCount() == 1, "a sample file of more than one channel");
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    FuzzInit();
    const auto seed = [](const char* name, uint8_t pick, const char* text) {
        FuzzSeed s{name, {pick}};
        s.Bytes.insert(s.Bytes.end(), text, text + std::char_traits<char>::length(text));
        return s;
    };
    return {
        seed("saved-table", 0,
             "#B\tCreated:\t05.03.24 14:07:09\r\n#5\tField separation:\t0\r\n#2\tDate & Time:\t1\r\n"
             "#6\tDecimal point:\t,\r\n#7\tDate def.:\tdd.mm.yy\t.\r\n#8\tTime def.:\t:\r\n"
             "##\tChart\t7M1234DAT\t\r\n##\tRecorder\t7\tKvo Brivo\t1234\r\n"
             "##\tAxis\t0\tTemperature(\xb0" "C)\tclRed\tFalse\r\n##\tAxis\t1\tPressure(bar)\tclBlue\tFalse\r\n"
             "##\tSeries\t0\tTemperature(\xb0" "C)\tclRed\t0\tTemp(\xb0" "C)\t3\r\n"
             "##\tSeries\t1\tPressure(bar)\tclBlue\t1\tPress(bar)\t2\r\n"
             "#D\tData:\t3\t05.03.24 10:00:00\t05.03.24 10:20:00\r\n"
             "1\t05.03.24 10:00:00\t21,500\t1,25\r\n2\t05.03.24 10:10:00\t21,625\t____\r\n"
             "3\t05.03.24 10:20:00\t____\t1,50\r\n"),
        seed("headerless", 0, "1\t05.03.24 10:00:00\t21,500\t1,25\r\n2\t05.03.24 10:10:00\t21,625\t1,30\r\n"),
        seed("headerless-points-us-dates", 0x43, "1\t03/05/24\t10:00:00\t21.5\t1.25\n2\t03/05/24\t10:10:00\t21.6\t1.3\n"),
        seed("sound-samples", 0x80, "4\r\n 8.00000000000000E+0001\r\n\r\n512\r\n0\r\n1023\r\n7\r\n"),
        // A saved table whose last row stops inside its last value, without a line end.
        seed("truncated-last-row", 0,
             "#B\tCreated:\t05.03.24 14:07:09\r\n#5\tField separation:\t0\r\n#6\tDecimal point:\t,\r\n"
             "#D\tData:\t3\t05.03.24 10:00:00\t05.03.24 10:20:00\r\n"
             "1\t05.03.24 10:00:00\t21,500\t1,25\r\n2\t05.03.24 10:10:00\t21,625\t1,30\r\n"
             "3\t05.03.24 10:20:00\t21,7"),
        // Bytes no text file holds, a NUL among them.
        FuzzSeed{"binary-bytes", {0, 0x12, 0x00, 0x7f, 0x01, 0x9c, 0x31, 0x32, 0x0a, 0x03, 0xff, 0x1b, 0x41}},
    };
}
