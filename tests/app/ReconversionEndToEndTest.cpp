// Reconversion through the real window after a retrieval from recorder-sim on a pseudo-terminal
// (measuring preset): File > Reconvert Data > "Current" twice makes the numbered copies 1 and 2
// of the converted set, shows each copy's conversion report and opens its data.
#include "app/Import.h"
#include "app/ui/Main.h"
#include "conversion/Conv.h"
#include "conversion/ui/DefReCon.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "platform/IniFile.h"
#include "recorder/MemoryImages.h"
#include "recorder/Recorder.h"
#include "recsim/Checks.h"
#include "support/ModalAnswers.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "views/ui/DataChart.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

class ReconversionEndToEndTest : public WindowTest {
protected:
    int ChartCount() { return static_cast<int>(Charts().size()); }

    // Start, model 2, the port typed, Connect with its automatic retrieval.
    void ConnectAndRetrieve(const QString& PortPath) {
        OpenProgram(PortPath);
        ASSERT_FALSE(HasFatalFailure());
        Connect();
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
        ASSERT_EQ(ChartCount(), 1);
    }
    void ReconvertCurrent() {
        OpenMenu("File1");
        ASSERT_TRUE(Action("ReconvertData2")->isEnabled());
        QAction* current = Action("ReconvertCurrent");
        ASSERT_TRUE(current->isEnabled());
        current->trigger();
    }
};

TEST_F(ReconversionEndToEndTest, CurrentTwiceMakesCopiesOneAndTwoAndShowsTheirReports) {
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    ConnectAndRetrieve(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());

    const QString mid = Form().State.Files.MidFileName;
    const QString folder = QFileInfo(mid).absolutePath();
    const QString name = QFileInfo(mid).completeBaseName();
    const QString base = folder + "/" + name;
    const QString archive = folder + "/" + QString::number(CurrentLogger->SequenceNumber) + "/";

    ReconvertCurrent();
    ASSERT_FALSE(HasFatalFailure());
    const QString copy1 = archive + "1-" + name;
    for (const char* ext : {".DAT", ".CIT", ".DAB"})
        EXPECT_TRUE(QFileInfo(copy1 + ext).isFile()) << ext;
    // The copy is the conversion just made, byte for byte.
    EXPECT_EQ(ReadFileBytes(copy1 + ".DAT"), ReadFileBytes(base + ".DAT"));
    EXPECT_EQ(ReadFileBytes(copy1 + ".CIT"), ReadFileBytes(base + ".CIT"));
    EXPECT_NE(Form().FindTextChild(copy1 + ".CIT"), nullptr) << ChildTitles().join(", ").toStdString();
    EXPECT_EQ(ChartCount(), 2);
    EXPECT_TRUE(Form().State.NumberedCopy.NumberedCopy);
    EXPECT_EQ(Form().State.NumberedCopy.FileName, copy1 + ".DAT");

    // View > Data Trend and Table > "Data file (DAT)" > "Current" opens the copy.
    OpenMenu("DataTrend1");
    QAction* viewCurrent = Action("ViewCurrentDAT");
    ASSERT_NE(viewCurrent, nullptr);
    ASSERT_TRUE(viewCurrent->isEnabled());
    viewCurrent->trigger();
    ASSERT_EQ(ChartCount(), 3);
    const QString lastChart = ChildTitles().last();
    EXPECT_TRUE(lastChart.contains("1-" + name + ".DAT")) << lastChart.toStdString();

    ReconvertCurrent();
    ASSERT_FALSE(HasFatalFailure());
    const QString copy2 = archive + "2-" + name;
    EXPECT_TRUE(QFileInfo(copy2 + ".DAT").isFile());
    EXPECT_NE(Form().FindTextChild(copy2 + ".CIT"), nullptr) << ChildTitles().join(", ").toStdString();
    EXPECT_EQ(ChartCount(), 4);
    const IniFile ini(CurrentLogger->GetIniFileName());
    EXPECT_EQ(ini.ReadInteger("SeqReconNr", QString::number(CurrentRecorder().MidSequenceNumber), -1), 2);
    // File > Import Data File > Browse: the second copy's data, its report first; then its
    // recent item opens it again.
    QStringList asked;
    SetImportFileChooser([&asked, copy2](const QString& Title, const QString& Filter, const QString& Folder) {
        asked << Title << Filter << Folder;
        return QStringList{copy2 + ".DAT"};
    });
    const int childrenBefore = ChildTitles().size();
    Action("BrowseforImport")->trigger();
    SetImportFileChooser({});
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], "Select a Data file");
    EXPECT_EQ(asked[2], Form().State.DataPath); // the first import starts in the data path
    const QStringList afterImport = ChildTitles().mid(childrenBefore);
    ASSERT_EQ(afterImport.size(), 2) << afterImport.join(", ").toStdString();
    EXPECT_EQ(afterImport[0], "2-" + name + ".CIT");
    EXPECT_TRUE(afterImport[1].contains("2-" + name + ".DAT")) << afterImport[1].toStdString();
    EXPECT_EQ(Form().LastImportFolder, QFileInfo(copy2).absolutePath());
    QAction* li1 = Action("LI1");
    ASSERT_TRUE(li1->isVisible());
    li1->trigger();
    EXPECT_EQ(ChartCount(), 6);
    EXPECT_TRUE(ChildTitles().last().contains("2-" + name + ".DAT"));

    // The boxes of the run: none beyond what the retrieval asked.
    for (const auto& c : presenter->Calls())
        EXPECT_FALSE(c.Text.startsWith("Cannot")) << c.Text.toStdString();
}

