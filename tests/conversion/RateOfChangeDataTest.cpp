// The .ROC from hand-made .DAT files: rates worked by hand, model-2 headers line by line, the
// column counts over models, the failures, and the settings dialog offscreen.
#include "conversion/RateOfChangeData.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ui/ROCForm.h"
#include "platform/DateTime.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Ends each row with CR LF, the last one included, so the result can follow DatHeader directly as
// whole lines. An empty list gives an empty array, which leaves a file of header lines only.
QByteArray lines(const QList<QByteArray>& rows) {
    QByteArray b;
    for (const QByteArray& r : rows)
        b += r + "\r\n";
    return b;
}

const QByteArray DatHeader = "#0\tDate-time:\t01.03.24 12:00:00\r\n"
                             "#9\tChannel 1:\tTemperature(\xB0"
                             "C)\tTemp(\xB0"
                             "C)\t3\t0\r\n"
                             "#27\tPressure linear correction:\t  -50\t   10\r\n";

// The starting point that the cases copy and then change one or a few fields of: a temperature and
// a pressure channel, rates per hour (Unit 0), no prefix, two decimals (TU 2).
TRocFacts model2() {
    TRocFacts f;
    f.Model = 2;
    f.ModelChannels = 2;
    f.Pressure = true;
    f.RecorderName = QStringLiteral("M1234");
    f.Settings.Unit = 0;
    f.Settings.m = false;
    f.Settings.TU = 2;
    f.Formats.DP = 1; // "." decimals, joined date and time, TAB
    return f;
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// directory, a presenter without calls and the fixed clock.
class RocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        presenter = RecordingPresenter::Install();
        // Holds the clock at the moment that DatHeader and the expected "#0" line carry, so the
        // expected text does not depend on when the test runs.
        SetNowFunction([] { return EncodeDateTime(2024, 3, 1, 12, 0, 0, 0); });
    }
    // The clock and the presenter are installed outside this object and would outlast it. TearDown
    // also runs after an ASSERT has left the test body early, so the next test does not inherit
    // them.
    void TearDown() override {
        ResetNowFunction();
        ResetMessagePresenter();
        ResetTsdRocSettings();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The data rows of the .ROC (the lines after the header).
    QList<QByteArray> rocRows(const QString& name) const {
        QList<QByteArray> rows;
        // Splitting at LF leaves the CR at the end of each piece, and chopped(1) takes it off. The
        // piece after the final line end is empty and is skipped with the header lines.
        for (const QByteArray& l : ReadFileBytes(path(name)).split('\n')) {
            if (!l.isEmpty() && !l.startsWith('#'))
                rows.append(l.chopped(1));
        }
        return rows;
    }

    QTemporaryDir dir;
    // Tests that check several messages install a new presenter here, which starts the call count
    // at zero again.
    std::shared_ptr<RecordingPresenter> presenter;
};

