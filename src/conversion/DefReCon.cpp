/*
 * Runs one edit of the reconversion settings: a context is taken from the current logger, the
 * settings are turned into plain control values, the dialog changes those, and a state that passes
 * validation is written back. All of it works on the shared ConversionSettings(), which loading
 * only reads. Validation must come before storing, because the step calculation divides by the
 * entered minutes. Storing also adjusts the range and a start in the future, so the settings can
 * differ from what the user typed.
 */
#include "conversion/DefReCon.h"

#include "conversion/ConversionSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/MidDecoder.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "platform/DateTime.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {
// The static inside the function is built on first use, so a dialog can be registered at any point
// of program start.
std::shared_ptr<IReconvertDefinitionDialog>& dialogSlot() {
    static std::shared_ptr<IReconvertDefinitionDialog> dialog;
    return dialog;
}

// TDateTime counts in days, and a day has 1440 minutes.
constexpr TDateTime TwoMinutes = 2.0 / 1440.0;

// Seconds are decoded but not kept. The controls work in whole minutes, so a start of 10:15:40
// shows as 10:15 and is stored as 10:15:00 on OK.
void showStart(TReconvertDefState& s, TDateTime Date, TDateTime Time) {
    s.StartDate = std::floor(Date);
    int h = 0, n = 0, sec = 0, ms = 0;
    DecodeTime(Time, h, n, sec, ms);
    s.StartHour = h;
    s.StartMinute = n;
}
} // namespace

// Without a current logger the model fields keep their defaults. The capacity is then 0, which
// LoadReconvertDefinition may use as the end of the range.
TReconvertContext CurrentReconvertContext() {
    TReconvertContext c;
    c.Edition = EditionIndex;
    if (CurrentLogger) {
        const TLoggerType model = CurrentLogger->GetLoggerType();
        c.Model = model;
        c.HasPressure = LoggerHasPressure[model];
        int32_t bytes = 0;
        GetMemoryCapacity(c.CapacityMeasurements, bytes);
    }
    c.ElapsedDays = ElapsedTime.Days;
    c.RidLimits = ConversionSettings().OorRidLimitsAvailable;
    c.RbdLimits = ConversionSettings().OorRbdLimitsAvailable;
    return c;
}

TReconvertDefState LoadReconvertDefinition(const TReconvertContext& Context) {
    TReconvertDefState s;
    s.AllData = ConversionSettings().ConvertRange.AllDataCopy;
    int32_t startNr = ConversionSettings().ConvertRange.FromMeasurement;
    int32_t endNr = ConversionSettings().ConvertRange.ToMeasurement;
    if (startNr == 0)
        startNr = 1;
    // An end at or below the start counts as not set: 500 to 200 opens as 500 to the capacity.
    // Equality counts too, so 1 to 1 also opens with the capacity as its end. The start must be
    // raised from 0 first, or 0 to 1 would pass as a real range.
    if (startNr >= endNr)
        endNr = Context.CapacityMeasurements;
    s.FromMeasurement = std::clamp(startNr, 0, ReconvertNumberMax);
    s.ToMeasurement = std::clamp(endNr, 0, ReconvertNumberMax);

    showStart(s, ConversionSettings().ReconvertStart.Date, ConversionSettings().ReconvertStart.Time);

    s.UseMidIntervals = ConversionSettings().UseMidIntervals;
    s.CalibSource = (ConversionSettings().CalibSource == 1 || ConversionSettings().CalibSource == 2)
                        ? ConversionSettings().CalibSource
                        : 0;

    s.RidVisible = Context.RidLimits;
    s.RbdVisible = Context.RbdLimits;
    s.OorDvSource = ConversionSettings().OorDvSource;
    // A source whose choice is hidden in this context, or a number beyond the last source, falls
    // back to full scale, so the dialog never opens on a choice the user cannot see.
    if ((s.OorDvSource == DvSourceRid && !s.RidVisible) || (s.OorDvSource == DvSourceRbd && !s.RbdVisible) ||
        s.OorDvSource > DvSourceUser)
        s.OorDvSource = DvSourceFullScale;

    s.Comment = ConversionSettings().CitComment;
    s.LastTimeLabel = QStringLiteral("Last calc. meas. time (days):  ") +
                      (Context.ElapsedDays < 2 ? QStringLiteral("1") : QString::number(Context.ElapsedDays));

    s.LinearOn = ConversionSettings().TimeLinearAdjust.On;
    // The setting holds signed minutes while the dialog shows a magnitude and a direction: -15
    // opens as 15 with Subtract set. The cap of 9999 is wider than the 1440 that validation
    // accepts.
    s.LinearMinutes = std::min(std::abs(ConversionSettings().TimeLinearAdjust.Minutes), LinearMinutesMax);
    s.LinearSpan = ConversionSettings().TimeLinearAdjust.SpanDays;
    s.Subtract = ConversionSettings().TimeLinearAdjust.Minutes < 0;

    // If both flags are set, the limit correction wins.
    s.TocrItem = ConversionSettings().TocrMode.LimitCorrection
                     ? 1
                     : (ConversionSettings().TocrMode.NoCorrection ? 2 : 0);
    s.TocrVisible = (Context.Model == KvoBirdNr || Context.HasPressure) && Context.Edition != 3;
    s.RemoveFuture = ConversionSettings().DisableFutureTimestamps;
    return s;
}

