// The production conductivity optimisation on a hand-made run folder: list file, .SCD, .SCS,
// .S11 and backup images. With both temperatures at 15 degC the reference conductivity is
// 42.914 * reading / 2 (the ratio at 15 degC is 1), which the goldens below use.
#include "conversion/ConductivityOptimisation.h"
#include "core/CurrentLogger.h"
#include "platform/AppError.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace {

TEST(ConductivitySalinity, ScaleAndInverse) {
    // Rt = 1: the a-terms sum to 35.0000 and the b-terms to 0, whatever the temperature.
    EXPECT_NEAR(double(SalinityFromReading(15, 2.0L)), 35.0, 1e-12);
    EXPECT_NEAR(double(SalinityFromReading(22.5L, 2.0L)), 35.0, 1e-12);
    EXPECT_EQ(SalinityFromReading(15, -1), 0);
    // rt(15) = 1: R = 1, 42.914 mS/cm; rt(20) = 0.6766097 + 0.401128 + 0.0441704 - 0.0055758
    // + 0.0001605 = 1.1164928: 47.913.
    EXPECT_NEAR(double(*ConductivityFromSalinity(15, 35)), 42.914, 1e-6);
    EXPECT_NEAR(double(*ConductivityFromSalinity(20, 35)), 47.913, 1e-3);
    // Round trip at another ratio and temperature.
    const Extended s = SalinityFromReading(15, 1.6L);
    EXPECT_NEAR(double(*ConductivityFromSalinity(15, s)), 42.914 * 0.8, 1e-6);
    EXPECT_FALSE(ConductivityFromSalinity(15, NAN).has_value());
}

TEST(ConductivitySteps, RobustMeanAndDensify) {
    // {10, 10, 10, 40}: mean 17.5, sd sqrt((3 * 7.5^2 + 22.5^2) / 4) = 12.99: 40 is left out.
    EXPECT_EQ(RobustMean({10, 10, 10, 40}), 10);
    EXPECT_EQ(RobustMean({7, 7, 7}), 7);
    // A fall of 120: whole(120 / 50) = 2 points, 120 / 3 = 40 codes apart; 50 -> 40 linearly.
    const auto d = Densify({{1000, 50}, {880, 40}, {900, 45}});
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[1].Code, 960);
    EXPECT_NEAR(double(d[1].Conductivity), 50 - 10.0 * 40 / 120, 1e-15);
    EXPECT_EQ(d[2].Code, 920);
    EXPECT_EQ(d[3].Code, 880);
    EXPECT_EQ(d[4].Code, 900); // a rising code: nothing between
    EXPECT_EQ(ScientificText(1234.5L), "1.23450000000000000E+0003");
    EXPECT_EQ(ScientificText(-0.00125L), "-1.25000000000000000E-0003");
}

class OptimisationRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("RBD");
    }
    void TearDown() override { ResetCurrentLogger(); }
    QString path(const QString& name) const { return dir.filePath(name); }

    void writeList(const QStringList& names) {
        QByteArray b;
        for (int i = 0; i < 12; ++i)
            b += "header line " + QByteArray::number(i) + "\r\n";
        b += "   "
             "  "
             "  "
             "EMPTYCOD 1 2 3 1.0 2.0 3.0 4.0\r\n"; // no code: left out
        for (const QString& n : names)
            b += "   C1  " + n.toLatin1() + " 1 2 3 1.0 2.0 3.0 4.0\r\n";
        WriteFileBytes(path("RUN.LST"), b);
    }
    // Two points, three readings each: point 1 reading 2.0 at codes 4000, 4001, 3999 (and an
    // outlier 4100 beyond one sd), point 2 reading 1.6 at 1000.
    void writeItem(const QString& name) {
        WriteFileBytes(path(name + ".SCD"), "2 4\r\n"
                                            "1 1 2.00000 4000\r\n1 2 2.00000 4001\r\n1 3 2.00000 3999\r\n"
                                            "1 4 2.00000 4100\r\n"
                                            "2 1 1.60000 1000\r\n2 2 1.60000 1000\r\n");
        const QByteArray label = QByteArray("Value").leftJustified(28, ' ');
        WriteFileBytes(path(name + ".SCS"), "Salinometer run\r\n" + QByteArray(79, '-') + "\r\nskipped\r\n" +
                                                label + "15.000\r\n" + label + "99\r\n" + label +
                                                "15.000\r\n");
    }
    void writeCoefficients(const QString& file, const TCalibCoeffs& c, int bytes = 120) {
        QByteArray b;
        for (const Extended v : c) {
            const auto e = EncodeExtended10(v);
            b.append(reinterpret_cast<const char*>(e.data()), 10);
        }
        WriteFileBytes(path(file), b.left(bytes));
    }

    QTemporaryDir dir;
};

