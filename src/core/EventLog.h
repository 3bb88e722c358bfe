#pragma once
// The application log: time-stamped lines appended from any thread, and the production
// file-opening log. Nothing here ever fails towards the caller: a line that cannot be
// written is dropped, and where the log could not write is said once, on the standard error.
// The log's files follow the rule of platform/FileAccess: a link, a FIFO or a folder at their
// names is neither followed nor moved.
#include <QString>
#include <mutex>


// Serialises every append to the application log and to the production log.
extern std::mutex EventLogLock;

class EventLog {
public:
    // Appends "[" + time stamp + "]" + Msg + CR LF to the application log, each line break in Msg
    // (CR, LF or CR LF) written as CR LF; always true. The first write brings an older log from
    // the program folder (OldLogFileName) into the log folder; one that cannot be moved stays,
    // and the new log's first line says why.
    static bool Write(const QString& Msg);

    // <log folder>/Pantrell.log
    static QString LogFileName();
    // <program folder>/Pantrell.log: where the log lived before the log folder existed.
    static QString OldLogFileName();
    // <log folder>/debug.xls (tab-separated text despite its extension).
    static QString DebugLogFileName();
    // <program folder>/<short code of the current model>.LF9: the production line test's log
    // (an existing file of another letter case is taken as it is).
    static QString ProductionTestLogFileName();
};

// "[" + now as "yyyy-mm-dd hh:nn:ss" + "]" (fixed format, never the process locale).
QString LogTimeStamp();

// In production mode appends LogTimeStamp + TAB + Line + CR LF to the production log.
void WriteDebugLine(const QString& Line);

// Records Caller TAB FileName TAB recorder name in the production log; returns FileName, for
// the caller to open by the file rule.
QString AssignFileLogged(const QString& FileName, const QString& Caller);
