/*
 * Turns an input struct into the shown and enabled items of one menu, mostly by model number. The
 * functions keep no state between calls: each starts from the defaults of its result struct and
 * overwrites what its rules decide. Models are compared as plain numbers through isModel, but
 * LoggerHasOnline and LoggerHasPressure are indexed by model, so a model outside those tables must
 * not be passed in.
 */
#include "app/MenuRules.h"

#include <initializer_list>

namespace {

bool isModel(TLoggerType model, std::initializer_list<int> models) {
    for (int m : models)
        if (static_cast<int>(model) == m)
            return true;
    return false;
}

// PortPanelText tests the same three numbers itself; a new USB model has to be added in both
// places.
bool isUsbModel(TLoggerType model) { return isModel(model, {25, 31, 32}); }

} // namespace

TFileMenuState File1Click(const TFileMenuInput& In) {
    TFileMenuState s;
    const bool children = In.ChildWindowCount > 0;
    s.PrintPreviewEnabled = children;
    s.PrintEnabled = children;
    s.CloseAllEnabled = children;
    // Selecting needs a loaded file and no connection, while reconverting needs either a file or a
    // sequence number above 0, online or not.
    s.SelectMeasurementEnabled = In.RecorderFileLoaded && !In.RecorderOnline;
    s.ReconvertDataEnabled = In.RecorderFileLoaded || In.SequenceNumber > 0;
    return s;
}

TSettingsMenuState Settings1Click(const TSettingsMenuInput& In) {
    TSettingsMenuState s;
    s.DirectoriesEnabled = !In.RecorderOnline;
    // Model 31 hides the submenu in normal use and shows it in production mode; model 2 shows it
    // in both.
    s.CommunicationVisible = !isUsbModel(In.Model) || In.ProductionMode;
    return s;
}

TRecorderMenuState Recorder1Click(const TRecorderMenuInput& In) {
    TRecorderMenuState s;
    const TLoggerType m = In.Model;
    const bool online = In.RecorderOnline;
    // Items that use this are disabled during a transfer; those that take plain online stay
    // enabled while CommBusy is set.
    const bool onlineReady = online && LoggerHasOnline[m] && !In.CommBusy;

    // The pairs are {Visible, Enabled}, in that order.
    s.TestController = {isModel(m, {32, 33, 34}), online};
    s.OnlineTransmitEcho = {isModel(m, {33, 34}), onlineReady};
    s.Command1 = {isModel(m, {34}), onlineReady};
    s.Command2 = s.Command1;
    s.RetrieveMesData = {isModel(m, {33}), online};
    // The receiver answers command 1 with its packet stream, not a sample: no online poll.
    s.OnlineMeasurements = {onlineReady, onlineReady && m != 34};
    // Both halves are the same condition, so this item disappears when it cannot be used instead
    // of being greyed.
    s.OnlineSecondaryMeasurements = {onlineReady && isModel(m, {32}), onlineReady && isModel(m, {32})};
    s.RetrieveData = {true, online};
    s.StartNewMeasurementSequence = {true, online};
    s.Disconnect = {true, online};
    return s;
}

TDataTrendMenuState DataTrend1Click(const TDataTrendMenuInput& In) {
    TDataTrendMenuState s;
    const TLoggerType m = In.Model;
    auto& v = s.Visible;
    // Shown for every model; the other kinds start as false and are switched on below.
    for (int kind : {1, 2, 3, 4})
        v[kind] = true;

    v[52] = isModel(m, {30});                  // VOH
    v[15] = v[16] = isModel(m, {23, 26, 29});  // HAT, HAS
    v[12] = isModel(m, {17, 18, 19, 20});      // A90
    v[53] = In.HasInnerTemperature;            // BPI
    // Model 17 gets kinds 8 and 5, and 14 if its correction flag is set. Model 20 gets 8, 5, 9, 6,
    // 7 and also 13, whatever the magnetic flag says.
    if (isModel(m, {17, 18, 19, 20})) {
        v[8] = v[5] = true;                    // ACC, TNR
        v[9] = !isModel(m, {17});              // MAG
        if (isModel(m, {17})) {
            v[14] = In.AccBinTempCorrection;   // BAD
        } else {
            v[6] = v[7] = true;                // MNR, MHN
            v[13] = In.MagBinTempCorrection || isModel(m, {20}); // BMD
        }
    }
    // An active T variant hides the kind even where the table gives the model pressure.
    v[10] = LoggerHasPressure[m] && !In.TVariantActive;  // BPD
    v[11] = isModel(m, {6, 10, 25});                      // BCD
    v[17] = isModel(m, {25, 30, 31}) || (isModel(m, {1}) && In.Firmware >= 2); // BTD
    return s;
}

TReconvertDefinitionItems ReconvertDefinitionItems(TLoggerType Model, bool FromChange) {
    TReconvertDefinitionItems s;
    s.LightVisible = isModel(Model, {22});
    s.SalinityVisible = FromChange ? isModel(Model, {6, 10}) : isModel(Model, {6, 10, 25});
    s.HeartVisible = isModel(Model, {23, 26, 29});
    s.Recon3DVisible = isModel(Model, {8, 17, 18, 19, 20});
    // Set even when the item is hidden, unlike Recon2DCaption, which stays empty for models
    // without that item.
    s.Recon3DCaption =
        isModel(Model, {8}) ? QStringLiteral("3D Reconvert Definition") : QStringLiteral("Tilt Reconvert Definition");
    s.Recon2DVisible = isModel(Model, {11, 12, 14, 18, 19, 20});
    // The order of the branches counts: models 19 and 20 match the last two. Model 19 gets
    // "Compass-U,V" at start and "Compass-U,V,W" after a change, while 18 gets "Compass-U,V" both
    // times.
    if (isModel(Model, {11, 14}))
        s.Recon2DCaption = QStringLiteral("Pitch & Roll");
    else if (isModel(Model, {12}))
        s.Recon2DCaption = QStringLiteral("Compass-X,Y");
    else if (FromChange && isModel(Model, {19, 20}))
        s.Recon2DCaption = QStringLiteral("Compass-U,V,W");
    else if (isModel(Model, {18, 19, 20}))
        s.Recon2DCaption = QStringLiteral("Compass-U,V");
    s.GpsVisible = isModel(Model, {7});
    s.PositionVisible = isModel(Model, {18, 19, 20});
    return s;
}
