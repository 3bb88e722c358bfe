// The time-synchronous file over large model-2-style data files (the chart tests' synthetic
// file, one row a second): the ten-minute grid with empty cells. Rows per second and the
// resident peak at 1 and 6.5 million rows, which should not grow with the rows.
#include "conversion/ConversionSettings.h"
#include "conversion/TimeSynchronousData.h"
#include "core/Formatting.h"
#include "support/SyntheticDataFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Returns the number after "key:" in kB, or -1 when no line has that key. The colon test makes the
// whole name match, not just its beginning.
long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

// Puts the kernel's high-water mark for this process (VmHWM) back to the present resident size, so
// each round can be measured by itself.
bool resetPeakResident() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    return static_cast<bool>(f);
}

void figure(const char* name, double value, const char* unit) {
    std::printf("figure timesync.%s %.3f %s\n", name, value, unit);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The resets come before the two assignments below, so that these are made on top of the
    // defaults. ConvertDatToTsd() gets only a path, so its options have to be in place before the
    // loop.
    ResetDataFileFormat();
    ResetTsdRocSettings();
    ConversionSettings().TsdSettings.IS = 1;
    ConversionSettings().TsdSettings.IES = true;
    std::printf("%-10s %12s %12s %12s %10s\n", "rows", "seconds", "rows/s", "TSD bytes", "peak MB");
    for (const int rows : {1000000, 6500000}) {
        const QString path = dir.filePath(QStringLiteral("T%1.DAT").arg(rows));
        QString error;
        if (!Synthetic::WriteFile(path, rows, &error)) {
            std::fprintf(stderr, "timesync bench: %s\n", qPrintable(error));
            return 1;
        }
        // Placed between writing the input and starting the clock: the generator's memory and time
        // both stay out of the figures.
        const bool reset = resetPeakResident();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = ConvertDatToTsd(path);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // VmHWM is the peak since the reset. If the reset failed it may date from before the
        // conversion, so the row then shows the resident size after it.
        const double peakMb = static_cast<double>(statusKb(reset ? "VmHWM" : "VmRSS")) / 1024;
        if (!ok)
            return 1;
        // The output is looked for beside the input under the same base name. QFile::size() gives
        // 0 for a file that does not exist, so a 0 in this column can also mean there is no
        // output.
        const qint64 tsdBytes = QFile(dir.filePath(QStringLiteral("T%1.TSD").arg(rows))).size();
        std::printf("%-10d %12.2f %12.0f %12lld %10.1f\n", rows, seconds, rows / seconds, tsdBytes, peakMb);
        if (rows == 6500000) {
            figure("rows_per_s", rows / seconds, "rows/s");
            figure("peak_rss_mb", peakMb, "MB");
        } else {
            figure("peak_rss_mb_1m", peakMb, "MB");
        }
        // Frees the input's space before the next one is written; the .TSD stays until dir is
        // destroyed.
        QFile::remove(path);
    }
    return 0;
}
