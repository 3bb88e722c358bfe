/*
 * Moves the primary/secondary choice of a single-interval sequence between the dialog's fields and
 * the shared NmsDefinition. Model and firmware select the item texts, the boxes shown and the
 * counter rule. LoadFromNms fills the fields and sets rule_, the click handlers keep dependent
 * boxes in step, ValidateOk corrects a counter that breaks rule_, and StoreToNms writes the choice
 * back. StoreToNms does not test the counter against rule_ itself, so ValidateOk has to succeed
 * first.
 */
#include "sequence/DefNMSTDPS.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/ProductionMode.h"
#include "core/VornMessage.h"
#include "recorder/families/Family.h"
#include "platform/DateTime.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>

namespace {

TLoggerType model() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr;
}

TSequenceDialogKind kindOf(TLoggerType m) {
    return FamilyOf(m).SequenceDialog(m);
}

// Without a recorder no firmware level is reached.
TSequenceDialogOptions optionsOf(TLoggerType m) {
    return FamilyOf(m).SequenceOptions(m, CurrentLogger ? CurrentLogger->Firmware : 0);
}

const QString notOneLabel = QStringLiteral("Values allowed are 0,2,3,4,5..255");

TPrimarySecondaryRow notOneRow(const QString& normal, const QString& second) {
    return {{normal, QStringLiteral("TD as primary"), second}, notOneLabel, TCounterRule::NotOne, QString()};
}

void showCounterBox(const QString& Text) {
    VornMessageBox(Text, QStringLiteral("Secondary counter error"), MB_OK | MB_ICONINFORMATION);
}

} // namespace

bool IsHeartModel(TLoggerType Model) {
    return kindOf(Model).HeartOptions;
}

bool IsRfModel(TLoggerType Model) {
    return kindOf(Model).RadioOptions;
}

TPrimarySecondaryRow PrimarySecondaryRow(TLoggerType Model, bool MultiDialog) {
    const TSequenceDialogKind kind = kindOf(Model);
    switch (kind.Rows) {
    case TPrimarySecondaryRows::SecondChannel: {
        const QString channel = QString::fromLatin1(kind.SecondChannel);
        return notOneRow(QStringLiteral("TD-%1 normal").arg(channel),
                         channel + QStringLiteral(" as primary"));
    }
    case TPrimarySecondaryRows::TemperatureLight:
        return {{QStringLiteral("TL normal"), QStringLiteral("Temperature as primary"),
                 QStringLiteral("Light as primary")},
                QStringLiteral("Values allowed are 0,3,7,11,..255"),
                TCounterRule::Mod4,
                QStringLiteral("Secondary Counter values allowed are 0,3,7,11,15..255")};
    case TPrimarySecondaryRows::HeartRate:
        return {{QStringLiteral("Normal Meas.(T + HR)"), QStringLiteral("Temperature as primary")},
                QStringLiteral("Values allowed are 0,3,5..255"),
                TCounterRule::Odd,
                QStringLiteral("Secondary Counter values allowed are 0,3,5..255")};
    // The multiple dialog has no radio row: control falls through and leaves the switch, so it
    // gets the temperature/depth row below with its Odd rule.
    case TPrimarySecondaryRows::Radio:
        if (!MultiDialog)
            return {{QStringLiteral("Normal T + RF"), QStringLiteral("Temperature as primary")},
                    QStringLiteral("Values allowed are 0,1,2..255"),
                    TCounterRule::None,
                    QString()};
        [[fallthrough]];
    case TPrimarySecondaryRows::TemperatureDepth:
        break;
    }
    return {{QStringLiteral("TD normal"), QStringLiteral("Temperature as primary"),
             QStringLiteral("Pressure/Depth as primary")},
            QStringLiteral("Values allowed are 0,3,5,7,9..255"),
            TCounterRule::Odd,
            QStringLiteral("Secondary Counter values allowed are 0,3,5,7,9,11,13 ..255")};
}

