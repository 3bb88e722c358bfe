#pragma once
// "Select previous conversion": the older raw files of a measurement, oldest number first.
#include "core/ui/MasterForm.h"

class QComboBox;
class QPushButton;

class TSelectPreviousDatForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TSelectPreviousDatForm(QWidget* parent = nullptr);
    // Lists the files of Folder matching Pattern and shows the form modally; the modal result.
    // The caller takes the chosen name from DatFiles.
    int Execute(const QString& Folder, const QString& Pattern);

    QComboBox* DatFiles = nullptr;
    QPushButton* OKbtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void updateOk();
};
