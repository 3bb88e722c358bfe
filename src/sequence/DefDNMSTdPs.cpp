/*
 * Extends the seven-interval dialog with a primary/secondary choice, a secondary counter and two
 * option boxes per interval type. The model's family decides which choices exist and what the two
 * box columns, Sb and B, mean. Loading fills the rows through the base class, then the choices,
 * clamps them and calls PSClick to set the enabled states. ValidateOk corrects counters and counts
 * and writes them to the definition, from which StoreToNms fills the template and the report. Each
 * override runs its base version first, and several steps depend on overwriting what that one
 * stored.
 */
#include "sequence/DefDNMSTdPs.h"

#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "core/MB.h"
#include "recorder/families/Family.h"
#include "platform/DateTime.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>
#include <numeric>

namespace {

// Falls back to a fixed model, so the dialog can be built with no recorder connected.
TLoggerType model() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr;
}

TSequenceDialogKind kind() {
    const TLoggerType m = model();
    return FamilyOf(m).SequenceDialog(m);
}

// Without a recorder no firmware level is reached.
TSequenceDialogOptions options() {
    const TLoggerType m = model();
    return FamilyOf(m).SequenceOptions(m, CurrentLogger ? CurrentLogger->Firmware : 0);
}

bool tiltBoxes() {
    return options().BurstBoxes == TTiltBurst::Burst5;
}

bool burst10Boxes() {
    return options().BurstBoxes == TTiltBurst::Burst10;
}

} // namespace

// Fits the count N to the counter C and to whole minutes at S seconds. With a counter it rounds
// down, but never below one full multiple: for S = 10 and C = 4 a count of 50 becomes 48 and 7
// becomes 12. With counter 0 it rounds up to ZeroMultiple, or leaves N alone if that is 0.
int CorrectCountForCounter(int S, int C, int N, int ZeroMultiple) {
    // The fewest measurements that fill whole minutes: 10 s gives 6, 45 s gives 4 (180 s). Without
    // seconds there is nothing to fill, hence 1.
    const int m = S == 0 ? 1 : 60 / std::gcd(S, 60);
    if (C != 0) {
        const int L = std::lcm(C, m); // at most 255 x 60
        if (N % L == 0)
            return N;
        return N >= L ? N / L * L : L;
    }
    if (ZeroMultiple == 0)
        return N;
    const int L = std::lcm(ZeroMultiple, m);
    if (N % L == 0)
        return N;
    const int up = (N + L - 1) / L * L;
    // Rounding up may leave the 16-bit range. With L = 2, 65535 would go to 65536, so the largest
    // multiple that fits, 65534, is taken.
    return up <= 65535 ? up : 65535 / L * L;
}

// Returns the corrected counter, or -1 if it may stay; callers must test for a value of 0 or more
// before using it.
int CorrectMultipleCounter(TCounterRule Rule, int C) {
    switch (Rule) {
    case TCounterRule::Odd:
        // Under the odd rule 0 stays, 1 becomes 3, and other even values go up by one: 4 to 5, 254
        // to 255, so the result still fits the counter's range.
        if ((C % 2 == 0 && C != 0) || C == 1)
            return C == 1 ? 3 : C + 1;
        return -1;
    case TCounterRule::Mod4:
        return CorrectSingleCounter(Rule, 1, C, false);
    case TCounterRule::NotOne:
        return C == 1 ? 2 : -1;
    default:
        return -1;
    }
}

// Checks PS against the size of PSItems, so the item list has to be filled for the model before
// this runs.
void TDefDNMSTdPs::ClampChoices() {
    ClampRows();
    for (std::size_t k = 0; k < 7; ++k) {
        if (PS[k] < 0 || PS[k] >= PSItems.size())
            PS[k] = 0;
        SC[k] = std::clamp(SC[k], 0, 255);
    }
    if (HeartFiltVal < 0 || HeartFiltVal >= HeartSamplingItems().size())
        HeartFiltVal = 0;
}

void TDefDNMSTdPs::SaveControls() {
    TDefDMN::SaveControls();
    savedSC_ = SC;
    savedPS_ = PS;
}

