#pragma once
// The battery-calculation parameters dialog without its widgets: what it shows for a model
// and what OK stores. The assumptions the recorder cannot tell (memory size, variant, burst
// option, GPS fixes, time on deck) feed the estimate report.
#include "core/LoggerType.h"

#include <QStringList>
#include <cstdint>
#include <optional>

struct TDefCalcInput {
    TLoggerType Model = KvoBrivoNr;
    int Edition = 2;
    bool Reduced = false; // the GPS and logic models with a recorder known: their figure only
    uint8_t Firmware = 1;
    bool TemplateTVariant = false;
    bool IsTVariant = false;
    bool ConnectedTVariant = false;
    uint8_t VariantIndex = 0;
    bool Type0Burst = false;
    int32_t MemoryIndex = -1; // the earlier choice, -1 none
    uint8_t DeckPercent = 60;
    uint16_t GpsCount = 100;
};

// What the dialog shows: panels, controls and their values.
struct TDefCalcView {
    bool MemoryPanel = false;   // "Memory size"
    bool GroupPanel = false;    // the group of the figures and CT
    bool LogicVisible = false;  // "Time on deck/land (0-100%)"
    bool GpsVisible = false;    // "Number of  GPS Measurements"
    bool CtVisible = false;     // "CT Type"
    bool CtChecked = false;
    bool TempOnlyPanel = false; // "Temp. only" and the burst box
    bool TempOnlyVisible = false;
    bool TempOnlyEnabled = false;
    bool TempOnlyChecked = false;
    bool BurstVisible = false;
    bool BurstEnabled = false;
    bool BurstChecked = false;
    QString BurstCaption = QStringLiteral("Burst Option");
    int Logic = 60; // 0..100
    int Gps = 100;  // 0..9999
    QStringList Items;
    int ItemIndex = -1; // the item selected, -1 none
};

TDefCalcView DefCalcView(const TDefCalcInput& In);
// The "Memory size" items, rebuilt when either box of the temperature-only panel changes.
QStringList DefCalcMemoryItems(TLoggerType Model, bool TempOnly);

// What the user left in the dialog when pressing OK.
struct TDefCalcChoice {
    int Item = -1;
    bool TempOnly = false;
    bool Burst = false;
    bool Ct = false;
    int Logic = 60;
    int Gps = 100;
};

// What OK stores; an empty field stays as it is. MemorySize 0 stands for the model's own
// memory size, worked out after the firmware change.
struct TDefCalcResult {
    std::optional<uint8_t> DeckPercent;
    std::optional<uint16_t> GpsCount;
    std::optional<int32_t> MemoryIndex;
    std::optional<int32_t> MemorySize;
    std::optional<uint8_t> Firmware;
    std::optional<bool> Type0Burst;
    std::optional<bool> ConnectedTVariant;
    std::optional<uint8_t> VariantIndex;
    std::optional<bool> TemplateTVariant;
    std::optional<bool> OldLayout19;
};

TDefCalcResult DefCalcApply(const TDefCalcInput& In, const TDefCalcView& View, const TDefCalcChoice& Choice);

// The input from the program's state (CurrentLogger, NmsCalcData, the earlier choice).
TDefCalcInput CurrentDefCalcInput(bool Reduced);
// Stores a result into the program's state.
void ApplyDefCalcResult(const TDefCalcResult& Result);

// The main window's battery-calculation item: whether the model shows it, and what
// opening it does: the dialog, full or reduced, or nothing.
bool BattCalcItemVisible(TLoggerType Model, bool RecorderOnline, int Edition, uint8_t Firmware);
std::optional<bool> BattCalcReducedMode(TLoggerType Model, bool RecorderOnline, bool NoRecorder);
