/*
 * Sets up the shared polling window with three column labels.
 */
#include "live/ui/OnlCTD.h"

TOnlCTDForm::TOnlCTDForm(QWidget* Parent) : TOnlineWindowBase(QStringLiteral("Online Measurements "), 3, Parent) {
    setObjectName(QStringLiteral("OnlCTDForm"));
}