void TDefDNMSTdPs::RestoreControls() {
    TDefDMN::RestoreControls();
    SC = savedSC_;
    PS = savedPS_;
    // The enabled states aren't part of the snapshot; they are worked out again from the restored
    // choices.
    for (int k = 1; k <= 7; ++k)
        PSClick(k);
}

// Works in a fixed order: reset the controls, set up what the model offers, read the values, clamp
// them, then derive the enabled states. The reset matters because a box shown for one model would
// otherwise stay for the next.
void TDefDNMSTdPs::LoadFromNms() {
    TDefDMN::LoadFromNms();
    const TLoggerType m = model();
    const TPrimarySecondaryRow row = PrimarySecondaryRow(m, true);
    const TSequenceDialogKind kd = kind();
    TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;

    // 1
    Label32Visible = false;
    HeartFiltVisible = false;
    minCross = {false, false, o.RfMinuteShift,
                QStringLiteral("Use minutes shift, in cross talk reduction  ")};
    ExtraMeasChbox = {false, false, false, QStringLiteral("Enable extra measurements")};
    AGLabelVisible = false;
    GroupWidth = 617;
    for (std::size_t k = 0; k < 7; ++k)
        Sb[k] = B[k] = TOptionBox{};

    // 2
    SecondsVisible = true;
    // Outside production mode these models have no seconds. The rows are zeroed here, but
    // LoadTemplate can fill them again, which is why ValidateOk also tests SecondsVisible.
    if (!ProductionMode && (kd.HeartOptions || kd.RadioOptions)) {
        SecondsVisible = false;
        for (TIntervalRow& r : Rows)
            r.Seconds = 0;
    }

    // 3
    PSItems = row.Items;
    rule_ = row.Rule;
    Label32 = row.Label32;
    Label32Visible = !Label32.isEmpty();
    const auto showBoxes = [this](bool both) {
        for (std::size_t k = 0; k < 7; ++k) {
            Sb[k].Visible = Sb[k].Enabled = true;
            B[k].Visible = B[k].Enabled = both;
        }
    };
    if (kd.HeartOptions) {
        GroupWidth = 705;
        AGLabel = QStringLiteral("Save Buffer    Blink on HR");
        AGLabelVisible = true;
        showBoxes(true);
        HeartFiltVisible = true;
        // The list counts from 0 and the stored sampling from 1. A stored 0 gives -1 here, which
        // ClampChoices turns into 0.
        HeartFiltVal = o.HeartSampling - 1;
        if (kd.HeartRadio) {
            minCross.Visible = true;
            if (ProductionMode) {
                minCross.Enabled = true;
            } else {
                // Outside production mode the box is ticked and locked. The option is set here as
                // well, because StoreToNms reads the box only in production mode.
                minCross.Checked = true;
                minCross.Enabled = false;
                o.RfMinuteShift = true;
            }
        }
    } else if (tiltBoxes()) {
        GroupWidth = 710;
        AGLabel = QStringLiteral("Unfilt. Acc    Tilt-Burst 5/s");
        AGLabelVisible = true;
        showBoxes(true);
    } else if (burst10Boxes()) {
        GroupWidth = 650;
        AGLabel = QStringLiteral("Burst 10/sec");
        AGLabelVisible = true;
        showBoxes(false);
    }

    // 4
    backupPrimary_ = NmsDefinition().NmsIntervalPrimary;
    for (std::size_t k = 0; k < 7; ++k) {
        SC[k] = NmsDefinition().NmsIntervals[k].Secondary;
        PS[k] = NmsDefinition().NmsIntervalPrimary[k];
    }

    // 5
    const bool heart = kd.HeartOptions;
    for (std::size_t k = 0; k < 7; ++k) {
        const TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        // The same two columns stand for different flags by model, in the order of the captions
        // set above; StoreToNms must use the same pairing.
        if (heart) {
            Sb[k].Checked = i.SaveBuffer;
            B[k].Checked = i.Blink;
        } else if (tiltBoxes()) {
            Sb[k].Checked = i.UnfilteredAcc;
            B[k].Checked = i.Burst5;
        } else if (burst10Boxes()) {
            Sb[k].Checked = i.Burst10;
        }
    }
    if (options().ExtraMeasurementsBox)
        ExtraMeasChbox = {true, true, o.ExtraMeasurements, QStringLiteral("Enable extra measurements")};
    ClampChoices();
    for (int k = 1; k <= 7; ++k)
        PSClick(k);
}

