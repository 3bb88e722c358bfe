/*
 * Edits two intervals that alternate through the sequence, and asks for the single or multiple
 * interval mode. The loads fill Rows, ValidateOk derives the corrected values into validated_, and
 * StoreToNms writes those and not Rows. ValidateOk must therefore run before each store, or edits
 * made since do not reach NmsDefinition.
 */
#include "sequence/DefNMS2.h"

#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "sequence/DefDMN.h"
#include "sequence/DefNMS.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>

namespace {
// A plain pointer that is never deleted here. The registered dialog must outlive its use, or be
// replaced with null first.
IIntervalModeDialog* intervalModeDialog = nullptr;
} // namespace

void SetIntervalModeDialog(IIntervalModeDialog* Dialog) {
    intervalModeDialog = Dialog;
}

bool AskIntervalMode() {
    if (!intervalModeDialog)
        return false;
    // The dialog works on a local copy, so a cancelled choice leaves NmsMultiInterval unchanged
    // whatever was clicked.
    bool multi = NmsDefinition().NmsMultiInterval;
    if (!intervalModeDialog->Ask(multi))
        return false;
    NmsDefinition().NmsMultiInterval = multi;
    return true;
}

void TDefNMS2::ClampRows() {
    for (TRow& r : Rows) {
        r.H = std::clamp(r.H, 0, 99);
        r.M = std::clamp(r.M, 0, 59);
        r.S = std::clamp(r.S, 0, 99);
        // The count starts at 1, so a stored 0 is shown as 1.
        r.N = std::clamp(r.N, 1, 65535);
    }
}

void TDefNMS2::SaveControls() {
    TNmsBase::SaveControls();
    savedRows_ = Rows;
}

void TDefNMS2::RestoreControls() {
    TNmsBase::RestoreControls();
    Rows = savedRows_;
}

void TDefNMS2::LoadFromNms() {
    TNmsBase::LoadFromNms();
    const TNmsTwoIntervals& t = NmsDefinition().NmsTwoIntervals;
    Rows[0] = {t.H1, t.M1, t.S1, t.N1};
    Rows[1] = {t.H2, t.M2, t.S2, t.N2};
    ClampRows();
}

// Applies the rules to a copy of both rows and collects the flags of both, so one notice covers
// the two. Rows keep what was entered.
bool TDefNMS2::ValidateOk() {
    if (!TNmsBase::ValidateOk())
        return false;
    TIntervalFlags flags;
    std::array<TRow, 2> v = Rows;
    for (TRow& r : v)
        ApplyIntervalRules(r.H, r.M, r.S, r.N, flags);
    const auto w = [](int x) { return static_cast<uint16_t>(x); };
    // Filled before the result is known, so the corrected values are ready for the store even when
    // the answer is false.
    validated_ = {w(v[0].H), w(v[0].M), w(v[0].S), w(v[0].N), w(v[1].H), w(v[1].M), w(v[1].S), w(v[1].N)};
    if (!flags.Any())
        return true;
    ShowStartNoticeTwoIntervals(QStringLiteral("Interval correction"),
                                QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
                                QStringLiteral("Sec times number must be multiples of 60"),
                                NmsDefinition().NmsStartDate, StartTimeConfigFrame.GetStartTime());
    return false;
}

void TDefNMS2::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TNmsBase::StoreToNms(Value, StartDateTime);
    NmsDefinition().NmsTwoIntervals = validated_;
    const TNmsTwoIntervals& v = validated_;
    TNmsTemplate& t = NmsDefinition().NmsTemplate;
    t.H1 = v.H1;
    t.M1 = v.M1;
    t.S1 = v.S1;
    t.N1 = v.N1;
    t.H2 = v.H2;
    t.M2 = v.M2;
    t.S2 = v.S2;
    t.N2 = v.N2;
    // The single-interval fields take the first interval, which is what TDefNMS::LoadTemplate
    // shows from this template.
    t.Hours = v.H1;
    t.Minutes = v.M1;
    t.Seconds = v.S1;
    t.Primary = 0;
    t.Secondary = 0;
    for (std::size_t k = 0; k < 7; ++k) {
        // Only type 2, at index 1, gets the second interval; type 1 and the unused types 3 to 7
        // get the first.
        const bool second = k == 1;
        TNmsIntervalType& i = t.Intervals[k];
        i.Hours = second ? v.H2 : v.H1;
        i.Minutes = second ? v.M2 : v.M1;
        i.Seconds = second ? v.S2 : v.S1;
        i.Count = second ? v.N2 : v.N1;
        i.Secondary = 0;
        t.IntervalPrimary[k] = 0;
        NmsDefinition().NmsReportIntervals[k] = MakeReportInterval(i.Hours, i.Minutes, i.Seconds, i.Count);
    }
    // The 14 steps run 1, 2, 1, 2 and so on, ending with 2.
    for (std::size_t k = 0; k < 14; ++k)
        t.Sequence[k] = NmsDefinition().NmsReportSequence[k] = static_cast<uint8_t>(k % 2 + 1);
    FillTcdSet(StartDateTime);
    NmsDefinition().NmsLastStartDate = NmsDefinition().NmsStartDate;
    NmsDefinition().NmsLastStartTime = NmsDefinition().NmsStartTime;
}

void TDefNMS2::LoadTemplate(bool FromTemplate) {
    TNmsBase::LoadTemplate(FromTemplate);
    WarnTemplateMismatch(FromTemplate, true, true);
    const TNmsTemplate& t = NmsDefinition().NmsTemplate;
    Rows[0] = {t.H1, t.M1, t.S1, t.N1};
    Rows[1] = {t.H2, t.M2, t.S2, t.N2};
    ClampRows();
}
