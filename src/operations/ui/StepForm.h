#pragma once
// The maintenance operations' progress window: one line per step in a read-only log and, for
// the flash erase, a Close button that is enabled once the worker has failed. Esc and the
// window manager's close do nothing while the worker runs: there is nothing to cancel, and a
// closed window would hide a half-done write.
#include "core/ui/MasterForm.h"
#include "operations/StepWindow.h"
#include "operations/ui/ProgressLines.h"

#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TStepForm : public TMasterForm, public IStepWindow {
    Q_OBJECT
public:
    // WithClose: a failed run keeps the window open with Close enabled (ETMMFForm); without,
    // the window closes with the worker's result.
    TStepForm(QWidget* mainForm, const QString& Name, const QString& Caption, bool WithClose);
    ~TStepForm() override;

    void AddLine(const QString& Text) override;
    void ReplaceLastLine(const QString& Text) override;
    void EnableCancel(bool) override {}
    void SetModalResult(int Result) override;
    void SetStatusBar(const QString& Text, int Panel) override;
    void Clear() override;
    int ShowModal() override;

    QStringList Lines() const { return progress_.Lines(); }
    // The channel the form is registered with (unregistered on destruction).
    void RegisterWith(TStepWindowChannel& Channel);

    QPlainTextEdit* SMW = nullptr;  // owned by this form
    QPushButton* Button1 = nullptr; // "Close"; null without it

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    TProgressLines progress_;
    TPendingResult result_;
    TStepWindowChannel* channel_ = nullptr;
    bool closable_ = false;
};

// The program's windows, registered with their operations (owned by mainForm when given).
TStepForm* CreateESMForm(QWidget* mainForm);
TStepForm* CreateSMForm(QWidget* mainForm);
TStepForm* CreateETMMFForm(QWidget* mainForm);
TStepForm* CreateRbdfForm(QWidget* mainForm);
