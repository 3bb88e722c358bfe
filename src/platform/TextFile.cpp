/*
 * Moves Windows-1252 text between callers and files or caller-owned devices, through one buffer
 * per writer or reader. A writer collects encoded bytes in the space room() gives out and hands
 * them on in flushBuffer(). Its first failure sticks: later writes do nothing until the next
 * open(), so a caller may write a whole file and look only at close(). An atomic file takes the
 * place of the earlier one in close() alone. A reader keeps one chunk, which fill() renews and
 * readLine() cuts into lines, and fill() runs ahead so that atEnd() is right straight after a
 * line.
 */
#include "platform/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/Cp1252.h"
#include "platform/FileAccess.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

constexpr qsizetype kWriteChunk = 64 * 1024;
constexpr qint64 kReadChunk = 64 * 1024;

QString describe(const QString& path) { return path.isEmpty() ? QStringLiteral("(device)") : path; }

// Guards faultHook. The atomic flag beside it spares writes the lock while no hook is set.
std::mutex faultLock;
TWriteFaultHook faultHook;
std::atomic<bool> faultHookSet{false};

bool diskFullFor(const QString& path) {
    // A device has an empty path, so the hook is not asked about it.
    if (!faultHookSet.load() || path.isEmpty())
        return false;
    // Copied under the lock but called outside it, so a hook that itself calls SetWriteFaultHook
    // does not deadlock.
    TWriteFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(faultLock);
        hook = faultHook;
    }
    return hook && hook(path);
}

QString diskFullReason() { return QString::fromLocal8Bit(std::strerror(ENOSPC)); }

}  // namespace

void SetWriteFaultHook(TWriteFaultHook Hook) {
    std::lock_guard<std::mutex> lock(faultLock);
    // Must come before the move below, after which Hook no longer tells whether it held a
    // function.
    faultHookSet.store(static_cast<bool>(Hook));
    faultHook = std::move(Hook);
}

// ---------------------------------------------------------------- TextWriter

TextWriter::TextWriter() = default;

TextWriter::~TextWriter() {
    if (!device_)
        return;
    if (atomic_) {
        // Never replace a file with content nobody confirmed by close().
        device_ = nullptr;
        atomic_.reset();
        return;
    }
    close();
}

bool TextWriter::open(const QString& path, Mode mode) {
    // The result of this close() is dropped and the error cleared below; a caller who needs it
    // closes the earlier file first.
    if (device_)
        close();
    path_ = path;
    error_.clear();
    failed_ = false;
    used_ = 0;
    // Unbuffered: this class buffers itself, so write errors surface at our own flushes.
    if (mode == Mode::Atomic) {
        auto file = std::make_unique<TAtomicFile>(path);
        if (!file->open()) {
            fail(QStringLiteral("Cannot create \"%1\": %2").arg(path, file->errorString()));
            return false;
        }
        // Points into the object atomic_ is about to own; moving the unique_ptr does not move that
        // object. The pointer must be cleared whenever atomic_ is reset.
        device_ = &file->file();
        atomic_ = std::move(file);
        return true;
    }
    auto file = std::make_unique<QFile>();
    QString reason;
    // Into the file itself (it keeps its permissions), so only into one of a single name.
    const QIODevice::OpenMode how = mode == Mode::Append ? QIODevice::Append : QIODevice::Truncate;
    const bool opened = OpenForWritingInPlace(*file, path, QIODevice::WriteOnly | how | QIODevice::Unbuffered, reason, true);
    if (!opened) {
        fail(QStringLiteral("Cannot open \"%1\" for writing: %2").arg(path, reason));
        return false;
    }
    owned_ = std::move(file);
    device_ = owned_.get();
    return true;
}

bool TextWriter::open(QIODevice* device) {
    if (device_)
        close();
    path_.clear();
    error_.clear();
    failed_ = false;
    used_ = 0;
    if (!device || !device->isWritable()) {
        fail(QStringLiteral("The device is not open for writing"));
        return false;
    }
    device_ = device;
    return true;
}

bool TextWriter::isOpen() const { return device_ != nullptr; }

