#pragma once
// The system-information text of a ticket: the program's settings, the current recorder and the
// operating system, Windows-1252 with CR LF, each section closed by an empty line. Nothing in it
// can stop a ticket: what cannot be found is left empty.
#include <QByteArray>
#include <QString>

class TPrintDebug {
public:
    static void WriteSystemInfo(QByteArray& Stream);
    static void WriteApplicationSettings(QByteArray& Stream);
    static void WriteLoggerSettings(QByteArray& Stream);
    static void WriteOperatingSystem(QByteArray& Stream);
    static void WriteLine(QByteArray& Stream, const QString& Text);
};
