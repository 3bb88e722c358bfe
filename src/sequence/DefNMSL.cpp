/*
 * Adds the logic level to two sequence dialogs, one with a single interval and one built on
 * TDefDMN. Both hold a TLogicLevelControls, which loads after the base load and stores after the
 * base store. The factory level shown beside it is worked out from the calibration range, a stored
 * offset and a register in the recorder's image. TDefNMSL also checks its interval and spreads it
 * over the template and report records.
 */
#include "sequence/DefNMSL.h"

#include "conversion/CalibrationConstants.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/ImageBytes.h"
#include "core/MB.h"
#include "core/SequenceServices.h"
#include "recorder/SequenceTexts.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "recorder/families/Family.h"
#include "sequence/DefNMS.h"
#include "sequence/NmsDefinition.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Adds Divisor percent of the distance between Offset and R to FP. With FP 100, Offset 50, R 20
// and Divisor 10 the level is 100 + 30 * 10 / 100 = 103. The division drops fractions, the product
// is taken in 64 bits, and only the low 16 bits of the result are kept.
uint16_t FactoryLogicLevel(int FP, int Offset, int R, int Divisor) {
    const int64_t level = int64_t{FP} + int64_t{std::abs(Offset - R)} * Divisor / 100;
    return static_cast<uint16_t>(level & 0xFFFF);
}

int FactoryLogicRegister() {
    if (!CurrentLogger)
        return 0;
    const TLoggerType m = CurrentLogger->GetLoggerType();
    const TSettingsImageLayout layout = FamilyOf(m).SettingsImage(m, CurrentLogger->Firmware, false);
    // Only layouts whose option bytes hold a logic level have this register; the others answer 0,
    // as does a missing logger.
    if (layout.OptionBytes != TOptionBytes::LogicLevel)
        return 0;
    const int high = layout.LogicLevelRegister;
    const auto hi = ImageByte(CurrentRecorder().RidImage, high);
    const auto lo = ImageByte(CurrentRecorder().RidImage, high + 1);
    // High byte first: 1 and 44 give 1 * 256 + 44 = 300. If either byte is not available the
    // result is 0, not half a value.
    return hi && lo ? *hi * 256 + *lo : 0;
}

void TLogicLevelControls::Load() {
    const TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;
    LevelSpin = std::clamp<int>(o.LogicLevel, 0, 999);
    // Scaled by ten to whole units before use; the same rounded number goes to the label and into
    // the factory level.
    FP = static_cast<int>(RoundHalfEven(CurrentRecorder().PressCalRange.DepthAtMin * 10.0));
    FPLabel = QString::number(FP);
    FactoryLevel = FactoryLogicLevel(FP, o.LogicLevelOffset, FactoryLogicRegister(),
                                     SequenceServices().LogicLevelFactor());
    FactoryLabel = QStringLiteral("Logic Level Factory Settings (dm): ") + QString::number(FactoryLevel);
    ChangeLevel = o.LogicLevelOn;
    // Called by hand so that the visibility matches the loaded switch without a click.
    ChangeLevelClick();
}

// The level box and the factory label exclude each other: exactly one is visible.
void TLogicLevelControls::ChangeLevelClick() {
    LevelBoxVisible = ChangeLevel;
    FactoryLabelVisible = !ChangeLevel;
}

void TLogicLevelControls::Store() const {
    if (ChangeLevel) {
        NmsDefinition().NmsOptionFlags.LogicLevelOn = true;
        NmsDefinition().NmsOptionFlags.LogicLevel = static_cast<uint16_t>(std::clamp(LevelSpin, 0, 999));
    } else {
        // LogicLevel itself is left alone, so the last own level is offered again when the switch
        // is turned back on.
        NmsDefinition().NmsOptionFlags.LogicLevelOn = false;
    }
}

void TDefNMSL::SaveControls() {
    TNmsBase::SaveControls();
    saved_ = {HSpin, MSpin, SSpin};
}

void TDefNMSL::RestoreControls() {
    TNmsBase::RestoreControls();
    HSpin = saved_[0];
    MSpin = saved_[1];
    SSpin = saved_[2];
}

void TDefNMSL::LoadFromNms() {
    TNmsBase::LoadFromNms();
    HSpin = std::clamp<int>(NmsDefinition().NmsSingleInterval.Hours, 0, 99);
    MSpin = std::clamp<int>(NmsDefinition().NmsSingleInterval.Minutes, 0, 59);
    SSpin = std::clamp<int>(NmsDefinition().NmsSingleInterval.Seconds, 0, 99);
    Level.Load();
}

