/*
 * Fetches the files of the groups one by one on a worker thread and hands each result to the
 * group's callback. For each file run() calls DownloadFile, which reports failures in its result,
 * and CheckDownloadResult turns that result into done, retry, skip or abort. Progress is published
 * through atomics, while the file name and the error text are guarded by the mutex, so a window on
 * another thread can poll both. Cancelling only sets a flag, which DownloadFile checks before a
 * request and on a timer during it.
 */
#include "services/MultiDownloader.h"

#include "core/ExternalMessages.h"
#include "core/VornMessage.h"
#include "platform/AppError.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int DefaultConnectMs = 3000;
constexpr int DefaultReadMs = 2000;
// Atomic because the setters may run on one thread while a download on another reads the values at
// each poll.
std::atomic<int> connectMs{DefaultConnectMs};
std::atomic<int> readMs{DefaultReadMs};

tMultiDownloader::TWindowFactory& windowFactory() {
    // Built on first use, so it exists even when a factory is registered during static
    // initialisation.
    static tMultiDownloader::TWindowFactory f;
    return f;
}

// Winsock error numbers used as plain codes: DownloadFile translates Qt's errors into them and
// CheckDownloadResult chooses the verdict and the message by them.
constexpr int SocketAborted = 10038;
constexpr int SocketTimedOut = 10060;
constexpr int SocketHostNotFound = 11001;
constexpr int SocketRefused = 10061;
constexpr int SocketReset = 10054;

// The request may not leave the configured base: same scheme, host and port, path below it.
bool underBase(const QUrl& Base, const QUrl& Url) {
    // The prefix test relies on the base path ending with "/"; otherwise "/up" would also accept
    // "/upload/a".
    return Url.isValid() && Url.scheme() == Base.scheme() && Url.host() == Base.host() &&
           Url.port() == Base.port() && Url.path().startsWith(Base.path());
}

} // namespace

// Works from the certain cases to the doubtful ones. With Counter at 0, the first failure makes it
// 1 and the second makes it 2, both giving Retry; the third is skipped when Silent and otherwise
// goes to the user. A Retry chosen by the user leaves Counter at 2, so the next failure of that
// file asks again at once.
TDownloadVerdict CheckDownloadResult(const rDownloadResult2& Result, int& Counter, bool Silent,
                                     const TDownloadQuestion& Ask) {
    if (Result.HttpStatus == 200 && Result.SocketError == 0)
        return TDownloadVerdict::Done;
    // Tested before the counter, so that a cancelled request is not retried.
    if (Result.SocketError == SocketAborted)
        return TDownloadVerdict::Abort;
    if (Counter < 2) {
        ++Counter;
        return TDownloadVerdict::Retry;
    }
    if (Silent)
        return TDownloadVerdict::Skip;
    QString caption;
    QString text;
    // A SocketError of -1 is not a connection failure; it goes to the else branch, where the HTTP
    // status selects the text.
    if (Result.SocketError >= 1) {
        caption = QStringLiteral("Update file error");
        text = Result.SocketError == SocketTimedOut       ? QStringLiteral("Operation timed out")
               : Result.SocketError == SocketHostNotFound ? QStringLiteral("Host not found")
                                                          : QStringLiteral("Internet connection failed");
    } else {
        switch (Result.HttpStatus) {
        // No status and no socket error is how DownloadFile reports a connection closed without a
        // response; it aborts without asking.
        case 0:
            return TDownloadVerdict::Abort;
        case 301:
        case 404:
            caption = QStringLiteral("Invalid URL");
            text = QStringLiteral("The URL provided is incorrect, or the file has been moved");
            break;
        case 10002:
            caption = QStringLiteral("Invalid data");
            text = QStringLiteral("Data sent to server was either wrong or corrupted");
            break;
        case 10100:
            caption = QStringLiteral("Banned");
            text = QStringLiteral("You have been temporarily banned from the server");
            break;
        default:
            caption = QStringLiteral("Unknown error occured");
            text = QStringLiteral("Unable to complete requested operation");
            break;
        }
    }
    // With no question set, the answer counts as abort, as does any answer other than retry or
    // ignore.
    switch (Ask ? Ask(caption, text) : IDABORT) {
    case IDRETRY:
        return TDownloadVerdict::Retry;
    case IDIGNORE:
        return TDownloadVerdict::Skip;
    default:
        return TDownloadVerdict::Abort;
    }
}

int AskDownloadQuestion(const QString& Caption, const QString& Text) {
    return ThreadSafeMessageBox(Caption, Text, MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SETFOREGROUND, true);
}

