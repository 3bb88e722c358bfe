/*
 * Packs a ticket and its attachments into a zip in memory and sends it to a server over TCP, on a
 * worker thread. run() calls BuildZip and then SendTicket, so the finished archive is in zip_
 * before the network is touched and SaveZip can still write it to disk when sending fails.
 * Failures travel as exceptions up to run(), which turns them into the error text and the result
 * code. Files gathered from folders are taken only if they are not links, while files the user
 * picked may be.
 */
#include "services/TicketThread.h"

#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/GlobalVariables.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "services/UpdateUtils.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <zip.h>

namespace {

std::atomic<int> connectTimeoutMs{5000};
// Upper limit for a single blocking socket wait, so the loops that send and receive look at
// Aborted() about ten times a second.
constexpr int SliceMs = 100;

// An archive being built in memory; the bytes are read back from its source at the end.
class MemoryZip {
public:
    MemoryZip() {
        zip_error_init(&error_);
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (!source_)
            throw AppError(QStringLiteral("Cannot create the ticket archive"));
        archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
        if (!archive_) {
            // A failed open does not take over the source, so it has to be released here.
            zip_source_free(source_);
            throw AppError(QStringLiteral("Cannot create the ticket archive"));
        }
        // The archive owns one reference and gives it up when it closes; this second one keeps the
        // finished bytes readable in Finish().
        zip_source_keep(source_);
    }
    ~MemoryZip() {
        // archive_ is null once Finish() has closed or discarded it; otherwise the unfinished
        // archive is dropped without being written.
        if (archive_)
            zip_discard(archive_);
        zip_source_free(source_);
        zip_error_fini(&error_);
    }

    // A second entry of the same name gets " (2)", " (3)", … before its extension. Folders in
    // Name are separated by "/", the only separator a zip entry name has.
    void Add(const QString& Name, const QByteArray& Data) {
        QString name = Name;
        // Names are compared without case, so "A.txt" and "a.txt" count as the same entry. A
        // second "Files/a.txt" becomes "Files/a (2).txt".
        for (int n = 2; names_.contains(name.toLower()); ++n) {
            const qsizetype slash = Name.lastIndexOf(u'/');
            const qsizetype dot = Name.lastIndexOf(u'.');
            // A dot counts as the start of an extension only after the last slash: a second
            // "a.b/readme" becomes "a.b/readme (2)".
            const qsizetype at = dot > slash ? dot : Name.size();
            name = Name.left(at) + QStringLiteral(" (%1)").arg(n) + Name.mid(at);
        }
        names_.insert(name.toLower());
        void* copy = nullptr;
        if (!Data.isEmpty()) {
            // libzip reads the data only when the archive is closed, by which time the caller's
            // array may be gone, so it gets a copy. The last argument of zip_source_buffer makes
            // libzip free that copy, which is why it has to come from malloc.
            copy = std::malloc(static_cast<std::size_t>(Data.size()));
            if (!copy)
                throw AppError(QStringLiteral("Out of memory"));
            std::memcpy(copy, Data.constData(), static_cast<std::size_t>(Data.size()));
        }
        zip_source_t* s = zip_source_buffer(archive_, copy, static_cast<zip_uint64_t>(Data.size()), 1);
        if (!s) {
            // Without a source nobody has taken over the copy yet.
            std::free(copy);
            throw AppError(QStringLiteral("Cannot add ") + name + QStringLiteral(" to the ticket archive"));
        }
        const zip_int64_t index = zip_file_add(archive_, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes the source over only when it succeeds.
            zip_source_free(s);
            throw AppError(QStringLiteral("Cannot add ") + name + QStringLiteral(" to the ticket archive"));
        }
        zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), std::time(nullptr), 0);
        ++entries_;
    }

    QByteArray Finish() {
        if (entries_ == 0) {
            // libzip writes nothing for an archive without entries; an empty archive is its end record.
            zip_discard(archive_);
            archive_ = nullptr;
            // The end record is 22 bytes: the 4-byte signature followed by counts, sizes and
            // offsets that are all zero.
            QByteArray empty(22, '\0');
            std::memcpy(empty.data(), "PK\x05\x06", 4);
            return empty;
        }
        const int closed = zip_close(archive_);
        // A failed close leaves the archive open, so archive_ stays set for the error text and for
        // the destructor.
        if (closed != 0)
            throw AppError(QStringLiteral("Cannot complete the ticket archive: ") +
                           QString::fromLocal8Bit(zip_strerror(archive_)));
        // A successful close has freed the handle; the destructor must not discard it again.
        archive_ = nullptr;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(source_, &st) != 0 || zip_source_open(source_) != 0)
            throw AppError(QStringLiteral("Cannot read the ticket archive"));
        QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
        const zip_int64_t read = zip_source_read(source_, bytes.data(), st.size);
        zip_source_close(source_);
        // A short read is an error, so a truncated archive is not returned.
        if (read != static_cast<zip_int64_t>(st.size))
            throw AppError(QStringLiteral("Cannot read the ticket archive"));
        return bytes;
    }

