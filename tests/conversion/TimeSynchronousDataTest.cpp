// The .TSD from hand-made .DAT files: one table of grid and rows against the expected rows,
// the failures, and the settings dialog offscreen.
#include "conversion/TimeSynchronousData.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ui/TSDForm.h"
#include "core/Formatting.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QByteArray Header = "#0\tDate-time:\t01.03.24 12:00:00\r\n"
                          "#9\tChannel 1:\tTemperature(\xB0"
                          "C)\tTemp(\xB0"
                          "C)\t3\t0\r\n";

// Ends the last row with CR LF too, so a header, these rows and further rows can be joined
// directly. An empty entry becomes a bare CR LF, which is how the table makes a blank line inside
// a file.
QByteArray lines(const QList<QByteArray>& rows) {
    QByteArray b;
    for (const QByteArray& r : rows)
        b += r + "\r\n";
    return b;
}

// Gives a test its own directory, the start values of the program-wide format and TSD settings,
// and a presenter that records messages. The settings are reset on both sides of a test, so
// neither an earlier test's values nor this one's leak across.
class TsdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test writes its files
        // to an invalid directory.
        ASSERT_TRUE(dir.isValid());
        ResetDataFileFormat();
        ResetTsdRocSettings();
        presenter = RecordingPresenter::Install();
    }
    void TearDown() override {
        ResetDataFileFormat();
        ResetTsdRocSettings();
        ResetMessagePresenter();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // Tests with a loop install a new recorder per round, so that CallCount() starts at 0 again
    // and Calls()[0] is the message of that round.
    std::shared_ptr<RecordingPresenter> presenter;
};

