#pragma once
// What the benches that drive recorder-sim share.
#include "link/Com4.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#ifndef RECORDER_SIM_PATH
#define RECORDER_SIM_PATH "recorder-sim"
#endif

// recorder-sim on its pseudo-terminal; Start points the port at it.
class Simulator {
public:
    bool Start(const QStringList& args) {
        process_.start(QStringLiteral(RECORDER_SIM_PATH), args);
        if (!process_.waitForStarted(10000))
            return false;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return false;
        const QString path = QString::fromLocal8Bit(process_.readLine()).trimmed();
        if (!path.startsWith(QStringLiteral("/dev/")))
            return false;
        ComPortNumber = path;
        return true;
    }
    // Ends it (and so completes its trace, when it keeps one).
    void Stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    ~Simulator() { Stop(); }
    QString Error() const { return process_.errorString(); }

private:
    QProcess process_;
};