// Built once on first use, so the returned reference stays valid. An item's index is its sampling
// row minus 1: index 0 is row 1, index 9 is row 10.
const QStringList& HeartSamplingItems() {
    // Only the first and the last row have their own texts; the rows between name their row.
    static const QStringList items = [] {
        QStringList l{QStringLiteral("100Hz  Fish [6s]")};
        for (int k = 2; k <= 9; ++k)
            l << QStringLiteral("Sampling row %1").arg(k);
        l << QStringLiteral("800Hz  Rodents < 300g [0.75s]");
        return l;
    }();
    return items;
}

// Primary 0 is settled before the rule is looked at, so normal sampling clears a nonzero counter
// under every rule. A corrected value passes when it is checked again.
int CorrectSingleCounter(TCounterRule Rule, int Primary, int N, bool NotOneApplies) {
    if (Primary == 0)
        return N != 0 ? 0 : -1;
    switch (Rule) {
    // Moves up to the next allowed value: 1 becomes 3, 4 becomes 5, 254 becomes 255, so a counter
    // within 0..255 stays within it.
    case TCounterRule::Odd:
        if ((N % 2 == 0 && N != 0) || N == 1)
            return N == 1 ? 3 : N + 1;
        return -1;
    // Moves up to the next value that is 3 modulo 4: 1 and 2 become 3, 4, 5 and 6 become 7, and
    // 252 becomes 255.
    case TCounterRule::Mod4:
        if ((N != 0 && (N + 1) % 4 != 0) || N == 1 || N == 2) {
            if (N < 3)
                return 3;
            switch (N % 4) {
            case 2:
                return N + 1;
            case 1:
                return N + 2;
            default:
                return N + 3;
            }
        }
        return -1;
    // NotOne and None share this branch; NotOneApplies, not the rule, decides whether 1 is
    // refused.
    default:
        return NotOneApplies && N == 1 ? 2 : -1;
    }
}

// Negative arguments count as 0. 1 h 30 min with a counter of 4 gives 90 x 4 = 360; 20 h with 100
// gives 120000, which is stored as 65535.
uint16_t RadioCycleMinutes(int Hours, int Minutes, int Secondary) {
    const uint64_t minutes = static_cast<uint64_t>(std::max(Hours, 0)) * 60u + static_cast<uint64_t>(std::max(Minutes, 0));
    const uint64_t cycle = minutes * static_cast<uint64_t>(std::max(Secondary, 0));
    return static_cast<uint16_t>(std::min<uint64_t>(cycle, 65535));
}

// The largest multiple of S that fits 16 bits, so the count ends on a complete secondary cycle: S
// = 5 gives 65535, S = 7 gives 7 x 9362 = 65534. An S of 0 has no cycle and takes a fixed count by
// model.
uint16_t SinglePrimarySecondaryCount(TLoggerType Model, int Primary, int S) {
    if (Primary == 0)
        return 65535;
    if (S > 0)
        return static_cast<uint16_t>(65535 % S == 0 ? 65535 : S * (65535 / S));
    return kindOf(Model).Rows == TPrimarySecondaryRows::TemperatureLight ? 65532 : 65534;
}

// PsdefItems must already hold the current model's items, as its size bounds the choice. Spin
// values move to the nearest limit, while a list index out of range goes back to item 0.
void TDefNMSTDPS::ClampChoices() {
    ClampSpins();
    if (Psdef < 0 || Psdef >= PsdefItems.size())
        Psdef = 0;
    TdSpin = std::clamp(TdSpin, 0, 255);
    if (HeartFiltVal < 0 || HeartFiltVal >= HeartSamplingItems().size())
        HeartFiltVal = 0;
    MeasPeriodDays = std::clamp(MeasPeriodDays, 0, 999);
    LevRefVal = std::clamp(LevRefVal, 0, 102);
}

void TDefNMSTDPS::SaveControls() {
    TDefNMS::SaveControls();
    savedTd_ = TdSpin;
    savedPsdef_ = Psdef;
}

// Enabled states are not saved; PsdefClick derives them again from the restored choice and so has
// to come last.
void TDefNMSTDPS::RestoreControls() {
    TDefNMS::RestoreControls();
    TdSpin = savedTd_;
    Psdef = savedPsdef_;
    PsdefClick();
}

