/*
 * Sets up the shared polling window with two column labels.
 */
#include "live/ui/OnlCMeas.h"

TOnlCMeasForm::TOnlCMeasForm(QWidget* Parent) : TOnlineWindowBase(QStringLiteral("Online Measurements"), 2, Parent) {
    setObjectName(QStringLiteral("OnlCMeasForm"));
}