// The pointer holds only until the next flush or call of room(). Writers flush from 65536 bytes
// on, so at most 65535 stay buffered; of the usual 66560 bytes at least 1025 are then free, and a
// short line fits without a flush here.
char* TextWriter::room(qsizetype n) {
    if (capacity_ - used_ < n) {
        if (used_ > 0 && !flushBuffer())
            return nullptr;
        // Nothing is buffered at this point, so the old block can go without copying. A first text
        // of 10 bytes gets 66560, one of 100000 gets exactly 100000.
        if (capacity_ < n) {
            // Kept for the whole file: emptying it at a flush must not give it back.
            capacity_ = std::max(n, kWriteChunk + 1024);
            // Uninitialised: every byte is written before it is flushed.
            buffer_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity_));
        }
    }
    return buffer_.get() + used_;
}

void TextWriter::write(QStringView text) {
    if (!device_ || failed_)
        return;
    // Windows-1252 needs no more than one byte per UTF-16 unit, so the text's length is room
    // enough. An empty text before the first allocation gets null too, and nothing is lost by
    // returning.
    char* dest = room(text.size());
    if (!dest)
        return;
    used_ += Cp1252::encodeTo(text, dest);
    if (used_ >= kWriteChunk)
        flushBuffer();
}

void TextWriter::writeLine(QStringView text) {
    write(text);
    writeEncoded(std::string_view("\r\n", 2));
}

void TextWriter::writeEncoded(std::string_view bytes) {
    if (!device_ || failed_)
        return;
    const auto n = qsizetype(bytes.size());
    char* dest = room(n);
    if (!dest)
        return;
    std::memcpy(dest, bytes.data(), bytes.size());
    used_ += n;
    if (used_ >= kWriteChunk)
        flushBuffer();
}

void TextWriter::writeEncodedLine(std::string_view bytes) {
    if (!device_ || failed_)
        return;
    const auto n = qsizetype(bytes.size());
    // Asks for the line and its CR LF together, so one check covers all three copies below.
    char* dest = room(n + 2);
    if (!dest)
        return;
    std::memcpy(dest, bytes.data(), bytes.size());
    dest[n] = '\r';
    dest[n + 1] = '\n';
    used_ += n + 2;
    if (used_ >= kWriteChunk)
        flushBuffer();
}

bool TextWriter::writeFileContents(const QString& path) {
    if (!device_ || failed_)
        return false;
    // Bytes written earlier must reach the device first, since the kernel copy below goes past the
    // buffer.
    if (used_ > 0 && !flushBuffer())
        return false;
    // Asked again here because flushBuffer() does not ask with an empty buffer, and the kernel
    // copy never passes through it.
    if (diskFullFor(path_)) {
        fail(QStringLiteral("Cannot write \"%1\": %2").arg(path_, diskFullReason()));
        return false;
    }
    QFile in;
    if (QString reason; !OpenForReading(in, path, reason, TLinks::Refuse, QIODevice::Unbuffered)) {
        // An unreadable source fails the writer itself, not just this call: later writes are
        // ignored and close() returns false.
        fail(QStringLiteral("Cannot read \"%1\": %2").arg(path, reason));
        return false;
    }
#if defined(__linux__)
    // The file is opened unbuffered, so nothing of ours waits in Qt's buffer; the copy moves
    // the descriptor's offset, and Qt is told by the seek to the end.
    if (auto* out = qobject_cast<QFileDevice*>(device_); out && out->handle() >= 0 && in.handle() >= 0) {
        bool copied = false;
        for (;;) {
            // Null offsets make the call use and advance both descriptors' own positions, so each
            // round goes on where the last stopped. One round moves at most 1 GiB; 0 means the end
            // of the source.
            const ssize_t n = ::copy_file_range(in.handle(), nullptr, out->handle(), nullptr, 1 << 30, 0);
            if (n > 0) {
                copied = true;
                continue;
            }
            if (n == 0) {
                if (out->seek(out->size()))
                    return true;
                fail(QStringLiteral("Cannot write \"%1\": %2").arg(describe(path_), out->errorString()));
                return false;
            }
            if (errno == EINTR)
                continue;
            // Files the kernel will not copy between go through the buffer below; a failure
            // after bytes were copied is a write error.
            if (copied || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                           errno != EBADF)) {
                const QString reason = QString::fromLocal8Bit(std::strerror(errno));
                fail(QStringLiteral("Cannot write \"%1\": %2").arg(describe(path_), reason));
                return false;
            }
            // Nothing was copied, so both positions are unchanged and the loop below starts at the
            // source's first byte.
            break;
        }
    }