void MidReconvertStart(TReconvertDefState& State) {
    // The decoded start is picked up from ReconvertStart, so the user's value is saved before the
    // call and put back once the state has been filled.
    const TReconvertStart kept = ConversionSettings().ReconvertStart;
    MidDecoder().DecodeMidStartTime(true);
    showStart(State, ConversionSettings().ReconvertStart.Date, ConversionSettings().ReconvertStart.Time);
    ConversionSettings().ReconvertStart = kept;
}

void PreviousReconvertStart(TReconvertDefState& State) {
    showStart(State, ConversionSettings().ConvertRange.StartDate,
              ConversionSettings().ConvertRange.StartTime);
}

std::optional<TDialogFault> ValidateReconvertDefinition(const TReconvertDefState& State) {
    // With the adjustment off, minutes and span are not stored, so their contents cannot block OK.
    if (!State.LinearOn)
        return std::nullopt;
    // The lower bound of 1 also keeps the division for StepSeconds away from zero.
    if (State.LinearMinutes < 1 || State.LinearMinutes > 1440)
        return TDialogFault{QStringLiteral("Time Linear Input Fault"),
                            QStringLiteral("User Time Linear def. outside margins")};
    if (State.LinearSpan < 1 || State.LinearSpan > 3650)
        return TDialogFault{QStringLiteral("Linear TimeSpan Input Fault"),
                            QStringLiteral("User Linear Pressure TimeSpan outside margins")};
    return std::nullopt;
}

void NormaliseReconvertRange(int32_t Model, int32_t& From, int32_t& To) {
    // For these two models the range is widened or cut to whole odd-even pairs: 10 to 101 becomes
    // 9 to 100. This has to precede the checks below, since a To of 1 becomes 0 here and is then
    // raised to 1 again.
    if (Model == KvoCTDNr || Model == KvoLogicCTDNr) {
        if (To % 2 != 0)
            To -= 1;
        if (From >= 2 && From % 2 == 0)
            From -= 1;
    }
    if (To == 0)
        To = 1;
    // A range ending at 1 can only start at 1. Otherwise a From that is too high moves to just
    // below To: 20 to 10 becomes 9 to 10, which keeps From odd when To is even.
    if (To == 1)
        From = 1;
    else if (From >= To)
        From = To - 1;
}

bool CorrectFutureStart(TDateTime Now, TDateTime& Date, TDateTime& Time) {
    const TDateTime today = std::floor(Now);
    // Only a start dated today is looked at; one on a later day is left as it is.
    if (Date != today || Time <= Now - today)
        return false;
    // Subtracting on the full value lets the date follow: at 00:01 the start becomes 23:59 of the
    // day before.
    const TDateTime moved = Now - TwoMinutes;
    Date = std::floor(moved);
    Time = moved - Date;
    return true;
}

