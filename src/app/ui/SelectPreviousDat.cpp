/*
 * Lets the user pick one of a measurement's earlier raw files. Execute refills the list from the
 * folder and pattern, and updateOk keeps OK disabled while no entry is selected. The selection
 * stays in the combo box after closing, where the caller reads it.
 */
#include "app/ui/SelectPreviousDat.h"

#include "app/Reconversion.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TSelectPreviousDatForm::TSelectPreviousDatForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("SelectPreviousDatForm"));
    setWindowTitle(QStringLiteral("Select previous conversion"));
    auto* layout = new QVBoxLayout(this);
    DatFiles = new QComboBox(this);
    DatFiles->setObjectName(QStringLiteral("DatFiles"));
    DatFiles->setEditable(false); // the edit part is read-only
    DatFiles->setMinimumWidth(260);
    layout->addWidget(DatFiles);
    auto* buttons = new QHBoxLayout;
    OKbtn = new QPushButton(QStringLiteral("OK"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    OKbtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OKbtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKbtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(DatFiles, &QComboBox::currentIndexChanged, this, [this] { updateOk(); });
}

int TSelectPreviousDatForm::Execute(const QString& Folder, const QString& Pattern) {
    DatFiles->clear();
    DatFiles->addItems(PreviousDatFiles(Folder, Pattern));
    DatFiles->setCurrentIndex(DatFiles->count() > 0 ? 0 : -1);
    // Called directly because an empty list can leave the index at -1 throughout. No change signal
    // would then come, and OK would keep the state it had before.
    updateOk();
    return ShowModal();
}

// Index -1 means no selection. With OK disabled there, an mrOk result implies that a file name is
// selected.
void TSelectPreviousDatForm::updateOk() {
    OKbtn->setEnabled(DatFiles->currentIndex() >= 0);
}
