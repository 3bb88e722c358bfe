/*
 * One modal form that serves two dialogs, told apart by the window title and by whether the row
 * with the template name is shown. Each of the two entry methods sets up the shared widgets again
 * before it calls ShowModal. Results are written only after OK, so a cancelled dialog leaves
 * NmsDefinition and the caller's string as they were.
 */
#include "sequence/ui/Tpla.h"

#include "sequence/NmsDefinition.h"
#include "sequence/TemplateList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTplaForm::TTplaForm() : TMasterForm(nullptr) {
    setObjectName(QStringLiteral("TplaForm"));
    setWindowTitle(QStringLiteral("Template description"));
    auto* grid = new QGridLayout(this);
    NameLabel = new QLabel(QStringLiteral("Template Name: "), this);
    LabelFName = new QLabel(this);
    LabelFName->setObjectName(QStringLiteral("LabelFName"));
    DescLabel = new QLabel(QStringLiteral("Template Description: "), this);
    PL = new QLineEdit(this);
    PL->setObjectName(QStringLiteral("PL"));
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without this, Cancel would become the default button while it has the focus and would take
    // the Enter key from OK.
    CancelBtn->setAutoDefault(false);
    grid->addWidget(NameLabel, 0, 0);
    grid->addWidget(LabelFName, 0, 1);
    grid->addWidget(DescLabel, 1, 0);
    grid->addWidget(PL, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

bool TTplaForm::AskTemplateDescription() {
    setWindowTitle(QStringLiteral("Save NMS as Template"));
    // EditDescription hides this row on the same form, so it has to be switched on again here.
    for (QLabel* l : {NameLabel, LabelFName}) {
        l->setVisible(true);
        l->setEnabled(true);
    }
    LabelFName->setText(NmsDefinition().NmsTemplateName);
    PL->clear();
    if (ShowModal() != mrOk)
        return false;
    // The typed text is passed through NewTemplateDescription, whereas EditDescription hands it
    // back unchanged, even when empty.
    NmsDefinition().NmsTemplateDesc = NewTemplateDescription(PL->text());
    return true;
}

bool TTplaForm::EditDescription(QString& Description) {
    setWindowTitle(QStringLiteral("Edit Template Description"));
    for (QLabel* l : {NameLabel, LabelFName}) {
        l->setVisible(false);
        l->setEnabled(false);
    }
    PL->setText(Description);
    if (ShowModal() != mrOk)
        return false;
    Description = PL->text();
    return true;
}
