/*
 * Runs a listening server on a thread of its own. The constructor starts the thread, sets the
 * server up there through a queued call and returns once the port is known; each client socket
 * then goes to the callback on that thread.
 */
#include "support/ThreadedTcpServer.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

ThreadedTcpServer::ThreadedTcpServer(std::function<void(QTcpSocket*)> OnConnection) {
    thread_.start();
    QSemaphore ready;
    auto* server = new QTcpServer;
    server->moveToThread(&thread_);
    QMetaObject::invokeMethod(
        server,
        [this, server, &ready, OnConnection = std::move(OnConnection)] {
            server_ = server;
            QObject::connect(server, &QTcpServer::newConnection, server, [server, OnConnection] {
                while (QTcpSocket* s = server->nextPendingConnection()) {
                    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                    OnConnection(s);
                }
            });
            server->listen(QHostAddress::LocalHost, 0);
            port_ = server->serverPort();
            ready.release();
        },
        Qt::QueuedConnection);
    // The queued call uses ready on this frame, so the constructor must wait for it.
    ready.acquire();
}

ThreadedTcpServer::~ThreadedTcpServer() {
    // The server is deleted on its own thread, while that thread's event loop still runs.
    QMetaObject::invokeMethod(server_, [server = server_] { delete server; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}
