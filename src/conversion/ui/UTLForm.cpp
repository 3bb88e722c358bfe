/*
 * Appends a light frame to the TUTForm stack and passes State.Light.Setting through it, after the
 * base has handled its own frames; this frame is not hidden by State.Light.Visible.
 */
#include "conversion/ui/UTLForm.h"

#include "conversion/ui/UnitsL.h"

#include <QVBoxLayout>

TUTLForm::TUTLForm(QWidget* mainForm) : TUTForm(mainForm) {
    setObjectName(QStringLiteral("UTLForm"));
    UnitsLFrame = new TUnitsLFrame(this);
    Frames()->addWidget(UnitsLFrame);
}

void TUTLForm::ReadSettings(const TUnitDialogState& State) {
    TUTForm::ReadSettings(State);
    UnitsLFrame->ShowSetting(State.Light.Setting);
}

void TUTLForm::WriteSettings(TUnitDialogState& State) const {
    TUTForm::WriteSettings(State);
    UnitsLFrame->ReadSetting(State.Light.Setting);
}