#endif
    for (;;) {
        // Reads straight into the writer's own buffer, empty at the start of each round, so no
        // second block is needed.
        char* dest = room(kWriteChunk);
        if (!dest)
            return false;
        const qint64 n = in.read(dest, kWriteChunk);
        if (n < 0) {
            // The target now holds part of the source, so the writer is failed and an atomic file
            // will be cancelled by close().
            fail(QStringLiteral("Cannot read \"%1\": %2").arg(path, in.errorString()));
            return false;
        }
        if (n == 0)
            return true;
        used_ += n;
        if (!flushBuffer())
            return false;
    }
}

bool TextWriter::flushBuffer() {
    if (failed_)
        return false;
    if (used_ > 0 && diskFullFor(path_)) {
        fail(QStringLiteral("Cannot write \"%1\": %2").arg(path_, diskFullReason()));
        return false;
    }
    const char* data = buffer_.get();
    qint64 left = used_;
    // A device may take fewer bytes than offered, so the rest is offered again. Zero counts as an
    // error, or the loop could turn forever.
    while (left > 0) {
        const qint64 n = device_->write(data, left);
        if (n <= 0) {
            fail(QStringLiteral("Cannot write \"%1\": %2").arg(describe(path_), device_->errorString()));
            return false;
        }
        data += n;
        left -= n;
    }
    used_ = 0;
    return true;
}

bool TextWriter::flush() {
    if (!device_)
        return false;
    if (!flushBuffer())
        return false;
    // A caller's file may have a buffer of its own, which is emptied here too. An atomic file is
    // left to commit().
    if (auto* file = qobject_cast<QFileDevice*>(device_); file && !atomic_) {
        if (!file->flush()) {
            fail(QStringLiteral("Cannot write \"%1\": %2").arg(describe(path_), file->errorString()));
            return false;
        }
    }
    return true;
}

bool TextWriter::close() {
    // A repeated close() gives the earlier result again; a writer that was never opened gives
    // true.
    if (!device_)
        return !failed_ && error_.isEmpty();
    // The result is not needed here, because a failure is kept in failed_.
    flushBuffer();
    if (atomic_) {
        if (failed_) {
            atomic_->cancel();
        } else if (!atomic_->commit()) {
            fail(QStringLiteral("Cannot write \"%1\": %2").arg(describe(path_), atomic_->errorString()));
        }
    } else if (auto* file = qobject_cast<QFileDevice*>(device_)) {
        // Errors are looked for before closing, while the state left by the writes still stands,
        // and again afterwards, since closing can itself fail.
        if (!failed_ && (!file->flush() || file->error() != QFileDevice::NoError))
            fail(QStringLiteral("Cannot write \"%1\": %2").arg(describe(path_), file->errorString()));
        if (owned_)
            file->close();
        if (!failed_ && file->error() != QFileDevice::NoError)
            fail(QStringLiteral("Cannot write \"%1\": %2").arg(describe(path_), file->errorString()));
    }
    device_ = nullptr;
    atomic_.reset();
    owned_.reset();
    used_ = 0;
    buffer_.reset();
    capacity_ = 0;
    return !failed_;
}

QString TextWriter::errorText() const { return error_; }

void TextWriter::fail(const QString& reason) {
    // Keeps the first reason, as later errors are mostly its consequences. Dropping the buffered
    // bytes keeps close() from trying them again.
    if (!failed_)
        error_ = reason;
    failed_ = true;
    used_ = 0;
}

// ---------------------------------------------------------------- TextReader

TextReader::TextReader() = default;
TextReader::~TextReader() = default;

bool TextReader::open(const QString& path) {
    // Has to come before path_ is set, because close() clears it together with the error of the
    // previous file.
    close();
    path_ = path;
    auto file = std::make_unique<QFile>();
    QString reason;
    if (!OpenForReading(*file, path, reason, TLinks::Refuse, QIODevice::Unbuffered)) {
        error_ = QStringLiteral("Cannot open \"%1\": %2").arg(path, reason);
        eof_ = true;
        return false;
    }
    owned_ = std::move(file);
    device_ = owned_.get();
    // Reads the first chunk at once, so a read error already shows in open(). An empty file opens
    // successfully and is at its end.
    fill();
    return error_.isEmpty();
}

