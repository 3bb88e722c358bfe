// The raw data reader: bank ends by model and memory map on files laid out by the simulator's
// memory generator, the raw listing, the one policy for bad lines, erased records, the 3-axis
// bank step inside a group, and the ECG bursts of the heart-rate recorders.
#include "conversion/RawReader.h"
#include "conversion/ConversionState.h"
#include "platform/TextFile.h"
#include "support/RawFileBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A group as the listing shows it: four blanks, then each byte 3 wide, separated by a blank.
QString grp(std::initializer_list<int> bytes) {
    QString s = QStringLiteral("   ");
    for (int b : bytes)
        s += QStringLiteral(" %1").arg(b, 3);
    return s;
}

QString grp(const std::array<uint8_t, 3>& b) {
    return grp({b[0], b[1], b[2]});
}

QStringList readLines(const QString& path) {
    return TextReader::readAllLines(path).value_or(QStringList{});
}

// The raw input, the listing and the reader of one pass over a file.
struct Pass {
    Pass(const QString& rawPath, const QString& dacPath, const TRawReaderSetup& setup) {
        EXPECT_TRUE(input.open(rawPath)) << input.errorText().toStdString();
        EXPECT_TRUE(dac.open(dacPath));
        reader = std::make_unique<TRawReader>(state.RawReader, input, dac, setup);
    }
    TRawReaderState& s() { return state.RawReader; }

    TConversionState state;
    TRawInput input;
    TextWriter dac;
    std::unique_ptr<TRawReader> reader;
};

class RawReaderTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

} // namespace

// Records of the simulator's generated memory laid into banks, read the way the pass reads
// model 2 and model 0: a 3-byte group, the listing, the bank step. Every record after each
// bank end decodes to what went in, and the listing marks the bank ends.
TEST_F(RawReaderTest, RecordsStayAlignedAcrossBankEndsOfEachMemoryMap) {
    struct Case {
        const char* name;
        TLoggerType model;
        uint8_t firmware;
        int bank1Records, bank2Records;
        std::vector<RawFileBuilder::BankEnd> bankEnds;
        QString firstEndTail, secondEndTail; // how the listing line before each section line ends
    };
    const Case cases[] = {
        // 32448 counted bytes close bank 1 without a bank-end byte; later banks 32766 and one.
        {"model 2, older map",
         KvoBrivoNr,
         12,
         10816,
         10922,
         {{32448, 0}, {32448 + 32766, 1}},
         QStringLiteral(" ------------"),
         QStringLiteral("    170 ------------")},
        // Two bank-end bytes after 65214; later banks end after 65535 bytes (the switch at
        // 65534 counted bytes) without one.
        {"model 2, newer map",
         KvoBrivoNr,
         16,
         21738,
         21845,
         {{65214, 2}, {65216 + 65535, 0}},
         QStringLiteral("    170 85 ------------"),
         QStringLiteral("     ------------")},
        // Two bank-end bytes after 32556, later banks one after 32766.
        {"model 0, older map",
         MoorlinMiniNr,
         17,
         10852,
         10922,
         {{32556, 2}, {32558 + 32766, 1}},
         QStringLiteral("    170 85 ------------"),
         QStringLiteral("    170 ------------")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFileBuilder builder(c.model, c.firmware);
        builder.SetBankEndValues(170, 85);
        const auto counts = builder.AddGeneratedMeasurements(c.bank1Records + c.bank2Records + 10, 7);
        ASSERT_EQ(builder.BankEnds().size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(builder.BankEnds()[k].Offset, c.bankEnds[k].Offset) << "bank end " << k;
            EXPECT_EQ(builder.BankEnds()[k].Count, c.bankEnds[k].Count) << "bank end " << k;
        }
        ASSERT_TRUE(builder.Write(path("M.DAD")));

        Pass pass(path("M.DAD"), path("M.DAC"), {c.model, c.firmware, false});
        pass.dac.writeLine(DacSectionLine(1));
        std::vector<std::array<uint8_t, 3>> read;
        int32_t measurement = 0;
        while (!pass.reader->AtEnd()) {
            ASSERT_TRUE(pass.reader->ReadRawGroup3(false));
            const auto& b = pass.s().RawBytes;
            read.push_back({uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2])});
            pass.reader->EndDacLine(++measurement);
            pass.reader->BankStep();
        }
        ASSERT_TRUE(pass.dac.close());
        ASSERT_EQ(read.size(), counts.size());
        for (std::size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(read[i], recsim::PackCountPair(counts[i])) << "record " << i + 1;
        EXPECT_EQ(pass.s().DacSectionNumber, 3);
        EXPECT_EQ(pass.s().DacBytePosition, static_cast<int64_t>(builder.Bytes().size()));

        const QStringList lines = readLines(path("M.DAC"));
        const int n1 = c.bank1Records;
        const int n2 = n1 + c.bank2Records;
        const auto packed = [&](int measurementNr) {
            return recsim::PackCountPair(counts[measurementNr - 1]);
        };
        const qsizetype s2 = lines.indexOf(DacSectionLine(2));
        const qsizetype s3 = lines.indexOf(DacSectionLine(3));
        ASSERT_GT(s2, 0);
        ASSERT_GT(s3, s2);
        EXPECT_EQ(lines.indexOf(DacSectionLine(4)), -1);
        EXPECT_TRUE(lines[s2 - 1].endsWith(grp(packed(n1)) + c.firstEndTail)) << lines[s2 - 1].toStdString();
        EXPECT_TRUE(lines[s2 + 1].startsWith(grp(packed(n1 + 1)))) << lines[s2 + 1].toStdString();
        EXPECT_TRUE(lines[s3 - 1].endsWith(grp(packed(n2)) + c.secondEndTail)) << lines[s3 - 1].toStdString();
        EXPECT_TRUE(lines[s3 + 1].startsWith(grp(packed(n2 + 1)))) << lines[s3 + 1].toStdString();
    }
}

