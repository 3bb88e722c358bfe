#pragma once
// This edition's about box: its product name and third label.
#include "app/ui/AboutBox.h"

class TPwAboutForm : public TAboutForm {
    Q_OBJECT
public:
    TPwAboutForm(const QString& ProductName, const QString& VersionText, QMenu* HelpMenu, QWidget* parent = nullptr);
};
