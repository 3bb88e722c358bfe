#pragma once
// What to show after a conversion (application settings, section "Def").

struct TViewAfterConversion {
    bool AfterRetrieval = true;          // "After DR View"
    bool AfterReconversionDat = true;    // "After Recon View DAT"
    bool AfterReconversionTsd = false;   // "After Recon View TSD"
    bool AfterReconversionRoc = false;   // "After Recon View ROC"
    bool AfterSequenceSelection = true;  // "After SS View"
};
extern TViewAfterConversion ViewAfterConversion;
// "After DR": kept in the settings and read back; nothing else uses it.
extern bool AfterDataRetrieval;