// Model 2 lists five measurements per line; measurement 1 keeps its doubled four blanks.
// Models 1, 25, 30 and 31 give every record a line of its own.
TEST_F(RawReaderTest, ListingLinesByModel) {
    RawFileBuilder::WriteBytes(
        path("B.DAD"), std::vector<uint8_t>{192, 0, 83, 192, 0, 88, 96, 0, 89, 192, 0, 83, 1, 2, 3, 4, 5, 6});
    {
        Pass pass(path("B.DAD"), path("B.DAC"), {KvoBrivoNr, 12, false});
        pass.dac.writeLine(DacSectionLine(1));
        for (int32_t m = 1; pass.reader->ReadRawGroup3(false); ++m) {
            pass.reader->EndDacLine(m);
            pass.reader->BankStep();
        }
        ASSERT_TRUE(pass.dac.close());
    }
    EXPECT_EQ(readLines(path("B.DAC")),
              (QStringList{QStringLiteral("------------  1  -----------------------------------"),
                           QStringLiteral("\t    1       3        192   0  83    192   0  88     96   0  89"
                                          "    192   0  83      1   2   3"),
                           QStringLiteral("\t    6      18      4   5   6")}));

    RawFileBuilder::WriteBytes(path("D.DAD"), std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 255, 255, 255, 255, 255,
                                                                   255, 10, 20, 30, 40, 50, 60});
    std::vector<bool> filled;
    {
        Pass pass(path("D.DAD"), path("D.DAC"), {MoorlinTDNr, 1, false});
        pass.dac.writeLine(DacSectionLine(1));
        for (int32_t m = 1;; ++m) {
            pass.s().RecordFilled = true;
            if (!pass.reader->ReadRawRecord6())
                break;
            filled.push_back(pass.s().RecordFilled);
            pass.reader->EndDacLine(m);
            pass.reader->BankStep();
        }
        ASSERT_TRUE(pass.dac.close());
    }
    EXPECT_EQ(filled, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(readLines(path("D.DAC")),
              (QStringList{QStringLiteral("------------  1  -----------------------------------"),
                           QStringLiteral("\t    1       6          1   2   3   4   5   6"),
                           QStringLiteral("\t    2      12    255 255 255 255 255 255"),
                           QStringLiteral("\t    3      18     10  20  30  40  50  60")}));
}