bool TextReader::open(QIODevice* device) {
    close();
    if (!device || !device->isReadable()) {
        error_ = QStringLiteral("The device is not open for reading");
        eof_ = true;
        return false;
    }
    device_ = device;
    fill();
    return error_.isEmpty();
}

void TextReader::close() {
    owned_.reset();
    device_ = nullptr;
    path_.clear();
    buffer_.clear();
    pos_ = 0;
    eof_ = false;
    skipLf_ = false;
    error_.clear();
}

// Makes sure unread bytes are in the buffer unless the end was reached; drops the LF of a
// CR LF pair split between two chunks.
bool TextReader::fill() {
    for (;;) {
        // The flag is set after each CR, also in the middle of a chunk. With no unread byte it
        // stays set and applies to the first byte of the next chunk; if that LF was the whole
        // chunk, the loop reads another.
        if (skipLf_ && pos_ < buffer_.size()) {
            if (buffer_[pos_] == '\n')
                ++pos_;
            skipLf_ = false;
        }
        if (pos_ < buffer_.size() || eof_ || !device_)
            return pos_ < buffer_.size();
        buffer_.clear();
        pos_ = 0;
        QByteArray chunk(kReadChunk, Qt::Uninitialized);
        const qint64 n = device_->read(chunk.data(), kReadChunk);
        if (n < 0) {
            error_ = QStringLiteral("Cannot read \"%1\": %2").arg(describe(path_), device_->errorString());
            eof_ = true;
            return false;
        }
        if (n == 0) {
            // Sequential devices may simply have nothing yet; treat as end of text.
            eof_ = true;
            return false;
        }
        chunk.truncate(n);
        buffer_ = std::move(chunk);
    }
}

// "a", CR LF, LF, "b" gives three lines: "a", an empty one and "b". The LF after the CR is dropped
// by fill(), the second LF ends a line of its own.
bool TextReader::readLine(QString& line) {
    line.clear();
    if (!fill())
        return false;
    // Holds the pieces of a line that runs over several chunks, still as bytes, so it is decoded
    // once. A line within one chunk is decoded straight from the buffer.
    QByteArray pending;
    for (;;) {
        const char* data = buffer_.constData();
        const qsizetype size = buffer_.size();
        qsizetype i = pos_;
        while (i < size && data[i] != '\r' && data[i] != '\n')
            ++i;
        if (i < size) {
            const bool cr = data[i] == '\r';
            if (pending.isEmpty())
                line = Cp1252::toUnicode(QByteArrayView(data + pos_, i - pos_));
            else {
                pending.append(data + pos_, i - pos_);
                line = Cp1252::toUnicode(pending);
            }
            pos_ = i + 1;
            if (cr)
                skipLf_ = true;
            // Reading ahead makes atEnd() true right after the last line. An error met here does
            // not spoil the line just found; the next call returns false.
            fill();
            return true;
        }
        // No line end in this chunk: keep the piece and read on.
        pending.append(data + pos_, size - pos_);
        pos_ = size;
        if (!fill()) {
            // A line cut off by a read error is not passed on as if it were the last one.
            if (!error_.isEmpty())
                return false;
            line = Cp1252::toUnicode(pending);  // unterminated last line
            return true;
        }
    }
}

bool TextReader::atEnd() const { return pos_ >= buffer_.size() && (eof_ || !device_); }

QString TextReader::errorText() const { return error_; }

std::optional<QStringList> TextReader::readAllLines(const QString& path) {
    TextReader reader;
    if (!reader.open(path))
        return std::nullopt;
    QStringList lines;
    QString line;
    while (reader.readLine(line))
        lines.append(line);
    // readLine() returns false both at the end and on an error; only the error text tells them
    // apart. An empty file gives an empty list, not nullopt.
    if (!reader.errorText().isEmpty())
        return std::nullopt;
    return lines;
}

bool WriteLinesAtomically(const QString& Path, const QStringList& Lines, QString& Error) {
    TextWriter w;
    if (!w.open(Path, TextWriter::Mode::Atomic)) {
        Error = w.errorText();
        return false;
    }
    // Writes need no check of their own, since close() reports the first failure and then leaves
    // the earlier file in place.
    for (const QString& line : Lines)
        w.writeLine(line);
    if (!w.close()) {
        Error = w.errorText();
        return false;
    }
    return true;
}
