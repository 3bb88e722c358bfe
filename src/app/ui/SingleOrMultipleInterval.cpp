/*
 * Asks whether a recording uses one interval or several. The static Execute is the entry point: it
 * answers for some models by itself and otherwise builds a new dialog, so each question starts
 * with the single interval selected, whatever was chosen before.
 */
#include "app/ui/SingleOrMultipleInterval.h"

#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

TSingleOrMultipleInterval::TSingleOrMultipleInterval(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("SingleOrMultipleInterval"));
    setWindowTitle(QStringLiteral("Interval Definition"));
    auto* layout = new QVBoxLayout(this);
    SingleRbtn = new QRadioButton(QStringLiteral("Single recording interval (default)"), this);
    SingleRbtn->setObjectName(QStringLiteral("SingleRbtn"));
    SingleRbtn->setChecked(true);
    MultipleRbtn = new QRadioButton(QStringLiteral("Multiple recording intervals"), this);
    MultipleRbtn->setObjectName(QStringLiteral("MultipleRbtn"));
    layout->addWidget(SingleRbtn);
    layout->addWidget(MultipleRbtn);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The result separates cancel from a choice, so callers must test for 0 before using it as an
// interval mode. OK with the preset button gives 1, and with the other one 2.
int TSingleOrMultipleInterval::Execute(TLoggerType Model, QWidget* Parent) {
    const int m = static_cast<int>(Model);
    if (m == 24 || m == 27 || m == 32)
        return 1;
    TSingleOrMultipleInterval dialog(Parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.MultipleRbtn->isChecked() ? 2 : 1;
}
