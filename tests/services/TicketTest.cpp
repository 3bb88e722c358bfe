// Tickets: the compose rules, the archive built in memory and the transmission to a local server.
#include "services/SystemInfo.h"
#include "services/Ticket.h"
#include "services/TicketThread.h"

#include "support/ClosedPort.h"
#include "support/LocalTicketServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks tickets from the small rules up to the wire: first the functions that turn form choices
// into numbers, masks and texts, then the thread that zips a ticket and sends it. The sending
// tests share a fixture with a temporary folder and a local server. Its run() sets the server,
// starts the thread, waits for the end and returns the result: 1 when the ticket was accepted, -1
// when the server refused it, -2 when it could not connect. What arrived is then read from the
// server's list of tickets. Source folders are set on the thread before it starts.
TEST(Ticket, CategoriesBodyAndChoices) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TicketCategoryNumber(i), QString::number(i + 3));
    // The numbers are the index plus 3, so 0 to 4 give "3" to "7". Index -1, which a Qt combo box
    // reports when nothing is selected, falls back to "7", the number of the last category.
    EXPECT_EQ(TicketCategoryNumber(-1), "7");
    EXPECT_EQ(TicketCategories.value(1), "Recorder Setup (NMS)");

    EXPECT_EQ(TicketMessageBody("Other", "", {}), "Category: Other\r\r\r\rIncluded Files:");
    // Line breaks inside the typed text stay \n, while those the body adds are \r. Each file takes
    // a line of its own after the heading.
    EXPECT_EQ(TicketMessageBody("Communication", "line 1\nline 2", {"a.png (C:\\pics)", "b.txt (D:\\x)"}),
              "Category: Communication\r\rline 1\nline 2\r\rIncluded Files:\ra.png (C:\\pics)\rb.txt (D:\\x)");
    EXPECT_EQ(TicketFileListText("/data/pics/a.png"), "a.png (" + QDir::toNativeSeparators("/data/pics") + ")");

    struct Case {
        bool NoRecorder, HasSequence;
        uint8_t Mask, Preselected;
    };
    // Bit n of the mask allows choice n: 7 = 1 + 2 + 4 allows all three, 5 = 1 + 4 leaves out the
    // current sequence, 1 allows only "none". Without a recorder a sequence does not count. Choice
    // 1 is preselected when allowed, then 2, then 0.
    for (const Case& c : {Case{true, true, 1, 0}, Case{false, true, 7, 1}, Case{false, false, 5, 2}}) {
        EXPECT_EQ(TicketRecorderDataMask(c.NoRecorder, c.HasSequence), c.Mask);
        EXPECT_EQ(TicketPreselectedRecorderData(c.Mask), c.Preselected);
    }

    EXPECT_TRUE(ValidateTicketFields("a", "b", "c").Ok());
    // One call reports each empty field separately instead of stopping at the first, so the form
    // can mark them all together.
    const TTicketFieldCheck check = ValidateTicketFields("", "b", "");
    EXPECT_FALSE(check.Ok());
    EXPECT_TRUE(check.NameEmpty);
    EXPECT_FALSE(check.EmailEmpty);
    EXPECT_TRUE(check.SubjectEmpty);
}

// The address is trimmed before use, and one of blanks alone counts as not set, so the sentence
// never has a gap where the address would be.
TEST(Ticket, NotSentMessageNamesTheAddressOnlyWhenOneIsSet) {
    const QString kept = "/home/ann/.local/share/Pantrell/ticket.zip";
    const struct {
        QString address;
        QString text;
    } cases[] = {
        {"help@example.org",
         "Failed to send ticket!\rPlease email us at help@example.org and add the following file as attachement\r" + kept},
        {" help@example.org ",
         "Failed to send ticket!\rPlease email us at help@example.org and add the following file as attachement\r" + kept},
        {"", "Failed to send ticket!\rPlease email us and add the following file as attachement\r" + kept},
        {"  ", "Failed to send ticket!\rPlease email us and add the following file as attachement\r" + kept},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TicketNotSentMessage(c.address, kept), c.text) << '"' << c.address.toStdString() << '"';

    // The reason, when there is one, is a line of its own after the first.
    EXPECT_EQ(TicketNotSentMessage("help@example.org", kept, "Cannot connect to the ticket server: Connection refused"),
              "Failed to send ticket!\rCannot connect to the ticket server: Connection refused\r"
              "Please email us at help@example.org and add the following file as attachement\r" + kept);
    // A blank reason adds no line, just like no reason at all.
    EXPECT_EQ(TicketNotSentMessage("", kept, " "),
              "Failed to send ticket!\rPlease email us and add the following file as attachement\r" + kept);
}

