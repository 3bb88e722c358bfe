// Online measurement as a user runs it: the program's window, model 2 chosen, recorder-sim's
// live model-2 recorder typed into "Serial Ports", Connect (F10), then Recorder > "&Online
// Measurements". The frame polls in a chart window of the workspace; its rows are compared with
// what the simulator measures (its documented waves through its calibration), then "Pause",
// "Continue", "Exit", and View > online "Current" opens the file the frame saved. Under a
// display with PANTRELL_ARTIFACTS set, the polling window is kept as online-frame.png.
#include "app/ui/Main.h"
#include "conversion/Data.h"
#include "link/Com4.h"
#include "live/ui/OnlVrisk2Frame.h"
#include "platform/DateTime.h"
#include "recsim/Calibration.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "views/DataTableModel.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// The live recorder's documented waves over its running time: 12 + 6 sin(2 pi t / 600 s) °C and
// 3 + 2 sin(2 pi t / 900 s) bar.
double LiveCelsius(double Seconds) {
    return 12.0 + 6.0 * std::sin(2.0 * std::numbers::pi * Seconds / 600.0);
}
double LiveBar(double Seconds) {
    return 3.0 + 2.0 * std::sin(2.0 * std::numbers::pi * Seconds / 900.0);
}

// The smallest and largest value of F over [From, To] seconds (sampled every 10 ms).
template <typename F> std::pair<double, double> RangeOver(F f, double From, double To) {
    double lo = f(From), hi = lo;
    for (double t = From; t <= To; t += 0.01) {
        lo = std::min(lo, f(t));
        hi = std::max(hi, f(t));
    }
    return {lo, hi};
}

double Seconds(TDateTime From, TDateTime To) {
    return (To - From) * 86400.0;
}

class OnlineEndToEndTest : public WindowTest {
protected:
    // The program started with model 2 and PortPath typed into "Serial Ports", then Connect
    // (F10). A measuring recorder asks "Retrieve recorder data?": No, the measurement goes on.
    void StartAndConnect(const QString& PortPath) {
        OpenProgram(PortPath);
        ASSERT_FALSE(HasFatalFailure());
        Connect(false);
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    }
};

