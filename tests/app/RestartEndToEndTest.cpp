// The README's flow with two starts, through the real window against recorder-sim on a
// pseudo-terminal: F10 and the retrieval of what the recorder holds; a new sequence defined and
// started, aged past its start, F10 and its retrieval, retrieved once more; then a second
// sequence defined and started on the same recorder, its comparison test passed, and F10 after
// its start finding it measuring, with measurements of its own. The earlier data files stay as
// they were. Only the simulator's sequences are aged instead of waiting for their starts.
#include "app/ui/Main.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "core/CurrentLogger.h"
#include "recorder/Recorder.h"
#include "sequence/ui/DateTimeConfigFrame.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "sequence/ui/NMS.h"
#include "support/ModalAnswers.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QByteArray>
#include <QDateEdit>
#include <QDateTime>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

class RestartEndToEndTest : public WindowTest {
protected:
    // Recorder > Start New Measurement Sequence, its settings answered OK (as every box is):
    // the start window's lines. A start that fails leaves its window open with "Close"
    // enabled, as the user sees it: Close is clicked, so that the test goes on to say why.
    QStringList StartSequence() {
        QAction* startItem = Item({"Recorder1"}, "StartNewMeasSeq1");
        EXPECT_TRUE(startItem && startItem->isEnabled());
        if (!startItem || !startItem->isEnabled())
            return {};
        auto failed = AnswerModalWhen(
            QStringLiteral("NMSForm"),
            [](QWidget* w) {
                auto* form = static_cast<TNMSForm*>(w);
                return !form->Running() && form->StopBtn->isEnabled();
            },
            [](QWidget* w) { static_cast<TNMSForm*>(w)->StopBtn->click(); }, 600000);
        startItem->trigger();
        *failed = nullptr;
        auto* startWindow = Form().findChild<TNMSForm*>(QStringLiteral("NMSForm"));
        EXPECT_NE(startWindow, nullptr);
        return startWindow ? startWindow->Lines() : QStringList();
    }

    // The sequence aged past Start by whole minutes, a minute and a half or more measured; the
    // aged start as the simulator says it ("start DD.MM.YYYY HH:MM:SS, N measurements").
    QDateTime Age(SimProcess& Sim, const QDateTime& Start, int& Taken) {
        const qint64 wait = (QDateTime::currentDateTime().secsTo(Start) + 90 + 59) / 60 * 60;
        const QDateTime agedStart = Start.addSecs(-wait);
        const std::string aged = Sim.AgeSequence(static_cast<int>(wait));
        const std::string prefix = "start " + agedStart.toString("dd.MM.yyyy hh:mm:ss").toStdString() + ", ";
        EXPECT_EQ(aged.rfind(prefix, 0), 0u) << aged;
        Taken = aged.rfind(prefix, 0) == 0 ? std::atoi(aged.c_str() + prefix.size()) : 0;
        return agedStart;
    }
};

TEST_F(RestartEndToEndTest, ASecondSequenceStartsOnTheRecorderTheFirstWasRetrievedFrom) {
    SimProcess sim({"--preset", "measuring", "--calibrated", "--serial", "1234"});
    const QString port = QString::fromStdString(sim.Path());
    ASSERT_FALSE(port.isEmpty());
    OpenProgram(port);
    ASSERT_FALSE(HasFatalFailure());

    // F10, "Retrieve recorder data?" Yes: the memory the recorder came with.
    ASSERT_TRUE(Connect(true));
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    const QString presetMid = Form().State.Files.MidFileName;
    const QString presetDat = presetMid.chopped(4) + ".DAT";
    const QByteArray presetData = ReadFileBytes(presetDat);
    ASSERT_FALSE(DataRows(presetDat).isEmpty());

    // The first sequence: defined, started, aged past its start, F10 finding it measuring, and
    // its measurements retrieved.
    const QDateTime firstStart = DefineSingleSequence();
    ASSERT_TRUE(firstStart.isValid());
    std::size_t boxes = presenter->CallCount();
    QStringList lines = StartSequence();
    ASSERT_TRUE(lines.contains("Initiating new meas. seq...\tOK"))
        << lines.join('|').toStdString() << BoxesFrom(boxes).join("\n---\n").toStdString();
    int taken = 0;
    const QDateTime firstAged = Age(sim, firstStart, taken);
    EXPECT_GE(taken, 9) << "the first at the aged start, then one each 10 s of 90 or more";
    boxes = presenter->CallCount();
    ASSERT_TRUE(Connect(true));
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_TRUE(BoxesFrom(boxes).join("\n---\n").contains(
        "Connection OK: The recorder is on-line!\rThe recorder was in measurement mode\r"))
        << BoxesFrom(boxes).join("\n---\n").toStdString();
    const QString firstMid = Form().State.Files.MidFileName;
    EXPECT_NE(firstMid, presetMid);
    const QString firstDat = firstMid.chopped(4) + ".DAT";
    const QStringList firstRows = DataRows(firstDat);
    ASSERT_GE(firstRows.size(), taken);
    EXPECT_TRUE(firstRows.front().contains(firstAged.toString("hh:mm:ss")))
        << firstRows.front().toStdString();

    // Recorder > Retrieve Data once more: the connect stopped the recorder, so the same
    // measurements, however long after.
    RetrieveAgain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(DataRows(firstDat), firstRows);
    const QByteArray firstData = ReadFileBytes(firstDat);

    // The second sequence on the same recorder: its settings are read back as written, so the
    // start goes through without a comparison error.
    if (!CurrentRecorder().RecorderOnline)
        Connect(false);
    const QDateTime secondStart = DefineSingleSequence();
    ASSERT_TRUE(secondStart.isValid());
    boxes = presenter->CallCount();
    lines = StartSequence();
    const QString seen = BoxesFrom(boxes).join("\n---\n");
    EXPECT_FALSE(seen.contains("Comparison Error")) << seen.toStdString();
    EXPECT_FALSE(lines.join('|').contains("Fault")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("  Making a comparison test..\tOK")) << lines.join('|').toStdString();
    ASSERT_TRUE(lines.contains("Initiating new meas. seq...\tOK"))
        << lines.join('|').toStdString() << seen.toStdString();
    EXPECT_TRUE(seen.contains("Start New Measurement Sequence: The recorder is now in measurement mode\r"))
        << seen.toStdString();

    // F10 after the second start: measuring, the new sequence's measurements in a file of its own.
    const QDateTime secondAged = Age(sim, secondStart, taken);
    boxes = presenter->CallCount();
    ASSERT_TRUE(Connect(true));
    const QString again = BoxesFrom(boxes).join("\n---\n");
    EXPECT_TRUE(
        again.contains("Connection OK: The recorder is on-line!\rThe recorder was in measurement mode\r"))
        << again.toStdString();
    EXPECT_FALSE(again.contains("NOT STARTED")) << again.toStdString();
    const QString secondMid = Form().State.Files.MidFileName;
    EXPECT_NE(secondMid, firstMid);
    const QStringList secondRows = DataRows(secondMid.chopped(4) + ".DAT");
    ASSERT_GE(secondRows.size(), taken);
    EXPECT_TRUE(secondRows.front().contains(secondAged.toString("hh:mm:ss")))
        << secondRows.front().toStdString();

    // The earlier retrievals' data files are as they were.
    EXPECT_EQ(ReadFileBytes(presetDat), presetData);
    EXPECT_EQ(ReadFileBytes(firstDat), firstData);
    CloseProgram();
}

} // namespace
