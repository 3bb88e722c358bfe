#pragma once
// The raw data file (.DAD) of a memory download: one memory byte per line as a decimal number
// without padding, CR LF, in memory order.
//
// A download never leaves a half file under the real name, nor destroys a good earlier one:
// the bytes go to <FileName>.part in the same folder, and only Commit, after the last block,
// renames it over FileName. After a failure or a cancel the caller just lets the writer go
// (or calls Close): FileName is untouched and the .part holds exactly the bytes that every
// successful Append took, so BytesWritten() is the count to report.
//
// How the block engine uses it:
//
//     TRawDataFile file(FileName);
//     if (!file.Create()) { LastComError = rceFileCreate; return false; }   // nothing sent yet
//     ... per accepted block: if (!file.Append(data)) { end the download as failed }
//     ... after the last block: if (!file.Commit()) { failed: file.ErrorText() }
//
// Each Append goes to the file in one write, so an accepted block is on disk when Append
// returns; a write that fails part-way (full disk) is cut back, leaving the earlier blocks whole.
// ErrorText names FileName, the file the user knows, with the system's reason; the .part only
// where something else is at its name (a link or a FIFO put there meanwhile, which Commit never
// moves into FileName's place, nor over anything but a regular file there).
#include <QFile>
#include <QString>
#include <cstdint>
#include <span>

class TRawDataFile {
public:
    explicit TRawDataFile(QString FileName);
    // Closes the .part without renaming it.
    ~TRawDataFile();
    TRawDataFile(const TRawDataFile&) = delete;
    TRawDataFile& operator=(const TRawDataFile&) = delete;

    // FileName + ".part"
    static QString PartFileName(const QString& FileName);

    // Creates <FileName>.part, emptying one left by an earlier attempt. False with ErrorText
    // (path and reason) when it cannot be created.
    bool Create();
    // Writes one line per byte. False with ErrorText when the write fails; the .part then
    // holds what it held before this call, and every later call fails too.
    bool Append(std::span<const uint8_t> Bytes);
    // Flushes to disk, closes and renames the .part over FileName. False with ErrorText when
    // any of that fails or an Append failed before: FileName is then untouched.
    bool Commit();
    // Closes the .part and keeps it (failure or cancel). Safe to call more than once.
    void Close();

    bool IsOpen() const { return file_.isOpen(); }
    // Bytes (lines) in the .part.
    int64_t BytesWritten() const { return bytesWritten_; }
    const QString& FileName() const { return fileName_; }
    QString PartFileName() const { return PartFileName(fileName_); }
    const QString& ErrorText() const { return error_; }

private:
    bool fail(const QString& text);

    QString fileName_;
    QFile file_;
    int64_t bytesWritten_ = 0;
    int64_t fileSize_ = 0;
    bool failed_ = false;
    QString error_;
    QByteArray lines_;
};
