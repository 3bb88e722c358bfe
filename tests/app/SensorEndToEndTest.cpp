// The conversions of the other sensors as a user reaches them, with the allowed models widened
// to every model: File > New Recorder Type "Kvo CTD", the port typed, Connect and the automatic
// Retrieve and Convert on a simulated calibrated CTD whose RAM holds a pending conductivity;
// then the converted data file with salinity and the pending measurement last, the corrected
// conductivity file, the report's conductivity lines and the chart window over the data file.
// Once in process on the virtual clock, once against recorder-sim on a pseudo-terminal.
#include "app/ui/Main.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "recsim/Presets.h"
#include "recsim/Variants.h"
#include "support/ModalAnswers.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

#include <cmath>
#include <functional>
#include <memory>

namespace {


// A value as written with the data-file settings (the decimal comma by default).
double Number(QString Text) {
    return Text.replace(u',', u'.').toDouble();
}

QStringList DataLines(const QString& FileName) {
    QStringList d;
    for (const QString& l : Cp1252::toUnicode(ReadFileBytes(FileName)).split(QStringLiteral("\r\n")))
        if (!l.isEmpty() && !l.startsWith(u'#'))
            d << l;
    return d;
}

class SensorEndToEndTest : public WindowTest {
protected:
    static recsim::PresetOptions CtdOptions() {
        recsim::PresetOptions o = RecorderOptions(6, true);
        o.pendingConductivity = 1234;
        return o;
    }

    void UseSimulatedCtd() {
        recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, CtdOptions());
        recsim::VariantOptions pending;
        pending.pending = true;
        recsim::ApplyVariant(s, pending);
        UseSimulatedRecorder(std::move(s), recsim::MakeOptions(recsim::Preset::Measuring));
    }

    void RunFlow(const QString& PortPath) {
        OpenProgram(PortPath, KvoCTDNr);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Connect());
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    }

    // The files of the retrieval and the chart window.
    void ExpectCtdFiles() {
        const QString mid = Form().State.Files.MidFileName;
        const QString base = mid.left(mid.size() - 4);
        const std::vector<recsim::PhysicalValue> values = recsim::CalibratedValues(CtdOptions());
        ASSERT_FALSE(values.empty());

        const QString datName = base + ".DAT";
        const QString dat = Cp1252::toUnicode(ReadFileBytes(datName));
        EXPECT_TRUE(dat.contains(QStringLiteral("\tSalinity(psu)\t"))) << dat.left(800).toStdString();
        const QStringList lines = DataLines(datName);
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(values.size()));
        // The pending conductivity measurement is the last: its salinity as the simulator's
        // scale gives it for conductivity 1234 / 64 mS/cm, within half the last of the two
        // decimals the default settings write.
        const QStringList last = lines.last().split(u'\t');
        ASSERT_EQ(last.size(), 5);
        EXPECT_EQ(last[0].toInt(), values.back().number);
        EXPECT_NEAR(Number(last[4]), *values.back().salinity, 0.005 + 1e-6) << lines.last().toStdString();
        const QStringList first = lines.first().split(u'\t');
        EXPECT_NEAR(Number(first[4]), *values.front().salinity, 0.02) << lines.first().toStdString();

        EXPECT_EQ(DataLines(base + ".BCD").size(), lines.size());
        const QString cit = Cp1252::toUnicode(ReadFileBytes(base + ".CIT"));
        EXPECT_TRUE(cit.contains(QStringLiteral(" Salinity unit                  : (PSU)")));
        EXPECT_TRUE(cit.contains(QStringLiteral(" Conductivity OORS")));

        // The chart window over the data file, every row in it.
        const std::vector<TDataChart*> charts = Charts();
        ASSERT_FALSE(charts.empty());
        EXPECT_EQ(charts.back()->Data()->RowCount(), lines.size());
    }
};

TEST_F(SensorEndToEndTest, CtdRetrievedAndConvertedThroughTheMenus) {
    VirtualClockScope clock;
    UseSimulatedCtd();
    RunFlow(QStringLiteral("/dev/simulated"));
    ExpectCtdFiles();
}

TEST_F(SensorEndToEndTest, CtdOnRecorderSimOverAPseudoTerminal) {
    SimProcess sim(
        {"--preset", "measuring", "--model", "6", "--calibrated", "--pending", "--serial", "1234"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    RunFlow(QString::fromStdString(path));
    ExpectCtdFiles();
    CloseProgram();
}

} // namespace
