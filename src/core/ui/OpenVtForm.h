#pragma once
// "Buy Vestrel": shown when the analysis program is not known; lets the user browse for it.
#include "core/ui/MasterForm.h"

#include <functional>

class QPushButton;

class TOpenVtForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TOpenVtForm(QWidget* parent = nullptr);
    ~TOpenVtForm() override;

    // Runs the open dialog; a valid choice closes the form with OK.
    void BrowseClick();
    // The program chosen by the last BrowseClick ("" when none).
    QString ChosenFile() const { return chosen_; }

    // Shows the form modally; the chosen program on OK, else "".
    QString Locate();

    // Tests replace the open dialog (it returns the file chosen, "" on Cancel).
    void SetFileChooser(std::function<QString()> Chooser) { chooser_ = std::move(Chooser); }

    // TOpenVt::OpenFile; with RegisterOpenVtForm done, this form asks for an unknown program.
    static void OpenFile(const QString& FileName);

private:
    QPushButton* Browse = nullptr;
    QString chosen_;
    std::function<QString()> chooser_;
};

// The program's form, created on first use and kept.
TOpenVtForm& OpenVtForm();

// Makes the form the analysis program's locator (TOpenVt::OpenFile); called at start-up.
void RegisterOpenVtForm();
