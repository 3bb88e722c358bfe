// The GPS recorder's programs retrieved from the simulated recorder in process and converted as
// the retrieval converts them: every triple back at its number and time within the resolution,
// every acquisition with codes at its slot with its position, and lines worked by hand from the
// recorder's rules for each program at firmware 13 and 14.
//
// Every program starts 28.02.24 22:00:00 (2024 has a 29 February) with measurement 1; then one
// slot per interval, the measurement number rising by one a slot. The first measurement is the
// first of type 1's run, so a run of count n ends after n - 1 slots the first time and n slots
// after that. Fixes: a good code, b good, c good, "none" receives nothing; flagged ones close
// with the flagged marker, "+2" ones have a secondary part (one code), "2" only a secondary part.
#include "RetrieveFixture.h"

#include "recsim/Calibration.h"
#include "recsim/GpsMemory.h"
#include "support/AllModels.h"
#include "support/SimProcess.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

QString ClockText(const recsim::ClockValue& c) {
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(c.day, 2, 10, QChar(u'0'))
        .arg(c.month, 2, 10, QChar(u'0'))
        .arg(c.year % 100, 2, 10, QChar(u'0'))
        .arg(c.hour, 2, 10, QChar(u'0'))
        .arg(c.minute, 2, 10, QChar(u'0'))
        .arg(c.second, 2, 10, QChar(u'0'));
}

double Number(QString Text) {
    return Text.replace(u',', u'.').toDouble();
}

struct ProgramCase {
    const char* Program;
    uint8_t Firmware;
    std::vector<const char*> Golden; // data lines' number and time, worked below
    std::vector<int> Absent;         // numbers without a triple
    std::vector<int> PositionNumbers;
};

class GpsRetrieveTest : public RetrieveFixture {
protected:
    void SetUp() override {
        RetrieveFixture::SetUp();
        UseModels(AllModels(), KvoGPSNr);
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[KvoGPSNr].Baud);
    }

    static recsim::PresetOptions Gps(const char* Program, uint8_t Firmware) {
        recsim::PresetOptions o;
        o.model = 7;
        o.calibrated = true;
        o.firmware = Firmware;
        o.serial = Serial;
        o.gpsProgram = Program;
        return o;
    }

    void MakeGps(const recsim::PresetOptions& o) {
        CloseComPort();
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Measuring, o),
                                                  recsim::MakeOptions(recsim::Preset::Measuring));
    }

    void ExpectConverted(const ProgramCase& c, const recsim::GpsMemory& mem);

    QStringList Lines(const QString& Ext) const {
        QStringList l = Text(SeqFile(Ext)).split(QStringLiteral("\r\n"));
        l.removeIf([](const QString& s) { return s.isEmpty() || s.startsWith(u'#'); });
        return l;
    }
};


