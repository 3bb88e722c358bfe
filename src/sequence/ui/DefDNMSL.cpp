/*
 * Adds the logic-level controls to the multiple-interval dialog and copies them to and from the
 * logic together with the inherited ones.
 */
#include "sequence/ui/DefDNMSL.h"

#include "sequence/ui/SequenceDialogs.h"

#include <QCheckBox>
#include <QVBoxLayout>

TDefDNMSLForm::TDefDNMSLForm() : TDefDMNForm(QStringLiteral("DefDNMSLForm"), std::make_unique<TDefDNMSL>()) {
    Level.Build(this, Content());
    connect(Level.ChangeLevel, &QCheckBox::clicked, this, [this] {
        // Pending edits are saved first; otherwise ToControls would overwrite them with the older
        // values from the logic.
        FromControls();
        dnmsl().Level.ChangeLevelClick();
        ToControls();
    });
}

void TDefDNMSLForm::ToControls() {
    TDefDMNForm::ToControls();
    Level.Show(dnmsl().Level);
}

void TDefDNMSLForm::FromControls() {
    TDefDMNForm::FromControls();
    Level.Read(dnmsl().Level);
}

bool TDefDNMSLForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefDNMSLForm>().Run(Value, Unattended, StartDateTime);
}
