/*
 * Answers the recorder logic's sequence questions from NmsDefinition() or by forwarding to the
 * sequence subsystem's free functions. The two-interval and whole-sequence answers are assembled
 * in mutable members and returned by reference, so the next call changes what an earlier reference
 * shows. The GPS and tilt getters hand out the definition's own fields instead, so a write through
 * them edits the definition directly. InstallSequenceServices() makes the one instance reachable,
 * and dialogs open through a separately registered runner.
 */
#include "sequence/SequenceServicesImpl.h"

#include "recorder/MemoryImages.h"
#include "sequence/Estimate.h"
#include "sequence/EstimateReport.h"
#include "sequence/NMS.h"
#include "sequence/NmsDefinition.h"
#include "sequence/StartReports.h"
#include "sequence/DefNMS2.h"
#include "sequence/OnlineFactory.h"
#include "sequence/TemplateList.h"
#include "recorder/Recorder.h"

#include <algorithm>

const TTwoIntervalDefinitions& TSequenceServices::TwoIntervalDefinitions() const {
    const TNmsTwoIntervals& t = NmsDefinition().NmsTwoIntervals;
    twoIntervals_.Interval[0] = TIntervalDefinition{t.H1, t.M1, t.S1, t.N1};
    twoIntervals_.Interval[1] = TIntervalDefinition{t.H2, t.M2, t.S2, t.N2};
    return twoIntervals_;
}

// The leading :: selects the free function; without it the method would call itself endlessly.
void TSequenceServices::EstimateNmsDuration(uint8_t Source) {
    ::EstimateNmsDuration(Source);
}

const TNmsEstimateParams& TSequenceServices::NmsEstimateParams() const {
    return EstimateResults().NmsEstimateParameters;
}

bool TSequenceServices::AskTemplateDescription() {
    return TemplateDialogs().AskTemplateDescription();
}

const TSequenceDefinition& TSequenceServices::CurrentSequenceDefinition() const {
    TSequenceDefinition& d = definition_;
    d.MultiInterval = NmsDefinition().NmsMultiInterval;
    const TNmsSingleInterval& s = NmsDefinition().NmsSingleInterval;
    d.SingleInterval = TIntervalDefinition{s.Hours, s.Minutes, s.Seconds, s.Count};
    d.SinglePrimary = static_cast<uint8_t>(s.Primary);
    // The cast keeps the low byte, so a Secondary of 257 arrives as 1; the interval types below
    // narrow theirs the same way.
    d.SingleChannel = static_cast<uint8_t>(s.Secondary);
    for (std::size_t k = 0; k < d.Intervals.size(); ++k) {
        const TNmsIntervalType& i = NmsDefinition().NmsIntervals[k];
        d.Intervals[k] =
            TSequenceIntervalDefinition{i.Hours,
                                        i.Minutes,
                                        i.Seconds,
                                        i.Count,
                                        static_cast<uint8_t>(NmsDefinition().NmsIntervalPrimary[k]),
                                        static_cast<uint8_t>(i.Secondary)};
    }
    d.Order = NmsDefinition().NmsIntervalSequence;
    const TNmsGpsOptions& g = NmsDefinition().NmsGpsOptions;
    // Saturates where the casts above wrap: a DoStdi of 256 becomes 255 and not 0, which would
    // read as "never".
    d.SingleGps = TSequenceGpsOptions{g.GpsPrimary, static_cast<uint8_t>(std::min<uint16_t>(g.DoStdi, 255)),
                                      static_cast<uint8_t>(std::min<uint16_t>(g.AfterGood, 255))};
    for (std::size_t k = 0; k < d.IntervalGps.size(); ++k)
        d.IntervalGps[k] = TSequenceGpsOptions{g.MgpsPrimary[k] != 0, g.MgpsStdi[k], g.MgpsAfterGood[k]};
    return d;
}

TGpsCodeFormat& TSequenceServices::GpsCodeFormat() {
    return NmsDefinition().NmsGpsOptions.GpsCodeFormat;
}

TIntervalDefinition& TSequenceServices::GpsSiInterval() {
    return NmsDefinition().NmsGpsOptions.Stdi;
}

TGpsReceiveCodes& TSequenceServices::GpsReceiveCodes() {
    return NmsDefinition().NmsGpsOptions.ReceiveCode;
}

std::array<TGpsReceiveCodes, 7>& TSequenceServices::MgpsReceiveCodes() {
    return NmsDefinition().NmsGpsOptions.MgpsReceiveCode;
}

std::array<uint16_t, 6>& TSequenceServices::FumaroTiltLimits() {
    return NmsDefinition().FumaroOptions.TiltLimits;
}

// Sets the name of the active definition but the mode and type name of its template copy;
// NmsMultiInterval and the copy's other fields keep their values.
void TSequenceServices::SetTemplateIdentity(const QString& Name, bool MultiInterval,
                                            const QString& TypeName) {
    NmsDefinition().NmsTemplateName = Name;
    NmsDefinition().NmsTemplate.IntervalMode = MultiInterval ? 1 : 0;
    NmsDefinition().NmsTemplate.TypeName = TypeName;
}

int32_t TSequenceServices::LogicLevelFactor() const {
    return 33;
}

void TSequenceServices::CalcNmsBatteryUsage() {
    ::CalcNmsBatteryUsage(CurrentRecorder());
}

TStartSequenceResult TSequenceServices::StartNewMeasurementSequence() {
    return ::StartNewMeasurementSequence();
}

void TSequenceServices::WriteSnmsErrorReport(int Code, const QString& StateLine) {
    // The recorder was not started: as for a failed start, the report goes under the sequence
    // number that would follow the connected recorder's own, so it replaces neither the start
    // report of the measurement just retrieved (its MidBase .MDT) nor the files some earlier
    // start left in StartBasePath. Without a measurement of the recorder there is no number.
    if (CurrentRecorder().MidBase.isEmpty()) {
        WriteSnmsErrorReportFor(QString(), CurrentRecorder().MidSequenceNumber, static_cast<uint8_t>(Code),
                                StateLine);
        return;
    }
    // One value feeds both the path and the report, so the two agree on the number.
    const uint16_t next = NextSequenceNumber(CurrentRecorder().MidSequenceNumber);
    WriteSnmsErrorReportFor(SequenceBasePath(next), next, static_cast<uint8_t>(Code), StateLine);
}

namespace {
// Empty until SetNmsFormRunner is called; ExecuteNmsForm tests it first because calling an empty
// std::function throws.
TNmsFormRunner nmsFormRunner;
} // namespace

// A later registration replaces the earlier one, and an empty Runner unregisters it.
void SetNmsFormRunner(TNmsFormRunner Runner) {
    nmsFormRunner = std::move(Runner);
}

// False means either that no runner is registered or that the runner itself returned false; the
// caller cannot tell which.
bool TSequenceServices::ExecuteNmsForm(int Kind, bool Multi, bool FromMenu) {
    return nmsFormRunner ? nmsFormRunner(Kind, Multi, FromMenu) : false;
}

bool TSequenceServices::AskIntervalMode() {
    return ::AskIntervalMode();
}

std::unique_ptr<ILoggerSource> TSequenceServices::CreateOnline(uint8_t RecorderType) {
    return TOnlineFactory::CreateOnline(RecorderType);
}

// The function-local static is built on the first call and lives until program exit, so the
// registered pointer stays valid; calling again registers the same object.
void InstallSequenceServices() {
    static TSequenceServices services;
    SetSequenceServices(&services);
}
