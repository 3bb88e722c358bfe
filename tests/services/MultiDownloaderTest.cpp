// The downloader against a local server: verdicts, silent retries, questions, cancel, time-outs,
// and what reaches the callbacks and the done message.
#include "services/MultiDownloader.h"

#include "core/ExternalMessages.h"
#include "core/VornMessage.h"
#include "platform/AppError.h"
#include "support/ClosedPort.h"
#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkProxy>
#include <gtest/gtest.h>

namespace {

// Drives the decision after one download without any network. Below two counted failures the
// verdict is a retry with no question; at two, a silent run skips the file and any other run asks,
// except after a closed connection, which aborts. An aborted socket ends the run whatever the
// status or counter.
TEST(CheckDownloadResult, VerdictTable) {
    struct Case {
        // Socket is -1 in the rows where the server answered with a failure status. Status 0 with
        // socket 0 is a connection closed without an answer, and 200 with socket 0 is success.
        int Status, Socket, Counter;
        bool Silent;
        int Answer; // of the question, when asked
        TDownloadVerdict Verdict;
        // Only a retry without a question raises the counter: 404 at 1 gives Retry and 2. IDRETRY
        // at 2 leaves it at 2, so a further failure asks again at once.
        int CounterAfter;
        const char* Caption; // "" when no question
        const char* Text;
    };
    using V = TDownloadVerdict;
    const Case cases[] = {
        {200, 0, 2, false, 0, V::Done, 2, "", ""},
        {200, 10038, 0, false, 0, V::Abort, 0, "", ""}, // aborted: at once
        {0, 10038, 0, true, 0, V::Abort, 0, "", ""},
        {404, -1, 0, false, 0, V::Retry, 1, "", ""},
        {404, -1, 1, false, 0, V::Retry, 2, "", ""},
        {404, -1, 2, true, 0, V::Skip, 2, "", ""},
        {404, -1, 2, false, IDRETRY, V::Retry, 2, "Invalid URL", "The URL provided is incorrect, or the file has been moved"},
        {301, -1, 2, false, IDIGNORE, V::Skip, 2, "Invalid URL", "The URL provided is incorrect, or the file has been moved"},
        {10002, -1, 2, false, IDABORT, V::Abort, 2, "Invalid data", "Data sent to server was either wrong or corrupted"},
        {10100, -1, 2, false, IDABORT, V::Abort, 2, "Banned", "You have been temporarily banned from the server"},
        {500, -1, 2, false, IDIGNORE, V::Skip, 2, "Unknown error occured", "Unable to complete requested operation"},
        {0, 10060, 2, false, IDRETRY, V::Retry, 2, "Update file error", "Operation timed out"},
        {0, 11001, 2, false, IDIGNORE, V::Skip, 2, "Update file error", "Host not found"},
        {0, 10061, 2, false, IDABORT, V::Abort, 2, "Update file error", "Internet connection failed"},
        {0, 0, 2, false, 0, V::Abort, 2, "", ""}, // a closed connection after the retries
        {0, 0, 0, false, 0, V::Retry, 1, "", ""},
    };
    for (const Case& c : cases) {
        rDownloadResult2 r;
        r.HttpStatus = c.Status;
        r.SocketError = c.Socket;
        // The call changes the counter in place, so it gets a copy and the table row stays as it
        // was.
        int counter = c.Counter;
        QString caption, text;
        // Caption and text stay empty unless the question is asked, so the rows with "" also check
        // that nobody was asked.
        const V v = CheckDownloadResult(r, counter, c.Silent, [&](const QString& Caption, const QString& Text) {
            caption = Caption;
            text = Text;
            return c.Answer;
        });
        const std::string what = std::to_string(c.Status) + "/" + std::to_string(c.Socket) + "/" + std::to_string(c.Counter);
        EXPECT_EQ(v, c.Verdict) << what;
        EXPECT_EQ(counter, c.CounterAfter) << what;
        EXPECT_EQ(caption.toStdString(), c.Caption) << what;
        EXPECT_EQ(text.toStdString(), c.Text) << what;
    }
}

// Runs real downloads against a local server. group() builds a group whose callback records into
// received, and run() starts the downloader, waits for it and delivers the done message. The tests
// look at received and questions after the wait has returned, which is why they read them without
// the mutex.
class MultiDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Requests to the local server must go straight there, not through a proxy set for the
        // application.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Connect and read time-outs a loaded machine does not reach: the server is on a thread
        // of this process (a test of the time-out itself sets short ones).
        tMultiDownloader::SetTimeouts(60000, 60000);
        tExternalMessages::RegisterMessage("Test_Done", [this](const QVariant& v) {
            done = v.toString();
            ++doneCount;
        });
    }
    void TearDown() override {
        // The handler captures this fixture and must be gone before the fixture is destroyed.
        tExternalMessages::UnregisterMessage("Test_Done");
        tMultiDownloader::ResetTimeouts();
    }

    struct Received {
        QString Name;
        // Tells a null pointer from empty contents: a skipped file arrives without data, a
        // downloaded empty file with data of length 0.
        bool HasData;
        QByteArray Data;
        int32_t Id;
    };
    X group(const QStringList& Files, const QString& Base = {}) {
        X g;
        g.Title = "Group";
        g.BaseUrl = Base.isEmpty() ? server.Address() + "/updates/" : Base;
        g.Files = Files;
        // Ids start again at 100 in each group: the second file of a group gets 101.
        for (qsizetype i = 0; i < Files.size(); ++i)
            g.Ids.push_back(static_cast<int32_t>(100 + i));
        g.Callback = [this](const QByteArray* Data, const QString& Name, int32_t Id) {
            QMutexLocker lock(&mutex);
            received.push_back({Name, Data != nullptr, Data ? *Data : QByteArray(), Id});
        };
        g.EncodeSpaces = true;
        return g;
    }
    // Runs to the end; the done message is delivered.
    QString run(Xray Groups, bool Silent, TDownloadQuestion Ask = {}) {
        tMultiDownloader d("Test", "Test_Done", Silent, std::move(Groups));
        // Set before start() so that the first failure already finds it. Without an Ask the answer
        // is IDABORT, so an unexpected question ends the run as "Update canceled" and is also kept
        // in questions.
        d.SetQuestion([this, Ask](const QString& Caption, const QString& Text) {
            questions << Caption + " | " + Text;
            return Ask ? Ask(Caption, Text) : IDABORT;
        });
        d.start();
        EXPECT_TRUE(d.wait(20000));
        // The wait does not run this thread's event loop; the done message arrives when the
        // pending events are processed here.
        QCoreApplication::processEvents();
        // The count is not reset between runs, so a test can call run() only once.
        EXPECT_EQ(doneCount, 1);
        return d.ErrorText();
    }

    LocalHttpServer server;
    QMutex mutex;
    std::vector<Received> received;
    QStringList questions;
    // A successful run sends an empty text; this start value keeps that apart from no message at
    // all.
    QString done = "(none)";
    int doneCount = 0;
};