// primary (30 min, GPS first in every slot, every 3rd slot adds a triple at the half minute;
// fixes a, none, b, sync, c, none, none, a, parity, b, none, c, weak, a):
//   slot 1 (no. 2, 22:30) a: firmware 14 its triple, 13 none; slot 2 (no. 3, 23:00) nothing heard:
//   no triple; slot 3 (no. 4, 23:30) b and every 3rd: 14 writes 23:30:00 and 23:30:30, 13 only
//   23:30:30; slot 6 (no. 7, 29.02 01:00) nothing heard, every 3rd: a triple at the slot's time.
// swap (30 min, runs of 8, GPS secondary every 2nd, swap after a flagged acquisition; fixes a,
// b*, c*, none, a*, b, c*, none, a, b*, c):
//   run 1 (no. 1-8): no. 3 hears a, no. 5 (00:00) b* swaps to GPS primary; no. 6 (00:30) c* has
//   codes (14: its triple) but swaps no more this run; no. 7 (01:00) nothing heard, 2nd slot: a
//   triple; no. 8 (01:30) a* (14: its triple). Run 2 (no. 9-16) keeps GPS primary: no. 9 (02:00)
//   b (14: its triple); no. 10 c*, 2nd slot: 02:30:00 (14) and 02:30:30, and the swap back; then
//   triples with acquisitions after no. 12 (none), 14 (a), 16 (b*, no second swap). Run 3
//   (no. 17-24) is GPS secondary: no. 18 hears c.
// sixty (1-minute types, runs of 10, cycle 1, 2: type 1 GPS secondary every 2nd, type 2 GPS
// primary; fixes a+2, a, 2b, none, c+2, b, a+2, none, b+2, c, a+2):
//   no. 3 (22:02) hears a+2: the secondary window takes the next minute, so no. 4 is at 22:04;
//   no. 7 (22:07) hears 2b (secondary only): no. 8 at 22:09 and type 1's run ends with it (10
//   counted). Type 2 after a secondary part begins one minute on: no. 9 at 22:11 hears nothing
//   (no triple), no. 10 (22:12) c+2 (14: its triple), no. 11 at 22:14 b, no. 12 (22:15) a+2,
//   no. 13 (22:17) nothing, no. 14 (22:18) b+2 ends the run; type 1 again from 22:21 (no. 15).
// stdi (type 1: 10 min, GPS secondary every 2nd, runs of 6, special interval always; type 2:
// an hour, GPS primary, runs of 4, special interval once a run, its STDI time correction 0:30
// and count 1; the special interval 3 triples 20 s apart; fixes a*, b, none, c*, a*, b*, none,
// c*, a, b*):
//   no. 3 (22:20) hears a*: triples no. 4, 5, 6 at 22:20:20, 22:20:40, 22:21:00, then the clock
//   is back at 22:20, so no. 7 is at 22:30. Type 2 follows no. 9 (22:50) with the correction:
//   23:20 and its count 1, so no. 10 is at 29.02 00:20 (nothing heard, no triple); no. 11 (01:20)
//   c* (14: its triple), the special interval once: no. 12, 13, 14 up to 01:21:00, and the clock
//   stays there: no. 15 at 02:21 (a*, no special interval any more) ends the run. Type 1's
//   correction is 0: no. 16 at 02:31.
const ProgramCase Programs[] = {
    {"primary",
     14,
     {"1\t28.02.24 22:00:00", "2\t28.02.24 22:30:00", "4\t28.02.24 23:30:00", "4\t28.02.24 23:30:30",
      "7\t29.02.24 01:00:00"},
     {3, 8},
     {2, 4, 5, 6, 9, 10, 11, 13, 14, 15}},
    {"primary", 13, {"1\t28.02.24 22:00:00", "4\t28.02.24 23:30:30", "7\t29.02.24 01:00:00"}, {2, 3, 5, 6}, {}},
    {"swap",
     14,
     {"5\t29.02.24 00:00:00", "6\t29.02.24 00:30:00", "7\t29.02.24 01:00:00", "8\t29.02.24 01:30:00",
      "9\t29.02.24 02:00:00", "10\t29.02.24 02:30:00", "10\t29.02.24 02:30:30", "11\t29.02.24 03:00:00"},
     {},
     {3, 5, 6, 8, 9, 10, 14, 16, 18}},
    {"swap", 13, {"7\t29.02.24 01:00:00", "10\t29.02.24 02:30:30", "11\t29.02.24 03:00:00"}, {6, 8, 9}, {}},
    {"sixty",
     14,
     {"3\t28.02.24 22:02:00", "4\t28.02.24 22:04:00", "8\t28.02.24 22:09:00", "10\t28.02.24 22:12:00",
      "11\t28.02.24 22:14:00", "12\t28.02.24 22:15:00", "14\t28.02.24 22:18:00", "15\t28.02.24 22:21:00"},
     {9, 13},
     {3, 5, 7, 10, 11, 12, 14, 16, 18}},
    {"sixty", 13, {"4\t28.02.24 22:04:00", "15\t28.02.24 22:21:00"}, {9, 10, 11, 12, 13, 14}, {}},
    {"stdi",
     14,
     {"3\t28.02.24 22:20:00", "4\t28.02.24 22:20:20", "6\t28.02.24 22:21:00", "7\t28.02.24 22:30:00",
      "11\t29.02.24 01:20:00", "12\t29.02.24 01:20:20", "14\t29.02.24 01:21:00", "15\t29.02.24 02:21:00",
      "16\t29.02.24 02:31:00"},
     {10},
     {3, 8, 11, 15, 17, 24, 28, 29}},
    {"stdi",
     13,
     {"6\t28.02.24 22:21:00", "12\t29.02.24 01:20:20", "14\t29.02.24 01:21:00", "16\t29.02.24 02:31:00"},
     {10, 11, 15},
     {}},
};

