/*
 * Edits, checks and stores seven measuring intervals with their GPS choices, one shared STDI and a
 * cyclic sequence of 14 steps. Validation goes from the STDI to the rows and then to the steps,
 * and a stage runs only when the one before raised nothing; the STDI length in t_ and the flags in
 * TFlags link them. Rows that pass and the receive codes reach the global definition during
 * validation, before StoreToNms, so CancelEdit puts back the copies LoadFromNms took. StoreToNms
 * adds the GPS choices and fills the template, report and estimate records.
 */
#include "sequence/DefMGPS.h"

#include "core/EstimateRecords.h"
#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "recorder/SequenceTexts.h"
#include "core/VornMessage.h"
#include "platform/DateTime.h"
#include "sequence/DefNMS.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"

#include <QString>
#include <algorithm>
#include <cstdint>

// Row 1 gets 3 entries, rows 2 to 4 get 4 and rows 5 to 7 get 5, the extra ones blank.
// ClampChoices takes the length as the limit for AG, so without the blank entry a stored 3 in row
// 2 would be reset to 0.
QStringList AfterGoodItems(int K) {
    QStringList items{QStringLiteral("Continue as is"), QStringLiteral("Swap  P<->S"),
                      QStringLiteral("Cancel GPS")};
    if (K >= 2)
        items << QString();
    if (K >= 5)
        items << QString();
    return items;
}

void TDefMGPS::ClampChoices() {
    for (std::size_t k = 0; k < 7; ++k) {
        TGpsIntervalRow& r = Rows[k];
        r.H = std::clamp(r.H, 0, 99);
        r.M = std::clamp(r.M, 0, 59);
        r.S = std::clamp(r.S, 0, 99);
        r.N = std::clamp(r.N, 1, 65535);
        r.G = std::clamp(r.G, 0, 255);
        if (r.SI < 0 || r.SI > 2)
            r.SI = 0;
        if (r.AG < 0 || r.AG >= AfterGoodItems(static_cast<int>(k) + 1).size())
            r.AG = 0;
    }
    Gps.Clamp();
}

void TDefMGPS::SaveControls() {
    TNmsMultipleInterval::SaveControls();
    savedRows_ = Rows;
    savedGps_ = Gps;
}

void TDefMGPS::RestoreControls() {
    TNmsMultipleInterval::RestoreControls();
    Rows = savedRows_;
    Gps = savedGps_;
}

void TDefMGPS::LoadFromNms() {
    TNmsMultipleInterval::LoadFromNms();
    const TNmsGpsOptions& g = NmsDefinition().NmsGpsOptions;
    Gps.RbGood = g.GoodRule;
    // These copies are what CancelEdit writes back. They must be taken before the first
    // validation, which changes intervals and codes in place.
    backupIntervals_ = NmsDefinition().NmsIntervals;
    backupCodes_ = g.MgpsReceiveCode;
    backupOrder_ = NmsDefinition().NmsIntervalSequence;
    for (std::size_t k = 0; k < 7; ++k) {
        const TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        Rows[k] = {i.Hours,       i.Minutes,         i.Seconds, i.Count, i.Secondary, g.MgpsPrimary[k] != 0,
                   g.MgpsStdi[k], g.MgpsAfterGood[k]};
    }
    Gps.SIHSpin = g.Stdi.Hours;
    Gps.SIMSpin = g.Stdi.Minutes;
    Gps.SISSpin = g.Stdi.Seconds;
    Gps.SINSpin = g.Stdi.Count;
    Gps.LoadFormat(g.GpsCodeFormat);
    ClampChoices();
}

