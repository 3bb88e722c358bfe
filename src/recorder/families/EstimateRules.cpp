/*
 * Finds the model's family and lets its Estimate function fill the rules.
 */
#include "recorder/families/EstimateRules.h"

#include "recorder/families/Family.h"

TEstimateRules EstimateRulesOf(TLoggerType Model) {
    return FamilyOf(Model).Estimate(Model);
}