// K counts from 1. A secondary counter makes sense only with a choice other than item 0, and the
// 10/s burst only with item 0, so one choice enables one and disables the other.
void TDefDNMSTdPs::PSClick(int K) {
    const auto k = static_cast<std::size_t>(std::clamp(K, 1, 7) - 1);
    SCEnabled[k] = PS[k] != 0;
    if (burst10Boxes())
        Sb[k].Enabled = PS[k] == 0;
}

// With BClick this keeps one rule on the tilt models: the B box can't be ticked without the Sb
// box. Clearing Sb clears B, and ticking B ticks Sb.
void TDefDNMSTdPs::SbClick(int K) {
    const auto k = static_cast<std::size_t>(std::clamp(K, 1, 7) - 1);
    if (tiltBoxes() && !Sb[k].Checked)
        B[k].Checked = false;
}

void TDefDNMSTdPs::BClick(int K) {
    const auto k = static_cast<std::size_t>(std::clamp(K, 1, 7) - 1);
    if (tiltBoxes() && B[k].Checked)
        Sb[k].Checked = true;
}

void TDefDNMSTdPs::LoadTemplate(bool FromTemplate) {
    TDefDMN::LoadTemplate(FromTemplate);
    for (std::size_t k = 0; k < 7; ++k) {
        SC[k] = NmsDefinition().NmsTemplate.Intervals[k].Secondary;
        PS[k] = NmsDefinition().NmsTemplate.IntervalPrimary[k];
    }
    ClampChoices();
    // The template may have changed the choices, so the enabled states have to follow.
    for (int k = 1; k <= 7; ++k)
        PSClick(k);
}

