// A recorder started by the program measures what it was programmed to: an hour after the start
// the connect and the retrieval read back rows at the programmed start and interval.
#include "NmsStartFixture.h"
#include "operations/RetrieveFixture.h"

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
std::vector<QStringList> DataRows(const QString& FileName) {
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
        NmsStartDate = std::floor(start);
        NmsStartTime = start - NmsStartDate;
        NmsSingleInterval.Hours = 0;
        NmsSingleInterval.Minutes = 0;
        NmsSingleInterval.Seconds = 10;
        TNmsStartParams params;
        ASSERT_TRUE(RunStartSequence(params)) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(engine->State().runState, 0);

        // An hour and 5 s after the start: measurements at start, start + 10 s, ..., start + 3600 s.
        clock->clock().AdvanceTo(startMs + 3605 * 1000);
        ASSERT_TRUE(Connect()) << window.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(RecorderWasMeasuring);
        const int expected = 3600 / 10 + 1; // 361 measurements of 3 bytes
        EXPECT_EQ(MeasurementCount, expected);
        EXPECT_EQ(RetrieveRecorderData(1, 0), expected * 3);

        const std::vector<QStringList> rows = DataRows(SeqFile("DAT"));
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

} // namespace
