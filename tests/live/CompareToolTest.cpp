/*
 * Checks the bytes sent to a comparison tool over a local socket, and that forwarding fails while
 * nobody listens. A QLocalServer inside the test plays the tool.
 */
#include "live/CompareTool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>

namespace {

TEST(CompareToolTest, MessageFraming) {
    // 85 little-endian, then the packet as it is.
    EXPECT_EQ(CompareToolMessage(85, {1, 2, 3, 4, 5, 6}), QByteArray("\x55\x00\x00\x00\x01\x02\x03\x04\x05\x06", 10));
    EXPECT_EQ(CompareToolMessage(0x01020304, {}).left(4), QByteArray("\x04\x03\x02\x01", 4));
}

TEST(CompareToolTest, ForwardsOnlyWhenTheToolListens) {
    // A socket left behind by a crashed run could otherwise block listen on Unix.
    QLocalServer::removeServer(CompareToolServerName());
    {
        const TCompareTool none;
        EXPECT_FALSE(none.Present());
        EXPECT_FALSE(none.Forward(CompareMesKind, {1, 2, 3, 4, 5, 6}));
    }
    QLocalServer server;
    ASSERT_TRUE(server.listen(CompareToolServerName())) << server.errorString().toStdString();
    QByteArray received;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, [s, &received] { received += s->readAll(); });
            // Bytes that arrived before readyRead was connected may raise no further signal, so
            // they are fetched once here.
            received += s->readAll();
        }
    });
    const TCompareTool tool;
    EXPECT_TRUE(tool.Present());
    EXPECT_TRUE(tool.Forward(CompareMesKind, {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
    QElapsedTimer t;
    t.start();
    // The server's slots run only while this thread processes events; the packet's last byte ends
    // the wait early.
    while (!received.endsWith("\xF6") && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, QByteArray("\x55\x00\x00\x00\xA1\xB2\xC3\xD4\xE5\xF6", 10));
}

} // namespace