// File > Import Data File as a user meets it after a retrieval: a file of random bytes is named
// as no data file of the program (no settings warning, its bytes not shown, no conversion
// report), and the retrieved data cut in the middle of a row opens with a warning that says so
// and how many rows were read.
TEST_F(ReconversionEndToEndTest, ImportNamesBinaryAndTruncatedFiles) {
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    ConnectAndRetrieve(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());
    const QString dat = QFileInfo(Form().State.Files.MidFileName).absolutePath() + "/" +
                        QFileInfo(Form().State.Files.MidFileName).completeBaseName() + ".DAT";
    const QByteArray whole = ReadFileBytes(dat);
    ASSERT_TRUE(whole.endsWith("\r\n"));
    int rows = 0;
    for (const QByteArray& line : whole.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            ++rows;
    ASSERT_GT(rows, 2);

    const QString folder = dir.path() + "/import";
    ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray noise;
    uint32_t x = 7;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(static_cast<char>(x >> 24));
    }
    WriteFileBytes(folder + "/noise.DAT", noise);
    WriteFileBytes(folder + "/cut.DAT", whole.left(whole.size() - 7));

    const auto import = [this](const QString& File) {
        SetImportFileChooser(
            [File](const QString&, const QString&, const QString&) { return QStringList{File}; });
        Action("BrowseforImport")->trigger();
        SetImportFileChooser({});
    };
    int children = ChildTitles().size();
    std::size_t boxes = presenter->CallCount();
    import(folder + "/noise.DAT");
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    EXPECT_EQ(presenter->Calls().back().Text,
              folder +
                  "/noise.DAT is not a data file of this program: it holds binary bytes, not lines of text");
    EXPECT_EQ(ChildTitles().size(), children) << ChildTitles().join(", ").toStdString();

    boxes = presenter->CallCount();
    import(folder + "/cut.DAT");
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    EXPECT_EQ(presenter->Calls().back().Text, folder +
                                                  "/cut.DAT is truncated: it ends in the middle of a row. " +
                                                  QString::number(rows - 1) + " rows were read.");
    ASSERT_EQ(ChildTitles().size(), children + 1);
    EXPECT_TRUE(ChildTitles().last().contains("cut")) << ChildTitles().last().toStdString();
}

// File > Reconvert Data > "Current" after the recorder's start was written anew: the MID's start
// lies after the connection time, and "Disable timestamps beyond connection time" (on from the
// program's start) leaves out every measurement. The reconversion fails with the reason, the
// converted set and its report stay as they were, no numbered copy is made and no other box
// (no out-of-range summary of rows that were not written) follows. The connection here lies
// 30 days before the last measurement the retrieval converted, long before the first.
TEST_F(ReconversionEndToEndTest, CurrentThatWouldKeepNoRowReplacesNothing) {
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    ConnectAndRetrieve(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());

    const QString mid = Form().State.Files.MidFileName;
    const QString folder = QFileInfo(mid).absolutePath();
    const QString name = QFileInfo(mid).completeBaseName();
    const QString base = folder + "/" + name;
    const QString archive = folder + "/" + QString::number(CurrentLogger->SequenceNumber) + "/";
    std::map<QString, QByteArray> before;
    for (const char* ext : {".DAT", ".CIT", ".DAB", ".OOR", ".DAC", ".BPD"})
        before[QString::fromLatin1(ext)] = ReadFileBytes(base + ext);
    ASSERT_FALSE(before[".DAT"].isEmpty());
    ASSERT_FALSE(before[".CIT"].isEmpty());

    CurrentRecorder().CurrentClk.PcTime = ConversionResults().LastConvertedTime - 30;
    const std::size_t boxes = presenter->CallCount();
    const int charts = ChartCount();
    ReconvertCurrent();
    ASSERT_FALSE(HasFatalFailure());

    for (const auto& [ext, bytes] : before)
        EXPECT_EQ(ReadFileBytes(base + ext), bytes) << ext.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive + "1-" + name + ".DAT"));
    EXPECT_EQ(ChartCount(), charts);
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    const auto box = presenter->Calls().back();
    EXPECT_EQ(box.Caption, "Conversion Error");
    EXPECT_TRUE(box.Text.startsWith("Every measurement in " + base +
                                    ".DAD lies at or after the connection time, so none is written"))
        << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains("\rFirst measurement: ")) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains("\rConnection time: ")) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.endsWith("\rTerminating conversion!")) << box.Text.toStdString();
}

