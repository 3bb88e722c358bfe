#pragma once
// The rate-of-change file (.ROC): for every row of a converted data file the change of each
// channel since the previous row (or, after a gap, since the last valid value) per time unit.
// Streams the file (memory flat); runs on any thread and touches no widget.
#include "conversion/ConversionSettings.h"
#include "conversion/DerivedFiles.h"
#include "core/Formatting.h"

#include <QString>
#include <QStringList>

class TextWriter;

// What the header and the rates depend on besides the file: the recorder and the settings,
// taken once at the start of a run.
struct TRocFacts {
    int Model = 0;
    int ModelChannels = 0;
    bool TVariant = false;
    uint8_t Variant = 0; // EffectiveVariantIndex
    bool Pressure = false;
    bool ThreeAxis = false;
    QString RecorderName;
    TRocSettings Settings;
    TDataFileFormatSettings Formats;
    uint8_t TempUnit = 0, PressUnit = 0, SalUnit = 0, LightUnit = 0, CompassUnit = 0;
    bool ConductivityDriftOn = false, PressureDriftOn = false, PressLinearEstimationOn = false,
         TimeAdjustOn = false;
    bool LimitCorrection = false, NoCorrection = false;
};

// The facts of the current recorder and the program-wide settings (GUI thread, or a worker
// while the GUI waits).
TRocFacts CurrentRocFacts();

// "#3" with date and time in separate columns (Separate) or one.
int RocColumns(const TRocFacts& F, bool Separate);
// "#4", also the number of rate columns (at most nine are held).
int RocChannels(const TRocFacts& F);

// Writes the .ROC header. DatLines are the .DAT's header lines: "#26", "#27" and "#29" carry
// their values over.
void WriteRocHeader(TextWriter& File, const TRocFacts& F, const QStringList& DatLines);

// Writes FileName's .ROC from its .DAT. The .ROC is replaced only when complete. False after a
// box: the .DAT missing ("File Not Found"), a row whose time or a value does not read, or a
// read or write error ("Conversion Error"); false without a box when Hook cancels.
bool ConvertDatToRoc(const QString& FileName, const TRocFacts& Facts, const TProgressHook& Hook = {});
bool ConvertDatToRoc(const QString& FileName, const TProgressHook& Hook = {});
