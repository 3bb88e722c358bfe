// The single-spike filter on hand-made data files (values chosen so each mean is exact), and
// the spike box offscreen.
#include "conversion/SingleSpikeCorrection.h"
#include "conversion/UnitConversions.h"
#include "conversion/ui/SingleSpikeCorrectionComponent.h"
#include "core/Formatting.h"
#include "platform/AppError.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

using TLayout = TSingleSpikeCorrection::TRowLayout;

// Derives the row layout from the settings through MakeDataFileFormat, so the filter sees the same
// joining and decimal separator that those settings give a data file. The pivot is overwritten
// with a fixed 92, so reading the two-digit years does not depend on the settings passed in.
TLayout layoutOf(const TDataFileFormatSettings& s) {
    const TDataFileFormat f = MakeDataFileFormat(s);
    TLayout l;
    l.Joined = f.Joined;
    l.DateTimeFormat = f.Settings;
    l.DateTimeFormat.TwoDigitYearPivot = 92;
    l.DecimalSeparator = f.DecimalSeparator;
    return l;
}

// Date and time share one field here, so a row has three fields and the value sits at index 2. The
// date is the same in each row, which leaves the time of day alone to set the distance between
// neighbours.
QStringList row(int nr, const QString& time, const QString& value) {
    return {QString::number(nr), QStringLiteral("01.03.24 ") + time, value};
}

TEST(SpikeFilterRow, Cases) {
    TDataFileFormatSettings dot;
    dot.DP = 1; // "." decimals, joined date and time, TAB
    const TLayout layout = layoutOf(dot);
    struct Case {
        const char* name;
        QStringList prev, cur, next;
        int32_t time;
        double limit;
        bool slope;
        // Compared as text, which also shows whether the field was rewritten: a mean comes back
        // without padding ("11"), while an untouched value keeps its spelling ("20.0").
        QString expected; // the middle value afterwards
    };
    // Both bounds of the limit are inclusive. |10 - 15| = 5 reaches limit 5, so 15.0 becomes 10.
    // On the plateau the next value differs by 0, so 20.0 is no spike. With Time 0 the window is 2
    // * 0 s, which neighbours 2 s apart exceed. A value or time that cannot be read, in the row or
    // in a neighbour, leaves the text as it was.
    const Case cases[] = {
        // |10 - 20| = 10 >= 5 both ways, |10 - 12| = 2 <= 2.5, 2 s apart <= 2 * 1: (10 + 12) / 2 = 11.
        {"spike", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "20.0"), row(3, "10:00:02", "12.0"), 1, 5,
         false, "11"},
        {"limit reached exactly", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "15.0"),
         row(3, "10:00:02", "10.0"), 1, 5, false, "10"},
        {"plateau: next equals the spike", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "20.0"),
         row(3, "10:00:02", "20.0"), 1, 5, false, "20.0"},
        // |10 - 18| = 8 > 2.5: a slope, kept without slope correction, (10 + 18) / 2 = 14 with it.
        {"slope off", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "30.0"), row(3, "10:00:02", "18.0"), 1,
         5, false, "30.0"},
        {"slope on", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "30.0"), row(3, "10:00:02", "18.0"), 1, 5,
         true, "14"},
        {"time 0 filters nothing", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "20.0"),
         row(3, "10:00:02", "10.0"), 0, 5, false, "20.0"},
        // Neighbours 3 s apart against a window of 2 * 1 s.
        {"beyond 2 * Time", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "20.0"),
         row(3, "10:00:03", "10.0"), 1, 5, false, "20.0"},
        {"missing value", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "____"), row(3, "10:00:02", "10.0"),
         1, 5, false, "____"},
        {"missing neighbour", row(1, "10:00:00", "____"), row(2, "10:00:01", "20.0"),
         row(3, "10:00:02", "10.0"), 1, 5, false, "20.0"},
        {"bad time", row(1, "10:00:00", "10.0"), row(2, "10:00:01", "20.0"), row(3, "xx:00:02", "10.0"), 1, 5,
         false, "20.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpikeRecord r;
        TSingleSpikeCorrection::SetRecord(r, {"Temperature"}, true, c.time, c.limit, c.slope);
        // FilterRow edits the middle row in place, so it gets a copy; the table itself is const.
        QStringList cur = c.cur;
        TSingleSpikeCorrection::FilterRow(c.prev, cur, c.next, r, 1, layout);
        EXPECT_EQ(cur[2], c.expected);
    }

    // A row too short for the column is left alone (and nothing is read past its end).
    TSpikeRecord r;
    // Enabled, with equal neighbours 2 s apart, so the missing third field is the one thing that
    // stops the filter here.
    TSingleSpikeCorrection::SetRecord(r, {"Temperature"}, true, 1, 5, false);
    QStringList shortRow{"2", "01.03.24 10:00:01"};
    TSingleSpikeCorrection::FilterRow(row(1, "10:00:00", "10.0"), shortRow, row(3, "10:00:02", "10.0"), r, 1,
                                      layout);
    // The size also shows that no field was appended to hold a mean.
    EXPECT_EQ(shortRow.size(), 2);
}