// The backups are not renewed here, so a cancel after loading a template still returns to the
// definition read by LoadFromNms.
void TDefMGPS::LoadTemplate(bool FromTemplate) {
    TNmsMultipleInterval::LoadTemplate(FromTemplate);
    if (NmsDefinition().NmsTemplate.IntervalMode == 0 && !FromTemplate) {
        // The model warning, then this dialog's own wording for the default sources.
        WarnTemplateMismatch(FromTemplate, false);
        VornMessageBox(QStringLiteral("Measurement Settings are defined in a Single Interval mode"),
                       QString(), MB_OK | MB_ICONINFORMATION);
    } else {
        WarnTemplateMismatch(FromTemplate, true);
    }
    const TNmsTemplate& t = NmsDefinition().NmsTemplate;
    Gps.RbGood = t.GoodRule;
    Gps.SIHSpin = t.Stdi.Hours;
    Gps.SIMSpin = t.Stdi.Minutes;
    Gps.SISSpin = t.Stdi.Seconds;
    Gps.SINSpin = t.Stdi.Count;
    Gps.LoadFormat(t.CodeFormat);
    for (std::size_t k = 0; k < 7; ++k) {
        const TNmsIntervalType& i = t.Intervals[k];
        Rows[k] = {i.Hours,       i.Minutes,         i.Seconds, i.Count, i.Secondary, t.MgpsPrimary[k] != 0,
                   t.MgpsStdi[k], t.MgpsAfterGood[k]};
    }
    ClampChoices();
}

// Checks row K (1..7) on a copy, using the t_ that ValidateOk has set. A row without findings goes
// straight to NmsIntervals; otherwise the copy with its corrections goes back to Rows for the next
// ValidateOk to read.
void TDefMGPS::checkGpsIntervalType(int K, TFlags& F) {
    const auto k = static_cast<std::size_t>(K - 1);
    // Cleared first, so that a row without an "Always" fit keeps no correction from an earlier
    // pass.
    NmsDefinition().NmsGpsOptions.MgpsReceiveCode[k] = TGpsReceiveCodes{};
    TGpsIntervalRow r = Rows[k];
    const bool pRead = r.P;
    bool interval = false, primary = false, secondary = false, hour = false, tooBig = false, mismatch = false,
         changed = false;
    if (r.S > 0 && (r.H > 0 || r.M > 0)) {
        r.S = 0;
        interval = true;
    }
    if (r.H == 0 && r.M == 0 && r.S == 0) {
        r.S = 10;
        interval = true;
        F.IntervalNil = true;
    }
    // Uses the seconds as corrected above, so an empty row has its count checked in the same pass.
    // 10 s x 7 is 70 s and goes to the rounding; 10 s x 6 passes.
    if (r.S > 0 && (r.S * r.N) % 60 != 0) {
        r.N = RoundCountToWholeMinutes(static_cast<uint16_t>(r.S), r.N);
        interval = true;
    }
    if (r.S > 0 && r.P) {
        r.P = false;
        primary = true;
    } else if (!r.P && r.G > 0 && r.S > 0) {
        r.S = 0;
        secondary = true;
    }
    const bool hasGps = pRead || r.G > 0;
    if (hasGps && r.H > 0 && r.M == 1) {
        r.H = 0;
        hour = true;
    }
    // SI is left for the next pass when one of these three corrections was made.
    if (!interval && !primary && !secondary && hasGps && r.SI == 2) {
        const TStdiFit f = FitStdi(r.H, r.M, t_);
        tooBig = f.TooBig;
        mismatch = f.Mismatch;
        NmsDefinition().NmsGpsOptions.MgpsReceiveCode[k].CorH = Word16(f.CH);
        NmsDefinition().NmsGpsOptions.MgpsReceiveCode[k].CorM = Word16(f.CM);
    } else if (!hasGps && r.SI != 0 && !interval && !primary && !secondary) {
        r.SI = 0;
        changed = true;
    }
    F.Interval |= interval;
    F.Primary |= primary;
    F.Secondary |= secondary;
    F.Hour |= hour;
    F.TooBig |= tooBig;
    F.Mismatch |= mismatch;
    F.StdiChanged |= changed;
    if (!(interval || primary || secondary || hour || tooBig || mismatch || changed)) {
        TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        i.Hours = static_cast<uint16_t>(r.H);
        i.Minutes = static_cast<uint16_t>(r.M);
        i.Seconds = static_cast<uint16_t>(r.S);
        i.Count = static_cast<uint16_t>(r.N);
        i.Secondary = static_cast<uint16_t>(r.G);
    } else {
        Rows[k] = r;
    }
}

