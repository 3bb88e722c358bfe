// The calibration tables: .PRD records unpacked as the raw reader's 12-bit pair, rounding of
// the correction tables, and refusals.
#include "conversion/CalibrationTables.h"
#include "platform/AppPaths.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace {

class CalibrationTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
    }
    void TearDown() override { AppPaths::reset(); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QList<QByteArray> lines(const QString& name) const {
        QList<QByteArray> l = ReadFileBytes(path(name)).split('\n');
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        for (QByteArray& s : l) {
            EXPECT_TRUE(s.endsWith('\r'));
            s.chop(1);
        }
        return l;
    }
    QString log() const { return QString::fromLatin1(ReadFileBytes(dir.path() + "/log/Pantrell.log")); }

    QTemporaryDir dir;
};

TEST_F(CalibrationTablesTest, PressureCodeFile) {
    // 1999.5 rounds half to even: 2000 (07D0h).
    ASSERT_TRUE(WritePrdFile(path("M7.MID"), 1999.5L));
    const QList<QByteArray> l = lines("M7.PRD");
    ASSERT_EQ(l.size(), 12285);
    // p = 1: 208 (D0h), 1, (0 << 4) | 7 = 7; p = 4095 (FFFh): 208, 255, (15 << 4) | 7 = 247.
    EXPECT_EQ(l.mid(0, 3), (QList<QByteArray>{"208", "1", "7"}));
    EXPECT_EQ(l.mid(12282, 3), (QList<QByteArray>{"208", "255", "247"}));
    // Every record unpacks as the raw reader's pair: X = b0 + (b2 and 15) * 256 (the
    // temperature), Y = b1 + (b2 shr 4) * 256 (the pressure code).
    for (int p = 1; p <= 4095; ++p) {
        const int b0 = l[(p - 1) * 3].toInt(), b1 = l[(p - 1) * 3 + 1].toInt(),
                  b2 = l[(p - 1) * 3 + 2].toInt();
        ASSERT_EQ(b0 + (b2 & 15) * 256, 2000) << p;
        ASSERT_EQ(b1 + (b2 >> 4) * 256, p) << p;
    }
}

TEST_F(CalibrationTablesTest, PressureCodeFileRefusesABadCode) {
    WriteFileBytes(path("M7.PRD"), "earlier");
    for (const Extended code : {-1.0L, 4095.5L /* rounds to 4096 */, 1e30L, Extended(NAN)}) {
        EXPECT_FALSE(WritePrdFile(path("M7.MID"), code));
        EXPECT_EQ(ReadFileBytes(path("M7.PRD")), "earlier");
    }
    EXPECT_TRUE(log().contains("No pressure code table")) << log().toStdString();
    EXPECT_TRUE(WritePrdFile(path("M7.MID"), 4095));
    EXPECT_TRUE(WritePrdFile(path("M7.MID"), 0));
}

TEST_F(CalibrationTablesTest, CorrectionTablesRoundHalfToEven) {
    // c1 = 0.5: t = -5 gives -2.5 -> -2, t = 3 gives 1.5 -> 2, t = 0 gives 0 whatever c0 is.
    TCalibCoeffs c{};
    c[0] = 1234;
    c[1] = 0.5L;
    ASSERT_TRUE(WritePtrFile(path("M7.MID"), c));
    const QList<QByteArray> l = lines("M7.PTR");
    ASSERT_EQ(l.size(), 51);
    EXPECT_EQ(l[0], "-5\t-2");
    EXPECT_EQ(l[5], "0\t0");
    EXPECT_EQ(l[8], "3\t2");
    EXPECT_EQ(l[50], "45\t22"); // 22.5 -> 22

    // Set A: 0.25 t^2 (t = 2: 1; t = -5: 6.25 -> 6); set B: -0.001 t^5 (t = 45: -184528.125 -> -184528).
    TCalibCoeffs a{}, b{};
    a[2] = 0.25L;
    b[5] = -0.001L;
    ASSERT_TRUE(WriteCtrFile(path("M7.MID"), a, b));
    const QList<QByteArray> ctr = lines("M7.CTR");
    ASSERT_EQ(ctr.size(), 51);
    EXPECT_EQ(ctr[0], "-5\t6\t3");          // -0.001 * -3125 = 3.125 -> 3
    EXPECT_EQ(ctr[7], "2\t1\t0");           // -0.032 -> 0
    EXPECT_EQ(ctr[50], "45\t506\t-184528"); // 0.25 * 2025 = 506.25 -> 506

    // A coefficient that is not a number writes nothing.
    WriteFileBytes(path("M7.PTR"), "earlier");
    c[3] = NAN;
    EXPECT_FALSE(WritePtrFile(path("M7.MID"), c));
    EXPECT_EQ(ReadFileBytes(path("M7.PTR")), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"M7.CTR", "M7.PTR"}));
}

} // namespace
