#pragma once
// A sequence seam whose estimate fills the result record with fixed values (Result) and
// records the sources it was asked for. Registers itself for its lifetime.
#include "core/EstimateRecords.h"
#include "core/SequenceServices.h"

#include <cstdint>
#include <vector>

class FixedEstimateServices : public ISequenceServices {
public:
    FixedEstimateServices();
    ~FixedEstimateServices() override;

    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return two; }
    void EstimateNmsDuration(uint8_t Source) override;
    bool AskTemplateDescription() override { return false; }
    const TNmsEstimateParams& NmsEstimateParams() const override { return params; }

    // What every estimate leaves in NmsCalcResult: 12 days 5 hours, 3000 bytes (5 %), one
    // group "Temp/Press" of 1000 measurements, battery 98 / 95 / 94 %.
    static TMBC_RES FixedResult();

    TMBC_RES Result = FixedResult();
    TNmsEstimateParams params;
    TTwoIntervalDefinitions two;
    std::vector<uint8_t> sources;
};
