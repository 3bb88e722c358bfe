/*
 * Checks the online measurement logic without a window or a device, from answer bytes to saved
 * files. The first tests feed byte vectors to OnlineFrameSample and compare the raw row, converted
 * row, packed file bytes and log line, then look up the settings per kind and model. The later
 * ones drive TOnlineFrameCore through its order of calls: Begin, then AddAnswer for each answer,
 * then End, which saves the tables. The tables are shared between fixture and core, so the tests
 * can read rows while the core fills them.
 */
#include "live/OnlineFrames.h"

#include "core/CurrentLogger.h"
#include "support/ProgramState.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using Row = std::vector<std::optional<double>>;
const TDateTime t0 = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);

// Temperature -10 + 0.01 x (3500 is 25 °C); pressure reference code 3000 (20 °C), correction
// c1 2, PressCoeffs -1 + 0.002 r: at 25 °C raw 1010 gives r = 1000, 1 bar.
TFrameConversion conversion() {
    TFrameConversion c;
    c.State.TempCoeffs[0] = -10;
    c.State.TempCoeffs[1] = 0.01L;
    // Code 3000 is -10 + 0.01 x 3000 = 20 °C. At 25 °C the correction takes 2 x (25 - 20) = 10 off
    // raw 1010, which leaves r = 1000, and -1 + 0.002 x 1000 = 1 bar.
    c.State.PressTrefCoeffs[0] = 3000;
    c.State.PressTrefCoeffs[1] = 2;
    c.State.PressCoeffs[0] = -1;
    c.State.PressCoeffs[1] = 0.002L;
    c.Begin();
    return c;
}

// The size and has_value checks are ASSERTs because the lines after them index and dereference
// both rows. A failed ASSERT leaves only this helper, so the caller goes on with its other checks;
// what tells the cases apart in the output.
void expectRow(const Row& got, const Row& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].has_value(), want[i].has_value()) << what << " column " << i;
        if (want[i])
            EXPECT_NEAR(*got[i], *want[i], 1e-9) << what << " column " << i;
    }
}

TEST(OnlineFramesTest, AnswersToRowsRawLinesAndLogs) {
    const std::optional<double> none;
    // With raw false the sample must have no raw row, and rawRow is not compared. An empty logTail
    // means that the log line must be empty too.
    struct Case {
        TOnlineFrameKind kind;
        std::vector<uint8_t> answer;
        bool raw;
        Row rawRow;
        Row convRow;
        std::vector<uint8_t> rawFile;
        QString logTail; // the packet's hex digits after the TAB
    };
    // Codes arrive low byte first: 0xAC, 0x0D is 0x0DAC = 3500 and 0xF2, 0x03 is 0x03F2 = 1010.
    // The 9s in the first case are filler that must not show up in any result. In the transmit
    // echo case the four measurement bytes are followed by a six-byte packet, which goes to the
    // log as hex digits; the next two cases decode that same packet into columns.
    const Case cases[] = {
        // T bytes 1-2, P bytes 5-6; 0xAC = 172, 0xF2 = 242, (0x3 shl 4) or 0xD = 61.
        {TOnlineFrameKind::VriskBinaryTP, {0xAC, 0x0D, 9, 9, 0xF2, 0x03, 9, 9}, true, {3500, 1010}, {25.0, 1.0},
         {172, 242, 61}, {}},
        {TOnlineFrameKind::VriskTransmitEcho,
         {0xAC, 0x0D, 0xF2, 0x03, 0x35, 0x02, 0x13, 0x04, 0x06, 0x01},
         true, {3500, 1010}, {25.0, 1.0}, {172, 242, 61}, QStringLiteral("350213040601")},
        // Code 5; Value1 3 + (2 shl 3) + (3 shl 10) = 3091; Value2 (1 + (4 shl 3)) shl 1 = 66;
        // Value3 (3 + (1 shl 6)) shl 1 = 134.
        {TOnlineFrameKind::VriskRxTransmitEcho, {0x35, 0x02, 0x13, 0x04, 0x06, 0x01}, false, {}, {5, 3091, 66, 134},
         {}, QStringLiteral("350213040601")},
        {TOnlineFrameKind::VriskCommand1, {0x35, 0x02, 0x13, 0x04, 0x06, 0x01}, false, {}, {5, 3091, 66, 134}, {}, {}},
        {TOnlineFrameKind::VriskCommand2, {7, 9}, false, {}, {7, 9, 0, 0}, {}, {}},
        // The retrieval's converters: the same calibration gives the same 25 °C and 1 bar.
        {TOnlineFrameKind::TD, {0xAC, 0x0D, 0xF2, 0x03}, true, {3500, 1010}, {25.0, 1.0}, {172, 242, 61}, {}},
        // w1 Ti 0x0102, w2 T 0x0304, w3 P 0x0506, w4 L 0x0708: raw row (T, P, Ti, L).
        {TOnlineFrameKind::FumaroPrimary, {2, 1, 4, 3, 6, 5, 8, 7}, true, {0x0304, 0x0506, 0x0102, 0x0708},
         {none, none, none, none}, {2, 1, 4, 3, 6, 5, 8, 7}, {}},
        {TOnlineFrameKind::FumaroSecondary, {2, 1, 4, 3, 6, 5, 8, 7}, true, {0x0102, 0x0304, 0x0506, 0x0708},
         {none, none, none, none}, {2, 1, 4, 3, 6, 5, 8, 7}, {}},
    };
    for (const Case& k : cases) {
        // Converter and packer carry state from sample to sample, so each case gets new ones and
        // does not depend on the order of the table.
        TFrameConversion c = conversion();
        TDadPacker packer;
        const TFrameSample s = OnlineFrameSample(k.kind, k.answer, t0, 0, c, packer);
        const std::string what = std::to_string(static_cast<int>(k.kind));
        EXPECT_EQ(s.HasRawRow, k.raw) << what;
        if (k.raw)
            expectRow(s.RawRow, k.rawRow, what.c_str());
        // A converted row is expected for each kind in the table, even for the Fumaro ones, whose
        // four columns are all empty.
        EXPECT_TRUE(s.HasConvRow) << what;
        expectRow(s.ConvRow, k.convRow, what.c_str());
        EXPECT_EQ(s.RawFileBytes, k.rawFile) << what;
        // Only the end of the log line is compared, from the TAB on; what stands before it is left
        // open.
        if (k.logTail.isEmpty())
            EXPECT_TRUE(s.LogLine.isEmpty()) << what;
        else
            EXPECT_TRUE(s.LogLine.endsWith(u'\t' + k.logTail)) << what << " " << s.LogLine.toStdString();
    }
}