private:
    zip_error_t error_;
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
    QSet<QString> names_;
    int entries_ = 0;
};

// The whole file, or nothing when it is gone or unreadable (then skipped).
bool readWhole(const QString& Path, QByteArray& Out, TLinks Links) {
    QFile f;
    if (QString reason; !OpenForReading(f, Path, reason, Links))
        return false;
    Out = f.readAll();
    // readAll() returns what it got even when reading breaks off, so only the error state tells a
    // whole file from a part.
    return f.error() == QFileDevice::NoError;
}

// Links: Follow for a file the user chose to send.
void addFile(MemoryZip& Zip, const QString& Folder, const QString& Path, TLinks Links = TLinks::Refuse) {
    QByteArray data;
    // Only the bare file name goes into the entry, so equal names from different folders can meet
    // here and are numbered by Add.
    if (readWhole(Path, data, Links))
        Zip.Add(Folder + u'/' + QFileInfo(Path).fileName(), data);
}

// A file the folder itself holds: a link would put whatever it points to (a file of another
// folder, of the system) into the archive.
bool isOwnFile(const QString& Path) {
    const QFileInfo info(Path);
    // isFile() is also true for a link to a file, so links need their own test.
    return info.isFile() && !info.isSymLink();
}

// The files of Dir (not of its sub-folders) that match Mask, links left out, in name order.
QStringList ownFileNames(const QString& Dir, const QString& Mask) {
    QStringList names = FindFileNames(Dir, Mask);
    const QDir dir(Dir);
    names.removeIf([&dir](const QString& n) { return !isOwnFile(dir.filePath(n)); });
    return names;
}

// A file found in a folder, checked again as it is read.
void addOwnFile(MemoryZip& Zip, const QString& Folder, const QString& Path) {
    if (isOwnFile(Path))
        addFile(Zip, Folder, Path);
}

void addMatching(MemoryZip& Zip, const QString& Folder, const QString& Dir, const QString& Mask) {
    // QDir takes an empty path as the current directory, whose files would otherwise be added.
    if (Dir.isEmpty())
        return;
    for (const QString& name : ownFileNames(Dir, Mask))
        addOwnFile(Zip, Folder, QDir(Dir).filePath(name));
}

} // namespace

TTicketThread::TTicketThread(const TTicket& Ticket, QByteArray SystemInfo, QByteArray Screenshot)
    : ticket_(Ticket), systemInfo_(std::move(SystemInfo)), screenshot_(std::move(Screenshot)) {}

void TTicketThread::SetConnectTimeout(int Ms) { connectTimeoutMs.store(Ms); }

TTicketThread::TSources TTicketThread::CurrentSources() {
    TSources s;
    s.LogDir = AppPaths::logDir();
    s.ProgramDir = AppPaths::root();
    s.TypeDir = TypeDataDir;
    s.DataDir = DataFolders().GetDataPath();
    // Without a logger the recorder name and the sequence number keep their defaults.
    if (CurrentLogger) {
        s.RecorderName = CurrentLogger->RecorderName;
        s.SequenceNumber = CurrentLogger->SequenceNumber;
    }
    return s;
}

