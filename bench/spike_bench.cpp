// The single-spike filter over large model-2-style data files (the chart tests' synthetic
// file, with channel lines and a spike in the temperature every 1009 rows): rows per second
// and the resident peak at 1 and 6.5 million rows, which should not grow with the rows.
#include "conversion/SingleSpikeCorrection.h"
#include "core/Formatting.h"
#include "platform/TextFile.h"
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

// Looks for a line that starts with the key followed at once by a colon, so a longer name with the
// same beginning does not match. std::stol skips the blanks and stops at the unit: "VmHWM:   20480
// kB" gives 20480. Without such a line, or without the file, the result is -1.
long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

// On Linux, writing 5 here sets the process's peak resident size (VmHWM) back to its present size.
// False when the file cannot be opened, which makes main() fall back to VmRSS.
bool resetPeakResident() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    return static_cast<bool>(f);
}

// The synthetic file with the channel lines the filter looks for, and spikes sprinkled in.
bool makeFile(const QString& path, int rows, int& spikes) {
    const QString plain = path + QStringLiteral(".plain");
    QString error;
    if (!Synthetic::WriteFile(plain, rows, &error)) {
        std::fprintf(stderr, "spike bench: %s\n", qPrintable(error));
        return false;
    }
    TextReader in;
    TextWriter out;
    if (!in.open(plain) || !out.open(path))
        return false;
    out.writeLine(u"#9\tChannel 1:\tTemperature(\u00B0C)\tTemp(\u00B0C)\t2\t1");
    out.writeLine(u"#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t1\t1");
    QString line;
    int row = 0;
    spikes = 0;
    while (in.readLine(line)) {
        // Lines starting with # do not advance the count, because the && stops before ++row. A
        // million data lines therefore offer 991 places for a spike (1009 * 991 = 999919).
        if (!line.startsWith(u'#') && ++row % 1009 == 0) {
            QStringList f = line.split(u'\t');
            // Rows with fewer than three fields or an underscore in the third stay as they are, so
            // spikes counts only the values really replaced.
            if (f.size() > 2 && !f[2].contains(u'_')) {
                f[2] = QStringLiteral("60,00");
                ++spikes;
                line = f.join(u'\t');
            }
        }
        out.writeLine(line);
    }
    in.close();
    QFile::remove(plain);
    return out.close();
}

void figure(const char* name, double value, const char* unit) {
    std::printf("figure spike.%s %.3f %s\n", name, value, unit);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    ResetDataFileFormat();
    TSingleSpikeCorrection::SetDefaults();
    for (const char* name : {"Temperature", "Pressure"}) {
        // r is used at once, so both names must have a record after SetDefaults(); they are also
        // the names in the channel lines makeFile() writes.
        TSpikeRecord* r = TSingleSpikeCorrection::FindRecord(QString::fromLatin1(name));
        r->Enabled = true;
        r->Time = 1;
        r->Limit = 5;
    }
    std::printf("%-10s %12s %12s %10s %10s\n", "rows", "seconds", "rows/s", "spikes", "peak MB");
    for (const int rows : {1000000, 6500000}) {
        const QString path = dir.filePath(QStringLiteral("S%1.DAT").arg(rows));
        int spikes = 0;
        if (!makeFile(path, rows, spikes))
            return 1;
        // Done after makeFile(), so that neither writing the input nor the round before counts
        // towards the filter's peak.
        const bool reset = resetPeakResident();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = TSingleSpikeCorrection::SingleSpikeCorrection(path);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Had the reset failed, VmHWM could still hold an earlier, higher peak, so the present
        // size is taken instead. The kernel counts in kB: 51200 becomes 50.0.
        const double peakMb = static_cast<double>(statusKb(reset ? "VmHWM" : "VmRSS")) / 1024;
        if (!ok)
            return 1;
        std::printf("%-10d %12.2f %12.0f %10d %10.1f\n", rows, seconds, rows / seconds, spikes, peakMb);
        // Only the large run reports its speed; the two peaks get separate names so that they can
        // be compared.
        if (rows == 6500000) {
            figure("rows_per_s", rows / seconds, "rows/s");
            figure("peak_rss_mb", peakMb, "MB");
        } else {
            figure("peak_rss_mb_1m", peakMb, "MB");
        }
        QFile::remove(path);
    }
    return 0;
}
