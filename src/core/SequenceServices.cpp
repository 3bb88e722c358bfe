#include "core/SequenceServices.h"

#include "operations/LoggerSource.h"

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
ISequenceServices* registered = nullptr;

} // namespace

const TSequenceDefinition& ISequenceServices::CurrentSequenceDefinition() const {
    static const TSequenceDefinition empty;
    return empty;
}

TGpsCodeFormat& ISequenceServices::GpsCodeFormat() {
    static TGpsCodeFormat format;
    return format;
}

TIntervalDefinition& ISequenceServices::GpsSiInterval() {
    static TIntervalDefinition interval;
    return interval;
}

TGpsReceiveCodes& ISequenceServices::GpsReceiveCodes() {
    static TGpsReceiveCodes codes;
    return codes;
}

std::array<TGpsReceiveCodes, 7>& ISequenceServices::MgpsReceiveCodes() {
    static std::array<TGpsReceiveCodes, 7> codes{};
    return codes;
}

std::array<uint16_t, 6>& ISequenceServices::FumaroTiltLimits() {
    static std::array<uint16_t, 6> limits{};
    return limits;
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
std::unique_ptr<ILoggerSource> ISequenceServices::CreateOnline(uint8_t) { return nullptr; }

void ISequenceServices::CalcNmsBatteryUsage() {}

TStartSequenceResult ISequenceServices::StartNewMeasurementSequence() { return {}; }

ISequenceServices& SequenceServices() { return registered ? *registered : nullServices; }
void SetSequenceServices(ISequenceServices* services) { registered = services; }
void ResetSequenceServices() { registered = nullptr; }

TEraseCounters& ISequenceServices::EraseCounters() {
    static TEraseCounters counters;
    return counters;
}

void ISequenceServices::WriteSnmsErrorReport(int, const QString&) {}

void ISequenceServices::ResetEraseCounters() {
    TEraseCounters& c = EraseCounters();
    c = TEraseCounters{};
    const bool sectors32 = CurrentLogger && CurrentLogger->GetLoggerType() == 15 && CurrentLogger->Firmware >= 14;
    c.EraseLastSector = sectors32 ? 31 : 15;
}
