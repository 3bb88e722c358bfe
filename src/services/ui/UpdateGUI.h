#pragma once
// "Select software and help updates": the selection tree as check boxes, the totals, and the
// change log of a new program version beside it.
#include "services/UpdateSelection.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTextEdit;
class QVBoxLayout;
class QWidget;

class TUpdateGUI : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateGUI(QWidget* Parent = nullptr);

    // Shows Selection modally; true on OK (the selection then holds the choice).
    bool Execute(TUpdateSelection& Selection);

    QWidget* CheckTreeBox1;
    QLabel* FilesLbl;
    QLabel* SizeLbl;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QSplitter* Splitter1;
    QTextEdit* ChangeLogTxt;

    // The boxes as built for the selection: one group box per group, its file boxes.
    QCheckBox* GroupBox(int Group) const;
    QCheckBox* FileBox(int Group, int File) const;

private:
    void rebuild();
    void refresh();
    TUpdateSelection* selection_ = nullptr;
    QVBoxLayout* treeLayout_ = nullptr;
    std::vector<QCheckBox*> groupBoxes_;
    std::vector<std::vector<QCheckBox*>> fileBoxes_;
};

// Registers the window as the update check's selection view.
void InstallUpdateSelectionWindow(QWidget* Parent);
