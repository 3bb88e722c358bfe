#pragma once
// A QTcpServer on 127.0.0.1 (port 0) living on a thread of its own, so that a test may block its
// own thread while a client talks to it. Each connection is handed over on that thread.
#include <QThread>
#include <functional>

class QTcpServer;
class QTcpSocket;

class ThreadedTcpServer {
public:
    explicit ThreadedTcpServer(std::function<void(QTcpSocket*)> OnConnection);
    ~ThreadedTcpServer();
    quint16 Port() const { return port_; }

private:
    QThread thread_;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
};