TEST_F(OnlineEndToEndTest, FramePollsTheLiveRecorderPausesExitsAndItsFileOpens) {
    const TDateTime beforeStart = Now();
    SimProcess sim({"--model", "2", "--calibrated", "--live", "--serial", "1234"});
    const std::string port = sim.Path();
    const TDateTime afterStart = Now();
    ASSERT_FALSE(port.empty()) << "recorder-sim did not start";
    StartAndConnect(QString::fromStdString(port));
    ASSERT_FALSE(HasFatalFailure());
    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    if (!artifacts.isEmpty())
        Form().resize(1100, 750);

    // Recorder > "&Online Measurements": the frame docked in a chart window of the workspace.
    OpenMenu(QStringLiteral("Recorder1"));
    QAction* online = Action(QStringLiteral("OnlineMeasure"));
    ASSERT_TRUE(online->isEnabled());
    ASSERT_EQ(online->text(), QStringLiteral("&Online Measurements"));
    const std::size_t chartsBefore = Charts().size();
    online->trigger();
    ASSERT_EQ(Charts().size(), chartsBefore + 1) << presenter->Calls().size() << " boxes";
    QPointer<TDataChart> chart = Charts().back();
    QPointer<TOnlVrisk2Frame> frame = chart->findChild<TOnlVrisk2Frame*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(MenuEnabled(QStringLiteral("Recorder1")))
        << "the Recorder menu is the frame's while it polls";
    const std::shared_ptr<TData> conv = frame->Core().ConvData();
    const std::shared_ptr<TData> raw = frame->Core().RawData();
    EXPECT_EQ(chart->Data(), conv) << "the converted table shown (View Online data as BIN off)";
    const QString base = QFileInfo(Form().State.Files.RidFileName).absolutePath() + "/0" +
                         QFileInfo(Form().State.Files.RidFileName).completeBaseName();

    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= 4; }, 60000)) << "a sample a second";
    EXPECT_EQ(raw->RowCount(), conv->RowCount());
    ASSERT_EQ(conv->ChannelCount(), 2);
    ASSERT_EQ(raw->ChannelCount(), 2);
    EXPECT_EQ(chart->TableModel()->DataRows(), conv->RowCount()) << "the chart refreshed after each sample";

    if (!artifacts.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(artifacts));
        auto* sub = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->showMaximized();
        QCoreApplication::processEvents();
        chart->Chart()->replot();
        const QString file = artifacts + "/online-frame.png";
        ASSERT_TRUE(Form().grab().save(file));
        EXPECT_GT(QFileInfo(file).size(), 20000);
    }

    // Each row is what the recorder measured at its moment. The simulator's clock runs from its
    // start (between beforeStart and afterStart); the answer is measured before the program
    // stamps it, within the exchange's time: under 5 s whatever the machine's load (its echo and
    // answer reads give up after about 2 s each).
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    auto checkRows = [&](int From, int To) {
        for (int r = From; r < To; ++r) {
            const TDateTime at = conv->GetTimes()[static_cast<std::size_t>(r)];
            const double earliest = Seconds(afterStart, at) - 5.0;
            const double latest = Seconds(beforeStart, at) + 0.1;
            const double celsius = conv->GetChannelValues(0)[static_cast<std::size_t>(r)];
            const double bar = conv->GetChannelValues(1)[static_cast<std::size_t>(r)];
            const auto [tLo, tHi] = RangeOver(LiveCelsius, earliest, latest);
            const auto [pLo, pHi] = RangeOver(LiveBar, earliest, latest);
            // Within half a code step of the wave (the recorder's 12-bit codes).
            const double tStep = static_cast<double>(cal.TemperatureHalfStep(celsius)) + 1e-9;
            const double pStep = static_cast<double>(cal.PressureHalfStep(bar, celsius)) + 1e-9;
            EXPECT_GE(celsius, tLo - tStep) << "row " << r;
            EXPECT_LE(celsius, tHi + tStep) << "row " << r;
            EXPECT_GE(bar, pLo - pStep) << "row " << r;
            EXPECT_LE(bar, pHi + pStep) << "row " << r;
            // And exactly the calibration of its raw codes: T = c(T code), P = p(P code
            // corrected between the reference temperature and T).
            const double tCode = raw->GetChannelValues(0)[static_cast<std::size_t>(r)];
            const double pCode = raw->GetChannelValues(1)[static_cast<std::size_t>(r)];
            const long double t = cal.Celsius(tCode);
            EXPECT_NEAR(celsius, static_cast<double>(t), 1e-6) << "row " << r;
            EXPECT_NEAR(bar, static_cast<double>(cal.Bar(pCode, t)), 1e-6) << "row " << r;
            EXPECT_EQ(conv->GetMeasNr(r), static_cast<uint32_t>(r + 1));
            EXPECT_EQ(raw->GetMeasNr(r), static_cast<uint32_t>(r + 1));
            // In the order polled. (The frame's ticks a second apart are the poller's, shown on
            // virtual time; on a loaded machine a late tick is followed by one on time.)
            if (r > From) {
                EXPECT_GT(Seconds(conv->GetTimes()[static_cast<std::size_t>(r - 1)], at), 0.0) << "row " << r;
            }
        }
    };
    const int firstRun = conv->RowCount();
    checkRows(0, firstRun);

    // "Pause": no rows while paused; "Continue": the numbers go on where they stopped.
    ASSERT_EQ(frame->Button1->text(), QStringLiteral("Pause"));
    frame->Button1->click();
    EXPECT_EQ(frame->Button1->text(), QStringLiteral("Continue"));
    Spin(5000); // a poll running at the click still lands, within its reads' time-outs
    const int paused = conv->RowCount();
    Spin(2500);
    EXPECT_EQ(conv->RowCount(), paused) << "paused";
    EXPECT_FALSE(MenuEnabled(QStringLiteral("Recorder1")));
    frame->Button1->click();
    EXPECT_EQ(frame->Button1->text(), QStringLiteral("Pause"));
    ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= paused + 2; }, 60000)) << "polling again";
    const int rows = conv->RowCount();
    checkRows(firstRun, paused);
    checkRows(paused, rows);
    EXPECT_GT(Seconds(conv->GetTimes()[static_cast<std::size_t>(paused - 1)],
                      conv->GetTimes()[static_cast<std::size_t>(paused)]),
              2.0)
        << "a gap in time, none in the numbers";

    // "Exit": the frame ends, both tables are saved, the Recorder menu is enabled again and the
    // chart window stays with the data.
    frame->Clbut->click();
    ASSERT_TRUE(SpinUntil([&] { return frame.isNull(); }, 60000)) << "the frame ended";
    EXPECT_FALSE(Form2.CommBusy.load());
    EXPECT_TRUE(MenuEnabled(QStringLiteral("Recorder1")));
    ASSERT_FALSE(chart.isNull()) << "the chart window stays";
    const int saved = conv->RowCount();
    EXPECT_GE(saved, rows);
    Spin(1500);
    EXPECT_EQ(conv->RowCount(), saved) << "nothing polled after Exit";
    const QString onl = base + ".ONL";
    const QString onb = base + ".ONB";
    const QString dad = base + ".DAD";
    ASSERT_TRUE(QFileInfo::exists(onl)) << onl.toStdString();
    ASSERT_TRUE(QFileInfo::exists(onb)) << onb.toStdString();
    // Three raw-file lines per sample (the recorder's packed 12-bit pair).
    EXPECT_EQ(ReadFileBytes(dad).count("\r\n"), 3 * saved);
    OpenMenu(QStringLiteral("Recorder1"));
    EXPECT_TRUE(Action(QStringLiteral("OnlineMeasure"))->isEnabled());
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);

    // View > "&Online measurements" > "Current": a chart window over the saved ".ONL", holding
    // the rows the frame showed.
    const std::size_t before = Charts().size();
    OpenMenu(QStringLiteral("View1"));
    QAction* current = Action(QStringLiteral("ViewCurrent"));
    ASSERT_TRUE(current->isEnabled());
    current->trigger();
    ASSERT_EQ(Charts().size(), before + 1)
        << "boxes: " << presenter->Calls().size()
        << (presenter->Calls().empty() ? std::string() : presenter->Calls().back().Text.toStdString());
    const std::shared_ptr<TData> opened = Charts().back()->Data();
    EXPECT_EQ(QFileInfo(opened->FileName).canonicalFilePath(), QFileInfo(onl).canonicalFilePath());
    ASSERT_EQ(opened->RowCount(), saved);
    ASSERT_EQ(opened->ChannelCount(), 2);
    for (int r = 0; r < saved; ++r) {
        EXPECT_EQ(opened->GetMeasNr(r), static_cast<uint32_t>(r + 1));
        // Written with two decimals.
        EXPECT_NEAR(opened->GetChannelValues(0)[static_cast<std::size_t>(r)],
                    conv->GetChannelValues(0)[static_cast<std::size_t>(r)], 0.0051)
            << "row " << r;
        EXPECT_NEAR(opened->GetChannelValues(1)[static_cast<std::size_t>(r)],
                    conv->GetChannelValues(1)[static_cast<std::size_t>(r)], 0.0051)
            << "row " << r;
    }

    CloseProgram();
}

