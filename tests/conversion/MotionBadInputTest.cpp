// Bad input to the tilt, compass, 3-axis and inner-temperature conversions: a raw line that is
// no byte inside a record, and values too large or not numbers for the integer fields.
#include "MotionFixtures.h"
#include "core/LoggerType.h"
#include "platform/Extended.h"

#include "conversion/RecordLines.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace {

using namespace motionfixture;

class MotionBadInputTest : public MotionRecordsTest {
protected:
    // Every file of the folder, hidden ones (a temporary left behind) included, but the raw file.
    std::map<QString, QByteArray> outputs() const {
        std::map<QString, QByteArray> m;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (!name.endsWith(QStringLiteral(".DAD")))
                m[name] = ReadFileBytes(dir.filePath(name));
        return m;
    }

    // Each format's recorder, two of its records, a byte inside the second record and the
    // measurements the records hold.
    struct FormatCase {
        const char* Name;
        std::function<void(MotionBadInputTest&)> Use;
        std::vector<uint8_t> Raw;
        int BadIndex; // 0-based
        int Lines;
    };
    static std::vector<FormatCase> formats() {
        return {
            {"format 5", [](MotionBadInputTest& t) { t.useMoorlin3D(4); }, tilt3DRecords(), 10, 2},
            {"format 6", [](MotionBadInputTest& t) { t.usePressureImage(KvoPRNr, 1); }, pitchRollRecords(), 10, 2},
            {"format 7", [](MotionBadInputTest& t) { t.usePressureImage(KvoCompassNr, 2); }, compassRecords(), 10, 2},
            // 15-byte records: the second record's accelerometer words.
            {"format 9", [](MotionBadInputTest& t) { t.useMagnetic(); }, magneticRecords(), 22, 2},
            // Two measurements a record.
            {"format 11", [](MotionBadInputTest& t) { t.useInnerTempGt(); }, join({gtRecord(), gtRecord()}), 13, 4},
            {"format 16", [](MotionBadInputTest& t) { t.useTicRecorder(MoorlinESnr, 1); },
             join({ticRecord(), ticRecord()}), 13, 4},
            {"format 17", [](MotionBadInputTest& t) { t.useTd(); }, tdRecords(), 8, 2},
        };
    }
    // A fresh folder and settings, the format's recorder and its records converted.
    bool convertAfresh(const FormatCase& C) {
        TearDown();
        SetUp();
        C.Use(*this);
        writeDad(C.Raw);
        return convert();
    }
};

} // namespace

// Each format converts its records once; the same records with one line of the second record
// replaced by "abc" stop the conversion with the reader's message naming the line, and every
// file written the first time stays as it was, with no temporary beside it.
TEST_F(MotionBadInputTest, LineThatIsNoByteInsideARecordStopsEveryFormat) {
    for (const FormatCase& c : formats()) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(convertAfresh(c));
        const auto before = outputs();
        ASSERT_FALSE(before.empty());

        QStringList lines;
        for (const uint8_t b : c.Raw)
            lines << QString::number(b);
        lines[c.BadIndex] = QStringLiteral("abc");
        ASSERT_TRUE(RawFileBuilder::WriteLines(path(QStringLiteral("DAD")), lines));
        const size_t boxes = presenter->CallCount();
        EXPECT_FALSE(convert());
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("Conversion Error"));
        EXPECT_EQ(presenter->Calls().back().Text,
                  path(QStringLiteral("DAD")) + QStringLiteral(" line %1: \"abc\" is not a byte value").arg(c.BadIndex + 1) +
                      QStringLiteral("\rTerminating conversion!"));
        EXPECT_TRUE(outputs() == before);
    }
}

// Raw data ending inside a record (the first four bytes of another: inside its second group or
// its words) ends the conversion with the whole records' lines, as without those bytes.
TEST_F(MotionBadInputTest, DataEndingInsideARecordKeepsTheWholeRecords) {
    for (const FormatCase& c : formats()) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(convertAfresh(c));
        const QStringList whole = dataLines(QStringLiteral("DAT"));
        EXPECT_EQ(whole.size(), c.Lines);

        std::vector<uint8_t> cut = c.Raw;
        cut.insert(cut.end(), c.Raw.begin(), c.Raw.begin() + 4);
        writeDad(cut);
        EXPECT_TRUE(convert());
        EXPECT_EQ(dataLines(QStringLiteral("DAT")), whole);
    }
}

