// A start date that no calendar has, retrieved from the simulated recorder in process and then
// reconverted as File > Reconvert Data > "Current" and "Previous" reconvert it: every time
// stamp of the data file (and of model 19's companion files) is the same in all three runs, the
// .MIT's, .CIT's and .RIT's start lines give that start, and the reconvert definition's "MID def."
// shows it. The recorder's calendar starts such a date on the 1st of its month, whether the
// start is the initiation plus the delay (registers 18-23 and 62-65) or, from feature B, the
// date and time of registers 24-29.
#include "operations/RetrieveFixture.h"

#include "app/MidDecoding.h"
#include "app/Reconversion.h"
#include "conversion/ConversionSettings.h"
#include "conversion/DefReCon.h"
#include "conversion/MidDecoder.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where the recorder keeps its start.
enum class StartIn {
    Initiation, // registers 18-20 hold the date, and the start delay follows
    Registers24 // registers 24-29 (feature B) hold the date and time; 18-23 a valid initiation
};

struct ImpossibleStart {
    int Model;
    int Day, Month, Year; // the start's day, month and year: registers 18, 19, 20 or 26, 25, 24
    bool ScheduleBox;     // the retrieval's conversion shows the schedule's box (the GPS one decodes quietly)
    // Worked by hand below: the initiation and the first measurement as the .MIT writes them, the
    // first measurement as the rows and the .CIT write it, and the day "MID def." shows.
    const char* Initiation;
    const char* FirstMeasurement;
    const char* FirstStamp;
    int StartYear, StartMonth, StartDay;
    StartIn Where = StartIn::Initiation;
    int Firmware = 14; // the preset's
};

void PrintTo(const ImpossibleStart& c, std::ostream* out) {
    *out << "model " << c.Model << " firmware " << c.Firmware << " " << c.Day << "." << c.Month << "."
         << c.Year << (c.Where == StartIn::Registers24 ? " in registers 24-29" : " in registers 18-20");
}

// The files whose rows carry time stamps: the data file, and the 3-axis and magnetometer files
// of model 19 or the GPS recorder's acquisition files.
QStringList stampedExtensions(int Model) {
    if (Model == KvoMagneticNr)
        return {"DAT", "TNR", "MNR", "ACC", "MHN", "MAG"};
    if (Model == KvoGPSNr)
        return {"DAT", "GPS", "POS", "AGF"};
    return {"DAT"};
}

// Every date and time a row holds, in the data file's form.
QStringList stampsOf(const QString& Row) {
    static const QRegularExpression stamp(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    QStringList out;
    for (auto it = stamp.globalMatch(Row); it.hasNext();)
        out << it.next().captured();
    return out;
}

// The text after "<Label> : " on the report line that starts with Label (leading tab and
// blanks ignored); empty when there is none.
QString reportValue(const QString& Report, const QString& Label) {
    for (const QString& line : Report.split(QStringLiteral("\r\n"))) {
        const QString l = line.trimmed();
        if (l.startsWith(Label))
            return l.section(QStringLiteral(": "), 1);
    }
    return {};
}

class StartDateTest : public RetrieveFixture, public ::testing::WithParamInterface<ImpossibleStart> {
protected:
    void SetUp() override {
        RetrieveFixture::SetUp();
        // The program's decoder of the measurement's start, not the shell's stand-in.
        SetMidDecoder(&ProgramMidDecoder());
        ResetReconversionSettings();
        SetReconversionDataViewer([](const QString&, int) {});
    }
    void TearDown() override {
        ResetReconversionDataViewer();
        ResetReconversionSettings();
        RetrieveFixture::TearDown();
    }

    // The measuring recorder of the model (calibrated where the simulator has known values for
    // it) with the case's start registers. Initiation: initiated at 10:20:00 on that date, with a
    // start delay of 26 hours (1 day 2 hours) and 3 minutes. Registers24: initiated at 10:20:00
    // on the 1st of that month, to start at 12:23:00 on that date.
    void MakeStartRecorder(const ImpossibleStart& c) {
        const auto model = static_cast<TLoggerType>(c.Model);
        UseModels({model}, model);
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[model].Baud);
        recsim::PresetOptions o;
        o.model = c.Model;
        o.serial = Serial;
        o.firmware = static_cast<uint8_t>(c.Firmware);
        o.calibrated =
            c.Model != KvoTarvoNr && c.Model != KvoTarvoRFNr && c.Model != VriskTxNr && c.Model != VriskRxNr;
        recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        using Registers = std::vector<std::pair<std::size_t, int>>;
        const Registers registers =
            c.Where == StartIn::Initiation
                ? Registers{{18, c.Day}, {19, c.Month}, {20, c.Year - 2000}, {21, 0}, {22, 20}, {23, 10},
                            {62, 26},    {63, 0},       {64, 3},             {65, 0}}
                : Registers{{18, 1},  {19, c.Month}, {20, c.Year - 2000}, {21, 0},  {22, 20}, {23, 10},
                            {24, c.Year - 2000}, {25, c.Month}, {26, c.Day}, {27, 12}, {28, 23}, {29, 0}};
        for (const auto& [reg, value] : registers)
            s.rid[reg] = static_cast<uint8_t>(value);
        if (c.Model == PTFumaroNr) {
            // The Fumaro counts its memory in registers 48-50 as one little-endian number, not
            // as the banked models' address the preset writes there: the preset's 3000 bytes.
            for (const auto& [reg, value] : {std::pair{48, 3000 & 0xFF}, {49, 3000 >> 8}, {50, 0}})
                s.rid[reg] = s.ram[reg] = static_cast<uint8_t>(value);
        }
        recsim::StoreRidCrc(s.rid, s.model, s.firmware);
        CloseComPort();
        engine =
            std::make_unique<recsim::Engine>(std::move(s), recsim::MakeOptions(recsim::Preset::Measuring));
    }

    // The rows of every stamped file of the measurement.
    std::map<QString, QStringList> Rows(int Model) const {
        std::map<QString, QStringList> rows;
        for (const QString& ext : stampedExtensions(Model))
            rows[ext] = DataRows(SeqFile(ext));
        return rows;
    }

    QStringList BoxTexts(std::size_t From) const {
        QStringList texts;
        for (std::size_t i = From; i < presenter->CallCount(); ++i)
            texts << presenter->Calls()[i].Text;
        return texts;
    }
};

