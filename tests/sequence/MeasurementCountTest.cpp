// The measurement count of a memory whose data has passed a bank end: the bytes closing the
// bank hold no measurement, so the connect's box, its recorder report and the retrieval's
// measurement report count the records the memory holds and no more.
#include "operations/RetrieveFixture.h"
#include "sequence/SequenceServicesImpl.h"

#include <memory>

namespace {

class MeasurementCountTest : public RetrieveFixture {};

TEST_F(MeasurementCountTest, BanksClosingBytesAreNoMeasurement) {
    // The program's estimate, not the fixture's fixed one.
    InstallSequenceServices();
    const std::shared_ptr<void> reset(nullptr, [](void*) { ResetSequenceServices(); });

    // Model 2 at firmware 17 keeps its memory in 64K banks: bank 1 holds 21738 three-byte
    // records (65214 bytes) and two closing bytes, bank 2 65535 bytes of 21845 records. 22000
    // records: 65216 + 262 x 3 = 66002 bytes; a full memory 65216 + 65535 = 130751 bytes,
    // 21738 + 21845 = 43583 records, the capacity the recorder report gives.
    // Every interval type measures temperature and pressure together (no primary choice),
    // one measurement of 1.5 + 1.5 bytes: each group takes Round(1.5 n / 130751 x 100) % of
    // the memory: 33000 bytes 25 %, 65374.5 bytes 50 %.
    const struct {
        uint32_t bytes;
        QString count;
        QString percent;
    } cases[]{{66002, "22000", "25"}, {130751, "43583", "50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        recsim::PresetOptions o = Bytes(c.bytes);
        o.firmware = 17;
        MakeRecorder(recsim::Preset::Measuring, o);
        auto& rid = engine->State().rid;
        for (std::size_t i = 0; i < 7; ++i)
            rid[66 + 7 * i] = 0x02; // minutes, no primary/secondary choice
        recsim::StoreRidCrc(rid, engine->State().model, engine->State().firmware);
        presenter = RecordingPresenter::Install();

        ASSERT_TRUE(Connect()) << window.lines.join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().first, "Connection OK");
        EXPECT_TRUE(Boxes().back().second.endsWith("\rNumber of measurements taken: " + c.count))
            << Boxes().back().second.toStdString();

        const QString pad = QString(7 - c.count.size(), u' ') + QString(8, u' ') + c.percent +
                            QString(7 - c.percent.size(), u' ') + QStringLiteral("\r\n");
        const QString table = QStringLiteral("\tTemperature            ") + c.count + pad +
                              QStringLiteral("\tPressure               ") + c.count + pad;
        const QString rit = Text(DataFile(RecorderName() + ".RIT"));
        EXPECT_TRUE(rit.contains(table)) << rit.toStdString();
        EXPECT_TRUE(rit.contains(QStringLiteral("43583"))); // the capacity line

        const TRetrieveParams p = Retrieve();
        EXPECT_EQ(p.ModalResult, 1) << rd.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(p.BytesRetrieved, static_cast<int32_t>(c.bytes));
        const QString mit = Text(SeqFile("MIT"));
        EXPECT_TRUE(mit.contains(table)) << mit.toStdString();
    }
}

} // namespace
