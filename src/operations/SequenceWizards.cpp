/*
 * Keeps a pointer to the registered sequence window without owning it; while none is set, or after
 * null is set, callers get an object that declines everything.
 */
#include "operations/SequenceWizards.h"

namespace {

class NullSequenceWizards final : public ISequenceWizards {
public:
    bool DefineMeasurementSequence(int&, int) override { return false; }
    void RepeatWizard(const QString&) override {}
};

NullSequenceWizards nullWizards;
ISequenceWizards* registered = nullptr;

} // namespace

ISequenceWizards& SequenceWizards() { return registered ? *registered : nullWizards; }
void SetSequenceWizards(ISequenceWizards* Wizards) { registered = Wizards; }
void ResetSequenceWizards() { registered = nullptr; }