// A row is kept when its minute lies on the grid and no row of the same minute was kept before it.
// Seconds do not exclude a row: on the one-minute grid 10:01:10 is written with its own time,
// while 10:00:30 falls away behind 10:00:00.
TEST_F(TsdTest, GridCases) {
    struct Case {
        const char* name;
        int grid; // 0 hour, 1 ten, 2 five, 3 one minute
        // Whether grid times without a row get a line of their own. Such a line carries the number
        // of the next real row, with "____" for the value: between row 1 at 10:00 and row 2 at
        // 10:30, the lines for 10:10 and 10:20 are both numbered 2.
        bool ies;
        QList<QByteArray> rows;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {"10:00, 10:05, 10:10 on ten minutes",
         1,
         false,
         {"1\t01.03.24 10:00:00\t1", "2\t01.03.24 10:05:00\t2", "3\t01.03.24 10:10:00\t3"},
         {"1\t01.03.24 10:00:00\t1", "3\t01.03.24 10:10:00\t3"}},
        {"second row of a minute dropped",
         3,
         false,
         {"1\t01.03.24 10:00:00\t1", "2\t01.03.24 10:00:30\t2", "3\t01.03.24 10:01:10\t3"},
         {"1\t01.03.24 10:00:00\t1", "3\t01.03.24 10:01:10\t3"}},
        // Each hourly row has the previous row's minute, but another hour: all are grid rows.
        {"hourly rows at :10 on ten minutes",
         1,
         false,
         {"1\t01.03.24 10:10:00\t1", "2\t01.03.24 11:10:00\t2", "3\t01.03.24 12:10:00\t3"},
         {"1\t01.03.24 10:10:00\t1", "2\t01.03.24 11:10:00\t2", "3\t01.03.24 12:10:00\t3"}},
        {"hourly rows with empty cells",
         1,
         true,
         {"1\t01.03.24 10:10:00\t1", "2\t01.03.24 11:10:00\t2"},
         {"1\t01.03.24 10:10:00\t1", "2\t01.03.24 10:20:00\t____", "2\t01.03.24 10:30:00\t____",
          "2\t01.03.24 10:40:00\t____", "2\t01.03.24 10:50:00\t____", "2\t01.03.24 11:00:00\t____",
          "2\t01.03.24 11:10:00\t2"}},
        {"thirty-minute gap with empty cells",
         1,
         true,
         {"1\t01.03.24 10:00:00\t1", "2\t01.03.24 10:30:00\t2"},
         {"1\t01.03.24 10:00:00\t1", "2\t01.03.24 10:10:00\t____", "2\t01.03.24 10:20:00\t____",
          "2\t01.03.24 10:30:00\t2"}},
        // 10:07 is off the grid: the grid goes on from 10:00, so 10:10:00 is its next time.
        {"first row off the grid",
         1,
         true,
         {"1\t01.03.24 10:07:00\t1", "2\t01.03.24 10:30:00\t2"},
         {"2\t01.03.24 10:10:00\t____", "2\t01.03.24 10:20:00\t____", "2\t01.03.24 10:30:00\t2"}},
        {"hour grid",
         0,
         false,
         {"1\t01.03.24 10:00:00\t1", "2\t01.03.24 10:30:00\t2", "3\t01.03.24 11:00:00\t3",
          "4\t01.03.24 11:00:40\t4", "5\t01.03.24 12:00:00\t5"},
         {"1\t01.03.24 10:00:00\t1", "3\t01.03.24 11:00:00\t3", "5\t01.03.24 12:00:00\t5"}},
        {"five minutes across midnight",
         2,
         true,
         {"1\t01.03.24 23:55:00\t1", "2\t02.03.24 00:10:00\t2"},
         {"1\t01.03.24 23:55:00\t1", "2\t02.03.24 00:00:00\t____", "2\t02.03.24 00:05:00\t____",
          "2\t02.03.24 00:10:00\t2"}},
        {"empty lines are skipped",
         3,
         false,
         {"1\t01.03.24 10:00:00\t1", "", "2\t01.03.24 10:01:00\t2"},
         {"1\t01.03.24 10:00:00\t1", "2\t01.03.24 10:01:00\t2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionSettings().TsdSettings.IS = c.grid;
        ConversionSettings().TsdSettings.IES = c.ies;
        WriteFileBytes(path("G.DAT"), Header + lines(c.rows));
        // G.DAD does not exist in the directory; the conversion still reads G.DAT and writes
        // G.TSD. The base of the name decides which files are used, not the extension handed in.
        ASSERT_TRUE(ConvertDatToTsd(path("G.DAD")));
        // Compared as bytes, so the header, its \xB0 and the CR LF line ends must come through
        // unchanged.
        EXPECT_EQ(ReadFileBytes(path("G.TSD")), Header + lines(c.expected));
    }
    // One presenter serves the whole table, so a message from any of the cases would show up in
    // this count.
    EXPECT_EQ(presenter->CallCount(), 0u);
}

TEST_F(TsdTest, EmptyRowsFollowTheDataFileLayout) {
    // Separate date and time columns, "/" dates, "." times: the grid time is written the same way.
    TDataFileFormatSettings s;
    s.DTT = 1;
    s.DS = 1;
    s.TS = 1;
    DataFileFormatSettings() = s;
    // Takes no argument and works from the stored settings, so the assignment above has to come
    // first.
    ApplyDateTimeFormat();
    ConversionSettings().TsdSettings.IS = 1;
    ConversionSettings().TsdSettings.IES = true;
    WriteFileBytes(path("S.DAT"), Header + lines({"1\t01/03/24\t10.00.00\t1", "2\t01/03/24\t10.20.00\t2"}));
    ASSERT_TRUE(ConvertDatToTsd(path("S.DAT")));
    // From 10:00 to 10:20 one ten-minute time is missing. Its line must have four columns like its
    // neighbours, with 10.10.00 in the time column and the number 2 of the row after the gap.
    EXPECT_EQ(ReadFileBytes(path("S.TSD")),
              Header + lines({"1\t01/03/24\t10.00.00\t1", "2\t01/03/24\t10.10.00\t____",
                              "2\t01/03/24\t10.20.00\t2"}));
}

// One minute is 1/1440 of a day, which has no exact binary form. A grid moved on by adding such a
// fraction would gather rounding error over 43200 steps, until a row no longer met its grid time.
TEST_F(TsdTest, LongRunsKeepTheGridExact) {
    // 30 days of one-minute rows on the one-minute grid with empty cells: no row may be
    // repeated or lost to a drifting grid (43200 rows in, 43200 out).
    ConversionSettings().TsdSettings.IS = 3;
    // With empty cells on, a grid time that misses its row shows as an extra "____" line instead
    // of passing unseen.
    ConversionSettings().TsdSettings.IES = true;
    QByteArray in = Header;
    for (int i = 0; i < 30 * 1440; ++i) {
        // i = 1500 gives day 1 + 1 = 2, hour 25 % 24 = 1 and minute 0: 02.03.24 01:00. Thirty days
        // stay within March, so the month can be fixed text.
        const int day = 1 + i / 1440, h = (i / 60) % 24, m = i % 60;
        in += QStringLiteral("%1\t%2.03.24 %3:%4:00\t1\r\n")
                  .arg(i + 1)
                  .arg(day, 2, 10, QChar(u'0'))
                  .arg(h, 2, 10, QChar(u'0'))
                  .arg(m, 2, 10, QChar(u'0'))
                  .toLatin1();
    }
    WriteFileBytes(path("L.DAT"), in);
    ASSERT_TRUE(ConvertDatToTsd(path("L.DAT")));
    EXPECT_EQ(ReadFileBytes(path("L.TSD")), in);
}

// The calls build on one another: the presenter is not renewed, so the message count runs on from
// one failure to the next, and B.TSD holds "earlier" from its first writing to the end.
TEST_F(TsdTest, FailuresKeepTheEarlierFile) {
    ASSERT_FALSE(ConvertDatToTsd(path("None.DAT")));
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "File Not Found");
    EXPECT_EQ(presenter->Calls()[0].Text, path("None.DAT") + " Not found\rTerminating DAT->TSD conversion!");
    // The flags also hold the button choice; the mask leaves the icon bits for the comparison.
    EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_FALSE(QFile::exists(path("None.TSD")));

    WriteFileBytes(path("B.TSD"), "earlier");
    const QByteArray garbled =
        "1\t01.03.24 10:00:00\t1\r\n2\tgarbage that is no clock at all, certainly not\r\n";
    WriteFileBytes(path("B.DAT"), Header + garbled);
    ASSERT_FALSE(ConvertDatToTsd(path("B.DAT")));
    ASSERT_EQ(presenter->CallCount(), 2u);
    EXPECT_EQ(presenter->Calls()[1].Caption, "Conversion Error");
    EXPECT_EQ(presenter->Calls()[1].Text,
              path("B.DAT") +
                  " line 4: \"2\tgarbage that is no clock at all, certainly not\" is not a data row\r"
                  "Terminating DAT->TSD conversion!");
    EXPECT_EQ(ReadFileBytes(path("B.TSD")), "earlier");

    // A truncated last row.
    WriteFileBytes(path("B.DAT"), Header + "1\t01.03.24 10:00:00\t1\r\n2\t01.03.24 10:1");
    ASSERT_FALSE(ConvertDatToTsd(path("B.DAT")));
    EXPECT_EQ(ReadFileBytes(path("B.TSD")), "earlier");

    // Cancelled: nothing replaced, no box.
    WriteFileBytes(path("B.DAT"), Header + "1\t01.03.24 10:00:00\t1\r\n");
    // A callback that returns false cancels. The result is false as for an error, but the count
    // stays at 3: the missing file, the garbled row and the truncated row.
    ASSERT_FALSE(ConvertDatToTsd(path("B.DAT"), [](qint64, qint64) { return false; }));
    EXPECT_EQ(ReadFileBytes(path("B.TSD")), "earlier");
    EXPECT_EQ(presenter->CallCount(), 3u);
    // Apart from the input and the earlier output nothing may remain, so a failed or cancelled
    // conversion has to remove whatever file it was writing to.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"B.DAT", "B.TSD"}));
}

// Rows that all miss the grid (the first one off it, no later one reaching the grid time after
// it, even with empty cells) keep no row: the earlier .TSD stays and the box says why.
TEST_F(TsdTest, RowsThatAllMissTheGridReplaceNothing) {
    struct Case {
        const char* name;
        int grid;
        bool ies;
        QList<QByteArray> rows;
        // The grid's spacing as the message states it, 60 for the hour grid.
        int minutes;
    };
    // 10:09:59 is the tight value: rounded up to a full minute it would read 10:10 and count as a
    // grid row. The last case has empty cells off, so the refusal does not depend on that switch.
    const Case cases[] = {
        // From 10:01 the grid goes on at 10:10, after the last row.
        {"between ten-minute marks",
         1,
         true,
         {"1\t01.03.24 10:01:00\t1", "2\t01.03.24 10:05:00\t2", "3\t01.03.24 10:09:59\t3"},
         10},
        // From 10:05 the grid goes on at 11:00.
        {"within an hour",
         0,
         true,
         {"1\t01.03.24 10:05:00\t1", "2\t01.03.24 10:30:00\t2", "3\t01.03.24 10:55:00\t3"},
         60},
        {"between five-minute marks", 2, false, {"1\t01.03.24 10:01:00\t1", "2\t01.03.24 10:04:00\t2"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = RecordingPresenter::Install();
        ConversionSettings().TsdSettings.IS = c.grid;
        ConversionSettings().TsdSettings.IES = c.ies;
        WriteFileBytes(path("M.TSD"), "earlier");
        WriteFileBytes(path("M.DAT"), Header + lines(c.rows));
        ASSERT_FALSE(ConvertDatToTsd(path("M.DAT")));
        EXPECT_EQ(ReadFileBytes(path("M.TSD")), "earlier");
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, "Conversion Error");
        EXPECT_EQ(
            presenter->Calls()[0].Text,
            "No row of " + path("M.DAT") +
                QStringLiteral(
                    " lies on the %1-minute grid, so none is written.\rTerminating DAT->TSD conversion!")
                    .arg(c.minutes));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"M.DAT", "M.TSD"}));
}

