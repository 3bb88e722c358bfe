#include "core/EventLog.h"

#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "core/VornUtils.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"
#include "platform/FileAccess.h"
#include "platform/TextFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <exception>

std::mutex EventLogLock;

namespace {

const QString logBaseName = QStringLiteral("Pantrell.log");
const QString debugLogName = QStringLiteral("debug.xls");

// What the log could not write, each said once in the process, on the standard error: a log
// that cannot write must not lose its lines without a word, nor repeat the word on every line.
// Guarded by EventLogLock.
QStringList& faultsSaid() {
    static QStringList faults;
    return faults;
}

void sayOnce(const QString& fault) {
    if (faultsSaid().contains(fault))
        return;
    faultsSaid() << fault;
    qWarning().noquote() << fault;
}

// The log folder, made when missing; false, said once, when something else is at its name.
bool makeLogFolder() {
    const QString folder = AppPaths::logDir();
    if (QString reason; !MakeFolder(folder, reason)) {
        sayOnce(QStringLiteral("The log is not written: Cannot create %1: %2").arg(folder, reason));
        return false;
    }
    return true;
}

// Brings the log into the log folder on first use: an older install kept it in the program
// folder. Only a file the log can append to is moved, a regular file of one name: appending
// refuses a file with another name, and every line after the move would be lost. Nothing is
// moved over anything: a link, a FIFO or a folder at either name stays where it is. Returns why
// the old log stays, for the new log's first line.
QString prepareLogFile(const QString& logFile) {
    if (!NothingAt(logFile))
        return {};
    const QString oldFile = EventLog::OldLogFileName();
    if (NothingAt(oldFile))
        return {};
    const QString notMoved = QStringLiteral("The earlier log was not moved into the log folder: ");
    if (const QString why = WhyNotWritableInPlace(oldFile); !why.isEmpty())
        return notMoved + oldFile + QStringLiteral(": ") + why;
    QString reason;
    if (RenameFile(oldFile, logFile, reason, TReplace::Never))
        return {};
    // Another file system: copied, and the old one dropped only once the copy is complete.
    if (WhyNotReadable(oldFile).isEmpty() && NothingAt(logFile)) {
        QString error;
        if (CopyFileAtomically(oldFile, logFile, error)) {
            QFile::remove(oldFile);
            return {};
        }
        reason = error;
    }
    return notMoved + reason;
}

// Caller holds EventLogLock. A failure drops the lines, and is said once; nothing reaches the
// caller.
void appendLines(const QString& file, const QStringList& lines) {
    try {
        TextWriter w;
        bool written = w.open(file, TextWriter::Mode::Append);
        if (written) {
            for (const QString& line : lines)
                w.writeLine(line);
            written = w.close();
        }
        if (!written)
            sayOnce(QStringLiteral("The log is not written: ") + w.errorText());
    } catch (const std::exception& e) {
        sayOnce(QStringLiteral("The log is not written: ") + QString::fromLocal8Bit(e.what()));
    }
}

// A message's own line breaks (CR alone, as the boxes' texts have them, LF or CR LF) become the
// log's CR LF: a lone CR shows in no viewer, and the lines ran together. Trailing ones go.
QString withLogLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

} // namespace

QString EventLog::LogFileName() {
    return QDir(AppPaths::logDir()).filePath(logBaseName);
}

QString EventLog::OldLogFileName() {
    return QDir(AppPaths::root()).filePath(logBaseName);
}

QString EventLog::DebugLogFileName() {
    return QDir(AppPaths::logDir()).filePath(debugLogName);
}

QString EventLog::ProductionTestLogFileName() {
    const TLoggerType model = CurrentLogger ? CurrentLogger->GetLoggerType() : TLoggerType{};
    const QString name = AppPaths::filePath(LoggerShortNames[model] + QStringLiteral(".LF9"));
    const QString onDisk = TQvFile::FindExisting(name);
    return onDisk.isEmpty() ? name : onDisk;
}

QString LogTimeStamp() {
    return QLatin1Char('[') + FormatDateTime(u"ddddd tt", Now(), FormatSettings::System()) + QLatin1Char(']');
}

bool EventLog::Write(const QString& Msg) {
    std::lock_guard guard(EventLogLock);
    // Checked at every line: a link in the folder's place would take the lines elsewhere.
    if (!makeLogFolder())
        return true;
    const QString file = LogFileName();
    QStringList lines;
    // Said in the new log itself, once: the log exists from then on.
    if (const QString notMoved = prepareLogFile(file); !notMoved.isEmpty()) {
        sayOnce(notMoved);
        lines << LogTimeStamp() + notMoved;
    }
    lines << LogTimeStamp() + withLogLineBreaks(Msg);
    appendLines(file, lines);
    return true;
}

void WriteDebugLine(const QString& Line) {
    if (!ProductionMode)
        return;
    std::lock_guard guard(EventLogLock);
    if (makeLogFolder())
        appendLines(EventLog::DebugLogFileName(), {LogTimeStamp() + QLatin1Char('\t') + Line});
}

QString AssignFileLogged(const QString& FileName, const QString& Caller) {
    const QString recorder = CurrentLogger ? CurrentLogger->RecorderName : QString();
    WriteDebugLine(Caller + QLatin1Char('\t') + FileName + QLatin1Char('\t') + recorder);
    return FileName;
}
