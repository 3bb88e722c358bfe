/*
 * Keeps one instance of each dialog class, keyed by type, and hooks the dialogs into the sequence
 * services. A request with a kind and a mode is turned by executeOf into the Execute function of
 * one dialog class, while the template and interval questions go through two small adapters.
 * InstallSequenceDialogs sets the three hooks, and ResetSequenceDialogs clears them and frees the
 * dialogs.
 */
#include "sequence/ui/SequenceDialogs.h"

#include "core/SequenceServices.h"
#include "platform/DateTime.h"
#include "sequence/DefNMS2.h"
#include "sequence/SequenceServicesImpl.h"
#include "sequence/TemplateList.h"
#include "sequence/ui/DefDMN.h"
#include "sequence/ui/DefDNMSL.h"
#include "sequence/ui/DefDNMSTdPs.h"
#include "sequence/ui/DefGPS.h"
#include "sequence/ui/DefMGPS.h"
#include "sequence/ui/DefNMS.h"
#include "sequence/ui/DefNMS2.h"
#include "sequence/ui/DefNMSFumaro.h"
#include "sequence/ui/DefNMSL.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "sequence/ui/DefNMSVrisk.h"
#include "sequence/ui/MForm.h"
#include "sequence/ui/Template.h"
#include "sequence/ui/Tpla.h"

#include <map>

namespace {

// The map owns the dialogs. As a local static it is built at the first call, so it does not depend
// on the order in which other static objects are initialized.
std::map<std::type_index, std::unique_ptr<QDialog>>& instances() {
    static std::map<std::type_index, std::unique_ptr<QDialog>> map;
    return map;
}

// The adapter stores no dialog pointer but looks the instance up on each call, so it stays usable
// after the instances have been freed.
class FormTemplateDialogs : public ITemplateDialogs {
public:
    bool SelectTemplate() override { return SequenceDialog<TTemplateForm>().SelectTemplate(); }
    bool AskTemplateDescription() override { return SequenceDialog<TTplaForm>().AskTemplateDescription(); }
};

class FormIntervalModeDialog : public IIntervalModeDialog {
public:
    bool Ask(bool& Multi) override { return SequenceDialog<TMForm>().Ask(Multi); }
};

FormTemplateDialogs templateDialogs;
FormIntervalModeDialog intervalModeDialog;

using TExecute = bool (*)(uint8_t, bool, TDateTime);

// The dialog class of each kind: single, multiple; none where the pair has no dialog.
TExecute executeOf(int Kind, bool Multi) {
    // Kind 4 has only a multiple form, and kinds 5 and 6 have only a single one. Kind 5 with Multi
    // set therefore yields nullptr, and ExecuteNmsForm returns false.
    switch (Kind) {
    case 0:
        return Multi ? &TDefMGPSForm::Execute : &TDefGPSForm::Execute;
    case 1:
        return Multi ? &TDefDNMSTdPsForm::Execute : &TDefNMSTDPSForm::Execute;
    case 2:
        return Multi ? &TDefDNMSLForm::Execute : &TDefNMSLForm::Execute;
    case 3:
        return Multi ? &TDefDMNForm::Execute : &TDefNMSForm::Execute;
    case 4:
        return Multi ? &TDefNMS2Form::Execute : nullptr;
    case 5:
        return Multi ? nullptr : &TDefNMSFumaroForm::Execute;
    case 6:
        return Multi ? nullptr : &TDefNMSVriskForm::Execute;
    default:
        return nullptr;
    }
}

} // namespace

QDialog& SequenceDialogInstance(std::type_index Type,
                                const std::function<std::unique_ptr<QDialog>()>& Create) {
    auto& map = instances();
    auto it = map.find(Type);
    // Create runs only when the type has no entry yet. The SequenceDialog template casts the
    // result to its class, so Type and the object that Create makes must belong together.
    if (it == map.end())
        it = map.emplace(Type, Create()).first;
    return *it->second;
}

bool ExecuteNmsForm(int Kind, bool Multi, bool FromMenu) {
    const TExecute execute = executeOf(Kind, Multi);
    return execute ? execute(FromMenu ? 1 : 0, false, Now()) : false;
}

bool ExecuteNmsFormUnattended(int Kind, bool Multi, TDateTime StartDateTime) {
    const TExecute execute = executeOf(Kind, Multi);
    // The first argument is the same 1 that a call from the menu passes; what differs is the
    // unattended flag and the caller's start time in place of Now().
    return execute ? execute(1, true, StartDateTime) : false;
}

void InstallSequenceDialogs() {
    // The cast tests whether the active services are already this implementation, so a repeated
    // call does not install them again.
    if (!dynamic_cast<TSequenceServices*>(&SequenceServices()))
        InstallSequenceServices();
    SetTemplateDialogs(&templateDialogs);
    SetIntervalModeDialog(&intervalModeDialog);
    SetNmsFormRunner(&ExecuteNmsForm);
}

void ResetSequenceDialogs() {
    // The hooks are cleared before the dialogs are destroyed, so the services hold no route to
    // them during the teardown.
    SetTemplateDialogs(nullptr);
    SetIntervalModeDialog(nullptr);
    SetNmsFormRunner(nullptr);
    instances().clear();
}
