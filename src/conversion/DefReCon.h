#pragma once
// The rules of the dialog "Data Reconvert Definition": how the next reconversion runs (start,
// interval and constants sources, DV limit source, range, comment, time linear adjustment,
// temperature correction outside the calibration range, future time stamps). Kept as plain
// data so they can be checked without a window; the window is conversion/ui/DefReCon.h.
#include "platform/DateTime.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// What the dialog depends on besides the settings, taken when it opens.
struct TReconvertContext {
    int32_t Model = 0;
    uint8_t Edition = 2;
    bool HasPressure = false;
    int32_t CapacityMeasurements = 0; // the model's memory in measurements
    int64_t ElapsedDays = 0;          // whole days of the last conversion's elapsed time
    bool RidLimits = false;
    bool RbdLimits = false;
};
// From CurrentLogger, the model tables and the conversion settings.
TReconvertContext CurrentReconvertContext();

// The controls' values and flags.
struct TReconvertDefState {
    TDateTime StartDate = 0; // whole days (DatePicker)
    int32_t StartHour = 0;   // SHSpin
    int32_t StartMinute = 0; // SMSpin
    bool UseMidIntervals = false; // URIbtn, else UNIbtn
    bool AllData = true;          // Abtn, else UBtn
    int32_t FromMeasurement = 1;  // ReConSD
    int32_t ToMeasurement = 1;    // ReConND
    uint8_t CalibSource = 0;      // CCMid / CCRID / CCRBD
    uint8_t OorDvSource = 0;      // OorRb0..OorRb3
    bool RidVisible = false;      // "RID values"
    bool RbdVisible = false;      // "RBD values"
    QString Comment;
    QString LastTimeLabel;
    bool LinearOn = false;   // LdRbt, else LadRbt
    bool Subtract = false;   // LMSub, else LMAdd
    int32_t LinearMinutes = 1; // LAV
    int32_t LinearSpan = 1;    // LAT
    int32_t TocrItem = 0;      // 0 normal, 1 limit, 2 no correction
    bool TocrVisible = false;
    bool RemoveFuture = false;
};

inline constexpr int32_t ReconvertNumberMax = 99999999;
inline constexpr int32_t LinearMinutesMax = 9999; // LAV's spin

// The dialog as it opens. Reads the settings only: the range filled in here (StartNr 0 -> 1,
// EndNr -> capacity) is stored on OK.
TReconvertDefState LoadReconvertDefinition(const TReconvertContext& Context);

// "MID def.": the start the measurement file's image holds, into the state only (Cancel keeps
// ReconvertStart). "Previous": the last user-defined start.
void MidReconvertStart(TReconvertDefState& State);
void PreviousReconvertStart(TReconvertDefState& State);

// A refusal of OK: the box to show, nothing stored, the dialog stays open.
struct TDialogFault {
    QString Caption;
    QString Text;
};
std::optional<TDialogFault> ValidateReconvertDefinition(const TReconvertDefState& State);

// The range OK stores: models 6 and 10 take an even To and an odd From of 2 or more; To 0
// becomes 1; From is kept below To.
void NormaliseReconvertRange(int32_t Model, int32_t& From, int32_t& To);

// A start today later than Now moves to Now minus two minutes, on the full date-time so that
// just after midnight it becomes yesterday. True when it moved.
bool CorrectFutureStart(TDateTime Now, TDateTime& Date, TDateTime& Time);

// Stores a validated state into the settings (the future-start notice is shown from here).
void StoreReconvertDefinition(const TReconvertDefState& State, const TReconvertContext& Context);

// Shows the dialog; True only when OK stored the values. Cancel and close change nothing.
class IReconvertDefinitionDialog {
public:
    virtual ~IReconvertDefinitionDialog() = default;
    virtual bool Execute(const TReconvertContext& Context, TReconvertDefState& State) = 0;
};
void SetReconvertDefinitionDialog(std::shared_ptr<IReconvertDefinitionDialog> Dialog);
void ResetReconvertDefinitionDialog();
bool EditReconvertDefinition();