// The data file format and the spike records are program-wide state, so both are reset before and
// after each test; otherwise one test's enabled channel or separator would reach the next. Each
// test gets its own fixture object and with it a fresh directory, which lets tests check the exact
// list of files left behind.
class SpikeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running without a usable directory.
        ASSERT_TRUE(dir.isValid());
        ResetDataFileFormat();
        TSingleSpikeCorrection::SetDefaults();
    }
    // GoogleTest calls this even when the body left early through an ASSERT, so the shared state
    // is restored then too.
    void TearDown() override {
        ResetDataFileFormat();
        TSingleSpikeCorrection::SetDefaults();
    }
    // Replaces the whole settings object, so nothing of an earlier format remains. The assignment
    // has to come first, so that ApplyDateTimeFormat works on the new settings.
    void useFormat(const TDataFileFormatSettings& s) {
        DataFileFormatSettings() = s;
        ApplyDateTimeFormat();
    }
    // Writes through the pointer into the shared record that later SingleSpikeCorrection runs use.
    // The ASSERT leaves only this helper, not the calling test: with an unknown name the failure
    // is recorded and the test goes on with the channel not enabled.
    static void enable(const QString& name, int32_t time, double limit) {
        TSpikeRecord* r = TSingleSpikeCorrection::FindRecord(name);
        ASSERT_NE(r, nullptr);
        r->Enabled = true;
        r->Time = time;
        r->Limit = limit;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// A two-channel file: header lines, then data lines (CR LF each).
QByteArray datFile(const QByteArray& header, const QList<QByteArray>& rows) {
    // The header must bring its own line ends; CR LF is added to the rows only.
    QByteArray b = header;
    for (const QByteArray& r : rows)
        b += r + "\r\n";
    return b;
}

// Records are matched by the name before the bracket, such as "Temperature". The degree sign is
// the single Latin-1 byte B0, and the literal is split after it because the following "C" would
// otherwise be read as another hex digit of the escape.
const QByteArray TwoChannelHeader = "#0\tDate-time:\t01.03.24 12:00:00\r\n"
                                    "#9\tChannel 1:\tTemperature(\xB0"
                                    "C)\tTemp(\xB0"
                                    "C)\t3\t0\r\n"
                                    "#10\tChannel 2:\tPressure(bar)\tPress(bar)\t2\t0\r\n";

TEST_F(SpikeFileTest, FiltersListedChannelsKeepingHeaderAndEndRows) {
    useFormat({}); // "," decimals, joined, TAB
    // Row 2 is far from both neighbours as well (10 between 40 and 30), but these differ by 10,
    // more than half the limit of 5, so it counts as a slope and stays.
    enable("Temperature", 1, 5);
    // Spikes in the first and last rows stay (they have one neighbour); row 3's temperature
    // 30 between 10 and 12 becomes 11; the pressure column is not listed.
    const QByteArray in =
        datFile(TwoChannelHeader, {"1\t01.03.24 10:00:00\t40,000\t1,00", "2\t01.03.24 10:00:01\t10,000\t9,00",
                                   "3\t01.03.24 10:00:02\t30,000\t1,00", "4\t01.03.24 10:00:03\t12,000\t9,00",
                                   "5\t01.03.24 10:00:04\t50,000\t1,00"});
    WriteFileBytes(path("M1.DAT"), in);
    // Copied before the run, so that the checks at the end compare against the earlier state.
    const TDataFileFormat before = CopyDataFileFormat();
    // The call names M1.DAD, though only M1.DAT exists; it succeeds and M1.DAT is the file that
    // changes.
    ASSERT_TRUE(TSingleSpikeCorrection::SingleSpikeCorrection(path("M1.DAD")));
    const QByteArray expected =
        datFile(TwoChannelHeader, {"1\t01.03.24 10:00:00\t40,000\t1,00", "2\t01.03.24 10:00:01\t10,000\t9,00",
                                   "3\t01.03.24 10:00:02\t11\t1,00", "4\t01.03.24 10:00:03\t12,000\t9,00",
                                   "5\t01.03.24 10:00:04\t50,000\t1,00"});
    EXPECT_EQ(ReadFileBytes(path("M1.DAT")), expected);
    // No temporary or backup file may remain beside the result.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"M1.DAT"});
    // The program-wide format is read, never rewritten from the file's first line.
    EXPECT_EQ(DataFileFormat().Joined, before.Joined);
    EXPECT_EQ(DataFileFormat().ChannelCount, before.ChannelCount);
}

// Pressure is the second channel, so its field index depends on the layout: 3 when date and time
// are joined, 4 when they are separate. The temperatures are constant, so a filter working one
// column off would leave the 20 in place.
TEST_F(SpikeFileTest, LayoutsOfTheDataFileFormat) {
    enable("Pressure", 1, 5);
    struct Case {
        const char* name;
        TDataFileFormatSettings settings;
        QList<QByteArray> rows;
        QByteArray filteredRow; // row 2 afterwards
    };
    TDataFileFormatSettings separateTab;
    separateTab.DTT = 1;
    separateTab.DP = 1;
    TDataFileFormatSettings blank;
    blank.FS = 1; // blanks force separate columns
    blank.DP = 1;
    TDataFileFormatSettings joinedComma;
    // With limit 5 the neighbours may differ by 2.5 at most. 2 and 4 differ by 2; the comma case
    // uses 2 and 4.5, which meets the bound exactly and still counts as a spike.
    const Case cases[] = {
        // (2 + 4) / 2 = 3 in the pressure column, one further right than when joined.
        {"separate date and time, TAB",
         separateTab,
         {"1\t01.03.24\t10:00:00\t5.0\t2.00", "2\t01.03.24\t10:00:01\t5.0\t20.00",
          "3\t01.03.24\t10:00:02\t5.0\t4.00"},
         "2\t01.03.24\t10:00:01\t5.0\t3"},
        {"blank separated",
         blank,
         {"1 01.03.24 10:00:00 5.0 2.00", "2 01.03.24 10:00:01 5.0 20.00", "3 01.03.24 10:00:02 5.0 4.00"},
         "2 01.03.24 10:00:01 5.0 3"},
        // (2 + 4.5) / 2 = 3.25, written with the file's ",".
        {"comma decimals",
         joinedComma,
         {"1\t01.03.24 10:00:00\t5,0\t2,00", "2\t01.03.24 10:00:01\t5,0\t20,00",
          "3\t01.03.24 10:00:02\t5,0\t4,50"},
         "2\t01.03.24 10:00:01\t5,0\t3,25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the format changes from case to case; the Pressure record enabled above stays in
        // force for all of them.
        useFormat(c.settings);
        WriteFileBytes(path("L.DAT"), datFile(TwoChannelHeader, c.rows));
        ASSERT_TRUE(TSingleSpikeCorrection::SingleSpikeCorrection(path("L.DAT")));
        EXPECT_EQ(ReadFileBytes(path("L.DAT")),
                  datFile(TwoChannelHeader, {c.rows[0], c.filteredRow, c.rows[2]}));
    }
}

TEST_F(SpikeFileTest, HeadingSectorFollowsTheFilteredHeading) {
    useFormat({});
    // 200 differs from its neighbours by 160 and 150, both at least 45, and they differ from each
    // other by 10, within 22.5. The sector channel is not enabled here, yet its text must change
    // from S along with the heading.
    enable("Comp.Head", 1, 45);
    const QByteArray header = "#0\tDate-time:\t01.03.24 12:00:00\r\n"
                              "#9\tChannel 1:\tComp.Head(\xB0)\tHead\t0\t0\r\n"
                              "#10\tChannel 2:\tComp.8p( )\tSector\t0\t0\r\n";
    // 200 between 40 and 50: (40 + 50) / 2 = 45, which the eight-sector table calls NE.
    QString ne;
    // The expected sector comes from the program's own table, so the test checks that the two
    // columns agree, not how the sector is spelled.
    HeadingSectorText(1, ne, 45);
    WriteFileBytes(path("C.DAT"),
                   datFile(header, {"1\t01.03.24 10:00:00\t40\tNE", "2\t01.03.24 10:00:01\t200\tS",
                                    "3\t01.03.24 10:00:02\t50\tNE"}));
    ASSERT_TRUE(TSingleSpikeCorrection::SingleSpikeCorrection(path("C.DAT")));
    EXPECT_EQ(ReadFileBytes(path("C.DAT")),
              datFile(header, {"1\t01.03.24 10:00:00\t40\tNE", "2\t01.03.24 10:00:01\t45\t" + ne.toLatin1(),
                               "3\t01.03.24 10:00:02\t50\tNE"}));
}

TEST_F(SpikeFileTest, FilesThatAreLeftAlone) {
    useFormat({});
    // Filtering is on for the whole test, so unchanged bytes come from the data and not from a
    // disabled record.
    enable("Temperature", 1, 5);
    // One data row, and no data rows: written back as they were.
    for (const QByteArray& bytes :
         {datFile(TwoChannelHeader, {"1\t01.03.24 10:00:00\t40,000\t1,00"}), datFile(TwoChannelHeader, {})}) {
        WriteFileBytes(path("O.DAT"), bytes);
        // Having nothing to filter still counts as success; false is not returned for it.
        ASSERT_TRUE(TSingleSpikeCorrection::SingleSpikeCorrection(path("O.DAT")));
        EXPECT_EQ(ReadFileBytes(path("O.DAT")), bytes);
    }
    // A header line among the data rows keeps its place (the rows before it are not held back).
    const QByteArray mixed =
        datFile(TwoChannelHeader, {"1\t01.03.24 10:00:00\t10,000\t1,00", "#12\tNo Temperature correction:\t1",
                                   "2\t01.03.24 10:00:01\t10,000\t1,00"});
    // Both temperatures are equal, so a difference could only come from lines being moved, dropped
    // or rewritten.
    WriteFileBytes(path("O.DAT"), mixed);
    ASSERT_TRUE(TSingleSpikeCorrection::SingleSpikeCorrection(path("O.DAT")));
    EXPECT_EQ(ReadFileBytes(path("O.DAT")), mixed);
    // Names are compared exactly: "temperature" is no listed channel.
    const QByteArray lower = "#9\tChannel 1:\ttemperature(C)\tT\t3\t0\r\n";
    const QByteArray spiky = datFile(
        lower, {"1\t01.03.24 10:00:00\t10,0", "2\t01.03.24 10:00:01\t30,0", "3\t01.03.24 10:00:02\t10,0"});
    // Apart from the name this is a clear spike, 30 between two 10s that are 2 s apart, so only
    // the lower-case "t" keeps it in the file.
    WriteFileBytes(path("O.DAT"), spiky);
    ASSERT_TRUE(TSingleSpikeCorrection::SingleSpikeCorrection(path("O.DAT")));
    EXPECT_EQ(ReadFileBytes(path("O.DAT")), spiky);
}

// A missing file and a cancelled run return false, while a failed write throws AppError. In none
// of these cases may the directory gain a file or an existing file change.
TEST_F(SpikeFileTest, MissingCancelledOrFailedRunsLeaveTheFile) {
    useFormat({});
    enable("Temperature", 1, 5);
    EXPECT_FALSE(TSingleSpikeCorrection::SingleSpikeCorrection(path("None.DAT")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Row 2 would become 10 in a completed run, so unchanged bytes prove that no result got
    // through.
    const QByteArray in =
        datFile(TwoChannelHeader, {"1\t01.03.24 10:00:00\t10,000\t1,00", "2\t01.03.24 10:00:01\t30,000\t1,00",
                                   "3\t01.03.24 10:00:02\t10,000\t1,00"});
    WriteFileBytes(path("K.DAT"), in);
    // A callback that returns false cancels the run.
    EXPECT_FALSE(
        TSingleSpikeCorrection::SingleSpikeCorrection(path("K.DAT"), [](qint64, qint64) { return false; }));
    EXPECT_EQ(ReadFileBytes(path("K.DAT")), in);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"K.DAT"});

    {
        // The header alone is longer than 64 bytes, so the output cannot be written in full. The
        // inner block ends the limit's lifetime before the file is checked below.
        FileSizeLimit full(64);
        // Without a limit in force the write would succeed and the test would say nothing about
        // failures.
        ASSERT_TRUE(full.Active());
        try {
            TSingleSpikeCorrection::SingleSpikeCorrection(path("K.DAT"));
            ADD_FAILURE() << "no error on a full disk";
        } catch (const AppError& e) {
            // The message has to name the file concerned.
            EXPECT_TRUE(e.text().contains("K.DAT")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(ReadFileBytes(path("K.DAT")), in);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"K.DAT"});
}

// Looks a widget up by object name and type. It throws when there is none, so a renamed widget
// fails the test with its name instead of crashing on a null pointer. The widget stays owned by
// the box, so the reference must not outlive it.
template <typename T> T& child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        throw std::runtime_error(name);
    return *c;
}

TEST(SpikeBox, EntriesAndRecord) {
    struct Case {
        const char* text;
        int unit;
        std::optional<int32_t> seconds;
    };
    // Unit 0 is seconds, 1 minutes and 2 hours: "3" hours gives 3 * 3600 = 10800. Zero is a valid
    // time, whereas empty, negative or fractional text gives no value. The last two entries lie on
    // either side of the largest 32-bit number, 2147483647.
    const Case times[] = {{"2", 1, 120},
                          {"0", 0, 0},
                          {"3", 2, 10800},
                          {"", 0, std::nullopt},
                          {"-1", 0, std::nullopt},
                          {"1.5", 0, std::nullopt},
                          // 596524 hours = 2147486400 s: beyond 32 bits.
                          {"596524", 2, std::nullopt},
                          {"596523", 2, 2147482800}};
    for (const Case& c : times)
        EXPECT_EQ(SpikeTimeSeconds(c.text, c.unit), c.seconds) << c.text << " unit " << c.unit;
    EXPECT_EQ(SpikeLimit("0.5"), 0.5);
    // Unlike the time, a limit of 0 is refused. The number must also be finite, which rules out
    // "1e999" because it overflows a double.
    for (const char* bad : {"", "0", "-1", "abc", "inf", "nan", "1e999"})
        EXPECT_FALSE(SpikeLimit(bad).has_value()) << bad;

    TSpikeRecord r;
    TSingleSpikeCorrection::SetRecord(r, {"Temperature"}, false, 1, 45, false);
    // The box keeps the pointer given to ShowRecord, and ReadRecord later writes through it. The
    // record is declared first and so outlives the box.
    TSingleSpikeCorrectionComponent2 box;
    EXPECT_EQ(box.title(), "Single spike correction");
    // Without a record there is nothing to edit, and the box hides itself.
    box.ShowRecord(nullptr);
    EXPECT_TRUE(box.isHidden());
    box.ShowRecord(&r);
    EXPECT_FALSE(box.isHidden());
    // These references stay valid across later ShowRecord calls, which refill the same widgets.
    auto& time = child<QLineEdit>(box, "TimeEdit");
    auto& limit = child<QLineEdit>(box, "LimitEdit");
    auto& unit = child<QComboBox>(box, "UnitBox");
    EXPECT_EQ(time.text(), "1");
    EXPECT_EQ(limit.text(), "45");

    // "min" with 2 stores 120 s; shown again as 120 "sec".
    child<QCheckBox>(box, "UseBox").setChecked(true);
    time.setText("2");
    unit.setCurrentIndex(1);
    box.ReadRecord();
    EXPECT_TRUE(r.Enabled);
    EXPECT_EQ(r.Time, 120);
    box.ShowRecord(&r);
    EXPECT_EQ(time.text(), "120");
    EXPECT_EQ(unit.currentText(), "sec");

    // An empty time: dark red (128) with white text, and the record is disabled on read.
    time.setText("");
    // The entry is judged as soon as the text changes, before ReadRecord is called.
    EXPECT_TRUE(box.TimeInvalid());
    EXPECT_EQ(time.palette().color(QPalette::Base), QColor(128, 0, 0));
    EXPECT_EQ(time.palette().color(QPalette::Text), QColor(Qt::white));
    box.ReadRecord();
    EXPECT_FALSE(r.Enabled);
    // The refused entry does not overwrite the stored time; 120 remains from the last valid read.
    EXPECT_EQ(r.Time, 120);
    time.setText("5");
    EXPECT_FALSE(box.TimeInvalid());
    EXPECT_NE(time.palette().color(QPalette::Base), QColor(128, 0, 0));
    limit.setText("0");
    EXPECT_TRUE(box.LimitInvalid());
    // Checked again so that the disabled record below results from the bad limit and not from an
    // unchecked box; the time is valid again at this point.
    child<QCheckBox>(box, "UseBox").setChecked(true);
    box.ReadRecord();
    EXPECT_FALSE(r.Enabled);
    EXPECT_EQ(r.Limit, 45);
}

} // namespace
