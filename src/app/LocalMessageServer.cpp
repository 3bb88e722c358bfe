#include "app/LocalMessageServer.h"

#include "core/EventLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set on a socket once its message has been answered; what follows is read and dropped.
const char* const AnsweredProperty = "pantrellAnswered";

QByteArray littleEndian(uint32_t Value) {
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((Value >> shift) & 0xFF));
    return bytes;
}

uint32_t fromLittleEndian(const QByteArray& Bytes) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(Bytes[i]);
    return v;
}

// Where the socket file of Name lies, as the local server places it.
QString socketPath(const QString& Name) {
    if (Name.startsWith(QLatin1Char('/')))
        return Name;
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + Name;
}

// Removes what holds Path (a socket left by a program that ended); empty when nothing is left
// there, else why it stays. A file of another user in a shared folder cannot be removed, and
// the listen would fail on it with no more than an error number.
QString removeLeftName(const QString& Path) {
    const QByteArray native = QFile::encodeName(Path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || ::unlink(native.constData()) == 0)
        return {};
    const int error = errno;
    QString reason =
        Path + QStringLiteral(" cannot be removed: ") + QString::fromLocal8Bit(std::strerror(error));
    if (st.st_uid != ::getuid())
        reason += QStringLiteral(" (it belongs to user %1)").arg(st.st_uid);
    return reason;
}

// Why the server could not listen on Path. Its own text gives the system's error loosely or as a
// bare number where the socket's folder cannot take it: the folder is then named with the
// system's reason.
QString listenError(const QString& Path, const QString& Text) {
    const QString folder = QFileInfo(Path).absolutePath();
    const QTemporaryDir probe(folder + QLatin1Char('/'));
    if (!probe.isValid())
        return folder + QStringLiteral(" cannot be written: ") + probe.errorString();
    return Text;
}

} // namespace

TLocalMessageServer::TLocalMessageServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // A message starts wizards on the recorder: only this user's programs may send one, whatever
    // the umask would give the socket file.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
}

TLocalMessageServer::~TLocalMessageServer() = default;

bool TLocalMessageServer::Listen(const QString& Name, QString* ErrorText) {
    // With user-only access the socket is made under a private name and renamed into place, which
    // would replace a running program's socket: the name is asked first. A live owner answers a
    // connect at once; a name left behind by a crash refuses it and is taken over.
    QString reason;
    QLocalSocket probe;
    probe.connectToServer(Name);
    const bool live = probe.waitForConnected(200);
    probe.abort();
    if (live) {
        reason = QStringLiteral("another program answers on it");
    } else {
        reason = removeLeftName(socketPath(Name));
        if (reason.isEmpty()) {
            if (server_->listen(Name))
                return true;
            reason = listenError(socketPath(Name), server_->errorString());
        }
    }
    const QString text = QStringLiteral("Local server ") + Name + QStringLiteral(" not started: ") + reason;
    EventLog::Write(text);
    if (ErrorText)
        *ErrorText = text;
    return false;
}

bool TLocalMessageServer::IsListening() const {
    return server_->isListening();
}

QString TLocalMessageServer::FullName() const {
    return server_->fullServerName();
}

void TLocalMessageServer::SetHandler(uint32_t Message, THandler Handler) {
    handlers_[Message] = std::move(Handler);
}

void TLocalMessageServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // No client keeps its connection for ever, whether it sent a whole number or not.
        QTimer::singleShot(ClientTimeoutMs, socket, [socket] { socket->abort(); });
        read(socket);
    }
}

void TLocalMessageServer::read(QLocalSocket* Socket) {
    if (Socket->property(AnsweredProperty).toBool()) {
        Socket->readAll(); // the payload of a message that needs none
        return;
    }
    if (Socket->bytesAvailable() < 4)
        return;
    const uint32_t message = fromLittleEndian(Socket->read(4));
    Socket->readAll();
    Socket->setProperty(AnsweredProperty, true);
    uint32_t result = 0;
    const auto it = handlers_.find(message);
    if (it == handlers_.end() || !it->second)
        EventLog::Write(QStringLiteral("Local message %1 received: no handler, answered 0").arg(message));
    else
        result = it->second();
    if (Socket->state() == QLocalSocket::ConnectedState) {
        Socket->write(littleEndian(result));
        Socket->flush();
    }
}