tMultiDownloader::tMultiDownloader(const QString& Caption, const QString& DoneMessage, bool Silent, Xray Groups)
    : caption_(Caption), doneMessage_(DoneMessage), silent_(Silent), groups_(std::move(Groups)),
      ask_(AskDownloadQuestion) {
    // Counted once before the thread starts; the total does not change afterwards.
    int total = 0;
    for (const X& g : groups_)
        total += static_cast<int>(g.Files.size());
    total_.store(total);
}

tMultiDownloader::~tMultiDownloader() {
    // run() uses the members, so they must outlive it: the flag makes it stop early and wait()
    // blocks until it has returned.
    cancel_.store(true);
    wait();
}

QStringList tMultiDownloader::GroupTitles() const {
    // Needs no lock, because the groups are not changed after construction.
    QStringList titles;
    for (const X& g : groups_)
        titles << g.Title;
    return titles;
}

QString tMultiDownloader::CurrentFileName() const {
    QMutexLocker lock(&mutex_);
    return fileName_;
}

QString tMultiDownloader::ErrorText() const {
    QMutexLocker lock(&mutex_);
    return error_;
}

void tMultiDownloader::SetTimeouts(int ConnectMs, int ReadMs) {
    connectMs.store(ConnectMs);
    readMs.store(ReadMs);
}

void tMultiDownloader::ResetTimeouts() { SetTimeouts(DefaultConnectMs, DefaultReadMs); }

void tMultiDownloader::SetWindowFactory(TWindowFactory Factory) { windowFactory() = std::move(Factory); }

tMultiDownloader* tMultiDownloader::Start(const QString& Caption, const QString& DoneMessage, bool Silent, Xray Groups) {
    auto* d = new tMultiDownloader(Caption, DoneMessage, Silent, std::move(Groups));
    // The window or the deleteLater connection has to be in place before start(), or a run that
    // ends at once could finish unnoticed. In the second case the returned pointer becomes invalid
    // after the run.
    if (windowFactory())
        windowFactory()(d);
    else
        connect(d, &QThread::finished, d, &QObject::deleteLater);
    d->start();
    return d;
}

