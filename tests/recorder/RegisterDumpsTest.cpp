/*
 * Tests the text dumps made from binary memory images: .MET from .MED, .MDR from .MDD, .RDR from
 * .RDD, .MRT from .MRD, and .DMD from comparing .MED with .MDD. A typical test selects a model and
 * firmware, writes patterned images to a temporary folder, calls a writer, and compares the text
 * with a fixture or with chosen lines. The model has to be selected first, because the expected
 * image length and the register layout depend on it. Logger, recorder, I/O buffer, clock and
 * register names are program-wide state, so the fixture prepares and clears them around each test.
 */
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "recorder/RegisterDumps.h"

#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "recorder/ImageLoad.h"
#include "recorder/RegisterNames.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The test images: register r holds 7r mod 256, so every line shows which register it came from.
uint8_t value(int reg) {
    // Register 37 holds 259 mod 256 = 3, for example. As 7 and 256 have no common factor, a value
    // comes back only after 256 registers, so a line shifted by a few registers cannot match by
    // chance.
    return static_cast<uint8_t>((reg * 7) % 256);
}

// Registers count from 1, so register r lies at index r - 1. A length of 0 gives an empty image.
std::vector<uint8_t> image(int length) {
    std::vector<uint8_t> bytes;
    for (int r = 1; r <= length; ++r)
        bytes.push_back(value(r));
    return bytes;
}

// Splitting text that ends in CRLF leaves an empty last piece. It is dropped so that size() is the
// number of lines and last() is the closing line. Just one such piece goes, so a blank line at the
// end of a dump still counts.
QStringList lines(const QByteArray& text) {
    QStringList l = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

class RegisterDumpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test writes files without a
        // valid folder.
        ASSERT_TRUE(dir.isValid());
        ResetGlobalVariables();
        ResetImageLoad();
        // The logger has to exist before useModel(), which dereferences CurrentLogger.
        CreateCurrentLogger(AllModels());
        useModel(KvoBrivoNr, 16);
        // 2024-03-05 14:07:09, shown with the fixed record as "yyyy-mm-dd hh:nn:ss".
        SetNowFunction([] { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0); });
        // No test expects 99 differences, so a later 0 or 1 must have been written by the
        // comparison itself.
        CurrentRecorder().MedMddMismatchCount = 99;
    }
    void TearDown() override {
        // The fixed clock is a program-wide hook and would otherwise go on answering in tests that
        // run later.
        ResetNowFunction();
        ResetCurrentLogger();
        ResetImageLoad();
        ResetGlobalVariables();
        ClearRegisterNames();
        Form2.IoBuffer.clear();
    }

    // Switches the logger and sizes the memory images and the I/O buffer to match. A test that
    // changes the model goes through here, so that these sizes follow the model.
    void useModel(TLoggerType model, uint8_t firmware) {
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        ResizeMemoryImages(model);
        SizeIoBuffer(model);
    }

    QString path(const QString& name) const { return dir.path() + "/" + name; }

    // A fixture with its folder placeholder filled in.
    QByteArray golden(const QString& name) const {
        QByteArray g = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/") + name);
        // The temporary folder gets a new name on each run, so the fixture cannot hold the path as
        // fixed text.
        return g.replace("@DIR@", QFileInfo(dir.path()).absoluteFilePath().toLatin1());
    }

    // Each test has its own fixture object and therefore its own folder, which is removed with its
    // files when the object is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(RegisterDumpsTest, MetAndMdrOfModel2MatchTheirFixtures) {
    WriteFileBytes(path("12T0123.MED"), image(319));
    WriteFileBytes(path("12T0123.MDD"), image(319));
    ASSERT_TRUE(WriteMetFile(path("12T0123.MED"))) << RegisterDumpErrorText().toStdString();
    EXPECT_EQ(ReadFileBytes(path("12T0123.MET")), golden("regdump-model2.MET"));
    // The program-wide name table must be empty after a dump; the writer does not leave its names
    // there.
    EXPECT_TRUE(RegisterNames.empty());
    // Any extension names the pair.
    ASSERT_TRUE(WriteMdrFile(path("12T0123.DAD")));
    EXPECT_EQ(ReadFileBytes(path("12T0123.MDR")), golden("regdump-model2.MDR"));
}

