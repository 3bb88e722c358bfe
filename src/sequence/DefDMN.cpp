/*
 * Edits seven interval types as rows and carries them between the dialog and the sequence
 * definition. LoadFromNms or LoadTemplate fills Rows, ValidateOk corrects the types in use and
 * writes them to the definition, and StoreToNms then spreads the definition's values to the
 * template and the report. StoreToNms takes the times from the definition, not from Rows, so
 * validation has to come first. CancelEdit puts back the intervals and the order saved at loading.
 */
#include "sequence/DefDMN.h"

#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "recorder/SequenceTexts.h"
#include "recorder/families/Family.h"
#include "sequence/DefNMS.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>

namespace {

// The model's bursts of 5, 10 or 15 measurements per interval.
bool hasBurstRates() {
    if (!CurrentLogger)
        return false;
    const TLoggerType m = CurrentLogger->GetLoggerType();
    return FamilyOf(m).SettingsImage(m, CurrentLogger->Firmware, false).BurstRates;
}

// If a definition has several burst flags set, the lowest rate wins.
int burstItemOf(const TNmsIntervalType& i) {
    return i.Burst5 ? 1 : i.Burst10 ? 2 : i.Burst15 ? 3 : 0;
}

} // namespace

// The order matters. 1 h 30 s loses its seconds and stays 1 h, so the empty-interval rule can't
// fire after it. An all-zero row becomes 10 s and still has to pass the last rule: a count of 6
// gives 60 s and stays, a count of 5 gives 50 s and is rounded. Hour and minute intervals keep any
// count.
void ApplyIntervalRules(int& H, int& M, int& S, int& N, TIntervalFlags& Flags) {
    if (S > 0 && (H > 0 || M > 0)) {
        S = 0;
        Flags.MixedUnits = true;
    }
    if (H == 0 && M == 0 && S == 0) {
        S = 10;
        Flags.NoInterval = true;
    }
    if (S > 0 && (S * N) % 60 != 0) {
        N = RoundCountToWholeMinutes(static_cast<uint16_t>(S), N);
        Flags.CountRounded = true;
    }
}

void TDefDMN::ClampRows() {
    for (TIntervalRow& r : Rows) {
        r.Hours = std::clamp(r.Hours, 0, 99);
        r.Minutes = std::clamp(r.Minutes, 0, 59);
        r.Seconds = std::clamp(r.Seconds, 0, 99);
        r.Count = std::clamp(r.Count, 1, 65535);
        if (r.Burst < 0 || r.Burst >= BurstItems)
            r.Burst = 0;
    }
}

// Snapshots the rows being edited; the definition has its own backup, taken in LoadFromNms.
void TDefDMN::SaveControls() {
    TNmsMultipleInterval::SaveControls();
    savedRows_ = Rows;
}

void TDefDMN::RestoreControls() {
    TNmsMultipleInterval::RestoreControls();
    Rows = savedRows_;
}

void TDefDMN::LoadFromNms() {
    TNmsMultipleInterval::LoadFromNms();
    // Set before the loop, which reads it to decide whether burst and blink are taken over.
    BurstVisible = hasBurstRates();
    SecondsVisible = true;
    for (std::size_t k = 0; k < 7; ++k) {
        const TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        if (BurstVisible) {
            Rows[k].Burst = burstItemOf(i);
            Rows[k].Blink = i.Blink;
        }
        Rows[k].Hours = i.Hours;
        Rows[k].Minutes = i.Minutes;
        Rows[k].Seconds = i.Seconds;
        Rows[k].Count = i.Count;
    }
    // Taken before ValidateOk can write to the definition, so that CancelEdit has the untouched
    // values.
    backupIntervals_ = NmsDefinition().NmsIntervals;
    backupOrder_ = NmsDefinition().NmsIntervalSequence;
    ClampRows();
}

// Writes the corrected values to the definition even when it returns false; Rows keeps what was
// entered.
bool TDefDMN::ValidateOk() {
    if (!TNmsMultipleInterval::ValidateOk())
        return false;
    TIntervalFlags flags;
    std::array<bool, 7> validated{};
    for (const int step : OrderAtOk) {
        const int type = std::clamp(step, 1, 7);
        // A type may occur several times in the order: with 1, 2, 1 type 1 is handled once. Types
        // missing from the order are neither checked nor written.
        if (validated[static_cast<std::size_t>(type - 1)])
            continue;
        validated[static_cast<std::size_t>(type - 1)] = true;
        const TIntervalRow& r = Rows[static_cast<std::size_t>(type - 1)];
        // Hidden seconds count as 0, whatever the row still holds.
        int h = r.Hours, m = r.Minutes, s = SecondsVisible ? r.Seconds : 0, n = r.Count;
        ApplyIntervalRules(h, m, s, n, flags);
        TNmsIntervalType& i = NmsDefinition().NmsIntervals[static_cast<std::size_t>(type - 1)];
        i.Hours = static_cast<uint16_t>(h);
        i.Minutes = static_cast<uint16_t>(m);
        i.Seconds = static_cast<uint16_t>(s);
        i.Count = static_cast<uint16_t>(n);
    }
    if (!flags.Any())
        return true;
    ShowStartNoticeSequence(QStringLiteral("Interval correction"),
                            QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
                            QStringLiteral("Sec times number must be multiples of 60"),
                            NmsDefinition().NmsStartDate, NmsDefinition().NmsStartTime);
    return false;
}

