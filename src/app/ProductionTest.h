#pragma once
// The production line test (F9 "Production line test", F8 "... (keep sequence)"): connect when
// off-line, a quick retrieval of the first 200 bytes, the flash erase of a model-15 recorder,
// and the settings update with the clock test and sleep (mode 1, the sequence number reset or
// kept). It stops at the first failing step; the clean-up (echo options back, CommBusy cleared,
// the recorder off-line) runs on every exit. Each run leaves one entry in the model's .LF9.
#include <QString>
#include <QStringList>

#include "platform/DateTime.h"

class IRecorderShellView;

// Log codes: 0 success, 1 connect, 2 retrieval, 3 flash erase, 4 settings update and sleep.
// -1: not run (not production mode, or a recorder operation is busy).
int RecorderF12TestExecute(IRecorderShellView& View, bool ResetSeqNr);

// Appends the run's entry to EventLog::ProductionTestLogFileName() under EventLogLock, with the
// file's head first when it is new. A file that cannot be opened for appending gets nothing and
// an event-log line with its path and the reason.
void WriteProductionTestLog(int Code);

// The head of a new log and one entry (the entry's line and the form-feed line).
QStringList ProductionTestLogHead(const QString& Path);
QStringList ProductionTestLogEntry(const QString& RecorderName, TDateTime Now, int Code,
                                   const QString& Erased);
