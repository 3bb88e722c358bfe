#pragma once
// A ticket server on 127.0.0.1 (port 0), on a thread of its own: reads the length and the
// payload, parses the five texts, opens the archive and answers a 16-bit status (or nothing).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

class ThreadedTcpServer;

class LocalTicketServer {
public:
    struct Ticket {
        QByteArray Header;      // the 8 length bytes as sent
        quint64 Length = 0;     // as announced
        QByteArray Payload;
        QStringList Texts;      // Name, Email, Category, Subject, Message
        QList<quint32> Counts;  // the five counts as sent
        QByteArray Zip;
        QStringList Entries;    // names in the archive's order
        QMap<QString, QByteArray> Contents;
        bool ZipOpened = false;
    };

    LocalTicketServer();
    ~LocalTicketServer();
    quint16 Port() const;

    qint16 Reply = 0;
    bool NeverReply = false;

    QList<Ticket> Tickets() const;
    int Connections() const;
    // Opens an archive held in memory: its entries and their contents.
    static bool ReadZip(const QByteArray& Zip, QStringList& Entries, QMap<QString, QByteArray>& Contents);

private:
    friend class TicketConnection;
    void received(const Ticket& T);
    mutable QMutex mutex_;
    QList<Ticket> tickets_;
    int connections_ = 0;
    std::unique_ptr<ThreadedTcpServer> server_;
};