TEST_P(StartDateTest, EveryRunStampsTheScheduleStartAndTheReportsAndMidDefGiveIt) {
    const ImpossibleStart& c = GetParam();
    MakeStartRecorder(c);
    ASSERT_FALSE(HasFatalFailure());
    // The PC's clock at the connect and the retrieval: 1 June of the start's year, after the
    // start as at any retrieval (the reports take a start year beyond next year as this year).
    const TDateTime pcBase = EncodeDateTime(c.Year, 6, 1, 9, 0, 0, 0);
    SetNowFunction([this, pcBase] { return pcBase + static_cast<double>(clock->NowMs()) / 86400000.0; });
    ConnectFirst();
    ASSERT_FALSE(HasFatalFailure());

    // The retrieval; its conversion shows the schedule's box for the date.
    const TRetrieveParams p = Retrieve();
    ASSERT_EQ(p.ModalResult, 1) << rd.lines.join(" | ").toStdString() << "\n" << BoxTexts(0).join(" | ").toStdString();
    // Registers 24-29 keep their one box for any fault.
    const QString mid = CurrentRecorder().MidBase + ".MID";
    const QString scheduleBox = c.Where == StartIn::Registers24
                                    ? QStringLiteral("Error in recorder start date")
                                    : QStringLiteral("Error in recorder start date\r%1\rRegisters 18, 19, 20 "
                                                     "(day, month, year) hold %2, %3, %4: no such date, day "
                                                     "taken as 1")
                                          .arg(mid)
                                          .arg(c.Day)
                                          .arg(c.Month)
                                          .arg(c.Year - 2000);
    EXPECT_EQ(BoxTexts(0).contains(scheduleBox), c.ScheduleBox) << BoxTexts(0).join(" | ").toStdString();
    const std::map<QString, QStringList> retrieved = Rows(c.Model);
    for (const auto& [ext, rows] : retrieved) {
        // The first stamped row (the GPS files have a title row first). The GPS recorder's
        // position files list acquisitions only; every other file starts with the first
        // measurement.
        const auto first =
            std::find_if(rows.begin(), rows.end(), [](const QString& r) { return !stampsOf(r).isEmpty(); });
        ASSERT_NE(first, rows.end()) << ext.toStdString();
        if (ext != "POS" && ext != "AGF") {
            EXPECT_EQ(stampsOf(*first).join(u'|').toStdString(), c.FirstStamp) << ext.toStdString();
        }
    }
    const QString mit = Text(SeqFile("MIT"));
    EXPECT_EQ(reportValue(mit, "Recorder initiation time").toStdString(), c.Initiation);
    EXPECT_EQ(reportValue(mit, "Measurement start time").toStdString(), c.FirstMeasurement);
    EXPECT_EQ(reportValue(Text(SeqFile("CIT")), "Measurement start time").toStdString(), c.FirstStamp);
    // The recorder report the connect wrote: its sequence description starts there too.
    EXPECT_EQ(reportValue(Text(CurrentRecorder().RidBase + ".RIT"), "Measurement start time").toStdString(),
              c.FirstMeasurement);

    // Edit > Reconvert Definitions > Data Definition > "MID def.": the start, with the box for
    // the date; Cancel would keep the reconversion's start.
    const TReconvertStart before = ConversionSettings().ReconvertStart;
    TReconvertDefState state;
    std::size_t boxes = presenter->CallCount();
    MidReconvertStart(state);
    EXPECT_EQ(state.StartDate, EncodeDate(c.StartYear, c.StartMonth, c.StartDay));
    EXPECT_EQ(state.StartHour, 12);
    EXPECT_EQ(state.StartMinute, 23);
    EXPECT_EQ(BoxTexts(boxes), QStringList{c.Where == StartIn::Registers24 ? "Error in recorder start date"
                                                                           : "Error in recorder MID start date"});
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, before.Date);
    EXPECT_EQ(ConversionSettings().ReconvertStart.Time, before.Time);

    // File > Reconvert Data > "Current", then "Previous" of the same raw data kept as "1#".
    const auto expectRowsOfTheRetrieval = [&](const char* run) {
        SCOPED_TRACE(run);
        const std::map<QString, QStringList> rows = Rows(c.Model);
        for (const auto& [ext, retrievedRows] : retrieved) {
            const QStringList& now = rows.at(ext);
            ASSERT_EQ(now.size(), retrievedRows.size()) << ext.toStdString();
            for (qsizetype i = 0; i < now.size(); ++i)
                ASSERT_EQ(stampsOf(now[i]).join(u'|').toStdString(),
                          stampsOf(retrievedRows[i]).join(u'|').toStdString())
                    << ext.toStdString() << " row " << i + 1;
        }
        EXPECT_EQ(reportValue(Text(SeqFile("CIT")), "Measurement start time").toStdString(), c.FirstStamp);
    };
    for (const QString& ext : stampedExtensions(c.Model))
        QFile::remove(SeqFile(ext));
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false).Converted);
    expectRowsOfTheRetrieval("Current");

    ASSERT_TRUE(QFile::copy(SeqFile("DAD"), NumberedFile(1, "DAD")));
    ASSERT_TRUE(QFile::copy(SeqFile("MIT"), NumberedFile(1, "MIT")));
    for (const QString& ext : stampedExtensions(c.Model))
        QFile::remove(SeqFile(ext));
    ASSERT_TRUE(ReconvertPreviousDat(NumberedFile(1, "DAD")).Converted);
    expectRowsOfTheRetrieval("Previous");
}