// A text is written as a four-byte count, least significant byte first, followed by its UTF-16
// units in the same byte order. The count is of units, not characters: three characters here give
// 4, and so 8 bytes of text.
TEST(Ticket, CountedTextsAreUtf16Units) {
    QByteArray out;
    TTicketThread::WriteCountedWideString(out, QString::fromUtf8("A\xC3\xA9\xF0\x9D\x84\x9E")); // A, é, U+1D11E
    // Four units: 41 00, E9 00, and the pair D834 DD1E.
    EXPECT_EQ(out, QByteArray::fromHex("04000000" "4100" "e900" "34d8" "1edd"));
    // A null string still writes its count of zero; a reader that expects a count for each text
    // would otherwise lose its place.
    QByteArray empty;
    TTicketThread::WriteCountedWideString(empty, QString());
    EXPECT_EQ(empty, QByteArray::fromHex("00000000"));
}

TEST(Ticket, SystemInformationHasItsThreeSections) {
    QByteArray info;
    TPrintDebug::WriteSystemInfo(info);
    const QString text = QString::fromLatin1(info);
    EXPECT_TRUE(text.startsWith("[Application Settings]\r\nApplication: ")) << text.toStdString();
    // The keys include the line break before them, so each has to start a line. Those that span a
    // blank line and a section heading also fix which section follows which.
    for (const char* key : {"\r\nVersion: ", "\r\nCOM: ", "\r\nCurrentDir: ", "\r\nTypePath: ", "\r\nDataPath: ",
                            "\r\nUserDef: ", "\r\n\r\n[Logger Settings]\r\nType: ", "\r\nRecorder: ", "\r\nSequence: ",
                            "\r\nOnline: FALSE\r\n\r\n[Operating System]\r\n", "\r\nWin32Platform: ",
                            "\r\nWin32MajorVersion: ", "\r\nWin32CSDVersion: "})
        EXPECT_TRUE(text.contains(key)) << key;
    EXPECT_TRUE(text.endsWith("\r\n\r\n"));
    // With \r\n at each line end, two \n can never be neighbours, even around a blank line. A bare
    // \n\n would reveal a line ended in another way.
    EXPECT_FALSE(text.contains(QStringLiteral("\n\n")));
}

// Gives each test a fresh folder, server and status list. The threads are locals of the test
// bodies, so they are gone before the mutex and the list their handlers write to.
class TicketSendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The timeout is static and so shared by all ticket threads; it is set to 5000 again after
    // each test.
    void TearDown() override { TTicketThread::SetConnectTimeout(5000); }

    // A complete ticket that asks for no attachments. Tests switch on what they need, so the
    // archive holds only that.
    TTicket ticket() const {
        TTicket t;
        t.Name = "Ann";
        t.Email = "ann@example.org";
        t.Category = "5";
        t.Subject = "Data";
        t.Message = TicketMessageBody("Measurement Data", "Hello", {});
        return t;
    }
    // Runs the thread to its end; the statuses it posted are kept.
    int run(TTicketThread& t, quint16 Port) {
        t.SetServer("127.0.0.1", Port);
        // The direct connection runs the handler in the sending thread, hence the lock. A queued
        // one would not be delivered, because this thread sits in wait() and processes no events.
        QObject::connect(&t, &TAbortableThread::statusPosted, &t, [this](int Code, int Value) {
            QMutexLocker lock(&mutex);
            statuses.push_back({Code, Value});
        }, Qt::DirectConnection);
        t.start();
        EXPECT_TRUE(t.wait(20000));
        return t.Result();
    }
    // Creates missing folders on the way. The file is closed when the helper returns, so its bytes
    // are on disk before a thread reads them.
    void writeFile(const QString& Path, const QByteArray& Bytes) {
        QDir().mkpath(QFileInfo(Path).path());
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }

    QTemporaryDir dir;
    LocalTicketServer server;
    QMutex mutex;
    std::vector<std::pair<int, int>> statuses;
};