// Checks each type in the order once, corrects counter and count, and returns true only if nothing
// had to change. After a correction it shows one notice and returns false, with the corrected
// values already in the definition and in the rows.
bool TDefDNMSTdPs::ValidateOk() {
    // A refusal of the plain dialog's validation ends this one.
    if (!TDefDMN::ValidateOk())
        return false;
    const bool fourCounts = kind().Rows == TPrimarySecondaryRows::TemperatureLight;
    // What the count must be a multiple of when the counter is 0: four for the temperature/light
    // rows, two under the odd rule, and 0 for no such demand.
    const int zeroMultiple = fourCounts ? 4 : rule_ == TCounterRule::Odd ? 2 : 0;
    TIntervalFlags flags;
    bool oddCounter = false, normalCounter = false, mod4Counter = false, notOneCounter = false;
    bool evenCount = false, fourCount = false, cutCount = false;
    std::array<bool, 7> validated{};
    for (const int step : OrderAtOk) {
        const auto k = static_cast<std::size_t>(std::clamp(step, 1, 7) - 1);
        if (validated[k])
            continue;
        validated[k] = true;
        TIntervalRow& r = Rows[k];
        int h = r.Hours, mi = r.Minutes, s = SecondsVisible ? r.Seconds : 0, n = r.Count;
        ApplyIntervalRules(h, mi, s, n, flags);
        const int p = PS[k];
        int c = SC[k];
        if (p != 0) {
            // The counter comes first, because the count is then fitted to its new value. Under
            // the odd rule, without seconds, counter 4 and count 12 become counter 5 and count 10.
            const int corrected = CorrectMultipleCounter(rule_, c);
            if (corrected >= 0) {
                c = corrected;
                (rule_ == TCounterRule::Odd    ? oddCounter
                 : rule_ == TCounterRule::Mod4 ? mod4Counter
                                               : notOneCounter) = true;
            }
            const int counted = CorrectCountForCounter(s, c, n, zeroMultiple);
            if (counted != n) {
                (c != 0 ? cutCount : fourCounts ? fourCount : evenCount) = true;
                n = counted;
            }
        } else if (c != 0) {
            // Item 0 is the normal choice and takes no counter, so a leftover one is cleared and
            // reported.
            c = 0;
            normalCounter = true;
        }
        TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        i.Hours = static_cast<uint16_t>(h);
        i.Minutes = static_cast<uint16_t>(mi);
        i.Seconds = static_cast<uint16_t>(s);
        i.Count = static_cast<uint16_t>(n);
        i.Secondary = static_cast<uint16_t>(c);
        NmsDefinition().NmsIntervalPrimary[k] = static_cast<uint16_t>(p);
        // The rows take the corrected values too, so the next OK starts from them.
        r.Hours = h;
        r.Minutes = mi;
        r.Seconds = s;
        r.Count = n;
        SC[k] = c;
    }
    QString line1, line2;
    const QString counterFixed = QStringLiteral("Secondary counter was corrected");
    const QString countFixed = QStringLiteral("Primary counter was corrected");
    if (flags.Any()) {
        line1 = QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed");
        line2 = QStringLiteral("Sec times number must be multiples of 60");
    } else if (oddCounter || normalCounter || mod4Counter || notOneCounter) {
        // Only one cause is named even if several rows were corrected for different reasons; a
        // counter correction goes before a count correction.
        line1 = oddCounter ? QStringLiteral("Only the 0,3,5,7,9..255 secondary counter values are allowed")
                : normalCounter ? QStringLiteral("If Normal then secondary counter should be 0")
                : mod4Counter
                    ? QStringLiteral("Only the 0,3,7,11,15..255 secondary counter values are allowed")
                    : QStringLiteral("Secondary counter = 1 not allowed");
        line2 = counterFixed;
    } else if (evenCount) {
        line1 = QStringLiteral(
            "If not TD-normal and secondary counter = 0 then\rprimary counter should be an equal number.");
        line2 = countFixed;
    } else if (fourCount) {
        line1 = QStringLiteral(
            "If not TL-normal and secondary counter = 0 then\rprimary counter should be dividable by four");
        line2 = countFixed;
    } else if (cutCount) {
        line1 = QStringLiteral("Primary counter must be dividable with secondary counter");
        line2 = countFixed;
    } else {
        return true;
    }
    ShowStartNoticeSequence(QStringLiteral("Interval correction"), line1, line2,
                            StartTimeConfigFrame.GetStartDate(), StartTimeConfigFrame.GetStartTime());
    return false;
}