// The converted files against the program's known values, positions and hand-worked lines.
void GpsRetrieveTest::ExpectConverted(const ProgramCase& c, const recsim::GpsMemory& mem) {
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    const QStringList dat = Lines("DAT");
    ASSERT_EQ(dat.size(), qsizetype(mem.values.size()));
    std::set<int> numbers;
    for (std::size_t k = 0; k < mem.values.size(); ++k) {
        const recsim::GpsKnownValue& v = mem.values[k];
        const QStringList f = dat[qsizetype(k)].split(u'\t');
        ASSERT_EQ(f.size(), 4) << dat[qsizetype(k)].toStdString();
        ASSERT_EQ(f[0].toInt(), v.number);
        ASSERT_EQ(f[1], ClockText(v.time)) << v.number;
        ASSERT_NEAR(Number(f[2]), v.celsius, cal.TemperatureHalfStep(v.celsius) + 0.005) << v.number;
        ASSERT_NEAR(Number(f[3]), v.bar, cal.PressureHalfStep(v.bar, v.celsius) + 0.0005) << v.number;
        numbers.insert(v.number);
    }
    for (const char* g : c.Golden)
        EXPECT_TRUE(std::any_of(dat.begin(), dat.end(),
                                [g](const QString& l) { return l.startsWith(QString::fromLatin1(g) + u'\t'); }))
            << g;
    for (int n : c.Absent)
        EXPECT_EQ(numbers.count(n), 0u) << n;

    const QStringList pos = Text(SeqFile("POS")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
    ASSERT_EQ(pos.size(), qsizetype(mem.positions.size()));
    for (std::size_t k = 0; k < mem.positions.size(); ++k) {
        const recsim::GpsKnownPosition& g = mem.positions[k];
        const QStringList f = pos[qsizetype(k)].split(u'\t');
        ASSERT_EQ(f.size(), 11) << pos[qsizetype(k)].toStdString();
        EXPECT_EQ(f[0].trimmed().toInt(), g.number);
        EXPECT_EQ(f[2], ClockText(g.time));
        EXPECT_EQ(f[6].trimmed().toStdString(), g.position) << g.number;
        EXPECT_EQ(f[10].trimmed().toStdString(), g.secondaryPosition) << g.number;
    }
    for (std::size_t k = 0; k < c.PositionNumbers.size() && k < mem.positions.size(); ++k)
        EXPECT_EQ(mem.positions[k].number, c.PositionNumbers[k]) << k;
    // The recorder's count of acquisitions is the conversion's.
    EXPECT_EQ(ConversionResults().Gps.Attempts, mem.image[161] + 256 * mem.image[162]);
}

TEST_F(GpsRetrieveTest, ProgramsRoundTripThroughTheRetrieval) {
    for (const ProgramCase& c : Programs) {
        SCOPED_TRACE(std::string(c.Program) + " firmware " + std::to_string(c.Firmware));
        const recsim::PresetOptions o = Gps(c.Program, c.Firmware);
        MakeGps(o);
        ASSERT_TRUE(Connect()) << window.lines.join(u'|').toStdString();
        presenter = RecordingPresenter::Install();
        ASSERT_EQ(CurrentLogger->GetLoggerType(), KvoGPSNr);
        const TRetrieveParams p = Retrieve();
        ASSERT_EQ(p.ModalResult, 1) << rd.lines.join('\n').toStdString();
        ExpectConverted(c, recsim::CalibratedGpsMemory(o));
        CloseComPort();
    }
}

// The program chosen on recorder-sim's command line, through the real serial link on a
// pseudo-terminal and the real clock.
TEST_F(GpsRetrieveTest, AProgramFromRecorderSimOverAPseudoTerminal) {
    const ProgramCase& c = Programs[std::size(Programs) - 1];
    ASSERT_EQ(std::string(c.Program), "stdi");
    ASSERT_EQ(c.Firmware, 13);
    SimProcess sim({"--preset", "measuring", "--model", "7", "--calibrated", "--firmware", "13", "--gps-program",
                    "stdi", "--serial", "1234"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    clock.reset();
    ResetCom4ForTests();
    SizeIoBuffer(KvoGPSNr);
    Form2.ComPortNumber = QString::fromStdString(path);
    ASSERT_TRUE(Connect()) << window.lines.join(u'|').toStdString();
    const TRetrieveParams p = Retrieve();
    CloseComPort();
    ASSERT_EQ(p.ModalResult, 1) << rd.lines.join('\n').toStdString();
    ExpectConverted(c, recsim::CalibratedGpsMemory(Gps(c.Program, c.Firmware)));
}

} // namespace