// Each bank step on its own: the reader stands just at the bank's end (RawByteCount as the
// records left it), the file holds the bank-end bytes.
TEST_F(RawReaderTest, BankStepsReadAndListTheBankEndBytes) {
    const QString sec2 = DacSectionLine(2) + QStringLiteral("\r\n");
    const QString sec3 = DacSectionLine(3) + QStringLiteral("\r\n");
    struct Case {
        const char* name;
        TRawReaderSetup setup;
        int32_t section;
        int32_t rawByteCount;
        std::vector<uint8_t> bankEndBytes;
        QString listing;
        int64_t bytesTaken;
        int32_t sectionAfter;
    };
    const Case cases[] = {
        {"regular, model 2, bank 1", {KvoBrivoNr, 12}, 1, 32448, {}, " ------------\r\n" + sec2, 0, 2},
        {"regular, model 2, bank 1 not yet", {KvoBrivoNr, 12}, 1, 32447, {}, "", 0, 1},
        {"regular, model 2, bank 2", {KvoBrivoNr, 12}, 2, 32766, {9}, "    9 ------------\r\n" + sec3, 1, 3},
        {"regular, model 0, bank 1",
         {MoorlinMiniNr, 17},
         1,
         32556,
         {170, 85},
         "    170 85 ------------\r\n" + sec2,
         2,
         2},
        {"regular, model 11, bank 1",
         {KvoPRNr, 3},
         1,
         32190,
         {1, 2},
         "    1 2 ------------\r\n" + sec2,
         2,
         2},
        {"regular, model 1 firmware 1, bank 1", {MoorlinGTnr, 1}, 1, 32370, {}, sec2, 0, 2},
        {"regular, model 6 older layout, bank 1",
         {KvoCTDNr, 7},
         1,
         32292,
         {},
         " ------------\r\n" + sec2,
         0,
         2},
        {"regular, model 6 older layout, not at its first-bank size", {KvoCTDNr, 7}, 1, 32034, {}, "", 0, 1},
        {"regular, model 6, bank 1",
         {KvoCTDNr, 8},
         1,
         32034,
         {3, 4},
         "    3 4 ------------\r\n" + sec2,
         2,
         2},
        {"logic, model 9, bank 1",
         {KvoLogicNr, 1},
         1,
         32416,
         {5, 6},
         "    5     6  ------------\r\n" + sec2,
         2,
         2},
        {"logic, model 9, later bank past the first byte",
         {KvoLogicNr, 1},
         2,
         32766,
         {6},
         "    6  ------------\r\n" + sec3,
         1,
         3},
        {"logic 64K, model 9, bank 1",
         {KvoLogicNr, 2},
         1,
         65184,
         {5, 6},
         "    5     6  ------------\r\n" + sec2,
         2,
         2},
        {"burst, model 0, bank 1", {MoorlinMiniNr, 22, true}, 1, 32558, {}, sec2, 0, 2},
        {"burst, model 0, bank 2",
         {MoorlinMiniNr, 22, true},
         2,
         32766,
         {9},
         "    9 ------------\r\n" + sec3,
         1,
         3},
        {"64K two bytes, model 2, bank 1",
         {KvoBrivoNr, 16},
         1,
         65214,
         {170, 85},
         "    170 85 ------------\r\n" + sec2,
         2,
         2},
        {"64K two bytes, model 2, bank 2",
         {KvoBrivoNr, 16},
         2,
         65534,
         {},
         "     ------------\r\n" + sec3,
         0,
         3},
        {"64K one byte, model 12, bank 1",
         {KvoCompassNr, 3},
         1,
         64958,
         {4},
         "-- 4 ------------\r\n" + sec2,
         1,
         2},
        {"model 4, bank 1",
         {KvoTarvoNr, 19},
         1,
         65214,
         {1, 2},
         "\r\n----- Not used ------------    1 2\r\n" + sec2,
         2,
         2},
        {"model 4, later banks never end", {KvoTarvoNr, 19}, 2, 65535, {}, "", 0, 2},
        {"3-axis, model 17, bank 1",
         {KvoTiltNr, 1},
         1,
         64958,
         {1, 2},
         "    1     2  ------------\r\n" + sec2,
         2,
         2},
        {"3-axis, model 19 older layout, bank 1",
         {KvoMagneticNr, 4},
         1,
         64958,
         {1, 2},
         "    1     2  ------------\r\n" + sec2,
         2,
         2},
        {"3-axis, model 19, bank 2",
         {KvoMagneticNr, 5},
         2,
         65533,
         {7, 8},
         "    7     8  ------------\r\n" + sec3,
         2,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFileBuilder::WriteBytes(path("S.DAD"), c.bankEndBytes);
        {
            Pass pass(path("S.DAD"), path("S.DAC"), c.setup);
            pass.s().DacSectionNumber = c.section;
            pass.s().RawByteCount = c.rawByteCount;
            pass.reader->BankStep();
            EXPECT_EQ(pass.s().DacBytePosition, c.bytesTaken);
            EXPECT_EQ(pass.s().DacSectionNumber, c.sectionAfter);
            if (c.sectionAfter != c.section) {
                EXPECT_EQ(pass.s().RawByteCount, 0);
            }
            EXPECT_TRUE(pass.reader->AtEnd()) << "every bank-end byte taken";
            ASSERT_TRUE(pass.dac.close());
        }
        QFile f(path("S.DAC"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(f.readAll()), c.listing);
    }
}

// The sound models write the pending listing text, read filler bytes up to the bank's
// boundary and put them on the section line.
TEST_F(RawReaderTest, SoundBankStepReadsFillerUpToTheBoundary) {
    struct Case {
        const char* name;
        uint8_t firmware;
        int32_t section;
        int32_t rawByteCount;
        bool readFiller;
        std::vector<uint8_t> filler;
        QString sectionLine;
    };
    const Case cases[] = {
        // (192 - 31934) mod 256 = 2 filler bytes in bank 1 of the older map.
        {"older map, bank 1",
         3,
         1,
         31934,
         true,
         {9, 8},
         "\t 9 8 ------------  2  -----------------------------------"},
        // (255 - 32765) mod 256 = 2 in later banks.
        {"older map, bank 2",
         3,
         2,
         32765,
         true,
         {7, 6},
         "\t 7 6 ------------  3  -----------------------------------"},
        // (210 - 64704) mod 256 = 18 in bank 1 of the newer map.
        {"newer map, bank 1", 4, 1, 64704, true, std::vector<uint8_t>(18, 1),
         "\t" + QString(" 1").repeated(18) + " ------------  2  -----------------------------------"},
        {"without filler", 3, 1, 31934, false, {}, "\t ------------  2  -----------------------------------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFileBuilder::WriteBytes(path("S.DAD"), c.filler);
        {
            Pass pass(path("S.DAD"), path("S.DAC"), {KvoSonicNr, c.firmware});
            pass.s().DacSectionNumber = c.section;
            pass.s().RawByteCount = c.rawByteCount;
            pass.s().DacLine = grp({1, 2, 3});
            pass.reader->BankStepSound(c.readFiller);
            EXPECT_EQ(pass.s().DacBytePosition, static_cast<int64_t>(c.filler.size()));
            EXPECT_TRUE(pass.reader->AtEnd());
            ASSERT_TRUE(pass.dac.close());
        }
        EXPECT_EQ(readLines(path("S.DAC")), (QStringList{grp({1, 2, 3}), c.sectionLine}));
    }
}

TEST_F(RawReaderTest, SelectsTheBankStepByModelAndMemoryMap) {
    struct Case {
        TRawReaderSetup setup;
        TBankStep step;
    };
    const Case cases[] = {
        {{KvoBrivoNr, 15}, TBankStep::Regular},
        {{KvoBrivoNr, 16}, TBankStep::TwoTrailer64K},
        {{KvoPelorNr, 9}, TBankStep::TwoTrailer64K},
        {{MoorlinMiniNr, 17}, TBankStep::Regular},
        {{MoorlinMiniNr, 22, true}, TBankStep::Burst},
        {{KvoCTDNr, 11}, TBankStep::OneTrailer64K},
        {{KvoLogicNr, 1}, TBankStep::Logic},
        {{KvoLogicNr, 2}, TBankStep::Logic64K},
        {{KvoSonicNr, 3}, TBankStep::Sound},
        {{KvoYelkaNr, 1}, TBankStep::Sound},
        {{KvoTiltNr, 1}, TBankStep::ThreeD},
        {{KvoVeskNr, 8}, TBankStep::Regular},
        {{KvoVeskNr, 9}, TBankStep::None},
        {{KvoTarvoNr, 19}, TBankStep::Model4},
        {{KvoTarvoNr, 18}, TBankStep::Regular},
        {{MoorlinTDNr, 1}, TBankStep::None},
        {{KvoHeartNr, 11}, TBankStep::None},
        {{KvoBrivoFNr, 14}, TBankStep::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectBankStep(c.setup), c.step)
            << "model " << c.setup.Model << " firmware " << int(c.setup.Firmware);
}

// A 3-axis record straddles a bank end: the bank-end bytes are skipped inside the group.
TEST_F(RawReaderTest, ThreeAxisGroupSkipsTheBankEndInside) {
    RawFileBuilder::WriteBytes(path("T.DAD"), std::vector<uint8_t>{1, 2, 3, 170, 85, 4, 5, 6});
    {
        Pass pass(path("T.DAD"), path("T.DAC"), {KvoTiltNr, 1});
        pass.s().RawByteCount = 64958 - 3;
        ASSERT_TRUE(pass.reader->ReadRawGroup6(false));
        EXPECT_EQ(pass.s().RawBytes[0], 1);
        EXPECT_EQ(pass.s().RawBytes[2], 3);
        EXPECT_EQ(pass.s().RawBytes[3], 4);
        EXPECT_EQ(pass.s().RawBytes[5], 6);
        EXPECT_EQ(pass.s().RawByteCount, 3);
        EXPECT_EQ(pass.s().DacSectionNumber, 2);
        EXPECT_EQ(pass.s().DacBytePosition, 8);
        EXPECT_EQ(pass.s().DacLine, grp({1, 2, 3, 4, 5, 6}));
        ASSERT_TRUE(pass.dac.close());
    }
    EXPECT_EQ(readLines(path("T.DAC")),
              (QStringList{QStringLiteral("    170     85  ------------"), DacSectionLine(2)}));
}

// The 3-axis step looks at its count every three bytes from a bank's start, so bank 1 of F bytes
// closes at the first multiple of 3 at or past F - 2 and skips the bytes from there to F: F mod 3
// of them, as the bank-end rule counts them.
TEST_F(RawReaderTest, ThreeAxisFirstBankSkipsWhatTheRuleCounts) {
    const struct {
        TRawReaderSetup setup;
        int32_t start; // the last multiple of 3 before F - 2
        int skipped;
    } cases[]{
        {{KvoTiltNr, 1}, 64956, 1},     // F = 64960: at 64959 = F - 1, one byte (64960 mod 3 = 1)
        {{KvoMagneticNr, 4}, 64956, 1}, // the older layout: F = 64960
        {{KvoMagneticNr, 5}, 64701, 0}, // F = 64704: at 64704 = F, none (64704 mod 3 = 0)
        {{KvoOrsoltNr, 1}, 64506, 2},   // F = 64511: at 64509 = F - 2, two (64511 mod 3 = 2)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.setup.Model) + " firmware " + std::to_string(c.setup.Firmware));
        RawFileBuilder::WriteBytes(path("G.DAD"), std::vector<uint8_t>(12, 7));
        Pass pass(path("G.DAD"), path("G.DAC"), c.setup);
        pass.s().RawByteCount = c.start;
        int64_t read = 0;
        while (pass.s().DacSectionNumber == 1) {
            ASSERT_TRUE(pass.reader->ReadRawGroup3(false));
            read += 3;
            pass.reader->BankStep();
        }
        EXPECT_EQ(read, 3);
        EXPECT_EQ(pass.s().DacBytePosition - read, c.skipped);
        EXPECT_EQ(BankEndByteCount(BankEndsOf(c.setup), 0), std::optional<int>(c.skipped));
    }
}

// One policy for every reader: a line that is not a decimal 0..255 ends the pass with an error
// naming the file, the line and its text; no substitute value is ever made up.
TEST_F(RawReaderTest, BadLinesRaiseOneRawDataError) {
    struct Case {
        const char* name;
        TRawReaderSetup setup;
        QStringList lines;
        int32_t rawByteCount; // where the reader stands in bank 1
        std::function<void(TRawReader&)> read;
        int64_t lineNumber;
        QString text;
    };
    const auto group3 = [](TRawReader& r) { r.ReadRawGroup3(false); };
    const QString longLine = QStringLiteral("0").repeated(16) + QStringLiteral("1");
    const Case cases[] = {
        {"letters in a three-byte group", {KvoBrivoNr, 12}, {"1", "abc", "3"}, 0, group3, 2, "abc"},
        {"letters in a six-byte 3-axis group",
         {KvoTiltNr, 1},
         {"1", "2", "3", "4", "abc", "6"},
         0,
         [](TRawReader& r) { r.ReadRawGroup6(false); },
         5,
         "abc"},
        {"an empty line", {KvoBrivoNr, 12}, {"", "2", "3"}, 0, group3, 1, ""},
        {"above 255", {KvoBrivoNr, 12}, {"1", "2", "300"}, 0, group3, 3, "300"},
        {"a sign", {KvoBrivoNr, 12}, {"-1", "2", "3"}, 0, group3, 1, "-1"},
        {"blanks only", {KvoBrivoNr, 12}, {"   ", "2", "3"}, 0, group3, 1, "   "},
        {"longer than 16 characters",
         {KvoBrivoNr, 12},
         {"1", longLine},
         0,
         group3,
         2,
         QStringLiteral("0").repeated(16) + "..."},
        {"a bank-end byte", {KvoBrivoNr, 16}, {"x"}, 65214, [](TRawReader& r) { r.BankStep(); }, 1, "x"},
        {"the sixth byte of a record",
         {MoorlinTDNr, 1},
         {"1", "2", "3", "4", "5", "z"},
         0,
         [](TRawReader& r) { r.ReadRawRecord6(); },
         6,
         "z"},
        {"an unlisted byte run",
         {KvoSonicNr, 3},
         {"1", "?"},
         0,
         [](TRawReader& r) {
             std::array<uint8_t, 2> buf{};
             r.ReadRawBytes(buf, false);
         },
         2,
         "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RawFileBuilder::WriteLines(path("E.DAD"), c.lines));
        Pass pass(path("E.DAD"), path("E.DAC"), c.setup);
        pass.s().RawByteCount = c.rawByteCount;
        try {
            c.read(*pass.reader);
            ADD_FAILURE() << "no error";
        } catch (const TRawDataError& e) {
            EXPECT_EQ(e.FileName(), path("E.DAD"));
            EXPECT_EQ(e.LineNumber(), c.lineNumber);
            EXPECT_EQ(e.LineText(), c.text);
            EXPECT_EQ(e.text(), path("E.DAD") + " line " + QString::number(c.lineNumber) + ": \"" + c.text +
                                    "\" is not a byte value\rTerminating conversion!");
        }
    }
}

// Only a whole byte is a byte: a number followed by other characters (a hexadecimal prefix, a
// fraction, letters) once read as its leading digits and converted made-up values.
TEST_F(RawReaderTest, ALineIsAByteOrAnError) {
    const struct {
        const char* line;
        int value; // -1: a raw-data error
    } lines[] = {{"0xC0", -1}, {"192.9e5", -1}, {"12a", -1}, {" 7 ", 7},  {"255", 255},
                 {"256", -1},  {"", -1},        {"+3", -1},  {"0255", -1}, {"1 2", -1}};
    for (const auto& l : lines) {
        for (const int groupSize : {3, 6}) {
            SCOPED_TRACE(std::string(l.line) + " in a group of " + std::to_string(groupSize));
            // The line under test is the second of its group.
            QStringList fileLines(groupSize, QStringLiteral("1"));
            fileLines[1] = QString::fromLatin1(l.line);
            ASSERT_TRUE(RawFileBuilder::WriteLines(path("G.DAD"), fileLines));
            Pass pass(path("G.DAD"), path("G.DAC"),
                      groupSize == 3 ? TRawReaderSetup{KvoBrivoNr, 12} : TRawReaderSetup{KvoTiltNr, 1});
            try {
                if (groupSize == 3)
                    pass.reader->ReadRawGroup3(false);
                else
                    pass.reader->ReadRawGroup6(false);
                EXPECT_NE(l.value, -1) << "read as a byte";
                EXPECT_EQ(pass.s().RawBytes[1], l.value);
            } catch (const TRawDataError& e) {
                EXPECT_EQ(l.value, -1) << "refused";
                EXPECT_EQ(e.LineNumber(), 2);
                EXPECT_EQ(e.LineText(), QString::fromLatin1(l.line));
            }
        }
    }
}

// A line is blanks, one to three digits, blanks; every kind of line end.
TEST_F(RawReaderTest, ReadsByteLinesWithBlanksAndEveryLineEnd) {
    ASSERT_TRUE(
        RawFileBuilder::WriteLines(path("L.DAD"), {" 12 ", " 7", "\t8\t", "007", "255 ", "0"}, "\r\n"));
    ASSERT_TRUE(RawFileBuilder::WriteLines(path("LF.DAD"), {"1", "2", "3"}, "\n"));
    ASSERT_TRUE(RawFileBuilder::WriteLines(path("CR.DAD"), {"1", "2", "3"}, "\r"));
    ASSERT_TRUE(RawFileBuilder::WriteLines(path("NoEnd.DAD"), {"1", "2", "3"}, "\r\n"));
    {
        QFile f(path("NoEnd.DAD"));
        ASSERT_TRUE(f.resize(f.size() - 2)); // the last line without its line end
    }
    const struct {
        const char* file;
        std::vector<uint8_t> values;
    } cases[] = {{"L.DAD", {12, 7, 8, 7, 255, 0}},
                 {"LF.DAD", {1, 2, 3}},
                 {"CR.DAD", {1, 2, 3}},
                 {"NoEnd.DAD", {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TRawInput in;
        ASSERT_TRUE(in.open(path(c.file)));
        std::vector<uint8_t> got;
        uint8_t v = 0;
        while (in.ReadByte(v))
            got.push_back(v);
        EXPECT_EQ(got, c.values);
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(in.LineNumber(), static_cast<int64_t>(c.values.size()));
    }
}

// Lines cut by the scanner's chunk ends, and an over-long line far larger than a chunk, which
// is reported by its start without being held whole.
TEST_F(RawReaderTest, ScansFilesLargerThanItsChunks) {
    std::vector<uint8_t> bytes(400000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 % 256);
    ASSERT_TRUE(RawFileBuilder::WriteBytes(path("Big.DAD"), bytes));
    TRawInput in;
    ASSERT_TRUE(in.open(path("Big.DAD")));
    uint8_t v = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_TRUE(in.ReadByte(v)) << "line " << i + 1;
        ASSERT_EQ(v, bytes[i]) << "line " << i + 1;
    }
    EXPECT_FALSE(in.ReadByte(v));

    ASSERT_TRUE(RawFileBuilder::WriteLines(path("Long.DAD"), {"1", "2" + QString("9").repeated(3 << 20)}));
    ASSERT_TRUE(in.open(path("Long.DAD")));
    ASSERT_TRUE(in.ReadByte(v));
    try {
        in.ReadByte(v);
        ADD_FAILURE() << "no error";
    } catch (const TRawDataError& e) {
        EXPECT_EQ(e.LineNumber(), 2);
        EXPECT_EQ(e.LineText(), "2" + QString("9").repeated(15) + "...");
    }
}

// The end of the data inside a group: False, the bytes read stay in their cells, nothing is
// listed and the byte position does not move.
TEST_F(RawReaderTest, EndOfDataInsideAGroupListsNothing) {
    RawFileBuilder::WriteBytes(path("P.DAD"), std::vector<uint8_t>{1, 2, 3, 4});
    Pass pass(path("P.DAD"), path("P.DAC"), {KvoBrivoNr, 12});
    ASSERT_TRUE(pass.reader->ReadRawGroup3(false));
    EXPECT_FALSE(pass.reader->ReadRawGroup3(true));
    EXPECT_EQ(pass.s().RawBytes[0], 4);
    EXPECT_EQ(pass.s().DacLine, grp({1, 2, 3}));
    EXPECT_EQ(pass.s().DacBytePosition, 3);
    EXPECT_EQ(pass.s().RawByteCount, 5) << "the attempt at the end counts too";
    EXPECT_FALSE(pass.reader->ReadRawRecord10());

    RawFileBuilder::WriteBytes(path("Q.DAD"), std::vector<uint8_t>{1, 2, 3});
    Pass bytes(path("Q.DAD"), path("Q.DAC"), {KvoSonicNr, 3});
    std::array<uint8_t, 5> buf{};
    EXPECT_EQ(bytes.reader->ReadRawBytes(buf, false), 3);
    EXPECT_EQ(bytes.s().DacBytePosition, 0);
    EXPECT_TRUE(bytes.s().DacLine.isEmpty());
}

// Groups in the middle of a long file (where a group's usual lines are read in one piece):
// lines with blanks or tabs, leading zeros and every line end give the same bytes as plain
// lines, a 3-axis group still takes the bank step inside it, and a bad line inside a group is
// reported with its own line number.
TEST_F(RawReaderTest, GroupsInsideALongFileReadEveryKindOfLine) {
    // 60 groups of three lines; line i (from 0) holds the byte i % 256, some written unusually.
    QByteArray text;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 180; ++i) {
        const uint8_t b = static_cast<uint8_t>(i % 256);
        bytes.push_back(b);
        const QByteArray digits = QByteArray::number(b);
        switch (i) {
        case 31: text += " " + digits + " \r\n"; break;  // blanks in the middle of a group
        case 45: text += "\t" + digits + "\r\n"; break;  // a tab at the start of a group
        case 52: text += "0" + digits + "\r\n"; break;   // "052"
        case 61: text += digits + "\n"; break;           // LF only
        case 62: text += digits + "\r"; break;           // CR only
        default: text += digits + "\r\n"; break;
        }
    }
    const auto write = [&](const char* name, const QByteArray& content) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    };
    write("G.DAD", text);
    {
        Pass pass(path("G.DAD"), path("G.DAC"), {KvoBrivoNr, 12});
        for (std::size_t g = 0; g < 60; ++g) {
            SCOPED_TRACE(g);
            ASSERT_TRUE(pass.reader->ReadRawGroup3(false));
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_EQ(pass.s().RawBytes[j], bytes[3 * g + j]);
            EXPECT_EQ(pass.s().DacLine, grp({bytes[3 * g], bytes[3 * g + 1], bytes[3 * g + 2]}));
            EXPECT_EQ(pass.input.LineNumber(), static_cast<int64_t>(3 * g + 3));
            EXPECT_EQ(pass.s().RawByteCount, static_cast<int32_t>(3 * g + 3));
            EXPECT_EQ(pass.s().DacBytePosition, static_cast<int64_t>(3 * g + 3));
        }
        EXPECT_FALSE(pass.reader->ReadRawGroup3(false));
    }

    // A 3-axis group whose bank ends after its third byte, far from the file's end: the two
    // bank-end bytes (170, 85) are skipped, not taken as data.
    QByteArray axis = "1\r\n2\r\n3\r\n170\r\n85\r\n4\r\n5\r\n6\r\n";
    for (int i = 0; i < 60; ++i)
        axis += "9\r\n";
    write("A.DAD", axis);
    {
        Pass pass(path("A.DAD"), path("A.DAC"), {KvoTiltNr, 1});
        pass.s().RawByteCount = 64958 - 3;
        ASSERT_TRUE(pass.reader->ReadRawGroup6(false));
        EXPECT_EQ(pass.s().DacLine, grp({1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(pass.s().RawByteCount, 3);
        EXPECT_EQ(pass.s().DacSectionNumber, 2);
        ASSERT_TRUE(pass.reader->ReadRawGroup6(false));
        EXPECT_EQ(pass.s().DacLine, grp({9, 9, 9, 9, 9, 9}));
        EXPECT_EQ(pass.s().RawByteCount, 9);
    }

    // "256" as the second line of group 11 (line 35).
    QByteArray bad;
    for (int i = 0; i < 180; ++i)
        bad += (i == 34 ? QByteArray("256") : QByteArray::number(i % 256)) + "\r\n";
    write("B.DAD", bad);
    Pass pass(path("B.DAD"), path("B.DAC"), {KvoBrivoNr, 12});
    for (int g = 0; g < 11; ++g)
        ASSERT_TRUE(pass.reader->ReadRawGroup3(false));
    try {
        pass.reader->ReadRawGroup3(false);
        ADD_FAILURE() << "no error";
    } catch (const TRawDataError& e) {
        EXPECT_EQ(e.LineNumber(), 35);
        EXPECT_EQ(e.LineText(), QStringLiteral("256"));
    }
}

// Erased memory slots (every byte 255) clear RecordFilled; one other byte keeps it.
TEST_F(RawReaderTest, ErasedRecordsClearRecordFilled) {
    struct Case {
        const char* name;
        int size;
        bool (TRawReader::*read)();
    };
    const Case cases[] = {{"ten bytes", 10, &TRawReader::ReadRawRecord10},
                          {"eight bytes", 8, &TRawReader::ReadRawRecord8},
                          {"six bytes", 6, &TRawReader::ReadRawRecord6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(static_cast<std::size_t>(c.size) * 2, 255);
        bytes[static_cast<std::size_t>(c.size) + 4] = 254; // the second record has one byte not 255
        ASSERT_TRUE(RawFileBuilder::WriteBytes(path("R.DAD"), bytes));
        Pass pass(path("R.DAD"), path("R.DAC"), {MoorlinCTDnr, 1});
        ASSERT_TRUE((pass.reader.get()->*c.read)());
        EXPECT_FALSE(pass.s().RecordFilled);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(pass.s().RawBytes[i], i < c.size ? 255 : 0) << "cell " << i;
        pass.s().RecordFilled = true;
        ASSERT_TRUE((pass.reader.get()->*c.read)());
        EXPECT_TRUE(pass.s().RecordFilled);
        EXPECT_EQ(pass.s().RawBytes[4], 254);
        EXPECT_EQ(pass.s().DacBytePosition, 2 * c.size);
    }
}

namespace {

// Groups of the ECG burst test: b0..b3 = 1..4, b4 = 228 = 11 10 01 00 binary, which unpack to
// s1 = 3*256+1 = 769, s2 = 2*256+2 = 514, s3 = 1*256+3 = 259, s4 = 0*256+4 = 4.
std::vector<uint8_t> burstGroups(int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        bytes.insert(bytes.end(), {1, 2, 3, 4, 228});
    return bytes;
}

THeartBurstContext burstContext(int32_t measurement, const QString& dateTimeText,
                                const TDataFileFormatSettings& fs, TextWriter& hat, TextWriter& has) {
    THeartBurstContext c;
    c.MeasurementNumber = measurement;
    c.Year = 24;
    c.Month = 2;
    c.Day = 29;
    c.Hour = 23;
    c.Minute = 59;
    c.Second = 58;
    c.DateTimeText = dateTimeText;
    c.Format = MakeDataFileFormat(fs);
    c.Hat = &hat;
    c.Has = &has;
    return c;
}

} // namespace

// A burst cut after 100 groups returns False after 400 samples in each ECG file.
TEST_F(RawReaderTest, HeartBurstCutShortKeepsTheSamplesWritten) {
    RawFileBuilder::WriteBytes(path("H.DAD"), burstGroups(100));
    TextWriter hat, has;
    ASSERT_TRUE(hat.open(path("H.HAT")));
    ASSERT_TRUE(has.open(path("H.HAS")));
    {
        Pass pass(path("H.DAD"), path("H.DAC"), {KvoHeartNr, 11});
        TDataFileFormatSettings fs;
        fs.DP = 1; // "."
        EXPECT_FALSE(pass.reader->ConvertHeartBurst(burstContext(7, "29.02.24 23:59:58", fs, hat, has)));
        EXPECT_FALSE(pass.s().HeartFirstBurst);
        ASSERT_TRUE(pass.dac.close());
    }
    ASSERT_TRUE(hat.close());
    ASSERT_TRUE(has.close());

    const QStringList hatLines = readLines(path("H.HAT"));
    const QStringList hasLines = readLines(path("H.HAS"));
    ASSERT_EQ(hatLines.size(), 400);
    ASSERT_EQ(hasLines.size(), 400);
    EXPECT_EQ(hatLines.mid(0, 4),
              (QStringList{"7\t29.02.24 23:59:58.000\t4", "7\t29.02.24 23:59:58.001\t259",
                           "7\t29.02.24 23:59:58.002\t514", "7\t29.02.24 23:59:58.003\t769"}));
    EXPECT_EQ(hatLines.last(), "7\t29.02.24 23:59:58.399\t769");
    // One second per sample from the measurement's time, across midnight into March.
    EXPECT_EQ(hasLines.mid(0, 2), (QStringList{"7\t29.02.2024 23:59:59\t4", "7\t01.03.2024 00:00:00\t259"}));
    EXPECT_EQ(hasLines.last(), "7\t01.03.2024 00:06:38\t769");

    const QStringList dac = readLines(path("H.DAC"));
    ASSERT_EQ(dac.size(), 22);
    EXPECT_EQ(dac[0], "");
    EXPECT_EQ(dac[1], "  Burst-7 ---------------");
    EXPECT_EQ(dac[2], grp({1, 2, 3, 4, 228}).repeated(5));
    EXPECT_EQ(dac[21], grp({1, 2, 3, 4, 228}).repeated(5));
}

// Whole bursts: 600 samples each, the .HAS clock running on from one burst into the next, the
// data-file format's separators, date order and separate date and time columns.
TEST_F(RawReaderTest, HeartBurstsRunOneClockThroughThePass) {
    RawFileBuilder::WriteBytes(path("H.DAD"), burstGroups(300));
    TextWriter hat, has;
    ASSERT_TRUE(hat.open(path("H.HAT")));
    ASSERT_TRUE(has.open(path("H.HAS")));
    {
        Pass pass(path("H.DAD"), path("H.DAC"), {KvoBrivoHRTnr, 2});
        TDataFileFormatSettings fs;
        fs.DP = 0; // ","
        fs.DF = 1; // month first
        fs.DS = 1; // "/"
        fs.TS = 1; // "."
        fs.DTT = 1;
        EXPECT_TRUE(pass.reader->ConvertHeartBurst(burstContext(7, "A", fs, hat, has)));
        // The second burst's own time does not restart the clock.
        THeartBurstContext second = burstContext(8, "B", fs, hat, has);
        second.Day = 1;
        EXPECT_TRUE(pass.reader->ConvertHeartBurst(second));
        EXPECT_EQ(pass.s().DacBytePosition, 1500);
        ASSERT_TRUE(pass.dac.close());
    }
    ASSERT_TRUE(hat.close());
    ASSERT_TRUE(has.close());

    const QStringList hatLines = readLines(path("H.HAT"));
    const QStringList hasLines = readLines(path("H.HAS"));
    ASSERT_EQ(hatLines.size(), 1200);
    ASSERT_EQ(hasLines.size(), 1200);
    EXPECT_EQ(hatLines[599], "7\tA,599\t769");
    EXPECT_EQ(hatLines[600], "8\tB,000\t4");
    EXPECT_EQ(hasLines[0], "7\t02/29/2024\t23.59.59\t4");
    // 23:59:58 + 601 s.
    EXPECT_EQ(hasLines[600], "8\t03/01/2024\t00.09.59\t4");

    const QStringList dac = readLines(path("H.DAC"));
    ASSERT_EQ(dac.size(), 2 * 33);
    EXPECT_EQ(dac[32], "----------------------");
    EXPECT_EQ(dac[34], "  Burst-8 ---------------");
    EXPECT_EQ(dac[65], "----------------------");
}
