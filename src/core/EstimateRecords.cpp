/*
 * Picks the record at each call, so a reference taken before registration stays on the fallback
 * object.
 */
#include "core/EstimateRecords.h"


namespace {
TEstimateResultsBase* registered = nullptr;
} // namespace

TEstimateResultsBase& EstimateResultsBase() {
    static TEstimateResultsBase standalone;
    return registered ? *registered : standalone;
}

void SetEstimateResultsBase(TEstimateResultsBase& Value) {
    registered = &Value;
}