// The chart window closed while its frame polls, as a user closes it: by the window's own close
// (its title bar's button) and by Window > "Close All". Either ends the measurement as "Exit"
// does, while every window is whole: polling stops, the .ONL, .ONB and .DAD are saved with every
// row, the Recorder menu comes back, and the program runs on (the second way is tried on a
// second measurement started after the first window went).
TEST_F(OnlineEndToEndTest, ClosingTheChartWindowEndsTheMeasurementAndSavesItsFiles) {
    SimProcess sim({"--preset", "measuring", "--calibrated", "--live"});
    const std::string port = sim.Path();
    ASSERT_FALSE(port.empty()) << "recorder-sim did not start";
    StartAndConnect(QString::fromStdString(port));
    ASSERT_FALSE(HasFatalFailure());
    const QString rid = Form().State.Files.RidFileName;
    const QString base = QFileInfo(rid).absolutePath() + "/0" + QFileInfo(rid).completeBaseName();

    struct Way {
        const char* Name;
        std::function<void(QMdiSubWindow*)> Close;
    };
    const Way ways[] = {
        {"the window's close", [](QMdiSubWindow* Sub) { Sub->close(); }},
        {"Window > Close All",
         [this](QMdiSubWindow*) {
             OpenMenu(QStringLiteral("mmWin"));
             QAction* all = Action(QStringLiteral("FileCloseAll"));
             ASSERT_TRUE(all->isEnabled());
             all->trigger();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        OpenMenu(QStringLiteral("Recorder1"));
        QAction* online = Action(QStringLiteral("OnlineMeasure"));
        ASSERT_TRUE(online->isEnabled());
        online->trigger();
        ASSERT_FALSE(Charts().empty()) << presenter->Calls().size() << " boxes";
        QPointer<TDataChart> chart = Charts().back();
        QPointer<TOnlVrisk2Frame> frame = chart->findChild<TOnlVrisk2Frame*>();
        ASSERT_NE(frame, nullptr);
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
        ASSERT_NE(sub, nullptr);
        const std::shared_ptr<TData> conv = frame->Core().ConvData();
        const std::shared_ptr<TData> raw = frame->Core().RawData();
        ASSERT_TRUE(SpinUntil([&] { return conv->RowCount() >= 3; }, 20000)) << "polling";
        EXPECT_FALSE(MenuEnabled(QStringLiteral("Recorder1")));

        const std::size_t boxes = presenter->Calls().size();
        way.Close(sub);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(SpinUntil([&] { return sub.isNull() && frame.isNull() && chart.isNull(); }, 10000))
            << "the window and its frame gone";

        // Ended: nothing polls, both tables and the raw file hold every row.
        const int saved = conv->RowCount();
        EXPECT_EQ(raw->RowCount(), saved);
        EXPECT_FALSE(Form2.CommBusy.load());
        EXPECT_TRUE(MenuEnabled(QStringLiteral("Recorder1")));
        const QByteArray rows = "#D\tData:\t" + QByteArray::number(saved) + "\t";
        EXPECT_TRUE(ReadFileBytes(base + ".ONL").contains(rows)) << (base + ".ONL").toStdString();
        EXPECT_TRUE(ReadFileBytes(base + ".ONB").contains(rows)) << (base + ".ONB").toStdString();
        // Three raw-file lines per sample (the recorder's packed 12-bit pair).
        EXPECT_EQ(ReadFileBytes(base + ".DAD").count("\r\n"), 3 * saved);
        EXPECT_EQ(presenter->Calls().size(), boxes) << presenter->Calls().back().Text.toStdString();

        // The program runs on: the recorder is still on line and the Recorder menu opens.
        OpenMenu(QStringLiteral("Recorder1"));
        EXPECT_TRUE(Action(QStringLiteral("OnlineMeasure"))->isEnabled());
        EXPECT_TRUE(CurrentRecorder().RecorderOnline);
        EXPECT_EQ(conv->RowCount(), saved) << "nothing polled after the close";
    }
    CloseProgram();
}

} // namespace
