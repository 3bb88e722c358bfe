#pragma once
// Which items of the main window's menus are shown and enabled when a menu opens. Pure
// functions of the state they are given, so every rule is checked without a window; the
// main window copies the answer onto its actions.
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>

// --- File ----------------------------------------------------------------------------------

struct TFileMenuInput {
    int ChildWindowCount = 0;
    bool RecorderFileLoaded = false; // a recorder file is loaded (not CurrentLogger.NoRecorder)
    bool RecorderOnline = false;
    int SequenceNumber = 0; // of the current recorder
};

struct TFileMenuState {
    bool PrintPreviewEnabled = false;
    bool PrintEnabled = false;
    bool CloseAllEnabled = false;
    bool SelectMeasurementEnabled = false; // "Select &Measurement" (MID1)
    bool ReconvertDataEnabled = false;     // "&Reconvert Data"
    bool operator==(const TFileMenuState&) const = default;
};

TFileMenuState File1Click(const TFileMenuInput& In);

// --- Settings ------------------------------------------------------------------------------

struct TSettingsMenuInput {
    TLoggerType Model = KvoBrivoNr;
    bool RecorderOnline = false;
    bool ProductionMode = false;
};

struct TSettingsMenuState {
    bool DirectoriesEnabled = true;
    bool CommunicationVisible = true; // the "Co&mmunication" submenu
    bool operator==(const TSettingsMenuState&) const = default;
};

TSettingsMenuState Settings1Click(const TSettingsMenuInput& In);

// --- Recorder ------------------------------------------------------------------------------

struct TRecorderMenuInput {
    TLoggerType Model = KvoBrivoNr;
    bool RecorderOnline = false;
    bool CommBusy = false;
};

struct TMenuItemState {
    bool Visible = true;
    bool Enabled = true;
    bool operator==(const TMenuItemState&) const = default;
};

struct TRecorderMenuState {
    TMenuItemState TestController;
    TMenuItemState OnlineTransmitEcho; // "Online Measurement Transmit and Echo"
    TMenuItemState Command1;
    TMenuItemState Command2;
    TMenuItemState RetrieveMesData;
    TMenuItemState OnlineMeasurements;          // "&Online Measurements"
    TMenuItemState OnlineSecondaryMeasurements; // "Online Secondary Measurements"
    TMenuItemState RetrieveData;                // "&Retrieve Data"
    TMenuItemState StartNewMeasurementSequence;
    TMenuItemState Disconnect; // "&Disconnect"
    bool operator==(const TRecorderMenuState&) const = default;
};

TRecorderMenuState Recorder1Click(const TRecorderMenuInput& In);

// --- View > Data Trend and Table -----------------------------------------------------------

// The view kinds of the submenu, by their number.
inline constexpr int DataTrendKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 52, 53};

struct TDataTrendMenuInput {
    TLoggerType Model = KvoBrivoNr;
    uint8_t Firmware = 1;
    bool TVariantActive = false;       // CurrentLogger.IsTVariant
    bool HasInnerTemperature = false;  // CurrentLogger.HasInnerTemperature
    bool AccBinTempCorrection = false; // acceleration/tilt bin temperature correction flag
    bool MagBinTempCorrection = false; // magnetic bin temperature correction flag
};

// The visibility of each kind's submenu, indexed by kind (0..53; kinds not in the menu false).
struct TDataTrendMenuState {
    bool Visible[54] = {};
    bool operator==(const TDataTrendMenuState&) const = default;
};

TDataTrendMenuState DataTrend1Click(const TDataTrendMenuInput& In);

// --- Edit > Reconvert Definitions, by model ------------------------------------------------

// The conversion-definition items a model has; set at start and on each change of model.
struct TReconvertDefinitionItems {
    bool LightVisible = false;    // ReconLightDef
    bool SalinityVisible = false; // ReconSaltDef
    bool HeartVisible = false;    // ReconHeartDef
    bool Recon3DVisible = false;  // EditRecon3D
    QString Recon3DCaption;
    bool Recon2DVisible = false; // EditRecon2D
    QString Recon2DCaption;      // empty: the item keeps the caption it has
    bool GpsVisible = false;      // EditReconGPS
    bool PositionVisible = false; // Position
    bool operator==(const TReconvertDefinitionItems&) const = default;
};

// FromChange: after a change of model rather than at start, which hides the salinity item of
// model 25 and names the three compass axes of models 19 and 20.
TReconvertDefinitionItems ReconvertDefinitionItems(TLoggerType Model, bool FromChange);
