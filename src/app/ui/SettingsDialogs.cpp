/*
 * Connects the conversion code's dialog slots to actual windows. InstallSettingsDialogs creates
 * each window with the main form as parent and hands it over as a shared pointer, and
 * RemoveSettingsDialogs empties the slots again. The conversion code can so ask for a dialog
 * without creating its window. Installation needs an existing main form, and removal has to come
 * before that form is destroyed.
 */
#include "app/ui/SettingsDialogs.h"

#include "conversion/ConvDef.h"
#include "conversion/Def2DRec.h"
#include "conversion/Def3DRec.h"
#include "conversion/DefCompRec.h"
#include "conversion/DefOOR.h"
#include "conversion/DefTiltRec.h"
#include "conversion/DefPos.h"
#include "conversion/DefReCon.h"
#include "conversion/DefReConPres.h"
#include "conversion/DefReConTemp.h"
#include "conversion/DefRGPSC.h"
#include "conversion/DefReConHeart.h"
#include "conversion/DefReConLight.h"
#include "conversion/DefReConSalt.h"
#include "conversion/DefReConTi.h"
#include "conversion/UnitDialogs.h"
#include "conversion/ui/ConvDef.h"
#include "conversion/ui/Def2DRec.h"
#include "conversion/ui/Def3DRec.h"
#include "conversion/ui/DefCompRec.h"
#include "conversion/ui/DefTiltRec.h"
#include "conversion/ui/DefPos.h"
#include "conversion/ui/DefRGPSC.h"
#include "conversion/ui/DefReConHeart.h"
#include "conversion/ui/DefReConLight.h"
#include "conversion/ui/DefReConSalt.h"
#include "conversion/ui/DefReConTi.h"
#include "conversion/ui/PRForm.h"
#include "conversion/ui/U3DForm.h"
#include "conversion/ui/UCTDForm.h"
#include "conversion/ui/UTDForm.h"
#include "conversion/ui/UTForm.h"
#include "conversion/ui/UTLForm.h"
#include "conversion/ui/UnitSettingsForm.h"

#include <memory>

// No reference to a window is kept here, so after this call its lifetime depends on the slot it
// was passed to and on the parent form. A new dialog needs a line here and a matching reset in
// RemoveSettingsDialogs.
void InstallSettingsDialogs(QWidget* MainForm) {
    SetViewDataDialog(std::make_shared<TConvDefDialog>(MainForm));
    SetTiReconvertDialog(std::make_shared<TDRTiDialog>(MainForm));
    SetLightReconvertDialog(std::make_shared<TDRLDialog>(MainForm));
    SetSaltReconvertDialog(std::make_shared<TDRSDialog>(MainForm));
    SetHeartReconvertDialog(std::make_shared<TDRHDialog>(MainForm));
    SetGpsCodeFormatDialog(std::make_shared<TDefRGpsCDialog>(MainForm));
    SetMagneticFieldDialog(std::make_shared<TPosDialog>(MainForm));
    Set3DReconvertDialog(std::make_shared<TD3DRDialog>(MainForm));
    SetTiltReconvertDialog(std::make_shared<TTiltDialog>(MainForm));
    Set2DReconvertDialog(std::make_shared<TD2DRDialog>(MainForm));
    SetCompassReconvertDialog(std::make_shared<TDCompassDialog>(MainForm));
    using K = TUnitDialogKind;
    // The unit dialogs share one setter and are told apart by kind. The template wraps a different
    // form for each kind, so kind and form type have to be paired correctly here; the compiler
    // can't notice two that are swapped.
    SetUnitDialog(K::Temperature, std::make_shared<TUnitDialogWindow<TUTForm>>(MainForm));
    SetUnitDialog(K::TemperatureDepth, std::make_shared<TUnitDialogWindow<TUTDForm>>(MainForm));
    SetUnitDialog(K::Ctd, std::make_shared<TUnitDialogWindow<TUCTDForm>>(MainForm));
    SetUnitDialog(K::ThreeD, std::make_shared<TUnitDialogWindow<TU3DForm>>(MainForm));
    SetUnitDialog(K::PitchRoll, std::make_shared<TUnitDialogWindow<TPRForm>>(MainForm));
    SetUnitDialog(K::TemperatureLight, std::make_shared<TUnitDialogWindow<TUTLForm>>(MainForm));
    SetUnitDialog(K::UnitSettings, std::make_shared<TUnitDialogWindow<TUnitSettingsForm>>(MainForm));
}

// Clears more than InstallSettingsDialogs sets: the first five slots aren't filled there, but they
// are emptied here as well so that none of them keeps a window past the main form.
void RemoveSettingsDialogs() {
    SetReconvertDefinitionDialog(nullptr);
    SetTempReconvertDialog(nullptr);
    SetPresReconvertDialog(nullptr);
    SetOorLimitsDialog(nullptr);
    SetOorCorrectionDialog(nullptr);
    SetViewDataDialog(nullptr);
    SetTiReconvertDialog(nullptr);
    SetLightReconvertDialog(nullptr);
    SetSaltReconvertDialog(nullptr);
    SetHeartReconvertDialog(nullptr);
    SetGpsCodeFormatDialog(nullptr);
    SetMagneticFieldDialog(nullptr);
    Set3DReconvertDialog(nullptr);
    SetTiltReconvertDialog(nullptr);
    Set2DReconvertDialog(nullptr);
    SetCompassReconvertDialog(nullptr);
    // One call covers the unit dialogs of every kind, so a new kind needs no line of its own here,
    // unlike the slots above.
    ResetUnitDialogs();
}