void TDefNMSTDPS::LoadFromNms() {
    TDefNMS::LoadFromNms();
    const TLoggerType m = model();
    const TPrimarySecondaryRow row = PrimarySecondaryRow(m, false);
    const TSequenceDialogKind kind = kindOf(m);
    const TSequenceDialogOptions options = optionsOf(m);
    TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;

    // 1: everything optional hidden and disabled.
    SSpinVisible = true;
    SaveBuffer = HeartBlink = Blink = minCross = HeartRF = ExtraMeasChbox = TOptionBox{};
    RFOptionsVisible = false;
    HeartFiltVisible = false;

    // 2: seconds of the heart and radio models.
    if (kind.HeartOptions || (kind.RadioOptions && !ProductionMode)) {
        // Heart models start with 0 seconds even in production mode, where a later branch may show
        // the spin again. Radio models keep their seconds there.
        SSpinVisible = false;
        SSpin = 0;
    }

    // 3
    MeasPeriodVisible = EditionIndex == 3;
    if (MeasPeriodVisible)
        MeasPeriodDays = EstimateResults().NmsExperimentDays;

    // 4
    PsdefItems = row.Items;
    Label8 = row.CounterLabel;
    rule_ = row.Rule;
    // The definition counts sampling rows from 1, the list from 0. A stored 0 would give index -1,
    // which ClampChoices below turns into item 0.
    const auto showSampling = [&] {
        HeartFiltVisible = true;
        HeartFiltVal = o.HeartSampling - 1;
    };
    // The first matching branch wins, so the order matters. The boxes are shared: the 5/sec burst
    // uses HeartBlink and SaveBuffer under other captions, and StoreToNms has to read them by the
    // same model distinctions.
    if (kind.SonicLevel) {
        LevRefVal = o.SonicSetting;
    } else if (options.BurstBoxes == TTiltBurst::Burst5) {
        HeartBlink = {true, true, o.TiltOptionB, QStringLiteral("Tilt-Burst 5/sec ON")};
        SaveBuffer = {true, true, o.TiltOptionA || o.TiltOptionB, QStringLiteral("Use unfiltered Acc")};
    } else if (kind.HeartOptions && !kind.HeartRadio) {
        SSpinVisible = ProductionMode;
        HeartBlink = {true, true, o.HeartBlink, QStringLiteral("Blink with each HR measurement")};
        SaveBuffer = {true, true, o.HeartSaveBuffer, QStringLiteral("Save HR Meas. Buffer")};
        showSampling();
    } else if (kind.RadioOptions) {
        RFOptionsVisible = true;
        Blink = {true, !kind.BlinkDisabled, !kind.BlinkDisabled && o.RfBlink,
                 QStringLiteral("Blink with each transmission")};
        minCross = {true, true, o.RfMinuteShift,
                    QStringLiteral("Use minutes shift, in cross talk reduction  ")};
        // Outside production mode the minute shift is checked and locked. The flag goes into the
        // shared definition already at loading, not first in StoreToNms.
        if (!ProductionMode) {
            SSpinVisible = false;
            SSpin = 0;
            minCross.Checked = true;
            minCross.Enabled = false;
            o.RfMinuteShift = true;
        }
    } else if (kind.HeartRadio) {
        RFOptionsVisible = true;
        Blink = {true, true, o.HeartBlink, QStringLiteral("Blink with each transmission")};
        minCross = {true, true, o.RfMinuteShift,
                    QStringLiteral("Use minutes shift, in cross talk reduction  ")};
        HeartRF = {true, true, o.HeartRf, QStringLiteral("RF transmission ON")};
        SSpinVisible = ProductionMode;
        if (!ProductionMode) {
            SSpin = 0;
            minCross.Checked = true;
            minCross.Enabled = false;
            o.RfMinuteShift = true;
            // Unlike the minute shift, RF transmission is only preset here: its box stays enabled
            // and can be cleared.
            HeartRF.Checked = true;
            o.HeartRf = true;
        }
        SaveBuffer = {true, true, o.HeartSaveBuffer, QStringLiteral("Save HR Meas. Buffer")};
        showSampling();
    }

    // 5
    Psdef = NmsDefinition().NmsSingleInterval.Primary;
    // StoreToNms keeps a secondary of 1 for normal sampling on some models. It is shown as 0 here,
    // since ValidateOk would otherwise refuse it under primary 0.
    TdSpin = NmsDefinition().NmsSingleInterval.Primary != 0 ? NmsDefinition().NmsSingleInterval.Secondary : 0;
    ClampChoices();

    // 6
    if (options.BurstBoxes == TTiltBurst::Burst10)
        SaveBuffer = {true, true, o.TiltOptionB, QStringLiteral("Burst 10/sec ON")};
    // Runs after the 10/sec burst box is set, because that assignment enables the box and
    // PsdefClick must disable it again for a choice other than normal.
    PsdefClick();
}

