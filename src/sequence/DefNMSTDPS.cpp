#include "sequence/DefNMSTDPS.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/GlobalVariables.h"
#include "core/VornMessage.h"
#include "platform/DateTime.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>

namespace {

TLoggerType model() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr;
}

bool firmwareFrom(int level) {
    return CurrentLogger && CurrentLogger->Firmware >= level;
}

const QString notOneLabel = QStringLiteral("Values allowed are 0,2,3,4,5..255");

TPrimarySecondaryRow notOneRow(const char* normal, const char* second) {
    return {{QString::fromLatin1(normal), QStringLiteral("TD as primary"), QString::fromLatin1(second)},
            notOneLabel,
            TCounterRule::NotOne,
            QString()};
}

void showCounterBox(const QString& Text) {
    VornMessageBox(Text, QStringLiteral("Secondary counter error"), MB_OK | MB_ICONINFORMATION);
}

} // namespace

bool IsHeartModel(TLoggerType Model) {
    return Model == KvoHeartNr || Model == KvoHeartRFnr || Model == KvoBrivoHRTnr;
}

bool IsRfModel(TLoggerType Model) {
    return Model == KvoTarvoRFNr || Model == KvoVeskRFnr;
}

TPrimarySecondaryRow PrimarySecondaryRow(TLoggerType Model, bool MultiDialog) {
    switch (Model) {
    case KvoPRNr:
        return notOneRow("TD-PR normal", "PR as primary");
    case KvoCompassNr:
        return notOneRow("TD-Compass normal", "Compass as primary");
    case KvoSonicNr:
        return notOneRow("TD-Sonic normal", "Sonic as primary");
    case KvoTiltNr:
        return notOneRow("TD-Tilt normal", "Tilt as primary");
    case KvoCompTiltNr:
    case KvoMagneticNr:
    case KvoOrsoltNr:
        return notOneRow("TD-CompTilt normal", "CompTilt as primary");
    case KvoYelkaNr:
        return notOneRow("TD-Yelka normal", "Yelka as primary");
    case KvoBirdNr:
        return {{QStringLiteral("TL normal"), QStringLiteral("Temperature as primary"),
                 QStringLiteral("Light as primary")},
                QStringLiteral("Values allowed are 0,3,7,11,..255"),
                TCounterRule::Mod4,
                QStringLiteral("Secondary Counter values allowed are 0,3,7,11,15..255")};
    case KvoHeartNr:
    case KvoHeartRFnr:
    case KvoBrivoHRTnr:
        return {{QStringLiteral("Normal Meas.(T + HR)"), QStringLiteral("Temperature as primary")},
                QStringLiteral("Values allowed are 0,3,5..255"),
                TCounterRule::Odd,
                QStringLiteral("Secondary Counter values allowed are 0,3,5..255")};
    case KvoTarvoRFNr:
    case KvoVeskRFnr:
        if (!MultiDialog)
            return {{QStringLiteral("Normal T + RF"), QStringLiteral("Temperature as primary")},
                    QStringLiteral("Values allowed are 0,1,2..255"),
                    TCounterRule::None,
                    QString()};
        [[fallthrough]];
    default:
        return {{QStringLiteral("TD normal"), QStringLiteral("Temperature as primary"),
                 QStringLiteral("Pressure/Depth as primary")},
                QStringLiteral("Values allowed are 0,3,5,7,9..255"),
                TCounterRule::Odd,
                QStringLiteral("Secondary Counter values allowed are 0,3,5,7,9,11,13 ..255")};
    }
}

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

int CorrectSingleCounter(TCounterRule Rule, int Primary, int N, bool NotOneApplies) {
    if (Primary == 0)
        return N != 0 ? 0 : -1;
    switch (Rule) {
    case TCounterRule::Odd:
        if ((N % 2 == 0 && N != 0) || N == 1)
            return N == 1 ? 3 : N + 1;
        return -1;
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
    default:
        return NotOneApplies && N == 1 ? 2 : -1;
    }
}