TEST_F(MultiDownloaderTest, FilesOfEveryGroupReachTheirCallbacksInOrder) {
    server.Set("/updates/a.txt", LocalHttpServer::Ok("alpha"));
    server.Set("/updates/b%20c.txt", LocalHttpServer::Ok("beta"));
    server.Set("/other/d.txt", LocalHttpServer::Ok(""));
    // The second group has its own base address, so d.txt is fetched from /other/ and not from
    // /updates/.
    EXPECT_EQ(run({group({"a.txt", "b c.txt"}), group({"d.txt"}, server.Address() + "/other/")}, false), "");
    EXPECT_EQ(done, "");
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].Name, "a.txt");
    EXPECT_EQ(received[0].Data, "alpha");
    EXPECT_EQ(received[0].Id, 100);
    EXPECT_EQ(received[1].Name, "b c.txt"); // requested as "b%20c.txt"
    EXPECT_EQ(received[1].Data, "beta");
    EXPECT_EQ(received[1].Id, 101);
    // An empty body is still a successful download and must not look like a skipped file.
    EXPECT_TRUE(received[2].HasData);
    EXPECT_TRUE(received[2].Data.isEmpty());
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Headers.value("accept"), "text/html, */*");
    EXPECT_EQ(requests[0].Headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(MultiDownloaderTest, A404IsRetriedTwiceSilentlyThenAskedAndRetryAsksAtTheNextFailure) {
    int asked = 0;
    // For missing.txt, tries 1 and 2 fail and are repeated without a question. Try 3 asks and gets
    // IDRETRY, try 4 asks again and gets IDIGNORE. That makes four requests and two questions.
    EXPECT_EQ(run({group({"missing.txt", "next.txt"})}, false,
                  [&](const QString&, const QString&) { return ++asked == 1 ? IDRETRY : IDIGNORE; }),
              "");
    // Three silent-free tries, then one more after Retry: the counter is not reset by a retry.
    EXPECT_EQ(server.RequestCount("/updates/missing.txt"), 4);
    const QString invalid = "Invalid URL | The URL provided is incorrect, or the file has been moved";
    EXPECT_EQ(questions, (QStringList{invalid, invalid, invalid})); // two for missing.txt, one for next.txt
    ASSERT_GE(received.size(), 1u);
    EXPECT_EQ(received[0].Name, "missing.txt");
    EXPECT_FALSE(received[0].HasData); // ignored: the callback without contents
    // The skip reset the counter: next.txt gets its own three tries before its question.
    EXPECT_EQ(server.RequestCount("/updates/next.txt"), 3);
}

TEST_F(MultiDownloaderTest, AbortEndsTheRunAsCanceled) {
    // No Ask is given, so the question after the third failure is answered with IDABORT. The run
    // stops there: a.txt is not requested, and missing.txt gets no callback either.
    EXPECT_EQ(run({group({"missing.txt", "a.txt"})}, false), "Update canceled");
    EXPECT_EQ(done, "Update canceled");
    EXPECT_EQ(server.RequestCount("/updates/a.txt"), 0);
    EXPECT_TRUE(received.empty());
}

TEST_F(MultiDownloaderTest, SilentRunOnAClosedPortSkipsEveryFile) {
    const ClosedPort closed;
    ASSERT_NE(closed.Port(), 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(closed.Port());
    // Skipped files are no error for the run as a whole: its text stays empty, and each file still
    // gets its callback, without contents.
    EXPECT_EQ(run({group({"a.txt", "b.txt"}, base)}, true), "");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[0].HasData);
    EXPECT_FALSE(received[1].HasData);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(MultiDownloaderTest, NoFilesEndsAtOnce) {
    // The done message is still sent once, which run() checks, although no connection is opened.
    EXPECT_EQ(run({group({}), group({})}, false), "");
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(MultiDownloaderTest, RedirectsAreNotFollowed) {
    LocalHttpServer::Response moved = LocalHttpServer::Status(301);
    moved.Headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere/a.txt")));
    server.Set("/updates/a.txt", moved);
    // The target would answer with contents, so a followed redirect would show up both in its
    // request count and in the received data. The 301 itself is handled as a failed download.
    server.Set("/elsewhere/a.txt", LocalHttpServer::Ok("evil"));
    EXPECT_EQ(run({group({"a.txt"})}, true), "");
    EXPECT_EQ(server.RequestCount("/elsewhere/a.txt"), 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].HasData);
}

TEST_F(MultiDownloaderTest, ACutBodyIsAFailedDownload) {
    LocalHttpServer::Response cut = LocalHttpServer::Ok(QByteArray(4000, 'x'));
    // The answer announces 4000 bytes and ends after 2000. The half that arrived must not reach
    // the callback as if it were the file.
    cut.CutAfter = 2000;
    server.Set("/updates/a.txt", cut);
    EXPECT_EQ(run({group({"a.txt"})}, false, [](const QString&, const QString&) { return IDIGNORE; }), "");
    EXPECT_EQ(questions, QStringList{"Update file error | Internet connection failed"});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].HasData);
}

