#pragma once
// The connect sequence's progress window "Connecting and Retrieving ID": one line per step,
// and a Cancel button that only aborts the pending wait (the worker then ends by itself).
// One instance serves every connect; it registers itself as the connect's window.
#include "core/ui/MasterForm.h"
#include "operations/Connect.h"
#include "operations/ui/ProgressLines.h"

#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TF10Form : public TMasterForm, public IF10Window {
    Q_OBJECT
public:
    // mainForm: the window it is centred on (and owned by, when given).
    explicit TF10Form(QWidget* mainForm = nullptr);
    ~TF10Form() override;

    // IF10Window, on the GUI thread.
    void AddLine(const QString& Text) override;
    void ReplaceLastLine(const QString& Text) override;
    void EnableCancel(bool Enabled) override;
    void SetModalResult(int Result) override;
    void SetStatusBar(const QString& Text, int Panel) override;
    void Clear() override;
    int ShowModal() override;

    QStringList Lines() const { return progress_.Lines(); }

    QPlainTextEdit* F10W = nullptr; // owned by this form
    QPushButton* STbtn = nullptr;   // owned by this form

public slots:
    void STbtnClick();
    // Escape acts as the Cancel button, and only while it is enabled: the window itself
    // closes only with the worker's result.
    void reject() override;

private:
    TProgressLines progress_;
    TPendingResult result_;
};

// Creates the program's progress window (owned by mainForm when given) and registers it.
TF10Form* CreateF10Form(QWidget* mainForm);