TEST_F(OptimisationRun, FitsAndChecks) {
    writeList({"CT000001", "CT000002"});
    writeItem("CT000001");
    writeItem("CT000002");

    const auto run = RunConductivityOptimisation(path("RUN.LST"), 7, true);
    ASSERT_TRUE(run.has_value());
    ASSERT_EQ(run->Charts.size(), 2u);
    // Point 1's code: the mean of 4000, 4001, 3999 (4100 lies beyond mean 4025 + sd 43.3).
    EXPECT_EQ(ReadFileBytes(path("CT000001.SCA")), "2.00000\t4000.00000\t\r\n1.60000\t1000.00000\t\r\n");
    EXPECT_EQ(ReadFileBytes(path("CT000001.SCO")), "42.91400\t4000.00000\t\r\n34.33120\t1000.00000\t\r\n");
    // A fall of 3000: 60 points between, 61 steps of 3000 / 61; all on the line, so the
    // degree-7 fit leaves no error.
    const QList<QByteArray> sci = ReadFileBytes(path("CT000001.SCI")).split('\n');
    EXPECT_EQ(sci.size(), 63); // 62 lines and the empty rest
    ASSERT_EQ(run->Charts[0]->RowCount(), 62);
    for (const TOptimizationReport& r : run->Reports)
        EXPECT_LT(double(r.MaxError), 1e-9) << r.Name.toStdString();
    const TCalibCoeffs fitted = ReadCoefficientFile(path("CT000001.SCK"));
    // Slope (42.914 - 34.3312) / 3000, through (1000, 34.3312); the higher terms take up what
    // the eight-term system leaves in the last digits.
    EXPECT_NEAR(double(fitted[1]), 8.5828 / 3000, 1e-9);
    EXPECT_NEAR(double(fitted[0]), 34.3312 - 8.5828 / 3, 1e-6);
    const QString skt = QString::fromLatin1(ReadFileBytes(path("CT000001.SKT")));
    EXPECT_TRUE(skt.startsWith("C0 = 3.14")) << skt.toStdString();
    EXPECT_TRUE(skt.contains("\r\nC7 = ")) << skt.toStdString();
    EXPECT_TRUE(skt.contains("\r\n\r\nMax error = ")) << skt.toStdString();
    EXPECT_EQ(ReadFileBytes(path("RUN._KT")).left(path("RUN._KT").size()), path("RUN._KT").toLatin1());

    // Check mode: CT000001 in use with zeros (error = the conductivity, largest 42.914 at
    // 42.914), CT000002 with c0 = 40 (largest |40 - 34.3312| = 5.6688 at 34.3312): sorted by error.
    writeCoefficients("CT000001.S11", TCalibCoeffs{});
    TCalibCoeffs c{};
    c[0] = 40;
    writeCoefficients("CT000002.S11", c, 25); // short: the rest reads as 0
    const auto check = RunConductivityOptimisation(path("RUN.LST"), 7, false);
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(ReadFileBytes(path("RUN._KO")), path("RUN._KO").toLatin1() +
                                                  "\r\n\r\nItem nr.\tMax Cond (abs)\t@Cond\r\n"
                                                  "CT000002\t   5.7\t  34.3\r\n"
                                                  "CT000001\t  42.9\t  42.9\r\n");
    EXPECT_TRUE(QFile::exists(path("CT000002.SKO")));
}

