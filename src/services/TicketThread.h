#pragma once
// Packing and sending a ticket on a thread of its own: one zip archive built in memory, then one
// TCP connection carrying the length, five counted texts and the archive, answered by a 16-bit
// status. Progress goes out as (code, value) pairs; Abort ends any wait within 100 ms.
#include "services/Ticket.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>

// Status codes the thread reports.
enum TTicketStatus : int {
    TicketResult = 0,       // value: 1 sent and accepted, -1 refused or not connected, -2 an error
    TicketCompressing = 1,  // value: the bar's maximum (6)
    TicketConnecting = 2,   // 1
    TicketTransmitting = 3, // the payload's length
    TicketWaiting = 4,      // 1
    TicketStep = 5,         // advance the bar by the value
};

class TAbortableThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;
    // Ends the run at the next wait or step; safe from any thread.
    void Abort() { aborted_.store(true); }
    bool Aborted() const { return aborted_.load(); }

signals:
    // Emitted on the thread; a receiver on the GUI thread gets it queued.
    void statusPosted(int Code, int Value);

protected:
    void PostStatus(int Code, int Value) { emit statusPosted(Code, Value); }

private:
    std::atomic<bool> aborted_{false};
};

class TTicketThread : public TAbortableThread {
    Q_OBJECT
public:
    // The streams may be empty (not taken).
    TTicketThread(const TTicket& Ticket, QByteArray SystemInfo, QByteArray Screenshot);

    // Where the ticket goes ("Support"/"Host" and "Port"); an empty host fails the sending.
    void SetServer(const QString& Host, quint16 Port) {
        host_ = Host;
        port_ = Port;
    }
    static void SetConnectTimeout(int Ms);

    // The archive after the run (also after a failed sending).
    QByteArray Zip() const { return zip_; }
    // Writes the archive through a temporary; false with ErrorText on failure.
    bool SaveZip(const QString& FileName, QString* ErrorText = nullptr) const;

    // The folders the archive takes its files from (the thread reads them when it runs).
    struct TSources {
        QString LogDir;      // "*.log"
        QString ProgramDir;  // "*.ini"
        QString TypeDir;     // "*.ini"
        QString DataDir;     // recorder files
        QString RecorderName;
        int SequenceNumber = 0;
    };
    void SetSources(const TSources& Sources) { sources_ = Sources; }
    static TSources CurrentSources();

    // The payload's texts: a 32-bit little-endian count of UTF-16 units, then the units.
    static void WriteCountedWideString(QByteArray& Stream, const QString& Text);
    // The names the recorder-data choice takes from the data folder, in order.
    static QStringList RecorderFileNames(const QString& DataDir, const QString& RecorderName, int SequenceNumber,
                                         uint8_t Choice);

    // The result the run posted last (0 before the end).
    int Result() const { return result_.load(); }
    // Why the sending failed, in the words of the step that failed (the system's reason where it
    // gave one); empty after a success. Read once the thread has ended.
    QString ErrorText() const { return errorText_; }

protected:
    void run() override;

private:
    void BuildZip();
    bool SendTicket();

    TTicket ticket_;
    QByteArray systemInfo_;
    QByteArray screenshot_;
    QByteArray zip_;
    QString host_;
    quint16 port_ = 9060;
    TSources sources_;
    std::atomic<int> result_{0};
    QString errorText_;
};
