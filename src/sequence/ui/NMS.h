#pragma once
// The start's progress window "Start New Measurement Sequence": one line per step on lime, and
// "Close", which while the start runs only aborts the wait it is enabled for, and after a
// failed start closes the window. One instance serves every start; it registers itself.
#include "core/ui/MasterForm.h"
#include "operations/ui/ProgressLines.h"
#include "sequence/NMS.h"

#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TNMSForm : public TMasterForm, public INMSWindow {
    Q_OBJECT
public:
    explicit TNMSForm(QWidget* mainForm = nullptr);
    ~TNMSForm() override;

    // INMSWindow, on the GUI thread.
    void AddLine(const QString& Text) override;
    void ReplaceLastLine(const QString& Text) override;
    void EnableCancel(bool Enabled) override;
    void SetModalResult(int Result) override;
    void SetStatusBar(const QString& Text, int Panel) override;
    void Clear() override;
    int ShowModal() override;
    void RunEnded() override;

    QStringList Lines() const { return progress_.Lines(); }
    bool Running() const { return running_; }

    QPlainTextEdit* NMSW = nullptr; // owned by this form
    QPushButton* StopBtn = nullptr; // owned by this form

public slots:
    void StopBtnClick();
    void reject() override;

private:
    TProgressLines progress_;
    TPendingResult result_;
    bool running_ = false;
};

// Creates the start window (owned by mainForm when given) and registers it.
TNMSForm* CreateNMSForm(QWidget* mainForm);