TEST_F(OptimisationRun, BadFilesNameFileAndLine) {
    writeList({"CT000001"});
    writeItem("CT000001");
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        QString expected; // part of the message
    };
    const Case cases[] = {
        {"point beyond the count", "CT000001.SCD", "2 2\r\n1 1 2.0 4000\r\n3 1 2.0 1000\r\n",
         "CT000001.SCD line 3"},
        {"no reading 1", "CT000001.SCD", "2 2\r\n1 1 2.0 4000\r\n2 2 2.0 1000\r\n",
         "point 2 has no reading 1"},
        {"garbled line", "CT000001.SCD", "2 2\r\n1 1 x 4000\r\n", "CT000001.SCD line 2"},
        {"counts missing", "CT000001.SCD", "", "CT000001.SCD line 1"},
        {"no dashes", "CT000001.SCS", "nothing here\r\n", "no line of 79 dashes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeItem("CT000001");
        WriteFileBytes(path(c.file), c.bytes);
        try {
            RunConductivityOptimisation(path("RUN.LST"), 7, true);
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(c.expected)) << e.text().toStdString();
        }
    }
    WriteFileBytes(path("RUN.LST"), QByteArray(12 * 3, '\n') + "   C1  CT000001 1 2\r\n");
    EXPECT_THROW(RunConductivityOptimisation(path("RUN.LST"), 7, true), AppError);
}

TEST_F(OptimisationRun, NewBackupImages) {
    writeList({"CT000001", "CT000002"});
    TCalibCoeffs c{};
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = 0.5L * Extended(i + 1);
    writeCoefficients("CT000001.SCK", c);
    writeCoefficients("CT000002.SCK", c);
    const QString good = TCurrentLogger::MakeRecorderName(KvoCTDNr, 1) + ".RBD";
    const QString small = TCurrentLogger::MakeRecorderName(KvoCTDNr, 2) + ".RBD";
    QByteArray image(700, 0);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i % 251);
    WriteFileBytes(path("RBD/" + good), image);
    WriteFileBytes(path("RBD/" + small), image.left(648));

    const TNewRbdRun run = WriteNewRbdFiles(path("RUN.LST"), KvoCTDNr);
    EXPECT_EQ(run.Written, QStringList{good});
    ASSERT_EQ(run.Failures.size(), 1);
    EXPECT_TRUE(run.Failures[0].startsWith("CT000002: ")) << run.Failures[0].toStdString();
    const QByteArray out = ReadFileBytes(path("RBD_New/" + good));
    ASSERT_EQ(out.size(), 700);
    QByteArray expected = image;
    for (std::size_t i = 0; i < 12; ++i) {
        const auto e = EncodeExtended10(c[i]);
        for (int k = 0; k < 10; ++k)
            expected[529 + int(i) * 10 + k] = char(e[std::size_t(k)]);
    }
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(QFile::exists(path("RBD_New/" + small)));
    EXPECT_EQ(ReadFileBytes(path("RUN.LST.txt")),
              path("RUN.LST.txt").toLatin1() + "\r\n\r\n" + good.toLatin1() + "\r\n");

    // A link in the new images' folder's place, even to a folder, would take them elsewhere:
    // named, and nothing written.
    ASSERT_TRUE(QDir(path("RBD_New")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("RBD_New")));
    try {
        WriteNewRbdFiles(path("RUN.LST"), KvoCTDNr);
        ADD_FAILURE() << "written";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "Cannot create " + path("RBD_New") + ": it is a symbolic link");
    }
    EXPECT_TRUE(QDir(path("elsewhere")).isEmpty());
}

} // namespace