void TDefNMSTDPS::PsdefClick() {
    TdSpinEnabled = Psdef != 0;
    if (optionsOf(model()).BurstBoxes == TTiltBurst::Burst10)
        SaveBuffer.Enabled = Psdef == 0;
}

// Together with SaveBufferClick this keeps the burst from being checked without unfiltered Acc:
// checking the burst pulls the other box on, clearing the other box pulls the burst off.
void TDefNMSTDPS::HeartBlinkClick() {
    if (optionsOf(model()).BurstBoxes == TTiltBurst::Burst5 && HeartBlink.Checked)
        SaveBuffer.Checked = true;
}

void TDefNMSTDPS::SaveBufferClick() {
    if (optionsOf(model()).BurstBoxes == TTiltBurst::Burst5 && !SaveBuffer.Checked)
        HeartBlink.Checked = false;
}

void TDefNMSTDPS::LoadTemplate(bool FromTemplate) {
    TDefNMS::LoadTemplate(FromTemplate);
    TdSpin = NmsDefinition().NmsTemplate.Secondary;
    Psdef = NmsDefinition().NmsTemplate.Primary;
    ClampChoices();
    PsdefClick();
}

// A corrected counter still returns false, so the user sees the new value first. With the Odd rule
// and primary 1, a 4 becomes 5 and is refused once; the next attempt passes with 5.
bool TDefNMSTDPS::ValidateOk() {
    if (!TDefNMS::ValidateOk())
        return false;
    const TSequenceDialogKind kind = kindOf(model());
    // The temperature/light row has its modulo rule and radio models accept 1, so the separate
    // test for 1 is off for both.
    const bool notOneApplies = kind.Rows != TPrimarySecondaryRows::TemperatureLight && !kind.RadioOptions;
    const int corrected = CorrectSingleCounter(rule_, Psdef, TdSpin, notOneApplies);
    if (corrected < 0)
        return true;
    TdSpin = corrected;
    if (Psdef == 0)
        showCounterBox(
            QStringLiteral("With Normal sampling, then no secondary\rSecondary counter was cleared"));
    else if (rule_ == TCounterRule::Odd)
        showCounterBox(
            QStringLiteral("Only values 0,3,5,7,9 -> 255 are allowed \rSecondary counter was changed"));
    else if (rule_ == TCounterRule::Mod4)
        showCounterBox(
            QStringLiteral("Only values 0,3,7,11 -> 255 are allowed \rSecondary counter was changed"));
    else
        showCounterBox(QStringLiteral("1 is not allowed \rSecondary counter was changed"));
    return false;
}