rDownloadResult2 tMultiDownloader::DownloadFile(const QString& BaseUrl, const QString& FileName, bool EncodeSpaces) {
    // Reset before anything can return, so the progress values of the previous file do not show
    // for this one.
    headers_.store(false);
    connected_.store(false);
    received_.store(0);
    contentLength_.store(0);
    rDownloadResult2 r;
    r.FileName = FileName;
    if (cancel_.load()) {
        r.SocketError = SocketAborted;
        return r;
    }
    QString name = FileName;
    if (EncodeSpaces)
        name.replace(u' ', QStringLiteral("%20"));
    const QUrl base(BaseUrl);
    // Path segments are resolved before the check: base path "/up/" with the name "../a.bin" gives
    // "/a.bin", which underBase refuses.
    const QUrl url = QUrl(BaseUrl + name, QUrl::TolerantMode).adjusted(QUrl::NormalizePathSegments);
    if (!underBase(base, url)) {
        r.SocketError = -1; // refused before asking: an invalid name
        r.HttpStatus = 404;
        return r;
    }

    QNetworkAccessManager nam;
    // A redirect is not followed but comes back with its own status, so a 301 ends up as the
    // "Invalid URL" question.
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    nam.setCookieJar(nullptr);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QEventLoop loop;
    QNetworkReply* reply = nam.get(request);
    // Measures the time since the last sign of life, not the whole download, so a large file may
    // take long as long as data keeps coming.
    QElapsedTimer idle;
    idle.start();
    bool timedOut = false;
    bool aborted = false;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        connected_.store(true);
        headers_.store(true);
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        // 0 stands for an unknown length, which is why the size check further down asks for the
        // header itself.
        contentLength_.store(ok ? length : 0);
        idle.restart();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 Received, qint64) {
        received_.store(Received);
        idle.restart();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // A tick after the end must not mark a finished reply as cancelled or timed out.
        if (reply->isFinished())
            return;
        if (cancel_.load()) {
            // Set before abort(), which emits finished and ends the loop; the flag is what tells a
            // cancel from a time-out afterwards.
            aborted = true;
            reply->abort();
            return;
        }
        // Until the headers arrive both limits count together, 3000 + 2000 = 5000 ms by default;
        // after that 2000 ms without data is enough.
        const int limit = headers_.load() ? readMs.load() : connectMs.load() + readMs.load();
        if (idle.elapsed() > limit) {
            timedOut = true;
            reply->abort();
        }
    });
    poll.start();
    // If the reply had already finished, its quit() would have come before exec() and the loop
    // would not end.
    if (!reply->isFinished())
        loop.exec();
    poll.stop();

    r.Data = reply->readAll();
    r.HttpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const bool hadHeaders = headers_.load();
    // Deletion is deferred, so the reply can still be asked for its header below.
    reply->deleteLater();

    // The flags come first, because Qt reports both cases as the same cancelled operation.
    if (aborted) {
        r.SocketError = SocketAborted;
    } else if (timedOut || error == QNetworkReply::TimeoutError) {
        r.SocketError = SocketTimedOut;
    } else if (error == QNetworkReply::HostNotFoundError) {
        r.SocketError = SocketHostNotFound;
    } else if (error == QNetworkReply::ConnectionRefusedError) {
        r.SocketError = SocketRefused;
    } else if (error == QNetworkReply::RemoteHostClosedError && !hadHeaders && r.Data.isEmpty()) {
        // Both values at 0 lead to two retries and then, unless silent, to an abort without a
        // question.
        r.SocketError = 0; // a closed connection
        r.HttpStatus = 0;
    } else if (r.HttpStatus > 0 && (error == QNetworkReply::NoError || error >= QNetworkReply::ContentAccessDenied)) {
        // Reached when the server did answer: Qt's error values from ContentAccessDenied upward
        // describe an HTTP response, lower ones the connection or a proxy. A 404 becomes -1 with
        // its status kept.
        if (r.HttpStatus != 200) {
            r.SocketError = -1;
        } else if (error != QNetworkReply::NoError) {
            r.SocketError = SocketReset;
        } else {
            // A body that does not match its announced length was cut on the way.
            const int64_t announced = contentLength_.load();
            if (hadHeaders && reply->header(QNetworkRequest::ContentLengthHeader).isValid() &&
                announced != r.Data.size())
                r.SocketError = SocketReset;
        }
    } else if (error != QNetworkReply::NoError) {
        r.SocketError = SocketReset;
    }
    // Connection failures drop the status, except a reset, which keeps the one received before the
    // transfer broke.
    if (r.SocketError != 0 && r.SocketError != -1)
        r.HttpStatus = r.HttpStatus > 0 && r.SocketError == SocketReset ? r.HttpStatus : 0;
    // Partial bodies and error pages are dropped, so a callback gets data only from a complete 200
    // response.
    if (r.SocketError != 0 || r.HttpStatus != 200)
        r.Data.clear();
    connected_.store(false);
    return r;
}

// Walks the groups in order, with number counting files across all groups. Anything thrown,
// including from a callback, ends the whole run and becomes its error text.
void tMultiDownloader::run() {
    QString error;
    try {
        int counter = 0;
        int number = 0;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            group_.store(static_cast<int>(g));
            const X& group = groups_[g];
            for (qsizetype f = 0; f < group.Files.size(); ++f) {
                {
                    QMutexLocker lock(&mutex_);
                    fileName_ = group.Files[f];
                }
                fileNumber_.store(++number);
                const rDownloadResult2 r = DownloadFile(group.BaseUrl, group.Files[f], group.EncodeSpaces);
                // A file without a matching entry in Ids gets 0.
                const int32_t id = static_cast<std::size_t>(f) < group.Ids.size() ? group.Ids[static_cast<std::size_t>(f)] : 0;
                switch (CheckDownloadResult(r, counter, silent_, ask_)) {
                case TDownloadVerdict::Done:
                    counter = 0;
                    if (group.Callback)
                        group.Callback(&r.Data, r.FileName, id);
                    break;
                case TDownloadVerdict::Skip:
                    counter = 0;
                    if (group.Callback)
                        group.Callback(nullptr, r.FileName, id);
                    break;
                case TDownloadVerdict::Retry:
                    // Both steps back undo the increments to come: at f = 3 and number = 7 they
                    // become 2 and 6, then 3 and 7 again for the same file.
                    fileNumber_.store(--number);
                    --f;
                    break;
                case TDownloadVerdict::Abort:
                    // The throw leaves both loops at once, and its text becomes the error of the
                    // run.
                    throw AppError(UpdateCanceledText);
                }
            }
        }
    } catch (const AppError& e) {
        error = e.text();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    {
        // Stored before the message and the signal, so whoever reacts to them finds ErrorText()
        // already set.
        QMutexLocker lock(&mutex_);
        error_ = error;
    }
    if (!doneMessage_.isEmpty())
        tExternalMessages::PostMessage(doneMessage_, error);
    emit runEnded();
}
