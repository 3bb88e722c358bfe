/*
 * Edits, checks and stores one measuring interval with its GPS choices and the STDI, and supplies
 * the STDI arithmetic that the multiple GPS dialog uses too. Values come from the global
 * definition or its template and are clamped on the way into the controls. ValidateOk puts
 * corrections in the controls and returns false, so a corrected entry has to pass another call; it
 * also keeps the values it read and the receive-code correction. StoreToNms writes those kept
 * values to the definition and copies them to the template, the report records and the estimate
 * data.
 */
#include "sequence/DefGPS.h"

#include "core/EstimateRecords.h"
#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "recorder/SequenceTexts.h"
#include "platform/DateTime.h"
#include "sequence/DefNMS.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"

#include <QString>
#include <algorithm>
#include <cstdint>

// With s above 0 the hours and minutes are ignored and a part minute is dropped: 10 s x 6 gives 1,
// 10 s x 5 gives 0.
int64_t StdiMinutes(int h, int m, int s, int n) {
    if (s > 0)
        return int64_t{s} * n / 60;
    return (int64_t{h} * 60 + m) * n;
}

// The interval must be at least two minutes longer than T: with H = 0 and M = 10, T = 8 fits with
// CM = 8, and T = 9 is too big. CH can already be set when Mismatch comes back, so the flags
// decide whether the correction counts.
TStdiFit FitStdi(int H, int M, int64_t T) {
    TStdiFit f;
    f.TooBig = int64_t{H} * 60 + M <= T + 1;
    if (H > 0 && T >= 60 && !f.TooBig) {
        // From an hour up, hours and minutes have to fit separately. H = 3, M = 30 and T = 75 give
        // q = 1 and r = 15, and as 17 <= 30 the result is CH = 1, CM = 15. With M = 16 the same T
        // is a mismatch, though the interval as a whole is long enough.
        const int64_t q = T / 60, r = T % 60;
        if (q < H) {
            f.CH = q;
            if (M > 0 && r > 0) {
                if (r + 2 <= M)
                    f.CM = r;
                else
                    f.Mismatch = true;
            }
        } else {
            // The STDI hours must stay below H: 1 h 30 min is longer than T = 60, but q = 1 is not
            // below H = 1.
            f.Mismatch = true;
        }
    } else if (!f.TooBig) {
        // Here T is under an hour or H is 0, so the correction is in minutes alone. On an
        // hours-only interval T may reach 58.
        if (M == 0) {
            if (H > 0 ? T > 58 : T > 0)
                f.TooBig = true;
            else
                f.CM = T;
        } else if (T == 0 || T + 1 < M) {
            f.CM = T;
        } else {
            // Also reached when the whole interval is long enough: 2 h 10 min passes the first
            // test with T = 30, but 30 minutes do not fit the minute part of 10.
            f.TooBig = true;
        }
    }
    return f;
}

uint16_t Word16(int64_t Value) {
    return static_cast<uint16_t>(std::clamp<int64_t>(Value, 0, 65535));
}

void TGpsCommonControls::LoadFormat(const TGpsCodeFormat& F) {
    NS = F.NS;
    EW = F.EW;
    BK = F.BK;
    LK = F.LK;
    Tmode = F.Tmode;
}

void TGpsCommonControls::StoreFormat(TGpsCodeFormat& F) const {
    F.NS = static_cast<uint8_t>(NS);
    F.EW = static_cast<uint8_t>(EW);
    F.BK = static_cast<uint8_t>(BK);
    F.LK = static_cast<uint8_t>(LK);
    F.Tmode = static_cast<uint8_t>(Tmode);
}

// A choice out of range falls back to its first item, while a number moves to the nearest limit.
// The count starts at 1, so a stored 0 becomes 1.
void TGpsCommonControls::Clamp() {
    const auto item = [](int& v, int count) {
        if (v < 0 || v >= count)
            v = 0;
    };
    item(RbGood, 3);
    item(Tmode, 4);
    item(NS, 2);
    item(EW, 2);
    SIHSpin = std::clamp(SIHSpin, 0, 99);
    SIMSpin = std::clamp(SIMSpin, 0, 59);
    SISSpin = std::clamp(SISSpin, 0, 99);
    SINSpin = std::clamp(SINSpin, 1, 65535);
    BK = std::clamp(BK, 0, 90);
    LK = std::clamp(LK, 0, 180);
}