// Judges step J (1..14) together with the step before it, because an STDI that goes with the
// earlier step's GPS measurement is corrected in the interval that follows. The correction is
// expressed as hours CH, minutes CM and whole measurements C.
void TDefMGPS::checkGpsSequenceStep(int J, TFlags& F) {
    // The sequence is a ring, so step 1 is judged against step 14.
    const int p = J == 1 ? 14 : J - 1;
    const int tc = std::clamp(OrderAtOk[static_cast<std::size_t>(J - 1)], 1, 7);
    const int tp = std::clamp(OrderAtOk[static_cast<std::size_t>(p - 1)], 1, 7);
    const TGpsIntervalRow& prev = Rows[static_cast<std::size_t>(tp - 1)];
    const TGpsIntervalRow& cur = Rows[static_cast<std::size_t>(tc - 1)];
    const bool prevGps = prev.P || prev.G > 0;
    const int H = cur.H, M = cur.M, S = cur.S, N = cur.N;
    const int64_t T = t_;
    int64_t CH = 0, CM = 0, C = 0;
    const QString here = QString::number(J) + u'/' + QString::number(tc);
    const QString there = QString::number(p) + u'/' + QString::number(tp);
    const auto refuse = [&](const QString& l1, const QString& l2) {
        F.Step = true;
        F.StepLine1 = l1;
        F.StepLine2 = l2;
    };
    const QString notAllowed =
        QStringLiteral("Not allowed to have GPS meas. in sequence.nr/interval.nr: ") + there;
    if (prevGps) {
        CH = T / 60;
        CM = T;
        C = 0;
        // The length in minutes of the whole current step, with its N measurements: 1 h x 3 gives
        // 180.
        const int64_t D = S > 0 ? int64_t{S} * N / 60 : (int64_t{H} * 60 + M) * N;
        if (H > 0 && M == 1) {
            refuse(notAllowed,
                   QStringLiteral("and followed by (H > 0) and (M = 1) in sequence.nr/interval.nr: ") + here);
        } else if (H == 0 && (M == 1 || S == 60) && N < 2) {
            // One measurement of one minute is refused; with N of 2 or more the step goes on to
            // the tests below.
            refuse(notAllowed,
                   QStringLiteral("and followed by (H=0)&(M=1)/(S=60)& (N=1) in sequence.nr/interval.nr: ") +
                       here);
        } else if (prev.SI == 1 && cur.SI == 2) {
            refuse(QStringLiteral("Not allowed to have \"SI=Only Once\" in sequence.nr/interval.nr: ") +
                       there,
                   QStringLiteral("and followed by \"SI=Always\" in sequence.nr/interval.nr: ") + here);
        } else if (prev.SI != 0) {
            const QString line2 = QStringLiteral("sequence.nr/interval.nr: ") + here;
            // The step must be at least two minutes longer than the STDI: for T = 10, D = 11 is
            // refused and D = 12 goes on.
            if (D < T + 2) {
                refuse(QStringLiteral("SI interval is too big to be corrected in "), line2);
            } else if (H > 0 && M == 0 && S == 0) {
                const QString text = QStringLiteral("SI interval does not fit hours only correction in");
                // Hours-only intervals take whole hours: T = 90 is refused, T = 120 goes on. With
                // H = 3 that leaves CH = 2 and no count.
                if (CH < 1 || T % 60 != 0) {
                    refuse(text, line2);
                } else if (H > CH) {
                    CM = 0;
                } else if (CH / H < N) {
                    // The STDI covers whole measurements here: H = 2, N = 4 and T = 300 start with
                    // CH = 5 and give C = 2 measurements plus CH = 1 hour.
                    C = CH / H;
                    CH = CH % H;
                    CM = 0;
                } else {
                    refuse(text, line2);
                }
            } else if (S > 0) {
                // With seconds the correction is a count alone: T = 5 and S = 10 give C = 30.
                C = T * 60 / S;
                CH = 0;
                CM = 0;
            } else if (H > 0) {
                // The minutes left after the whole hours: T = 75 gives CH = 1 and CM = 15. Each
                // part must fit the matching part of the interval, as no count is used here.
                CM = T - CH * 60;
                if (CH == 0) {
                    if (CM + 2 > M)
                        refuse(QStringLiteral("Minutes part in SI interval too big for correction in"),
                               line2);
                } else if (CM == 0) {
                    if (CH + 1 > H)
                        refuse(QStringLiteral("Hours in SI interval can not be corrected in"), line2);
                } else if (!(CH + 1 <= H && CM + 2 < M)) {
                    // With both parts present, CH = 1 needs H of at least 2 and CM = 15 needs M of
                    // at least 18.
                    refuse(QStringLiteral("Hours and minutes in SI interval can not be corrected in"), line2);
                }
            } else if (M >= T + 2) {
                // The STDI fits within one measurement, so CM keeps the T it was given at the top.
                CH = 0;
            } else {
                // M = 10 and T = 25 give C = 2 and CM = 5. The test below then needs N of at least
                // 3 and accepts the remainder because 7 <= 10. The checks on M keep a zero from
                // being a divisor.
                C = M > 0 ? T / M : 0;
                CM = M > 0 ? T % M : T;
                CH = 0;
                if (!(C + 1 <= N && (CM == 0 || CM + 2 <= M)))
                    refuse(QStringLiteral(
                               "Minutes and number of measurements in SI interval can not be corrected in"),
                           line2);
            }
        }
    }
    // F.Step speaks for this step alone, since ValidateOk stops at the first refusal. The codes
    // belong to the interval, not the step: they replace those from checkGpsIntervalType, and an
    // interval used in several steps keeps the codes of the last one.
    if (!F.Step) {
        TGpsReceiveCodes& code =
            NmsDefinition().NmsGpsOptions.MgpsReceiveCode[static_cast<std::size_t>(tc - 1)];
        code.CorH = Word16(CH);
        code.CorM = Word16(CM);
        // The count is split into a low and a high part: C = 600 gives 88 and 2.
        code.CorN0 = static_cast<uint16_t>(C % 256);
        code.CorN1 = Word16(C / 256);
    }
}