// A header line starts with "#": a first row holding "#" in a later field is a row, kept on
// the grid, or refused when its clock does not read.
TEST_F(TsdTest, FirstRowWithAHashIsARow) {
    ConversionSettings().TsdSettings.IS = 1;
    const QByteArray rows = lines({"1\t01.03.24 10:00:00\t1#0", "2\t01.03.24 10:10:00\t2"});
    WriteFileBytes(path("A.DAT"), Header + rows);
    // Both rows lie on the ten-minute grid, so the output equals the input. Had the first been
    // taken for a header line because of its "#", the result could not be told from the bytes
    // alone; the refusals below cover that side.
    ASSERT_TRUE(ConvertDatToTsd(path("A.DAT")));
    EXPECT_EQ(ReadFileBytes(path("A.TSD")), Header + rows);

    WriteFileBytes(path("B.TSD"), "earlier");
    for (const QByteArray& row : {QByteArray("1\tno clock here"), QByteArray("1\tno clock # here")}) {
        presenter = RecordingPresenter::Install();
        WriteFileBytes(path("B.DAT"), Header + lines({row, "2\t01.03.24 10:10:00\t2"}));
        ASSERT_FALSE(ConvertDatToTsd(path("B.DAT")));
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Text, path("B.DAT") + " line 3: \"" + QString::fromLatin1(row) +
                                                  "\" is not a data row\rTerminating DAT->TSD conversion!");
        EXPECT_EQ(ReadFileBytes(path("B.TSD")), "earlier");
    }
}