void TDefGPS::ClampChoices() {
    HSpin = std::clamp(HSpin, 0, 99);
    MSpin = std::clamp(MSpin, 0, 59);
    SSpin = std::clamp(SSpin, 0, 99);
    GSpin = std::clamp(GSpin, 0, 255);
    if (RbAG < 0 || RbAG > 2)
        RbAG = 0;
    if (RGSI < 0 || RGSI > 2)
        RGSI = 0;
    Gps.Clamp();
}

void TDefGPS::SaveControls() {
    TNmsBase::SaveControls();
    // Filled by position, so the list must keep the member order of TSaved. The values kept by
    // ValidateOk are not part of the snapshot, and RestoreControls leaves them as they are.
    saved_ = {HSpin, MSpin, SSpin, GSpin, RbAG, RGSI, CbGPSPry, Gps};
}

void TDefGPS::RestoreControls() {
    TNmsBase::RestoreControls();
    HSpin = saved_.H;
    MSpin = saved_.M;
    SSpin = saved_.S;
    GSpin = saved_.G;
    RbAG = saved_.AG;
    RGSI = saved_.SI;
    CbGPSPry = saved_.P;
    Gps = saved_.Gps;
}

void TDefGPS::LoadFromNms() {
    TNmsBase::LoadFromNms();
    const TNmsGpsOptions& g = NmsDefinition().NmsGpsOptions;
    HSpin = NmsDefinition().NmsSingleInterval.Hours;
    MSpin = NmsDefinition().NmsSingleInterval.Minutes;
    SSpin = NmsDefinition().NmsSingleInterval.Seconds;
    GSpin = NmsDefinition().NmsSingleInterval.Secondary;
    Gps.SIHSpin = g.Stdi.Hours;
    Gps.SIMSpin = g.Stdi.Minutes;
    Gps.SISSpin = g.Stdi.Seconds;
    Gps.SINSpin = g.Stdi.Count;
    Gps.RbGood = g.GoodRule;
    RbAG = g.AfterGood;
    RGSI = g.DoStdi;
    CbGPSPry = g.GpsPrimary;
    Gps.LoadFormat(g.GpsCodeFormat);
    ClampChoices();
}

void TDefGPS::LoadTemplate(bool FromTemplate) {
    TNmsBase::LoadTemplate(FromTemplate);
    WarnTemplateMismatch(FromTemplate, false);
    const TNmsTemplate& t = NmsDefinition().NmsTemplate;
    HSpin = t.Hours;
    MSpin = t.Minutes;
    SSpin = t.Seconds;
    GSpin = t.Secondary;
    Gps.SIHSpin = t.Stdi.Hours;
    Gps.SIMSpin = t.Stdi.Minutes;
    Gps.SISSpin = t.Stdi.Seconds;
    Gps.SINSpin = t.Stdi.Count;
    Gps.RbGood = t.GoodRule;
    RbAG = t.AfterGood;
    RGSI = t.DoStdi;
    CbGPSPry = t.GpsPrimary;
    Gps.LoadFormat(t.CodeFormat);
    ClampChoices();
}

