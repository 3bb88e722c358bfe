#pragma once
// "Path description": one line of text, OK and Cancel.
#include "core/ui/MasterForm.h"

class QLineEdit;

class TPLys : public TMasterForm {
    Q_OBJECT
public:
    explicit TPLys(QWidget* parent = nullptr);
    // Shows Text; on OK Text becomes the edited line. True on OK.
    bool Execute(QString& Text);
    QLineEdit* PL = nullptr;
};

// Made on first use, kept for the program's run.
TPLys& PLys();
