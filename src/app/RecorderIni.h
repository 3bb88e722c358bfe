#pragma once
// The settings file of one recorder (<type data folder>/<recorder name>.INI): where its data
// went, what the last retrieval found, its offsets, estimation, out-of-range, angle, logic-level
// and freeze choices, the last user-defined conversion range, the reconversion counter of each
// sequence and its recent measurement files. Which keys a recorder has depends on its model.
//
// Every routine loads the whole file, reads or sets its keys and writes the whole file back
// (a reader too, so reading a missing file creates it); keys it does not touch stay as they
// were. One file is read and written by one routine at a time: they take the file's lock,
// which other writers of the file (the group listener) take too.
#include "app/RecentLists.h"

#include <QString>
#include <cstdint>

// The values of the last retrieval the file names; the recorder-file openers apply them when
// DataPath is not empty, the retrieve options show them.
struct TRecorderIniSaved {
    QString DataPath;
    int32_t LastUplSeqNr = 0;
    int32_t LastUplNrData = 0;
    int32_t LastUplNrByte = 0;
};

// The window's values the writer stores beside the program-wide settings.
struct TRecorderIniWindow {
    QString DataPath; // GetDataPath
    int32_t SeqNr = 0;
    TRecentList RecentMeasurements;
};

// The current recorder's settings file (<type data folder>/<recorder name>.INI); empty without
// a current recorder or a recorder name.
QString CurrentRecorderIniFileName();

// Each routine below holds the file's lock (LockIniFile) while it reads or writes: never call
// one while holding it.

// Reads the keys of the current recorder's model (CurrentLogger) into the program-wide
// settings, the last retrieval into Saved and the history into RecentMeasurements, then writes
// the file back. Missing or bad keys give their defaults. False with Error (file and reason)
// when there is no current model or the file cannot be read or written back.
bool ReadRecorderIni(const QString& FileName, TRecorderIniSaved& Saved, TRecentList& RecentMeasurements,
                     QString* Error = nullptr);

// Writes every key of the model except the conversion statistics and the reconversion
// counters; "NmsMeasDD" only when a start in this run measured a margin. False with Error when
// the file cannot be saved; the earlier file then stays whole.
bool WriteRecorderIni(const QString& FileName, const TRecorderIniWindow& Window, QString* Error = nullptr);

// [SeqReconNr] <sequence number> := ReconversionCounter, for the current measurement
// (MidSequenceNumber), and back.
bool WriteSeqReconNr(const QString& FileName, QString* Error = nullptr);
bool ReadSeqReconNr(const QString& FileName, QString* Error = nullptr);

// The twelve statistics keys ("StatX_min" .. "StatW_max") from ConversionStatSettings, for
// every model.
bool WriteConversionStatistics(const QString& FileName, QString* Error = nullptr);