void StoreReconvertDefinition(const TReconvertDefState& State, const TReconvertContext& Context) {
    // Both flags are written together; the dialog reopens from AllDataCopy.
    ConversionSettings().ConvertRange.AllData = State.AllData;
    ConversionSettings().ConvertRange.AllDataCopy = State.AllData;
    // With all data chosen, ToMeasurement keeps its earlier value and the typed range is not
    // stored.
    if (State.AllData) {
        ConversionSettings().ConvertRange.FromMeasurement = 1;
    } else {
        int32_t from = State.FromMeasurement;
        int32_t to = State.ToMeasurement;
        NormaliseReconvertRange(Context.Model, from, to);
        ConversionSettings().ConvertRange.ToMeasurement = to;
        ConversionSettings().ConvertRange.FromMeasurement = from;
    }

    TDateTime date = std::floor(State.StartDate);
    TDateTime time = EncodeTime(State.StartHour, State.StartMinute, 0, 0);
    // The call changes date and time in place, so the notice and both stored copies below get the
    // corrected start.
    if (CorrectFutureStart(Now(), date, time))
        ShowStartNotice(QStringLiteral("Start time correction"), QStringLiteral("The Start time was in the future"),
                        QStringLiteral("The start time was changed to currenttime - 2min"), date, time);
    ConversionSettings().ReconvertStart.Date = date;
    ConversionSettings().ReconvertStart.Time = time;
    // This second copy is the one PreviousReconvertStart brings back.
    ConversionSettings().ConvertRange.StartDate = date;
    ConversionSettings().ConvertRange.StartTime = time;

    ConversionSettings().UseMidIntervals = State.UseMidIntervals;
    ConversionSettings().CalibSource =
        (State.CalibSource == 1 || State.CalibSource == 2) ? State.CalibSource : 0;
    ConversionSettings().OorDvSource =
        State.OorDvSource <= DvSourceUser ? State.OorDvSource : DvSourceFullScale;
    ConversionSettings().CitComment = State.Comment;
    // Both flags come from one item, so at most one is set after this; item 0 clears both.
    ConversionSettings().TocrMode.LimitCorrection = State.TocrItem == 1;
    ConversionSettings().TocrMode.NoCorrection = State.TocrItem == 2;

    if (State.LinearOn) {
        // Validated: Minutes 1..1440, SpanDays 1..3650.
        ConversionSettings().TimeLinearAdjust.On = true;
        ConversionSettings().TimeLinearAdjust.Minutes =
            State.Subtract ? -State.LinearMinutes : State.LinearMinutes;
        ConversionSettings().TimeLinearAdjust.SpanDays = static_cast<uint16_t>(State.LinearSpan);
        // Seconds of data per minute of adjustment: 30 days and 10 minutes give 2592000 / 10 =
        // 259200. The division drops the remainder, and abs removes the sign that Subtract gave
        // the minutes. At the largest span, 3650 × 86400 = 315360000 still fits in 32 bits.
        ConversionSettings().TimeLinearAdjust.StepSeconds =
            std::abs(int32_t(ConversionSettings().TimeLinearAdjust.SpanDays) * 86400 /
                     ConversionSettings().TimeLinearAdjust.Minutes);
    } else {
        // Minutes, span and step stay stored, so the dialog shows them again next time.
        ConversionSettings().TimeLinearAdjust.On = false;
    }
    ConversionSettings().DisableFutureTimestamps = State.RemoveFuture;
}

void SetReconvertDefinitionDialog(std::shared_ptr<IReconvertDefinitionDialog> Dialog) {
    dialogSlot() = std::move(Dialog);
}
void ResetReconvertDefinitionDialog() { dialogSlot().reset(); }

bool EditReconvertDefinition() {
    // The local copy keeps the dialog alive while it runs, even if the slot is replaced or reset
    // meanwhile.
    auto dialog = dialogSlot();
    if (!dialog)
        return false;
    // Taken once, so that loading and storing work with the same model.
    const TReconvertContext context = CurrentReconvertContext();
    TReconvertDefState state = LoadReconvertDefinition(context);
    if (!dialog->Execute(context, state))
        return false;
    // The window refuses OK on a fault; a scripted one may not.
    if (ValidateReconvertDefinition(state))
        return false;
    StoreReconvertDefinition(state, context);
    return true;
}