TEST_F(RegisterDumpsTest, RdrShowsTheSequenceOrTheCreation) {
    WriteFileBytes(path("12T0123.RDD"), image(319));
    ASSERT_TRUE(WriteRdrFile(path("12T0123.RDD"), 12, true));
    EXPECT_EQ(ReadFileBytes(path("12T0123.RDR")), golden("regdump-model2-started.RDR"));
    ASSERT_TRUE(WriteRdrFile(path("12T0123.RDD"), 0, false));
    EXPECT_EQ(ReadFileBytes(path("12T0123.RDR")), golden("regdump-model2-created.RDR"));

    // A nonzero sequence number together with false gives both lines, the last known number and
    // the creation time.
    ASSERT_TRUE(WriteRdrFile(path("12T0123.RDD"), 7, false));
    const QStringList l = lines(ReadFileBytes(path("12T0123.RDR")));
    ASSERT_GE(l.size(), 6);
    EXPECT_EQ(l[3], "   Last known sequence number: 7");
    EXPECT_EQ(l[4], "   Creation Time: 2024-03-05 14:07:09");
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[7], "   Reg.   Function    Value");
}

TEST_F(RegisterDumpsTest, DmdListsOnlyComparedDifferences) {
    const std::vector<uint8_t> mdd = image(319);
    WriteFileBytes(path("12T0123.MDD"), mdd);

    // Register 140 (constants) differs; register 20 (initiation date) is never compared.
    std::vector<uint8_t> med = mdd;
    // Register 140 holds 980 mod 256 = 212 in the .MDD image, so 0 is a real difference.
    med[140 - 1] = 0;
    med[20 - 1] = 1;
    WriteFileBytes(path("12T0123.MED"), med);
    ASSERT_TRUE(WriteDmdFile(path("12T0123.MED")));
    EXPECT_EQ(CurrentRecorder().MedMddMismatchCount, 1);
    EXPECT_EQ(ReadFileBytes(path("12T0123.DMD")), golden("regdump-model2.DMD"));
    // Both images stay in the recorder after the comparison, each with its own value, so they were
    // not loaded over one another.
    EXPECT_EQ(ImageByte(CurrentRecorder().MedImage, 140), 0);
    EXPECT_EQ(ImageByte(CurrentRecorder().MddImage, 140), value(140));

    // Equal images, or images differing only outside the ranges: nothing written, an older
    // comparison stays as it was.
    const QByteArray older = ReadFileBytes(path("12T0123.DMD"));
    // 0: no change; battery, initiation date, CRC, address and 133-139 lie outside the ranges.
    for (int reg : {0, 16, 20, 30, 48, 136}) {
        std::vector<uint8_t> m = mdd;
        // Register 0 stands for no change. For the others, flipping all eight bits guarantees a
        // byte unlike the .MDD one, whatever its value.
        if (reg > 0)
            m[static_cast<std::size_t>(reg - 1)] ^= 0xFF;
        WriteFileBytes(path("12T0123.MED"), m);
        CurrentRecorder().MedMddMismatchCount = 99;
        // Equal images count as success: the result is true although no dump is written.
        ASSERT_TRUE(WriteDmdFile(path("12T0123.MED"))) << reg;
        EXPECT_EQ(CurrentRecorder().MedMddMismatchCount, 0) << reg;
        EXPECT_EQ(ReadFileBytes(path("12T0123.DMD")), older) << reg;
    }

    // An image that does not load: no comparison.
    QFile::remove(path("12T0123.MED"));
    CurrentRecorder().MedMddMismatchCount = 99;
    EXPECT_FALSE(WriteDmdFile(path("12T0123.MED")));
    // The count goes to 0 even though no comparison took place, so a count from an earlier pair
    // cannot be taken for this one.
    EXPECT_EQ(CurrentRecorder().MedMddMismatchCount, 0);
}

TEST_F(RegisterDumpsTest, DmdOfModel7ListsRangesInOrder) {
    useModel(KvoGPSNr, 1);
    const std::vector<uint8_t> mdd = image(399);
    std::vector<uint8_t> med = mdd;
    // 61-160, then 165-171, then 194-399; 162 and 180 lie between the ranges.
    for (int reg : {399, 194, 170, 165, 162, 180, 160, 3})
        med[static_cast<std::size_t>(reg - 1)] ^= 0x01;
    WriteFileBytes(path("5G0001.MDD"), mdd);
    WriteFileBytes(path("5G0001.MED"), med);
    ASSERT_TRUE(WriteDmdFile(path("5G0001.MED")));
    // Eight registers were changed, and 162 and 180 are not compared, which leaves six.
    EXPECT_EQ(CurrentRecorder().MedMddMismatchCount, 6);
    const QStringList l = lines(ReadFileBytes(path("5G0001.DMD")));
    // The registers were changed in mixed order, but the list must be ascending. Eight heading
    // lines come first, a line of dashes ends the list, and the first word of each line is the
    // register number.
    QStringList listed;
    for (int i = 8; i < l.size() && !l[i].startsWith("   ---"); ++i)
        listed << l[i].trimmed().section(u' ', 0, 0);
    EXPECT_EQ(listed, (QStringList{"3", "160", "165", "170", "194", "399"}));
    // The total stands on the last line but one. value() returns an empty string for an index
    // outside the list, so a dump that is too short fails the check instead of breaking the test.
    EXPECT_EQ(l.value(l.size() - 2), "   Number of Errors: 6");
    // Register 165: its name padded to 9, the .MED value 131 ^ 1 = 130 and the .MDD value
    // 165 x 7 = 1155 = 4 x 256 + 131.
    EXPECT_TRUE(l.contains(QStringLiteral("   165   SI_ITCV      130    131")));
}

