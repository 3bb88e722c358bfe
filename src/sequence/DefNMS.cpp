#include "sequence/DefNMS.h"

#include "core/CurrentLogger.h"
#include "core/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/SequenceTexts.h"
#include "core/VornMessage.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>

namespace {

TLoggerType currentModel() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr;
}

} // namespace

TNmsReportInterval MakeReportInterval(uint16_t Hours, uint16_t Minutes, uint16_t Seconds, uint32_t Count,
                                      uint8_t Primary, uint8_t Secondary) {
    TNmsReportInterval r;
    r.Primary = Primary;
    r.Count = Count;
    r.Secondary = Secondary;
    r.HmsSum = static_cast<uint16_t>(Hours + Minutes + Seconds);
    r.LengthSeconds = uint32_t{Hours} * 3600u + uint32_t{Minutes} * 60u + Seconds;
    return r;
}

void WarnTemplateMismatch(bool FromTemplate, bool MultiDialog, bool TwoIntervalDialog) {
    if (NmsTemplate.TypeNr != static_cast<int32_t>(currentModel()))
        VornMessageBox(QStringLiteral("Template was defined for ") + NmsTemplate.TypeName, QString(),
                       MB_OK | MB_ICONWARNING);
    if (!MultiDialog) {
        if (NmsTemplate.IntervalMode != 0)
            VornMessageBox(FromTemplate ? QStringLiteral("Template was defined for Multible Intervals")
                                        : QStringLiteral("Measurement Settings are defined in Multi Interval mode"),
                           QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (NmsTemplate.IntervalMode == 0)
        VornMessageBox(FromTemplate ? QStringLiteral("Template was defined for a Single Interval")
                       : TwoIntervalDialog
                           ? QStringLiteral("Measurement Settings are defined for a Single interval")
                           : QStringLiteral("Measurement Settings are defined for a Single Interval"),
                       QString(), MB_OK | MB_ICONINFORMATION);
}

void TDefNMS::ClampSpins() {
    HSpin = std::clamp(HSpin, 0, 99);
    MSpin = std::clamp(MSpin, 0, 59);
    SSpin = std::clamp(SSpin, 0, 99);
    VornBurst = std::clamp(VornBurst, 0, 3);
}

void TDefNMS::SaveControls() {
    TNmsBase::SaveControls();
    saved_ = {HSpin, MSpin, SSpin};
}

void TDefNMS::RestoreControls() {
    TNmsBase::RestoreControls();
    HSpin = saved_[0];
    MSpin = saved_[1];
    SSpin = saved_[2];
}

void TDefNMS::LoadFromNms() {
    TNmsBase::LoadFromNms();
    HSpin = NmsSingleInterval.Hours;
    MSpin = NmsSingleInterval.Minutes;
    SSpin = NmsSingleInterval.Seconds;
    VornVisible = currentModel() == MoorlinTDNr;
    if (VornVisible) {
        VornBlink = NmsOptionFlags.BurstBlink;
        VornBurst = NmsOptionFlags.Burst5 ? 1 : NmsOptionFlags.Burst10 ? 2 : NmsOptionFlags.Burst15 ? 3 : 0;
    }
    ClampSpins();
}

void TDefNMS::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TNmsBase::StoreToNms(Value, StartDateTime);
    const auto h = static_cast<uint16_t>(HSpin), m = static_cast<uint16_t>(MSpin), s = static_cast<uint16_t>(SSpin);
    NmsSingleInterval.Hours = h;
    NmsSingleInterval.Minutes = m;
    NmsSingleInterval.Seconds = s;
    NmsIntervalText = MakeNmsIntervalText();

    TNmsTemplate& t = NmsTemplate;
    t.Hours = h;
    t.Minutes = m;
    t.Seconds = s;
    t.Primary = 0;
    t.Secondary = 0;
    t.H1 = t.H2 = h;
    t.M1 = t.M2 = m;
    t.S1 = t.S2 = s;
    t.N1 = t.N2 = 65535;

    if (currentModel() == MoorlinTDNr) {
        NmsOptionFlags.BurstBlink = VornBlink;
        NmsOptionFlags.Burst5 = VornBurst == 1;
        NmsOptionFlags.Burst10 = VornBurst == 2;
        NmsOptionFlags.Burst15 = VornBurst == 3;
    }

    for (std::size_t k = 0; k < 7; ++k) {
        TNmsIntervalType& i = t.Intervals[k];
        i.Hours = h;
        i.Minutes = m;
        i.Seconds = s;
        i.Count = 65535;
        i.Secondary = 0;
        t.IntervalPrimary[k] = 0;
        NmsReportIntervals[k] = MakeReportInterval(h, m, s, 65535);
    }
    t.Sequence.fill(1);
    NmsReportSequence.fill(1);

    FillTcdSet(StartDateTime);
    NmsLastStartDate = NmsStartDate;
    NmsLastStartTime = NmsStartTime;
}

void TDefNMS::LoadTemplate(bool FromTemplate) {
    TNmsBase::LoadTemplate(FromTemplate);
    WarnTemplateMismatch(FromTemplate, false);
    HSpin = NmsTemplate.Hours;
    MSpin = NmsTemplate.Minutes;
    SSpin = NmsTemplate.Seconds;
    ClampSpins();
}

bool TDefNMS::ValidateOk() {
    if (!TNmsBase::ValidateOk())
        return false;
    int h = HSpin, m = MSpin, s = SSpinVisible ? SSpin : 0;
    int reason = 0;
    if (s > 0 && (h > 0 || m > 0)) {
        s = 0;
        reason = 1;
    }
    if (h == 0 && m == 0 && s == 0) {
        if (SSpinVisible) {
            s = 10;
            reason = 2;
        } else {
            m = 1;
            reason = 3;
        }
    }
    if (reason == 0)
        return true;
    HSpin = h;
    MSpin = m;
    SSpin = s;
    static const char* const lines[3][2]{
        {"Only the combinations hour, min, sec or hour-min is allowed", "Sec. was cleared"},
        {"All interval parameters where nill", "Sec. was changed to 10"},
        {"All interval parameters where nill", "Min. was changed to 1"},
    };
    ShowStartNoticeInterval(QStringLiteral("Interval correction"), QString::fromLatin1(lines[reason - 1][0]),
                            QString::fromLatin1(lines[reason - 1][1]), StartTimeConfigFrame.GetStartDate(),
                            StartTimeConfigFrame.GetStartTime(), NmsSingleInterval.Hours, NmsSingleInterval.Minutes,
                            NmsSingleInterval.Seconds);
    return false;
}
