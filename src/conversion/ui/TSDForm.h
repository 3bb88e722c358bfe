#pragma once
// "Time Synchronous Data Settings": whether a reconversion writes the .TSD, empty cells, grid.
#include "core/ui/MasterForm.h"

class QButtonGroup;
class QCheckBox;

class TTSDForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TTSDForm(QWidget* parent = nullptr);

    void ShowSettings();  // TsdSettings into the controls
    void StoreSettings(); // the controls into TsdSettings

private:
    QCheckBox* MTSD = nullptr;
    QCheckBox* IES = nullptr;
    QButtonGroup* SIRbt = nullptr;
};

// Shows TsdSettings in the dialog (created on first use); on OK stores them and returns true.
// The caller saves the application settings.
bool EditTsdSettings();
TTSDForm& TSDForm();
