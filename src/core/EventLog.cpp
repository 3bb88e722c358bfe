#include "core/EventLog.h"

#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "core/VornUtils.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

std::mutex EventLogLock;

namespace {

const QString logBaseName = QStringLiteral("Pantrell.log");
const QString debugLogName = QStringLiteral("debug.xls");

// Brings the log into the log folder on first use: an older install kept it in the program
// folder. The line goes on being appended to the moved file.
void prepareLogFile(const QString& logFile) {
    if (QFileInfo::exists(logFile))
        return;
    QDir().mkpath(AppPaths::logDir());
    const QString oldFile = EventLog::OldLogFileName();
    if (QFileInfo::exists(oldFile) && !QFile::rename(oldFile, logFile)) {
        // Another file system: copy, and drop the old one only once the copy is there.
        if (QFile::copy(oldFile, logFile))
            QFile::remove(oldFile);
    }
}

// Caller holds EventLogLock. A failure drops the line; nothing reaches the caller.
void appendLine(const QString& file, const QString& line) {
    try {
        TextWriter w;
        if (w.open(file, TextWriter::Mode::Append)) {
            w.writeLine(line);
            w.close();
        }
    } catch (const std::exception&) {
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
    const QString file = LogFileName();
    prepareLogFile(file);
    appendLine(file, LogTimeStamp() + withLogLineBreaks(Msg));
    return true;
}

void WriteDebugLine(const QString& Line) {
    if (!ProductionMode)
        return;
    std::lock_guard guard(EventLogLock);
    QDir().mkpath(AppPaths::logDir());
    appendLine(EventLog::DebugLogFileName(), LogTimeStamp() + QLatin1Char('\t') + Line);
}

QString AssignFileLogged(const QString& FileName, const QString& Caller) {
    const QString recorder = CurrentLogger ? CurrentLogger->RecorderName : QString();
    WriteDebugLine(Caller + QLatin1Char('\t') + FileName + QLatin1Char('\t') + recorder);
    return FileName;
}
