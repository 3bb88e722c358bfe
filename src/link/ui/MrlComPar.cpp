/*
 * Runs the kept power-cycle variant of the dialog through its inherited Execute.
 */
#include "link/ui/MrlComPar.h"

#include "link/ui/ComDef.h"

TMRLCPForm& MRLCPForm() {
    return KeptForm<TMRLCPForm>();
}

bool EditMrlCommunicationParameters() {
    return MRLCPForm().Execute();
}
