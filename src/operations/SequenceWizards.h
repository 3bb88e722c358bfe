#pragma once
// The main window's sequence definition and wizard start, asked for by the maintenance steps
// (a battery change ends in a new sequence, a wizard's "Repeat Wizard" step). The application
// registers the window at start; tests register a fake. Callable from a worker.
#include <QString>

class ISequenceWizards {
public:
    virtual ~ISequenceWizards() = default;
    // Asks for a sequence kind (Param -1), runs the model's sequence dialog and, on OK, the
    // estimate (which sets NmsWeeklyUsage); true when the user confirmed a sequence. A worker
    // waits for the answer.
    virtual bool DefineMeasurementSequence(int& Mode, int Param) = 0;
    // Starts the running wizard again once it has ended.
    virtual void RepeatWizard(const QString& WizardName) = 0;
};

// The registered implementation, or one without dialogs (false) and without wizards.
ISequenceWizards& SequenceWizards();
void SetSequenceWizards(ISequenceWizards* Wizards);
void ResetSequenceWizards();