void TDefDMN::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TNmsMultipleInterval::StoreToNms(Value, StartDateTime);
    const bool bursts = hasBurstRates();
    for (std::size_t k = 0; k < 7; ++k) {
        TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        // At most one burst flag comes out set, since the row holds a single item. Models without
        // burst rates keep the flags they had.
        if (bursts) {
            i.Burst5 = Rows[k].Burst == 1;
            i.Burst10 = Rows[k].Burst == 2;
            i.Burst15 = Rows[k].Burst == 3;
            i.Blink = Rows[k].Blink;
        }
        TNmsIntervalType& t = NmsDefinition().NmsTemplate.Intervals[k];
        t.Hours = i.Hours;
        t.Minutes = i.Minutes;
        t.Seconds = i.Seconds;
        t.Count = i.Count;
        // Zero is right for the plain dialog; TDefDNMSTdPs calls this method first and then writes
        // its own counters over these zeros.
        t.Secondary = 0;
        if (bursts) {
            t.Burst5 = i.Burst5;
            t.Burst10 = i.Burst10;
            t.Burst15 = i.Burst15;
            t.Blink = i.Blink;
        }
        NmsDefinition().NmsTemplate.IntervalPrimary[k] = 0;
        TNmsReportInterval r = MakeReportInterval(i.Hours, i.Minutes, i.Seconds, i.Count);
        if (bursts) {
            r.Blink = i.Blink;
            r.Burst5 = i.Burst5;
            r.Burst10 = i.Burst10;
            r.Burst15 = i.Burst15;
        }
        NmsDefinition().NmsReportIntervals[k] = r;
    }
    NmsDefinition().NmsTemplate.Sequence = NmsDefinition().NmsIntervalSequence;
    NmsDefinition().NmsReportSequence = NmsDefinition().NmsIntervalSequence;
    FillTcdSet(StartDateTime);
    TNmsTemplate& t = NmsDefinition().NmsTemplate;
    // The template also holds intervals 1 and 2 in single fields, and interval 1 once more as its
    // plain interval, so all must be filled from the same source.
    const TNmsIntervalType& i1 = NmsDefinition().NmsIntervals[0];
    const TNmsIntervalType& i2 = NmsDefinition().NmsIntervals[1];
    t.H1 = i1.Hours;
    t.M1 = i1.Minutes;
    t.S1 = i1.Seconds;
    t.N1 = i1.Count;
    t.H2 = i2.Hours;
    t.M2 = i2.Minutes;
    t.S2 = i2.Seconds;
    t.N2 = i2.Count;
    t.Hours = i1.Hours;
    t.Minutes = i1.Minutes;
    t.Seconds = i1.Seconds;
    t.Primary = 0;
    t.Secondary = 0;
    NmsDefinition().NmsLastStartDate = NmsDefinition().NmsStartDate;
    NmsDefinition().NmsLastStartTime = NmsDefinition().NmsStartTime;
}

void TDefDMN::LoadTemplate(bool FromTemplate) {
    TNmsMultipleInterval::LoadTemplate(FromTemplate);
    WarnTemplateMismatch(FromTemplate, true);
    for (std::size_t k = 0; k < 7; ++k) {
        const TNmsIntervalType& i = NmsDefinition().NmsTemplate.Intervals[k];
        Rows[k].Hours = i.Hours;
        Rows[k].Minutes = i.Minutes;
        Rows[k].Seconds = i.Seconds;
        Rows[k].Count = i.Count;
        if (BurstVisible) {
            Rows[k].Burst = burstItemOf(i);
            Rows[k].Blink = i.Blink;
        }
    }
    // Template values can lie outside the ranges of the controls, so they are clamped like loaded
    // ones.
    ClampRows();
}

// Needed because a refused OK may already have written corrected intervals to the definition.
void TDefDMN::CancelEdit() {
    TNmsMultipleInterval::CancelEdit();
    NmsDefinition().NmsIntervals = backupIntervals_;
    NmsDefinition().NmsIntervalSequence = backupOrder_;
}
