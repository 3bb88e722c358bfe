#pragma once
// The retrieval's progress window "Retrieve Data from Recorder": one line per step, a progress
// bar over the bytes, the block statistics of the download and a Cancel button that only
// aborts the pending wait (the worker then ends by itself). One instance serves every
// retrieval; it registers itself as the retrieval's window.
#include "core/ui/MasterForm.h"
#include "operations/Data2PC.h"
#include "operations/ui/ProgressLines.h"

#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TRDform : public TMasterForm, public IRDWindow {
    Q_OBJECT
public:
    // mainForm: the window it is centred on (and owned by, when given).
    explicit TRDform(QWidget* mainForm = nullptr);
    ~TRDform() override;

    // IRDWindow, on the GUI thread.
    void AddLine(const QString& Text) override;
    void ReplaceLastLine(const QString& Text) override;
    void EnableBlockStats(bool Enabled) override;
    void EnableCancel(bool Enabled) override;
    void SetLabel(TRDLabel Label, const QString& Text) override;
    void SetProgressPosition(int Value) override;
    void SetProgressMax(int Value) override;
    void SetModalResult(int Result) override;
    void SetStatusBar(const QString& Text, int Panel) override;
    void Clear() override;
    int ShowModal() override;

    QStringList Lines() const { return progress_.Lines(); }
    QLabel* Label(TRDLabel Which) const;

    QPlainTextEdit* RDG = nullptr;
    QProgressBar* RDProgress = nullptr;
    QPushButton* RDCancelBtn = nullptr;
    QLabel* L1 = nullptr;
    QLabel* L2 = nullptr;
    QLabel* L3 = nullptr;
    QLabel* L4 = nullptr;
    QLabel* L5 = nullptr;
    QLabel* L6 = nullptr;
    QLabel* L7 = nullptr;
    QLabel* L8 = nullptr;
    QLabel* TByteTxt = nullptr;
    QLabel* RByteTxt = nullptr;
    QLabel* TpacksTxt = nullptr;
    QLabel* RPacksTxt = nullptr;
    QLabel* ResentPacksTxt = nullptr;
    QLabel* RErrorsTxt = nullptr;
    QLabel* TTimetxt = nullptr;
    QLabel* RTimeTxt = nullptr;

public slots:
    // Aborts the pending wait while the download runs; does nothing once its outcome is known.
    void RDCancelBtnClick();
    // Escape acts as the Cancel button: the window closes only with the worker's result.
    void reject() override;

private:
    TProgressLines progress_;
    TPendingResult result_;
};

// Creates the program's retrieval window (owned by mainForm when given) and registers it.
TRDform* CreateRDform(QWidget* mainForm);
