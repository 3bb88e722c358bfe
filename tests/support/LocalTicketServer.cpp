/*
 * Receives tickets from a client under test and takes them apart. Each socket gets a
 * TicketConnection, which waits for the announced number of bytes, reads the counted texts, opens
 * the rest as a zip archive, stores the ticket and then replies. Tickets and the connection count
 * are guarded by mutex_; Reply and NeverReply are read without it, so set them before a client
 * connects.
 */
#include "support/LocalTicketServer.h"

#include "support/ThreadedTcpServer.h"

#include <QTcpSocket>
#include <QtEndian>
#include <zip.h>

class TicketConnection : public QObject {
public:
    TicketConnection(LocalTicketServer& Owner, QTcpSocket* Socket) : owner_(Owner), socket_(Socket) {
        setParent(Socket);
        QObject::connect(Socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
    }

private:
    void onRead() {
        buffer_ += socket_->readAll();
        if (done_ || buffer_.size() < 8)
            return;
        const quint64 n = qFromBigEndian<quint64>(buffer_.constData());
        // The announced length leaves out its own 8 bytes: for 100, parsing waits until 108 have
        // arrived.
        if (static_cast<quint64>(buffer_.size()) < 8 + n)
            return;
        done_ = true;
        LocalTicketServer::Ticket t;
        t.Header = buffer_.left(8);
        t.Length = n;
        t.Payload = buffer_.mid(8, static_cast<qsizetype>(n));
        qsizetype at = 0;
        for (int i = 0; i < 5 && at + 4 <= t.Payload.size(); ++i) {
            // Unlike the big-endian length in front, counts and characters are little-endian. A
            // count is in 16-bit units, so a text of 3 takes 4 + 6 bytes.
            const quint32 count = qFromLittleEndian<quint32>(t.Payload.constData() + at);
            at += 4;
            t.Counts << count;
            QString text;
            // A count larger than the payload can hold ends the text at the last whole unit
            // instead of reading past the end.
            for (quint32 k = 0; k < count && at + 2 <= t.Payload.size(); ++k, at += 2)
                text += QChar(qFromLittleEndian<quint16>(t.Payload.constData() + at));
            t.Texts << text;
        }
        t.Zip = t.Payload.mid(at);
        t.ZipOpened = LocalTicketServer::ReadZip(t.Zip, t.Entries, t.Contents);
        // Stored before the reply is written, so a client that has its answer can count on the
        // ticket being in Tickets.
        owner_.received(t);
        if (owner_.NeverReply)
            return;
        char reply[2];
        // High byte first: a Reply of 1 goes out as 00 01.
        qToBigEndian<qint16>(owner_.Reply, reply);
        socket_->write(reply, 2);
        socket_->flush();
        socket_->disconnectFromHost();
    }

    LocalTicketServer& owner_;
    QTcpSocket* socket_;
    QByteArray buffer_;
    bool done_ = false;
};

LocalTicketServer::LocalTicketServer()
    : server_(std::make_unique<ThreadedTcpServer>([this](QTcpSocket* Socket) {
          {
              QMutexLocker lock(&mutex_);
              ++connections_;
          }
          new TicketConnection(*this, Socket);
      })) {}

// server_ is declared last and so goes first, before the mutex and the list that its connections
// use.
LocalTicketServer::~LocalTicketServer() = default;

quint16 LocalTicketServer::Port() const { return server_->Port(); }

QList<LocalTicketServer::Ticket> LocalTicketServer::Tickets() const {
    QMutexLocker lock(&mutex_);
    return tickets_;
}

int LocalTicketServer::Connections() const {
    QMutexLocker lock(&mutex_);
    return connections_;
}

void LocalTicketServer::received(const Ticket& T) {
    QMutexLocker lock(&mutex_);
    tickets_.append(T);
}

bool LocalTicketServer::ReadZip(const QByteArray& Zip, QStringList& Entries, QMap<QString, QByteArray>& Contents) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: it still belongs to Zip, which must outlive the
    // archive.
    zip_source_t* src = zip_source_buffer_create(Zip.constData(), static_cast<zip_uint64_t>(Zip.size()), 0, &error);
    if (!src)
        return false;
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) {
        // After a failed open the source is still the caller's to free; after a successful one it
        // belongs to the archive.
        zip_source_free(src);
        zip_error_fini(&error);
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        // The raw flag returns the name's bytes as stored, without libzip's conversion; they are
        // read as UTF-8 below.
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
        if (zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        const QString entry = QString::fromUtf8(name);
        Entries << entry;
        // Two entries of one name both appear in Entries, but the later one replaces the earlier
        // in Contents.
        Contents.insert(entry, bytes);
    }
    zip_close(za);
    zip_error_fini(&error);
    return true;
}