void TTicketThread::WriteCountedWideString(QByteArray& Stream, const QString& Text) {
    char count[4];
    // The count is in UTF-16 units, not bytes, and there is no terminator: "Ab" is written as 02
    // 00 00 00 41 00 62 00.
    qToLittleEndian<quint32>(static_cast<quint32>(Text.size()), count);
    Stream.append(count, 4);
    for (const QChar c : Text) {
        char unit[2];
        qToLittleEndian<quint16>(c.unicode(), unit);
        Stream.append(unit, 2);
    }
}

QStringList TTicketThread::RecorderFileNames(const QString& DataDir, const QString& RecorderName, int SequenceNumber,
                                             uint8_t Choice) {
    // With an empty name the mask below would be "*.*" and match the whole data folder.
    if (DataDir.isEmpty() || RecorderName.isEmpty())
        return {};
    // Choice 2 takes the recorder's files with any prefix, so those of all its sequences.
    if (Choice == 2)
        return ownFileNames(DataDir, QStringLiteral("*") + RecorderName + QStringLiteral(".*"));
    if (Choice != 1)
        return {};
    // Files named after the recorder alone, without a sequence number, go along with choice 1.
    QStringList names = ownFileNames(DataDir, RecorderName + QStringLiteral(".*"));
    // The sequence's files with the prefixes its copies carry: kept copies ("2#"), numbered
    // ones ("2-") and the connect's first images ("x"). A bare digit prefix would be another
    // sequence's: 15 and 25 are not 5.
    const QRegularExpression own(QStringLiteral("^(\\d+#|\\d+-|x)?") + QString::number(SequenceNumber) +
                                     QRegularExpression::escape(RecorderName) + QStringLiteral("\\.[^.]+$"),
                                 QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : ownFileNames(DataDir, QStringLiteral("*") + RecorderName + QStringLiteral(".*")))
        if (own.match(name).hasMatch())
            names << name;
    return names;
}

void TTicketThread::BuildZip() {
    MemoryZip zip;
    // The 6 is the number of TicketStep posts that follow in this method; a stage added or removed
    // must change both.
    PostStatus(TicketCompressing, 6);
    if (ticket_.IncludeScreenshot && !screenshot_.isEmpty())
        zip.Add(QStringLiteral("ScreenShot.jpg"), screenshot_);
    if (ticket_.IncludeSystemInfo && !systemInfo_.isEmpty())
        zip.Add(QStringLiteral("SystemInfo.txt"), systemInfo_);
    PostStatus(TicketStep, 1);
    for (const QString& path : ticket_.Images)
        addFile(zip, QStringLiteral("Images"), path, TLinks::Follow);
    PostStatus(TicketStep, 1);
    for (const QString& path : ticket_.OtherFiles)
        addFile(zip, QStringLiteral("Files"), path, TLinks::Follow);
    PostStatus(TicketStep, 1);
    if (ticket_.IncludeLog)
        addMatching(zip, QStringLiteral("LOG"), sources_.LogDir, QStringLiteral("*.log"));
    PostStatus(TicketStep, 1);
    if (ticket_.IncludeIni) {
        addMatching(zip, QStringLiteral("INI"), sources_.ProgramDir, QStringLiteral("*.ini"));
        addMatching(zip, QStringLiteral("Recorder INI"), sources_.TypeDir, QStringLiteral("*.ini"));
    }
    PostStatus(TicketStep, 1);
    // With recorder choice 0 the list is empty and nothing is added.
    for (const QString& name :
         RecorderFileNames(sources_.DataDir, sources_.RecorderName, sources_.SequenceNumber, ticket_.RecorderData))
        addOwnFile(zip, QStringLiteral("Recorder"), QDir(sources_.DataDir).filePath(name));
    PostStatus(TicketStep, 1);
    // Set only when the archive is complete, so an exception on the way leaves zip_ as it was.
    zip_ = zip.Finish();
}

