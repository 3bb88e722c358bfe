#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (port 0) for the update tests: canned answers per path
// (status, headers, body, delay, a body cut short, no answer at all), every request recorded.
// It lives on a thread of its own, so a test may block its own thread while a client talks to it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <memory>

class ThreadedTcpServer;

class LocalHttpServer {
public:
    struct Response {
        int Status = 200;
        QList<QPair<QByteArray, QByteArray>> Headers;
        QByteArray Body;
        int DelayMs = 0;              // before the answer starts
        qint64 CutAfter = -1;         // close after this many body bytes (the length still announced whole)
        bool NeverAnswer = false;     // read the request, answer nothing, keep the connection
        bool CloseWithoutAnswer = false;
    };
    struct Request {
        QByteArray Method;
        QByteArray Path; // as sent, percent-encoding kept
        QHash<QByteArray, QByteArray> Headers; // names in lower case
    };

    LocalHttpServer();
    ~LocalHttpServer();

    quint16 Port() const;
    // "http://127.0.0.1:<port>"
    QString Address() const;

    // The answer for a path; answers pushed with Push are used first, one per request.
    void Set(const QByteArray& Path, const Response& R);
    void Push(const QByteArray& Path, const Response& R);
    static Response Ok(const QByteArray& Body);
    static Response Status(int Code);

    QList<Request> Requests() const;
    int RequestCount(const QByteArray& Path) const;
    int Connections() const;

private:
    friend class LocalHttpWorker;
    Response take(const QByteArray& Path);
    void record(const Request& R);
    void connected();

    mutable QMutex mutex_;
    QHash<QByteArray, Response> fixed_;
    QHash<QByteArray, QList<Response>> queued_;
    QList<Request> requests_;
    int connections_ = 0;
    std::unique_ptr<ThreadedTcpServer> server_;
};