// Each case writes a .DAT, converts it and compares only the data rows. The row number and time
// must come through unchanged, while each value becomes its change since the last valid value of
// the same column, divided by the time between them.
TEST_F(RocTest, RatesWorkedByHand) {
    struct Case {
        const char* name;
        TRocFacts facts;
        QList<QByteArray> rows;
        QList<QByteArray> expected;
    };
    TRocFacts hour = model2();
    TRocFacts prefix = model2();
    // The prefix multiplies the rate by 1000 and drops the decimals: 3.00 per hour becomes 3000.
    // TU is set to 3 so that decimals would show up in the result if it were still used.
    prefix.Settings.m = true;
    prefix.Settings.TU = 3; // ignored with the prefix
    // Unit 3 leaves the time out of the calculation: 1.0 to 0.25 gives -0.75, although ten minutes
    // lie between the rows.
    TRocFacts perRow = model2();
    perRow.Settings.Unit = 3;
    // DP 0 applies to both sides: the .DAT values are read with a comma and the rates are written
    // with one.
    TRocFacts comma = model2();
    comma.Formats.DP = 0;
    // The second and third columns get the same input, 350 then 10, so only the column's role can
    // make the results differ. The third goes the short way round: 10 - 350 + 360 = 20.
    TRocFacts compass = model2();
    compass.Model = 12;
    compass.ModelChannels = 3;
    compass.Pressure = false;
    const Case cases[] = {
        // 0.5 over 10 min = 0.5 / (10 / 60) h = 3.00 per hour; the first row against itself: 0.
        {"ten minutes, per hour",
         hour,
         {"1\t01.03.24 10:00:00\t10.0\t1.0", "2\t01.03.24 10:10:00\t10.5\t1.0"},
         {"1\t01.03.24 10:00:00\t0.00\t0.00", "2\t01.03.24 10:10:00\t3.00\t0.00"}},
        {"prefix m",
         prefix,
         {"1\t01.03.24 10:00:00\t10.0\t1.0", "2\t01.03.24 10:10:00\t10.5\t1.0"},
         {"1\t01.03.24 10:00:00\t0\t0", "2\t01.03.24 10:10:00\t3000\t0"}},
        // Same time: 0.5 / 100000000 h.
        {"repeated time",
         hour,
         {"1\t01.03.24 10:00:00\t10.0\t1.0", "2\t01.03.24 10:00:00\t10.5\t1.0"},
         {"1\t01.03.24 10:00:00\t0.00\t0.00", "2\t01.03.24 10:00:00\t0.00\t0.00"}},
        // After the gap: (11 - 10) over the 20 minutes since 10.0 = 3.00 per hour.
        {"gap",
         hour,
         {"1\t01.03.24 10:00:00\t10.0\t1.0", "2\t01.03.24 10:10:00\t____\t1.5",
          "3\t01.03.24 10:20:00\t11.0\t1.5"},
         {"1\t01.03.24 10:00:00\t0.00\t0.00", "2\t01.03.24 10:10:00\t____\t3.00",
          "3\t01.03.24 10:20:00\t3.00\t0.00"}},
        // Empty from the first row: its first value has nothing before it.
        {"empty since the first row",
         hour,
         {"1\t01.03.24 10:00:00\t____\t1.0", "2\t01.03.24 10:10:00\t12.0\t1.0",
          "3\t01.03.24 10:20:00\t12.5\t1.0"},
         {"1\t01.03.24 10:00:00\t____\t0.00", "2\t01.03.24 10:10:00\t0.00\t0.00",
          "3\t01.03.24 10:20:00\t3.00\t0.00"}},
        // A gap whose last valid value has this row's time: 2 / 100000000.
        {"gap of no time",
         hour,
         {"1\t01.03.24 10:00:00\t10.0\t1.0", "2\t01.03.24 10:00:00\t____\t1.0",
          "3\t01.03.24 10:00:00\t12.0\t1.0"},
         {"1\t01.03.24 10:00:00\t0.00\t0.00", "2\t01.03.24 10:00:00\t____\t0.00",
          "3\t01.03.24 10:00:00\t0.00\t0.00"}},
        {"no time unit: change per row",
         perRow,
         {"1\t01.03.24 10:00:00\t10.0\t1.0", "2\t01.03.24 10:10:00\t10.5\t0.25"},
         {"1\t01.03.24 10:00:00\t0.00\t0.00", "2\t01.03.24 10:10:00\t0.50\t-0.75"}},
        {"comma decimals",
         comma,
         {"1\t01.03.24 10:00:00\t10,0\t1,0", "2\t01.03.24 10:10:00\t10,5\t1,0"},
         {"1\t01.03.24 10:00:00\t0,00\t0,00", "2\t01.03.24 10:10:00\t3,00\t0,00"}},
        // 350 -> 10 in one hour: +20, not -340; channel 2 is no heading.
        {"heading wraps",
         compass,
         {"1\t01.03.24 10:00:00\t5.0\t350\t350", "2\t01.03.24 11:00:00\t5.0\t10\t10"},
         {"1\t01.03.24 10:00:00\t0.00\t0.00\t0.00", "2\t01.03.24 11:00:00\t0.00\t-340.00\t20.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path("R.DAT"), DatHeader + lines(c.rows));
        // Every case uses the same two file names. Stopping here keeps a failed conversion from
        // being compared with the .ROC that the case before it left behind.
        ASSERT_TRUE(ConvertDatToRoc(path("R.DAT"), c.facts));
        EXPECT_EQ(rocRows("R.ROC"), c.expected);
    }
    EXPECT_EQ(presenter->CallCount(), 0u);
}

// The .DAT holds header lines only, so the .ROC is nothing but its header and the whole file can
// be compared, including the order of the lines and which optional ones are absent.
TEST_F(RocTest, Model2Headers) {
    struct Case {
        const char* name;
        TRocFacts facts;
        QByteArray header;
    };
    const QByteArray opening = "#0\tDate-time:\t2024-03-01 12:00:00\r\n#1\tRecorder:\tM1234\r\n";
    const QByteArray formats = "#5\tField separation:\t0\r\n#6\tDecimal point:\t1\r\n#7\tDate def.:\t0\t0\r\n"
                               "#8\tTime def.:\t0\r\n";
    TRocFacts bar = model2();
    // PressUnit 1 turns the pressure channel into a depth in m, which the prefix makes mm, and
    // Unit 1 gives "/min". The three flags together bring in lines "#27", "#28" and "#33". The
    // other cases lack "#27" even though their .DAT has it.
    TRocFacts depth = model2();
    depth.PressUnit = 1;
    depth.Settings.Unit = 1;
    depth.Settings.m = true;
    depth.PressureDriftOn = true;
    depth.PressLinearEstimationOn = true;
    depth.LimitCorrection = true;
    // Variant 1 keeps only the temperature channel, so the columns fall to three: number, joined
    // date and time, one rate. TempUnit 1 changes the unit to F.
    TRocFacts t = model2();
    t.TVariant = true;
    t.Variant = 1;
    t.TempUnit = 1;
    // Variant 2 keeps only the pressure, which moves up to "#9" as channel 1, while the line
    // colors then start with 2. With DTT 1 the date and time take two columns: file type 0, and
    // four columns for a single channel.
    TRocFacts p = model2();
    p.TVariant = true;
    p.Variant = 2;
    p.PressUnit = 3;
    p.Settings.Unit = 2;
    p.Formats.DTT = 1;
    const Case cases[] = {
        {"bar per hour", bar,
         opening + "#2\tFile type:\t1\r\n#3\tColumns:\t4\r\n#4\tChannels:\t2\r\n" + formats +
             "#9\tChannel 1:\tTemp(\xB0"
             "C/hour)\tTemp(\xB0"
             "C/hour)\t2\t1\r\n"
             "#10\tChannel 2:\tPress(bar/hour)\tPress(bar/hour)\t2\t1\r\n"
             "#19\tLine color:\t1\t2\t3\t4\r\n#20\tROC:\tRate Of Change:(Change in Unit Value)/hour\r\n"
             "#30\tTrend Type Number:\t1\r\n"},
        // The .DAT's "#27" values after "Nst".
        {"depth, prefix m, per minute, optional lines", depth,
         opening + "#2\tFile type:\t1\r\n#3\tColumns:\t4\r\n#4\tChannels:\t2\r\n" + formats +
             "#9\tChannel 1:\tTemp(m\xB0"
             "C/min)\tTemp(m\xB0"
             "C/min)\t0\t1\r\n"
             "#10\tChannel 2:\tDepth(mm/min)\tDepth(mm/min)\t0\t2\r\n"
             "#19\tLine color:\t1\t2\t3\t4\r\n#20\tROC:\tRate Of Change:(Change in mUnit Value)/min\r\n"
             "#27\tPressure linear correction:\tNst\t  -50\t   10\r\n#28\tPressure Linear Calc OCR:\t1\r\n"
             "#30\tTrend Type Number:\t1\r\n#33\tLimit Temp. Corr. OTCR:\t1\r\n"},
        {"temperature variant", t,
         opening + "#2\tFile type:\t1\r\n#3\tColumns:\t3\r\n#4\tChannels:\t1\r\n" + formats +
             "#9\tChannel 1:\tTemp(\xB0"
             "F/hour)\tTemp(\xB0"
             "F/hour)\t2\t1\r\n"
             "#19\tLine color:\t1\t2\t3\t4\r\n#20\tROC:\tRate Of Change:(Change in Unit Value)/hour\r\n"
             "#30\tTrend Type Number:\t1\r\n"},
        {"pressure variant, separate date and time", p,
         opening + "#2\tFile type:\t0\r\n#3\tColumns:\t4\r\n#4\tChannels:\t1\r\n" + formats +
             "#9\tChannel 1:\tPress(psi/sec)\tPress(psi/sec)\t2\t1\r\n"
             "#19\tLine color:\t2\t2\t3\t4\r\n#20\tROC:\tRate Of Change:(Change in Unit Value)/sec\r\n"
             "#30\tTrend Type Number:\t1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path("H.DAT"), DatHeader);
        ASSERT_TRUE(ConvertDatToRoc(path("H.DAT"), c.facts));
        // Latin-1 maps each byte to one character, so the 0xB0 degree sign survives and a mismatch
        // prints as readable text.
        EXPECT_EQ(QString::fromLatin1(ReadFileBytes(path("H.ROC"))), QString::fromLatin1(c.header));
    }
}

TEST(RocColumns, OverModels) {
    struct Case {
        int model, channels;
        bool tVariant;
        uint8_t variant;
        int separate, joined, rateColumns;
    };
    // Separate date and time always add one column to the joined count. The joined count is
    // usually the rate columns plus two (model 2: 2 + 2 = 4), but not for models 13, 19, 21 and
    // 25: model 13 has five joined columns and two rates. Neither number can therefore be derived
    // from the other.
    const Case cases[] = {
        {0, 1, false, 0, 4, 3, 1},    {2, 2, false, 0, 5, 4, 2},  {2, 2, true, 1, 4, 3, 1},
        {2, 2, true, 2, 4, 3, 1},     {6, 3, true, 3, 5, 4, 2},   {6, 3, false, 0, 6, 5, 3},
        {25, 3, true, 4, 5, 4, 4},    {8, 4, false, 0, 7, 6, 4},  {10, 3, false, 0, 6, 5, 3},
        {13, 3, false, 0, 6, 5, 2},   {17, 5, false, 0, 8, 7, 5}, {18, 7, false, 0, 10, 9, 7},
        {19, 9, false, 0, 11, 10, 9}, {21, 3, false, 0, 6, 5, 2},
    };
    for (const Case& c : cases) {
        TRocFacts f;
        f.Model = c.model;
        f.ModelChannels = c.channels;
        f.TVariant = c.tVariant;
        f.Variant = c.variant;
        EXPECT_EQ(RocColumns(f, true), c.separate) << "model " << c.model;
        EXPECT_EQ(RocColumns(f, false), c.joined) << "model " << c.model;
        EXPECT_EQ(RocChannels(f), c.rateColumns) << "model " << c.model;
    }
}

// A conversion that fails must return false, show exactly one message and leave the .ROC as it
// was: absent if there was none, otherwise with its old content.
TEST_F(RocTest, FailuresKeepTheEarlierFile) {
    ASSERT_FALSE(ConvertDatToRoc(path("None.DAT"), model2()));
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "File Not Found");
    EXPECT_EQ(presenter->Calls()[0].Text, path("None.DAT") + " Not found\rTerminating DAT->ROC conversion!");
    EXPECT_FALSE(QFile::exists(path("None.ROC")));

    WriteFileBytes(path("B.ROC"), "earlier");
    // The three ways a row is refused here: a letter inside a number, a missing channel value, and
    // a date that does not exist.
    for (const QByteArray& row :
         {QByteArray("2\t01.03.24 10:10:00\t1x.5\t1.0"), QByteArray("2\t01.03.24 10:10:00\t1.0"),
          QByteArray("2\t99.99.24 10:10:00\t1.0\t1.0")}) {
        presenter = RecordingPresenter::Install();
        WriteFileBytes(path("B.DAT"), DatHeader + lines({"1\t01.03.24 10:00:00\t1.0\t1.0", row}));
        ASSERT_FALSE(ConvertDatToRoc(path("B.DAT"), model2()));
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, "Conversion Error");
        EXPECT_EQ(presenter->Calls()[0].Text, path("B.DAT") + " line 5: \"" + QString::fromLatin1(row) +
                                                  "\" is not a data row\rTerminating DAT->ROC conversion!");
        // The row before the bad one is valid, so the failure comes after a row that could have
        // been converted. Even so, nothing of it may reach the existing .ROC.
        EXPECT_EQ(ReadFileBytes(path("B.ROC")), "earlier");
    }
}

// A header line starts with "#": a first row with "#" in a value is a row like any other,
// refused when it is malformed and converted when it is not ("____#" is an empty value).
TEST_F(RocTest, FirstRowWithAHashIsARow) {
    WriteFileBytes(path("B.ROC"), "earlier");
    for (const QByteArray& row :
         {QByteArray("1\t01.03.24 10:00:00\t1x.5\t1.0"), QByteArray("1\t01.03.24 10:00:00\t1#.5\t1.0")}) {
        presenter = RecordingPresenter::Install();
        WriteFileBytes(path("B.DAT"), DatHeader + lines({row, "2\t01.03.24 10:10:00\t1.0\t1.0"}));
        ASSERT_FALSE(ConvertDatToRoc(path("B.DAT"), model2()));
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Text, path("B.DAT") + " line 4: \"" + QString::fromLatin1(row) +
                                                  "\" is not a data row\rTerminating DAT->ROC conversion!");
        EXPECT_EQ(ReadFileBytes(path("B.ROC")), "earlier");
    }

    // 10.0 -> 10.5 in 10 minutes: 0.5 * 6 = 3.00 per hour; the empty value stays empty.
    WriteFileBytes(path("C.DAT"), DatHeader + lines({"1\t01.03.24 10:00:00\t10.0\t____#",
                                                     "2\t01.03.24 10:10:00\t10.5\t1.0"}));
    // "____#" is written back as "____" without the "#". Channel 2 then has its first valid value
    // in row 2, with nothing before it to compare, so its rate is 0.00.
    ASSERT_TRUE(ConvertDatToRoc(path("C.DAT"), model2()));
    EXPECT_EQ(rocRows("C.ROC"),
              (QList<QByteArray>{"1\t01.03.24 10:00:00\t0.00\t____", "2\t01.03.24 10:10:00\t3.00\t0.00"}));
}

