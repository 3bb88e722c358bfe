/*
 * Opens the shared polling window with five column labels for raw words.
 */
#include "live/ui/MoorlinCTDonline.h"

TMoorlinCTDonlineForm::TMoorlinCTDonlineForm(QWidget* Parent) : TOnlineWindowBase(QStringLiteral("Online Measurements "), 5, Parent) {
    setObjectName(QStringLiteral("MoorlinCTDonlineForm"));
}
