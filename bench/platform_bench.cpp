// Throughput of the text codec, the block CRC and the data-line writer.
// Besides Google Benchmark's table, every figure is printed as "figure platform.<metric> <value> <unit>".
#include "BenchSupport.h"
#include "core/Checksums.h"
#include "core/Formatting.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <numeric>
#include <vector>

namespace {

// Puts pseudo-random bytes through the decoder, the encoder and the block CRC, and formatted lines
// through a text writer, each as a Google Benchmark loop. Each benchmark builds its input before
// the loop and stores one rate counter after it. The counter names return as keys of the units
// map, which main hands to RunWithFigures. The generator's seed is fixed, so the three byte
// benchmarks work on the same 1 MiB in every run.
std::vector<uint8_t> sampleBytes(std::size_t n) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, as the low bits of such a generator repeat after short periods. The
        // product wraps at 32 bits: the first x is 3554416254, which gives the byte 220.
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

void Cp1252Decode(benchmark::State& state) {
    const auto bytes = sampleBytes(1 << 20);
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(Cp1252::toUnicode(raw));
    // One iteration counts as 1.048576 MB (2^20 bytes over 1e6); kIsRate divides the sum by the
    // measured time.
    state.counters["cp1252_decode_mb_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * raw.size() / 1e6, benchmark::Counter::kIsRate);
}

void Cp1252Encode(benchmark::State& state) {
    const auto bytes = sampleBytes(1 << 20);
    const QString text = Cp1252::toUnicode(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    for (auto _ : state)
        benchmark::DoNotOptimize(Cp1252::fromUnicode(text));
    // size() counts UTF-16 units, so a million characters make one MB here, though the string
    // stores two bytes for each.
    state.counters["cp1252_encode_mb_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * text.size() / 1e6, benchmark::Counter::kIsRate);
}

void Crc16Block(benchmark::State& state) {
    const auto bytes = sampleBytes(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcCrc16Block(bytes, bytes.size(), 0));
    state.counters["crc16_mb_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * bytes.size() / 1e6, benchmark::Counter::kIsRate);
}

// A data line as the converted files hold it: date and time, then four fixed-decimal values.
void DataLines(benchmark::State& state) {
    QTemporaryDir dir;
    const TDataFileFormat format = CopyDataFileFormat();
    const QString pattern = format.DateOrder + ' ' + "hh:nn:ss";
    constexpr int linesPerRound = 100000;
    QString line;
    for (auto _ : state) {
        // Opening and closing the file lie inside the timed loop, so the figure includes them.
        TextWriter writer;
        if (!writer.open(dir.filePath("lines.txt"))) {
            state.SkipWithError("cannot open the output file");
            break;
        }
        TDateTime t = 46000.0;
        for (int i = 0; i < linesPerRound; ++i) {
            // Ten seconds as a fraction of a day: 100000 lines span about 11.6 days, so the date
            // part changes too.
            t += 10.0 / 86400.0;
            line = FormatDateTime(pattern, t, format.Settings);
            // The separator goes before each value, so it also parts the time from the first one.
            // The values run from 12.3456 to 115.3446.
            for (int c = 0; c < 4; ++c) {
                line += format.FieldSeparator;
                AppendFloatFixed(line, 8, 3, 12.3456L + i * 0.001L + c, format.DecimalSeparator);
            }
            writer.writeLine(line);
        }
        if (!writer.close()) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("write failed");
            break;
        }
    }
    state.counters["data_lines_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * linesPerRound, benchmark::Counter::kIsRate);
}

BENCHMARK(Cp1252Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Cp1252Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Crc16Block)->Unit(benchmark::kMillisecond);
BENCHMARK(DataLines)->Unit(benchmark::kMillisecond);

// The keys must match the counter names set above; a renamed counter has to be renamed here too.
const std::map<std::string, std::string> units = {
    {"cp1252_decode_mb_per_s", "MB/s"},
    {"cp1252_encode_mb_per_s", "MB/s"},
    {"crc16_mb_per_s", "MB/s"},
    {"data_lines_per_s", "lines/s"},
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RunWithFigures(argc, argv, "platform", units);
    return 0;
}