// Works on clamped copies and writes them to the spins only if a rule changed something. In that
// case it shows a notice and returns false.
bool TDefNMSL::ValidateOk() {
    if (!TNmsBase::ValidateOk())
        return false;
    int h = std::clamp(HSpin, 0, 99), m = std::clamp(MSpin, 0, 59), s = std::clamp(SSpin, 0, 99);
    bool corrected = false;
    if (s > 0 && (h > 0 || m > 0)) {
        s = 0;
        corrected = true;
    }
    // Cannot follow the correction above, which needs hours or minutes above 0, so at most one
    // rule applies per call.
    if (h == 0 && m == 0 && s == 0) {
        s = 10;
        corrected = true;
    }
    if (!corrected)
        return true;
    HSpin = h;
    MSpin = m;
    SSpin = s;
    // Tells the two corrections apart: an entered 10 s alone has already returned true, and
    // clearing the seconds leaves hours or minutes above 0. Only the all-zero case ends here as 0,
    // 0, 10.
    const bool nil = s == 10 && h == 0 && m == 0;
    ShowStartNoticeInterval(
        QStringLiteral("Interval correction"),
        nil ? QStringLiteral("All interval parameters where nill")
            : QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
        nil ? QStringLiteral("Sec. was changed to 10") : QStringLiteral("Sec. was cleared"),
        NmsDefinition().NmsStartDate, StartTimeConfigFrame.GetStartTime(),
        NmsDefinition().NmsSingleInterval.Hours, NmsDefinition().NmsSingleInterval.Minutes,
        NmsDefinition().NmsSingleInterval.Seconds);
    return false;
}

void TDefNMSL::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TNmsBase::StoreToNms(Value, StartDateTime);
    const auto h = static_cast<uint16_t>(HSpin), m = static_cast<uint16_t>(MSpin),
               s = static_cast<uint16_t>(SSpin);
    NmsDefinition().NmsSingleInterval.Hours = h;
    NmsDefinition().NmsSingleInterval.Minutes = m;
    NmsDefinition().NmsSingleInterval.Seconds = s;
    NmsDefinition().NmsIntervalText = MakeNmsIntervalText();
    TNmsTemplate& t = NmsDefinition().NmsTemplate;
    t.Hours = t.H1 = t.H2 = h;
    t.Minutes = t.M1 = t.M2 = m;
    t.Seconds = t.S1 = t.S2 = s;
    t.Primary = 0;
    t.Secondary = 0;
    t.N1 = t.N2 = 65535;
    // All seven types get the same interval and the highest 16-bit count, and the sequence below
    // uses type 1 in each step.
    for (std::size_t k = 0; k < 7; ++k) {
        TNmsIntervalType& i = t.Intervals[k];
        i.Hours = h;
        i.Minutes = m;
        i.Seconds = s;
        i.Count = 65535;
        i.Secondary = 0;
        t.IntervalPrimary[k] = 0;
        NmsDefinition().NmsReportIntervals[k] = MakeReportInterval(h, m, s, 65535);
    }
    t.Sequence.fill(1);
    NmsDefinition().NmsReportSequence.fill(1);
    FillTcdSet(StartDateTime);
    NmsDefinition().NmsLastStartDate = NmsDefinition().NmsStartDate;
    NmsDefinition().NmsLastStartTime = NmsDefinition().NmsStartTime;
    Level.Store();
}

void TDefNMSL::LoadTemplate(bool FromTemplate) {
    TNmsBase::LoadTemplate(FromTemplate);
    WarnTemplateMismatch(FromTemplate, false);
    // The template is clamped to the same ranges as the stored interval, since its values may lie
    // outside what the spins hold.
    HSpin = std::clamp<int>(NmsDefinition().NmsTemplate.Hours, 0, 99);
    MSpin = std::clamp<int>(NmsDefinition().NmsTemplate.Minutes, 0, 59);
    SSpin = std::clamp<int>(NmsDefinition().NmsTemplate.Seconds, 0, 99);
}

void TDefDNMSL::LoadFromNms() {
    TDefDMN::LoadFromNms();
    // Set after the base load, so it holds whatever that load chose.
    BurstVisible = false;
    Level.Load();
}

void TDefDNMSL::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TDefDMN::StoreToNms(Value, StartDateTime);
    Level.Store();
}
