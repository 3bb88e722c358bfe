#pragma once
// The "Please Wait !" window: tells the user that a data file is being converted or
// loaded and counts its lines. Non-modal; driven through the wait-window calls of core/MB.h.
#include "core/MB.h"
#include "core/ui/MasterForm.h"

#include <QPointer>

class QLabel;
class QPushButton;

class TMF : public TMasterForm, public IWaitWindowSink {
    Q_OBJECT
public:
    // mainForm: the window this one is centred on when shown (not its owner).
    explicit TMF(QWidget* mainForm = nullptr);
    ~TMF() override;

    void SetMainForm(QWidget* mainForm);

    void MsgShowConverting(const QString& Msg) override;
    void MsgShowLoading() override;
    void MsgSetLineNumber(const QString& Number) override;
    void MsgClose() override;
    void MsgSetCancel(std::function<void()> OnCancel) override;

    QLabel* ConMes = nullptr;  // owned by this form
    QLabel* LoadMes = nullptr; // owned by this form
    QLabel* Line = nullptr;    // owned by this form
    QPushButton* Cancel = nullptr; // shown while an operation can be cancelled

private:
    void showCentred();

    QPointer<QWidget> mainForm_;
    std::function<void()> onCancel_;
};