TEST_F(TsdTest, DialogCopiesTheSettingsOnOkOnly) {
    ConversionSettings().TsdSettings = {true, false, 2};
    // EditTsdSettings blocks while its dialog is open, so the answer is queued beforehand and runs
    // from the dialog's own event loop. It first checks that the dialog shows the stored settings,
    // then changes two of them and presses a button.
    auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            QWidget* d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Time Synchronous Data Settings");
            EXPECT_TRUE(d->findChild<QCheckBox*>("MTSD")->isChecked());
            EXPECT_TRUE(d->findChild<QRadioButton*>("SIRbt2")->isChecked());
            d->findChild<QCheckBox*>("IES")->setChecked(true);
            d->findChild<QRadioButton*>("SIRbt0")->click();
            d->findChild<QPushButton*>(ok ? "OkBtn" : "CancelBtn")->click();
        });
    };
    // Cancel comes first. The second answer again expects SIRbt2 to be checked, which holds only
    // if the cancelled edit left IS at 2.
    answer(false);
    EXPECT_FALSE(EditTsdSettings());
    EXPECT_FALSE(ConversionSettings().TsdSettings.IES);
    EXPECT_EQ(ConversionSettings().TsdSettings.IS, 2);
    answer(true);
    EXPECT_TRUE(EditTsdSettings());
    EXPECT_TRUE(ConversionSettings().TsdSettings.Make);
    EXPECT_TRUE(ConversionSettings().TsdSettings.IES);
    EXPECT_EQ(ConversionSettings().TsdSettings.IS, 0);
}

} // namespace