TEST_F(RegisterDumpsTest, MrtOfModel2MatchesItsFixture) {
    WriteFileBytes(path("12T0123.MRD"), image(349));
    // The .MED name is used to find the .MRD file beside it; no .MED file exists in this test.
    ASSERT_TRUE(WriteMrtFile(path("12T0123.MED"))) << RegisterDumpErrorText().toStdString();
    EXPECT_EQ(ReadFileBytes(path("12T0123.MRT")), golden("regdump-model2.MRT"));
}

TEST_F(RegisterDumpsTest, MrtListsOnlyWhatTheFileHolds) {
    // Whatever an earlier command left in the buffer must not show as RAM.
    std::fill(Form2.IoBuffer.begin(), Form2.IoBuffer.end(), uint8_t{0xEE});
    // A RAM file shorter than the model's 349 registers is accepted, unlike an ID image, whose
    // length must match exactly.
    WriteFileBytes(path("12T0123.MRD"), image(100));
    ASSERT_TRUE(WriteMrtFile(path("12T0123.MRD")));
    const QStringList l = lines(ReadFileBytes(path("12T0123.MRT")));
    ASSERT_EQ(l.size(), 8 + 100 + 2 + 1); // header, registers, two separators, closing dashes
    // Register 1 is at index 8, so register 31 is at 38 and the first separator follows at 39.
    EXPECT_EQ(l[8 + 31], "   - - - - - - - - - - - - - -");
    // Register 100 after both separators: four blanks, the name padded to 10, 700 mod 256 = 188.
    EXPECT_EQ(l[8 + 100 + 1], QStringLiteral("   100    RX2       ") + QStringLiteral("    188"));
    EXPECT_EQ(l.last(), "   ---------------------------");
    EXPECT_FALSE(l.join('\n').contains("BANK"));
}

TEST_F(RegisterDumpsTest, MrtOfOwnLayoutModelsHasNoBankLines) {
    for (auto [model, ramLength] : {std::pair{MoorlinCTDnr, 456}, std::pair{KvoHeartNr, 114}}) {
        useModel(model, 1);
        WriteFileBytes(path("1X0001.MRD"), image(ramLength));
        ASSERT_TRUE(WriteMrtFile(path("1X0001.MRD"))) << model;
        const QStringList l = lines(ReadFileBytes(path("1X0001.MRT")));
        // With no separators the count is eight heading lines, one line per register and the
        // closing line: 465 lines for 456 registers, 123 for 114.
        EXPECT_EQ(l.size(), 8 + ramLength + 1) << model;
        EXPECT_FALSE(l.join('\n').contains("- - -")) << model;
    }
}

TEST_F(RegisterDumpsTest, OldLayoutImagesDumpTheirOwnLength) {
    for (TLoggerType model : {KvoCTDNr, KvoLogicCTDNr}) {
        useModel(model, 11);
        WriteFileBytes(path("3C0001.MED"), image(475));
        ASSERT_TRUE(WriteMetFile(path("3C0001.MED"))) << model;
        const QStringList l = lines(ReadFileBytes(path("3C0001.MET")));
        // The 475 registers start at index 8, after the heading, and two closing lines follow: 485
        // lines in all. Register 475 is therefore at index 8 + 474.
        ASSERT_EQ(l.size(), 6 + 2 + 475 + 2) << model;
        EXPECT_TRUE(l[8 + 474].startsWith("   475   ")) << model;
    }
}

