#pragma once
// "Data File Format": date order and separator, time separator, field separator, date and
// time columns and the decimal point of the data files.
#include "core/ui/MasterForm.h"

class QRadioButton;
class QButtonGroup;
class QGroupBox;

class TDatDefForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TDatDefForm(QWidget* parent = nullptr);
    // From the data-file format settings; on OK back to them. True on OK (the caller applies
    // and saves them).
    bool Execute();

    QRadioButton* dmyRbtn = nullptr;
    QRadioButton* mdyRbtn = nullptr;
    QRadioButton* TColonRbtn = nullptr;
    QRadioButton* TDotRbtn = nullptr;
    QRadioButton* FtabRbtn = nullptr;
    QRadioButton* FSpaceRbtn = nullptr;
    QRadioButton* DTB1 = nullptr;
    QRadioButton* TDB2 = nullptr;
    QRadioButton* KRbtn = nullptr;
    QRadioButton* Drbtn = nullptr;
    QButtonGroup* DSbox = nullptr; // ids 0 dot, 1 slash, 2 dash
};

TDatDefForm& DatDefForm();
