/*
 * Sets up the shared polling window with two column labels.
 */
#include "live/ui/OnlWMeas.h"

TOnlWMeasForm::TOnlWMeasForm(QWidget* Parent) : TOnlineWindowBase(QStringLiteral("Online Measurements"), 2, Parent) {
    setObjectName(QStringLiteral("OnlWMeasForm"));
}