// A corrupt angle or field set is named in its box and the conversion goes on: every record
// still gets its data line.
TEST_F(MotionBadInputTest, CorruptAngleAndFieldSetsAreReportedAndTheConversionGoesOn) {
    const QString hint = QStringLiteral("\rPlease use your RBD file to\rrestore the original constants");
    struct Case {
        const char* Name;
        std::function<void(MotionBadInputTest&)> Use;
        std::vector<uint8_t> Raw;
        int Register, Lines;
        QString Caption, Text;
    };
    const std::vector<Case> cases{
        {"X angle of the 3D below firmware 4", [](MotionBadInputTest& t) { t.useMoorlin3D(3); },
         tilt3DPolynomialRecord(), 270, 1, "Error in MID",
         "The X-angle or Temp.Ref. calibration constants are corrupted" + hint},
        {"first field axis of the Orsolt", [](MotionBadInputTest& t) { t.useOrsolt(); }, magneticRecords(), 690, 2,
         "Conversion Error", "The Orsolt calibration constants in the MID file are corrupted" + hint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        c.Use(*this);
        const auto nan = ImageBuilder::NaNPattern();
        std::copy(nan.begin(), nan.end(), CurrentRecorder().MidImage.begin() + c.Register + 10); // its c1
        CurrentRecorder().RidImage = CurrentRecorder().MidImage;
        writeDad(c.Raw);
        EXPECT_TRUE(convert());
        ASSERT_GE(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls().front().Caption, c.Caption);
        EXPECT_EQ(presenter->Calls().front().Text, c.Text);
        EXPECT_EQ(dataLines(QStringLiteral("DAT")).size(), c.Lines);
    }
}

// An angle file that cannot be written (its rows past a megabyte need a scratch file, and the
// temporary folder is missing) fails the conversion as the commit's "File handle error": the
// earlier outputs stay as they were and no temporary is left.
TEST_F(MotionBadInputTest, AngleFileThatCannotBeWrittenReplacesNothing) {
    useThreeAxisRecorder(KvoTiltNr);
    // 25000 tilted records: rows of about 45 bytes, over a megabyte of lines.
    RawFileBuilder b(KvoTiltNr, 4);
    // The reader steps over a bank end wherever it falls in a record: the bytes go in one by one.
    const std::vector<uint8_t> record = join({groups({{960, 1280}}), words({21384, 16384, 25044})});
    for (int i = 0; i < 25000; ++i)
        for (std::size_t k = 0; k < record.size(); ++k)
            b.AddRecord(std::span(record).subspan(k, 1));
    ASSERT_TRUE(b.Write(path(QStringLiteral("DAD"))));
    ASSERT_TRUE(convert());
    const auto before = outputs();
    ASSERT_EQ(dataLines(QStringLiteral("A90")).size(), 25000);

    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("no-such-folder"))));
    const size_t boxes = presenter->CallCount();
    const bool converted = convert();
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    EXPECT_FALSE(converted);
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("File handle error"));
    EXPECT_TRUE(presenter->Calls().back().Text.contains(QStringLiteral("no-such-folder")))
        << presenter->Calls().back().Text.toStdString();
    EXPECT_TRUE(outputs() == before);
}

// Rounding into an integer field goes to the even neighbour on a half, and holds what does
// not fit at the field's ends (2^62 for the wide one); a value that is no number is 0.
TEST(MotionIntegerFieldsTest, RoundingSaturates) {
    constexpr Extended inf = std::numeric_limits<Extended>::infinity();
    constexpr Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    constexpr int64_t wide = int64_t{1} << 62;
    struct Case {
        Extended V;
        int32_t Narrow;
        int64_t Wide;
    };
    const std::vector<Case> cases{
        {2.5L, 2, 2},
        {3.5L, 4, 4},
        {-2.5L, -2, -2},
        {-3.6L, -4, -4},
        {nan, 0, 0},
        {1e10L, INT32_MAX, 10000000000},
        {-1e10L, INT32_MIN, -10000000000},
        {1e30L, INT32_MAX, wide},
        {-inf, INT32_MIN, -wide},
        {inf, INT32_MAX, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.V));
        EXPECT_EQ(RoundToInt32(c.V), c.Narrow);
        EXPECT_EQ(RoundToInt64(c.V), c.Wide);
    }
}
