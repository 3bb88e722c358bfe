/*
 * Builds a wizard of a single step whose texts depend on whether the model is 0.
 */
#include "app/ComBoxWizard.h"

std::unique_ptr<TWizardHandler> CreateComBoxWizard(const QString& MenuItem, TLoggerType Model,
                                                   std::function<bool()> Search) {
    const bool cable = Model == 0;
    std::vector<TWizardStep> steps;
    // The step owns the search; an empty one counts as not found, since calling it would throw
    // std::bad_function_call.
    steps.push_back({cable ? QStringLiteral("Check Cable") : QStringLiteral("Check Yellow Light"),
                     [Search = std::move(Search)](QString&, int) -> uint8_t { return Search && Search() ? 1 : 0; }});
    return std::make_unique<TWizardHandler>(MenuItem, std::move(steps),
                                            cable ? QStringLiteral("Cable Connection")
                                                  : QStringLiteral("Com Box Connection"));
}
