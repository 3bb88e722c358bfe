#pragma once
// The about box, which doubles as the splash window: shown modelessly at start-up and hidden
// by its timer after 2000 ms; "About..." (appended to the Help menu) shows it modally later.
#include "core/ui/MasterForm.h"

class QLabel;
class QMenu;
class QTimer;

class TAboutForm : public TMasterForm {
    Q_OBJECT
public:
    // Creates the form, appends "About..." to HelpMenu, sets both labels, shows the form
    // modelessly and starts the timer.
    TAboutForm(const QString& ProductName, const QString& VersionText, QMenu* HelpMenu, QWidget* parent = nullptr);
    ~TAboutForm() override;

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Note = nullptr; // the edition's third label
    QTimer* Timer1 = nullptr;

    // The modal showing of "About..."; the timer stays off.
    void ShowAbout();

protected:
    void setNoteText(const QString& Text);
};
