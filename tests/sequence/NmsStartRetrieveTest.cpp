// A recorder started by the program measures what it was programmed to: an hour after the start
// the connect and the retrieval read back rows at the programmed start and interval.
#include "NmsStartFixture.h"
#include "operations/RetrieveFixture.h"
#include "recorder/Recorder.h"
#include "sequence/NmsDefinition.h"

namespace {

class NmsStartRetrieveTest : public RetrieveFixture {
protected:
    void SetUp() override {
        RetrieveFixture::SetUp();
        ResetNMS();
        ResetNmsDefinition();
        SetNMSWindow(&nmsWindow);
    }
    void TearDown() override {
        ResetNMS();
        RetrieveFixture::TearDown();
    }
    RecordingNmsWindow nmsWindow;
};

// The data lines of a converted data file, split at the separator.
std::vector<QStringList> DataCells(const QString& FileName) {
    std::vector<QStringList> rows;
    for (const QString& l : Cp1252::toUnicode(ReadFileBytes(FileName)).split(QStringLiteral("\r\n")))
        if (!l.isEmpty() && !l.startsWith(u'#'))
            rows.push_back(l.split(u'\t'));
    return rows;
}

TEST_F(NmsStartRetrieveTest, StartedRecorderMeasuresAsProgrammed) {
    // Firmware 14 (a delay with seconds) in the morning, and at 20 h, where a recorder without
    // firmware level A is set in the 12-hour code (the virtual day begins at 10 h); firmware 12
    // (the synchronised start on a whole minute) in between.
    struct Case {
        uint8_t firmware;
        int64_t atMs;
    };
    for (const Case c : {Case{14, 0}, Case{12, 0}, Case{14, int64_t{10} * 3600 * 1000}}) {
        SCOPED_TRACE(testing::Message() << "fw " << int(c.firmware) << " at " << c.atMs);
        clock->clock().AdvanceTo(std::max(c.atMs, clock->NowMs()));
        recsim::PresetOptions o;
        o.firmware = c.firmware;
        MakeRecorder(recsim::Preset::Idle, o);
        ConnectFirst();

        // Start on the whole minute 10 to 11 minutes ahead; one measurement every 10 s.
        const int64_t startMs = (Clock().NowMs() / 60000 + 11) * 60000;
        const TDateTime start = Now() + (startMs - Clock().NowMs()) / 86400000.0;
        NmsDefinition().NmsStartDate = std::floor(start);
        NmsDefinition().NmsStartTime = start - NmsDefinition().NmsStartDate;
        NmsDefinition().NmsSingleInterval.Hours = 0;
        NmsDefinition().NmsSingleInterval.Minutes = 0;
        NmsDefinition().NmsSingleInterval.Seconds = 10;
        TNmsStartParams params;
        ASSERT_TRUE(RunStartSequence(params)) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(engine->State().runState, 0);

        // An hour and 5 s after the start: measurements at start, start + 10 s, ..., start + 3600 s.
        clock->clock().AdvanceTo(startMs + 3605 * 1000);
        ASSERT_TRUE(Connect()) << window.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(CurrentRecorder().RecorderWasMeasuring);
        const int expected = 3600 / 10 + 1; // 361 measurements of 3 bytes
        EXPECT_EQ(CurrentRecorder().MeasurementCount, expected);
        EXPECT_EQ(RetrieveRecorderData(1, 0), expected * 3);

        const std::vector<QStringList> rows = DataCells(SeqFile("DAT"));
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(expected));
        // Rows carry the measurement number, then the time in the data file's format of these
        // tests ("15.03.24 10:11:00").
        const auto timeText = [](TDateTime t) {
            return FormatDateTime(u"dd.mm.yy hh:nn:ss", t).toStdString();
        };
        for (const int k : {0, 1, 2, 180, expected - 1}) {
            SCOPED_TRACE(k);
            const QStringList& row = rows[static_cast<std::size_t>(k)];
            ASSERT_GE(row.size(), 2);
            EXPECT_EQ(row[0].toInt(), k + 1);
            EXPECT_EQ(row[1].toStdString(), timeText(start + k * 10.0 / 86400));
        }
    }
}

// The connect tells a started recorder from one only initiated by its register 47, which the
// recorder sets when its start time passes: before it the box warns "NOT STARTED" and the report
// says status 0; after it, measuring and status 7. The first connect stops the recorder (it writes
// register 45 := 3), so the second look follows a second start.
TEST_F(NmsStartRetrieveTest, ConnectBeforeAndAfterTheStartTimeShowsTheRecordersState) {
    MakeRecorder(recsim::Preset::Idle);
    ConnectFirst();
    NmsDefinition().NmsSingleInterval.Hours = 0;
    NmsDefinition().NmsSingleInterval.Minutes = 0;
    NmsDefinition().NmsSingleInterval.Seconds = 10;
    // Starts on the whole minute 10 to 11 minutes ahead; its time in ms.
    const auto startInTenMinutes = [&] {
        const int64_t startMs = (Clock().NowMs() / 60000 + 11) * 60000;
        const TDateTime start = Now() + (startMs - Clock().NowMs()) / 86400000.0;
        NmsDefinition().NmsStartDate = std::floor(start);
        NmsDefinition().NmsStartTime = start - NmsDefinition().NmsStartDate;
        TNmsStartParams params;
        EXPECT_TRUE(RunStartSequence(params)) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        return startMs;
    };
    const QString rit = DataFile(RecorderName() + QStringLiteral(".RIT"));
    const auto connectBox = [&]() -> QString {
        presenter = RecordingPresenter::Install();
        if (!Connect())
            return QStringLiteral("connect failed: ") + window.lines.join(QLatin1Char('|'));
        for (const auto& [caption, text] : Boxes())
            if (caption == QStringLiteral("Connection OK"))
                return text;
        return QStringLiteral("no box");
    };

    const int64_t firstMs = startInTenMinutes();
    clock->clock().AdvanceTo(firstMs - 60 * 1000);
    EXPECT_EQ(connectBox().toStdString(), "The recorder is on-line!\rThe recorder was initiated\rbut NOT STARTED !");
    EXPECT_TRUE(CurrentRecorder().RecorderWasMeasuring);
    EXPECT_TRUE(Text(rit).contains(QStringLiteral("\tStatus (0)                    : Initiated without starting\r\n")))
        << Text(rit).toStdString();

    const int64_t secondMs = startInTenMinutes();
    clock->clock().AdvanceTo(secondMs + 95 * 1000); // measurements at start, +10 s, ..., +90 s
    EXPECT_EQ(connectBox().toStdString(), "The recorder is on-line!\rThe recorder was in measurement mode\r"
                                          "Number of measurements taken: 1000"); // the fixture's estimate
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 10);
    EXPECT_TRUE(Text(rit).contains(QStringLiteral("\tStatus (7)                    : Measuring OK\r\n")))
        << Text(rit).toStdString();
}

} // namespace
