/*
 * Puts an angle decimals frame under the TUTForm frames; both overrides run the base first, then
 * carry only the Decimals of State.Angle.Setting, leaving its other fields alone.
 */
#include "conversion/ui/U3DForm.h"

#include "conversion/ui/UnitsA.h"

#include <QVBoxLayout>

TU3DForm::TU3DForm(QWidget* mainForm) : TUTForm(mainForm) {
    setObjectName(QStringLiteral("U3DForm"));
    UnitsAFrame = new TUnitsAFrame(this);
    Frames()->addWidget(UnitsAFrame);
}

void TU3DForm::ReadSettings(const TUnitDialogState& State) {
    TUTForm::ReadSettings(State);
    UnitsAFrame->ShowDecimals(State.Angle.Setting.Decimals);
}

void TU3DForm::WriteSettings(TUnitDialogState& State) const {
    TUTForm::WriteSettings(State);
    State.Angle.Setting.Decimals = UnitsAFrame->ReadDecimals();
}