// Sends an 8-byte length, five counted strings and the archive, then reads a 2-byte status.
// Returns false only when the server answers with a refusal; connection failures and cancelling
// are thrown.
bool TTicketThread::SendTicket() {
    PostStatus(TicketConnecting, 1);
    if (host_.isEmpty())
        throw AppError(QStringLiteral("No ticket server is configured"));
    QTcpSocket socket;
    socket.connectToHost(host_, port_);
    QElapsedTimer connecting;
    connecting.start();
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (Aborted())
            throw AppError(QStringLiteral("Abort"));
        if (socket.state() == QAbstractSocket::UnconnectedState)
            throw AppError(QStringLiteral("Cannot connect to the ticket server: ") + socket.errorString());
        if (connecting.elapsed() > connectTimeoutMs.load())
            throw AppError(QStringLiteral("Cannot connect to the ticket server: no answer from %1 port %2")
                               .arg(host_)
                               .arg(port_));
        socket.waitForConnected(SliceMs);
    }
    PostStatus(TicketStep, 1);

    QByteArray payload;
    WriteCountedWideString(payload, ticket_.Name);
    WriteCountedWideString(payload, ticket_.Email);
    WriteCountedWideString(payload, ticket_.Category);
    WriteCountedWideString(payload, ticket_.Subject);
    WriteCountedWideString(payload, ticket_.Message);
    payload += zip_;

    char length[8];
    // The length covers the strings and the archive but not its own 8 bytes. It is big-endian,
    // unlike the counts inside the payload.
    qToBigEndian<quint64>(static_cast<quint64>(payload.size()), length);
    socket.write(length, 8);
    // The total for the progress display is an int, so a larger payload is capped.
    PostStatus(TicketTransmitting, static_cast<int>(std::min<qsizetype>(payload.size(), INT32_MAX)));
    constexpr qsizetype Chunk = 64 * 1024;
    // Each chunk is handed over to the system before the next is queued, so progress follows the
    // real transfer. A payload of 150000 bytes goes out as 65536, 65536 and 18928.
    for (qsizetype at = 0; at < payload.size(); at += Chunk) {
        const qsizetype n = std::min(Chunk, payload.size() - at);
        socket.write(payload.constData() + at, n);
        while (socket.bytesToWrite() > 0) {
            if (Aborted())
                throw AppError(QStringLiteral("Abort"));
            if (socket.state() != QAbstractSocket::ConnectedState)
                throw AppError(QStringLiteral("The ticket server closed the connection"));
            socket.waitForBytesWritten(SliceMs);
        }
        PostStatus(TicketStep, static_cast<int>(n));
    }

    PostStatus(TicketWaiting, 1);
    // No time limit on the reply, but Cancel ends the wait.
    while (socket.bytesAvailable() < 2) {
        if (Aborted())
            throw AppError(QStringLiteral("Abort"));
        // A server may answer and close at once, so a lost connection is an error only while the
        // two bytes have not arrived.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() < 2)
            throw AppError(QStringLiteral("The ticket server closed the connection"));
        socket.waitForReadyRead(SliceMs);
    }
    char reply[2];
    socket.read(reply, 2);
    PostStatus(TicketStep, 1);
    socket.abort();
    // Read as a signed big-endian number: 00 00 means accepted, while 00 05 gives status 5.
    const qint16 status = qFromBigEndian<qint16>(reply);
    if (status != 0)
        errorText_ = QStringLiteral("The ticket server refused the ticket (status %1)").arg(status);
    return status == 0;
}

void TTicketThread::run() {
    // 1 means accepted and -1 refused by the server; -2 stays when building or sending threw.
    int result = -2;
    try {
        BuildZip();
        result = SendTicket() ? 1 : -1;
    } catch (const AppError& e) {
        errorText_ = e.text();
    } catch (const std::exception& e) {
        errorText_ = QString::fromLocal8Bit(e.what());
    } catch (...) {
        errorText_ = QStringLiteral("An unexpected error occurred while sending the ticket");
    }
    // Stored after the error text and before the post, so a receiver of TicketResult finds both.
    // After a cancel nothing is posted.
    result_.store(result);
    if (!Aborted())
        PostStatus(TicketResult, result);
}

// Reads zip_ without a lock, so it should be called only after the run has ended. The steps form a
// chain that stops at the first failure, and commit() is reached only when every byte was written.
bool TTicketThread::SaveZip(const QString& FileName, QString* ErrorText) const {
    TAtomicFile f(FileName);
    QString error;
    if (!f.open())
        error = f.errorString();
    else if (f.file().write(zip_) != zip_.size())
        error = f.file().errorString();
    else if (!f.commit())
        error = f.errorString();
    if (error.isEmpty())
        return true;
    if (ErrorText)
        *ErrorText = error;
    return false;
}