// Registers 18-20: initiated 10:20:00 on a date no calendar has, taken as the 1st of its month;
// the first measurement 1 day 2 hours 3 minutes later, on the 2nd at 12:23:00 (initiation second 0
// and delay seconds 0: already a whole minute). The rows and the .CIT write the data file's date
// (dd.mm.yy: 2100 is 00), the .MIT and .RIT the program's (yyyy-mm-dd).
// - 31.04.2026 -> 01.04.2026 10:20:00, first measurement 02.04.2026 12:23:00.
// - 29.02.2025 (2025 is no leap year) -> 01.02.2025, 02.02.2025 12:23:00.
// - 29.02.2100 (a century year not divisible by 400) -> 01.02.2100, 02.02.2100 12:23:00.
// Registers 24-29, the start of the models and firmware with feature B (model 4 from firmware
// 17; 23, 24, 26, 29, 32, 33 and 34 from their first; the preset's is 14): the date no calendar
// has at 12:23:00 is the 1st of its month at 12:23:00, after the initiation at 10:20:00 that
// day. The Tarvo at firmware 17 (the firmware decides), a heart-rate recorder and the Fumaro take
// all three dates, the rest of the class 31.04.2026.
// - 31.04.2026 12:23:00 -> 01.04.2026 12:23:00; 29.02.2025 -> 01.02.2025; 29.02.2100 -> 01.02.2100.
INSTANTIATE_TEST_SUITE_P(
    NoSuchDate, StartDateTest,
    ::testing::Values(ImpossibleStart{KvoBrivoNr, 31, 4, 2026, true, "2026-04-01 10:20:00",
                                      "2026-04-02 12:23:00", "02.04.26 12:23:00", 2026, 4, 2},
                      ImpossibleStart{KvoBrivoNr, 29, 2, 2025, true, "2025-02-01 10:20:00",
                                      "2025-02-02 12:23:00", "02.02.25 12:23:00", 2025, 2, 2},
                      ImpossibleStart{KvoBrivoNr, 29, 2, 2100, true, "2100-02-01 10:20:00",
                                      "2100-02-02 12:23:00", "02.02.00 12:23:00", 2100, 2, 2},
                      ImpossibleStart{KvoMagneticNr, 31, 4, 2026, true, "2026-04-01 10:20:00",
                                      "2026-04-02 12:23:00", "02.04.26 12:23:00", 2026, 4, 2},
                      ImpossibleStart{KvoMagneticNr, 29, 2, 2025, true, "2025-02-01 10:20:00",
                                      "2025-02-02 12:23:00", "02.02.25 12:23:00", 2025, 2, 2},
                      ImpossibleStart{KvoMagneticNr, 29, 2, 2100, true, "2100-02-01 10:20:00",
                                      "2100-02-02 12:23:00", "02.02.00 12:23:00", 2100, 2, 2},
                      ImpossibleStart{KvoGPSNr, 31, 4, 2026, false, "2026-04-01 10:20:00",
                                      "2026-04-02 12:23:00", "02.04.26 12:23:00", 2026, 4, 2},
                      ImpossibleStart{KvoTarvoNr, 31, 4, 2026, true, "2026-04-01 10:20:00", "2026-04-01 12:23:00",
                                      "01.04.26 12:23:00", 2026, 4, 1, StartIn::Registers24, 17},
                      ImpossibleStart{KvoTarvoNr, 29, 2, 2025, true, "2025-02-01 10:20:00", "2025-02-01 12:23:00",
                                      "01.02.25 12:23:00", 2025, 2, 1, StartIn::Registers24, 17},
                      ImpossibleStart{KvoTarvoNr, 29, 2, 2100, true, "2100-02-01 10:20:00", "2100-02-01 12:23:00",
                                      "01.02.00 12:23:00", 2100, 2, 1, StartIn::Registers24, 17},
                      ImpossibleStart{KvoHeartNr, 31, 4, 2026, true, "2026-04-01 10:20:00", "2026-04-01 12:23:00",
                                      "01.04.26 12:23:00", 2026, 4, 1, StartIn::Registers24, 14},
                      ImpossibleStart{KvoHeartNr, 29, 2, 2025, true, "2025-02-01 10:20:00", "2025-02-01 12:23:00",
                                      "01.02.25 12:23:00", 2025, 2, 1, StartIn::Registers24, 14},
                      ImpossibleStart{KvoHeartNr, 29, 2, 2100, true, "2100-02-01 10:20:00", "2100-02-01 12:23:00",
                                      "01.02.00 12:23:00", 2100, 2, 1, StartIn::Registers24, 14},
                      ImpossibleStart{PTFumaroNr, 31, 4, 2026, true, "2026-04-01 10:20:00", "2026-04-01 12:23:00",
                                      "01.04.26 12:23:00", 2026, 4, 1, StartIn::Registers24, 14},
                      ImpossibleStart{PTFumaroNr, 29, 2, 2025, true, "2025-02-01 10:20:00", "2025-02-01 12:23:00",
                                      "01.02.25 12:23:00", 2025, 2, 1, StartIn::Registers24, 14},
                      ImpossibleStart{PTFumaroNr, 29, 2, 2100, true, "2100-02-01 10:20:00", "2100-02-01 12:23:00",
                                      "01.02.00 12:23:00", 2100, 2, 1, StartIn::Registers24, 14},
                      ImpossibleStart{KvoTarvoRFNr, 31, 4, 2026, true, "2026-04-01 10:20:00", "2026-04-01 12:23:00",
                                      "01.04.26 12:23:00", 2026, 4, 1, StartIn::Registers24, 14},
                      ImpossibleStart{KvoHeartRFnr, 31, 4, 2026, true, "2026-04-01 10:20:00", "2026-04-01 12:23:00",
                                      "01.04.26 12:23:00", 2026, 4, 1, StartIn::Registers24, 14},
                      ImpossibleStart{KvoBrivoHRTnr, 31, 4, 2026, true, "2026-04-01 10:20:00", "2026-04-01 12:23:00",
                                      "01.04.26 12:23:00", 2026, 4, 1, StartIn::Registers24, 14},
                      ImpossibleStart{VriskTxNr, 31, 4, 2026, true, "2026-04-01 10:20:00", "2026-04-01 12:23:00",
                                      "01.04.26 12:23:00", 2026, 4, 1, StartIn::Registers24, 14},
                      ImpossibleStart{VriskRxNr, 31, 4, 2026, true, "2026-04-01 10:20:00", "2026-04-01 12:23:00",
                                      "01.04.26 12:23:00", 2026, 4, 1, StartIn::Registers24, 14}),
    [](const ::testing::TestParamInfo<ImpossibleStart>& i) {
        return "Model" + std::to_string(i.param.Model) + "_" + std::to_string(i.param.Day) + "_" +
               std::to_string(i.param.Month) + "_" + std::to_string(i.param.Year);
    });

} // namespace
