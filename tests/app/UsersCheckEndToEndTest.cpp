// The check a new user makes, through the real window against recorder-sim on a pseudo-terminal:
// the program's first start in an empty home folder, the connection wizard declined, the port
// typed, the com-box wizard cancelled, F10, the retrieval, the chart, the chart printed to PDF, a
// new sequence started, and F10 after its start time finding the recorder started, its
// measurements retrieved. One scenario, step by step; only the simulator's sequence is aged
// instead of waiting for the start.
#include "app/PortCommands.h"
#include "app/ui/Main.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "app/ui/TableChild1.h"
#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "sequence/ui/DateTimeConfigFrame.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "sequence/ui/NMS.h"
#include "support/EventLoop.h"
#include "support/ModalAnswers.h"
#include "support/PdfWords.h"
#include "support/SimProcess.h"
#include "support/WindowTest.h"
#include "conversion/Data.h"
#include "views/ui/DataChart.h"
#include "views/ui/DataSeriesPlottable.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRectF>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <gtest/gtest.h>
#include <QString>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class UsersCheckEndToEndTest : public WindowTest {
protected:
    // A first start as on a new account: an empty home folder, the program installed where it
    // cannot write (so it keeps its files in the user's data folder), no settings yet.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(home()));
        for (const auto& [name, value] : std::map<const char*, QString>{{"HOME", home()},
                                                                          {"XDG_CONFIG_HOME", home() + "/.config"},
                                                                          {"XDG_DATA_HOME", home() + "/.local/share"},
                                                                          {"XDG_CACHE_HOME", home() + "/.cache"}}) {
            savedEnvironment_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                                     ? std::optional<QByteArray>(qgetenv(name))
                                                     : std::nullopt);
            qputenv(name, QFile::encodeName(value));
        }
        savedApplicationName_ = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("Pantrell"));
        AppPaths::reset();
        AppPaths::setWritableProbe([](const QString&) { return false; });
        Registry::reset();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QCoreApplication::setApplicationName(savedApplicationName_);
        for (const auto& [name, value] : savedEnvironment_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    QString home() const { return dir.filePath(QStringLiteral("home")); }

    // The last box with Caption as the user read it, among the boxes from the From-th on; empty
    // when none came.
    QString LastBox(const QString& Caption, std::size_t From = 0) const {
        QString text;
        const auto calls = presenter->Calls();
        for (std::size_t i = From; i < calls.size(); ++i)
            if (calls[i].Caption == Caption)
                text = calls[i].Text;
        return text;
    }
    // The text of the newest child window showing FileName, as the user reads it.
    QString WindowText(const QString& FileName) {
        QString text;
        for (QMdiSubWindow* w : Form().Workspace->subWindowList(QMdiArea::CreationOrder))
            if (auto* child = qobject_cast<TTableChild*>(w->widget()); child && child->FileName() == FileName)
                text = child->Text->toPlainText();
        EXPECT_FALSE(text.isEmpty()) << FileName.toStdString() << " not shown";
        return text;
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> savedEnvironment_;
    QString savedApplicationName_;
};

TEST_F(UsersCheckEndToEndTest, FirstStartToAStartedRecorderThroughTheWindow) {
    SimProcess sim({"--preset", "measuring", "--calibrated", "--live", "--serial", "1234"});
    const QString port = QString::fromStdString(sim.Path());
    ASSERT_FALSE(port.isEmpty());

    // 1. First start: "Run recorder connection wizard?" is answered No, nothing remembered.
    bool declined = false;
    auto question = AnswerModalWhen(QStringLiteral("AskUserRememberSetting"), nullptr, [&](QWidget* w) {
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("TextLbl"))->text(), "Run recorder connection wizard?");
        w->findChild<QPushButton*>(QStringLiteral("NoBtn"))->click();
        declined = true;
    }, 30000, true);
    StartProgram({}, {QStringLiteral("pantrell")}, true);
    ASSERT_FALSE(HasFatalFailure());
    SpinUntil([&] { return declined; }, 30000);
    *question = nullptr; // a watch must not outlive what it writes to
    ASSERT_TRUE(declined);
    // The program keeps its files in the user's data folder; the model-2 edition starts on its
    // one model; no port is opened and no other box came.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    ASSERT_TRUE(dataFolder.startsWith(home() + "/")) << dataFolder.toStdString();
    EXPECT_EQ(AppPaths::root(), dataFolder);
    EXPECT_TRUE(QFileInfo(dataFolder + "/Kvo Brivo PU").isDir());
    EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);
    EXPECT_FALSE(Form2.PortPowered);
    EXPECT_EQ(Form().StatusText(3), "---");
    EXPECT_EQ(presenter->CallCount(), 0u);

    // 2. Settings > Communication > Serial Ports: the simulator's path typed, power on, OK.
    TypePort(port);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Form2.PortPowered);
    EXPECT_EQ(Form().StatusText(2), "PowOn");
    EXPECT_EQ("/dev/" + Form().StatusText(3), port); // "pts/N"

    // 2a. Wizards > "ComBox Connection", cancelled on the first port it offers (another
    // recorder's, which the user never chose): the program stays on the typed port, open.
    SimProcess otherRecorder({"--preset", "idle", "--serial", "4321"});
    const QString otherPort = QString::fromStdString(otherRecorder.Path());
    ASSERT_FALSE(otherPort.isEmpty());
    SetPortCandidates([otherPort, port] { return QStringList{otherPort, port}; });
    presenter->Script({IDCANCEL});
    const std::size_t beforeWizard = presenter->CallCount();
    Item({"Wizards1"}, "Wizard_ComBoxConnection")->trigger();
    ResetPortCandidates();
    ASSERT_EQ(presenter->CallCount(), beforeWizard + 1);
    EXPECT_EQ(presenter->Calls().back().Text, otherPort + "\rDid the yellow PC-lnk light turn on?");
    EXPECT_EQ(Form2.ComPortNumber, port);
    EXPECT_TRUE(Form2.PortPowered);
    EXPECT_EQ(Form().StatusText(2), "PowOn");
    EXPECT_EQ("/dev/" + Form().StatusText(3), port);

    // 3. F10: the recorder is on-line and measuring; its report names the model and the serial.
    // 4. "Retrieve recorder data?" Yes: the memory is retrieved, converted and charted.
    ASSERT_TRUE(Connect(true));
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(Form().StatusText(2), "On-line");
    EXPECT_EQ(CurrentLogger->SerialNumber, 1234) << "connected through the typed port";
    const int firstSequence = CurrentLogger->SequenceNumber;
    EXPECT_EQ(Form().StatusText(1), "Meas.seq.no: " + QString::number(firstSequence));
    const QString connected = LastBox("Connection OK");
    EXPECT_TRUE(connected.startsWith("The recorder is on-line!\rThe recorder was in measurement mode\r"
                                     "Number of measurements taken: "))
        << connected.toStdString();
    const QString recorderFolder = dataFolder + "/Kvo Brivo PU/M1234";
    const QString rit = WindowText(recorderFolder + "/M1234.RIT");
    EXPECT_TRUE(rit.contains("\tRecorder type              : Kvo Brivo PU\n")) << rit.toStdString();
    EXPECT_TRUE(rit.contains("\tRecorder number            : M1234\n")) << rit.toStdString();
    const QString mid = Form().State.Files.MidFileName;
    EXPECT_EQ(QFileInfo(mid).absolutePath(), recorderFolder);
    const QString base = mid.left(mid.size() - 4);
    for (const char* ext : {".MID", ".DAD", ".DAT", ".CIT", ".MIT"})
        EXPECT_GT(QFileInfo(base + ext).size(), 0) << ext;
    ASSERT_EQ(Charts().size(), 1u) << "the data window after the retrieval";
    const int rows = Charts().front()->Data()->RowCount();
    EXPECT_GT(rows, 0);

    // 5. View > Data Trend and Table > Data file (DAT) > Current: a chart window of the same data.
    QAction* current = Item({"View1", "DataTrend1", "DataTrendDAT"}, "ViewCurrentDAT");
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(current->isEnabled());
    current->trigger();
    ASSERT_EQ(Charts().size(), 2u);
    TDataChart* chart = Charts().back();
    EXPECT_EQ(chart->Data()->RowCount(), rows);
    ASSERT_NE(chart->Series(0), nullptr);
    chart->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_GT(chart->Series(0)->LastDrawnPoints(), 0) << "the first series is drawn";

    // 6. The chart window's "Print": the preview's Print opens the print dialog, which is set to
    // a PDF file and answered Print. One page holding the whole chart: every word on
    // the paper, the axis title and the pasteurisation box among them.
    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    const QString pdf = artifacts.isEmpty() ? dir.filePath("users-check-chart.pdf")
                                            : artifacts + "/users-check-chart.pdf";
    if (!artifacts.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(artifacts));
    }
    QFile::remove(pdf);
    bool printed = false;
    auto preview = AnswerModalWhen(
        QString(), [](QWidget* w) { return qobject_cast<QPrintPreviewDialog*>(w) != nullptr; },
        [&](QWidget* w) {
            auto* dialog = static_cast<QPrintPreviewDialog*>(w);
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            AnswerModalWhen(
                QString(), [](QWidget* d) { return qobject_cast<QPrintDialog*>(d) != nullptr; },
                [&printed](QWidget* d) {
                    printed = true;
                    static_cast<QDialog*>(d)->accept();
                });
            QAction* print = nullptr;
            for (QAction* a : dialog->findChildren<QAction*>())
                if (a->text() == u"Print")
                    print = a;
            ASSERT_NE(print, nullptr);
            print->trigger();
        },
        30000, true);
    ASSERT_EQ(chart->PrintBtn->text(), "Print");
    chart->PrintBtn->click();
    *preview = nullptr;
    ASSERT_TRUE(printed);
    QString pdfError;
    const std::vector<TPdfPage> pages = ReadPdfWords(pdf, pdfError);
    ASSERT_EQ(pages.size(), 1u) << pdfError.toStdString();
    const QRectF paper(QPointF(0, 0), pages[0].Size);
    for (const TPdfWord& word : pages[0].Words)
        EXPECT_TRUE(paper.contains(word.Box)) << word.Text.toStdString() << " off the page";
    const QString axisTitle = chart->Chart()->xAxis->label().section(u' ', 0, 1);
    EXPECT_FALSE(PdfTextBox(pages[0], axisTitle).isEmpty()) << axisTitle.toStdString();
    EXPECT_FALSE(PdfTextBox(pages[0], QStringLiteral("Pasteurisation results (PU):")).isEmpty());

    // 7. Edit > New Measurement Seq. Def. > Single > OK on the proposed start; Recorder > Start
    // New Measurement Sequence, its confirmation answered OK: the recorder measures off-line.
    const QDateTime start = DefineSingleSequence();
    ASSERT_TRUE(start.isValid());
    EXPECT_GT(start, QDateTime::currentDateTime()) << "the proposed start lies ahead";
    EXPECT_EQ(LastBox("Start time correction"), QString()) << "the proposed start passes";
    const QString startText = start.toString("yyyy-MM-dd hh:mm:ss");

    QAction* startItem = Item({"Recorder1"}, "StartNewMeasSeq1");
    ASSERT_NE(startItem, nullptr);
    ASSERT_TRUE(startItem->isEnabled());
    startItem->trigger();
    auto* startWindow = Form().findChild<TNMSForm*>(QStringLiteral("NMSForm"));
    ASSERT_NE(startWindow, nullptr);
    const QStringList lines = startWindow->Lines();
    EXPECT_FALSE(lines.join('|').contains("Fault")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("Initiating new meas. seq...\tOK")) << lines.join('|').toStdString();
    EXPECT_FALSE(startWindow->isVisible());
    const QString confirmed = LastBox("Start New Measurement Sequence Activation");
    EXPECT_TRUE(confirmed.contains("\rStart time: " + startText + "\r")) << confirmed.toStdString();
    const QString measuring = LastBox("Start New Measurement Sequence");
    EXPECT_TRUE(measuring.startsWith("The recorder is now in measurement mode\r")) << measuring.toStdString();
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    const QString nextSequence = "Meas.seq.no: " + QString::number(firstSequence + 1);
    EXPECT_EQ(Form().StatusText(1), nextSequence) << "the sequence just started";

    // 8. The sequence aged past its start: the simulator serves what a recorder started the wait
    // and a minute and a half or more of 10 s measurements earlier would (whole minutes, as a
    // sequence starts on one), its clock staying with the PC's. F10: the recorder was started
    // and measures. Retrieval: Yes, and the data file holds every measurement taken, from the
    // aged start on.
    const qint64 wait = (QDateTime::currentDateTime().secsTo(start) + 90 + 59) / 60 * 60;
    const QDateTime agedStart = start.addSecs(-wait);
    const std::string aged = sim.AgeSequence(static_cast<int>(wait));
    const std::string agedPrefix = "start " + agedStart.toString("dd.MM.yyyy hh:mm:ss").toStdString() + ", ";
    ASSERT_EQ(aged.rfind(agedPrefix, 0), 0u) << aged;
    const int taken = std::atoi(aged.c_str() + agedPrefix.size());
    // The first at the aged start, then one each 10 s of at least 90 (less the part-second
    // secsTo drops): 9 or more.
    EXPECT_GE(taken, 9) << aged;
    const std::size_t boxesBefore = presenter->CallCount();
    const std::size_t chartsBefore = Charts().size();
    ASSERT_TRUE(Connect(true));
    const QDateTime connectedBy = QDateTime::currentDateTime();
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    const QString again = LastBox("Connection OK", boxesBefore);
    EXPECT_FALSE(again.contains("NOT STARTED")) << again.toStdString();
    EXPECT_TRUE(again.startsWith("The recorder is on-line!\rThe recorder was in measurement mode\r"
                                 "Number of measurements taken: "))
        << again.toStdString();
    EXPECT_EQ(Form().StatusText(1), nextSequence);
    // The new report: the sequence just defined and started, aged, and measuring.
    const QString report = WindowText(recorderFolder + "/M1234.RIT");
    const QString agedText = agedStart.toString("yyyy-MM-dd hh:mm:ss");
    EXPECT_TRUE(report.contains(" Measurement start time     : " + agedText + "\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("\tStatus (7)                    : Measuring OK\n")) << report.toStdString();
    EXPECT_FALSE(report.contains("Initiated without starting")) << report.toStdString();
    // The new sequence's data file, charted: its rows begin at the aged start and none lies
    // beyond the connect.
    const QString mid2 = Form().State.Files.MidFileName;
    EXPECT_NE(mid2, mid) << "a file of its own for the new sequence";
    ASSERT_EQ(Charts().size(), chartsBefore + 1) << "the data window after the retrieval";
    const std::shared_ptr<TData>& retrieved = Charts().back()->Data();
    EXPECT_EQ(retrieved->FileName, mid2.left(mid2.size() - 4) + ".DAT");
    ASSERT_GE(retrieved->RowCount(), taken);
    const std::vector<TDateTime>& times = retrieved->GetTimes();
    ASSERT_GE(times.size(), static_cast<std::size_t>(taken));
    EXPECT_LT(std::abs(ToQDateTime(times.front()).msecsTo(agedStart)), 500)
        << ToQDateTime(times.front()).toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LE(ToQDateTime(times[static_cast<std::size_t>(retrieved->RowCount() - 1)]), connectedBy);
    // On a real display the window as the user leaves it is kept as a picture.
    if (!artifacts.isEmpty()) {
        EXPECT_TRUE(Form().grab().save(artifacts + "/users-check-started.png"));
    }
    CloseProgram();
}

} // namespace
