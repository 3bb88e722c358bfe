/*
 * Builds the button box shared by the dialogs and wires its accepted and rejected signals to
 * Form's done.
 */
#include "link/ui/OkCancelButtons.h"

#include "core/ui/MasterForm.h"

#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* CreateOkCancelButtons(TMasterForm* Form) {
    // Form is the parent and so deletes the box.
    auto* buttons = new QDialogButtonBox(Form);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    // Form as context object drops the connection when Form is destroyed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, Form, [Form] { Form->done(mrOk); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, Form, [Form] { Form->done(mrCancel); });
    return buttons;
}
