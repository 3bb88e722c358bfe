#pragma once
// "Submitting Ticket": the ticket thread's progress; Cancel (or the close box) ends the thread.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TAbortableThread;

// A window a worker thread reports to with (code, value) pairs.
class TThreadForm : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    virtual void ThreadStatus(int Code, int Value) = 0;
};

class TStatusDebugForm : public TThreadForm {
    Q_OBJECT
public:
    explicit TStatusDebugForm(QWidget* Parent = nullptr);
    // Shows the window over the thread (started by the window) and returns the result: 1 sent;
    // -1 or -2 not sent; 2 cancelled.
    static int ShowStatus(TAbortableThread& Thread, QWidget* Parent = nullptr);

    void ThreadStatus(int Code, int Value) override;
    void SetStatus(const QString& Text, int Maximum);

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TAbortableThread* thread_ = nullptr;
};
