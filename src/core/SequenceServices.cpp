/*
 * Provides the access point to the sequence services and the behaviour they have before a real
 * implementation is registered. SequenceServices() returns the registered object or a null one,
 * and default members that need storage share a single TKeptValues record. Implementations that do
 * not override those members therefore see each other's changes until ResetSequenceServices()
 * restores the initial values.
 */
#include "core/SequenceServices.h"

#include "core/ILoggerSource.h"

#include "core/CurrentLogger.h"

namespace {

class NullSequenceServices final : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return definitions; }
    void EstimateNmsDuration(uint8_t) override {}
    bool AskTemplateDescription() override { return false; }

private:
    TTwoIntervalDefinitions definitions;
};

NullSequenceServices nullServices;
// Not owned: whoever registers an implementation must keep it alive until another one is set or
// the services are reset.
ISequenceServices* registered = nullptr;

// The values the default members keep, one set shared by every implementation that keeps them
// (the null one and the fakes); a reset puts them back.
struct TKeptValues {
    TGpsCodeFormat GpsCodeFormat;
    TIntervalDefinition GpsSiInterval;
    TGpsReceiveCodes GpsReceiveCodes;
    std::array<TGpsReceiveCodes, 7> MgpsReceiveCodes{};
    std::array<uint16_t, 6> FumaroTiltLimits{};
    TEraseCounters EraseCounters;
};
// Built on first use, so it can be called during static initialisation of other modules.
TKeptValues& kept() {
    static TKeptValues values;
    return values;
}

} // namespace

// Shared and read-only: no multiple intervals, all times 0 and an interval order of fourteen
// zeros.
const TSequenceDefinition& ISequenceServices::CurrentSequenceDefinition() const {
    static const TSequenceDefinition empty;
    return empty;
}

TGpsCodeFormat& ISequenceServices::GpsCodeFormat() {
    return kept().GpsCodeFormat;
}

TIntervalDefinition& ISequenceServices::GpsSiInterval() {
    return kept().GpsSiInterval;
}

TGpsReceiveCodes& ISequenceServices::GpsReceiveCodes() {
    return kept().GpsReceiveCodes;
}

std::array<TGpsReceiveCodes, 7>& ISequenceServices::MgpsReceiveCodes() {
    return kept().MgpsReceiveCodes;
}

std::array<uint16_t, 6>& ISequenceServices::FumaroTiltLimits() {
    return kept().FumaroTiltLimits;
}

void ISequenceServices::SetTemplateIdentity(const QString&, bool, const QString&) {}

int32_t ISequenceServices::LogicLevelFactor() const {
    return 33;
}

const TNmsEstimateParams& ISequenceServices::NmsEstimateParams() const {
    static const TNmsEstimateParams params;
    return params;
}

bool ISequenceServices::ExecuteNmsForm(int, bool, bool) { return false; }
bool ISequenceServices::AskIntervalMode() { return false; }
// The caller must be ready for a null source, which is what the default gives for every recorder
// type.
std::unique_ptr<ILoggerSource> ISequenceServices::CreateOnline(uint8_t) { return nullptr; }

void ISequenceServices::CalcNmsBatteryUsage() {}

// A value-initialised result has Ok false with neither Cancelled nor StartTimeInvalid set, so it
// reads as a plain failure.
TStartSequenceResult ISequenceServices::StartNewMeasurementSequence() { return {}; }

ISequenceServices& SequenceServices() { return registered ? *registered : nullServices; }
void SetSequenceServices(ISequenceServices* services) { registered = services; }
void ResetSequenceServices() {
    registered = nullptr;
    // Assigns into the existing record, so references handed out earlier stay valid and show the
    // restored values.
    kept() = TKeptValues{};
}

TEraseCounters& ISequenceServices::EraseCounters() {
    return kept().EraseCounters;
}

void ISequenceServices::WriteSnmsErrorReport(int, const QString&) {}

void ISequenceServices::ResetEraseCounters() {
    // Goes through the virtual accessor, so an implementation that overrides only EraseCounters()
    // still has its own record reset.
    TEraseCounters& c = EraseCounters();
    c = TEraseCounters{};
    // CurrentLogger may be null, in which case the limit is 15. Model 15 with firmware 13 also
    // gets 15; with firmware 14 it gets 31, as sectors count from 0.
    const bool sectors32 = CurrentLogger && CurrentLogger->GetLoggerType() == 15 && CurrentLogger->Firmware >= 14;
    c.EraseLastSector = sectors32 ? 31 : 15;
}
