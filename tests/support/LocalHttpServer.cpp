/*
 * Plays a web server for tests, with answers prepared per path. Every connection is counted and
 * gets a worker, which gathers bytes until the header is complete, records the request, takes an
 * answer and sends it after its delay. The test fills the answer tables and reads the records
 * while workers use them, so both sides lock mutex_.
 */
#include "support/LocalHttpServer.h"

#include "support/ThreadedTcpServer.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonOf(int Status) {
    switch (Status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// Serves one connection: reads a request, answers it, closes.
class LocalHttpWorker : public QObject {
public:
    LocalHttpWorker(LocalHttpServer& Owner, QTcpSocket* Socket) : owner_(Owner), socket_(Socket) {
        // The socket owns the worker, so the plain new in the server's callback needs no matching
        // delete.
        setParent(Socket);
        QObject::connect(Socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
    }

private:
    void onRead() {
        // One request per connection: whatever arrives after the first complete header stays
        // unread.
        if (answered_)
            return;
        // A header may arrive in several pieces, so they are joined until the blank line turns up.
        buffer_ += socket_->readAll();
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        answered_ = true;
        LocalHttpServer::Request request;
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        // trimmed() removes the carriage return that splitting at the line feed leaves. value()
        // gives an empty array for a missing part, so a broken request line yields an empty Method
        // or Path.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.Headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Recorded before an answer is chosen, so a request that gets no answer is still listed.
        owner_.record(request);
        const LocalHttpServer::Response r = owner_.take(request.Path);
        if (r.NeverAnswer)
            return;
        if (r.CloseWithoutAnswer) {
            socket_->disconnectFromHost();
            return;
        }
        // With the socket as context, a pending answer is dropped if the socket is destroyed
        // during the delay. The answer is captured by value because r is gone by then.
        QTimer::singleShot(r.DelayMs, socket_, [socket = socket_, r] {
            QByteArray head = "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + reasonOf(r.Status) + "\r\n";
            bool hasLength = false;
            for (const auto& h : r.Headers) {
                head += h.first + ": " + h.second + "\r\n";
                hasLength = hasLength || h.first.toLower() == "content-length";
            }
            // The whole size is announced even when CutAfter shortens the body: 10 bytes with
            // CutAfter 4 announce 10, send 4 and close. A Content-Length among the prepared
            // headers, in any letter case, takes precedence.
            if (!hasLength)
                head += "Content-Length: " + QByteArray::number(r.Body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            socket->write(head);
            socket->write(r.CutAfter >= 0 ? r.Body.left(r.CutAfter) : r.Body);
            socket->flush();
            socket->disconnectFromHost();
        });
    }

    LocalHttpServer& owner_;
    QTcpSocket* socket_;
    QByteArray buffer_;
    bool answered_ = false;
};

LocalHttpServer::LocalHttpServer()
    : server_(std::make_unique<ThreadedTcpServer>([this](QTcpSocket* Socket) {
          connected();
          new LocalHttpWorker(*this, Socket);
      })) {}

// server_ is the last member and so is destroyed first, while the mutex and tables its callback
// uses still exist.
LocalHttpServer::~LocalHttpServer() = default;

quint16 LocalHttpServer::Port() const { return server_->Port(); }

QString LocalHttpServer::Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

void LocalHttpServer::Set(const QByteArray& Path, const Response& R) {
    QMutexLocker lock(&mutex_);
    fixed_.insert(Path, R);
}

void LocalHttpServer::Push(const QByteArray& Path, const Response& R) {
    QMutexLocker lock(&mutex_);
    queued_[Path].append(R);
}

LocalHttpServer::Response LocalHttpServer::Ok(const QByteArray& Body) {
    Response r;
    r.Body = Body;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Status(int Code) {
    Response r;
    r.Status = Code;
    r.Body = "status " + QByteArray::number(Code);
    return r;
}

QList<LocalHttpServer::Request> LocalHttpServer::Requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

int LocalHttpServer::RequestCount(const QByteArray& Path) const {
    QMutexLocker lock(&mutex_);
    int n = 0;
    for (const Request& r : requests_)
        n += r.Path == Path;
    return n;
}

int LocalHttpServer::Connections() const {
    QMutexLocker lock(&mutex_);
    return connections_;
}

LocalHttpServer::Response LocalHttpServer::take(const QByteArray& Path) {
    QMutexLocker lock(&mutex_);
    auto q = queued_.find(Path);
    // Pushed answers are used up in the order they came. After them the one from Set repeats, and
    // a path with neither gets 404.
    if (q != queued_.end() && !q->isEmpty())
        return q->takeFirst();
    return fixed_.value(Path, Status(404));
}

void LocalHttpServer::record(const Request& R) {
    QMutexLocker lock(&mutex_);
    requests_.append(R);
}

void LocalHttpServer::connected() {
    QMutexLocker lock(&mutex_);
    ++connections_;
}