bool TDefMGPS::ValidateOk() {
    if (!TNmsMultipleInterval::ValidateOk())
        return false;
    ClampChoices();
    TFlags f;
    const int h = Gps.SIHSpin, m = Gps.SIMSpin, s = Gps.SISSpin, n = Gps.SINSpin;
    // Computed before the corrections below. Each of them sets f.Stdi, which keeps the row and
    // step checks from using the outdated length.
    t_ = StdiMinutes(h, m, s, n);
    if (s > 0 && (h > 0 || m > 0)) {
        Gps.SISSpin = 0;
        f.Stdi = true;
    }
    if (h == 0 && m == 0 && s == 0) {
        Gps.SISSpin = 10;
        // 10 s x 6 is exactly one minute, so the replacement passes the whole-minute test on the
        // next call.
        Gps.SINSpin = 6;
        f.Stdi = true;
    }
    if (!f.Stdi && s > 0 && (s * n) % 60 != 0) {
        Gps.SINSpin = RoundCountToWholeMinutes(static_cast<uint16_t>(s), n);
        f.Stdi = true;
    }
    // The loop ends at the first row with a finding, so several rows in need of correction take
    // several calls. Rows before it are by then already in NmsIntervals.
    if (!f.Stdi)
        for (int k = 1; k <= 7 && !f.Any(); ++k)
            checkGpsIntervalType(k, f);
    // The step checks read Rows and rely on the row rules, for example that no interval is empty.
    if (!f.Any())
        for (int j = 1; j <= 14 && !f.Step; ++j)
            checkGpsSequenceStep(j, f);

    const TDateTime date = StartTimeConfigFrame.GetStartDate(), time = StartTimeConfigFrame.GetStartTime();
    const auto notice = [&](const QString& caption, const QString& l1, const QString& l2) {
        ShowStartNoticeSequence(caption, l1, l2, date, time);
    };
    if (f.Interval)
        f.IntervalNil ? notice(QStringLiteral("Interval correction"),
                               QStringLiteral("All interval parameters where nill"),
                               QStringLiteral("Sec. was changed to 10"))
                      : notice(QStringLiteral("Interval correction"),
                               QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
                               QStringLiteral("Sec. was cleared"));
    if (f.Stdi)
        notice(QStringLiteral("SI interval correction"),
               QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
               QStringLiteral("Sec times number must be multiples of 60"));
    if (f.Secondary)
        notice(QStringLiteral("GPS secondary correction"),
               QStringLiteral("GPS measurements are not allowed with sec"),
               QStringLiteral("GPS secondary measurement def. was cleared"));
    if (f.Primary)
        notice(QStringLiteral("GPS primary meas. def. correction"),
               QStringLiteral("Primary GPS measurements are not allowed with sec"),
               QStringLiteral("S measurement def. was cleared"));
    if (f.Hour)
        notice(QStringLiteral("Hour meas. def. correction"),
               QStringLiteral("GPS measurements are not allowed with H > 0 and M = 1"),
               QStringLiteral("hour measurement def. was cleared"));
    if (f.TooBig)
        notice(QStringLiteral("Error in SI definition"),
               QStringLiteral("SI = always, and too big to fit in meas. interval"),
               QStringLiteral("Max SI is Meas.interval - 2min."));
    if (f.Mismatch)
        notice(QStringLiteral("Error in SI definition"),
               QStringLiteral("SI = always, and hour/minute mismatch"),
               QStringLiteral("Max SI hour = Meas.interval h - 1h."));
    if (f.StdiChanged)
        notice(QStringLiteral("Error in SI definition"),
               QStringLiteral("No GPS measurements scheduled and SI <> Never"),
               QStringLiteral("SI changed to never"));
    if (f.Step)
        notice(QStringLiteral("Time correction error due to Sequence def./ Interval def."), f.StepLine1,
               f.StepLine2);
    return !f.Any();
}