uint16_t SinglePrimarySecondaryCount(TLoggerType Model, int Primary, int S) {
    if (Primary == 0)
        return 65535;
    if (S > 0)
        return static_cast<uint16_t>(65535 % S == 0 ? 65535 : S * (65535 / S));
    return Model == KvoBirdNr ? 65532 : 65534;
}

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
    TNmsOptionFlags& o = NmsOptionFlags;

    // 1: everything optional hidden and disabled.
    SSpinVisible = true;
    SaveBuffer = HeartBlink = Blink = minCross = HeartRF = ExtraMeasChbox = TOptionBox{};
    RFOptionsVisible = false;
    HeartFiltVisible = false;

    // 2: seconds of the heart and radio models.
    if (IsHeartModel(m) || (IsRfModel(m) && !ProductionMode)) {
        SSpinVisible = false;
        SSpin = 0;
    }

    // 3
    MeasPeriodVisible = EditionIndex == 3;
    if (MeasPeriodVisible)
        MeasPeriodDays = NmsExperimentDays;

    // 4
    PsdefItems = row.Items;
    Label8 = row.CounterLabel;
    rule_ = row.Rule;
    const auto showSampling = [&] {
        HeartFiltVisible = true;
        HeartFiltVal = o.HeartSampling - 1;
    };
    switch (m) {
    case KvoSonicNr:
        LevRefVal = o.SonicSetting;
        break;
    case KvoTiltNr:
        if (firmwareFrom(5)) {
            HeartBlink = {true, true, o.TiltOptionB, QStringLiteral("Tilt-Burst 5/sec ON")};
            SaveBuffer = {true, true, o.TiltOptionA || o.TiltOptionB, QStringLiteral("Use unfiltered Acc")};
        }
        break;
    case KvoHeartNr:
    case KvoBrivoHRTnr:
        SSpinVisible = ProductionMode;
        HeartBlink = {true, true, o.HeartBlink, QStringLiteral("Blink with each HR measurement")};
        SaveBuffer = {true, true, o.HeartSaveBuffer, QStringLiteral("Save HR Meas. Buffer")};
        showSampling();
        break;
    case KvoTarvoRFNr:
    case KvoVeskRFnr:
        RFOptionsVisible = true;
        Blink = {true, m != KvoVeskRFnr, m != KvoVeskRFnr && o.RfBlink,
                 QStringLiteral("Blink with each transmission")};
        minCross = {true, true, o.RfMinuteShift,
                    QStringLiteral("Use minutes shift, in cross talk reduction  ")};
        if (!ProductionMode) {
            SSpinVisible = false;
            SSpin = 0;
            minCross.Checked = true;
            minCross.Enabled = false;
            o.RfMinuteShift = true;
        }
        break;
    case KvoHeartRFnr:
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
            HeartRF.Checked = true;
            o.HeartRf = true;
        }
        SaveBuffer = {true, true, o.HeartSaveBuffer, QStringLiteral("Save HR Meas. Buffer")};
        showSampling();
        break;
    default:
        break;
    }

    // 5
    Psdef = NmsSingleInterval.Primary;
    TdSpin = NmsSingleInterval.Primary != 0 ? NmsSingleInterval.Secondary : 0;
    ClampChoices();

    // 6
    if (m == KvoPelorNr && firmwareFrom(14))
        SaveBuffer = {true, true, o.TiltOptionB, QStringLiteral("Burst 10/sec ON")};
    PsdefClick();
}

void TDefNMSTDPS::PsdefClick() {
    TdSpinEnabled = Psdef != 0;
    if (model() == KvoPelorNr && firmwareFrom(14))
        SaveBuffer.Enabled = Psdef == 0;
}

void TDefNMSTDPS::HeartBlinkClick() {
    if (model() == KvoTiltNr && firmwareFrom(5) && HeartBlink.Checked)
        SaveBuffer.Checked = true;
}

void TDefNMSTDPS::SaveBufferClick() {
    if (model() == KvoTiltNr && firmwareFrom(5) && !SaveBuffer.Checked)
        HeartBlink.Checked = false;
}

void TDefNMSTDPS::LoadTemplate(bool FromTemplate) {
    TDefNMS::LoadTemplate(FromTemplate);
    TdSpin = NmsTemplate.Secondary;
    Psdef = NmsTemplate.Primary;
    ClampChoices();
    PsdefClick();
}