TEST_F(RocTest, DialogStoresPrefixAndDecimals) {
    // The dialog opens with whatever is stored here, so the test sets a known state first: no
    // prefix and three decimals, which the first run expects to see in "ND".
    ConversionSettings().RocSettings = TRocSettings{};
    ConversionSettings().RocSettings.m = false;
    ConversionSettings().RocSettings.TU = 3;
    ConversionSettings().RocSettings.Factor = 1;
    // EditRocSettings blocks in the dialog's own event loop, so the steps must be queued before it
    // is called; the zero timer then fires inside that loop. The timer takes its own copy of f
    // because drive has returned by then. Each set of steps ends with OK or Cancel, which lets
    // EditRocSettings return.
    const auto drive = [](const std::function<void(QWidget&)>& f) {
        QTimer::singleShot(0, [f] {
            QWidget* d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr);
            f(*d);
        });
    };
    drive([](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), "Rate Of Change Data Settings");
        auto* nd = d.findChild<QSpinBox*>("ND");
        EXPECT_TRUE(nd->isEnabled());
        EXPECT_EQ(nd->value(), 3);
        // Switching the prefix on sets the decimals to 0 and locks the field, matching the
        // conversion, which writes prefixed rates without decimals.
        d.findChild<QCheckBox*>("Um")->click();
        EXPECT_FALSE(nd->isEnabled());
        EXPECT_EQ(nd->value(), 0);
        d.findChild<QCheckBox*>("MROC")->setChecked(true);
        d.findChild<QRadioButton*>("TIRbt2")->click();
        d.findChild<QPushButton*>("OkBtn")->click();
    });
    ASSERT_TRUE(EditRocSettings());
    EXPECT_TRUE(ConversionSettings().RocSettings.Make);
    EXPECT_EQ(ConversionSettings().RocSettings.Unit, 2);
    EXPECT_TRUE(ConversionSettings().RocSettings.m);
    EXPECT_EQ(ConversionSettings().RocSettings.TU, 0);
    // Factor follows the prefix: 1000 with it, and back to 1 when the second run switches it off.
    EXPECT_EQ(ConversionSettings().RocSettings.Factor, 1000);

    // The second run opens on what the first one stored: "ND" is already disabled before anything
    // is clicked. Clearing the prefix unlocks it, and the 4 entered then is kept.
    drive([](QWidget& d) {
        auto* nd = d.findChild<QSpinBox*>("ND");
        EXPECT_FALSE(nd->isEnabled());
        d.findChild<QCheckBox*>("Um")->click();
        EXPECT_TRUE(nd->isEnabled());
        nd->setValue(4);
        d.findChild<QPushButton*>("OkBtn")->click();
    });
    ASSERT_TRUE(EditRocSettings());
    EXPECT_FALSE(ConversionSettings().RocSettings.m);
    EXPECT_EQ(ConversionSettings().RocSettings.TU, 4);
    EXPECT_EQ(ConversionSettings().RocSettings.Factor, 1);

    // Cancel is reported as false, which lets a caller tell it from OK.
    drive([](QWidget& d) { d.findChild<QPushButton*>("CancelBtn")->click(); });
    EXPECT_FALSE(EditRocSettings());
}

} // namespace