// Runs after the base version, which has zeroed the template's counters and built the report
// entries. The numbered steps build on each other: the boxes reach the definition first, then the
// definition is copied to template and report.
void TDefDNMSTdPs::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TDefDMN::StoreToNms(Value, StartDateTime);
    const TSequenceDialogKind kd = kind();
    const TSequenceDialogOptions opts = options();
    TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;

    // 1
    if (kd.HeartOptions) {
        for (std::size_t k = 0; k < 7; ++k) {
            NmsDefinition().NmsIntervals[k].SaveBuffer = Sb[k].Checked;
            NmsDefinition().NmsIntervals[k].Blink = B[k].Checked;
        }
        o.HeartSampling = static_cast<uint8_t>(HeartFiltVal + 1);
        // Extra measurements need a stored sampling of at least 6, the sixth list item; below that
        // a ticked box is stored as off.
        o.ExtraMeasurements = ExtraMeasChbox.Checked && o.HeartSampling >= 6;
    }
    // 2
    for (std::size_t k = 0; k < 7; ++k) {
        if (tiltBoxes()) {
            NmsDefinition().NmsIntervals[k].UnfilteredAcc = Sb[k].Checked;
            NmsDefinition().NmsIntervals[k].Burst5 = B[k].Checked;
        }
        // Tests the choice again, since PSClick disables the box without clearing its tick.
        if (burst10Boxes())
            NmsDefinition().NmsIntervals[k].Burst10 = Sb[k].Checked && PS[k] == 0;
    }
    // 3
    for (std::size_t k = 0; k < 7; ++k) {
        TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        // Models without normal sampling get choice 1 with counter 1 instead. This has to precede
        // the radio flag and the copies below, which read both values.
        if (opts.NoNormalSampling && NmsDefinition().NmsIntervalPrimary[k] == 0) {
            NmsDefinition().NmsIntervalPrimary[k] = 1;
            i.Secondary = 1;
        }
        // On heart radio models an interval transmits with normal sampling or with a counter other
        // than 0; a secondary choice with counter 0 doesn't.
        i.Rf = kd.HeartRadio && (NmsDefinition().NmsIntervalPrimary[k] == 0 || i.Secondary != 0);
        TNmsIntervalType& t = NmsDefinition().NmsTemplate.Intervals[k];
        NmsDefinition().NmsTemplate.IntervalPrimary[k] = NmsDefinition().NmsIntervalPrimary[k];
        t.Secondary = i.Secondary;
        t.SaveBuffer = i.SaveBuffer;
        t.Rf = i.Rf;
        t.Blink = i.Blink;
        t.UnfilteredAcc = i.UnfilteredAcc;
        // The template takes only the burst flag its model uses, while the report entry below
        // takes all three.
        if (kd.TemplateBurst == TTiltBurst::Burst10)
            t.Burst10 = i.Burst10;
        if (kd.TemplateBurst == TTiltBurst::Burst5)
            t.Burst5 = i.Burst5;
        TNmsReportInterval& r = NmsDefinition().NmsReportIntervals[k];
        r.Primary = static_cast<uint8_t>(NmsDefinition().NmsIntervalPrimary[k]);
        r.Secondary = static_cast<uint8_t>(i.Secondary);
        r.SaveBuffer = i.SaveBuffer;
        r.Rf = i.Rf;
        r.Blink = i.Blink;
        r.UnfilteredAcc = i.UnfilteredAcc;
        r.Burst10 = i.Burst10;
        r.Burst15 = i.Burst15;
        r.Burst5 = i.Burst5;
    }
    // 4, with the radio cycle's rule: no minutes shift on a cycle of a minute or less. The
    // cycle is this dialog's own, for every radio model: interval 1's, the interval the
    // production rule looks at, with "normal" sampling transmitting at every measurement (the
    // single dialog's counter 1).
    const TNmsIntervalType& i1 = NmsDefinition().NmsIntervals[0];
    const bool radio = kd.HeartRadio || kd.RadioOptions;
    if (radio) {
        const int counter = NmsDefinition().NmsIntervalPrimary[0] == 0 ? 1 : i1.Secondary;
        o.RfCycleMinutes = RadioCycleMinutes(i1.Hours, i1.Minutes, counter);
    }
    // In production mode the shift needs a ticked box and an interval 1 of at least two minutes: 0
    // h 1 min turns it off, 0 h 2 min allows it.
    if (ProductionMode)
        o.RfMinuteShift = kd.HeartRadio && (i1.Hours >= 1 || i1.Minutes >= 2) && minCross.Checked;
    // Comes last so that a short cycle overrides both the box and the setting forced on at
    // loading.
    if (radio && o.RfCycleMinutes <= 1)
        o.RfMinuteShift = false;
    // 5: every model, after the copies of 3
    for (std::size_t k = 0; k < 7; ++k) {
        NmsDefinition().NmsIntervals[k].SaveBuffer = Sb[k].Checked;
        NmsDefinition().NmsIntervals[k].Blink = B[k].Checked;
    }
    // 6
    NmsDefinition().NmsTemplate.Primary = NmsDefinition().NmsTemplate.IntervalPrimary[0];
    NmsDefinition().NmsTemplate.Secondary = NmsDefinition().NmsTemplate.Intervals[0].Secondary;
}

void TDefDNMSTdPs::CancelEdit() {
    TDefDMN::CancelEdit();
    NmsDefinition().NmsIntervalPrimary = backupPrimary_;
}