// A recorder whose firmware starts its sequence on a whole minute, initiated at a second other
// than 0 (as the program's own start initiates it, at the PC's time): File > Reconvert Data >
// "Current" stamps the rows the retrieval stamped, from the first measurement on the minute, which
// the reconvert definition's "MID def." shows.
struct WholeMinuteStart {
    int Model;
    uint8_t Firmware;
    uint8_t InitiationSecond;
    const char* FirstStamp; // hand-worked below
};

void PrintTo(const WholeMinuteStart& p, std::ostream* out) {
    *out << "model " << p.Model << " firmware " << int{p.Firmware};
}

class ReconversionStartTest : public ReconversionEndToEndTest,
                              public ::testing::WithParamInterface<WholeMinuteStart> {};

TEST_P(ReconversionStartTest, CurrentStampsTheRowsOfTheRetrieval) {
    const WholeMinuteStart& p = GetParam();
    recsim::PresetOptions options = RecorderOptions(p.Model, p.Model == 22);
    options.firmware = p.Firmware;
    recsim::RecorderState state = recsim::MakeRecorder(recsim::Preset::Measuring, options);
    state.rid[21] = p.InitiationSecond;
    recsim::StoreRidCrc(state.rid, state.model, state.firmware);
    UseSimulatedRecorder(std::move(state), recsim::MakeOptions(recsim::Preset::Measuring));
    OpenProgram(QStringLiteral("/dev/simulated"), static_cast<TLoggerType>(p.Model));
    ASSERT_FALSE(HasFatalFailure());
    Connect();
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    ASSERT_EQ(ChartCount(), 1);

    const QString mid = Form().State.Files.MidFileName;
    const QString dat = mid.left(mid.size() - 4) + ".DAT";
    const QStringList retrieved = DataRows(dat);
    ASSERT_GT(retrieved.size(), 2);
    EXPECT_TRUE(retrieved.front().contains(QLatin1String(p.FirstStamp))) << retrieved.front().toStdString();

    // Edit > Reconvert Definitions > Data Definition: "MID def." shows that start.
    const std::size_t boxes = presenter->CallCount();
    QString midDef;
    AnswerModal(QStringLiteral("DRForm"), [&midDef](QWidget* w) {
        auto* form = static_cast<TDRForm*>(w);
        form->SHSpin->setValue(3);
        form->SMSpin->setValue(4);
        form->MidBt->click();
        midDef = QStringLiteral("%1:%2:00")
                     .arg(form->SHSpin->value(), 2, 10, QLatin1Char('0'))
                     .arg(form->SMSpin->value(), 2, 10, QLatin1Char('0'));
        form->CancelBtn->click();
    });
    Item({"Edit1", "ReconvertData1"}, "EditReconvertDataDefinition")->trigger();
    EXPECT_EQ(midDef.toStdString(), p.FirstStamp);

    ReconvertCurrent();
    ASSERT_FALSE(HasFatalFailure());
    for (std::size_t i = boxes; i < presenter->CallCount(); ++i)
        ADD_FAILURE() << presenter->Calls()[i].Text.toStdString();
    const QStringList reconverted = DataRows(dat);
    ASSERT_EQ(reconverted.size(), retrieved.size());
    for (qsizetype i = 0; i < retrieved.size(); ++i)
        ASSERT_EQ(reconverted[i].toStdString(), retrieved[i].toStdString()) << "row " << i + 1;
}

// The measuring preset's schedules with register 21 (the initiation second) moved: model 22's
// calibrated one, 01.10.23 08:00:23 + 1 minute's delay (stored as 2) = 08:01:23, + 37 s to the
// minute = 08:02:00; the others 01.01.00 00:00:31 (or :02) without delay, + 29 s (58 s) = 00:01:00.
INSTANTIATE_TEST_SUITE_P(LevelA, ReconversionStartTest,
                         ::testing::Values(WholeMinuteStart{22, 5, 23, "08:02:00"},
                                           WholeMinuteStart{16, 3, 31, "00:01:00"},
                                           WholeMinuteStart{4, 11, 2, "00:01:00"}),
                         [](const ::testing::TestParamInfo<WholeMinuteStart>& i) {
                             return "Model" + std::to_string(i.param.Model);
                         });

} // namespace
