#pragma once
// The program's local server, where other programs send it numbered messages: the name is
// "T" + edition name + "MainForm-" + the user's id (SiblingServerName, what SendGroupToEdition
// connects to). A message is a 4-byte
// little-endian number followed by its payload; the answer is a 4-byte little-endian result.
// A number without a handler is answered 0 and logged. Everything runs on the thread that owns
// the server (the GUI thread) through signals: nothing waits for a client.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

class QLocalServer;
class QLocalSocket;

class TLocalMessageServer : public QObject {
public:
    using THandler = std::function<uint32_t()>;

    explicit TLocalMessageServer(QObject* parent = nullptr);
    ~TLocalMessageServer() override;

    // Listens on Name, the socket the user's alone (no access for group or others). A name left
    // behind by a program that ended without closing it is taken over; one another running
    // program answers on is not, nor one that cannot be removed (false; the log line and
    // ErrorText give the reason in the system's words, and the name's owner when another user).
    bool Listen(const QString& Name, QString* ErrorText = nullptr);
    bool IsListening() const;
    QString FullName() const;

    // One handler per number; a second replaces the first. Its result is the answer; what it
    // starts must wait until the answer is out (queue it).
    void SetHandler(uint32_t Message, THandler Handler);

    // A connection still open this long after it came is dropped (answered or not).
    static constexpr int ClientTimeoutMs = 5000;

private:
    void accept();
    void read(QLocalSocket* Socket);

    QLocalServer* server_;
    std::map<uint32_t, THandler> handlers_;
};
