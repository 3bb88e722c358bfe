/*
 * Copies the program's globals into the input structs on which the menu rules decide. Each call
 * reads the current values and caches nothing, so a struct describes the moment of the call and
 * should be fetched anew for each menu opening. CurrentLogger may be null: reads through it are
 * guarded, and fields skipped that way keep their struct's defaults.
 */
#include "app/MenuInputs.h"

#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "link/Com4.h"
#include "recorder/Recorder.h"

// The fallback matters because the rules use the model as an index into per-model tables.
TLoggerType CurrentModel() { return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr; }

// The null test must stay first, as it guards the member read after it.
bool NoRecorderLoaded() { return !CurrentLogger || CurrentLogger->NoRecorder; }

namespace {

int sequenceNumber() { return CurrentLogger ? CurrentLogger->SequenceNumber : 0; }

} // namespace

TFileMenuInput FileMenuInputNow(int ChildWindowCount) {
    TFileMenuInput in;
    in.ChildWindowCount = ChildWindowCount;
    in.RecorderFileLoaded = !NoRecorderLoaded();
    in.RecorderOnline = CurrentRecorder().RecorderOnline;
    // Read independently of the loaded flag, because the reconvert rule accepts either one.
    in.SequenceNumber = sequenceNumber();
    return in;
}

// Filled by position: swapping the two bool members of the struct would still compile and exchange
// their meanings.
TSettingsMenuInput SettingsMenuInputNow() { return {CurrentModel(), CurrentRecorder().RecorderOnline, ProductionMode}; }

// Also filled by position. CommBusy is sampled once, so a transfer that starts later does not
// change this answer.
TRecorderMenuInput RecorderMenuInputNow() { return {CurrentModel(), CurrentRecorder().RecorderOnline, Form2.CommBusy.load()}; }

TDataTrendMenuInput DataTrendMenuInputNow() {
    TDataTrendMenuInput in;
    in.Model = CurrentModel();
    if (CurrentLogger) {
        in.Firmware = CurrentLogger->Firmware;
        in.TVariantActive = CurrentLogger->IsTVariant();
        in.HasInnerTemperature = CurrentLogger->HasInnerTemperature();
    }
    // The correction flags belong to the recorder and not to the logger, so they are read outside
    // the null check.
    in.AccBinTempCorrection = CurrentRecorder().AccBinTempCorrection;
    in.MagBinTempCorrection = CurrentRecorder().MagBinTempCorrection;
    return in;
}

TViewMenuInput ViewMenuInputNow() {
    TViewMenuInput in;
    in.Model = CurrentModel();
    in.RecorderLoaded = !NoRecorderLoaded();
    in.SequenceNumber = sequenceNumber();
    return in;
}

TEditMenuInput EditMenuInputNow() {
    TEditMenuInput in;
    in.Model = CurrentModel();
    in.NoRecorder = NoRecorderLoaded();
    if (CurrentLogger) {
        in.TVariantActive = CurrentLogger->IsTVariant();
        in.HasInnerTemperature = CurrentLogger->HasInnerTemperature();
    }
    return in;
}

TMeasurementMenuInput MeasurementMenuInputNow() {
    TMeasurementMenuInput in;
    in.Model = CurrentModel();
    if (CurrentLogger) {
        in.Firmware = CurrentLogger->Firmware;
        in.TVariantActive = CurrentLogger->IsTVariant();
    }
    in.ProductionMode = ProductionMode;
    in.AccBinTempCorrection = CurrentRecorder().AccBinTempCorrection;
    in.MagBinTempCorrection = CurrentRecorder().MagBinTempCorrection;
    return in;
}

TWizardsMenuInput WizardsMenuInputNow() {
    TWizardsMenuInput in;
    in.Model = CurrentModel();
    in.Online = CurrentRecorder().RecorderOnline;
    in.Production = ProductionMode;
    return in;
}
