/*
 * Keeps one pointer to the application's settings files and falls back to a do-nothing object, so
 * callers get a usable reference before registration too.
 */
#include "operations/RecorderSettingsFiles.h"

namespace {

class NullSettingsFiles final : public IRecorderSettingsFiles {
public:
    void ReadRecorderIni() override {}
    void ReadSeqReconNr() override {}
    QString WriteRecorderIni() override { return {}; }
    void WriteConversionStatistics() override {}
    void WriteAppSettings() override {}
};

NullSettingsFiles nullFiles;
IRecorderSettingsFiles* registered = nullptr;

} // namespace

IRecorderSettingsFiles& RecorderSettingsFiles() { return registered ? *registered : nullFiles; }
// Files stays owned by the caller; null brings the do-nothing object back.
void SetRecorderSettingsFiles(IRecorderSettingsFiles* Files) { registered = Files; }
void ResetRecorderSettingsFiles() { registered = nullptr; }
