/*
 * Asks a two-way question in a modal dialog and returns the answer through a bool reference. Ask
 * checks the radio button that matches the caller's value, runs the dialog, and writes the
 * reference back only after OK.
 */
#include "sequence/ui/MForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TMForm::TMForm() : TMasterForm(nullptr) {
    setObjectName(QStringLiteral("MForm"));
    setWindowTitle(QStringLiteral("Measurement intervals "));
    auto* main = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Number of measurement intervals to use"), this);
    auto* g = new QVBoxLayout(group);
    SRbtn = new QRadioButton(QStringLiteral("Single interval"), group);
    SRbtn->setObjectName(QStringLiteral("SRbtn"));
    MRbtn = new QRadioButton(QStringLiteral("Multiple intervals"), group);
    MRbtn->setObjectName(QStringLiteral("MRbtn"));
    g->addWidget(SRbtn);
    g->addWidget(MRbtn);
    main->addWidget(group);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    // OK gives up auto-default and Cancel is the default button, so the Enter key in this dialog
    // cancels.
    OkBtn->setAutoDefault(false);
    CBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CBtn->setObjectName(QStringLiteral("CBtn"));
    CBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CBtn);
    main->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

bool TMForm::Ask(bool& Multi) {
    (Multi ? MRbtn : SRbtn)->setChecked(true);
    // A result other than mrOk returns before Multi is written, so the caller keeps the value it
    // passed in.
    if (ShowModal() != mrOk)
        return false;
    Multi = MRbtn->isChecked();
    return true;
}
