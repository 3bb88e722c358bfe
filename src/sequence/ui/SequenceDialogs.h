#pragma once
// The sequence dialogs' one instance per class (created at the first Execute and kept), the
// sequence services' dialog members (ExecuteNmsForm by dialog kind, the template and interval
// questions) and their reset for tests.
#include "platform/DateTime.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <typeindex>

// The instance of dialog class F, created on first use.
QDialog& SequenceDialogInstance(std::type_index Type,
                                const std::function<std::unique_ptr<QDialog>()>& Create);
template <class F> F& SequenceDialog() {
    return static_cast<F&>(SequenceDialogInstance(typeid(F), [] { return std::make_unique<F>(); }));
}

// Runs the Execute of the dialog class of Kind (the table of dialog kinds) in single or multiple
// form; false when the pair has no dialog.
bool ExecuteNmsForm(int Kind, bool Multi, bool FromMenu);
// The same without showing the dialog: the default source's definition (the on-line recorder's
// own) with this start, validated as an OK would be; false when refused or there is no dialog.
bool ExecuteNmsFormUnattended(int Kind, bool Multi, TDateTime StartDateTime);

// Registers the template dialogs, the interval question and the dialog kinds with the sequence
// services (installed first when they are not).
void InstallSequenceDialogs();
// Frees every dialog and unregisters them. For tests.
void ResetSequenceDialogs();
