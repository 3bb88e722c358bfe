#pragma once
// Named messages between the program's parts: a message posted from any thread reaches the
// handler registered under its name on the GUI thread, carrying a value (a text or a list of
// texts). A name without a handler drops the message.
#include <QString>
#include <QVariant>
#include <functional>

class tExternalMessages {
public:
    using THandler = std::function<void(const QVariant& Value)>;

    // One handler per name; a second registration replaces the first.
    static void RegisterMessage(const QString& Name, THandler Handler);
    static void UnregisterMessage(const QString& Name);
    static bool IsRegistered(const QString& Name);

    // Queued: returns at once, the handler runs later on the GUI thread.
    static void PostMessage(const QString& Name, const QVariant& Value);
    // Waits until the handler has run (directly when called on the GUI thread).
    static void SendMessage(const QString& Name, const QVariant& Value);
};
