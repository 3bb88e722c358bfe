/*
 * Asks for one line of text in a modal form. PLys hands out a single kept form, so Execute refills
 * the edit line at each call, and the buttons end the form with the modal results that Execute
 * tests.
 */
#include "app/ui/PathDesc.h"

#include "link/ui/ComDef.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPLys::TPLys(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("PLys"));
    setWindowTitle(QStringLiteral("Path description"));
    auto* layout = new QVBoxLayout(this);
    PL = new QLineEdit(this);
    PL->setObjectName(QStringLiteral("PL"));
    layout->addWidget(PL);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    layout->addWidget(buttons);
}

bool TPLys::Execute(QString& Text) {
    PL->setText(Text);
    // Focus is set each time because a kept form would otherwise reopen with it on the last used
    // button.
    PL->setFocus();
    if (ShowModal() != mrOk)
        return false;
    // An empty line confirmed with OK is accepted like any other.
    Text = PL->text();
    return true;
}

TPLys& PLys() { return KeptForm<TPLys>(); }