bool TDefNMSTDPS::ValidateOk() {
    if (!TDefNMS::ValidateOk())
        return false;
    const TLoggerType m = model();
    const bool notOneApplies = m != KvoBirdNr && !IsRfModel(m);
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
    TDefNMS::StoreToNms(Value, StartDateTime);
    const TLoggerType m = model();
    TNmsOptionFlags& o = NmsOptionFlags;
    TNmsSingleInterval& si = NmsSingleInterval;
    const int item = Psdef;

    // 1, 2
    si.Primary = static_cast<uint16_t>(item);
    si.Secondary = static_cast<uint16_t>(TdSpin);
    if (item == 0 && (IsRfModel(m) || m == KvoHeartRFnr))
        si.Secondary = 1;
    if (item == 0 && m == KvoHeartNr && !firmwareFrom(12)) {
        si.Primary = 1;
        si.Secondary = 1;
    }
    NmsTemplate.Primary = si.Primary;
    NmsTemplate.Secondary = si.Secondary;
    const int S = si.Secondary;

    // 3
    const uint16_t C = SinglePrimarySecondaryCount(m, item, S);
    si.Count = C;
    NmsTemplate.N1 = NmsTemplate.N2 = C;

    // 4
    if (m == KvoSonicNr)
        o.SonicSetting = static_cast<uint8_t>(LevRefVal);

    // 5: the cycle in 32 bits, then held at the field's largest value.
    if (IsRfModel(m) || m == KvoHeartRFnr) {
        const uint32_t cycle = (uint32_t{si.Hours} * 60u + si.Minutes) * static_cast<uint32_t>(S);
        o.RfCycleMinutes = static_cast<uint16_t>(std::min<uint32_t>(cycle, 65535));
        o.RfMinuteShift = minCross.Checked && o.RfCycleMinutes > 1;
        o.RfBlink = Blink.Checked;
        o.HeartBlink = Blink.Checked;
        if (m == KvoHeartRFnr) {
            o.HeartRf = HeartRF.Checked;
            o.HeartSaveBuffer = SaveBuffer.Checked;
        }
    }

    // 6
    if (IsHeartModel(m)) {
        o.HeartSaveBuffer = SaveBuffer.Checked;
        if (m != KvoHeartRFnr)
            o.HeartBlink = HeartBlink.Checked;
        o.HeartSampling = static_cast<uint8_t>(HeartFiltVal + 1);
        o.ExtraMeasurements = ExtraMeasChbox.Checked && o.HeartSampling >= 6;
    }

    // 7
    if (EditionIndex == 3)
        NmsExperimentDays = static_cast<uint16_t>(MeasPeriodDays);

    // 8
    if ((m == KvoMagneticNr && firmwareFrom(5)) || m == KvoOrsoltNr)
        o.TiltOptionA = false;
    if (m == KvoPelorNr && firmwareFrom(14) && item == 0)
        o.TiltOptionB = SaveBuffer.Checked;
    if (m == KvoTiltNr && firmwareFrom(5)) {
        o.TiltOptionA = SaveBuffer.Checked;
        o.TiltOptionB = HeartBlink.Checked;
    }

    // 9
    for (std::size_t k = 0; k < 7; ++k) {
        TNmsIntervalType& t = NmsTemplate.Intervals[k];
        t.Count = C;
        t.Secondary = static_cast<uint16_t>(S);
        NmsTemplate.IntervalPrimary[k] = static_cast<uint16_t>(item);
        TNmsReportInterval& r = NmsReportIntervals[k];
        r.Primary = static_cast<uint8_t>(item);
        r.Count = C;
        r.Secondary = static_cast<uint8_t>(S);
        if (IsHeartModel(m)) {
            r.Rf = m == KvoHeartRFnr && HeartRF.Checked;
            r.SaveBuffer = SaveBuffer.Checked;
            r.Blink = m == KvoHeartRFnr ? Blink.Checked : HeartBlink.Checked;
        }
        if (IsRfModel(m))
            r.Blink = Blink.Checked;
        if ((m == KvoMagneticNr && firmwareFrom(5)) || m == KvoOrsoltNr)
            r.UnfilteredAcc = 0;
        if (m == KvoPelorNr && firmwareFrom(14))
            r.Burst10 = o.TiltOptionB;
        if (m == KvoTiltNr && firmwareFrom(5)) {
            r.Burst5 = o.TiltOptionB;
            r.UnfilteredAcc = o.TiltOptionA || o.TiltOptionB;
        }
    }
}
