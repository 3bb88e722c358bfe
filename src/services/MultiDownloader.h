#pragma once
// Downloads groups of files over HTTP, one after the other, on a thread of its own; each file's
// contents go to its group's callback (on that thread), the end of the run to a named message
// (tExternalMessages) carrying the error text, empty after a complete run.
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct rDownloadResult2 {
    QString FileName;
    QByteArray Data;
    int HttpStatus = 0;  // 0: no response
    int SocketError = 0; // 0: none; 10038 cancelled, 10060 timed out, 11001 host not found, -1 HTTP error
};

// Data is null for a skipped file.
using TDownloadCallback = std::function<void(const QByteArray* Data, const QString& FileName, int32_t Id)>;

struct X {
    QString Title;
    QString BaseUrl; // ends with "/"
    QStringList Files;
    std::vector<int32_t> Ids; // one per file, handed back unchanged
    TDownloadCallback Callback;
    bool EncodeSpaces = false;
};
using Xray = std::vector<X>;

enum class TDownloadVerdict { Done = 1, Abort = 3, Retry = 4, Skip = 5 };

// Asks the user (Abort/Retry/Ignore) and returns IDABORT, IDRETRY or IDIGNORE.
using TDownloadQuestion = std::function<int(const QString& Caption, const QString& Text)>;

// The verdict on one result. Counter counts the current file's failures; the run sets it to 0
// when a file is finished or skipped. The first two failures are retried without a word.
TDownloadVerdict CheckDownloadResult(const rDownloadResult2& Result, int& Counter, bool Silent,
                                     const TDownloadQuestion& Ask);

// The Abort/Retry/Ignore box, waiting for the answer (from any thread).
int AskDownloadQuestion(const QString& Caption, const QString& Text);

inline const QString UpdateCanceledText = QStringLiteral("Update canceled");

class tMultiDownloader : public QThread {
    Q_OBJECT
public:
    // DoneMessage: the name the run's error text is posted under ("" for none).
    tMultiDownloader(const QString& Caption, const QString& DoneMessage, bool Silent, Xray Groups);
    ~tMultiDownloader() override;

    QString Caption() const { return caption_; }
    QStringList GroupTitles() const;
    bool Silent() const { return silent_; }

    // What the progress window shows; safe from any thread.
    int CurrentGroup() const { return group_.load(); }
    int FileNumber() const { return fileNumber_.load(); }
    int TotalFiles() const { return total_.load(); }
    QString CurrentFileName() const;
    bool HeadersReceived() const { return headers_.load(); }
    bool Connected() const { return connected_.load(); }
    int64_t BytesReceived() const { return received_.load(); }
    int64_t ContentLength() const { return contentLength_.load(); }

    // Ends the current request and the run ("Update canceled"); safe from any thread.
    void Cancel() { cancel_.store(true); }
    bool Cancelled() const { return cancel_.load(); }
    // The run's error text once it has ended.
    QString ErrorText() const;

    // One GET (on the calling thread's own network access).
    rDownloadResult2 DownloadFile(const QString& BaseUrl, const QString& FileName, bool EncodeSpaces);

    // The question asked after repeated failures; tests replace it.
    void SetQuestion(TDownloadQuestion Ask) { ask_ = std::move(Ask); }

    // Time-outs of the requests (tests shorten them).
    static void SetTimeouts(int ConnectMs, int ReadMs);
    static void ResetTimeouts();

    // The progress window: made by the window layer when one is registered (it then owns the
    // downloader); without one the downloader deletes itself after its run.
    using TWindowFactory = std::function<void(tMultiDownloader*)>;
    static void SetWindowFactory(TWindowFactory Factory);

    // Created, given its window and started in one call; the caller keeps no reference.
    static tMultiDownloader* Start(const QString& Caption, const QString& DoneMessage, bool Silent, Xray Groups);

signals:
    // Emitted on the downloader's thread after the done message was posted.
    void runEnded();

protected:
    void run() override;

private:
    QString caption_;
    QString doneMessage_;
    bool silent_;
    Xray groups_;
    TDownloadQuestion ask_;
    std::atomic<int> group_{0}, fileNumber_{0}, total_{0};
    std::atomic<bool> headers_{false}, connected_{false}, cancel_{false};
    std::atomic<int64_t> received_{0}, contentLength_{0};
    mutable QMutex mutex_;
    QString fileName_;
    QString error_;
};