// The corrections go to the controls while most tests use the values as read, so one pass can
// raise several notices. Each correction or error makes the result false; on true the controls
// therefore equal read_ and readStdi_.
bool TDefGPS::ValidateOk() {
    if (!TNmsBase::ValidateOk())
        return false;
    ClampChoices();
    bool interval = false, intervalNil = false, stdi = false, primary = false, secondary = false,
         hour = false;
    bool tooBig = false, mismatch = false, stdiChanged = false;
    ch_ = cm_ = 0;
    const int H = HSpin, M = MSpin, S = SSpin, G = GSpin;
    const int h = Gps.SIHSpin, m = Gps.SIMSpin, s = Gps.SISSpin, n = Gps.SINSpin;
    read_ = {H, M, S, G};
    readStdi_ = {h, m, s, n};
    validated_ = true;

    // Seconds exclude hours and minutes, and an empty STDI becomes 10 s. The count is not touched
    // in these two cases, so 10 s x 1 is caught by the whole-minute test on the next call.
    if (s > 0 && (h > 0 || m > 0)) {
        Gps.SISSpin = 0;
        stdi = true;
    } else if (h == 0 && m == 0 && s == 0) {
        Gps.SISSpin = 10;
        stdi = true;
    } else if (s > 0 && (s * n) % 60 != 0) {
        Gps.SINSpin = RoundCountToWholeMinutes(static_cast<uint16_t>(s), n);
        stdi = true;
    }
    if (S > 0 && (H > 0 || M > 0)) {
        SSpin = 0;
        interval = true;
    } else if (H == 0 && M == 0 && S == 0) {
        SSpin = 10;
        interval = intervalNil = true;
    }
    if (S > 0 && CbGPSPry) {
        CbGPSPry = false;
        primary = true;
    } else if (!CbGPSPry && S > 0 && G > 0) {
        SSpin = 0;
        secondary = true;
    }
    if (H > 0 && M == 1 && (CbGPSPry || G > 0)) {
        HSpin = 0;
        hour = true;
    }
    const bool hasGps = CbGPSPry || GSpin > 0;
    const bool basic = interval || secondary || primary || hour;
    // The fit needs an interval and GPS choice that were not changed in this pass; otherwise it
    // waits for the next call. TooBig and Mismatch alter no control, so the user has to pick
    // another STDI or interval.
    if (hasGps && RGSI == 2 && !basic) {
        const TStdiFit f = FitStdi(H, M, StdiMinutes(h, m, s, n));
        tooBig = f.TooBig;
        mismatch = f.Mismatch;
        ch_ = f.CH;
        cm_ = f.CM;
    } else if (!hasGps && RGSI != 0 && !basic) {
        RGSI = 0;
        stdiChanged = true;
    }

    const TDateTime date = StartTimeConfigFrame.GetStartDate(), time = StartTimeConfigFrame.GetStartTime();
    // The interval passed on is the one in NmsSingleInterval, not the spins, since this method
    // does not write the checked values there.
    const auto notice = [&](const char* caption, const char* l1, const char* l2) {
        ShowStartNoticeInterval(QString::fromLatin1(caption), QString::fromLatin1(l1),
                                QString::fromLatin1(l2), date, time, NmsDefinition().NmsSingleInterval.Hours,
                                NmsDefinition().NmsSingleInterval.Minutes,
                                NmsDefinition().NmsSingleInterval.Seconds);
    };
    if (interval)
        intervalNil
            ? notice("Interval correction", "All interval parameters where nill", "Sec. was changed to 10")
            : notice("Interval correction", "Only the combinations hour, min, sec or hour-min is allowed",
                     "Sec. was cleared");
    if (stdi)
        notice("Interval correction", "Only the combinations hour, min, sec or hour-min is allowed",
               "Sec times number must be multiples of 60");
    if (secondary)
        notice("GPS secondary correction", "GPS measurements are not allowed with sec",
               "GPS secondary measurement def. was cleared");
    if (primary)
        notice("GPS primary meas. def. correction", "Primary GPS measurements are not allowed with sec",
               "S measurement def. was cleared");
    if (tooBig)
        notice("Error in SI definition", "SI = always, and too big to fit in meas. interval",
               "Max SI is Meas.interval - 2min.");
    if (mismatch)
        notice("Error in SI definition", "SI = always, and hour/minute mismatch",
               "Max SI hour = Meas.interval h - 1h.");
    if (stdiChanged)
        notice("Error in SI definition", "No GPS measurements scheduled and SI <> Never",
               "SI changed to never");
    if (hour)
        notice("Hour meas. def. correction", "GPS measurements are not allowed with H > 0 and M = 1",
               "hour measurement def. was cleared");
    return !(interval || stdi || secondary || primary || tooBig || mismatch || stdiChanged || hour);
}