// Expects that ValidateOk has returned true: it has already put the row times, counts and receive
// codes in the definition, and the code here adds the GPS choices from Rows.
void TDefMGPS::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TNmsMultipleInterval::StoreToNms(Value, StartDateTime);
    TNmsGpsOptions& g = NmsDefinition().NmsGpsOptions;
    // The interval of the first step supplies the value; the clamp keeps an entry of 0 from
    // indexing before the array.
    if (NmsDefinition().MultiStartMode)
        NmsDefinition().NmsInitialGpsSecondary =
            NmsDefinition()
                .NmsIntervals[static_cast<std::size_t>(
                    std::clamp<int>(NmsDefinition().NmsIntervalSequence[0], 1, 7) - 1)]
                .Secondary;
    g.GoodRule = static_cast<uint16_t>(Gps.RbGood);
    for (std::size_t k = 0; k < 7; ++k) {
        g.MgpsPrimary[k] = Rows[k].P ? 1 : 0;
        g.MgpsStdi[k] = static_cast<uint8_t>(Rows[k].SI);
        g.MgpsAfterGood[k] = static_cast<uint8_t>(Rows[k].AG);
    }
    g.Stdi = TIntervalDefinition{static_cast<uint16_t>(Gps.SIHSpin), static_cast<uint16_t>(Gps.SIMSpin),
                                 static_cast<uint16_t>(Gps.SISSpin), static_cast<uint16_t>(Gps.SINSpin)};
    Gps.StoreFormat(g.GpsCodeFormat);
    EstimateResults().NmsCalcData.StdiCount = g.Stdi.Count;
    EstimateResults().NmsCalcData.StdiSeconds =
        uint32_t{g.Stdi.Hours} * 3600u + uint32_t{g.Stdi.Minutes} * 60u + g.Stdi.Seconds;
    // An "Only Once" row adds one run and an "Always" row sets the total to GpsCount. With
    // GpsCount = 20, "Always" followed by "Only Once" gives 21, which the minimum below brings
    // back to 20.
    uint32_t runs = 0;
    for (std::size_t k = 0; k < 7; ++k) {
        if (g.MgpsStdi[k] == 1)
            runs += 1;
        else if (g.MgpsStdi[k] == 2)
            runs = EstimateResults().NmsCalcData.GpsCount;
    }
    EstimateResults().NmsCalcData.StdiRuns =
        static_cast<uint16_t>(std::min<uint32_t>(runs, EstimateResults().NmsCalcData.GpsCount));
    TNmsTemplate& t = NmsDefinition().NmsTemplate;
    for (std::size_t k = 0; k < 7; ++k) {
        const TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        t.Intervals[k] = i;
        t.MgpsPrimary[k] = g.MgpsPrimary[k];
        t.MgpsStdi[k] = g.MgpsStdi[k];
        t.MgpsAfterGood[k] = g.MgpsAfterGood[k];
        t.IntervalPrimary[k] = g.MgpsPrimary[k] ? 1 : 0;
        TNmsReportInterval& r = NmsDefinition().NmsReportIntervals[k];
        const TNmsReportInterval fresh =
            MakeReportInterval(i.Hours, i.Minutes, i.Seconds, i.Count,
                               static_cast<uint8_t>(t.IntervalPrimary[k]), static_cast<uint8_t>(i.Secondary));
        // Copied field by field, so anything else the report record holds is left alone.
        r.Primary = fresh.Primary;
        r.Count = fresh.Count;
        r.Secondary = fresh.Secondary;
        r.HmsSum = fresh.HmsSum;
        r.LengthSeconds = fresh.LengthSeconds;
    }
    t.Sequence = NmsDefinition().NmsIntervalSequence;
    NmsDefinition().NmsReportSequence = NmsDefinition().NmsIntervalSequence;
    FillTcdSet(NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime);
    t.GoodRule = g.GoodRule;
    t.Stdi = g.Stdi;
    t.CodeFormat = g.GpsCodeFormat;
    // The template's single-interval fields take row 1, which is what TDefGPS::LoadTemplate reads,
    // and the second set takes row 2. The choice follows the row number, not the sequence.
    const TNmsIntervalType& i1 = t.Intervals[0];
    const TNmsIntervalType& i2 = t.Intervals[1];
    t.Hours = i1.Hours;
    t.Minutes = i1.Minutes;
    t.Seconds = i1.Seconds;
    t.Secondary = i1.Secondary;
    t.Primary = t.IntervalPrimary[0];
    t.GpsPrimary = g.MgpsPrimary[0] != 0;
    t.AfterGood = g.MgpsAfterGood[0];
    t.DoStdi = g.MgpsStdi[0];
    t.H1 = i1.Hours;
    t.M1 = i1.Minutes;
    t.S1 = i1.Seconds;
    t.N1 = i1.Count;
    t.H2 = i2.Hours;
    t.M2 = i2.Minutes;
    t.S2 = i2.Seconds;
    t.N2 = i2.Count;
    NmsDefinition().NmsLastStartDate = NmsDefinition().NmsStartDate;
    NmsDefinition().NmsLastStartTime = NmsDefinition().NmsStartTime;
}

// Undoes what the row and step checks wrote to the definition, even if validation ended with an
// error. LoadFromNms must have run before, as it alone fills the backups here.
void TDefMGPS::CancelEdit() {
    TNmsMultipleInterval::CancelEdit();
    NmsDefinition().NmsIntervals = backupIntervals_;
    NmsDefinition().NmsGpsOptions.MgpsReceiveCode = backupCodes_;
    NmsDefinition().NmsIntervalSequence = backupOrder_;
}
