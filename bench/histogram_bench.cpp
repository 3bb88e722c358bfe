// The histogram dialog on a 6.5-million-row table built in memory, everything visible, offscreen:
// from the button to the first bars (gathering, sorting, statistics, bins, one draw) and one
// bin edit (a rebin of the sorted values and a draw).
#include "conversion/Data.h"
#include "views/ui/HistogramDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

void figure(const char* name, double value, const char* unit) {
    std::printf("figure histogram.%s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int rows = 6'500'000;
    auto data = std::make_shared<TData>();
    data->SetChannelCount(1);
    data->SetCapacity(rows);
    std::vector<std::optional<double>> v(1);
    const double t0 = 45000;
    for (int r = 0; r < rows; ++r) {
        // A slow wave with noise and a missing row now and then.
        v[0] = r % 997 == 0 ? std::nullopt
                            : std::optional<double>(10 + 5 * std::sin(r * 1e-4) + ((static_cast<long long>(r) * 7919) % 1000) * 1e-3);
        data->AddRow(static_cast<uint32_t>(r + 1), v, t0 + r / 86400.0);
    }

    THistogramDialog1 dialog;
    dialog.resize(900, 600);
    double openMs = 0, rebinMs = 0;
    QElapsedTimer clock;
    dialog.SetRunner([&](THistogramDialog1& d) -> int {
        d.Chart1->replot(QCustomPlot::rpImmediateRefresh);
        openMs = ms(clock);
        d.UserRdo->click();
        std::vector<double> each;
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer t;
            t.start();
            d.BinsEdit->setText(QString::number(10 + i * 10));
            d.Chart1->replot(QCustomPlot::rpImmediateRefresh);
            each.push_back(ms(t));
        }
        std::sort(each.begin(), each.end());
        rebinMs = each[4];
        std::printf("%-28s %10s\n", "step", "ms");
        std::printf("%-28s %10.1f\n", "open to first bars", openMs);
        std::printf("%-28s %10.1f\n", "one bin edit (median of 9)", rebinMs);
        std::printf("%-28s %10s\n", "points", d.PointsLabel->text().toLatin1().constData());
        return QDialog::Accepted;
    });
    clock.start();
    dialog.Execute(QStringLiteral("bench.DAT"), data, t0 - 1, t0 + rows / 86400.0 + 1, {{0, "Wave", Qt::blue, true}}, 0,
                   {3});
    figure("open_ms_6500k", openMs, "ms");
    figure("rebin_ms_6500k", rebinMs, "ms");
    return 0;
}