TEST_F(MultiDownloaderTest, AThrowingCallbackEndsTheRunWithItsText) {
    server.Set("/updates/a.txt", LocalHttpServer::Ok("1"));
    server.Set("/updates/b.txt", LocalHttpServer::Ok("2"));
    X g = group({"a.txt", "b.txt"});
    // The exception does not escape the downloader: its text becomes both ErrorText() and the done
    // message, and the remaining file is not requested.
    g.Callback = [](const QByteArray*, const QString&, int32_t) -> void { throw AppError("list unreadable"); };
    EXPECT_EQ(run({g}, false), "list unreadable");
    EXPECT_EQ(done, "list unreadable");
    EXPECT_EQ(server.RequestCount("/updates/b.txt"), 0);
}

TEST_F(MultiDownloaderTest, DownloadFileResults) {
    LocalHttpServer::Response silent;
    silent.NeverAnswer = true;
    server.Set("/updates/silent.txt", silent);
    LocalHttpServer::Response closing;
    closing.CloseWithoutAnswer = true;
    server.Set("/updates/closed.txt", closing);
    // This downloader is never started. DownloadFile is called directly and runs on the test's
    // thread, so the raw result is seen before any retry or question.
    tMultiDownloader d("Test", "", false, {});
    // Short time-outs for the two requests that can only end by one: whichever way they end
    // on a loaded machine, what is checked holds.
    tMultiDownloader::SetTimeouts(500, 250);
    rDownloadResult2 r = d.DownloadFile(server.Address() + "/updates/", "silent.txt", false);
    EXPECT_EQ(r.SocketError, 10060);
    // An https base on a plain server: the handshake never completes (no certificate is ever
    // skipped), and nothing is asked in plain text.
    r = d.DownloadFile(QStringLiteral("https://127.0.0.1:%1/updates/").arg(server.Port()), "a.txt", false);
    // The handshake may end by a time-out or by an error, so no fixed code is expected, just not
    // 10038, which would mean an abort.
    EXPECT_GT(r.SocketError, 0);
    EXPECT_NE(r.SocketError, 10038);
    EXPECT_EQ(server.RequestCount("/updates/a.txt"), 0);
    // The remaining requests must end by what the server does; with the short limits a slow
    // machine could turn them into time-outs.
    tMultiDownloader::SetTimeouts(60000, 60000);
    r = d.DownloadFile(server.Address() + "/updates/", "closed.txt", false);
    // Both values 0 is the pair that CheckDownloadResult takes for a closed connection.
    EXPECT_EQ(r.SocketError, 0);
    EXPECT_EQ(r.HttpStatus, 0);
    r = d.DownloadFile(server.Address() + "/updates/", "none.txt", false);
    EXPECT_EQ(r.SocketError, -1);
    EXPECT_EQ(r.HttpStatus, 404);
    EXPECT_TRUE(r.Data.isEmpty());
    // A name that leaves the base is never requested.
    const int before = server.Requests().size();
    r = d.DownloadFile(server.Address() + "/updates/", "../secret", false);
    EXPECT_NE(r.SocketError, 0);
    EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(MultiDownloaderTest, CancelStopsTheFileInProgress) {
    LocalHttpServer::Response slow = LocalHttpServer::Ok("late");
    // The delay keeps the request open long enough for Cancel() to hit it in progress.
    slow.DelayMs = 400;
    server.Set("/updates/a.txt", slow);
    tMultiDownloader d("Test", "Test_Done", false, {group({"a.txt", "b.txt"})});
    d.start();
    QElapsedTimer t;
    t.start();
    // Cancelling before the request has reached the server would test a different case. The limit
    // keeps the loop from hanging if the request never comes.
    while (server.RequestCount("/updates/a.txt") == 0 && t.elapsed() < 60000)
        QThread::msleep(5);
    d.Cancel();
    ASSERT_TRUE(d.wait(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.ErrorText(), "Update canceled");
    EXPECT_EQ(done, "Update canceled");
    // A cancelled file gets no callback at all, unlike a skipped one, which gets a callback
    // without contents.
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(server.RequestCount("/updates/b.txt"), 0);
}

} // namespace
