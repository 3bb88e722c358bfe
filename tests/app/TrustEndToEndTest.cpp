// What a user can meet of the retrieval's and the reconversion's trust in their own files,
// through the real window against recorder-sim on a pseudo-terminal: a sequence started through
// the window on a firmware that starts on a whole minute, retrieved and then reconverted to the
// same rows; a hostile commit record beside the measurement that the next retrieval does not
// follow, with a box that says what to do, and the retrieval that works once the record is moved
// away as the box says; a FIFO at the record's name that neither the retrieval nor the
// reconversion waits on; a link at the download's .part and a FIFO in the raw file's place,
// each named in its box. One scenario, step by step; only the simulator's sequence is aged
// instead of waiting for the start.
#include "app/ui/Main.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "core/CurrentLogger.h"
#include "recorder/Recorder.h"
#include "sequence/ui/DateTimeConfigFrame.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "sequence/ui/NMS.h"
#include "support/HangGuard.h"
#include "support/ModalAnswers.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Every regular file below Folder with its bytes.
std::map<QString, QByteArray> FilesBelow(const QString& Folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
            files[path] = ReadFileBytes(path);
    }
    return files;
}

class TrustEndToEndTest : public WindowTest {};

TEST_F(TrustEndToEndTest, ReconversionStampsTheRetrievalsRowsAndCommitRecordsAreCheckedThroughTheWindow) {
    // Model 16 at firmware 3 starts its sequence on the whole minute after the initiation and
    // the delay; the program initiates at the PC's second, so the two are apart.
    SimProcess sim({"--preset", "measuring", "--model", "16", "--firmware", "3", "--serial", "1234"});
    const QString port = QString::fromStdString(sim.Path());
    ASSERT_FALSE(port.isEmpty());
    OpenProgram(port, static_cast<TLoggerType>(16));
    ASSERT_FALSE(HasFatalFailure());

    // 1. F10, "Retrieve recorder data?" Yes (the preset's memory); Edit > New Measurement Seq. Def. > Single
    // > OK on the proposed start; Recorder > Start New Measurement Sequence, answered OK.
    Connect(true);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    const QDateTime start = DefineSingleSequence();
    ASSERT_TRUE(start.isValid());
    QAction* startItem = Item({"Recorder1"}, "StartNewMeasSeq1");
    ASSERT_TRUE(startItem->isEnabled());
    startItem->trigger();
    auto* startWindow = Form().findChild<TNMSForm*>(QStringLiteral("NMSForm"));
    ASSERT_NE(startWindow, nullptr);
    ASSERT_TRUE(startWindow->Lines().contains("Initiating new meas. seq...\tOK"))
        << startWindow->Lines().join('|').toStdString() << BoxesFrom(0).join("\n---\n").toStdString();

    // The sequence aged past its start by whole minutes, two or more of them measured.
    const qint64 wait = (QDateTime::currentDateTime().secsTo(start) + 150 + 59) / 60 * 60;
    const std::string aged = sim.AgeSequence(static_cast<int>(wait));
    ASSERT_EQ(aged.rfind("start ", 0), 0u) << aged;

    // 2. F10, "Retrieve recorder data?" Yes: the new sequence's data file; its first row on the
    // aged start, a whole minute.
    Connect(true);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    const QString mid = Form().State.Files.MidFileName;
    const QString folder = QFileInfo(mid).absolutePath();
    const QString name = QFileInfo(mid).completeBaseName();
    const QString base = folder + "/" + name;
    const QStringList retrieved = DataRows(base + ".DAT");
    ASSERT_GE(retrieved.size(), 2);
    const QString agedStart =
        QDateTime::fromString(QString::fromStdString(aged.substr(6, 19)), "dd.MM.yyyy hh:mm:ss")
            .toString("hh:mm:ss");
    EXPECT_TRUE(agedStart.endsWith(":00")) << aged;
    EXPECT_TRUE(retrieved.front().contains(agedStart)) << retrieved.front().toStdString() << " / " << aged;

    // 3. File > Reconvert Data > Current: the same rows, stamp for stamp.
    std::size_t boxes = presenter->CallCount();
    ReconvertCurrent();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(BoxesFrom(boxes), QStringList());
    const QStringList reconverted = DataRows(base + ".DAT");
    ASSERT_EQ(reconverted.size(), retrieved.size());
    for (qsizetype i = 0; i < retrieved.size(); ++i)
        ASSERT_EQ(reconverted[i].toStdString(), retrieved[i].toStdString()) << "row " << i + 1;
    // On a real display the window after the reconversion is kept as a picture.
    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    if (!artifacts.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(artifacts));
        EXPECT_TRUE(Form().grab().save(artifacts + "/trust-check-reconverted.png"));
    }

    // 4. A hostile commit record beside the measurement, whole and with its checksum, naming a
    // file outside the folder as the source of one of the measurement's names.
    const QString outside = QDir::cleanPath(folder + "/../../outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QByteArray victimBytes = "the user's own file\n";
    WriteFileBytes(outside + "/victim.txt", victimBytes);
    const QString record = base + ".~commit";
    const QByteArray body = "commit record 4\nkind replace\n../../outside/victim.txt\t" + name.toLatin1() +
                            ".ZZZ\t\t" + QByteArray::number(victimBytes.size()) + '\t' +
                            QCryptographicHash::hash(victimBytes, QCryptographicHash::Sha256).toHex() +
                            "\t\t\nend\n";
    WriteFileBytes(record, body + "checksum " +
                               QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "\n");
    const std::map<QString, QByteArray> before = FilesBelow(folder);

    // Recorder > Retrieve Data: nothing retrieved, nothing changed, and the box says why and
    // how to go on.
    boxes = presenter->CallCount();
    RetrieveAgain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ReadFileBytes(outside + "/victim.txt"), victimBytes);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{"victim.txt"});
    EXPECT_TRUE(FilesBelow(folder) == before) << "a file of the measurement's folder changed";
    const QString refused = "File handle error: " + record +
                            " was not followed: it names a file that is not one of the measurement's.\r" +
                            "No data file of the measurement " + base + " was changed.\r" +
                            "To go on, check the files of " + base + ", then move " + record +
                            " out of its folder and try again.\r" + "No data was retrieved";
    const QStringList seen = BoxesFrom(boxes);
    EXPECT_TRUE(seen.contains(refused)) << seen.join("\n---\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/1#" + name + ".DAD"));

    // The record moved out of the folder, as the box says: the retrieval keeps the earlier raw
    // file under its number and converts the same rows.
    ASSERT_TRUE(QFile::rename(record, dir.filePath("moved.~commit")));
    if (!CurrentRecorder().RecorderOnline)
        Connect(false);
    boxes = presenter->CallCount();
    RetrieveAgain();
    ASSERT_FALSE(HasFatalFailure());
    for (const QString& box : BoxesFrom(boxes))
        EXPECT_FALSE(box.startsWith("File handle error")) << box.toStdString();
    EXPECT_EQ(ReadFileBytes(folder + "/1#" + name + ".DAD"), before.at(base + ".DAD"));
    EXPECT_EQ(DataRows(base + ".DAT").mid(0, retrieved.size()), retrieved);
    EXPECT_EQ(ReadFileBytes(outside + "/victim.txt"), victimBytes);

    // 5. A FIFO at the record's name: no reader would ever come, so opening it to read would
    // wait for good. The retrieval and the reconversion refuse it at once, each with its box.
    ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
    const std::map<QString, QByteArray> beforeFifo = FilesBelow(folder);
    const QString fifoRefused = record + " was not followed: it is not a regular file.\r" +
                                "No data file of the measurement " + base + " was changed.\r";
    boxes = presenter->CallCount();
    {
        HangGuard guard("the retrieval with a FIFO as its commit record");
        RetrieveAgain();
    }
    ASSERT_FALSE(HasFatalFailure());
    QString fifoBoxes = BoxesFrom(boxes).join("\n---\n");
    EXPECT_TRUE(fifoBoxes.contains("File handle error: " + fifoRefused)) << fifoBoxes.toStdString();
    EXPECT_TRUE(FilesBelow(folder) == beforeFifo) << "a file of the measurement's folder changed";

    boxes = presenter->CallCount();
    {
        HangGuard guard("the reconversion with a FIFO as its commit record");
        ReconvertCurrent();
    }
    ASSERT_FALSE(HasFatalFailure());
    fifoBoxes = BoxesFrom(boxes).join("\n---\n");
    EXPECT_TRUE(fifoBoxes.contains("File handle error: " + fifoRefused)) << fifoBoxes.toStdString();
    EXPECT_TRUE(FilesBelow(folder) == beforeFifo) << "a file of the measurement's folder changed";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(record).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left where it is";
    QFile::remove(record);

    // 6. A link to the user's file outside at the download's .part: Recorder > Retrieve Data
    // writes nothing through it and moves nothing to a number; the box names the .part.
    const QString part = base + ".DAD.part";
    ASSERT_TRUE(QFile::link(outside + "/victim.txt", part));
    const std::map<QString, QByteArray> beforeLink = FilesBelow(folder);
    if (!CurrentRecorder().RecorderOnline)
        Connect(false);
    boxes = presenter->CallCount();
    RetrieveAgain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ReadFileBytes(outside + "/victim.txt"), victimBytes);
    EXPECT_TRUE(FilesBelow(folder) == beforeLink) << "a file of the measurement's folder changed";
    const QString linkRefused =
        "File handle error: " + part +
        ": it is a symbolic link\rRemove or rename it and retrieve again\rNo data was retrieved";
    EXPECT_TRUE(BoxesFrom(boxes).contains(linkRefused)) << BoxesFrom(boxes).join("\n---\n").toStdString();
    QFile::remove(part);

    // 7. A FIFO in the raw file's place: File > Reconvert Data > Current does not wait on it,
    // and its box names the file.
    const QString dad = base + ".DAD";
    const QByteArray dadBytes = ReadFileBytes(dad);
    ASSERT_TRUE(QFile::remove(dad));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dad).constData(), 0600), 0);
    boxes = presenter->CallCount();
    {
        HangGuard guard("the reconversion with a FIFO as its raw file");
        ReconvertCurrent();
    }
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(BoxesFrom(boxes).join("\n").contains(dad + "\": it is a FIFO (named pipe)"))
        << BoxesFrom(boxes).join("\n---\n").toStdString();
    QFile::remove(dad);
    WriteFileBytes(dad, dadBytes);
    CloseProgram();
}

} // namespace
