// The GPS recorder as a user reaches it, with the allowed models widened to every model:
// File > New Recorder Type "Kvo GPS", the port typed, Connect and the automatic Retrieve and
// Convert on a simulated calibrated GPS recorder (firmware 14); then the data file with every
// known temperature and pressure at its time, the position file with every acquisition that
// held codes at its known position, the code and all-formats files, and the conversion report's
// window with the GPS counters. Once in process on the virtual clock, once against recorder-sim
// on a pseudo-terminal.
#include "app/ui/Main.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "platform/Cp1252.h"
#include "recsim/Calibration.h"
#include "recsim/Presets.h"
#include "support/ModalAnswers.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "recorder/Recorder.h"

#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A value as written with the data-file settings (the decimal comma by default).
double Number(QString Text) {
    return Text.replace(u',', u'.').toDouble();
}

QStringList FileLines(const QString& FileName) {
    QStringList l = Cp1252::toUnicode(ReadFileBytes(FileName)).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

QStringList DataLines(const QString& FileName) {
    QStringList d;
    for (const QString& l : FileLines(FileName))
        if (!l.isEmpty() && !l.startsWith(u'#'))
            d << l;
    return d;
}

QString ClockText(const recsim::ClockValue& c) {
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(c.day, 2, 10, QChar(u'0'))
        .arg(c.month, 2, 10, QChar(u'0'))
        .arg(c.year % 100, 2, 10, QChar(u'0'))
        .arg(c.hour, 2, 10, QChar(u'0'))
        .arg(c.minute, 2, 10, QChar(u'0'))
        .arg(c.second, 2, 10, QChar(u'0'));
}

class GpsEndToEndTest : public WindowTest {
protected:
    static recsim::PresetOptions GpsOptions() { return RecorderOptions(7, true); }

    void UseSimulatedGps() { UseSimulatedRecorder(recsim::Preset::Measuring, GpsOptions()); }

    void RunFlow(const QString& PortPath) {
        OpenProgram(PortPath, KvoGPSNr);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Connect());
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    }

    void ExpectGpsFiles() {
        const QString mid = Form().State.Files.MidFileName;
        ASSERT_FALSE(mid.isEmpty());
        const QString base = mid.left(mid.size() - 4);
        const QString name = QFileInfo(base).fileName();
        const recsim::GpsMemory mem = recsim::CalibratedGpsMemory(GpsOptions());
        ASSERT_EQ(mem.values.size(), 240u);

        // Every measurement at its time, within half a calibration step and the written decimals.
        const QStringList dat = DataLines(base + ".DAT");
        ASSERT_EQ(dat.size(), qsizetype(mem.values.size()))
            << FileLines(base + ".DAT").mid(0, 20).join('\n').toStdString();
        const recsim::Calibration& cal = recsim::BrivoCalibration();
        for (std::size_t k = 0; k < mem.values.size(); ++k) {
            const recsim::GpsKnownValue& v = mem.values[k];
            const QStringList f = dat[qsizetype(k)].split(u'\t');
            ASSERT_EQ(f.size(), 4) << dat[qsizetype(k)].toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            ASSERT_EQ(f[1], ClockText(v.time)) << v.number;
            ASSERT_NEAR(Number(f[2]), v.celsius, cal.TemperatureHalfStep(v.celsius) + 0.005) << v.number;
            ASSERT_NEAR(Number(f[3]), v.bar, cal.PressureHalfStep(v.bar, v.celsius) + 0.0005) << v.number;
        }

        // One position line per acquisition with codes, at the measurement before it; a spoilt
        // one is flagged invalid, an empty one has no line.
        const QStringList pos = FileLines(base + ".POS").mid(1);
        ASSERT_EQ(pos.size(), qsizetype(mem.positions.size()));
        ASSERT_EQ(mem.positions.size(), 7u);
        for (std::size_t k = 0; k < mem.positions.size(); ++k) {
            const recsim::GpsKnownPosition& p = mem.positions[k];
            const QStringList f = pos[qsizetype(k)].split(u'\t');
            ASSERT_GE(f.size(), 7) << pos[qsizetype(k)].toStdString();
            EXPECT_EQ(f[0].trimmed().toInt(), p.number);
            EXPECT_EQ(f[2], ClockText(p.time));
            EXPECT_EQ(f[4], p.valid ? " 1" : " 0") << k;
            EXPECT_EQ(f[6].toStdString(), p.position) << k;
        }
        // Quarters of the globe the simulator was given (minutes to degrees * 100 + minutes).
        EXPECT_EQ(mem.positions[1].position.substr(0, 1), "S");
        EXPECT_EQ(mem.positions[3].position.substr(10, 1), "W");

        // The code listing holds measurement and code lines; the all-formats file a line per code.
        EXPECT_GT(DataLines(base + ".GPS").size(), dat.size());
        EXPECT_EQ(FileLines(base + ".AGF").size(), qsizetype(1 + mem.positions.size()));

        // The report: written and open as a window, with the recorder's and the conversion's
        // GPS counters (79 acquisitions after every 3rd of 239 slots, 7 with codes, 4 good).
        const QString cit = Cp1252::toUnicode(ReadFileBytes(base + ".CIT"));
        for (const char* line : {"Number of TD measurements      :240", "Number of GPS measurements     : 79",
                                 "Number of GOOD GPS meas.       : 4", "Number of TD measurements      : 240",
                                 "Number of GPS meas. attempts   : 79", "Number of GPS sound detection  : 7",
                                 "Number of GPS read positions   : 7"})
            EXPECT_TRUE(cit.contains(QString::fromLatin1(line))) << line << '\n' << cit.toStdString();
        EXPECT_TRUE(ChildTitles().contains(name + ".CIT")) << ChildTitles().join(", ").toStdString();
    }
};

TEST_F(GpsEndToEndTest, RetrievedAndConvertedThroughTheMenus) {
    VirtualClockScope clock;
    UseSimulatedGps();
    RunFlow(QStringLiteral("/dev/simulated"));
    ExpectGpsFiles();
}

TEST_F(GpsEndToEndTest, OnRecorderSimOverAPseudoTerminal) {
    SimProcess sim({"--preset", "measuring", "--model", "7", "--calibrated", "--serial", "1234"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    RunFlow(QString::fromStdString(path));
    ExpectGpsFiles();
    CloseProgram();
}

} // namespace