TEST_F(TicketSendTest, TicketArrivesWithItsTextsAndArchive) {
    TTicket t = ticket();
    t.Name = QString::fromUtf8("Ann \xF0\x9D\x84\x9E");
    t.IncludeScreenshot = true;
    t.IncludeSystemInfo = true;
    writeFile(dir.filePath("a/x.txt"), "first");
    writeFile(dir.filePath("b/x.txt"), "second");
    // gone.txt is never created: a file that has vanished since it was chosen is left out, and the
    // ticket is still sent.
    t.OtherFiles = {dir.filePath("a/x.txt"), dir.filePath("b/x.txt"), dir.filePath("gone.txt")};
    TTicketThread thread(t, "[Application Settings]\r\n", "\xFF\xD8\xFF jpeg");
    EXPECT_EQ(run(thread, server.Port()), 1);
    const auto tickets = server.Tickets();
    ASSERT_EQ(tickets.size(), 1);
    const auto& got = tickets[0];
    // The five texts travel in a fixed order: name, email, category number, subject, message.
    EXPECT_EQ(got.Texts, (QStringList{t.Name, t.Email, "5", "Data", t.Message}));
    EXPECT_EQ(got.Counts.value(0), 6u); // "Ann " and a surrogate pair
    EXPECT_EQ(got.Length, static_cast<quint64>(got.Payload.size()));
    ASSERT_TRUE(got.ZipOpened);
    // Entry names as libzip reads them: folder, "/", file name (a backslash would unpack
    // elsewhere as one file named "Files\x.txt").
    EXPECT_EQ(got.Entries, (QStringList{"ScreenShot.jpg", "SystemInfo.txt", "Files/x.txt", "Files/x (2).txt"}));
    EXPECT_EQ(got.Contents.value("Files/x (2).txt"), "second");
    EXPECT_EQ(got.Contents.value("ScreenShot.jpg"), "\xFF\xD8\xFF jpeg");
    // The thread keeps the very bytes it sent, which is what allows them to be saved when sending
    // fails.
    EXPECT_EQ(thread.Zip(), got.Zip);

    // The statuses: compressing reaches its maximum of 6, then connecting, transmitting,
    // waiting, and the result.
    int steps = 0;
    std::size_t i = 0;
    ASSERT_FALSE(statuses.empty());
    // A status is a code and a value: the first one announces 6 as the maximum of the compressing
    // phase.
    EXPECT_EQ(statuses[0], std::make_pair(1, 6));
    // Adds up the values of the steps, not their number. The loop stops at the first other status,
    // and i then points at the connecting one.
    for (i = 1; i < statuses.size() && statuses[i].first == TicketStep; ++i)
        steps += statuses[i].second;
    EXPECT_EQ(steps, 6);
    ASSERT_LT(i, statuses.size());
    EXPECT_EQ(statuses[i], std::make_pair(2, 1));
    // Transmission may report any number of amounts on the way, so only the one equal to the full
    // length is looked for.
    bool transmitting = false;
    for (const auto& s : statuses)
        transmitting = transmitting || (s.first == TicketTransmitting && s.second == static_cast<int>(got.Length));
    EXPECT_TRUE(transmitting);
    // Code 0 comes last and carries the same result that run() returned.
    EXPECT_EQ(statuses.back(), std::make_pair(0, 1));
}

TEST_F(TicketSendTest, LengthIsEightBytesMostSignificantFirst) {
    // Payload: five counts (20 bytes), 129 units of name (258 bytes), an empty archive (22 bytes) = 300.
    TTicket t;
    // 129 units push the total past 255, so the length needs two bytes and a wrong byte order
    // would be seen.
    t.Name = QString(129, u'n');
    TTicketThread thread(t, {}, {});
    EXPECT_EQ(run(thread, server.Port()), 1);
    ASSERT_EQ(server.Tickets().size(), 1);
    const auto got = server.Tickets()[0];
    // 300 = 1 * 256 + 44, so the last two bytes are 01 2c. This is the opposite order to the
    // counts of the texts, which start with the least significant byte.
    EXPECT_EQ(got.Header, QByteArray::fromHex("000000000000012c"));
    EXPECT_TRUE(got.ZipOpened);
    EXPECT_TRUE(got.Entries.isEmpty());
}

