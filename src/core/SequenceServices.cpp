#include "core/SequenceServices.h"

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

ISequenceServices& SequenceServices() { return registered ? *registered : nullServices; }
void SetSequenceServices(ISequenceServices* services) { registered = services; }
void ResetSequenceServices() { registered = nullptr; }
