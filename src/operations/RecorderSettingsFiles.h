#pragma once
// The settings files the main window keeps its records in: the current recorder's (data path,
// last retrieval, recent measurements, the recorder's conversion choices) and the application's
// (the retrieve options among them). The connect and the retrieval read and write them from
// their workers; the window's records stay on the window. The application registers its
// implementation at start; tests register a fake.
#include <QString>

class IRecorderSettingsFiles {
public:
    virtual ~IRecorderSettingsFiles() = default;
    // Reads the recorder's settings file into the window's records (defaults when missing).
    virtual void ReadRecorderIni() = 0;
    // Reads the reconversion counter of the current sequence from that file.
    virtual void ReadSeqReconNr() = 0;
    // Writes the current recorder's settings file. The error text (file and reason), empty when
    // saved; shows nothing.
    virtual QString WriteRecorderIni() = 0;
    // Saves the recorder's conversion statistics settings into its settings file.
    virtual void WriteConversionStatistics() = 0;
    // Writes the application settings file.
    virtual void WriteAppSettings() = 0;
};

// The registered implementation, or one that reads and writes nothing.
IRecorderSettingsFiles& RecorderSettingsFiles();
void SetRecorderSettingsFiles(IRecorderSettingsFiles* Files);
void ResetRecorderSettingsFiles();
