// Throughput of the raw data reader: the line scanner alone, and the model-2 reading loop
// (3-byte groups, raw listing, bank steps) with its .DAC written.
// Besides Google Benchmark's table, every figure is printed as "figure raw_reader.<metric> <value> <unit>".
#include "BenchSupport.h"
#include "conversion/RawReader.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <map>

namespace {

// 8 million lines (about 37 MB of text): a large recorder memory.
constexpr int kLines = 8'000'000;

QString rawFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("bench.DAD"));
    if (QFile::exists(path))
        return path;
    QByteArray text;
    text.reserve(kLines * 5);
    uint32_t x = 12345;
    char buf[4];
    for (int i = 0; i < kLines; ++i) {
        x = x * 1103515245u + 12345u;
        const auto res = std::to_chars(buf, buf + sizeof buf, (x >> 16) & 0xFF);
        text.append(buf, res.ptr - buf);
        text.append("\r\n", 2);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return {};
    return path;
}

QTemporaryDir& benchDir() {
    static QTemporaryDir dir;
    return dir;
}

void ScanLines(benchmark::State& state) {
    const QString path = rawFile(benchDir());
    for (auto _ : state) {
        TRawInput in;
        if (!in.open(path)) {
            state.SkipWithError("cannot open the raw file");
            break;
        }
        uint8_t v = 0;
        uint64_t sum = 0;
        while (in.ReadByte(v))
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["scan_lines_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

// The pass's reading for model 2 in the newer memory map, without the conversions.
void ReadGroupsWithListing(benchmark::State& state) {
    const QString path = rawFile(benchDir());
    const QString dacPath = benchDir().filePath(QStringLiteral("bench.DAC"));
    for (auto _ : state) {
        TRawInput in;
        TextWriter dac;
        if (!in.open(path) || !dac.open(dacPath)) {
            state.SkipWithError("cannot open the files");
            break;
        }
        dac.writeLine(DacSectionLine(1));
        TRawReaderState s;
        TRawReader reader(s, in, dac, {KvoBrivoNr, 16, false});
        int32_t m = 0;
        while (!reader.AtEnd() && reader.ReadRawGroup3(false)) {
            reader.EndDacLine(++m);
            reader.BankStep();
        }
        if (!dac.close()) {
            state.SkipWithError("listing write failed");
            break;
        }
    }
    state.counters["group_lines_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

BENCHMARK(ScanLines)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadGroupsWithListing)->Unit(benchmark::kMillisecond);

const std::map<std::string, std::string> units = {
    {"scan_lines_per_s", "lines/s"},
    {"group_lines_per_s", "lines/s"},
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RunWithFigures(argc, argv, "raw_reader", units);
    return 0;
}
