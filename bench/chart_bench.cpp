// The chart-and-table window on synthetic data files of 1 and 6.5 million rows, offscreen at
// 1600 x 1000: reading the file, opening and first draw, redraws (full view, a tenth, a pan by a
// tenth, about 1,000 rows; each the median of 20 replots with statistics), peak memory, the
// table's size and what the window adds per row.
#include "app/DataFileReader.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "support/SyntheticDataFile.h"
#include "views/SeriesEnvelope.h"
#include "views/ui/DataChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each size passes through runCase from start to end: a synthetic file is written, read into a
// table, checked at its first and last row, shown in a chart window, and timed while the visible
// range changes. Resident memory is sampled before the read, after it and after the first draw, so
// the order of these steps decides what each difference means. main runs the smaller size first;
// only the last one adds the trials of envelope settings and the memory figures. The volatile sink
// takes the column counts, which keeps the timed envelope calls from being optimized away.
volatile std::size_t sink = 0;

// The colon is part of the searched prefix, so a key matches only its own line; stol skips the
// blanks and stops before the unit. The result is 0 when the file or the key is absent.
long procStatusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(f, line))
        if (line.rfind(k, 0) == 0)
            return std::stol(line.substr(k.size()));
    return 0;
}

// On Linux this sets VmHWM back to the current resident size, so a peak read later covers only
// what came after. A failed write goes unreported.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The flush hands each line over at once, so figures printed before a later failure are kept even
// when stdout is a pipe.
void figure(const char* name, double value, const char* unit) {
    std::printf("figure chart.%s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The immediate refresh makes replot draw and repaint before it returns, so the timer holds the
// whole cost and not just a queued request.
double medianReplotMs(QCustomPlot* plot) {
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // Of 20 sorted samples the median is the mean of the 10th and 11th; another sample count needs
    // other indices.
    return (ms[9] + ms[10]) / 2;
}

// Calculated from the capacity, not the row count, so reserved but unused rows count too. With two
// channels a row takes 4 + 8 + 2 * 8 = 28 bytes, and each missing value adds 4.
std::size_t tableBytes(const TData& d) {
    std::size_t bytes = static_cast<std::size_t>(d.Capacity()) * (sizeof(uint32_t) + sizeof(double));
    for (int c = 0; c < d.ChannelCount(); ++c)
        bytes += static_cast<std::size_t>(d.Capacity()) * sizeof(double) +
                 static_cast<std::size_t>(d.GetMissingCount(c)) * sizeof(uint32_t);
    return bytes;
}

bool sameRow(const TData& d, int row) {
    if (d.GetMeasNr(row) != Synthetic::MeasNr(row))
        return false;
    // Times are in days, so the tolerance of 1e-8 is just under a millisecond.
    if (std::abs(d.GetTimes()[static_cast<std::size_t>(row)] - Synthetic::RowTime(row)) > 1e-8)
        return false;
    for (int c = 0; c < 2; ++c) {
        const auto want = Synthetic::Value(c, row);
        const bool missing = IsMissingRow(d, c, row);
        // A row the generator left without a value must be marked missing, and the reverse; only
        // values that exist are then compared, and exactly.
        if (missing != !want.has_value())
            return false;
        if (want && d.GetChannelValues(c)[static_cast<std::size_t>(row)] != *want)
            return false;
    }
    return true;
}

// Runs one size; false on a wrong count or row.
bool runCase(const QString& dir, int rows, const char* tag, bool last) {
    const QString path = dir + QStringLiteral("/5T%1.DAT").arg(rows);
    QString error;
    if (!Synthetic::WriteFile(path, rows, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    // Done after the file is written, so memory the generator used and gave back does not enter
    // the peak.
    resetPeak();
    const long rssStart = procStatusKb("VmRSS");

    QElapsedTimer total;
    // This timer runs on through the read, the row check and the window, so openMs includes the
    // read; readTimer covers the load alone.
    total.start();
    QElapsedTimer readTimer;
    readTimer.start();
    // Read as the shell reads a data file before it opens the window.
    TDataFileRequest request;
    request.FileName = path;
    request.Kind = ViewKindDat;
    request.Model = KvoBrivoNr;
    request.Settings = DataFileFormatSettings();
    TDataFileLoad load = LoadDataFile(request);
    std::shared_ptr<TData> data = std::move(load.Data);
    error = load.ErrorText;
    const double readMs = static_cast<double>(readTimer.nsecsElapsed()) / 1e6;
    if (!data) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    const long rssTable = procStatusKb("VmRSS");
    // The count comes first: with too few rows, rows - 1 would index past the end of the table.
    if (data->RowCount() != rows || !sameRow(*data, 0) || !sameRow(*data, rows - 1)) {
        std::fprintf(stderr, "%s: wrong rows (count %d)\n", tag, data->RowCount());
        return false;
    }
    QMdiArea area;
    area.resize(1600 + 40, 1000 + 60);
    area.show();
    const double beforeWindow = static_cast<double>(total.nsecsElapsed()) / 1e6;
    TDataChart* chart = ShowDataChart(&area, data, false);
    chart->parentWidget()->setGeometry(0, 0, 1600, 1000);
    const double windowMade = static_cast<double>(total.nsecsElapsed()) / 1e6;
    // Handles the pending show, resize and paint events, so the replot below draws the window at
    // its final size.
    QApplication::processEvents();
    const double eventsDone = static_cast<double>(total.nsecsElapsed()) / 1e6;
    chart->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    if (qEnvironmentVariableIsSet("CHART_BENCH_STAGES"))
        std::printf("%s stages: read %.0f, window %.0f, events %.0f, draw %.0f ms\n", tag, beforeWindow,
                    windowMade - beforeWindow, eventsDone - windowMade,
                    static_cast<double>(total.nsecsElapsed()) / 1e6 - eventsDone);
    const double openMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
    const long rssWindow = procStatusKb("VmRSS");

    QCustomPlot* plot = chart->Chart();
    const auto& times = data->GetTimes();
    const double t0 = times.front(), t1 = times.back(), span = t1 - t0;
    struct View {
        const char* name;
        double lo, hi;
    };
    const double mid = t0 + span / 2;
    // 1,000 seconds as a fraction of a day, which is about 1,000 rows at one row a second.
    const double thousand = 1000.0 / 86400;
    // The tenth view spans 45 to 55 percent of the time range and the pan 50 to 60: the same
    // width, moved by half of it.
    const View views[] = {{"full", t0, t1},
                          {"tenth", mid - span / 20, mid + span / 20},
                          {"pan", mid, mid + span / 10},
                          {"1000rows", mid - thousand / 2, mid + thousand / 2}};
    double slowest = 0;
    for (const View& v : views) {
        plot->xAxis->setRange(v.lo, v.hi);
        const double ms = medianReplotMs(plot);
        slowest = std::max(slowest, ms);
        std::printf("%-10s %-9s redraw %8.2f ms\n", tag, v.name, ms);
    }
    // The envelope alone at full view (every channel, 1600 columns): what the rows cost a redraw,
    // apart from painting, whose cost follows the picture.
    std::vector<double> envelopeMs;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        std::size_t columns = 0;
        // Moving the lower edge by 1e-9 day a pass means no two passes ask for the same range, so
        // a kept result could not stand in for the work.
        for (int c = 0; c < data->ChannelCount(); ++c)
            columns += chart->Envelope().Columns(*data, c, t0 + i * 1e-9, t1, 1600).size();
        envelopeMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        sink = columns;
    }
    std::sort(envelopeMs.begin(), envelopeMs.end());
    figure(QStringLiteral("envelope_ms_%1").arg(tag).toLatin1().constData(), (envelopeMs[9] + envelopeMs[10]) / 2,
           "ms");
    if (last) {
        // The block size and fan-out: build time, memory and envelope time at full view and a tenth.
        std::printf("%-10s block fanout   build ms  bytes/row/ch  full ms  tenth ms\n", tag);
        // The first four pairs vary the block size at fan-out 8, the last two the fan-out at block
        // 64; 64 with 8 is the point both series share.
        for (auto [block, fanout] : {std::pair{16, 8}, std::pair{32, 8}, std::pair{64, 8}, std::pair{128, 8},
                                     std::pair{64, 4}, std::pair{64, 16}}) {
            TSeriesEnvelope env({block, fanout});
            QElapsedTimer b;
            b.start();
            // The envelope is new in each pass, so this times a full build and not an update.
            env.Refresh(*data);
            const double buildMs = static_cast<double>(b.nsecsElapsed()) / 1e6;
            auto timed = [&](double lo, double hi) {
                std::vector<double> ms;
                for (int i = 0; i < 9; ++i) {
                    QElapsedTimer t;
                    t.start();
                    std::size_t columns = 0;
                    for (int c = 0; c < data->ChannelCount(); ++c)
                        columns += env.Columns(*data, c, lo + i * 1e-9, hi, 1600).size();
                    sink = columns;
                    ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                }
                std::sort(ms.begin(), ms.end());
                return ms[4];
            };
            std::printf("%-10s %5d %6d %10.1f %13.2f %8.2f %9.2f\n", tag, block, fanout, buildMs,
                        static_cast<double>(env.MemoryBytes()) / rows / data->ChannelCount(), timed(t0, t1),
                        timed(mid - span / 20, mid + span / 20));
        }
    }
    const double tableMb = static_cast<double>(tableBytes(*data)) / (1 << 20);
    // The lower bound of 1 keeps a table without channels from dividing by zero.
    const double envelopePerRowChannel =
        static_cast<double>(chart->Envelope().MemoryBytes()) / rows / std::max(data->ChannelCount(), 1);
    // From kB to bytes per row: a growth of 26,000 kB over 6,500,000 rows gives about 4.1. It can
    // be negative when memory was given back meanwhile.
    const double extraPerRow = static_cast<double>(rssWindow - rssTable) * 1024.0 / rows;
    std::printf("%-10s read %.0f ms, open and first draw %.0f ms, table %.1f MB, resident growth with the window %.2f bytes/row "
                "(pyramid %.2f bytes/row/channel), RSS start %ld kB\n",
                tag, readMs, openMs, tableMb, extraPerRow, envelopePerRowChannel, rssStart);
    figure(QStringLiteral("read_ms_%1").arg(tag).toLatin1().constData(), readMs, "ms");
    figure(QStringLiteral("open_draw_ms_%1").arg(tag).toLatin1().constData(), openMs, "ms");
    figure(QStringLiteral("redraw_ms_%1").arg(tag).toLatin1().constData(), slowest, "ms");
    if (last) {
        // The peak since resetPeak, so it also covers the trial envelopes above, of which one is
        // alive at a time.
        figure("rss_peak_mb_6500k", static_cast<double>(procStatusKb("VmHWM")) / 1024, "MB");
        figure("tdata_mb_6500k", tableMb, "MB");
        // The pyramid is the window's only per-row store (the table view paints rows in sight only);
        // the resident growth while the window opened is printed above for comparison.
        figure("extra_bytes_per_row", envelopePerRowChannel * data->ChannelCount(), "bytes");
        figure("extra_bytes_per_row_channel", envelopePerRowChannel, "bytes");
    }
    area.closeAllSubWindows();
    QApplication::processEvents();
    // Removed before the next size is written, so the folder never holds both files; after an
    // early return the temporary folder's own cleanup takes it.
    QFile::remove(path);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set wins, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if (!runCase(dir.path(), 1000000, "1000k", false))
        return 1;
    if (!runCase(dir.path(), 6500000, "6500k", true))
        return 1;
    return 0;
}
