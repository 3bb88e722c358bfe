/*
 * Both forms are the shared polling window with one label; the second only changes the object
 * name.
 */
#include "live/ui/OnLMeas.h"

TOnLMeasForm::TOnLMeasForm(QWidget* Parent) : TOnlineWindowBase(QStringLiteral("Online Measurements "), 1, Parent) {
    setObjectName(QStringLiteral("OnLMeasForm"));
}

TOnLMeas3DForm::TOnLMeas3DForm(QWidget* Parent) : TOnLMeasForm(Parent) {
    setObjectName(QStringLiteral("OnLMeas3DForm"));
}