// Interval and STDI come from what the last ValidateOk read, the other choices straight from the
// controls. A spin changed after that call is stored only once ValidateOk has read it again.
void TDefGPS::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TNmsBase::StoreToNms(Value, StartDateTime);
    if (!validated_) { // nothing read yet: the controls as they stand
        read_ = {HSpin, MSpin, SSpin, GSpin};
        readStdi_ = {Gps.SIHSpin, Gps.SIMSpin, Gps.SISSpin, Gps.SINSpin};
    }
    TNmsGpsOptions& g = NmsDefinition().NmsGpsOptions;
    // The hours and minutes found by FitStdi, both 0 unless the last validation fitted an "Always"
    // STDI. A single interval uses no count correction.
    g.ReceiveCode = TGpsReceiveCodes{Word16(ch_), Word16(cm_), 0, 0};
    g.GpsPrimary = CbGPSPry;
    g.GoodRule = static_cast<uint16_t>(Gps.RbGood);
    g.AfterGood = static_cast<uint16_t>(RbAG);
    g.DoStdi = static_cast<uint16_t>(RGSI);
    const auto w = [](int v) { return static_cast<uint16_t>(v); };
    g.Stdi = TIntervalDefinition{w(readStdi_[0]), w(readStdi_[1]), w(readStdi_[2]), w(readStdi_[3])};
    TNmsSingleInterval& si = NmsDefinition().NmsSingleInterval;
    si.Hours = w(read_[0]);
    si.Minutes = w(read_[1]);
    si.Seconds = w(read_[2]);
    si.Secondary = w(read_[3]);
    NmsDefinition().NmsIntervalText = MakeNmsIntervalText();
    if (NmsDefinition().MultiStartMode)
        NmsDefinition().NmsInitialGpsSecondary = si.Secondary;
    Gps.StoreFormat(g.GpsCodeFormat);

    // The template holds a single-interval and a multiple form, and both are filled. The one
    // interval goes into all seven rows with the largest 16-bit count, so TDefMGPS::LoadTemplate
    // finds the same interval in each row.
    TNmsTemplate& t = NmsDefinition().NmsTemplate;
    t.Hours = t.H1 = t.H2 = si.Hours;
    t.Minutes = t.M1 = t.M2 = si.Minutes;
    t.Seconds = t.S1 = t.S2 = si.Seconds;
    t.Secondary = si.Secondary;
    t.Primary = g.GpsPrimary ? 1 : 0;
    t.GpsPrimary = g.GpsPrimary;
    t.GoodRule = g.GoodRule;
    t.AfterGood = g.AfterGood;
    t.DoStdi = g.DoStdi;
    t.Stdi = g.Stdi;
    t.ReceiveCode = g.ReceiveCode;
    t.CodeFormat = g.GpsCodeFormat;
    t.N1 = t.N2 = 65535;
    for (std::size_t k = 0; k < 7; ++k) {
        TNmsIntervalType& i = t.Intervals[k];
        i.Hours = si.Hours;
        i.Minutes = si.Minutes;
        i.Seconds = si.Seconds;
        i.Count = 65535;
        i.Secondary = t.Secondary;
        t.IntervalPrimary[k] = t.Primary;
        NmsDefinition().NmsReportIntervals[k] =
            MakeReportInterval(si.Hours, si.Minutes, si.Seconds, 65535, static_cast<uint8_t>(t.Primary),
                               static_cast<uint8_t>(t.Secondary));
        t.MgpsPrimary[k] = t.GpsPrimary ? 1 : 0;
        t.MgpsStdi[k] = static_cast<uint8_t>(t.DoStdi);
        t.MgpsAfterGood[k] = static_cast<uint8_t>(t.AfterGood);
    }
    // Steps hold interval numbers counted from 1, so the whole sequence points to the first row.
    t.Sequence.fill(1);
    NmsDefinition().NmsReportSequence.fill(1);

    // The STDI length in 32 bits: 20:00:00 is 72000 s.
    EstimateResults().NmsCalcData.StdiCount = g.Stdi.Count;
    EstimateResults().NmsCalcData.StdiSeconds =
        uint32_t{g.Stdi.Hours} * 3600u + uint32_t{g.Stdi.Minutes} * 60u + g.Stdi.Seconds;
    // "Only Once" gives one run, "Always" one for each GPS measurement and "Never" none. GpsCount
    // is taken as it stands before the FillTcdSet call below.
    EstimateResults().NmsCalcData.StdiRuns = g.DoStdi == 1   ? 1
                                             : g.DoStdi == 2 ? EstimateResults().NmsCalcData.GpsCount
                                                             : 0;
    FillTcdSet(NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime);
    NmsDefinition().NmsLastStartDate = NmsDefinition().NmsStartDate;
    NmsDefinition().NmsLastStartTime = NmsDefinition().NmsStartTime;
}