TEST(OnlineFramesTest, SpecsAndModels) {
    // The order of the list matters: raw bytes, raw table, converted table. Kinds with a log have
    // its extension at the end, as TXD below shows.
    EXPECT_EQ(OnlineFrameSpec(TOnlineFrameKind::TD).Extensions,
              (QStringList{QStringLiteral("DAD"), QStringLiteral("ONB"), QStringLiteral("ONL")}));
    EXPECT_EQ(OnlineFrameSpec(TOnlineFrameKind::FumaroSecondary).Extensions.last(), QStringLiteral("ONL2"));
    EXPECT_EQ(OnlineFrameSpec(TOnlineFrameKind::VriskTransmitEcho).Extensions.last(), QStringLiteral("TXD"));
    EXPECT_EQ(OnlineFrameSpec(TOnlineFrameKind::VriskCommand1).Command, 0);
    EXPECT_FALSE(OnlineFrameSpec(TOnlineFrameKind::VriskCommand2).RefreshChart);
    EXPECT_EQ(OnlineFrameSpec(TOnlineFrameKind::FumaroPrimary).StartCommands, (std::vector<uint8_t>{35, 42}));

    EXPECT_EQ(OnlineFrameForModel(2, false), TOnlineFrameKind::TD);
    EXPECT_EQ(OnlineFrameForModel(16, true), TOnlineFrameKind::T);
    EXPECT_EQ(OnlineFrameForModel(30, false), TOnlineFrameKind::MoorlinGTES);
    EXPECT_EQ(OnlineFrameForModel(31, false), TOnlineFrameKind::MoorlinTD);
    EXPECT_EQ(OnlineFrameForModel(34, false), TOnlineFrameKind::VriskBinaryTP);
    // A model without an online frame gives an empty optional rather than some default kind, so
    // callers have to check before using the result.
    for (int m : {0, 6, 8, 22, 25, 35, 3})
        EXPECT_FALSE(OnlineFrameForModel(m, false).has_value()) << m;
    // The directory stays, the extension goes and a 0 is put before the name, so the output does
    // not share a base name with the recorder's own file.
    EXPECT_EQ(OnlineFrameFileBase(QStringLiteral("/d/T0123.RID")), QStringLiteral("/d/0T0123"));
}

TEST(OnlineFramesTest, TemperaturePairsPackAfterTheSecondSample) {
    TFrameConversion c = conversion();
    // One packer must serve both calls, because it holds the first sample until the second
    // arrives. The codes 0x0ABC and 0x0123 then share three bytes, and the first call alone yields
    // none.
    TDadPacker packer;
    const uint8_t a1[] = {0xBC, 0x0A};
    const uint8_t a2[] = {0x23, 0x01};
    EXPECT_TRUE(OnlineFrameSample(TOnlineFrameKind::T, a1, t0, 0, c, packer).RawFileBytes.empty());
    // Second low 0x23 = 35, first low 0xBC = 188, (0xA shl 4) or 0x1 = 161.
    EXPECT_EQ(OnlineFrameSample(TOnlineFrameKind::T, a2, t0, 1, c, packer).RawFileBytes,
              (std::vector<uint8_t>{35, 188, 161}));
}

class OnlineFrameCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->SetSerialNumber(123);
        base = dir.filePath(QStringLiteral("0T0123"));
        // The logger is set up before this point because both tables take their layout from it.
        // ONB is the raw table and ONL the converted one, both under the same base name.
        raw = std::make_shared<TData>();
        conv = std::make_shared<TData>();
        raw->InitFromRecorderIni(*CurrentLogger, QStringLiteral("ONB"), base);
        conv->InitFromRecorderIni(*CurrentLogger, QStringLiteral("ONL"), base);
    }
    void TearDown() override { ResetConversionState(); }

    QTemporaryDir dir;
    QString base;
    std::shared_ptr<TData> raw, conv;
};

TEST_F(OnlineFrameCoreTest, NumbersFollowTheRowsAndEndSavesBothTables) {
    WriteFileBytes(base + QStringLiteral(".ONL"), QByteArray("earlier\r\n"));
    TOnlineFrameCore frame(TOnlineFrameKind::VriskBinaryTP, raw, conv, base, QString());
    TFrameConversion c = conversion();
    ASSERT_TRUE(frame.Begin()) << frame.ErrorText().toStdString();
    const uint8_t a[] = {0xAC, 0x0D, 9, 9, 0xF2, 0x03, 9, 9};
    frame.AddAnswer(a, t0, c);
    // Five of the eight bytes this kind needs: the answer adds no row and uses up no number, so
    // the next full one becomes number 2.
    frame.AddAnswer(std::span(a, 5), t0, c); // short: nothing
    // TDateTime counts in days, so 1/86400 is one second.
    frame.AddAnswer(a, t0 + 1.0 / 86400, c);
    EXPECT_EQ(conv->RowCount(), 2);
    EXPECT_EQ(raw->RowCount(), 2);
    EXPECT_EQ(conv->GetMeasNr(1), 2u);
    ASSERT_TRUE(frame.End(QStringLiteral("\t"), FormatSettings::System())) << frame.ErrorText().toStdString();
    // Each byte is written as a decimal number on its own CRLF line, three per full answer. Six
    // lines confirm that the short answer left nothing here either.
    EXPECT_EQ(ReadFileBytes(base + QStringLiteral(".DAD")), QByteArray("172\r\n242\r\n61\r\n172\r\n242\r\n61\r\n"));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".ONB")));
    EXPECT_TRUE(ReadFileBytes(base + QStringLiteral(".ONL")).contains("\r\n"));
    // The earlier table is not lost: it is kept under the 1- prefix while the new one takes its
    // name.
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("1-0T0123.ONL"))), QByteArray("earlier\r\n"));
}

TEST_F(OnlineFrameCoreTest, AFrameThatNeverBeganOverwritesNothing) {
    WriteFileBytes(base + QStringLiteral(".ONL"), QByteArray("earlier\r\n"));
    {
        // The inner block destroys the core before the files are checked, so this covers the
        // destructor as well as the refused End.
        TOnlineFrameCore frame(TOnlineFrameKind::TD, raw, conv, base, QString());
        EXPECT_FALSE(frame.End(QStringLiteral("\t"), FormatSettings::System()));
    }
    EXPECT_EQ(ReadFileBytes(base + QStringLiteral(".ONL")), QByteArray("earlier\r\n"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".ONB")));
}

TEST_F(OnlineFrameCoreTest, EchoLogAppendsBesideTheMeasurement) {
    const QString log = dir.filePath(QStringLiteral("V0033_1.TXD"));
    WriteFileBytes(log, QByteArray("kept\r\n"));
    TOnlineFrameCore frame(TOnlineFrameKind::VriskTransmitEcho, raw, conv, base, log);
    TFrameConversion c = conversion();
    ASSERT_TRUE(frame.Begin());
    const uint8_t a[] = {0xAC, 0x0D, 0xF2, 0x03, 0x35, 0x02, 0x13, 0x04, 0x06, 0x01};
    frame.AddAnswer(a, t0, c);
    // Read before End on purpose: the log line must already be on disk when AddAnswer returns. It
    // follows the old content, unlike the tables, which replace an earlier file.
    const QByteArray text = ReadFileBytes(log);
    EXPECT_TRUE(text.startsWith("kept\r\n"));
    EXPECT_TRUE(text.endsWith("\t350213040601\r\n"));
    EXPECT_TRUE(frame.End(QStringLiteral("\t"), FormatSettings::System()));
}

} // namespace
