#pragma once
// The OK and Cancel buttons of the link's dialogs: OK (the default button, "OKBtn") closes
// Form with mrOk, Cancel ("CancelBtn") with mrCancel. The caller places the box.
class QDialogButtonBox;
class TMasterForm;

QDialogButtonBox* CreateOkCancelButtons(TMasterForm* Form);