TEST_F(TicketSendTest, RecorderDataTakesTheSequencesFiles) {
    const QString data = dir.filePath("data");
    for (const char* n : {"M1234.RIT", "M1234.INI", "5M1234.DAT", "5M1234.MIT", "15M1234.DAT", "2-5M1234.DAT",
                          "25M1234.DAT", "5M9999.DAT", "notes.txt"})
        writeFile(data + "/" + n, n);
    // Choice 1 takes the recorder's own files first and then those of sequence 5, including the
    // copy "2-5M1234.DAT". 25M1234 belongs to sequence 25, although its name also contains
    // "5M1234".
    EXPECT_EQ(TTicketThread::RecorderFileNames(data, "M1234", 5, 1),
              (QStringList{"M1234.INI", "M1234.RIT", "2-5M1234.DAT", "5M1234.DAT", "5M1234.MIT"}));
    // Choice 2 takes the files of all sequences of this recorder in one list ordered by name, so
    // the recorder's own files come after those that start with a digit. Files of M9999 and
    // notes.txt stay out of both.
    EXPECT_EQ(TTicketThread::RecorderFileNames(data, "M1234", 5, 2),
              (QStringList{"15M1234.DAT", "2-5M1234.DAT", "25M1234.DAT", "5M1234.DAT", "5M1234.MIT", "M1234.INI",
                           "M1234.RIT"}));
    EXPECT_TRUE(TTicketThread::RecorderFileNames(data, "M1234", 5, 0).isEmpty());

    TTicket t = ticket();
    t.RecorderData = 1;
    t.IncludeLog = true;
    t.IncludeIni = true;
    writeFile(dir.filePath("log/app.log"), "log");
    writeFile(dir.filePath("prog/Pantrell.ini"), "ini");
    writeFile(dir.filePath("type/M1234.INI"), "rec");
    TTicketThread thread(t, {}, {});
    // In order: log, program, type and data folder, then the recorder's name and the sequence
    // number.
    thread.SetSources({dir.filePath("log"), dir.filePath("prog"), dir.filePath("type"), data, "M1234", 5});
    EXPECT_EQ(run(thread, server.Port()), 1);
    ASSERT_EQ(server.Tickets().size(), 1);
    // Each source has its own folder in the archive, so the M1234.INI from the type folder and the
    // one from the data folder do not collide.
    EXPECT_EQ(server.Tickets()[0].Entries,
              (QStringList{"LOG/app.log", "INI/Pantrell.ini", "Recorder INI/M1234.INI", "Recorder/M1234.INI",
                           "Recorder/M1234.RIT", "Recorder/2-5M1234.DAT", "Recorder/5M1234.DAT",
                           "Recorder/5M1234.MIT"}));
}

// "Current Recorder Sequence" of recorder M1234, sequence 5: the recorder's own files, the
// sequence's files and their copies (kept "n#", numbered "n-", the connect's "x"), never those
// of sequences 15 or 25 nor of another recorder.
TEST_F(TicketSendTest, CurrentSequenceTakesItsCopiesAndNoOtherSequence) {
    const QString data = dir.filePath("seq");
    // What stands before the recorder's name decides. In "1#15M1234.DAD" the number after the copy
    // mark is 15, not 5, and "55M1234.DAT" is sequence 55. An unknown prefix such as "y", a longer
    // recorder name or a missing extension also rules a file out.
    const struct {
        const char* name;
        bool taken;
    } files[]{{"M1234.RID", true},     {"5M1234.DAT", true},     {"1#5M1234.DAD", true},
              {"2#5M1234.MIT", true},  {"x5M1234.MED", true},    {"X5M1234.MRD", true},
              {"3-5M1234.CIT", true},  {"15M1234.DAT", false},   {"25M1234.MIT", false},
              {"1#15M1234.DAD", false}, {"x15M1234.MED", false}, {"x25M1234.MRD", false},
              {"5M12345.DAT", false},  {"55M1234.DAT", false},   {"y5M1234.DAT", false},
              {"5M1234", false},       {"5M9999.DAT", false},    {"notes.txt", false}};
    QStringList expected;
    for (const auto& f : files) {
        writeFile(data + "/" + f.name, f.name);
        if (f.taken)
            expected << f.name;
    }
    QStringList names = TTicketThread::RecorderFileNames(data, "M1234", 5, 1);
    // The recorder's own files first.
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "M1234.RID");
    // Only the place of the recorder's own file is fixed here, so both lists are sorted before
    // they are compared.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