TEST_F(RegisterDumpsTest, FailuresWriteNothingAndSaySo) {
    struct Case {
        const char* what;
        int medLength; // -1: no file
    } const cases[] = {{"missing image", -1}, {"one byte short", 318}, {"one byte long", 320}, {"empty", 0}};
    for (const Case& c : cases) {
        // The image of the previous case has to go first, or a case without a file would find that
        // one.
        QFile::remove(path("12T0123.MED"));
        if (c.medLength >= 0)
            WriteFileBytes(path("12T0123.MED"), image(c.medLength));
        // For model 2 just 319 bytes are accepted. One byte fewer or more is refused, and no part
        // of the image is dumped.
        EXPECT_FALSE(WriteMetFile(path("12T0123.MED"))) << c.what;
        EXPECT_FALSE(QFile::exists(path("12T0123.MET"))) << c.what;
        EXPECT_FALSE(RegisterDumpErrorText().isEmpty()) << c.what;
    }
    EXPECT_FALSE(WriteMrtFile(path("12T0123.MRD")));
    EXPECT_FALSE(QFile::exists(path("12T0123.MRT")));

    ResetCurrentLogger();
    // This image has the right length, so the failure of the .MET dump below comes from the
    // missing logger and not from the file.
    WriteFileBytes(path("12T0123.MED"), image(319));
    EXPECT_FALSE(WriteMetFile(path("12T0123.MED")));
    EXPECT_FALSE(WriteDmdFile(path("12T0123.MED")));
}

TEST_F(RegisterDumpsTest, FailedWriteKeepsTheEarlierDump) {
    WriteFileBytes(path("12T0123.MED"), image(319));
    WriteFileBytes(path("12T0123.MRD"), image(349));
    WriteFileBytes(path("12T0123.MET"), QByteArray("earlier dump\r\n"));
    WriteFileBytes(path("12T0123.MRT"), QByteArray("earlier RAM dump\r\n"));

    // Both results start as true, so the false expected below must come from the writers.
    bool met = true;
    bool mrt = true;
    {
        // The limit ends with this block, before the results are checked, so it affects nothing
        // but the two writers.
        FileSizeLimit limit(2048); // every write past 2 KiB fails, as on a full disk
        // If the limit could not be set, the writes would succeed and the test would say nothing
        // about a full disk, so it stops here.
        ASSERT_TRUE(limit.Active());
        met = WriteMetFile(path("12T0123.MED"));
        mrt = WriteMrtFile(path("12T0123.MRD"));
    }

    EXPECT_FALSE(met);
    EXPECT_FALSE(mrt);
    EXPECT_FALSE(RegisterDumpErrorText().isEmpty());
    EXPECT_EQ(ReadFileBytes(path("12T0123.MET")), QByteArray("earlier dump\r\n"));
    EXPECT_EQ(ReadFileBytes(path("12T0123.MRT")), QByteArray("earlier RAM dump\r\n"));
    // The four files are the two images and the two earlier dumps.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4); // no temporary file left behind
}

TEST_F(RegisterDumpsTest, FailedWriteKeepsTheEarlierSettingsAndComparisonDumps) {
    // The .MET and .MRT cases are in FailedWriteKeepsTheEarlierDump.
    std::vector<uint8_t> med = image(319);
    med[140 - 1] = 0; // one difference, so the comparison has something to write
    WriteFileBytes(path("12T0123.MDD"), image(319));
    WriteFileBytes(path("12T0123.RDD"), image(319));
    WriteFileBytes(path("12T0123.MED"), med);
    struct Writer {
        const char* dump;
        // The call is stored rather than made at once, so that each writer runs later, while the
        // size limit is in force.
        std::function<bool()> write;
    };
    const Writer writers[] = {
        {"12T0123.MDR", [this] { return WriteMdrFile(path("12T0123.MDD")); }},
        {"12T0123.RDR", [this] { return WriteRdrFile(path("12T0123.RDD"), 12, true); }},
        {"12T0123.DMD", [this] { return WriteDmdFile(path("12T0123.MED")); }},
    };
    for (const Writer& w : writers) {
        // Each earlier text carries its own file name, so a dump written to the wrong file would
        // also show up.
        const QByteArray earlier = QByteArray("earlier ") + w.dump + "\r\n";
        WriteFileBytes(path(w.dump), earlier);
        bool written = true;
        {
            FileSizeLimit limit(64); // below the size of each of the three dumps
            ASSERT_TRUE(limit.Active());
            written = w.write();
        }
        EXPECT_FALSE(written) << w.dump;
        EXPECT_FALSE(RegisterDumpErrorText().isEmpty()) << w.dump;
        EXPECT_EQ(ReadFileBytes(path(w.dump)), earlier) << w.dump;
    }
    EXPECT_EQ(CurrentRecorder().MedMddMismatchCount, 1); // the comparison itself was made
    // Three images and three earlier dumps make six files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6); // no temporary file left behind
}
