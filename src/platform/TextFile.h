#pragma once
// Buffered Windows-1252 text files with CR LF line ends.
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class TAtomicFile;

// Test seam for a full disk, which no test folder gives on demand: while a hook is set, every
// write to a file whose path it accepts fails as the system fails it then ("No space left on
// device"). Program-wide; empty: none.
using TWriteFaultHook = std::function<bool(const QString& Path)>;
void SetWriteFaultHook(TWriteFaultHook Hook);

class TextWriter {
public:
    enum class Mode { Truncate, Append, Atomic };

    TextWriter();
    ~TextWriter();  // closes; an atomic file that was not closed successfully is discarded
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    bool open(const QString& path, Mode mode = Mode::Truncate);
    // Writes to a device the caller owns and has opened for writing (not closed by close()).
    bool open(QIODevice* device);
    bool isOpen() const;

    void write(QStringView text);
    void writeLine(QStringView text = {});  // text + CR LF
    // Text already in Windows-1252 (lines built as bytes), written as it is.
    void writeEncoded(std::string_view bytes);
    void writeEncodedLine(std::string_view bytes);  // bytes + CR LF
    // Every byte of the file at Path, as it is, after what was written so far (in the kernel
    // where the system can copy between files). False, with errorText(), when it cannot be read
    // or written.
    bool writeFileContents(const QString& path);
    // Hands what was written so far to the system (a file written sample by sample keeps
    // every sample when the program dies); false after any write error.
    bool flush();
    // Flushes and finishes; false after any write error, errorText() then says why.
    bool close();
    QString errorText() const;

private:
    bool flushBuffer();
    // Room for n more bytes at the end of the buffer (flushing first when they do not fit);
    // null after a failed flush.
    char* room(qsizetype n);
    void fail(const QString& reason);

    std::unique_ptr<QIODevice> owned_;
    QIODevice* device_ = nullptr;
    std::unique_ptr<TAtomicFile> atomic_;  // in atomic mode; device_ is its file
    QString path_;
    std::unique_ptr<char[]> buffer_;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
    QString error_;
    bool failed_ = false;
};

class TextReader {
public:
    TextReader();
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Only a regular file, no link followed and no FIFO waited on (platform/FileAccess).
    bool open(const QString& path);
    // Reads from a device the caller owns and has opened for reading.
    bool open(QIODevice* device);
    void close();

    // Lines end at CR LF, LF or CR; an unterminated last line is still a line.
    // False at the end of the file or on a read error (errorText() is then set).
    bool readLine(QString& line);
    bool atEnd() const;
    QString errorText() const;

    // Every line of a file; nothing when it cannot be read.
    static std::optional<QStringList> readAllLines(const QString& path);

private:
    bool fill();

    std::unique_ptr<QIODevice> owned_;
    QIODevice* device_ = nullptr;
    QString path_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false;
    bool skipLf_ = false;  // the previous line ended with CR at the end of a chunk
    QString error_;
};

// Writes Lines in one go; an earlier file is replaced only when the new one is complete. On
// failure Error says why (it is left alone otherwise).
bool WriteLinesAtomically(const QString& Path, const QStringList& Lines, QString& Error);