void TDefNMSTDPS::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    // The radio cycle below reads si.Hours and si.Minutes, which this method does not set itself,
    // so the base class has to store first.
    TDefNMS::StoreToNms(Value, StartDateTime);
    const TLoggerType m = model();
    const TSequenceDialogKind kind = kindOf(m);
    const TSequenceDialogOptions options = optionsOf(m);
    const bool radio = kind.RadioOptions || kind.HeartRadio;
    TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;
    TNmsSingleInterval& si = NmsDefinition().NmsSingleInterval;
    const int item = Psdef;

    // 1, 2
    si.Primary = static_cast<uint16_t>(item);
    si.Secondary = static_cast<uint16_t>(TdSpin);
    // With a secondary of 0 the radio cycle would come out as 0 minutes; 1 makes it equal to the
    // interval.
    if (item == 0 && radio)
        si.Secondary = 1;
    // Only the stored pair changes to 1/1. item stays 0, so the count is still 65535 and the
    // interval tables below get primary 0 with secondary 1.
    if (item == 0 && options.NoNormalSampling) {
        si.Primary = 1;
        si.Secondary = 1;
    }
    NmsDefinition().NmsTemplate.Primary = si.Primary;
    NmsDefinition().NmsTemplate.Secondary = si.Secondary;
    const int S = si.Secondary;

    // 3
    const uint16_t C = SinglePrimarySecondaryCount(m, item, S);
    si.Count = C;
    NmsDefinition().NmsTemplate.N1 = NmsDefinition().NmsTemplate.N2 = C;

    // 4
    if (kind.SonicLevel)
        o.SonicSetting = static_cast<uint8_t>(LevRefVal);

    // 5
    if (radio) {
        o.RfCycleMinutes = RadioCycleMinutes(si.Hours, si.Minutes, S);
        // Needs the new cycle from the line above: a cycle of 0 or 1 minute switches the shift off
        // even where its box is locked on.
        o.RfMinuteShift = minCross.Checked && o.RfCycleMinutes > 1;
        o.RfBlink = Blink.Checked;
        o.HeartBlink = Blink.Checked;
        if (kind.HeartRadio) {
            o.HeartRf = HeartRF.Checked;
            o.HeartSaveBuffer = SaveBuffer.Checked;
        }
    }

    // 6
    if (kind.HeartOptions) {
        o.HeartSaveBuffer = SaveBuffer.Checked;
        if (!kind.HeartRadio)
            o.HeartBlink = HeartBlink.Checked;
        // Has to be stored before the extra measurements, which depend on the new row: item 5 is
        // row 6 and allows them, item 4 is row 5 and does not.
        o.HeartSampling = static_cast<uint8_t>(HeartFiltVal + 1);
        o.ExtraMeasurements = ExtraMeasChbox.Checked && o.HeartSampling >= 6;
    }

    // 7
    if (EditionIndex == 3)
        EstimateResults().NmsExperimentDays = static_cast<uint16_t>(MeasPeriodDays);

    // 8
    if (options.ClearsUnfilteredAcc)
        o.TiltOptionA = false;
    // The box counts only with normal sampling, the one choice for which PsdefClick leaves it
    // enabled.
    if (options.BurstBoxes == TTiltBurst::Burst10 && item == 0)
        o.TiltOptionB = SaveBuffer.Checked;
    if (options.BurstBoxes == TTiltBurst::Burst5) {
        o.TiltOptionA = SaveBuffer.Checked;
        o.TiltOptionB = HeartBlink.Checked;
    }

    // 9
    for (std::size_t k = 0; k < 7; ++k) {
        TNmsIntervalType& t = NmsDefinition().NmsTemplate.Intervals[k];
        t.Count = C;
        t.Secondary = static_cast<uint16_t>(S);
        NmsDefinition().NmsTemplate.IntervalPrimary[k] = static_cast<uint16_t>(item);
        TNmsReportInterval& r = NmsDefinition().NmsReportIntervals[k];
        r.Primary = static_cast<uint8_t>(item);
        r.Count = C;
        r.Secondary = static_cast<uint8_t>(S);
        if (kind.HeartOptions) {
            r.Rf = kind.HeartRadio && HeartRF.Checked;
            r.SaveBuffer = SaveBuffer.Checked;
            r.Blink = kind.HeartRadio ? Blink.Checked : HeartBlink.Checked;
        }
        if (kind.RadioOptions)
            r.Blink = Blink.Checked;
        if (options.ClearsUnfilteredAcc)
            r.UnfilteredAcc = 0;
        if (options.BurstBoxes == TTiltBurst::Burst10)
            r.Burst10 = o.TiltOptionB;
        if (options.BurstBoxes == TTiltBurst::Burst5) {
            r.Burst5 = o.TiltOptionB;
            r.UnfilteredAcc = o.TiltOptionA || o.TiltOptionB;
        }
    }
}