// Only files the folders hold themselves: a link to a file elsewhere (here one standing for a
// system file), a link with a recorder's file name, a folder and what it holds stay out.
TEST_F(TicketSendTest, LinksAndSubFoldersStayOutOfTheArchive) {
    // The link target exists and can be read, so the links below are left out for being links and
    // not for being broken.
    const QString outside = dir.filePath("system/passwd");
    writeFile(outside, "secret");
    const QString data = dir.filePath("data");
    const QString logs = dir.filePath("log");
    writeFile(data + "/5M1234.DAT", "data");
    // The folder's own name fits the pattern of sequence 5 and so does the file in it; neither may
    // be taken.
    writeFile(data + "/5M1234.SUB/5M1234.DAT", "nested");
    writeFile(logs + "/app.log", "log");
    // The link names fit as well: one as a recorder file, one as a copy of sequence 5, one as a
    // log. Selecting by name alone would let them in.
    ASSERT_TRUE(QFile::link(outside, data + "/M1234.RIT"));
    ASSERT_TRUE(QFile::link(outside, data + "/x5M1234.MED"));
    ASSERT_TRUE(QFile::link(outside, logs + "/system.log"));

    EXPECT_EQ(TTicketThread::RecorderFileNames(data, "M1234", 5, 1), QStringList{"5M1234.DAT"});
    EXPECT_EQ(TTicketThread::RecorderFileNames(data, "M1234", 5, 2), QStringList{"5M1234.DAT"});

    TTicket t = ticket();
    t.RecorderData = 2;
    t.IncludeLog = true;
    TTicketThread thread(t, {}, {});
    thread.SetSources({logs, {}, {}, data, "M1234", 5});
    EXPECT_EQ(run(thread, server.Port()), 1);
    ASSERT_EQ(server.Tickets().size(), 1);
    EXPECT_EQ(server.Tickets()[0].Entries, (QStringList{"LOG/app.log", "Recorder/5M1234.DAT"}));
}

// A refusal by the server gives -1, while an unreachable or missing server gives -2. The archive
// is still there after the refusal and can be saved.
TEST_F(TicketSendTest, FailuresKeepTheArchive) {
    server.Reply = 7;
    TTicketThread refused(ticket(), "info", {});
    EXPECT_EQ(run(refused, server.Port()), -1);
    EXPECT_FALSE(refused.Zip().isEmpty());

    const ClosedPort closed;
    ASSERT_NE(closed.Port(), 0);
    const quint16 port = closed.Port();
    TTicketThread unreachable(ticket(), {}, {});
    EXPECT_EQ(run(unreachable, port), -2);

    TTicketThread noHost(ticket(), {}, {});
    noHost.SetServer("", 9060);
    noHost.start();
    ASSERT_TRUE(noHost.wait(5000));
    EXPECT_EQ(noHost.Result(), -2);

    const QString file = dir.filePath("ticket.zip");
    EXPECT_TRUE(refused.SaveZip(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), refused.Zip());
    QString error;
    // SaveZip does not create missing folders: it returns false and fills in the error text.
    EXPECT_FALSE(refused.SaveZip(dir.filePath("no/such/folder/ticket.zip"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Starts the thread directly, since run() would block until the thread ends and the abort has to
// come from here in the meantime.
TEST_F(TicketSendTest, CancelEndsAWaitForAReplyPromptly) {
    server.NeverReply = true;
    TTicketThread thread(ticket(), {}, {});
    thread.SetServer("127.0.0.1", server.Port());
    thread.start();
    QElapsedTimer t;
    t.start();
    // Once the server lists the ticket, all of it has arrived and only the reply is outstanding,
    // so the abort below hits that wait.
    while (server.Tickets().isEmpty() && t.elapsed() < 60000)
        QThread::msleep(10);
    ASSERT_EQ(server.Tickets().size(), 1);
    // The wait for the reply has no time limit: only the abort ends it.
    thread.Abort();
    ASSERT_TRUE(thread.wait(60000));
    // An aborted ticket ends with -2, the same result as one that could not connect.
    EXPECT_EQ(thread.Result(), -2);
}

} // namespace
