// The GPS model: 7.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {KvoGPSNr};

// -- estimate --
TEstimateRules estimateRules(TLoggerType) {
    TEstimateRules r;
    r.Replay = r.Forecast = TEstimateGroup::Gps;
    r.ForecastChannelCounts = true;
    return r;
}

// -- settings image and sequence dialogs --
TSettingsImageLayout settingsImage(TLoggerType, uint8_t, bool) {
    TSettingsImageLayout l;
    l.GpsRecords = true;
    l.SecondaryInSingleTime = true;
    return l;
}
TSequenceDialogKind sequenceDialog(TLoggerType) {
    TSequenceDialogKind k;
    k.Form = TSequenceForm::Gps;
    return k;
}
// Memory sizes: kb, thousands of measurements (normal, temperature only), bytes.
constexpr TBattCalcMemoryItem memory7[] = {{130, 30, 60, 130749}, {260, 54, 108, 261741}};

TBattCalcRules battCalc(TLoggerType) {
    TBattCalcRules r;
    r.Memory = {memory7, 1, false};
    r.Menu = TBattCalcMenu::Always;
    r.Figure = TBattCalcFigure::GpsCount;
    return r;
}

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    r.RetrievalTable = TRetrievalTable::Gps;
    r.RecorderReportTable = TRetrievalTable::Gps;
    r.GpsCodes = true;
    r.GpsConversion = firmware > 9;
    r.EstimateCaption1 = "     TD";
    r.EstimateCaption2 = "    GPS";
    r.OptionColumns = TOptionColumns::Gps;
    r.SpecialIntervalLine = true;
    return r;
}

} // namespace

const TFamily& GpsFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "Gps";
        f.Models = models;
        // -- estimate --
        f.Estimate = estimateRules;

        // -- settings image and sequence dialogs --
        f.SettingsImage = settingsImage;
        f.SequenceDialog = sequenceDialog;
        f.BattCalc = battCalc;

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
