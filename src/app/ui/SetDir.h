#pragma once
// "Path Definition": the default folder structure or one of the user-defined data folders
// (UserPath.INI), and whether recorder folders are made under it.
#include "app/UserPaths.h"
#include "core/ui/MasterForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TSetDirDlg : public TMasterForm {
    Q_OBJECT
public:
    explicit TSetDirDlg(QWidget* parent = nullptr);
    // Shows Paths; on OK they take the choice (and a user-defined choice is written to
    // PathsFile). True on OK.
    bool Execute(TPathDefinition& Paths, const QString& PathsFile);

    QRadioButton* DRbtn = nullptr;
    QRadioButton* URbtn = nullptr;
    QLabel* lblDTPName = nullptr;
    QLabel* lblDPName = nullptr;
    QComboBox* Pedit = nullptr;
    QComboBox* PathLys = nullptr;
    QPushButton* BrowseDbtn = nullptr;
    QPushButton* DeletePathbtn = nullptr;
    QPushButton* EditDescBtn = nullptr;
    QCheckBox* CBUserDir = nullptr;
    QPushButton* OKbtn = nullptr;

private:
    void updateEnabling();
    void addPath();
    void deletePath();
    void editDescription();
};
